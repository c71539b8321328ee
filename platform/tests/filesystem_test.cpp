/*
 * Checks the file system wrapper on real files in temporary folders: directories, modification
 * times, shared opening, replacing a file's content and free disk space. The replacement tests
 * compare the full listing of a folder as well as file contents, so a helper file left behind
 * makes them fail. Failures are provoked through a file size limit and through Linux device files.
 * The free space tests compare with the system's own figure and then with values given through an
 * environment variable.
 */
#include "platform/filesystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <set>

#include "platform/environment.h"
#include "qx_testing/file_size_limit.h"
#include "qx_testing/temporary_folder.h"

namespace {

using QxTesting::ReadFile;
using QxTesting::TemporaryFolder;
using QxTesting::WriteFile;
namespace fs = std::filesystem;

// Lists one level of the folder by bare name. A set makes comparisons independent of the order in
// which the directory is read, and a link appears under its own name.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A path that cannot be examined gives false, so a device that had vanished would also fail the
// check.
bool IsCharacterDevice(const char* path)
{
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

TEST(Filesystem, WorkingDirectoryLongerThanWindowsLimit)
{
    const std::string saved = *Platform::CurrentDirectory();
    std::filesystem::path deep = std::filesystem::temp_directory_path() / "qx_platform_deep_cwd";
    const std::filesystem::path root = deep;
    // Twelve names of 40 characters with their separators add 492 characters, well past 259, while
    // each single name stays within the usual limit of 255.
    for (int level = 0; level < 12; ++level) {
        deep /= std::string(40, static_cast<char>('a' + level));
    }
    std::filesystem::create_directories(deep);
    ASSERT_TRUE(Platform::ChangeDirectory(deep.string()));
    const std::optional<std::string> current = Platform::CurrentDirectory();
    ASSERT_TRUE(current.has_value());
    EXPECT_GT(current->size(), 259u);
    // The system reports the working directory with links resolved, so the expected path is
    // resolved too.
    EXPECT_EQ(std::filesystem::path(*current), std::filesystem::canonical(deep));
    // Leave the deep folder before deleting it, or the process would be left in a directory that
    // no longer exists.
    Platform::ChangeDirectory(saved);
    std::filesystem::remove_all(root);
}

TEST(Filesystem, MakeDirectoryCreatesOneLevel)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qx_platform_mkdir";
    std::filesystem::remove_all(folder);
    EXPECT_EQ(Platform::MakeDirectory(folder.string()), 0);
    // The second call fails because the folder now exists. The next one fails because its parent
    // "a" does not, and it must not be created along the way.
    EXPECT_EQ(Platform::MakeDirectory(folder.string()), -1);
    EXPECT_EQ(Platform::MakeDirectory((folder / "a" / "b").string()), -1);
    EXPECT_FALSE(Platform::ChangeDirectory((folder / "missing").string()));
    std::filesystem::remove_all(folder);
}

TEST(Filesystem, FileExistsForFilesAndFoldersOnly)
{
    TemporaryFolder folder;
    const std::string file = (folder.Path() / "present.txt").string();
    WriteFile(file, "x");
    EXPECT_TRUE(Platform::FileExists(file));
    EXPECT_TRUE(Platform::FileExists(folder.Path().string()));
    EXPECT_FALSE(Platform::FileExists((folder.Path() / "missing.txt").string()));
    EXPECT_FALSE(Platform::FileExists(""));
}

TEST(Filesystem, FileModificationTimeInSeconds)
{
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "program.out";
    WriteFile(file, "x");
    // The first entry is the access time and the second the modification time. The different
    // seconds show which one is read, and the .9 second is dropped, not rounded up to 1600000124.
    const struct timespec times[2] = {{1600000000, 500000000}, {1600000123, 900000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(Platform::FileModificationTime(file.string()), 1600000123);
    EXPECT_EQ(Platform::FileModificationTime((folder.Path() / "missing").string()), std::nullopt);
    EXPECT_EQ(Platform::FileModificationTime(""), std::nullopt);
}

TEST(Filesystem, SharedOpenLetsAWriterAndAReaderShareAFile)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "qx_platform_shared_open";
    // The writer comes first because its mode creates the file, which the reader's mode needs to
    // find.
    std::FILE* writer = Platform::OpenSharedFile(path.string(), "w+");
    ASSERT_NE(writer, nullptr);
    std::FILE* reader = Platform::OpenSharedFile(path.string(), "r");
    ASSERT_NE(reader, nullptr);
    std::fputs("shared", writer);
    // Without the flush the text could stay in the writer's buffer, and the separate reader stream
    // would meet an empty file.
    std::fflush(writer);
    char text[16] = {};
    EXPECT_STREQ(std::fgets(text, sizeof(text), reader), "shared");
    std::fclose(reader);
    std::fclose(writer);
    EXPECT_EQ(Platform::OpenSharedFile(path.string(), nullptr), nullptr);
    std::filesystem::remove(path);
}

TEST(ReplaceFileContent, WritesTheBytesAndKeepsModeAndLinks)
{
    TemporaryFolder folder;
    EXPECT_EQ(Platform::ReplaceFileContent(folder / "new.ini", "a=1\n"), std::nullopt);
    EXPECT_EQ(ReadFile(folder / "new.ini"), "a=1\n");

    // The old content is longer than the new, so a tail left from it would show in the comparison.
    WriteFile(folder / "kept.ini", "an old and longer content\n");
    fs::permissions(folder / "kept.ini", fs::perms(0640));
    EXPECT_EQ(Platform::ReplaceFileContent(folder / "kept.ini", "b=2\n"), std::nullopt);
    EXPECT_EQ(ReadFile(folder / "kept.ini"), "b=2\n");
    EXPECT_EQ(fs::status(folder / "kept.ini").permissions(), fs::perms(0640));

    // The link target is relative to the folder. Replacing through the link must change kept.ini
    // and leave the link in place, not put a regular file where the link was.
    fs::create_symlink("kept.ini", folder.Path() / "link.ini");
    EXPECT_EQ(Platform::ReplaceFileContent(folder / "link.ini", "c=3\n"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "link.ini"));
    EXPECT_EQ(ReadFile(folder / "kept.ini"), "c=3\n");

    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"kept.ini", "link.ini", "new.ini"}));
}

