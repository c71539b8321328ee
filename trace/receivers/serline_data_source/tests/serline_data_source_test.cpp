// The serial-wire data source over a test channel driver: each seek type
// and buffer size, the end of the data against the channel's status, the
// record stream and its length, the errors; over a real channel driver's raw
// trace file paged as a decoder pages it; and the library loaded by name
// through the session's data source of the serial-wire data format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lumenToolsError.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_testing/record_stream.h"
#include "serline_data_source.h"
#include "serline_driver_fixture.h"
#include "trace_decoder_impl.h"

namespace {

using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::ChannelStatus;
using Qx::Kel::Trace::SerlineDataSource;
using Qx::Kel::Trace::TraceAttribute;
using ReceiverTesting::ReadRecordStream;
using ReceiverTesting::RecordStream;
using ReceiverTesting::RecordStreamEnd;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kStart = 1;
constexpr std::uint32_t kPercentage = 4;
constexpr std::uint32_t kPosition = 5;
constexpr std::uint32_t kNext = 6;
// Not a seek type the source knows; it serves the refusal test.
constexpr std::uint32_t kPrevious = 7;

// A channel of numbered samples (sample i holds i + 1) with a status code,
// which reads short by `shortBy` samples and records what it was asked.
class TestChannel : public CChannelDriver {
public:
    std::uint32_t samples = 0;
    // Stopped by default, so a short read ends the data unless a test sets another code.
    std::int32_t code = ChannelStatus::kStoppedByUser;
    bool statusThrows = false;
    std::uint32_t shortBy = 0;
    // The first sample of each read in call order, counted in samples and not bytes; empty means
    // that no read reached the channel.
    std::vector<std::uint32_t> firstAsked;
    // SaveFile and LoadFile calls with their arguments as text, in call order.
    std::vector<std::string> calls;

    void GetAttribute(const char*, TraceAttribute&) override {}
    bool GetUserConfiguration() override { return true; }
    void SetConfiguration(const char*) override {}
    void StartRecording(std::uint8_t) override {}
    void StopRecording() override {}
    void ResumeRecording() override {}
    void SaveFile(std::string name, std::int32_t type) override
    {
        calls.push_back("SaveFile " + name + " " + std::to_string(type));
    }
    void LoadFile(std::string name, std::uint32_t value, std::int32_t type) override
    {
        calls.push_back("LoadFile " + name + " " + std::to_string(value) + " " + std::to_string(type));
    }
    void SeekReadTraceData(std::uint32_t first, std::uint32_t count, std::uint64_t* buffer,
                           std::uint32_t* read) override
    {
        // Noted before the range check, so a read past the last sample is recorded too.
        firstAsked.push_back(first);
        // The comparison keeps samples - first from wrapping when the read starts at or past the
        // end: sample 1000 of 1000 gives 0.
        std::uint32_t got = first < samples ? std::min(count, samples - first) : 0;
        got = got > shortBy ? got - shortBy : 0;
        for (std::uint32_t i = 0; i < got; ++i) {
            // Counting from 1 means that sample 0 differs from zeroed memory.
            buffer[i] = first + i + 1;
        }
        *read = got;
    }
    std::uint32_t GetNumSamples() override { return samples; }
    const char* CpuName() override { return "Board/SwoCore_0"; }
    void GetChannelStatus(ChannelStatus& status) override
    {
        if (statusThrows) {
            // Lands in the catch block of ReadChunk, which then goes by the short read alone.
            throw Qx::Kel::Lumen::lumenToolsError("no status", Qx::Kel::Lumen::lumenToolsError::Error);
        }
        status.code = code;
    }
    std::string GetTODStamp(std::int32_t, std::uintptr_t) override { return ""; }
};

// The samples first to first + count - 1 of a TestChannel, as bytes.
Bytes Numbered(std::uint32_t first, std::uint32_t count)
{
    // Lowest byte first, which is how the source's byte view of its 64-bit words looks on a
    // little-endian machine: sample 0 is 1 followed by seven zero bytes.
    Bytes bytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t value = first + i + 1;
        for (int b = 0; b < 8; ++b) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
        }
    }
    return bytes;
}

// The text and title of the lumenToolsError the call throws; "" when none.
std::string Thrown(const std::function<void()>& call)
{
    // Title and severity are checked on every error caught, so one raised by a channel driver
    // under another title fails the test even if its text matches. An exception of another type is
    // not caught here.
    try {
        call();
    } catch (Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        EXPECT_STREQ(error.GetTitle(), "SerlineDataSource");
        EXPECT_EQ(error.GetSeverity(), Qx::Kel::Lumen::lumenToolsErrorIF::Error);
        return error.GetErrorText();
    }
    return "";
}

