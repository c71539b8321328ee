/*
 * Drives FileChannelDriver_t against files built byte by byte, then checks what it counts, reads,
 * saves, raises and logs. The free helpers make sections and numbered samples. The fixture puts
 * them into files in a temporary folder and turns a read back into bytes, so most checks compare
 * whole strings. Errors are caught by RaisedBy and compared as title, text and level together. The
 * driver takes its data from a LoadFile that must come before reads and saves, and several tests
 * look at what is left after a load fails. The log test stands outside the fixture because it runs
 * in a process of its own.
 */
#include "file_channel_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "lumenToolsError.h"
#include "raised_error.h"
#include "qx_testing/platform_log_capture.h"
#include "qx_testing/temporary_folder.h"

namespace {

using EvxTrace::FileChannelDriver_t;
using PipeFactoryTesting::Raised;
using PipeFactoryTesting::RaisedBy;
using Qx::Kel::Lumen::lumenToolsError;
using QxTesting::ReadFile;
using QxTesting::TemporaryFolder;
using QxTesting::WriteFile;

// Start of the I/O errors' text. The driver adds ": " and a detail, such as the path or the
// reason, so each test appends the same before comparing.
constexpr const char* kReadError = "File channel driver: File I/O error reading trace file.";

// The value's four bytes, lowest first: 20 gives 14 00 00 00 in hexadecimal.
std::string U32(std::uint32_t value)
{
    // The braces build the string from a list of characters, so zero bytes are kept. Going through
    // a C string would end at the first zero, and U32(0) would come out empty.
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

// One section as it lies in a trace data file: size, version, name length, name, data. There is no
// terminator after the name.
std::string Section(std::uint32_t version, const std::string& name, const std::string& data)
{
    // The size counts the whole section, its own three 4-byte fields included, so that adding it
    // to a section's start gives the next one. Section(1, "Other", "xyz") has size 12 + 5 + 3 =
    // 20.
    return U32(static_cast<std::uint32_t>(12 + name.size() + data.size())) + U32(version) +
           U32(static_cast<std::uint32_t>(name.size())) + name + data;
}

// Samples numbered from first: sample n holds the value n.
std::string Samples(std::uint32_t count, std::uint64_t first = 0)
{
    std::string bytes;
    for (std::uint64_t value = first; value < first + count; ++value) {
        // Eight bytes per sample, lowest first, written out by shifts so that the bytes don't
        // depend on the machine's order.
        for (int index = 0; index < 8; ++index) {
            bytes += static_cast<char>(value >> (8 * index));
        }
    }
    return bytes;
}

// Bytes that differ from one position to the next, so that a piece copied
// twice or out of place shows.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
        // Neighbours differ by 7, or by 8 where index / 251 steps up. That extra term also shifts
        // the values between blocks: position 0 gives 0, while position 256 gives 1792 + 1 = 1793,
        // which is 1 in the low byte, so a block repeated at a distance of 256 doesn't match.
        bytes[index] = static_cast<char>((index * 7 + index / 251) & 0xFF);
    }
    return bytes;
}

// What RaisedBy gives for an error of level Error with the title "Error". The driver's refusals of
// live operations have other titles and the level Information, so they are spelled out in their
// own test.
Raised AnError(const std::string& text)
{
    return {"Error", text, lumenToolsError::Error};
}

// Writes the input files and reads samples back. gtest builds a new fixture for each test, so
// names such as ten.tdf can be used in several of them.
class FileChannelDriverTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = folder_ / name;
        WriteFile(path, content);
        return path;
    }

    // A trace data file whose BinTraceData section holds the data, behind
    // another section.
    std::string WriteContainer(const std::string& name, const std::string& data) const
    {
        return Write(name, "TDF2" + Section(1, "Other", "xyz") + Section(1, "BinTraceData", data));
    }

    // The samples a read gives, as their bytes.
    static std::string Read(FileChannelDriver_t& driver, std::uint32_t first, std::uint32_t count)
    {
        // One element more than asked for, filled with a marker: if the driver copies past count
        // samples, the last element changes. The read count starts at a value no test expects,
        // which shows whether the driver set it at all.
        std::vector<std::uint64_t> buffer(count + 1, 0xEEEEEEEEEEEEEEEE);
        std::uint32_t read = 0xFFFFFFFF;
        driver.SeekReadTraceData(first, count, buffer.data(), &read);
        EXPECT_NE(read, 0xFFFFFFFFu);
        EXPECT_EQ(buffer[count], 0xEEEEEEEEEEEEEEEE) << "written past the samples asked for";
        return std::string(reinterpret_cast<const char*>(buffer.data()), read * 8u);
    }

    TemporaryFolder folder_;
};

