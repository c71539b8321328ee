/*
 * Runs the trace data file calls on real files and compares the bytes on disk with what the
 * helpers build. A file is a 4-byte identifier followed by sections: size, version and name length
 * in 4 bytes each, then the name, then the data, with the size counting all of these. A typical
 * case creates a file, adds a section header, appends data at the offset AddSection gave and reads
 * it back by name and version. ErrorOf turns a thrown error into its message, so that failures can
 * be put in tables. Deadline and FileSizeLimit change process-wide state for one scope.
 */
#include "TdfFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "lumenToolsError.h"
#include "qx_testing/open_descriptors.h"
#include "qx_testing/temporary_folder.h"
#include "tdf_file_testing.h"
#include "uEnvironment.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using QxTesting::ReadFile;
using QxTesting::TemporaryFolder;
using QxTesting::WriteFile;
using namespace TdfFileTesting;

// The length is given because the first byte is zero: built from the literal alone, the string
// would be empty.
const std::string kExampleData("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10);

// The file's bytes as od prints them, on one line.
std::string OdBytes(const std::string& path)
{
    const std::string listing = path + ".od";
    // The -v option makes od print repeated lines in full instead of a star, and -An leaves out
    // the offsets. tr turns each run of spaces and line ends into one space, which is why the
    // expected texts begin and end with a space.
    const std::string command = "od -An -tx1 -v " + path + " | tr -s ' \\n' ' ' > " + listing;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(listing);
}

// Ends the test process instead of letting a runaway walk hang it.
class Deadline {
public:
    // The default action of SIGALRM ends the process. A process has a single alarm, so a second
    // Deadline inside the scope of another would replace it, and the end of either cancels it.
    explicit Deadline(unsigned seconds) { ::alarm(seconds); }
    ~Deadline() { ::alarm(0); }
};

// The framework builds a new fixture object for each test, so each test has a folder of its own.
// Rows of a table inside one test share that folder.
class TdfFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_ / name; }

    // The example file: section "ABC", version 1, holding the bytes 0 to 9.
    std::string WriteExample(const std::string& name = "example.tdf") const
    {
        const std::string path = Path(name);
        // The section takes 12 + 3 + 10 = 25 bytes and the file 4 + 25 = 29. Several tests below
        // count on these two numbers.
        WriteFile(path, kIdentifier + Section(1, "ABC", kExampleData));
        return path;
    }

private:
    TemporaryFolder folder_;
};

TEST_F(TdfFileTest, WritesAndReadsTheExampleFile)
{
    const std::string path = Path("example.tdf");
    TdfFile::Create(path.c_str());
    EXPECT_EQ(ReadFile(path), "TDF2");

    // The out values start at 99, which no call here returns, so one that was never written would
    // show.
    std::uint32_t offset = 99;
    TdfFile::AddSection(path.c_str(), "ABC", 1, offset);
    // The offset is that of the section's size field, directly after the identifier.
    // WriteSectionData takes this same number.
    EXPECT_EQ(offset, 4u);
    // The header is complete before there is any data: its size is already 12 + 3 = 15, not 0.
    EXPECT_EQ(ReadFile(path), kIdentifier + U32(15) + U32(1) + U32(3) + "ABC");

    std::uint32_t sectionSize = 99;
    TdfFile::WriteSectionData(path.c_str(), "ABC", offset, kExampleData.data(), 1, kExampleData.size(), sectionSize);
    // The value handed back is the size of the whole section, 15 + 10, while GetSectionSize below
    // gives the 10 bytes of data alone.
    EXPECT_EQ(sectionSize, 25u);
    EXPECT_EQ(ReadFile(path), kIdentifier + U32(25) + U32(1) + U32(3) + "ABC" + kExampleData);
    EXPECT_EQ(std::filesystem::file_size(path), 29u);

    std::uint32_t dataSize = 99;
    TdfFile::GetSectionSize(path.c_str(), "ABC", 1, dataSize);
    EXPECT_EQ(dataSize, 10u);

    char small[4] = {};
    std::uint32_t bytesRead = 99;
    // A buffer smaller than the section is no error: the read fills it with the first bytes and
    // reports how many it stored.
    TdfFile::ReadSectionData(path.c_str(), "ABC", 1, small, sizeof(small), bytesRead);
    EXPECT_EQ(bytesRead, 4u);
    EXPECT_EQ(std::string(small, sizeof(small)), kExampleData.substr(0, 4));

    char large[100] = {};
    // With a buffer larger than the section, the count is that of the data, so only that part of
    // the buffer may be looked at.
    TdfFile::ReadSectionData(path.c_str(), "ABC", 1, large, sizeof(large), bytesRead);
    EXPECT_EQ(bytesRead, 10u);
    EXPECT_EQ(std::string(large, bytesRead), kExampleData);
}

// The file as another tool reads it.
TEST_F(TdfFileTest, OdShowsTheExampleBytes)
{
    const std::string path = Path("example.tdf");
    TdfFile::Create(path.c_str());
    std::uint32_t offset = 0;
    TdfFile::AddSection(path.c_str(), "ABC", 1, offset);
    // Numbers are stored low byte first: 0f 00 00 00 is the size 15, followed by version 1, name
    // length 3 and the letters ABC.
    EXPECT_EQ(OdBytes(path), " 54 44 46 32 0f 00 00 00 01 00 00 00 03 00 00 00 41 42 43 ");

    std::uint32_t sectionSize = 0;
    TdfFile::WriteSectionData(path.c_str(), "ABC", offset, kExampleData.data(), 1, kExampleData.size(), sectionSize);
    // The append changed the size field in place from 0f to 19, which is 25 in hexadecimal, and
    // put the data after the name.
    EXPECT_EQ(OdBytes(path),
              " 54 44 46 32 19 00 00 00 01 00 00 00 03 00 00 00 41 42 43"
              " 00 01 02 03 04 05 06 07 08 09 ");
}