// One read's outcome: the byte count reported, the whole buffer including what lies past the
// stream, and the records parsed from it.
struct Read {
    std::uint32_t written = 0;
    Bytes buffer;
    RecordStream stream;
};

// Fills the buffer with 0xAA first, so that bytes the source left alone can be told from written
// ones. Parsing covers just the reported bytes, and a wrong count therefore shows up in the stream
// as well. When the read throws, nothing is parsed.
Read SeekRead(SerlineDataSource& source, std::uint32_t type, std::uint32_t value, std::uint32_t size)
{
    Read read;
    read.buffer.assign(size, 0xAA);
    source.SeekReadTraceData(type, value, read.buffer.data(), size, &read.written, 0, 0);
    read.stream = ReadRecordStream(read.buffer.data(), read.written);
    return read;
}

class SerlineDataSourceTest : public ::testing::Test {
protected:
    // Binds the driver for every test of the fixture; a test that needs an unbound source makes
    // its own.
    void SetUp() override { source_.SetChannelDriver(&channel_); }

    // Declared before the source, so it is destroyed after the source that holds its address.
    TestChannel channel_;
    SerlineDataSource source_;
};

TEST_F(SerlineDataSourceTest, TheStreamIsOneDataRecordAClosingCodeAndAZeroByte)
{
    channel_.samples = 3;
    // The 64 bytes have room for five samples and the stopped channel gives three, which makes
    // this read the end.
    const Read read = SeekRead(source_, kStart, 0, 64);
    const Bytes samples = Numbered(0, 3);
    // Nine bytes stand before the samples, with 24 = 3 * 8 as the sample bytes.
    Bytes expected = {3, 32, 0, 0, 0, 24, 0, 0, 0};
    expected.insert(expected.end(), samples.begin(), samples.end());
    // Six bytes follow the samples, the closing code 7 for the end and the last zero byte among
    // them; 9 + 6 gives the 15.
    expected.insert(expected.end(), {0, 0, 0, 0, 7, 0});
    EXPECT_EQ(read.written, 24u + 15u) << "L + 15";
    EXPECT_EQ(Bytes(read.buffer.begin(), read.buffer.begin() + read.written), expected);
    // Index 39 is the first byte after the stream.
    EXPECT_EQ(read.buffer[read.written], 0xAA) << "nothing past the stream";
    Bytes again(64);
    // The first read reached the end, yet a start seek gives the same stream again.
    source_.SeekReadTraceData(kStart, 0, again.data(), 64, nullptr, 0, 0);
    EXPECT_EQ(Bytes(again.begin(), again.begin() + read.written), expected) << "no bytes-written pointer";
}