// A file is taken as a container only when both its extension, in either case, and its first four
// bytes fit. other_bytes.tdf has the extension but starts with TDX2, so those four bytes count as
// data and its 32 bytes make 4 samples. The name a.t is shorter than the extension itself.
TEST_F(FileChannelDriverTest, ContainersAreReadFromTheirSectionAndOtherFilesWhole)
{
    const std::string data = Samples(4);
    const struct {
        const char* name;
        std::string content;
        std::string expected;
    } cases[] = {
        {"capitals.TDF", "TDF2" + Section(1, "Other", "xyz") + Section(1, "BinTraceData", data), data},
        {"other_bytes.tdf", "TDX2" + data.substr(4), "TDX2" + data.substr(4)},
        {"samples.bin", data, data},
        {"a.t", data, data},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        FileChannelDriver_t driver;
        driver.LoadFile(Write(entry.name, entry.content), 0, 0);
        EXPECT_EQ(driver.GetNumSamples(), 4u);
        EXPECT_EQ(Read(driver, 0, 4), entry.expected);
    }
}

// The section must have the right name, version 1 and a usable size. In size0.tdf the name and
// version do match, yet the zero size is enough for the section not to be found.
TEST_F(FileChannelDriverTest, AContainerWithoutAVersion1SectionFailsToLoadAndHasNoSamples)
{
    const struct {
        const char* name;
        std::string content;
        std::string text;
    } cases[] = {
        {"v2.tdf", "TDF2" + Section(2, "BinTraceData", Samples(2)),
         "BinTraceData section cannot be located in the file."},
        // A size field of 0 would lead the walk back to the same section.
        {"size0.tdf", "TDF2" + U32(0) + U32(1) + U32(12) + "BinTraceData" + Samples(2),
         "BinTraceData section cannot be located in the file."},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        FileChannelDriver_t driver;
        // The text of the inner failure is wrapped behind a prefix by LoadFile, so both parts are
        // compared.
        EXPECT_EQ(RaisedBy([&] { driver.LoadFile(Write(entry.name, entry.content), 0, 0); }),
                  AnError("File channel driver caught following exception when loading file: " + entry.text));
        // After the failed load the driver can still be asked: it counts 0 samples, and a read
        // from 0 gives none without raising, since start 0 does not exceed a count of 0.
        EXPECT_EQ(driver.GetNumSamples(), 0u);
        EXPECT_EQ(Read(driver, 0, 1), "");
    }
}

TEST_F(FileChannelDriverTest, ReadsStopAtTheLastWholeSampleAndStartsBeyondTheCountFail)
{
    FileChannelDriver_t raw;
    // 16 bytes of samples and 4 of tail make 20 bytes. The count rounds up to 3, but a read hands
    // out whole samples only and so stops at 2.
    raw.LoadFile(Write("twenty.bin", Samples(2) + "tail"), 0, 0);
    EXPECT_EQ(raw.GetNumSamples(), 3u);
    EXPECT_EQ(Read(raw, 0, 3), Samples(2));

    FileChannelDriver_t driver;
    driver.LoadFile(WriteContainer("ten.tdf", Samples(10)), 0, 0);
    ASSERT_EQ(driver.GetNumSamples(), 10u);
    // A start equal to the count is allowed and reads nothing; only a start beyond it, such as 11
    // of 10 below, raises. Asking for 5 from sample 8 gives the two that are left, 8 and 9.
    EXPECT_EQ(Read(driver, 10, 4), "");
    EXPECT_EQ(Read(driver, 8, 5), Samples(2, 8));
    // start + count wraps in 32 bits; the buffer holds what the file has.
    std::uint64_t buffer[7];
    std::uint32_t read = 0;
    // 3 + 0xFFFFFFFE is 1 in 32 bits, so an end worked out that way would lie before the start.
    // The read must be cut to 10 - 3 = 7 samples, exactly what the buffer takes.
    driver.SeekReadTraceData(3, 0xFFFFFFFE, buffer, &read);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), read * 8u), Samples(7, 3));
    EXPECT_EQ(RaisedBy([&] { driver.SeekReadTraceData(11, 1, buffer, &read); }),
              AnError(std::string(kReadError) + ": StartSample exceeds CurrentSampleCount"));
}