TEST_F(TdfFileTest, EveryFailureHasItsMessageZeroesTheOutValueAndLeavesNothingOpen)
{
    const std::string example = WriteExample();
    const std::string wrongExtension = WriteExample("example.dat");
    const std::string notTdf = Path("not.tdf");
    // Apart from one letter of the identifier this is a valid file, so only the identifier can be
    // the cause of a refusal.
    WriteFile(notTdf, "TDX2" + Section(1, "ABC", kExampleData));
    const std::string tooShort = Path("short.tdf");
    WriteFile(tooShort, "TD");
    // The placeholder size an interrupted AddSection leaves behind.
    const std::string interrupted = Path("interrupted.tdf");
    WriteFile(interrupted, kIdentifier + SectionBytes(0, 1, "ABC"));
    const std::string twoSections = Path("two.tdf");
    // The first section takes 16 bytes and ends at 20, where the second begins, so a write at
    // offset 4 addresses a section that is not the last.
    WriteFile(twoSections, kIdentifier + Section(1, "ABC", "a") + Section(1, "DEF", "d"));
    const std::string folder = Path("folder.tdf");
    std::filesystem::create_directory(folder);
    const std::string missing = Path("missing.tdf");
    const std::string inMissingFolder = Path("missing/x.tdf");
    // Opened without waiting for a peer.
    const std::string fifo = Path("fifo.tdf");
    // An ASSERT, because the two FIFO rows would report on a missing file if the FIFO had not been
    // made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const char data[4] = {};
    char buffer[16];
    // Create has no out value.
    constexpr std::uint32_t kUntouched = 0xA5A5A5A5;

    // A row that gives no outAfter expects the out value to be zeroed, since the member defaults
    // to 0. The create rows name kUntouched instead.
    const struct {
        const char* what;
        std::function<void(std::uint32_t&)> operation;
        std::string message;
        std::uint32_t outAfter = 0;
    } cases[] = {
        {"create: null path", [](std::uint32_t&) { TdfFile::Create(nullptr); }, "Null file name to create TDF.",
         kUntouched},
        {"create: empty path", [](std::uint32_t&) { TdfFile::Create(""); }, "TDF file extension must be .tdf.",
         kUntouched},
        {"create: missing folder", [&](std::uint32_t&) { TdfFile::Create(inMissingFolder.c_str()); },
         "Could not create TDF file as specified.", kUntouched},
        {"create: a folder", [&](std::uint32_t&) { TdfFile::Create(folder.c_str()); },
         "Could not create TDF file as specified.", kUntouched},
        {"create: a FIFO without a reader", [&](std::uint32_t&) { TdfFile::Create(fifo.c_str()); },
         "Could not create TDF file as specified.", kUntouched},

        {"add: null path", [](std::uint32_t& out) { TdfFile::AddSection(nullptr, "A", 1, out); },
         "File name passed to save file is not valid."},
        {"add: empty path", [](std::uint32_t& out) { TdfFile::AddSection("", "A", 1, out); },
         "File name passed to save file is not valid."},
        {"add: missing file", [&](std::uint32_t& out) { TdfFile::AddSection(missing.c_str(), "A", 1, out); },
         "File name passed to save file is not valid."},
        {"add: a folder", [&](std::uint32_t& out) { TdfFile::AddSection(folder.c_str(), "A", 1, out); },
         "Could not open TDF file as specified."},

        {"write: missing file",
         [&](std::uint32_t& out) { TdfFile::WriteSectionData(missing.c_str(), "ABC", 4, data, 1, 4, out); },
         "File name passed to save file is not valid."},
        {"write: offset below 4",
         [&](std::uint32_t& out) { TdfFile::WriteSectionData(example.c_str(), "ABC", 3, data, 1, 4, out); },
         "Section header offset to save data is not valid."},
        {"write: null data",
         [&](std::uint32_t& out) { TdfFile::WriteSectionData(example.c_str(), "ABC", 4, nullptr, 1, 4, out); },
         "No data to write TDF."},
        {"write: a folder",
         [&](std::uint32_t& out) { TdfFile::WriteSectionData(folder.c_str(), "ABC", 4, data, 1, 4, out); },
         "Could not open TDF file as specified."},
        {"write: offset at the end of the file",
         [&](std::uint32_t& out) { TdfFile::WriteSectionData(example.c_str(), "ABC", 29, data, 1, 4, out); },
         "Write I/O error - unable to determine section length."},
        {"write: size field 0",
         [&](std::uint32_t& out) { TdfFile::WriteSectionData(interrupted.c_str(), "ABC", 4, data, 1, 4, out); },
         "Write I/O error - unable to determine section length."},
        {"write: not the last section",
         [&](std::uint32_t& out) { TdfFile::WriteSectionData(twoSections.c_str(), "ABC", 4, data, 1, 4, out); },
         "Section to write is not the last section of the TDF file."},
        {"write: byte count beyond 64 bits",
         [&](std::uint32_t& out) {
             // The largest size_t times 2 does not fit in 64 bits. The refusal has to come before
             // the data is touched, as only 4 bytes stand behind the pointer.
             TdfFile::WriteSectionData(example.c_str(), "ABC", 4, data, std::numeric_limits<std::size_t>::max(), 2,
                                       out);
         },
         "Write I/O error - unable to write section data."},

        {"size: null path", [](std::uint32_t& out) { TdfFile::GetSectionSize(nullptr, "ABC", 1, out); },
         "File name passed to load file is not valid."},
        {"size: missing file", [&](std::uint32_t& out) { TdfFile::GetSectionSize(missing.c_str(), "ABC", 1, out); },
         "File name passed to load file is not valid."},
        {"size: wrong identifier", [&](std::uint32_t& out) { TdfFile::GetSectionSize(notTdf.c_str(), "ABC", 1, out); },
         "Invalid TDF format."},
        {"size: shorter than the identifier",
         [&](std::uint32_t& out) { TdfFile::GetSectionSize(tooShort.c_str(), "ABC", 1, out); }, "Invalid TDF format."},
        {"size: a folder", [&](std::uint32_t& out) { TdfFile::GetSectionSize(folder.c_str(), "ABC", 1, out); },
         "Invalid TDF format."},
        {"size: a FIFO without a writer",
         [&](std::uint32_t& out) { TdfFile::GetSectionSize(fifo.c_str(), "ABC", 1, out); }, "Invalid TDF format."},
        {"size: other version", [&](std::uint32_t& out) { TdfFile::GetSectionSize(example.c_str(), "ABC", 2, out); },
         "Section size cannot be located in the file."},
        {"size: names differ in case",
         [&](std::uint32_t& out) { TdfFile::GetSectionSize(example.c_str(), "abc", 1, out); },
         "Section size cannot be located in the file."},
        {"size: null name", [&](std::uint32_t& out) { TdfFile::GetSectionSize(example.c_str(), nullptr, 1, out); },
         "Section size cannot be located in the file."},

        {"read: null path",
         [&](std::uint32_t& out) { TdfFile::ReadSectionData(nullptr, "ABC", 1, buffer, sizeof(buffer), out); },
         "File name passed to load is not valid."},
        {"read: missing file",
         [&](std::uint32_t& out) { TdfFile::ReadSectionData(missing.c_str(), "ABC", 1, buffer, sizeof(buffer), out); },
         "File name passed to load is not valid."},
        {"read: wrong extension",
         [&](std::uint32_t& out) {
             // The content is that of the example file, so the name alone causes the refusal.
             TdfFile::ReadSectionData(wrongExtension.c_str(), "ABC", 1, buffer, sizeof(buffer), out);
         },
         "TDF file extension must be .tdf."},
        {"read: null buffer",
         [&](std::uint32_t& out) { TdfFile::ReadSectionData(example.c_str(), "ABC", 1, nullptr, 16, out); },
         "No buffer allocated to load section data."},
        {"read: buffer size 0",
         [&](std::uint32_t& out) { TdfFile::ReadSectionData(example.c_str(), "ABC", 1, buffer, 0, out); },
         "No buffer allocated to load section data."},
        {"read: wrong identifier",
         [&](std::uint32_t& out) { TdfFile::ReadSectionData(notTdf.c_str(), "ABC", 1, buffer, sizeof(buffer), out); },
         "Invalid TDF format."},
        {"read: missing section",
         [&](std::uint32_t& out) { TdfFile::ReadSectionData(example.c_str(), "XYZ", 1, buffer, sizeof(buffer), out); },
         "XYZ section cannot be located in the file."},
        {"read: other version",
         [&](std::uint32_t& out) { TdfFile::ReadSectionData(example.c_str(), "ABC", 2, buffer, sizeof(buffer), out); },
         "ABC section cannot be located in the file."},
    };

    // The FIFO rows would wait for ever in a call that opens them in blocking mode; the alarm
    // turns such a hang into a failed run.
    const Deadline deadline(30);
    const std::size_t openBefore = QxTesting::OpenDescriptorCount();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Filled anew for each row, so that a zero left by the row before cannot pass for one
        // written by this call.
        std::uint32_t out = kUntouched;
        EXPECT_EQ(ErrorOf([&] { row.operation(out); }), row.message);
        EXPECT_EQ(out, row.outAfter);
    }
    // Compared once for the whole table: a single row that left its descriptor open would raise
    // the count.
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), openBefore);

    // The refused writes that name the example file must not have changed one byte of it, its size
    // field included.
    EXPECT_EQ(ReadFile(example), kIdentifier + Section(1, "ABC", kExampleData)) << "a refused write changed the file";
    std::uint32_t dataSize = 0;
    EXPECT_NO_THROW(TdfFile::GetSectionSize(wrongExtension.c_str(), "ABC", 1, dataSize))
        << "only the reader of the data checks the extension";
    EXPECT_EQ(dataSize, 10u);
}

