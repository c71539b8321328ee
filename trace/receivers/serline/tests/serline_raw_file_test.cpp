// The channel driver's raw trace file: counted and read back as 8-byte
// samples, saved raw or as a section of a trace data file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "channel_driver.h"
#include "failing_seek.h"
#include "qx_testing/open_descriptors.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "serline_fixture.h"
#include "trace_log_testing/trace_log_capture.h"
#include "transmitter_testing/recording_transmitter.h"

namespace {

using namespace Qx::Kel::Trace::SerlineRcvr;
using SerlineTesting::ThrownText;

// Points at a string literal and not at a receiver. It serves to be non-null for the constructor
// and must never be dereferenced.
Receiver* const kReceiver = reinterpret_cast<Receiver*>(const_cast<char*>("receiver"));
// Fills buffers before a read, so a word that still holds it was not written.
constexpr uint64_t kCanary = 0xA5A5A5A5A5A5A5A5ull;

// n bytes counting up from 1, wrapping at 256.
std::string Bytes(size_t n)
{
    // The byte at index 255 is (255 + 1) & 0xFF = 0 and the next is 1 again. Starting at 1 keeps
    // the first bytes different from the zeros used as padding.
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<char>((i + 1) & 0xFF);
    }
    return bytes;
}

// The bytes padded with zeros to whole samples.
std::string Padded(std::string bytes)
{
    // Rounds up to the next multiple of 8: 20 bytes give (20 + 7) / 8 = 3 samples, so 24 bytes.
    // Whole samples and the empty text stay as they are.
    bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
    return bytes;
}

// The size covers the whole section: 12 bytes of header, the name and the data.
struct Section {
    uint32_t size;
    uint32_t version;
    std::string name;
    std::string data;
};

// The sections of a trace data file after its identifier.
std::vector<Section> Sections(const std::string& file)
{
    std::vector<Section> sections;
    EXPECT_EQ(file.substr(0, 4), "TDF2");
    // A section is three 4-byte numbers for size, version and name length, then the name, then the
    // data. What is left after header and name is data, and adding the size leads to the next
    // section. Fewer than 12 bytes at the end are no section.
    for (size_t at = 4; at + 12 <= file.size();) {
        Section section{};
        uint32_t nameLength = 0;
        std::memcpy(&section.size, file.data() + at, 4);
        std::memcpy(&section.version, file.data() + at + 4, 4);
        std::memcpy(&nameLength, file.data() + at + 8, 4);
        section.name = file.substr(at + 12, nameLength);
        section.data = file.substr(at + 12 + nameLength, section.size - 12 - nameLength);
        sections.push_back(section);
        at += section.size;
    }
    return sections;
}

class SerlineRawFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment must be set before the driver is made, since the trace file's path is
        // taken from it.
        environment_.Set("QX_TRACE_LOGGING_DIR", folder_ / "trace");
        driver_ = std::make_unique<ChannelDriver>(kReceiver, "Board/SwoCore_0", &transmitter_, 2, 0);
        // The tests write the raw file themselves, without a recording, so its folder has to exist
        // first.
        std::filesystem::create_directories(std::filesystem::path(driver_->TraceFilePath()).parent_path());
    }

    void WriteRaw(const std::string& bytes) { QxTesting::WriteFile(driver_->TraceFilePath(), bytes); }

    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
    QxTesting::RecordingTransmitter transmitter_;
    // Declared last and so destroyed first: the driver's destructor still calls the transmitter,
    // which must be alive then.
    std::unique_ptr<ChannelDriver> driver_;
};