// Goes from container to raw file and back to container, with shrinking counts and different
// sample values, so that a count, section position or stream kept from the load before would show.
TEST_F(FileChannelDriverTest, ASecondLoadCountsTheNewFile)
{
    FileChannelDriver_t driver;
    driver.LoadFile(WriteContainer("ten.tdf", Samples(10)), 0, 0);
    ASSERT_EQ(driver.GetNumSamples(), 10u);
    driver.LoadFile(Write("three.bin", Samples(3, 100)), 0, 0);
    EXPECT_EQ(driver.GetNumSamples(), 3u);
    EXPECT_EQ(Read(driver, 0, 10), Samples(3, 100));
    driver.LoadFile(WriteContainer("two.tdf", Samples(2, 50)), 0, 0);
    EXPECT_EQ(driver.GetNumSamples(), 2u);
    EXPECT_EQ(Read(driver, 0, 10), Samples(2, 50));
}

TEST_F(FileChannelDriverTest, ARawFileThatNoLongerOpensCountsNothingUntilItIsBack)
{
    const std::string path = Write("gone.bin", Samples(5));
    FileChannelDriver_t driver;
    driver.LoadFile(path, 0, 0);
    std::filesystem::rename(path, path + ".away");
    // The count is worked out from the file when asked for, and the 0 given while the file is away
    // is not kept: once the name is back, the same driver answers 5 without another load.
    EXPECT_EQ(driver.GetNumSamples(), 0u);
    std::filesystem::rename(path + ".away", path);
    EXPECT_EQ(driver.GetNumSamples(), 5u);
}

// The order of the checks shows in the first case: an empty name with type 1 is reported for its
// type. Types 1 and 3 are refused; 0, 2 and 4 get as far as the checks of the name and the file.
TEST_F(FileChannelDriverTest, LoadRefusesUncompressedTypesFirstThenEmptyNamesThenUnopenableFilesAndFolders)
{
    const std::string good = WriteContainer("good.tdf", Samples(1));
    const std::string captures = folder_ / "captures";
    std::filesystem::create_directory(captures);
    const struct {
        std::string name;
        std::int32_t type;
        std::string text;
    } cases[] = {
        {"", 1, "File channel driver cannot be used to open Uncompressed trace files."},
        {good, 3, "File channel driver cannot be used to open Uncompressed trace files."},
        {"", 0, "File channel driver: Empty file name."},
        {"", 4, "File channel driver: Empty file name."},
        {"/no/such/trace.bin", 2, std::string(kReadError) + ": /no/such/trace.bin"},
        {captures, 0, std::string(kReadError) + ": " + captures + " is not a regular file"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name + " type " + std::to_string(entry.type));
        FileChannelDriver_t driver;
        EXPECT_EQ(RaisedBy([&] { driver.LoadFile(entry.name, 0, entry.type); }), AnError(entry.text));
        EXPECT_EQ(driver.GetNumSamples(), 0u);
    }
    FileChannelDriver_t driver;
    driver.LoadFile(good, 7, 4);
    EXPECT_EQ(driver.GetNumSamples(), 1u);
}

TEST_F(FileChannelDriverTest, ALoadThatFailsAfterItsChecksForgetsTheEarlierFile)
{
    FileChannelDriver_t driver;
    driver.LoadFile(WriteContainer("ten.tdf", Samples(10)), 0, 0);
    ASSERT_EQ(driver.GetNumSamples(), 10u);
    EXPECT_EQ(RaisedBy([&] { driver.LoadFile("/no/such/trace.bin", 0, 0); }).text,
              std::string(kReadError) + ": /no/such/trace.bin");
    EXPECT_EQ(driver.GetNumSamples(), 0u);
    std::uint32_t read = 1;
    // With nothing loaded no sample is copied, so the null buffer is never written to. The read
    // count must still be set: it goes from 1 to 0.
    driver.SeekReadTraceData(0, 4, nullptr, &read);
    EXPECT_EQ(read, 0u);
}