// Lifts RLIMIT_FSIZE again when it ends; writes beyond the limit fail with
// EFBIG instead of raising SIGXFSZ meanwhile.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, and the destructor goes the other way
    // round, so there is no moment at which the limit holds while the signal could still end the
    // process.
    explicit FileSizeLimit(rlim_t bytes) : savedHandler_(::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit limited = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, which lets an
        // unprivileged process raise the soft one again.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, savedHandler_);
    }
    // A copy would put the limit and the handler back a second time, possibly while another limit
    // is in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_ {};
    sighandler_t savedHandler_;
};

// Writes the system refuses are reported, and a data write that got only
// part of the way leaves the file as it was.
TEST_F(TdfFileTest, WritesTheSystemRefusesAreReported)
{
    // Writes to this device fail as if the disk were full. A system without it skips the two
    // checks.
    if (std::filesystem::exists("/dev/full")) {
        const std::string full = Path("full.tdf");
        // The link gives the device a name with the extension that Create demands.
        std::filesystem::create_symlink("/dev/full", full);
        std::uint32_t offset = 0;
        // The two spaces after the dash are part of the expected message.
        EXPECT_EQ(ErrorOf([&] { TdfFile::Create(full.c_str()); }), "Write error -  TDF file identifier.");
        // The size field is the first thing AddSection writes, so on a full device the message
        // names it.
        EXPECT_EQ(ErrorOf([&] { TdfFile::AddSection(full.c_str(), "ABC", 1, offset); }),
                  "Write error -  TDF section header size.");
    }

    // The example file is 29 bytes long.
    const std::string path = WriteExample();
    const std::vector<char> data(64, 'd');
    std::uint32_t offset = 0;
    std::uint32_t sectionSize = 0;
    // The messages are gathered under the limit and checked after it is lifted, since it applies
    // to each file the process writes, a redirected test output included.
    std::string headerRefused;
    std::string partialWrite;
    std::string nothingWritten;
    {
        // The file has 29 bytes. The new section's size field brings it to 33 and fits; version,
        // name length and name need 11 more, up to 44, and do not. That is why the message names
        // the second part of the header.
        const FileSizeLimit limit(40);
        headerRefused = ErrorOf([&] { TdfFile::AddSection(path.c_str(), "DEF", 1, offset); });
        // Puts the 29 bytes back, so that the next call starts from the example file and not from
        // what the refused header left. This write stays below the limit itself.
        WriteFile(path, kIdentifier + Section(1, "ABC", kExampleData));
        // The 64 bytes would end at 93, but only 11 fit below 40, so the system accepts part of
        // them. The append must then cut the file back to 29.
        partialWrite = ErrorOf([&] { TdfFile::WriteSectionData(path.c_str(), "ABC", 4, data.data(), 8, 8, sectionSize); });
    }
    EXPECT_EQ(headerRefused, "Write error -  TDF section name and version.");
    EXPECT_EQ(partialWrite, "Write I/O error - unable to write section data.");
    EXPECT_EQ(sectionSize, 0u);
    EXPECT_EQ(ReadFile(path), kIdentifier + Section(1, "ABC", kExampleData)) << "the partial write was not cut off";
    {
        // The limit equals the file's length, so not even one byte of the data can be written.
        const FileSizeLimit limit(29);
        nothingWritten =
            ErrorOf([&] { TdfFile::WriteSectionData(path.c_str(), "ABC", 4, data.data(), 8, 8, sectionSize); });
    }
    EXPECT_EQ(nothingWritten, "Write I/O error - unable to write section data.");

    // The same append succeeds once the limit is gone, which shows that the refused ones left the
    // file fit for use.
    TdfFile::WriteSectionData(path.c_str(), "ABC", 4, data.data(), 8, 8, sectionSize);
    EXPECT_EQ(sectionSize, 25u + 64);
}

