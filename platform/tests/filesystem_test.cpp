#include "platform/filesystem.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>

#include "platform/environment.h"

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

TEST(Filesystem, SharedOpenLetsAWriterAndAReaderShareAFile)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "qx_platform_shared_open";
    std::FILE* writer = Platform::OpenSharedFile(path.string(), "w+");
    ASSERT_NE(writer, nullptr);
    std::FILE* reader = Platform::OpenSharedFile(path.string(), "r");
    ASSERT_NE(reader, nullptr);
    std::fputs("shared", writer);
    std::fflush(writer);
    char text[16] = {};
    EXPECT_STREQ(std::fgets(text, sizeof(text), reader), "shared");
    std::fclose(reader);
    std::fclose(writer);
    EXPECT_EQ(Platform::OpenSharedFile(path.string(), nullptr), nullptr);
    std::filesystem::remove(path);
}

TEST(Filesystem, FreeDiskBytesMatchesStatvfsAndMeasuresMissingFoldersAtTheirParent)
{
    const std::string temporary = std::filesystem::temp_directory_path().string();
    struct statvfs status {};
    ASSERT_EQ(::statvfs(temporary.c_str(), &status), 0);
    const uint64_t expected = static_cast<uint64_t>(status.f_bavail) * status.f_frsize;
    // Other writers may change the figure a little between the two readings.
    for (const std::string& folder : {temporary, temporary + "/qx_missing/deeper"}) {
        const std::optional<uint64_t> free = Platform::FreeDiskBytes(folder);
        ASSERT_TRUE(free.has_value()) << folder;
        EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(expected), 64.0 * 1024 * 1024) << folder;
    }
    EXPECT_TRUE(Platform::FreeDiskBytes("").has_value());
    EXPECT_TRUE(Platform::FreeDiskBytes("qx_relative_missing").has_value());
}

TEST(Filesystem, FreeDiskBytesSeam)
{
    const struct {
        const char* value;
        std::optional<uint64_t> expected;
    } cases[] = {
        {"5119999", 5119999},
        {"0", 0},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"12k", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const auto& row : cases) {
        Platform::SetEnvironmentVariable(Platform::kFreeDiskBytesVariable, row.value);
        EXPECT_EQ(Platform::FreeDiskBytes("/"), row.expected) << row.value;
    }
    Platform::UnsetEnvironmentVariable(Platform::kFreeDiskBytesVariable);
}

}  // namespace