// Positions past 2 GiB and counts past 32 bits, in sparse files.
TEST_F(FileChannelDriverTest, LargeRawFilesAreReadWith64BitPositions)
{
    const std::string path = folder_ / "large.bin";
    const std::uint64_t fiveGiB = 5ull << 30;
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // The file is extended without writing its contents, and only the last 8 bytes are real
        // data, so it takes little disk space where sparse files are supported. A failure here
        // speaks of the folder, not the driver, and skips the test.
        const bool sized = ::ftruncate(::fileno(file), static_cast<off_t>(fiveGiB - 8)) == 0 &&
                           ::fseeko(file, static_cast<off_t>(fiveGiB - 8), SEEK_SET) == 0 &&
                           std::fwrite(Samples(1, 0x1122334455667788).data(), 8, 1, file) == 1;
        std::fclose(file);
        if (!sized) {
            GTEST_SKIP() << "the temporary folder takes no sparse 5 GiB file";
        }
    }
    FileChannelDriver_t driver;
    driver.LoadFile(path, 0, 0);
    const std::uint32_t count = driver.GetNumSamples();
    // 5 GiB / 8 is 671088640 samples. The last one starts at 5 GiB - 8, which fits neither a
    // signed nor an unsigned 32-bit position.
    ASSERT_EQ(count, fiveGiB / 8);
    EXPECT_EQ(Read(driver, count - 1, 4), Samples(1, 0x1122334455667788));

    // 2^35 + 64 bytes are 2^32 + 8 samples. Cut to 32 bits that would be 8; the driver answers the
    // largest 32-bit value instead.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>((1ull << 35) + 64)), 0);
    FileChannelDriver_t huge;
    huge.LoadFile(path, 0, 0);
    EXPECT_EQ(huge.GetNumSamples(), 0xFFFFFFFFu);
}

TEST_F(FileChannelDriverTest, SaveAppendsOneSectionWithTheLoadedData)
{
    const std::string data = Pattern(300000);
    FileChannelDriver_t driver;
    driver.LoadFile(WriteContainer("source.tdf", data), 0, 0);
    const std::string target = folder_ / "target.tdf";
    // SaveFile appends to an existing container and creates none, so an empty one, just the four
    // bytes TDF2, is made first.
    TdfFile::Create(target.c_str());
    driver.SaveFile(target, 0);
    EXPECT_EQ(ReadFile(target), "TDF2" + Section(1, "BinTraceData", data));
    // The stream's position moved; reads still start where they ask.
    EXPECT_EQ(Read(driver, 1, 1), data.substr(8, 8));

    // The raw file is saved byte for byte: all 20 bytes go into the new section, including the 4
    // that make no whole sample. The section saved earlier stays in front of it.
    const std::string raw = Samples(2) + "tail";
    FileChannelDriver_t rawDriver;
    rawDriver.LoadFile(Write("raw.bin", raw), 0, 0);
    rawDriver.SaveFile(target, 2);
    EXPECT_EQ(ReadFile(target), "TDF2" + Section(1, "BinTraceData", data) + Section(1, "BinTraceData", raw));
}

// Three ways to be no target: no file, the wrong first bytes, and the right bytes under another
// extension. SaveFile returns without raising in each case, and the missing file is not created.
TEST_F(FileChannelDriverTest, SaveWritesNothingToATargetThatIsNoTraceDataFile)
{
    FileChannelDriver_t driver;
    driver.LoadFile(WriteContainer("source.tdf", Samples(3)), 0, 0);
    const std::string missing = folder_ / "missing.tdf";
    const std::string notContainer = Write("plain.tdf", "TDX2 and more");
    const std::string otherName = Write("other.bin", "TDF2");
    for (const std::string& target : {missing, notContainer, otherName}) {
        SCOPED_TRACE(target);
        const bool existed = std::filesystem::exists(target);
        const std::string before = ReadFile(target);
        driver.SaveFile(target, 0);
        EXPECT_EQ(std::filesystem::exists(target), existed);
        EXPECT_EQ(ReadFile(target), before);
    }
}