// An append leaves its descriptor open for the next one; the next goes to the
// file the path names by then, or to none.
TEST_F(TdfFileTest, AnAppendGoesToTheFileThePathNamesNow)
{
    // The file put in place also has its section at offset 4, but with 3 bytes of data instead of
    // 4. The second append can thus use the old offset, yet must read the size from the new file.
    const std::string replacement = kIdentifier + Section(1, "ABC", "new");
    const std::string firstFile = kIdentifier + Section(1, "ABC", "aaaa");
    const std::string replacementAppended = kIdentifier + Section(1, "ABC", "newxy");
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        std::string error;
        std::string pathAfter;
        // The file of the first append, reached through a second name.
        std::string firstAfter;
    } cases[] = {
        {"another file renamed over it",
         [&](const std::string& path) {
             // The rename gives the path to another file, while the file of the first append lives
             // on under its second name.
             WriteFile(path + ".new", replacement);
             std::filesystem::rename(path + ".new", path);
         },
         "(nothing thrown)", replacementAppended, firstFile},
        {"removed and made again",
         [&](const std::string& path) {
             // The path is the same afterwards, but the file behind it is a new one. Bytes that
             // reached the old file would show under the second name.
             std::filesystem::remove(path);
             WriteFile(path, replacement);
         },
         "(nothing thrown)", replacementAppended, firstFile},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); },
         "File name passed to save file is not valid.", "", firstFile},
        {"rewritten in place, shorter", [&](const std::string& path) { WriteFile(path, replacement); },
         "(nothing thrown)", replacementAppended, replacementAppended},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string path = Path("kept.tdf");
        const std::string first = Path("first.tdf");
        // The rows share the fixture's folder. Both names must be free, since create_hard_link
        // fails if its target name exists.
        std::filesystem::remove(path);
        std::filesystem::remove(first);
        TdfFile::Create(path.c_str());
        std::uint32_t offset = 0;
        std::uint32_t sectionSize = 0;
        TdfFile::AddSection(path.c_str(), "ABC", 1, offset);
        TdfFile::WriteSectionData(path.c_str(), "ABC", offset, "aaaa", 1, 4, sectionSize);
        // Made after the first append and before the change, so the file that append wrote to can
        // still be read when the path no longer leads there.
        std::filesystem::create_hard_link(path, first);

        row.change(path);
        EXPECT_EQ(ErrorOf([&] { TdfFile::WriteSectionData(path.c_str(), "ABC", offset, "xy", 1, 2, sectionSize); }),
                  row.error);
        // The removed row expects empty text here, as the path then names no file and the append
        // must not make one.
        EXPECT_EQ(ReadFile(path), row.pathAfter);
        // When the file is rewritten in place both names lead to the same file, so that row
        // expects the appended bytes here as well.
        EXPECT_EQ(ReadFile(first), row.firstAfter);
    }
}

TEST(TdfFileAppend, ARelativePathNamesTheFileOfTheWorkingFolder)
{
    TemporaryFolder first;
    TemporaryFolder second;
    std::uint32_t offset = 0;
    std::uint32_t sectionSize = 0;
    const auto inFolder = [&](const TemporaryFolder& folder, const std::function<void()>& calls) {
        // The working folder belongs to the whole process, so the change must last only for the
        // calls made inside this function.
        const QX_KEL::uEnvironment::ScopedDirectoryChanger changer(folder.Path().c_str());
        calls();
    };
    // Both folders get the same relative name and the same offset, 4, so nothing in the arguments
    // tells the two files apart.
    const auto createAndAppend = [&](const char* data) {
        TdfFile::Create("trace.tdf");
        TdfFile::AddSection("trace.tdf", "ABC", 1, offset);
        TdfFile::WriteSectionData("trace.tdf", "ABC", offset, data, 1, 4, sectionSize);
    };
    inFolder(first, [&] { createAndAppend("aaaa"); });
    inFolder(second, [&] { createAndAppend("bbbb"); });
    // The append just before this one used the same text for the file in the second folder. If
    // files were matched by that text alone, "cc" would end up behind "bbbb".
    inFolder(first, [&] { TdfFile::WriteSectionData("trace.tdf", "ABC", offset, "cc", 1, 2, sectionSize); });
    EXPECT_EQ(ReadFile(first / "trace.tdf"), kIdentifier + Section(1, "ABC", "aaaacc"));
    EXPECT_EQ(ReadFile(second / "trace.tdf"), kIdentifier + Section(1, "ABC", "bbbb"));
}