TEST_F(SerlineRawFile, SamplesAreReadFromTheRawFile)
{
    // The count asked for is cut to what the file holds: from sample 5 of 10, asking for 100 reads
    // 5. A partial last sample counts as one, so 20 bytes are 3 samples. A start at or past the
    // end reads nothing and is no error.
    struct Case {
        const char* name;
        size_t fileBytes;  // no file when SIZE_MAX
        uint32_t first;
        uint32_t count;
        uint32_t samples;  // the count expected and read
        uint32_t read;
    };
    const Case cases[] = {
        {"a partial last sample", 20, 0, 3, 3, 3},
        {"more than the file holds", 80, 5, 100, 10, 5},
        {"the last sample", 80, 9, 1, 10, 1},
        {"from the end", 80, 10, 1, 10, 0},
        {"from after the end", 80, 11, 4, 10, 0},
        {"no samples asked", 80, 2, 0, 10, 0},
        {"an empty file", 0, 0, 4, 0, 0},
        {"no file", SIZE_MAX, 0, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(driver_->TraceFilePath());
        const std::string bytes = c.fileBytes == SIZE_MAX ? std::string() : Bytes(c.fileBytes);
        if (c.fileBytes != SIZE_MAX) {
            WriteRaw(bytes);
        }
        // Taken before the calls and compared after them, to show that each read closes the file
        // it opened.
        const size_t descriptors = QxTesting::OpenDescriptorCount();
        EXPECT_EQ(driver_->GetNumSamples(), c.samples);
        // One word more than asked for, so that a write past the end of the request hits a canary.
        // It also keeps the buffer from being empty when the count is 0.
        std::vector<uint64_t> buffer(c.count + 1, kCanary);
        uint32_t read = 77;
        driver_->SeekReadTraceData(c.first, c.count, buffer.data(), &read);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(QxTesting::OpenDescriptorCount(), descriptors);
        // The start is cut to the size because substr throws for a position past the end, as with
        // sample 11 at byte 88 of 80.
        const std::string expected = Padded(bytes).substr(std::min<size_t>(Padded(bytes).size(), c.first * 8u),
                                                          static_cast<size_t>(c.read) * 8);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), expected.size()), expected);
        // Words from the read count on must be untouched, those asked for but not in the file
        // included.
        for (size_t i = c.read; i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], kCanary) << "word " << i;
        }
    }
}

// A file that is not there holds no samples; one that is there but cannot
// be opened or positioned reads none, each with its error record.
TEST_F(SerlineRawFile, AFileThatCannotBeOpenedOrPositionedReadsNoSamples)
{
    enum class File { kMissing, kLinkToItself, kNotToBePositioned };
    struct Case {
        File file;
        const char* record;  // its letters and text
    };
    const Case cases[] = {
        {File::kMissing, "M SerlineRcvr_ChannelDriver: seek read start sample out of range"},
        {File::kLinkToItself, "E SerlineRcvr_ChannelDriver: seek read file failed to open internal data file"},
        {File::kNotToBePositioned, "E SerlineRcvr_ChannelDriver: seek read file failed to seek to start of data"},
    };
    const std::string path = driver_->TraceFilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Removes the link itself and does not follow it, so the row after the link starts clean.
        std::filesystem::remove(path);
        std::optional<SerlineTesting::FailingSeek> failingSeek;
        if (c.file == File::kLinkToItself) {
            // A link to itself exists as a name, but opening it fails because it never resolves.
            std::filesystem::create_symlink(path, path);
        } else if (c.file == File::kNotToBePositioned) {
            WriteRaw(Bytes(80));
            // Stays in force until the end of this round, when the optional is destroyed.
            failingSeek.emplace(path);
        }
        const QxTesting::TraceLogCapture log;
        std::vector<uint64_t> buffer(4, kCanary);
        uint32_t read = 77;
        // Starts at sample 2. A missing file holds 0 samples, so its start is simply out of range,
        // which is logged with the letter M and not as an error.
        driver_->SeekReadTraceData(2, 3, buffer.data(), &read);
        EXPECT_EQ(read, 0u);
        EXPECT_EQ(buffer, std::vector<uint64_t>(4, kCanary));
        std::vector<std::string> records;
        for (const std::string& line : log.Lines()) {
            if (line.find("seek read") != std::string::npos) {
                // The letter of a record stands among blanks in the first five characters, so "
                // E" becomes "E". The time stamp between it and the text is left out of the
                // comparison.
                std::string letters = line.substr(0, 5);
                letters.erase(std::remove(letters.begin(), letters.end(), ' '), letters.end());
                records.push_back(letters + " " + line.substr(line.find("SerlineRcvr_")));
            }
        }
        // Exactly one record per failed read: the first failure ends it.
        EXPECT_EQ(records, std::vector<std::string>{c.record});
    }
    std::filesystem::remove(path);
}