TEST(ReplaceFileContent, AFailedWriteLeavesTheOldFileAndNoNewOne)
{
    TemporaryFolder folder;
    WriteFile(folder / "settings.ini", "old=1\n");
    std::optional<Platform::FileReplaceFailure> failure;
    {
        // With 16 bytes allowed, the file can be opened but the 100 bytes cannot be written. The
        // inner block keeps the limit away from the checks that follow.
        const QxTesting::FileSizeLimit limit(16);
        failure = Platform::ReplaceFileContent(folder / "settings.ini", std::string(100, 'x'));
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->opened);
    EXPECT_EQ(failure->reason, "File too large");
    EXPECT_EQ(ReadFile(folder / "settings.ini"), "old=1\n");
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"settings.ini"});
}

TEST(ReplaceFileContent, TargetsThatCannotBeOpenedOrAreNoRegularFile)
{
    TemporaryFolder folder;
    fs::create_directory(folder.Path() / "folder.ini");
    // The flag tells the two stages apart: a missing parent or a folder fails at opening, while
    // /dev/full opens and then refuses the write.
    const struct {
        std::string path;
        bool opened;
        const char* reason;
    } failures[] = {
        {folder / "missing/settings.ini", false, "No such file or directory"},
        {folder / "folder.ini", false, "Is a directory"},
        {"/dev/full", true, "No space left on device"},
    };
    for (const auto& row : failures) {
        const std::optional<Platform::FileReplaceFailure> failure = Platform::ReplaceFileContent(row.path, "a=1\n");
        ASSERT_TRUE(failure.has_value()) << row.path;
        EXPECT_EQ(failure->opened, row.opened) << row.path;
        EXPECT_EQ(failure->reason, row.reason) << row.path;
    }
    // The missing parent folder must not have been created by the failed attempt either.
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"folder.ini"});
    // A device is written as it stands, never replaced by a file.
    EXPECT_EQ(Platform::ReplaceFileContent("/dev/null", "a=1\n"), std::nullopt);
    EXPECT_TRUE(IsCharacterDevice("/dev/null"));
    EXPECT_TRUE(IsCharacterDevice("/dev/full"));
}

TEST(Filesystem, FreeDiskBytesMatchesStatvfsAndMeasuresMissingFoldersAtTheirParent)
{
    const std::string temporary = std::filesystem::temp_directory_path().string();
    struct statvfs status {};
    ASSERT_EQ(::statvfs(temporary.c_str(), &status), 0);
    // Counts the blocks open to ordinary users in units of the fragment size, so 1000 blocks of
    // 4096 bytes give 4096000. The cast comes first to keep the product in 64 bits.
    const uint64_t expected = static_cast<uint64_t>(status.f_bavail) * status.f_frsize;
    // Other writers may change the figure a little between the two readings.
    for (const std::string& folder : {temporary, temporary + "/qx_missing/deeper"}) {
        const std::optional<uint64_t> free = Platform::FreeDiskBytes(folder);
        ASSERT_TRUE(free.has_value()) << folder;
        EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(expected), 64.0 * 1024 * 1024) << folder;
    }
    // An empty path and a relative one with nothing behind it still give a figure instead of
    // failing.
    EXPECT_TRUE(Platform::FreeDiskBytes("").has_value());
    EXPECT_TRUE(Platform::FreeDiskBytes("qx_relative_missing").has_value());
}

TEST(Filesystem, FreeDiskBytesSeam)
{
    // The variable must hold a plain decimal number that fits in 64 bits. The largest such value
    // is accepted, and one more gives no value rather than wrapping to 0. A suffix or a minus sign
    // gives no value too, with no fallback to the real disk.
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
    // Left set, the variable would go on replacing the real figure for later calls in this
    // process.
    Platform::UnsetEnvironmentVariable(Platform::kFreeDiskBytesVariable);
}

}  // namespace
