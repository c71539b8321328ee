// The channel's data side: attributes by name, the stopped buffer read back
// as 64-bit samples, and the samples saved raw or into a trace data file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "EmuTgtLinkTesting.h"
#include "TdfFile.h"
#include "channel_fixture.h"
#include "lumenToolsError.h"

namespace OnchipTesting {
namespace {

using Qx::Kel::Trace::TraceAttribute;
using IpTesting::XetbModel;

// Brings a channel to the stopped state with known words in the buffer, and turns samples,
// attributes and files into values that compare directly.
class ChannelDataTest : public ChannelTest {
protected:
    // A channel of that kind that captured the words and stopped.
    void Captured(const std::vector<uint32_t>& words, ChannelKind kind = ChannelKind::kDsp)
    {
        AddDevice(kind);
        Allocate();
        // The configuration has to come before the start, which an unconfigured channel refuses.
        Configure({{"ENABLETARGETSYNCHRONIZATION", "0"}});
        driver_->StartRecording(0);
        model_->Fill(words);
        // The buffer reports its acquisition complete before the stop is asked for, so
        // StopRecording meets a finished capture.
        model_->SetSts(XetbModel::kAcquisitionComplete);
        driver_->StopRecording();
    }
    std::vector<uint64_t> ReadSamples(uint32_t start, uint32_t count)
    {
        // One element more than asked for, so the driver gets a real array even for count 0. The
        // fill of ones keeps slots the driver did not write from looking like zero samples.
        std::vector<uint64_t> samples(count + 1, ~0ull);
        // Starts at the largest value, so a call that leaves the count unset cannot pass for an
        // empty read.
        uint32_t read = ~0u;
        driver_->SeekReadTraceData(start, count, samples.data(), &read);
        samples.resize(read);
        return samples;
    }
    // "kind:value" of the attribute.
    std::string Attribute(const char* name)
    {
        TraceAttribute attribute{};
        driver_->GetAttribute(name, attribute);
        EXPECT_EQ(attribute.name, name);
        // The type appears as its number: "2:64" is an attribute of type 2 with the value 64.
        return std::to_string(attribute.type) + ":" + attribute.value;
    }
    static std::string Contents(const std::string& path)
    {
        // Binary mode, so that no byte of a sample is translated as a line end.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string Bytes(const std::vector<uint64_t>& samples)
    {
        std::string bytes;
        for (uint64_t sample : samples) {
            // Lowest byte first whatever the host's byte order: 0x200000001 becomes 01 00 00 00 02
            // 00 00 00.
            for (int shift = 0; shift < 64; shift += 8) {
                bytes += static_cast<char>(sample >> shift);
            }
        }
        return bytes;
    }
};

// How far the capture went when the attributes are read: stopped, stopped
// with the buffer full, or still capturing into a full buffer.
enum class Capture { kStopped, kWrapped, kWrappedCapturing };

// One channel set-up and the attributes it must report. A row lists only the attributes that
// matter to it; the others are not looked at.
struct AttributeCase {
    const char* name;
    ChannelKind kind;
    BufferKind buffer;
    // Set on the buffer's definition before the driver is made.
    std::map<std::string, std::string> characteristics;
    std::map<std::string, std::string> options;
    Capture capture;
    // The system trace source's ATB_POINTER while the channel records.
    uint32_t atbPointer;
    // Attribute name and "kind:value".
    std::vector<std::pair<const char*, const char*>> expected;
};

// Present 1 with pointer 3 (bits 23..20) and present 1 with pointer 5
// (bits 19..16).
constexpr uint32_t kHeads = 0x00BD0000;

// "ETB Samples" counts 32-bit words here: the three captured words give 3, and a full buffer gives
// its size of 64. In kHeads the digit D is binary 1101, present with pointer 5, and belongs to
// head 0; B is 1011, present with pointer 3, and belongs to head 1. Both stay 0 until the stop,
// when the source's word is read.
const AttributeCase kAttributeCases[] = {
    {"DSP on a buffer",
     ChannelKind::kDsp,
     BufferKind::kEtb,
     {},
     {},
     Capture::kStopped,
     0,
     {{"Buffer Wrapped", "0:0"},
      {"ETB Size", "2:64"},
      {"ETB Samples", "2:3"},
      {"STM_data_flip", "0:0"},
      {"ETB Data Flip Needed", "0:0"},
      {"ETB Head Present 0", "2:0"},
      {"ETB Head Present 1", "2:0"},
      {"ETB Head Pointer 0", "2:0"},
      {"ETB Head Pointer 1", "2:0"},
      {"ZEL Source", "0:0"},
      {"STM_LumenToolsLib_Import", "0:0"},
      {"Timing Clock Frequency", "6:0.0"}}},
    {"DSP on a wrapped buffer", ChannelKind::kDsp, BufferKind::kEtb, {}, {}, Capture::kWrapped, 0,
     {{"Buffer Wrapped", "0:1"}, {"ETB Samples", "2:64"}}},
    // Wrapped only while capture is off.
    {"DSP capturing into a wrapped buffer", ChannelKind::kDsp, BufferKind::kEtb, {}, {}, Capture::kWrappedCapturing,
     0, {{"Buffer Wrapped", "0:0"}, {"ETB Samples", "2:0"}}},
    {"DSP on remote memory", ChannelKind::kDsp, BufferKind::kEtb, {}, {{"ETBTYPE", "Remote-Memory"}},
     Capture::kStopped, 0, {{"STM_LumenToolsLib_Import", "0:1"}, {"ZEL Source", "0:0"}}},
    {"system trace on a buffer", ChannelKind::kSystemTrace, BufferKind::kEtb, {}, {}, Capture::kStopped, 0,
     {{"STM_data_flip", "0:1"}, {"ETB Data Flip Needed", "0:1"}, {"ZEL Source", "0:0"}}},
    {"system trace on a router", ChannelKind::kSystemTrace, BufferKind::kRouter, {}, {}, Capture::kStopped, 0,
     {{"STM_data_flip", "0:0"}, {"ETB Data Flip Needed", "0:0"}, {"ZEL Source", "0:1"}, {"ETB Size", "2:1024"}}},
    {"system trace on a router with the formatter enabled", ChannelKind::kSystemTrace, BufferKind::kRouter,
     {{"DEV_CHAR_FMTDISABLE", "0"}}, {}, Capture::kStopped, 0, {{"ZEL Source", "0:1"}}},
    {"system trace on a router with the formatter disabled", ChannelKind::kSystemTrace, BufferKind::kRouter,
     {{"DEV_CHAR_FMTDISABLE", "1"}}, {}, Capture::kStopped, 0, {{"ZEL Source", "0:0"}}},
    {"system trace heads before the stop", ChannelKind::kSystemTrace, BufferKind::kEtb, {}, {},
     Capture::kWrappedCapturing, kHeads,
     {{"ETB Head Present 0", "2:0"},
      {"ETB Head Pointer 0", "2:0"},
      {"ETB Head Present 1", "2:0"},
      {"ETB Head Pointer 1", "2:0"}}},
    {"system trace heads after the stop", ChannelKind::kSystemTrace, BufferKind::kEtb, {}, {}, Capture::kStopped,
     kHeads,
     {{"ETB Head Present 0", "2:1"},
      {"ETB Head Pointer 0", "2:5"},
      {"ETB Head Present 1", "2:1"},
      {"ETB Head Pointer 1", "2:3"}}},
};

class ChannelAttributes : public ChannelDataTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(ChannelAttributes, ReadByName)
{
    const AttributeCase& row = GetParam();
    AddDevice(row.kind, row.buffer);
    for (const auto& [name, value] : row.characteristics) {
        buffer_->SetValue(name, value);
    }
    // Written for every row, though only a system-trace CPU has a source that points at this word.
    // It must be in place before the stop.
    ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, 0, kStmBase, row.atbPointer));
    Allocate();
    std::map<std::string, std::string> options = row.options;
    // emplace leaves a value the row gave itself alone and only fills in a missing one.
    options.emplace("ENABLETARGETSYNCHRONIZATION", "0");
    Configure(options);
    driver_->StartRecording(0);
    const std::vector<uint32_t> words = {1, 2, 3};
    // The router model takes the words through Capture. The plain buffer model has to be told
    // separately that its acquisition is complete.
    if (row.buffer == BufferKind::kRouter) {
        router_->Capture(words);
    } else {
        model_->Fill(words);
        model_->SetSts(XetbModel::kAcquisitionComplete);
    }
    if (row.capture != Capture::kWrappedCapturing) {
        driver_->StopRecording();
    }
    // For kWrapped the full status arrives after the stop, for kWrappedCapturing with the capture
    // still on; the two rows differ in nothing else that counts. The status goes to model_, so the
    // router rows all use kStopped.
    if (row.capture != Capture::kStopped) {
        model_->SetSts(XetbModel::kRamFull);
    }
    for (const auto& [name, value] : row.expected) {
        EXPECT_EQ(Attribute(name), value) << name;
    }
}

// CaseName turns blanks into underscores, and the names must still differ afterwards, since gtest
// does not accept duplicates in a suite.
INSTANTIATE_TEST_SUITE_P(EachChannel, ChannelAttributes, ::testing::ValuesIn(kAttributeCases),
                         CaseName<AttributeCase>);

TEST_F(ChannelDataTest, NullAndUnknownAttributeNamesThrow)
{
    Captured({1, 2, 3});
    // Names are matched with their case: "ETB Size" exists, "etb size" does not.
    const ThrownError unknown = ThrownFrom([&] { Attribute("etb size"); });
    EXPECT_EQ(unknown.text, "Unknown attribute");
    EXPECT_EQ(unknown.title, "ETB Receiver");
    TraceAttribute attribute{};
    // Goes to the driver directly, because the helper also compares the name it was given.
    const ThrownError null = ThrownFrom([&] { driver_->GetAttribute(nullptr, attribute); });
    EXPECT_EQ(null.text, "No attributes available for NULL.");
    EXPECT_EQ(null.title, "ETB Channel Driver");
    EXPECT_EQ(null.severity, Qx::Kel::Lumen::lumenToolsErrorIF::Error);
}

TEST_F(ChannelDataTest, ModuleFailuresGiveZero)
{
    Captured({1, 2, 3, 4});
    model_->SetSts(XetbModel::kRamFull);
    // Shows 1 first, so the 0 below can only come from the failing status read and not from a
    // buffer that was never full.
    EXPECT_EQ(Attribute("Buffer Wrapped"), "0:1");
    model_->FailReads(XetbModel::kSts);
    EXPECT_EQ(Attribute("Buffer Wrapped"), "0:0") << "the status cannot be read";
}

TEST_F(ChannelDataTest, WordsPairIntoSamplesLowWordFirst)
{
    Captured({1, 2, 3, 4, 5});
    EXPECT_EQ(driver_->GetNumSamples(), 3u);
    // The first word is the low half: 1 and 2 give 0x200000001. The odd fifth word becomes a
    // sample of its own with a high half of 0. Asking for 10 returns the 3 there are.
    EXPECT_EQ(ReadSamples(0, 10), (std::vector<uint64_t>{0x200000001ull, 0x400000003ull, 5}));
}

TEST_F(ChannelDataTest, ReadsPageThroughTheCacheAndStopBeforeAZeroSample)
{
    // The samples are 0x200000001, 0 and 0x600000005. A read from 0 therefore ends after one
    // sample although three were asked for.
    Captured({1, 2, 0, 0, 5, 6});
    EXPECT_EQ(ReadSamples(0, 3).size(), 1u) << "the second sample is 0";
    struct Row {
        uint32_t start;
        std::size_t samples;
        bool warned;
    };
    // Start 2 reaches the last sample past the zero one. Start 3 equals the total and gives
    // nothing without a warning; only 4, beyond the total, is warned about.
    for (const Row& row : {Row{2, 1, false}, Row{3, 0, false}, Row{4, 0, true}}) {
        // Only records added from here on count, so a warning of the row before is not taken for
        // this one.
        const auto mark = Records().size();
        EXPECT_EQ(ReadSamples(row.start, 10).size(), row.samples) << row.start;
        bool warned = false;
        // Kept in one local, because begin and end must come from the same container.
        const auto records = Records();
        for (auto record = records.begin() + static_cast<std::ptrdiff_t>(mark); record != records.end(); ++record) {
            warned = warned || record->find("W ETB Buffer: start sample exceeds total samples.") == 0;
        }
        EXPECT_EQ(warned, row.warned) << row.start;
    }
    EXPECT_EQ(ReadSamples(0, 0).size(), 0u) << "count 0";
    // A new start hides the earlier samples as well as the new words until the next stop.
    driver_->StartRecording(0);
    model_->Fill({7, 8});
    EXPECT_EQ(ReadSamples(0, 10).size(), 0u) << "while recording";
    EXPECT_EQ(driver_->GetNumSamples(), 0u) << "while recording";
}

TEST_F(ChannelDataTest, RawSaveReplacesTheFile)
{
    Captured({1, 2, 3});
    const std::string path = folder_ / "raw.bin";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // save. It is longer than the 16 bytes saved, so a file that was not cut would keep a visible
    // tail.
    std::ofstream(path) << "old content that is longer than the samples";
    driver_->SaveFile(path, 2);
    EXPECT_EQ(Contents(path), Bytes({0x200000001ull, 3}));
}

TEST_F(ChannelDataTest, TraceDataSaveAppendsASection)
{
    Captured({1, 2, 3, 4, 5});
    const std::string path = folder_ / "capture.tdf";
    TdfFile::Create(path.c_str());
    uint32_t offset = 0;
    // An earlier section gives the save something it must not disturb.
    TdfFile::AddSection(path.c_str(), "HEAD", 3, offset);
    const std::string before = Contents(path);
    driver_->SaveFile(path, 0);
    const std::string after = Contents(path);
    ASSERT_EQ(after.compare(0, before.size(), before), 0) << "earlier sections kept";
    const std::string samples = Bytes({0x200000001ull, 0x400000003ull, 5});
    std::string section(12, '\0');
    // Three 4-byte numbers head the section. The first is the length of the whole section: 12
    // bytes of numbers, 12 of the name "BinTraceData" and 24 of samples make 48. The last is the
    // length of the name.
    const uint32_t header[] = {static_cast<uint32_t>(24 + samples.size()), 1, 12};
    std::memcpy(&section[0], header, sizeof header);
    EXPECT_EQ(after.substr(before.size()), section + "BinTraceData" + samples);
    uint32_t size = 0;
    TdfFile::GetSectionSize(path.c_str(), "BinTraceData", 1, size);
    // The section size reported back covers the samples alone, 24 bytes and not 48.
    EXPECT_EQ(size, samples.size());
}

// A trace data file is appended to only when it is one: anything else is
// left as it was, and a missing file is not made.
TEST_F(ChannelDataTest, TraceDataSaveRefusesAFileThatIsNoTraceDataFile)
{
    Captured({1, 2, 3});
    const std::string tdf = folder_ / "capture.tdf";
    TdfFile::Create(tdf.c_str());
    // The bytes of a real trace data file, for the row that puts them under another extension.
    const std::string tdfContent = Contents(tdf);
    struct Row {
        const char* name;
        const char* file;
        std::optional<std::string> content;  // none: no file
    };
    // Extension and content must both fit: the first two rows have only the extension, the last
    // only the content. An empty string makes an empty file, while nullopt makes none.
    const Row rows[] = {
        {"text under the extension", "notes.tdf", "not a trace data file"},
        {"empty", "empty.tdf", std::string()},
        {"missing", "missing.tdf", std::nullopt},
        {"trace data under another extension", "capture.bin", tdfContent},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = folder_ / row.file;
        const bool exists = row.content.has_value();
        if (exists) {
            std::ofstream(path, std::ios::binary) << *row.content;
        }
        const ThrownError thrown = ThrownFrom([&] { driver_->SaveFile(path, 0); });
        EXPECT_EQ(thrown.text, "File name passed to save file is not valid.");
        EXPECT_EQ(thrown.severity, Qx::Kel::Lumen::lumenToolsErrorIF::Error);
        EXPECT_EQ(std::filesystem::exists(path), exists);
        if (exists) {
            EXPECT_EQ(Contents(path), *row.content) << "left as it was";
        }
    }
}

TEST_F(ChannelDataTest, SaveFailuresSayWhy)
{
    AddDevice(ChannelKind::kDsp);
    Allocate();
    // Before the configuration both calls fail on the channel's state; SaveFile's text also names
    // a disconnected channel, GetNumSamples' does not.
    EXPECT_EQ(ThrownFrom([&] { driver_->SaveFile(folder_ / "x.bin", 2); }).text,
              "Channel uninitialized or disconnected. Cannot perform the operation.");
    EXPECT_EQ(ThrownFrom([&] { driver_->GetNumSamples(); }).text,
              "Channel uninitialized. Cannot perform the operation.");
    Configure({{"ENABLETARGETSYNCHRONIZATION", "0"}});
    // From here on the channel is ready, so the checks of the arguments are reached.
    EXPECT_EQ(ThrownFrom([&] { driver_->SaveFile("", 2); }).text,
              "Empty file name passed to ETBChannelDriver::SaveFile.");
    // Types 0 and 2 are the ones the other tests save with; 1 and 3 are turned away before a file
    // is opened.
    for (int type : {1, 3}) {
        EXPECT_EQ(ThrownFrom([&] { driver_->SaveFile(folder_ / "x.bin", type); }).text,
                  "Uncompressed trace data files should be handled by FmtrIn.");
    }
    const std::string missing = folder_ / "no/x.bin";
    // The directory does not exist, so the open fails with ENOENT. The system's text is asked for
    // at run time, as its wording differs between platforms.
    EXPECT_EQ(ThrownFrom([&] { driver_->SaveFile(missing, 2); }).text,
              "\nFailure saving trace file '" + missing + "'.\nCould not open file.\n" + std::strerror(ENOENT));
    // rfind from position 0 returns 0 only when the text starts with these words, so the rest of
    // the message is free to change.
    EXPECT_EQ(ThrownFrom([&] { driver_->LoadFile("x.tdf", 0, 0); }).text.rfind("This function should never be called", 0),
              0u);
    EXPECT_EQ(driver_->GetTODStamp(0, 0), "Not Implemented");
}

}  // namespace
}  // namespace OnchipTesting