// The checks run in the order type, name, loaded file. The driver is new in each case, so a good
// name with type 4 gets to the last check. The target must still hold only TDF2 at the end.
TEST_F(FileChannelDriverTest, SaveRefusesUncompressedTypesEmptyNamesAndADriverWithoutAFile)
{
    const std::string target = folder_ / "target.tdf";
    TdfFile::Create(target.c_str());
    const std::string uncompressed =
        "File channel driver: Can't open trace data file.\nThe Vedra File Channel Driver should not be used to save "
        "Uncompressed trace files.";
    const struct {
        std::string name;
        std::int32_t type;
        std::string text;
    } cases[] = {
        {"", 1, uncompressed},
        {target, 3, uncompressed},
        {"", 4, "File channel driver: Empty file name."},
        {target, 4, "File channel driver: No trace file loaded."},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name + " type " + std::to_string(entry.type));
        FileChannelDriver_t driver;
        EXPECT_EQ(RaisedBy([&] { driver.SaveFile(entry.name, entry.type); }), AnError(entry.text));
    }
    EXPECT_EQ(ReadFile(target), "TDF2");
}

// Status queries and recording control are refused with level Information, under two different
// titles and texts. CpuName and GetTODStamp don't raise; they answer with empty text.
TEST_F(FileChannelDriverTest, LiveChannelOperationsAreRefused)
{
    FileChannelDriver_t driver;
    const Raised unsupported{"Vedra file channel driver", "Vedra file channel driver doesn't support",
                             lumenToolsError::Information};
    const Raised notCapable{"Information", "File channel driver: This capability is not supported.",
                            lumenToolsError::Information};
    Qx::Kel::Trace::TraceAttribute attribute{};
    Qx::Kel::Trace::ChannelStatus status;
    std::int32_t kind = 0;
    std::int32_t percent = 0;
    std::string step;
    EXPECT_EQ(RaisedBy([&] { driver.GetAttribute("DUMMY", attribute); }), unsupported);
    EXPECT_EQ(RaisedBy([&] { driver.GetChannelStatus(status); }), unsupported);
    EXPECT_EQ(RaisedBy([&] { driver.GetProgress(&kind, &percent, step); }), unsupported);
    EXPECT_EQ(RaisedBy([&] { driver.GetUserConfiguration(); }), notCapable);
    EXPECT_EQ(RaisedBy([&] { driver.SetConfiguration("settings.xml"); }), notCapable);
    EXPECT_EQ(RaisedBy([&] { driver.StartRecording(1); }), notCapable);
    EXPECT_EQ(RaisedBy([&] { driver.StopRecording(); }), notCapable);
    EXPECT_EQ(RaisedBy([&] { driver.ResumeRecording(); }), notCapable);
    EXPECT_STREQ(driver.CpuName(), "");
    EXPECT_EQ(driver.GetTODStamp(0, 0), "");
}

// The platform log shows entries, the errors the driver raises, the load's
// success and the seek-read lines; outside text is never a format.
TEST(FileChannelDriverLog, RecordsEntriesErrorsAndReads)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        const TemporaryFolder folder;
        // The name holds printf conversions. Used as a format, %s and %n would read or write
        // through arguments that aren't there; the error record below must show the name
        // unchanged.
        const std::string path = folder / "ten%s%n.bin";
        WriteFile(path, Samples(10));
        FileChannelDriver_t driver;
        driver.LoadFile(path, 0, 0);
        std::uint64_t buffer[2];
        std::uint32_t read = 0;
        driver.SeekReadTraceData(8, 5, buffer, &read);
        RaisedBy([&] { driver.LoadFile(path + "x", 0, 0); });
        RaisedBy([&] { driver.StopRecording(); });
        // Each record is its kind, the method and the text, compared exactly, the message's own
        // spelling included. The load that fails leaves an E record and no FX. StopRecording
        // leaves only its entry, although it raises, because its error is of level Information.
        const std::vector<std::string> expected = {
            "FE LoadFile|",
            "FX LoadFile|Successfully loaded file.",
            "FE SeekReadTraceData|",
            "MP SeekReadTraceData|FileChannelDriver::SeekReadTraceData: StartSample #8, requsted #5, sample count #10.",
            "MP SeekReadTraceData|File Channel Driver::SeekReadTraceData \tReturn: Samples read #2",
            "FE LoadFile|",
            "E LoadFile|" + std::string(kReadError) + ": " + path + "x.",
            "FE StopRecording|",
        };
        const std::vector<std::string> records = QxTesting::PlatformLogRecords(logFile, {"E", "FE", "FX", "MP"});
        std::string shown;
        for (const std::string& record : records) {
            shown += record + "\n";
        }
        // The check runs in the child process, so the records are put into the message to show
        // what was logged when they differ.
        QxTesting::ChildRequire(records == expected, "the records are:\n" + shown);
    });
}

}  // namespace