// Each row: the channel, the reads before, the read, and what it gives.
TEST_F(SerlineDataSourceTest, SeeksReadWhereTheyShouldAndEndAsTheChannelSays)
{
    // Sizes are written as 18 plus the room for samples, so 18 + 80 asks for exactly 10 samples
    // and 18 + 96 for 12. Rows with code 11 count as not recording: those among them that read
    // short expect the end.
    const struct {
        const char* what;
        std::uint32_t samples;
        std::int32_t code;
        bool statusThrows;
        std::uint32_t type, value, size;
        // In samples, as the channel is asked, while the source keeps its position in bytes.
        std::uint32_t firstAsked;  // of the last read
        std::uint32_t count;       // samples delivered
        RecordStreamEnd end;
        // With 12 samples the first two of these reads start at 0 and 5 and the third at 10, where
        // it gets 2 of 5 and ends the data; a fourth then starts at 0 again.
        std::vector<std::uint32_t> before;  // DataSeekNext reads of 64 bytes (5 samples) first
    } cases[] = {
        {"19 bytes ask for no sample: an empty record, not the end", 10, 11, false, kStart, 0, 19, 0, 0,
         RecordStreamEnd::kMore, {}},
        {"a full read", 10, 11, false, kStart, 0, 18 + 80, 0, 10, RecordStreamEnd::kMore, {}},
        {"a short read while recording is not the end", 10, ChannelStatus::kRecording, false, kStart, 0, 18 + 96, 0,
         10, RecordStreamEnd::kMore, {}},
        {"a short read after the stop is", 10, ChannelStatus::kStoppedByUser, false, kStart, 0, 18 + 96, 0, 10,
         RecordStreamEnd::kEnd, {}},
        {"a short read without a status is the end", 10, ChannelStatus::kRecording, true, kStart, 0, 18 + 96, 0, 10,
         RecordStreamEnd::kEnd, {}},
        {"a bit of room past whole samples reads none more", 10, 11, false, kStart, 0, 18 + 87, 0, 10,
         RecordStreamEnd::kMore, {}},
        {"next reads on", 12, 11, false, kNext, 0, 64, 10, 2, RecordStreamEnd::kEnd, {kNext, kNext}},
        {"after the end next starts again at sample 0", 12, 11, false, kNext, 0, 64, 0, 5, RecordStreamEnd::kMore,
         {kNext, kNext, kNext}},
        {"start forgets the delivered samples", 12, 11, false, kStart, 0, 64, 0, 5, RecordStreamEnd::kMore, {kNext}},
        {"50 % of 1000 samples", 1000, 11, false, kPercentage, 50, 64, 500, 5, RecordStreamEnd::kMore, {}},
        {"100 % is past the last sample", 1000, 11, false, kPercentage, 100, 64, 1000, 0, RecordStreamEnd::kEnd, {}},
        {"a percentage moves this read only", 20, 11, false, kPercentage, 50, 64, 10, 5, RecordStreamEnd::kMore,
         {kNext}},
        {"the percentage of 2^28 samples in 64 bits", 1u << 28, 11, false, kPercentage, 50, 64, 1u << 27, 5,
         RecordStreamEnd::kMore, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new channel and source for each row, since the delivered count would otherwise carry
        // over from the row before.
        TestChannel channel;
        channel.samples = c.samples;
        channel.code = c.code;
        channel.statusThrows = c.statusThrows;
        SerlineDataSource source;
        source.SetChannelDriver(&channel);
        for (const std::uint32_t type : c.before) {
            SeekRead(source, type, 0, 64);
        }
        const Read read = SeekRead(source, c.type, c.value, c.size);
        // Stops the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(channel.firstAsked.empty());
        EXPECT_EQ(channel.firstAsked.back(), c.firstAsked);
        EXPECT_EQ(read.stream.end, c.end) << read.stream.error;
        // The 15 bytes are there whatever the buffer size, even when no sample is delivered.
        EXPECT_EQ(read.written, c.count * 8 + 15);
        const Bytes expected = Numbered(c.firstAsked, c.count);
        // A read without samples may show as no data record or as an empty one; both compare equal
        // to no bytes.
        const Bytes got = read.stream.data.empty() ? Bytes{} : read.stream.data[0].bytes;
        EXPECT_EQ(got, expected);
        // However many samples a read delivers, they must not be split over several records.
        EXPECT_LE(read.stream.data.size(), 1u);
    }
}

TEST_F(SerlineDataSourceTest, APositionSeekDividesByThePacketBitsOfInit)
{
    channel_.samples = 100;
    // The packet bits are still 0 here, and the source must refuse before it divides by them.
    EXPECT_EQ(Thrown([&] { SeekRead(source_, kPosition, 80, 64); }), "Init must be called before a position seek");
    EXPECT_TRUE(channel_.firstAsked.empty()) << "nothing read";
    EXPECT_EQ(Thrown([&] { source_.Init(16, 0); }), "Init Unsupported data packing size.");
    // The refused Init above must not have counted as one.
    EXPECT_EQ(Thrown([&] { SeekRead(source_, kPosition, 80, 64); }), "Init must be called before a position seek");
    source_.Init(8, 0);
    // 640 bits are 80 bytes, and 80 / 8 is sample 10. Both divisions are needed to get there, so
    // leaving one out would ask for sample 80.
    SeekRead(source_, kPosition, 640, 64);
    EXPECT_EQ(channel_.firstAsked.back(), 10u) << "640 / 8 bytes on";
    EXPECT_EQ(Thrown([&] { source_.Init(16, 0); }), "Init Unsupported data packing size.");
    SeekRead(source_, kPosition, 640, 64);
    EXPECT_EQ(channel_.firstAsked.back(), 10u) << "a refused Init keeps the packet bits";
}

TEST_F(SerlineDataSourceTest, RefusedReadsLeaveTheBufferAsItWas)
{
    channel_.samples = 10;
    // The type is checked before the size, so the rows with a bad type have room enough and those
    // with a small buffer have a valid type; each row can fail for one reason only.
    const struct {
        const char* what;
        std::uint32_t type;
        std::uint32_t size;
        const char* text;
    } cases[] = {
        {"18 bytes", kStart, 18, "Client buffer is too small for usage."},
        {"no room at all", kNext, 0, "Client buffer is too small for usage."},
        {"previous", kPrevious, 64, "Unsupported SeekReadTraceData seek type."},
        {"type 0", 0, 64, "Unsupported SeekReadTraceData seek type."},
        {"type 2", 2, 64, "Unsupported SeekReadTraceData seek type."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Always 64 real bytes, whatever size the row claims, so the whole buffer can be compared
        // afterwards.
        Bytes buffer(64, 0xAA);
        // A marker value: a refused read must not report a length.
        std::uint32_t written = 77;
        EXPECT_EQ(Thrown([&] { source_.SeekReadTraceData(c.type, 0, buffer.data(), c.size, &written, 0, 0); }),
                  c.text);
        EXPECT_EQ(buffer, Bytes(64, 0xAA));
        EXPECT_EQ(written, 77u);
    }
    // All five refusals came before the channel was asked for samples.
    EXPECT_TRUE(channel_.firstAsked.empty());
    // A null buffer gives the same text as a small one, even with a sufficient size.
    EXPECT_EQ(Thrown([&] { source_.SeekReadTraceData(kStart, 0, nullptr, 64, nullptr, 0, 0); }),
              "Client buffer is too small for usage.");
}

TEST_F(SerlineDataSourceTest, WithoutAChannelDriverNothingIsRead)
{
    // Bypasses the fixture's SetUp, so no driver is bound.
    SerlineDataSource unbound;
    Bytes buffer(64, 0xAA);
    std::uint64_t count = 5;
    EXPECT_EQ(Thrown([&] { unbound.SeekReadTraceData(kStart, 0, buffer.data(), 64, nullptr, 0, 0); }),
              "No channel driver bound to data source");
    // The driver is looked up before the count is stored, which is why count must still be 5
    // further down.
    EXPECT_EQ(Thrown([&] { unbound.GetNumSamples(&count); }), "No channel driver bound to data source");
    EXPECT_EQ(Thrown([&] { unbound.SaveFile("t.tdf", 0); }), "No channel driver bound to data source");
    EXPECT_EQ(Thrown([&] { unbound.LoadFile("t.tdf", 0, 0); }), "No channel driver bound to data source");
    EXPECT_EQ(Thrown([&] { unbound.SetChannelDriver(nullptr); }), "Null Channel driver passed to data source");
    // Null is refused on a bound source as well, so it cannot serve to unbind a driver.
    EXPECT_EQ(Thrown([&] { source_.SetChannelDriver(nullptr); }), "Null Channel driver passed to data source");
    EXPECT_EQ(buffer, Bytes(64, 0xAA));
    EXPECT_EQ(count, 5u);

    TestChannel other;
    other.samples = 7;
    source_.SetChannelDriver(&other);
    // The fixture's own channel has 0 samples, so 7 can only come from the later driver.
    source_.GetNumSamples(&count);
    EXPECT_EQ(count, 7u) << "the later driver replaces the earlier";
}

TEST_F(SerlineDataSourceTest, TheOtherOperations)
{
    // Starts with every field set, to show that the kind is the only one the call changes.
    TracePropertyValue value{2, "kept", 9};
    EXPECT_TRUE(source_.GetProperty("HierarchicalDecode", value));
    EXPECT_EQ(value.kind, 0u);
    EXPECT_EQ(value.text, "kept");
    EXPECT_EQ(value.number, 9u);

    std::uint32_t width = 7, second = 7;
    // Each text starts non-empty, so an untouched one would be noticed.
    char name[512] = "n", description[512] = "d", third[512] = "t";
    source_.GetRawDataInfo(&width, &second, name, description, third);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(second, 0u);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(description, "");
    EXPECT_STREQ(third, "");
    // Each output may be null; these two calls pass by not crashing.
    source_.GetRawDataInfo(nullptr, nullptr, nullptr, nullptr, nullptr);
    source_.GetNumSamples(nullptr);
    char text[512] = "left";
    const std::uint64_t raw = 1;
    // The call does nothing for this source, so the text must stay as it was.
    source_.GetRawDataText(&raw, text);
    EXPECT_STREQ(text, "left");

    // The test channel only notes the call, so no file is read or written at these paths.
    source_.SaveFile("/tmp/a.tdf", 3);
    // Two different numbers, 4 for the value and 5 for the type, so that swapped arguments would
    // show.
    source_.LoadFile("/tmp/b.tdf", 4, 5);
    EXPECT_EQ(channel_.calls, (std::vector<std::string>{"SaveFile /tmp/a.tdf 3", "LoadFile /tmp/b.tdf 4 5"}));
}

// A raw trace file of 100 KiB behind a real channel driver, paged in 64 KiB
// buffers as a decoder pages it: two reads, the first full, the second the
// end, together the file.
class SerlineDataSourceFile : public SerlineTesting::SerlineDriver {};

TEST_F(SerlineDataSourceFile, ARawTraceFilePagedIn64KiBBuffersIsTheFile)
{
    auto driver = MakeDriver();
    // 102400 bytes are 12800 whole samples, so no part of a sample is left over at the end.
    Bytes file(100 * 1024);
    for (std::size_t i = 0; i < file.size(); ++i) {
        // The product alone repeats every 256 bytes; the added block number shifts each block, so
        // a page taken from a neighbouring block does not match.
        file[i] = static_cast<std::uint8_t>(i * 131 + i / 256);
    }
    std::filesystem::create_directories(std::filesystem::path(driver->TraceFilePath()).parent_path());
    QxTesting::WriteFile(driver->TraceFilePath(), std::string(file.begin(), file.end()));

    SerlineDataSource source;
    source.SetChannelDriver(driver.get());
    std::uint64_t samples = 0;
    source.GetNumSamples(&samples);
    EXPECT_EQ(samples, file.size() / 8);
    Bytes paged;
    std::vector<std::uint32_t> lengths;
    RecordStreamEnd end = RecordStreamEnd::kMore;
    // The limit of 10 pages ends the loop if the source never reports the end.
    for (int page = 0; page < 10 && end == RecordStreamEnd::kMore; ++page) {
        // Only the first page names a place; the later ones rely on the count the source keeps
        // between reads.
        const Read read = SeekRead(source, page == 0 ? kStart : kNext, 0, 64 * 1024);
        // Guards the uses of data[0] below.
        ASSERT_EQ(read.stream.data.size(), 1u) << read.stream.error;
        paged.insert(paged.end(), read.stream.data[0].bytes.begin(), read.stream.data[0].bytes.end());
        lengths.push_back(static_cast<std::uint32_t>(read.stream.data[0].bytes.size()));
        end = read.stream.end;
    }
    // The second page asks for 8189 samples and gets the remaining 4611. With no recording
    // running, that short read is the end.
    EXPECT_EQ(end, RecordStreamEnd::kEnd);
    // 65536 - 18 leaves 65518 bytes, which hold 8189 whole samples or 65512 bytes.
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{65512, 102400 - 65512})) << "8189 samples a page";
    EXPECT_EQ(paged, file);
}