// Appends between the other calls on the file, to its other sections and to
// another file: each call finds the file as the one before left it.
TEST_F(TdfFileTest, AppendsBetweenOtherCallsFindTheFileAsItIs)
{
    const std::string path = Path("mixed.tdf");
    const std::string other = Path("other.tdf");
    TdfFile::Create(path.c_str());
    TdfFile::Create(other.c_str());
    std::uint32_t abc = 0;
    std::uint32_t def = 0;
    std::uint32_t xyz = 0;
    std::uint32_t sectionSize = 0;
    const auto append = [&](const std::string& file, std::uint32_t offset, const std::string& data) {
        return ErrorOf([&] {
            // The name passed is empty although the sections have names: an append finds its
            // section by the offset. Calls whose returned message is dropped are checked through
            // the file's bytes afterwards.
            TdfFile::WriteSectionData(file.c_str(), "", offset, data.data(), 1, data.size(), sectionSize);
        });
    };
    TdfFile::AddSection(path.c_str(), "ABC", 1, abc);
    TdfFile::AddSection(other.c_str(), "XYZ", 1, xyz);
    append(path, abc, "aa");
    // The append to the other file comes between two to the first, so the second of those cannot
    // count on its file having been the last one used.
    append(other, xyz, "xx");
    append(path, abc, "bb");
    EXPECT_EQ(ReadFile(path), kIdentifier + Section(1, "ABC", "aabb"));

    std::uint32_t dataSize = 0;
    // The readers must see the appended bytes while a descriptor for appending may still be open
    // on the file.
    TdfFile::GetSectionSize(path.c_str(), "ABC", 1, dataSize);
    std::string read(dataSize, '\0');
    std::uint32_t bytesRead = 0;
    TdfFile::ReadSectionData(path.c_str(), "ABC", 1, read.data(), dataSize, bytesRead);
    EXPECT_EQ(read.substr(0, bytesRead), "aabb");
    append(path, abc, "cc");
    // 15 bytes of header and name plus the three pairs of letters.
    EXPECT_EQ(sectionSize, 15u + 6);

    TdfFile::AddSection(path.c_str(), "DEF", 1, def);
    // The ABC section ends at 4 + 21 = 25, where DEF now begins, so it can no longer grow.
    EXPECT_EQ(append(path, abc, "!!"), "Section to write is not the last section of the TDF file.");
    append(path, def, "dd");
    EXPECT_EQ(ReadFile(path), kIdentifier + Section(1, "ABC", "aabbcc") + Section(1, "DEF", "dd"));

    TdfFile::Create(path.c_str());
    // Create cut the file down to its 4-byte identifier. The old offset of 25 lies beyond its end
    // and there is no size field to read.
    EXPECT_EQ(append(path, def, "ee"), "Write I/O error - unable to determine section length.");
    TdfFile::AddSection(path.c_str(), "DEF", 1, def);
    append(path, def, "ee");
    EXPECT_EQ(ReadFile(path), kIdentifier + Section(1, "DEF", "ee"));
    EXPECT_EQ(ReadFile(other), kIdentifier + Section(1, "XYZ", "xx"));
}