TEST_F(SerlineRawFile, ReadsReachBeyondTwoGibibytes)
{
    // This is byte 2,684,354,568, or sample 335,544,321. It lies past what a signed 32-bit byte
    // offset can hold, so the sample number has to be widened before it is multiplied by 8.
    constexpr off_t kAt = (off_t{5} << 29) + 8;  // 2.5 GiB + one sample
    const std::string path = driver_->TraceFilePath();
    const int file = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    // Setting the length writes no data, so on a file system with sparse files the 3 GiB take
    // hardly any space.
    ASSERT_EQ(::ftruncate(file, off_t{3} << 30), 0);
    const std::string bytes = Bytes(16);
    ASSERT_EQ(::pwrite(file, bytes.data(), bytes.size(), kAt), 16);
    ::close(file);
    // 3 GiB / 8 = 402,653,184 samples.
    EXPECT_EQ(driver_->GetNumSamples(), static_cast<uint32_t>((off_t{3} << 30) / 8));
    uint64_t buffer[2] = {};
    uint32_t read = 0;
    driver_->SeekReadTraceData(static_cast<uint32_t>(kAt / 8), 2, buffer, &read);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 16), bytes);
}

TEST_F(SerlineRawFile, SavedRawTheFileIsReplaced)
{
    // Over three blocks of the copy, with a partial last sample.
    const std::string bytes = Bytes(8192 * 8 * 2 + 100);
    WriteRaw(bytes);
    const std::string saved = folder_ / "saved.bin";
    const size_t descriptors = QxTesting::OpenDescriptorCount();
    // Saved twice to the same name: a second save that appended would double the content. The copy
    // is padded to whole samples, from 131,172 bytes to 131,176.
    driver_->SaveFile(saved, 2);
    driver_->SaveFile(saved, 2);
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), descriptors);
    EXPECT_EQ(QxTesting::ReadFile(saved), Padded(bytes));
}

TEST_F(SerlineRawFile, SavedAsSectionsEachSaveAppendsOne)
{
    const std::string saved = folder_ / "saved.tdf";
    // Writes the identifier of the file first; sections can only be added behind it.
    TdfFile::Create(saved.c_str());
    const std::string first = Bytes(8192 * 8 + 20);
    WriteRaw(first);
    // Types 0, 3 and 1 all save a section here, while type 2 saves the plain bytes. This first one
    // needs a second block of the copy, as a block is 8192 samples.
    driver_->SaveFile(saved, 0);
    const std::string second = Bytes(24);
    WriteRaw(second);
    driver_->SaveFile(saved, 3);
    std::filesystem::resize_file(driver_->TraceFilePath(), 0);
    // An empty raw file still appends a section, with a header and no data.
    driver_->SaveFile(saved, 1);

    const std::vector<Section> sections = Sections(QxTesting::ReadFile(saved));
    ASSERT_EQ(sections.size(), 3u);
    const std::string data[] = {Padded(first), second, ""};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sections[i].name, "BinTraceData");
        EXPECT_EQ(sections[i].version, 1u);
        // The fixed part is 12 bytes of header and the 12 letters of the name, 24 in all.
        EXPECT_EQ(sections[i].size, 24 + data[i].size());
        EXPECT_EQ(sections[i].data, data[i]);
    }
    uint32_t size = 0;
    TdfFile::GetSectionSize(saved.c_str(), "BinTraceData", 1, size);
    // Three sections have this name, and the size given is that of the first, without its 24
    // bytes: 65,556 bytes padded to 65,560.
    EXPECT_EQ(size, Padded(first).size());
}