// The session's data source of the serial-wire data format binds the
// library by name, which logs the creation; the library has no
// DestroyDataSource.
TEST_F(SerlineDataSourceFile, TheSessionLoadsTheLibraryByName)
{
    std::string error;
    EvxTrace::TraceDataSource_t* source = EvxTrace::TraceDataSource_t::Create(5, error);
    ASSERT_NE(source, nullptr) << error;
    const std::vector<std::string> messages = log_->Messages();
    // The search compares whole messages, so nothing may follow the equals sign.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "M SerlineDataSource: CreateDataSource, config file ="),
              messages.end());
    // Also shows that an error thrown inside the loaded library can be caught here by its
    // interface type, with title and severity intact.
    EXPECT_EQ(Thrown([&] { source->Init(16, 0); }), "Init Unsupported data packing size.");
    TracePropertyValue value;
    EXPECT_TRUE(source->GetProperty("any", value));
    TestChannel channel;
    channel.samples = 2;
    // Puts the test channel behind the loaded source, so the expected samples are known without a
    // trace file.
    source->SetChannelDriver(&channel);
    Bytes buffer(64);
    std::uint32_t written = 0;
    source->SeekReadTraceData(kStart, 0, buffer.data(), 64, &written, 0, 0);
    const RecordStream stream = ReadRecordStream(buffer.data(), written);
    ASSERT_EQ(stream.data.size(), 1u);
    // Two samples fit into the room for five, so one read brings them all.
    EXPECT_EQ(stream.data[0].bytes, Numbered(0, 2));
    QX_KEL::uDll library;
    ASSERT_TRUE(library.FindAndLoad("SerlineDataSource"));
    // A host has to cope with the missing symbol.
    EXPECT_EQ(library.GetSymbol("DestroyDataSource"), nullptr);
    // Frees the session's object; the source made inside the library stays in the library's own
    // list.
    delete source;
}

}  // namespace