// Four threads, each appending to two files of its own by turns: more files
// than descriptors are kept open for.
TEST_F(TdfFileTest, ThreadsAppendingToMoreFilesThanAreKeptOpenKeepEveryFileWhole)
{
    constexpr std::size_t kThreads = 4;
    // Eight files against the at most 4 additional descriptors allowed below, so some descriptors
    // must be closed and opened again during the run.
    constexpr std::size_t kFiles = 2 * kThreads;
    constexpr std::uint64_t kRounds = 50;
    std::vector<std::string> paths;
    std::vector<std::uint32_t> offsets(kFiles);
    // The paths and offsets are complete before the first thread starts; the threads only read
    // them and need no lock for that.
    for (std::size_t index = 0; index < kFiles; ++index) {
        paths.push_back(Path("file" + std::to_string(index) + ".tdf"));
        TdfFile::Create(paths[index].c_str());
        TdfFile::AddSection(paths[index].c_str(), "BinTraceData", 1, offsets[index]);
    }
    // Rounds stay below 1000, so each value tells its file and round: file 3 in round 7 gives
    // 3007. An element in the wrong file or order would show.
    const auto element = [](std::size_t file, std::uint64_t round) { return file * 1000 + round; };
    const std::size_t openBefore = QxTesting::OpenDescriptorCount();

    std::vector<std::thread> threads;
    for (std::size_t thread = 0; thread < kThreads; ++thread) {
        // The thread number is captured by value because the loop goes on changing it. What is
        // captured by reference outlives the threads, which are joined below.
        threads.emplace_back([&, thread] {
            for (std::uint64_t round = 0; round < kRounds; ++round) {
                // Thread 1 takes files 2 and 3, so no two threads append to the same file, and the
                // turns make each thread change files at each append.
                for (const std::size_t file : {2 * thread, 2 * thread + 1}) {
                    const std::uint64_t value = element(file, round);
                    std::uint32_t sectionSize = 0;
                    EXPECT_NO_THROW(TdfFile::WriteSectionData(paths[file].c_str(), "BinTraceData", offsets[file],
                                                              &value, sizeof(value), 1, sectionSize));
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Counted after the joins, when no append is under way, so what is left are descriptors kept
    // for later.
    EXPECT_LE(QxTesting::OpenDescriptorCount(), openBefore + 4);
    for (std::size_t file = 0; file < kFiles; ++file) {
        SCOPED_TRACE(file);
        std::string data;
        for (std::uint64_t round = 0; round < kRounds; ++round) {
            // The expected data is the 50 values of 8 bytes in the order of the rounds, 400 bytes
            // for each file.
            const std::uint64_t value = element(file, round);
            data.append(reinterpret_cast<const char*>(&value), sizeof(value));
        }
        EXPECT_EQ(ReadFile(paths[file]), kIdentifier + Section(1, "BinTraceData", data));
    }
}

// A write refused part-way through the descriptor that the last append left
// open: reported as any other, the file left as it was and the descriptor
// closed; the next append opens the file again.
TEST_F(TdfFileTest, ARefusedAppendAfterAnotherLeavesTheFileAsItWas)
{
    // 29 bytes, 33 after the first append.
    const std::string path = WriteExample();
    std::uint32_t sectionSize = 0;
    TdfFile::WriteSectionData(path.c_str(), "ABC", 4, "kept", 1, 4, sectionSize);
    const std::string before = ReadFile(path);
    // Taken after an append that succeeded, so the count includes the descriptor it left open.
    const std::size_t openWhileKept = QxTesting::OpenDescriptorCount();
    const std::vector<char> data(64, 'd');
    std::string refused;
    {
        // Of the 64 bytes only 7 fit between 33 and 40, so the write stops part-way and has to be
        // undone.
        const FileSizeLimit limit(40);
        refused = ErrorOf([&] { TdfFile::WriteSectionData(path.c_str(), "ABC", 4, data.data(), 8, 8, sectionSize); });
    }
    EXPECT_EQ(refused, "Write I/O error - unable to write section data.");
    EXPECT_EQ(sectionSize, 0u);
    EXPECT_EQ(ReadFile(path), before) << "the partial write was not cut off";
    // One fewer than before: a failed append closes the kept descriptor instead of leaving it for
    // the next call.
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), openWhileKept - 1);

    TdfFile::WriteSectionData(path.c_str(), "ABC", 4, data.data(), 8, 8, sectionSize);
    // 25 for the example section, 4 for the first append and 64 for this one. Nothing of the
    // refused write is counted.
    EXPECT_EQ(sectionSize, 25u + 4 + 64);
    EXPECT_EQ(ReadFile(path), kIdentifier + Section(1, "ABC", kExampleData + "kept" + std::string(64, 'd')));
}

TEST(TdfFileExtension, OnlyDotTdfInAnyLetterCaseIsAccepted)
{
    TemporaryFolder folder;
    // The relative names in the table then fall into the temporary folder, and ".tdf" can be tried
    // as a complete path. Declared after folder, so the working folder is changed back before the
    // folder object is destroyed.
    const QX_KEL::uEnvironment::ScopedDirectoryChanger inFolder(folder.Path().c_str());
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {
        {"trace.tdf", true},      {"trace.TDF", true}, {"trace.Tdf", true}, {".tdf", true},
        {"trace.tdx", false},     {"tdf", false},      {"tracetdf", false}, {"trace.tdf.bak", false},
        {"trace.tdf/", false},    {"trace.", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path);
        if (row.accepted) {
            EXPECT_NO_THROW(TdfFile::Create(row.path));
            EXPECT_EQ(ReadFile(row.path), "TDF2");
        } else {
            EXPECT_EQ(ErrorOf([&] { TdfFile::Create(row.path); }), "TDF file extension must be .tdf.");
            // The name must be refused before a file is made, not after.
            EXPECT_FALSE(std::filesystem::exists(row.path));
        }
    }
}

TEST_F(TdfFileTest, CorruptSectionsEndTheWalkAsNotFound)
{
    // Each corrupt section stands before a good "ABC" section, which the walk
    // must then not reach.
    const std::string abc = Section(1, "ABC", kExampleData);
    // Some of the numbers: a header with a 3-letter name needs 15 bytes, so 14 is too small. 12 +
    // 0xFFFFFFF8 is 4 in 32 bits, so a sum taken in that width would seem to fit into the size of
    // 20. The section past the end claims 11 bytes of data and holds 10. The header cut short has
    // 8 of its 12 bytes.
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"size 0", kIdentifier + SectionBytes(0, 1, "ZZZ") + abc},
        {"size smaller than its header", kIdentifier + SectionBytes(14, 1, "ZZZ") + abc},
        {"size 0x8000001 running past the end", kIdentifier + SectionBytes(0x8000001, 1, "ZZZ", std::string(64, 'z')) + abc},
        {"name of 260 bytes", kIdentifier + Section(1, std::string(260, 'N')) + abc},
        {"name length 0xFFFFFFF8", kIdentifier + U32(20) + U32(1) + U32(0xFFFFFFF8) + abc},
        {"section past the end of the file", kIdentifier + SectionBytes(12 + 3 + 11, 1, "ABC", kExampleData)},
        {"header cut short", kIdentifier + Section(1, "XYZ") + U32(15) + U32(1)},
        {"no section at all", kIdentifier},
    };
    // A walk that added a size of 0 to its position would stay on the same section for ever.
    const Deadline deadline(30);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string path = Path("corrupt.tdf");
        WriteFile(path, row.content);
        std::uint32_t out = 0;
        EXPECT_EQ(ErrorOf([&] { TdfFile::GetSectionSize(path.c_str(), "ABC", 1, out); }),
                  "Section size cannot be located in the file.");
        char buffer[64];
        EXPECT_EQ(ErrorOf([&] { TdfFile::ReadSectionData(path.c_str(), "ABC", 1, buffer, sizeof(buffer), out); }),
                  "ABC section cannot be located in the file.");
        EXPECT_EQ(out, 0u);
    }
}

TEST_F(TdfFileTest, TheWalkPassesSectionsAtTheLimits)
{
    // The longest name the readers pass. One of 260 bytes ends the walk, as the corrupt sections
    // and the next test show.
    const std::string longestName(259, 'N');
    constexpr std::uint32_t kBig = 0x9000000;
    const std::string path = Path("limits.tdf");
    const std::string head = kIdentifier + Section(1, longestName, "x") + Section(2, "") + SectionBytes(kBig, 1, "BIG");
    WriteFile(path, head);
    // A section of more than 128 MiB, sparse on disk, and one after it.
    std::filesystem::resize_file(path, head.size() - 15 + kBig);
    // Opened for appending, so ABC lands exactly where the BIG section ends, and it is found only
    // if the walk adds the large size correctly.
    std::ofstream(path, std::ios::binary | std::ios::app) << Section(1, "ABC", kExampleData);

    const struct {
        std::string name;
        std::uint32_t version;
        std::uint32_t dataSize;
    } found[] = {{longestName, 1, 1}, {"", 2, 0}, {"BIG", 1, kBig - 15}, {"ABC", 1, 10}};
    // The data size is the section size less 12 and the name length. The nameless section has a
    // size of 12 and so holds 0 bytes, which is a result and not an error.
    for (const auto& row : found) {
        SCOPED_TRACE(row.name.size());
        std::uint32_t dataSize = 0;
        EXPECT_NO_THROW(TdfFile::GetSectionSize(path.c_str(), row.name.c_str(), row.version, dataSize));
        EXPECT_EQ(dataSize, row.dataSize);
    }
    char buffer[16] = {};
    std::uint32_t bytesRead = 0;
    TdfFile::ReadSectionData(path.c_str(), "ABC", 1, buffer, sizeof(buffer), bytesRead);
    EXPECT_EQ(std::string(buffer, bytesRead), kExampleData);
}