// The file is new and has no identifier, so the section header lands at offset 0, which is
// refused. The 24 bytes of header and name are already written by then and stay in the file.
TEST_F(SerlineRawFile, ASectionNeedsATraceDataFile)
{
    WriteRaw(Bytes(16));
    const std::string saved = folder_ / "new.tdf";
    EXPECT_EQ(ThrownText([&] { driver_->SaveFile(saved, 0); }), "Section header offset to save data is not valid.");
    const std::string file = QxTesting::ReadFile(saved);
    ASSERT_EQ(file.size(), 24u);
    EXPECT_EQ(file.substr(12), "BinTraceData");
}

TEST_F(SerlineRawFile, SaveFailures)
{
    WriteRaw(Bytes(16));
    // A plain file where the path below needs a folder, so opening fails for another reason than a
    // missing folder.
    QxTesting::WriteFile(folder_ / "plain", "x");
    const QxTesting::TraceLogCapture log;
    const size_t descriptors = QxTesting::OpenDescriptorCount();
    EXPECT_EQ(ThrownText([&] { driver_->SaveFile("", 2); }), "Data cannot be saved to empty file");
    struct Case {
        std::string path;
        const char* text;
    };
    const Case cases[] = {
        {folder_ / "missing/saved.bin", "Could not open fileNo such file or directory"},
        {folder_ / "plain/saved.bin", "Could not open fileNot a directory"},
    };
    // Raw and section saves must fail alike. The system's error text follows the fixed words
    // without a space between, and the log record adds the path.
    for (const Case& c : cases) {
        for (const int32_t type : {0, 2}) {
            SCOPED_TRACE(c.path + " " + std::to_string(type));
            EXPECT_EQ(ThrownText([&] { driver_->SaveFile(c.path, type); }), c.text);
            const std::string record = std::string("SerlineRcvr_ChannelDriver : ") + c.text + " : " + c.path;
            bool logged = false;
            for (const std::string& line : log.Lines()) {
                logged = logged || line.find(record) != std::string::npos;
            }
            EXPECT_TRUE(logged);
        }
    }
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), descriptors);
}

// A driver whose raw file is recreated empty after the first block.
class ShrinkingDriver : public ChannelDriver {
public:
    using ChannelDriver::ChannelDriver;
    // The save reads its blocks through this virtual method, so the override can act as a file
    // that became shorter in between. The count of samples is not overridden and still gives the
    // full number.
    void SeekReadTraceData(uint32_t first, uint32_t count, uint64_t* buffer, uint32_t* read) override
    {
        if (first > 0) {
            *read = 0;
            return;
        }
        ChannelDriver::SeekReadTraceData(first, count, buffer, read);
    }
};

TEST_F(SerlineRawFile, ASaveEndsWhenTheRawFileShrinksUnderIt)
{
    ShrinkingDriver driver(kReceiver, "Board/SwoCore_0", &transmitter_, 2, 0);
    // One sample more than a block of 8192, so the save must ask for a second block, and that one
    // comes back empty.
    WriteRaw(Bytes(8192 * 8 + 8));
    const std::string saved = folder_ / "saved.bin";
    const size_t descriptors = QxTesting::OpenDescriptorCount();
    // A read of 0 samples before the count is reached has to end the save with an error; otherwise
    // the copy would never make progress.
    EXPECT_EQ(ThrownText([&] { driver.SaveFile(saved, 2); }), "Internal error saving file");
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), descriptors);
    // The first block was already written and is left in the saved file.
    EXPECT_EQ(QxTesting::ReadFile(saved), Bytes(8192 * 8));
}

}  // namespace
