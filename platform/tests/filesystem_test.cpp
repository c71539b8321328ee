#include "platform/filesystem.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Filesystem, WorkingDirectoryLongerThanWindowsLimit)
{
    const std::string saved = *Platform::CurrentDirectory();
    std::filesystem::path deep = std::filesystem::temp_directory_path() / "qx_platform_deep_cwd";
    const std::filesystem::path root = deep;
    for (int level = 0; level < 12; ++level) {
        deep /= std::string(40, static_cast<char>('a' + level));
    }
    std::filesystem::create_directories(deep);
    ASSERT_TRUE(Platform::ChangeDirectory(deep.string()));
    const std::optional<std::string> current = Platform::CurrentDirectory();
    ASSERT_TRUE(current.has_value());
    EXPECT_GT(current->size(), 259u);
    EXPECT_EQ(std::filesystem::path(*current), std::filesystem::canonical(deep));
    Platform::ChangeDirectory(saved);
    std::filesystem::remove_all(root);
}

TEST(Filesystem, MakeDirectoryCreatesOneLevel)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qx_platform_mkdir";
    std::filesystem::remove_all(folder);
    EXPECT_EQ(Platform::MakeDirectory(folder.string()), 0);
    EXPECT_EQ(Platform::MakeDirectory(folder.string()), -1);
    EXPECT_EQ(Platform::MakeDirectory((folder / "a" / "b").string()), -1);
    EXPECT_FALSE(Platform::ChangeDirectory((folder / "missing").string()));
    std::filesystem::remove_all(folder);
}

}  // namespace