TEST_F(TdfFileTest, ALongerNameIsWrittenButNeverFound)
{
    const std::string path = Path("long.tdf");
    const std::string name(260, 'N');
    TdfFile::Create(path.c_str());
    std::uint32_t offset = 0;
    TdfFile::AddSection(path.c_str(), name.c_str(), 1, offset);
    // ABC is a sound section, but it stands behind the one with the long name, and the readers'
    // walk ends there.
    TdfFile::AddSection(path.c_str(), "ABC", 1, offset);
    EXPECT_EQ(ReadFile(path), kIdentifier + Section(1, name) + Section(1, "ABC"));
    std::uint32_t dataSize = 0;
    EXPECT_EQ(ErrorOf([&] { TdfFile::GetSectionSize(path.c_str(), "ABC", 1, dataSize); }),
              "Section size cannot be located in the file.");
}

TEST_F(TdfFileTest, ReadersRefuseAFileWithoutTheIdentifierButAddSectionAppends)
{
    const std::string path = Path("other.tdf");
    WriteFile(path, "TDX2");
    std::uint32_t offset = 0;
    // AddSection does not look at the first 4 bytes. It puts the header at the end of the file,
    // and the offset is the length the file had.
    TdfFile::AddSection(path.c_str(), "ABC", 1, offset);
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(ReadFile(path), "TDX2" + Section(1, "ABC"));
    std::uint32_t dataSize = 0;
    EXPECT_EQ(ErrorOf([&] { TdfFile::GetSectionSize(path.c_str(), "ABC", 1, dataSize); }), "Invalid TDF format.");
}

TEST_F(TdfFileTest, AWriteToASectionThatIsNotTheLastIsRefused)
{
    const std::string path = Path("two.tdf");
    TdfFile::Create(path.c_str());
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t sectionSize = 0;
    TdfFile::AddSection(path.c_str(), "ABC", 1, first);
    TdfFile::WriteSectionData(path.c_str(), "ABC", first, "aaaa", 1, 4, sectionSize);
    TdfFile::AddSection(path.c_str(), "DEF", 1, second);
    TdfFile::WriteSectionData(path.c_str(), "DEF", second, "dddd", 1, 4, sectionSize);
    const std::string before = ReadFile(path);

    // ABC starts at 4 with a size of 12 + 3 + 4 = 19 and ends at 23, while the file goes on to 42.
    // New data there would overwrite the DEF header.
    EXPECT_EQ(ErrorOf([&] { TdfFile::WriteSectionData(path.c_str(), "ABC", first, "xx", 1, 2, sectionSize); }),
              "Section to write is not the last section of the TDF file.");
    // The variable still held 19 from the write to DEF, so the refused call itself must have
    // zeroed it.
    EXPECT_EQ(sectionSize, 0u);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(before, kIdentifier + Section(1, "ABC", "aaaa") + Section(1, "DEF", "dddd"));
}

TEST_F(TdfFileTest, SeveralWritesGrowOneSection)
{
    const std::string path = Path("grow.tdf");
    TdfFile::Create(path.c_str());
    std::uint32_t offset = 0;
    TdfFile::AddSection(path.c_str(), "BinTraceData", 1, offset);

    const std::uint64_t elements[] = {1, 2, 3, 4, 5, 6};
    // The header takes 12 + 12 = 24 bytes and each element 8. The third write has a count of 0: it
    // succeeds, adds nothing and reports the unchanged size.
    const struct {
        std::size_t first;
        std::size_t count;
        std::uint32_t sectionSize;
    } writes[] = {{0, 2, 24 + 16}, {2, 1, 24 + 24}, {3, 0, 24 + 24}, {3, 3, 24 + 48}};
    for (const auto& write : writes) {
        std::uint32_t sectionSize = 0;
        TdfFile::WriteSectionData(path.c_str(), "BinTraceData", offset, elements + write.first, sizeof(elements[0]),
                                  write.count, sectionSize);
        EXPECT_EQ(sectionSize, write.sectionSize);
    }
    std::uint32_t next = 0;
    std::uint32_t sectionSize = 0;
    TdfFile::AddSection(path.c_str(), "QXWebScope", 1, next);
    // A new section starts at the old end of the file: identifier 4, header 24 and 6 elements of 8
    // bytes, which is 76. From here on the first section can no longer grow.
    EXPECT_EQ(next, 4u + 24 + 48);
    TdfFile::WriteSectionData(path.c_str(), "QXWebScope", next, "web", 1, 3, sectionSize);

    // Room for 8 elements where 6 are stored, so the count must be 48 and not the buffer's 64
    // bytes.
    std::uint64_t readBack[8] = {};
    std::uint32_t bytesRead = 0;
    TdfFile::ReadSectionData(path.c_str(), "BinTraceData", 1, readBack, sizeof(readBack), bytesRead);
    EXPECT_EQ(bytesRead, sizeof(elements));
    EXPECT_EQ(std::vector<std::uint64_t>(readBack, readBack + 6), std::vector<std::uint64_t>(elements, elements + 6));
    char web[8] = {};
    TdfFile::ReadSectionData(path.c_str(), "QXWebScope", 1, web, sizeof(web), bytesRead);
    EXPECT_EQ(std::string(web, bytesRead), "web");
}

