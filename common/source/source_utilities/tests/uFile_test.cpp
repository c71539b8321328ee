/*
 * Checks uFile against real files in a temporary folder, against /dev/full and from several
 * threads at once. Content is read back with ReadFile, outside the object under test, after a
 * Close, Flush or destructor has pushed the buffered bytes out. A null path in Open stands for the
 * path the object was given before, so one object can go through open, write and close more than
 * once.
 */
#include "uFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "qx_testing/open_descriptors.h"
#include "qx_testing/temporary_folder.h"

namespace {

using QX_KEL::uFile;
using QxTesting::ReadFile;
using QxTesting::TemporaryFolder;

TEST(uFile, NotOpenAnswersZeroOrFalse)
{
    uFile file;
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_FALSE(file.WriteText("x"));
    EXPECT_FALSE(file.Flush());
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_FALSE(file.Open(nullptr, "w")) << "no path was ever given";

    TemporaryFolder folder;
    // Mode "w" creates a file but not the folder above it, so this open fails and the object must
    // still act as closed for the Write that follows.
    EXPECT_FALSE(file.Open((folder / "missing/file").c_str(), "w"));
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_FALSE(file.Open((folder / "file").c_str(), nullptr));
}

TEST(uFile, CloseTwiceGivesTrueThenFalse)
{
    TemporaryFolder folder;
    uFile file((folder / "file").c_str(), "w+");
    ASSERT_TRUE(file.Open(nullptr, "w+"));
    EXPECT_TRUE(file.WriteText("abc"));
    EXPECT_EQ(file.Write("de", 2), 2u);
    // Three bytes of "abc" and two of "de" count at once, before the test has flushed or closed
    // anything.
    EXPECT_EQ(file.GetSize(), 5);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(ReadFile(folder / "file"), "abcde");
    // A closed object may be opened again.
    ASSERT_TRUE(file.Open(nullptr, "a"));
    // Mode "a" keeps the five bytes already there; "w" would empty the file and leave only "f".
    EXPECT_TRUE(file.WriteText("f"));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(folder / "file"), "abcdef");
}

TEST(uFile, CloseReportsBufferedBytesItCouldNotWrite)
{
    uFile file;
    // On Linux /dev/full opens normally but fails writes with "no space". Three bytes fit the
    // stream's buffer, so the failure first shows when Close flushes them.
    ASSERT_TRUE(file.Open("/dev/full", "w"));
    EXPECT_TRUE(file.WriteText("abc")) << "buffered";
    EXPECT_FALSE(file.Close()) << "the device took none of it";
    // The failed Close has still closed the object, so there is nothing left to close or write to.
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.Write("x", 1), 0u);
}

TEST(uFile, DestructorClosesAnOpenStream)
{
    TemporaryFolder folder;
    const std::size_t before = QxTesting::OpenDescriptorCount();
    {
        uFile file;
        ASSERT_TRUE(file.Open((folder / "file").c_str(), "w"));
        EXPECT_EQ(QxTesting::OpenDescriptorCount(), before + 1);
        file.WriteText("buffered, not flushed");
    }
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), before);
    EXPECT_EQ(ReadFile(folder / "file"), "buffered, not flushed");
}

TEST(uFile, OneObjectAppendsWhileAnotherReads)
{
    TemporaryFolder folder;
    const std::string path = folder / "shared";
    uFile appender;
    uFile reader;
    ASSERT_TRUE(appender.Open(path.c_str(), "a+"));
    ASSERT_TRUE(appender.WriteText("abc"));
    ASSERT_TRUE(appender.Flush());
    ASSERT_TRUE(reader.Open(path.c_str(), "r"));
    EXPECT_EQ(reader.GetSize(), 3);
    ASSERT_TRUE(appender.WriteText("def"));
    ASSERT_TRUE(appender.Flush());
    // The reader was opened at three bytes and sees six: the size follows the file and is not
    // remembered from Open.
    EXPECT_EQ(reader.GetSize(), 6);
    EXPECT_EQ(reader.Write("x", 1), 0u) << "a read-only stream takes no bytes";
    EXPECT_TRUE(reader.Close());
    EXPECT_TRUE(appender.Close());
    EXPECT_EQ(ReadFile(path), "abcdef");
}

TEST(uFile, FourThreadsWriteWholeLines)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 1000;
    TemporaryFolder folder;
    uFile file;
    ASSERT_TRUE(file.Open((folder / "lines").c_str(), "w+"));
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kThreads; ++writer) {
        // The file is shared by reference with no lock here, so keeping lines whole is up to
        // Write; the writer number is copied because the loop goes on changing it.
        writers.emplace_back([&file, writer] {
            for (int line = 0; line < kLines; ++line) {
                const std::string text = "writer " + std::to_string(writer) + " line " + std::to_string(line) +
                                         " " + std::string(40 + line % 50, static_cast<char>('a' + writer)) + "\n";
                file.Write(text.data(), text.size());
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    ASSERT_TRUE(file.Close());

    std::istringstream content(ReadFile(folder / "lines"));
    std::set<std::string> seen;
    std::string line;
    int count = 0;
    while (std::getline(content, line)) {
        ++count;
        int writer = -1;
        int number = -1;
        // The longest fill is 40 + 49 = 89 characters, below the 127 that the format admits.
        char fill[128] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d %127s", &writer, &number, fill), 3) << line;
        EXPECT_EQ(std::string(fill), std::string(40 + number % 50, static_cast<char>('a' + writer))) << line;
        // A count of 4000 could hide one line written twice and another lost; the set would then
        // hold 3999.
        seen.insert(std::to_string(writer) + ":" + std::to_string(number));
    }
    EXPECT_EQ(count, kThreads * kLines);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