TEST_F(TdfFileTest, WritesStopAtTheLargestFileAPositionReaches)
{
    // A sparse file whose one section ends 8 bytes short of 2 GiB.
    constexpr std::uint32_t kLength = 0x7FFFFFF8;
    const std::string path = Path("large.tdf");
    // Only the 19 bytes up to the end of the name are written. The size field already claims the
    // full length, which the next line gives the file.
    WriteFile(path, kIdentifier + SectionBytes(kLength - 4, 1, "ABC"));
    std::filesystem::resize_file(path, kLength);
    // Reads the first 8 bytes only, since loading the complete file for a comparison would take 2
    // GiB.
    const auto sizeField = [&] {
        std::ifstream file(path, std::ios::binary);
        std::string head(8, '\0');
        file.read(head.data(), 8);
        return head.substr(4);
    };

    std::uint32_t sectionSize = 0;
    // From 0x7FFFFFF8, 8 bytes would end at 0x80000000, one more than a signed 32-bit position can
    // hold. The length and the size field must stay as they were.
    EXPECT_EQ(ErrorOf([&] { TdfFile::WriteSectionData(path.c_str(), "ABC", 4, "12345678", 1, 8, sectionSize); }),
              "Write I/O error - unable to write section data.");
    EXPECT_EQ(std::filesystem::file_size(path), kLength);
    EXPECT_EQ(sizeField(), U32(kLength - 4));

    // One byte fewer ends exactly at 0x7FFFFFFF and is accepted. The section grows from 0x7FFFFFF4
    // to 0x7FFFFFFB.
    TdfFile::WriteSectionData(path.c_str(), "ABC", 4, "1234567", 1, 7, sectionSize);
    EXPECT_EQ(sectionSize, 0x7FFFFFFBu);
    EXPECT_EQ(std::filesystem::file_size(path), 0x7FFFFFFFu);
    EXPECT_EQ(sizeField(), U32(0x7FFFFFFB));

    std::uint32_t offset = 0;
    // The file is now at the limit, so even the 4 bytes of a size field have no room, and the
    // file's length stays the same.
    EXPECT_EQ(ErrorOf([&] { TdfFile::AddSection(path.c_str(), "", 1, offset); }),
              "Write error -  TDF section header size.");
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(std::filesystem::file_size(path), 0x7FFFFFFFu);
}

}  // namespace

TEST_F(TdfFileTest, TheSearchSkipsOtherVersionsAndFindsTheFirstOfEqualSections)
{
    const std::string path = Path("versions.tdf");
    // The three sections hold 2, 5 and 7 bytes of data, so the size alone tells which of them was
    // found: 5 means the first with version 1.
    WriteFile(path, kIdentifier + Section(2, "ABC", "v2") + Section(1, "ABC", "first") + Section(1, "ABC", "second!"));
    std::uint32_t dataSize = 0;
    TdfFile::GetSectionSize(path.c_str(), "ABC", 1, dataSize);
    EXPECT_EQ(dataSize, 5u);
    char buffer[16] = {};
    std::uint32_t bytesRead = 0;
    TdfFile::ReadSectionData(path.c_str(), "ABC", 1, buffer, sizeof(buffer), bytesRead);
    EXPECT_EQ(std::string(buffer, bytesRead), "first");
}

TEST_F(TdfFileTest, OnlyTheSectionReadChecksTheExtension)
{
    const std::string capitals = Path("a.TDF");
    const std::string other = Path("a.bin");
    WriteFile(capitals, kIdentifier + Section(1, "ABC", kExampleData));
    WriteFile(other, kIdentifier + Section(1, "ABC", kExampleData));
    // Both files have the same content, so the different answers come from their names. Capital
    // letters in the extension are accepted.
    EXPECT_TRUE(TdfFile::IsTdfFile(capitals.c_str()));
    EXPECT_FALSE(TdfFile::IsTdfFile(other.c_str()));
    std::uint32_t dataSize = 0;
    TdfFile::GetSectionSize(other.c_str(), "ABC", 1, dataSize);
    EXPECT_EQ(dataSize, 10u);
    char buffer[16] = {};
    std::uint32_t bytesRead = 0;
    EXPECT_EQ(ErrorOf([&] { TdfFile::ReadSectionData(other.c_str(), "ABC", 1, buffer, sizeof(buffer), bytesRead); }),
              "TDF file extension must be .tdf.");
    // The same call succeeds on the same bytes once the name has the right extension.
    TdfFile::ReadSectionData(capitals.c_str(), "ABC", 1, buffer, sizeof(buffer), bytesRead);
    EXPECT_EQ(bytesRead, 10u);
}

TEST_F(TdfFileTest, LocateSectionGivesWhereTheDataStartsOrTheFirstCheckThatFails)
{
    const std::string path = Path("locate.TDF");
    WriteFile(path, kIdentifier + Section(2, "BinTraceData", "v2") + Section(1, "BinTraceData", "samples!"));
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    TdfFile::LocateSection(path.c_str(), "BinTraceData", 1, offset, size);
    // The identifier takes 4 bytes, the version 2 section 12 + 12 + 2 = 26 and the header of the
    // one sought 24, so its data starts at 54.
    EXPECT_EQ(offset, 4u + 26u + 24u);
    EXPECT_EQ(size, 8u);

    const std::string wrongExtension = WriteExample("example.bin");
    const std::string noIdentifier = Path("raw.tdf");
    WriteFile(noIdentifier, "TDX2" + Section(1, "BinTraceData", "x"));
    const std::string onlyVersion2 = Path("v2.tdf");
    WriteFile(onlyVersion2, kIdentifier + Section(2, "BinTraceData", "x"));
    const std::string folder = Path("folder.tdf");
    std::filesystem::create_directory(folder);
    // The rows follow the order of the checks: the file exists, the extension fits, the identifier
    // is right, the section is there. An empty path fails the first check and therefore does not
    // get the extension message.
    const struct {
        const char* path;
        const char* message;
    } cases[] = {
        {nullptr, "File name passed to load is not valid."},
        {"", "File name passed to load is not valid."},
        {"/no/such/file.tdf", "File name passed to load is not valid."},
        {wrongExtension.c_str(), "TDF file extension must be .tdf."},
        {folder.c_str(), "Invalid TDF format."},
        {noIdentifier.c_str(), "Invalid TDF format."},
        {onlyVersion2.c_str(), "BinTraceData section cannot be located in the file."},
    };
    for (const auto& entry : cases) {
        // Both are set to 1 before each call, so the zeros expected below must come from the call
        // that failed.
        offset = 1;
        size = 1;
        EXPECT_EQ(ErrorOf([&] { TdfFile::LocateSection(entry.path, "BinTraceData", 1, offset, size); }),
                  entry.message)
            << (entry.path != nullptr ? entry.path : "(null)");
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(size, 0u);
    }
}
