// The pin-sampled (STP version 1) packaging decoder: packets into routed
// messages, their timestamps in the three modes, the wrapped-buffer rule,
// the queue limit, raw records, seeks, synchronisation and routing retries.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cpu_info.h"
#include "decoder_records.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/recording_router.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp1_nibble_writer.h"
#include "decoder_testing/stp_record_writer.h"
#include "decoder_testing/trace_log_capture.h"
#include "decoder_unit.h"
#include "lumenToolsError.h"
#include "stm_decode.h"

using namespace Qx::Kel::Trace;
using DecoderTesting::SidebandWriter;
using DecoderTesting::Stp1NibbleWriter;
using DecoderTesting::StpRecordWriter;
using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint64_t>;

namespace {

TracePropertyValue Number(std::uint32_t value)
{
    return TracePropertyValue{2, "", value};
}

// Synchronises a plain stream.
Stp1NibbleWriter Synced()
{
    // A plain stream is not parsed until 15 NULLs have come in a row, so streams for plain mode
    // start here. These NULLs still count as time: the plain-mode timestamps below include them.
    return Stp1NibbleWriter().Nulls(15);
}

// One decoder over a scripted source, configuration and recording router.
struct Rig {
    explicit Rig(bool wrapped = false)
    {
        // The property is set for the unwrapped case too. Left unknown it would count as wrapped,
        // and the first message of each master would be missing from the results.
        config.SetTraceProperty("STM_Buffer_Wrapped", Number(wrapped ? 1 : 0));
        router.SetRawRecordBytes(2);
    }
    // Seek() hands out the address of output, and routing can enlarge the buffer during a read, so
    // this frees whatever array the pointer holds at the end. The array has to come from new[].
    ~Rig() { delete[] output; }

    void Start()
    {
        decoder.SetDeviceConfigManager(&config);
        decoder.SetRouter(&router);
        // The sample size of 2 bytes matches the SetRawRecordBytes(2) of the constructor; a test
        // with another size has to set both, as the staging buffer test does.
        decoder.Init(&source, &cpu, 2);
    }
    // A plain capture of one nibble per element, then the end.
    void Plain(const Stp1NibbleWriter& stream) { Plain(StpRecordWriter().Samples(1, stream.Elements())); }
    // Closes the records with the end record and serves them as buffer 0, the trace stream. Buffer
    // 1 is left for the sideband. The writer is taken by value, so the end record goes onto this
    // copy and the caller's stream can be reused.
    void Plain(StpRecordWriter records) { source.AddBuffer(0, records.End().buffer()); }
    void Seek(eTraceSeek kind, unsigned value = 0, TracePosition position = {})
    {
        decoder.SeekRead(kind, value, position, 100, &outputSize, &output, &outputReady, &endOfData);
    }
    // Messages accumulate in the router over several seeks, so after a next-page read this returns
    // the earlier pages as well. Control words and raw receiver records are checked through
    // ControlWords() and Batches() instead.
    std::vector<Bytes> Records() const
    {
        std::vector<Bytes> records;
        for (const auto& message : router.Messages()) records.push_back(message.record);
        return records;
    }
    // These are the final values given to the router, after correction, scaling and carried time.
    // The timestamp byte inside the record, at index 3 of a plain message, stays as it was in the
    // stream.
    std::vector<std::uint64_t> Timestamps() const
    {
        std::vector<std::uint64_t> stamps;
        for (const auto& message : router.Messages()) stamps.push_back(message.timestamp);
        return stamps;
    }

    DecoderTesting::ScriptedDataSource source;
    DecoderTesting::MapConfigManager config;
    DecoderTesting::RecordingRouter router;
    CpuInfo cpu;
    // Declared after the source, configuration, router and CPU whose addresses Start() gives it.
    // Members are destroyed in reverse order, so the decoder goes before the objects it points to.
    CStmDecode decoder{0x100};
    // Has to equal the length of the array allocated for output, since the decoder is told the
    // room through this number and raises it when it grows the buffer.
    std::uint32_t outputSize = 256;
    std::uint8_t* output = new std::uint8_t[256];
    bool outputReady = false;
    bool endOfData = false;
};

// Kind, master, channel and timestamp byte, then the data items.
Bytes Message(std::uint8_t master, std::uint8_t channel, std::uint8_t timestamp, const Bytes& data)
{
    // Bytes 4 to 7 are the data size, low byte first. The size counts the length byte in front of
    // each item as well: {1, 0xAB, 1, 0xCD} is two one-byte items and gives 4. Only the lowest
    // size byte is filled here, so data has to stay below 256 bytes.
    Bytes record = {kRecordMessage, master, channel, timestamp, static_cast<std::uint8_t>(data.size()), 0, 0, 0};
    record.insert(record.end(), data.begin(), data.end());
    return record;
}

// The flagged form has a header of 9 bytes instead of 8: the error code sits at index 2 and moves
// the channel, the timestamp byte and the size back by one. The channel is fixed to none and the
// timestamp byte to 0, as these messages are closed by an error and not by a timestamped packet.
Bytes ErrorMessage(std::uint8_t master, std::uint8_t code, const Bytes& data)
{
    Bytes record = {kRecordFlaggedMessage, master, code, kMasterNone, 0, static_cast<std::uint8_t>(data.size()), 0, 0, 0};
    record.insert(record.end(), data.begin(), data.end());
    return record;
}

TEST(StmDecodeParser, NibbleStreamsGiveTheirRoutedMessages)
{
    struct Case {
        const char* name;
        Stp1NibbleWriter stream;
        std::vector<Bytes> messages;
    };
    // Interleaving: master 7 finishes first but waits until master 5, opened earlier, is complete.
    // Master error: the code 0x33 goes to the current master 7, while master 5 is closed with code
    // 0. If nothing is open, the error becomes a record of its own that names the last master and
    // has no data. Wider data: values are stored low byte first, and the size is (1 + 2) + (1 + 4)
    // + (1 + 8) = 17.
    const Case cases[] = {
        {"master, channel, data and closing data",
         Synced().Master8(5).Channel8(2).Data(1, 0xAB).DataMts(1, 0xCD, 0x12),
         {Message(5, 2, 0x12, {1, 0xAB, 1, 0xCD})}},
        {"no channel", Synced().Master8(5).Data(1, 0xAB).DataMts(1, 0xCD, 0x12),
         {Message(5, kMasterNone, 0x12, {1, 0xAB, 1, 0xCD})}},
        {"interleaved masters leave in opening order",
         Synced().Master8(5).Data(1, 0x11).Master8(7).DataMts(1, 0x22, 1).Master8(5).DataMts(1, 0x33, 2),
         {Message(5, kMasterNone, 2, {1, 0x11, 1, 0x33}), Message(7, kMasterNone, 1, {1, 0x22})}},
        {"a master error closes every open message",
         Synced().Master8(5).Data(1, 0x11).Master8(7).Data(1, 0x22).MasterError(0x33),
         {ErrorMessage(5, 0, {1, 0x11}), ErrorMessage(7, 0x33, {1, 0x22})}},
        {"a master error with no master open",
         Synced().Master8(5).DataMts(1, 0x11, 0).MasterError(0x44),
         {Message(5, kMasterNone, 0, {1, 0x11}),
          {kRecordFlaggedMessageNoMaster, 5, 0x44, kMasterNone, 0, 0, 0, 0, 0}}},
        {"wider data", Synced().Master8(1).Data(2, 0x1234).Data(4, 0x89ABCDEF).DataMts(8, 0x0102030405060708, 9),
         {Message(1, kMasterNone, 9,
                  {2, 0x34, 0x12, 4, 0xEF, 0xCD, 0xAB, 0x89, 8, 8, 7, 6, 5, 4, 3, 2, 1})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Plain(c.stream);
        rig.Start();
        rig.Seek(eTraceSeekStart);
        EXPECT_EQ(rig.Records(), c.messages);
        EXPECT_EQ(rig.router.ControlWords(), (Words{CStmDecode::kControlStart, CStmDecode::kControlEnd}));
        EXPECT_TRUE(rig.outputReady);
        EXPECT_TRUE(rig.endOfData);
    }
}

TEST(StmDecodeParser, UnknownOpcodeIsReportedAndTheNextReadGoesOn)
{
    Rig rig;
    // Nibble 13 is no opcode the decoder knows. It ends the current page without an end record,
    // and the next read resumes behind it, so the message that follows is still decoded.
    rig.Plain(Synced().Nibble(13).Master8(1).DataMts(1, 0x5A, 0));
    rig.Start();
    rig.Seek(eTraceSeekStart);
    EXPECT_EQ(rig.router.ControlWords(), (Words{CStmDecode::kControlStart, CStmDecode::kControlUnknownOpcode}));
    EXPECT_FALSE(rig.endOfData);
    EXPECT_TRUE(rig.Records().empty());
    rig.Seek(eTraceSeekNextPage);
    EXPECT_EQ(rig.Records(), std::vector<Bytes>{Message(1, kMasterNone, 0, {1, 0x5A})});
    EXPECT_TRUE(rig.endOfData);
}

TEST(StmDecodeParser, StreamErrorsEndTheParseAsEndOfData)
{
    // A receiver record inside a packet field, and a data source's error record.
    const StpRecordWriter streams[] = {
        StpRecordWriter().Samples(1, Synced().Master8(1).Nibble(4).Nibble(1).Elements()).Receiver(4, {0, 0}, 1)
            .Samples(1, {2}),
        StpRecordWriter().Samples(1, Synced().Master8(1).Elements()).Error(3),
    };
    for (const StpRecordWriter& stream : streams) {
        Rig rig;
        rig.Plain(stream);
        rig.Start();
        rig.Seek(eTraceSeekStart);
        EXPECT_EQ(rig.router.ControlWords(), (Words{CStmDecode::kControlStart, CStmDecode::kControlEnd}));
        EXPECT_TRUE(rig.endOfData);
    }
}

TEST(StmDecodeTimestamps, PlainModeGivesNibbleDeltas)
{
    Rig rig;
    // Time is counted in nibbles up to the master packet that opens the message. The first message
    // starts at 15 + 85 = 100. A master packet (3 nibbles) and its closing data packet (5 nibbles)
    // add 8, so the second starts 8 + 52 = 60 later, and that difference is its timestamp.
    rig.Plain(Synced().Nulls(85).Master8(1).DataMts(1, 1, 0).Nulls(52).Master8(2).DataMts(1, 2, 0));
    rig.Start();
    rig.Seek(eTraceSeekStart);
    EXPECT_EQ(rig.Timestamps(), (std::vector<std::uint64_t>{100, 60}));
}

TEST(StmDecodeTimestamps, RowlessMessagesCarryTheirTimeAndCorrectionsAdjustTheValue)
{
    Rig rig;
    // A message that produces no row must not lose its time, or later rows would appear too early.
    // Its delta is therefore added to that of the next message: 15 + 5 = 20 nibbles for the first,
    // then 8 + 2 = 10 plus the carried 20.
    rig.router.SetNoRow(true);
    // The correction of 5 does not show in the nibble deltas 20 and 30: it bears on the value in
    // the packet, not on the time counted in plain mode.
    rig.router.SetTimestampCorrection(5);
    rig.Plain(Synced().Nulls(5).Master8(1).DataMts(1, 1, 0x20).Nulls(2).Master8(2).DataMts(1, 2, 0x30));
    rig.Start();
    rig.Seek(eTraceSeekStart);
    // 20, then 10 + the carried 20; the records keep the unadjusted byte.
    EXPECT_EQ(rig.Timestamps(), (std::vector<std::uint64_t>{20, 30}));
    EXPECT_EQ(rig.Records()[1][3], 0x30);
}

TEST(StmDecodeTimestamps, DataFlipScalesTheAdjustedValue)
{
    Rig rig;
    rig.config.SetTraceProperty("STM_data_flip", Number(0x101));  // the low byte counts
    rig.router.SetTimestampCorrection(1);
    // Each packet stored nibble-reversed: the flipper serves them back in order.
    std::vector<std::uint16_t> flipped;
    // The nibbles are reversed within a packet, while the packets keep their order. There are no
    // leading NULLs, yet the message is decoded: this mode does not wait for the run of 15.
    for (const Stp1NibbleWriter& packet :
         {Stp1NibbleWriter().Master8(1), Stp1NibbleWriter().TimestampScale(9), Stp1NibbleWriter().DataMts(1, 0x44, 2)})
        flipped.insert(flipped.end(), packet.nibbles().rbegin(), packet.nibbles().rend());
    rig.Plain(StpRecordWriter().Samples(1, flipped));
    rig.Start();
    rig.Seek(eTraceSeekStart);
    EXPECT_EQ(rig.decoder.DecodeMode(), CStmDecode::kModeDataFlip);
    ASSERT_EQ(rig.Records().size(), 1u);
    // The correction comes before the scale: 2 + 1 = 3, and scale 9 shifts it left by 12, which
    // gives 12288. In the other order the result would be (2 << 12) + 1 = 8193.
    EXPECT_EQ(rig.Timestamps()[0], std::uint64_t{3} << 12);
    EXPECT_EQ(rig.Records()[0][3], 2);
}

TEST(StmDecodeMessages, WrappedBufferHidesEachMastersFirstMessage)
{
    Rig rig(true);
    // A wrapped buffer can begin in the middle of a message, so the first one of a master may lack
    // its start. The rule is kept per master: 0x10 and 0x20 are hidden, 0x11 and 0x21 are shown.
    // The master error in between does not make master 2 start over.
    rig.Plain(Synced()
                  .Master8(1).DataMts(1, 0x10, 0)
                  .Master8(2).DataMts(1, 0x20, 0)
                  .Master8(1).DataMts(1, 0x11, 0)
                  .MasterError(0)  // no valid master: never shown
                  .Master8(2).DataMts(1, 0x21, 0));
    rig.Start();
    rig.Seek(eTraceSeekStart);
    EXPECT_EQ(rig.Records(), (std::vector<Bytes>{Message(1, kMasterNone, 0, {1, 0x11}),
                                                 Message(2, kMasterNone, 0, {1, 0x21})}));
}

TEST(StmDecodeMessages, TheTwentySecondOpenMessagePushesTheOldestOut)
{
    Rig rig;
    Stp1NibbleWriter stream = Synced();
    // Masters 0 to 21 each leave a message open. At most 21 can be open together, so opening
    // master 21 removes the oldest, master 0.
    for (std::uint8_t master = 0; master < 22; ++master) stream.Master8(master).Data(1, master);
    // Starts at 1 because closing data for master 0 would open a new message for it and add a
    // record that is not expected.
    for (std::uint8_t master = 1; master < 22; ++master) stream.Master8(master).DataMts(1, 0xFF, 0);
    rig.Plain(stream);
    rig.Start();
    rig.Seek(eTraceSeekStart);
    // Master 0's message was dropped unsent.
    std::vector<Bytes> expected;
    for (std::uint8_t master = 1; master < 22; ++master)
        expected.push_back(Message(master, kMasterNone, 0, {1, master, 1, 0xFF}));
    EXPECT_EQ(rig.Records(), expected);
}

TEST(StmDecodeMessages, ParsingStopsAfterTheLimitOfMessages)
{
    Rig rig;
    // With no output bytes per message the output buffer does not fill up, so the limit on
    // messages is what ends the page.
    rig.router.SetOutputBytes(0);
    Stp1NibbleWriter stream = Synced().Master8(1);
    for (int i = 0; i < 2100; ++i) stream.DataMts(1, 1, 0);
    rig.Plain(stream);
    rig.Start();
    rig.Seek(eTraceSeekStart);
    // The parse stops once the count has passed 2000, hence 2001 on the first page. The next page
    // delivers the remaining 99, and as the router keeps both pages the total becomes 2100.
    // Nothing is lost or repeated at the page break.
    EXPECT_EQ(rig.Records().size(), 2001u);
    EXPECT_FALSE(rig.endOfData);
    rig.Seek(eTraceSeekNextPage);
    EXPECT_EQ(rig.Records().size(), 2100u);
    EXPECT_TRUE(rig.endOfData);
}

TEST(StmDecodeMessages, ReceiverRecordsPassTheirLeadingBytes)
{
    Rig rig;
    // Repeats are judged by the high byte: 0xE001 is held back after 0xE000 although the low bytes
    // differ. The message decoded afterwards clears that state, so 0xE002 passes. The word 0x1234
    // has another high byte and is not affected.
    rig.Plain(StpRecordWriter()
                  .Samples(1, Synced().Elements())
                  .Receiver(4, {0x34, 0x12}, 1)
                  .Receiver(8, {0x00, 0xE0}, 1)
                  .Receiver(8, {0x01, 0xE0}, 1)  // a repeated 0xE0 word: held back
                  .Resync()                      // type 1: nothing to pass
                  .Samples(1, Stp1NibbleWriter().Master8(1).DataMts(1, 1, 0).Elements())
                  .Receiver(4, {0x02, 0xE0}, 1));  // after an emission: passed again
    rig.Start();
    rig.Seek(eTraceSeekStart);
    std::vector<Bytes> raw;
    for (const auto& batch : rig.router.Batches())
        if (batch.records[0] == kRecordSpecial3) raw.push_back(batch.records);
    EXPECT_EQ(raw, (std::vector<Bytes>{{3, 0x34, 0x12}, {3, 0x00, 0xE0}, {3, 0x02, 0xE0}}));
}

// A raw sample record is built in the 64 KiB staging buffer: the largest
// sample passes whole, a larger one is refused before any record is read.
TEST(StmDecodeMessages, SamplesTheStagingBufferCannotHoldAreRefusedAtInit)
{
    // The kind byte takes one byte of the staging buffer: 1 + 65535 = 65536, exactly 64 KiB. One
    // more sample byte would not fit.
    constexpr std::uint32_t kLargest = 0xFFFF;
    Bytes sample(kLargest, 0x5A);
    // The first and last bytes differ from the filling, so a record that is shifted or cut short
    // by one byte fails the comparison.
    sample.front() = 0x11;
    sample.back() = 0x22;
    Rig largest;
    largest.router.SetRawRecordBytes(kLargest);
    largest.Plain(StpRecordWriter().Samples(1, Synced().Elements()).Receiver(4, sample, 1));
    largest.decoder.SetDeviceConfigManager(&largest.config);
    largest.decoder.SetRouter(&largest.router);
    largest.decoder.Init(&largest.source, &largest.cpu, kLargest);
    largest.Seek(eTraceSeekStart);
    Bytes expected{kRecordSpecial3};
    expected.insert(expected.end(), sample.begin(), sample.end());
    std::vector<Bytes> raw;
    for (const auto& batch : largest.router.Batches())
        if (batch.records[0] == kRecordSpecial3) raw.push_back(batch.records);
    EXPECT_EQ(raw, std::vector<Bytes>{expected});

    // The smallest size that is refused and one well above it. The declared sample size decides,
    // not the payload, which is 2 bytes here, and the error comes from Init() before any seek.
    for (const int sampleBytes : {0x10000, 70000}) {
        Rig rig;
        // A record whose payload is far shorter than the sample size.
        rig.Plain(StpRecordWriter().Samples(1, Synced().Elements()).Receiver(4, {0x34, 0x12}, 1));
        rig.decoder.SetRouter(&rig.router);
        try {
            rig.decoder.Init(&rig.source, &rig.cpu, sampleBytes);
            ADD_FAILURE() << sampleBytes << " bytes must be refused";
        } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
            EXPECT_EQ(std::string(error.GetErrorText()),
                      "Trace Decoder: A sample of " + std::to_string(sampleBytes) +
                          " bytes does not fit a raw sample record (at most 65535 bytes).");
        }
    }
}

TEST(StmDecodeDriver, NeedsARouter)
{
    // Init() is not called either, and the error still names the router: SeekRead() checks for it
    // before it needs a source. The output array remains the caller's after the throw and is freed
    // below.
    CStmDecode decoder;
    std::uint32_t size = 16;
    std::uint8_t* output = new std::uint8_t[16];
    bool ready = false, end = false;
    try {
        decoder.SeekRead(eTraceSeekStart, 0, TracePosition{}, 1, &size, &output, &ready, &end);
        ADD_FAILURE() << "no router must raise error 23";
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), "Trace Decoder: No STM router was configured. System not initialized.");
    }
    delete[] output;
}

TEST(StmDecodeDriver, ModeFollowsDataFlipThenSideband)
{
    struct Case {
        std::uint32_t dataFlip;
        std::uint32_t sideband;
        int mode;
    };
    // Each property counts as set when its low byte equals 1: 0x201 turns data flip on, while 2
    // and 0x102 leave both off. Data flip wins when both are set.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 2}, {0x201, 0, 1}, {2, 0x102, 0}};
    for (const Case& c : cases) {
        Rig rig;
        rig.config.SetTraceProperty("STM_data_flip", Number(c.dataFlip));
        rig.source.SetProperty("STM_has_sideband", Number(c.sideband));
        // Sideband mode raises an error when one of these is unknown, so they are set for all
        // cases; the other modes do not depend on them.
        for (const char* key : {"STM_RIVO_target_clock_hz", "STM_RIVO_fprocess_clock_hz", "STM_RIVO_target_pins"})
            rig.config.SetTraceProperty(key, Number(1));
        rig.Start();
        rig.Seek(eTraceSeekStart);
        EXPECT_EQ(rig.decoder.DecodeMode(), c.mode) << c.dataFlip << " " << c.sideband;
        // The first argument follows the sideband property and not the chosen mode: with both
        // properties set the mode is data flip, but the source is still started with 0.
        const std::string init = c.sideband == 1 ? "Init 0 0" : "Init 4 0";
        EXPECT_EQ(rig.source.Calls()[0], init);
    }
}

TEST(StmDecodeDriver, SynchronisesAfterFifteenNullsInARow)
{
    Rig rig;
    // The first run is one short: its master never counts.
    rig.Plain(Stp1NibbleWriter().Nulls(14).Nibble(1).Nulls(15).Master8(1).DataMts(1, 7, 0));
    rig.Start();
    rig.Seek(eTraceSeekStart);
    EXPECT_EQ(rig.Records(), std::vector<Bytes>{Message(1, kMasterNone, 0, {1, 7})});

    Rig tooShort;
    tooShort.Plain(Stp1NibbleWriter().Nulls(14));
    tooShort.Start();
    tooShort.Seek(eTraceSeekStart);
    EXPECT_EQ(tooShort.router.ControlWords(),
              (Words{CStmDecode::kControlStart, CStmDecode::kControlEndedUnsynchronised, CStmDecode::kControlEnd}));
    EXPECT_TRUE(tooShort.endOfData);
    // Once the end has been reported, a further read must stay silent: it repeats endOfData,
    // clears outputReady and routes no batch, so the end word is not sent twice.
    const std::size_t routed = tooShort.router.Batches().size();
    tooShort.Seek(eTraceSeekNextPage);
    EXPECT_TRUE(tooShort.endOfData);
    EXPECT_FALSE(tooShort.outputReady);
    EXPECT_EQ(tooShort.router.Batches().size(), routed);

    Rig damaged;
    // An error record during the search gives the damaged word, whereas a stream that simply runs
    // out gives the ended word. Both are followed by the end word.
    damaged.Plain(StpRecordWriter().Samples(1, Stp1NibbleWriter().Nulls(3).Elements()).Error(2));
    damaged.Start();
    damaged.Seek(eTraceSeekStart);
    EXPECT_EQ(damaged.router.ControlWords(),
              (Words{CStmDecode::kControlStart, CStmDecode::kControlDamagedUnsynchronised, CStmDecode::kControlEnd}));
}

TEST(StmDecodeDriver, SeeksRestartOnlyAtTheStart)
{
    Rig rig;
    rig.Plain(Synced());
    rig.Start();
    // A seek into the middle passes its kind and value on to the source and sends no start word,
    // since decoding does not begin at the start of the capture.
    rig.Seek(eTraceSeekPercentage, 50);
    EXPECT_EQ(rig.router.ControlWords(), Words{CStmDecode::kControlEnd});
    EXPECT_EQ(rig.source.Calls().back(), "SeekReadTraceData 4 50 0 0");

    Rig zero;
    zero.Plain(Synced());
    zero.Start();
    // The default position has sample number 0, which counts as the start, so the start word is
    // sent as for eTraceSeekStart.
    zero.Seek(eTraceSeekTPos);
    EXPECT_EQ(zero.router.ControlWords(), (Words{CStmDecode::kControlStart, CStmDecode::kControlEnd}));

    Rig sample;
    sample.Plain(Synced());
    sample.Start();
    TracePosition position;
    // For a position seek the sample number takes the place of the value: the source receives 7
    // although the value passed to Seek() is 0.
    position.sampleNumber = 7;
    sample.Seek(eTraceSeekTPos, 0, position);
    EXPECT_EQ(sample.source.Calls().back(), "SeekReadTraceData 5 7 0 0");
    EXPECT_EQ(sample.router.ControlWords(), Words{CStmDecode::kControlEnd});
}

TEST(StmDecodeDriver, RouteGrowsTheOutputAndRetries)
{
    Rig rig;
    rig.router.ThrowNoRoom(1, 100);
    rig.Plain(Synced().Master8(1).DataMts(1, 1, 0));
    rig.Start();
    rig.Seek(eTraceSeekStart);
    // The buffer grows by the 100 bytes asked for plus 0x100 to spare, giving 612, and the same
    // message is then routed again. It arrives once, not twice.
    EXPECT_EQ(rig.outputSize, 256u + 100 + 0x100);
    EXPECT_EQ(rig.Records().size(), 1u);

    Rig refused;
    // Twelve attempts are the limit. The first 11 failures each add 1 + 0x100 = 257 bytes, so the
    // size ends at 256 + 2827 = 3083; the twelfth gives up without growing. The message is
    // dropped, a not-routed word takes its place and the parse goes on to the end.
    refused.router.ThrowNoRoom(12, 1);
    refused.Plain(Synced().Master8(1).DataMts(1, 1, 0));
    refused.Start();
    refused.Seek(eTraceSeekStart);
    EXPECT_EQ(refused.outputSize, 256u + 11 * (1 + 0x100));
    EXPECT_TRUE(refused.Records().empty());
    EXPECT_EQ(refused.router.ControlWords(),
              (Words{CStmDecode::kControlStart, CStmDecode::kControlNotRouted, CStmDecode::kControlEnd}));

    Rig malformed;
    // A decode error other than lack of room is not retried, as a larger buffer would not help;
    // the size therefore stays at 256.
    malformed.router.ThrowOnMessage([] { throw DecodeError{kDecodeErrorMalformed, 0}; });
    malformed.Plain(Synced().Master8(1).DataMts(1, 1, 0));
    malformed.Start();
    malformed.Seek(eTraceSeekStart);
    EXPECT_EQ(malformed.outputSize, 256u);
    EXPECT_EQ(malformed.router.ControlWords()[1], CStmDecode::kControlNotRouted);

    Rig failing;
    // A standard exception from a unit is absorbed in the same way and costs one message. A
    // lumenToolsError is treated differently: it leaves SeekRead().
    failing.router.ThrowOnMessage([] { throw std::runtime_error("unit failed"); });
    failing.Plain(Synced().Master8(1).DataMts(1, 1, 0));
    failing.Start();
    failing.Seek(eTraceSeekStart);
    EXPECT_EQ(failing.router.ControlWords()[1], CStmDecode::kControlNotRouted);
}

TEST(StmDecodeDriver, LumenErrorsAreLoggedAndPassedOn)
{
    DecoderTesting::TraceLogCapture log;
    Rig rig;
    rig.router.ThrowOnMessage(
        [] { throw Qx::Kel::Lumen::lumenToolsError("bad unit", Qx::Kel::Lumen::lumenToolsError::Error); });
    rig.Plain(Synced().Master8(1).DataMts(1, 1, 0));
    rig.Start();
    // The error has to reach the caller with its type intact, after it has been written to the
    // log.
    EXPECT_THROW(rig.Seek(eTraceSeekStart), Qx::Kel::Lumen::lumenToolsError);
    bool logged = false;
    for (const std::string& line : log.Lines()) logged |= line.find("STM Decoder, caught error: bad unit ") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(StmDecodeDriver, SidebandModeNeedsItsThreeSettings)
{
    // keys and lines are paired by index: each round leaves out one key and expects the log line
    // at the same position. The error text is the same for all three, so the log alone tells which
    // setting is missing.
    const char* keys[] = {"STM_RIVO_target_clock_hz", "STM_RIVO_fprocess_clock_hz", "STM_RIVO_target_pins"};
    const char* lines[] = {
        "Trace Decoder: Device config manager reported it could not determine Ftarget value.",
        "Trace Decoder: Device config manager reported it could not determine fprocess value.",
        "Trace Decoder: Device config manager reported it could not determine the RIVO num pins value.",
    };
    for (int missing = 0; missing < 3; ++missing) {
        DecoderTesting::TraceLogCapture log;
        Rig rig;
        rig.source.SetProperty("STM_has_sideband", Number(1));
        for (int i = 0; i < 3; ++i)
            if (i != missing) rig.config.SetTraceProperty(keys[i], Number(1000));
        // Start() stays outside the try block because Init() accepts the incomplete settings; they
        // are asked for at the first seek.
        rig.Start();
        try {
            rig.Seek(eTraceSeekStart);
            ADD_FAILURE() << "a missing setting must raise error 11";
        } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
            EXPECT_STREQ(error.GetErrorText(), "Trace Decoder: No trace device configuration manager has been set.");
        }
        bool logged = false;
        for (const std::string& line : log.Lines()) logged |= line.find(lines[missing]) != std::string::npos;
        EXPECT_TRUE(logged) << lines[missing];
    }
}

TEST(StmDecodeDriver, WithoutAConfigurationManagerPropertiesAreUnknown)
{
    Rig rig;
    // Both messages come from master 1 because hiding works per master. With two different masters
    // nothing would be left to show.
    rig.Plain(Synced().Master8(1).DataMts(1, 1, 0).Master8(1).DataMts(1, 2, 0));
    rig.decoder.SetRouter(&rig.router);
    rig.decoder.Init(&rig.source, &rig.cpu, 2);
    rig.Seek(eTraceSeekStart);
    // Plain mode, and the buffer counts as wrapped: the first message is hidden.
    EXPECT_EQ(rig.decoder.DecodeMode(), CStmDecode::kModePlain);
    EXPECT_EQ(rig.Records(), std::vector<Bytes>{Message(1, kMasterNone, 0, {1, 2})});
}

// A sideband capture: the trace stream as words of four nibbles beside the
// receiver's sideband words.
void Sideband(Rig& rig, const Stp1NibbleWriter& stream, const SidebandWriter& sideband)
{
    rig.source.SetProperty("STM_has_sideband", Number(1));
    for (const char* key : {"STM_RIVO_target_clock_hz", "STM_RIVO_fprocess_clock_hz", "STM_RIVO_target_pins"})
        rig.config.SetTraceProperty(key, Number(1));
    rig.Plain(StpRecordWriter().Samples(0, stream.Words()));
    rig.source.AddBuffer(1, sideband.bytes());
}

// Aligned on id 0x12 at receiver time 1000.
Stp1NibbleWriter AlignedStream()
{
    return Stp1NibbleWriter().AlignmentMarker(21, 0x12, 0);
}

// The id has to match the marker of AlignedStream(), or the two streams would not meet at their
// first entries. The time 1000 is the base for the receiver times in the cases below.
SidebandWriter AlignedSideband()
{
    return SidebandWriter().Timestamp(0x12, 1000, true);
}

TEST(StmDecodeSideband, MessagesAreTimedInReceiverTicks)
{
    struct Case {
        const char* name;
        Stp1NibbleWriter stream;
        SidebandWriter sideband;
        std::vector<std::uint64_t> timestamps;
        Words controls;
    };
    // Two messages: at nibble 40 (11 samples), and at 48 (two more).
    const Stp1NibbleWriter atForty = AlignedStream().Nulls(40).Master8(1).DataMts(1, 1, 0).Master8(2).DataMts(1, 2, 0);
    // Two messages, at nibble 0 (one sample) and, behind an alignment
    // marker of 21 NULLs with k = 5 that takes its 28 nibbles off the count,
    // at nibble 8 (two more samples).
    const Stp1NibbleWriter paired =
        AlignedStream().Master8(1).DataMts(1, 1, 0).AlignmentMarker(21, 1, 5).Master8(2).DataMts(1, 2, 0);
    const Stp1NibbleWriter twoMessages = AlignedStream().Master8(1).DataMts(1, 1, 0).Master8(2).DataMts(1, 2, 0);
    const Words plainEnd = {CStmDecode::kControlStart, CStmDecode::kControlEnd};
    // A bitmap covers 15 ticks, and a set bit marks a tick with a sample. After 0x0001 the first
    // message has used 1 tick and 14 remain; Idle(5) adds 5 * 15 = 75, and the second bit of
    // 0x0003 adds 2. A timestamp moves the clock, which reads 1015 after one bitmap: 1115 adds
    // 100. With Idle(3) it reads 1060, so 1030 takes off 30. Going back to time 0 would make the
    // delta negative, so it is held at 0 and just the last 2 ticks count. Events take no ticks.
    const Case cases[] = {
        {"a bitmap's rest serves the next message", atForty, AlignedSideband().Bitmap(0x7FFF).Bitmap(0x7FFF),
         {11, 2}, plainEnd},
        {"idle ticks", twoMessages, AlignedSideband().Bitmap(0x0001).Idle(5).Bitmap(0x0003), {1, 14 + 75 + 2},
         plainEnd},
        {"not earlier than a timestamp ahead", paired,
         AlignedSideband().Bitmap(0x0001).Timestamp(1, 1115, true).Bitmap(0x0003), {1, 14 + 100 + 2}, plainEnd},
        {"not later than a timestamp behind", paired,
         AlignedSideband().Bitmap(0x0001).Idle(3).Timestamp(1, 1030, false).Bitmap(0x0003), {1, 14 + 45 - 30 + 2},
         plainEnd},
        {"never below 0", paired, AlignedSideband().Bitmap(0x0001).Timestamp(1, 0, false).Bitmap(0x0003), {1, 2},
         plainEnd},
        {"front-end events", twoMessages,
         AlignedSideband().Bitmap(0x0001).Event(0, 0).Event(0, 1).Event(1, 2).Bitmap(0x0003), {1, 16},
         {CStmDecode::kControlStart, CStmDecode::kControlClockEdge, CStmDecode::kControlDataTransition,
          CStmDecode::kControlFrontEndFault, CStmDecode::kControlEnd}},
        {"a timestamp word without a marker ends the parse", twoMessages,
         AlignedSideband().Bitmap(0x0001).Timestamp(1, 1100, true).Bitmap(0x0003), {1}, plainEnd},
        {"an exhausted sideband ends the parse", twoMessages, AlignedSideband().Bitmap(0x0001), {1}, plainEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Sideband(rig, c.stream, c.sideband);
        rig.Start();
        rig.Seek(eTraceSeekStart);
        EXPECT_EQ(rig.decoder.DecodeMode(), CStmDecode::kModeSideband);
        EXPECT_EQ(rig.Timestamps(), c.timestamps);
        EXPECT_EQ(rig.router.ControlWords(), c.controls);
        EXPECT_TRUE(rig.endOfData);
    }
}

TEST(StmDecodeSideband, AlignmentStepsEitherStreamUntilTheIdsMeet)
{
    struct Case {
        const char* name;
        Stp1NibbleWriter stream;
        SidebandWriter sideband;
        Words controls;
    };
    // The marker ids go from 3 to 6 and never equal the sideband's 5. The 256 extra markers keep
    // the stream long enough for the limit on steps to matter, so the search cannot go on without
    // end.
    Stp1NibbleWriter overshooting = Stp1NibbleWriter().AlignmentMarker(21, 3, 0);
    for (int i = 0; i < 256; ++i) overshooting.AlignmentMarker(15, 6, 0);
    const Words aligned = {CStmDecode::kControlStart, CStmDecode::kControlEnd};
    // A missing partner on the sideband side counts as damaged, while a trace stream that runs out
    // without a marker counts as ended. NULLs alone are no marker, even 30 of them.
    const Case cases[] = {
        {"the sideband reads on to the marker's id",
         Stp1NibbleWriter().AlignmentMarker(21, 2, 0).Master8(1).DataMts(1, 1, 0),
         SidebandWriter().Timestamp(1, 10, true).Timestamp(2, 20, true).Bitmap(0x0001), aligned},
        {"the markers read on to the sideband's id",
         Stp1NibbleWriter().AlignmentMarker(21, 3, 0).AlignmentMarker(15, 5, 0).Master8(1).DataMts(1, 1, 0),
         SidebandWriter().Timestamp(5, 10, true).Bitmap(0x0001), aligned},
        {"256 steps at most", overshooting, SidebandWriter().Timestamp(5, 10, true).Bitmap(0x0001),
         {CStmDecode::kControlStart, CStmDecode::kControlDamagedUnsynchronised, CStmDecode::kControlEnd}},
        {"no sideband", Stp1NibbleWriter().AlignmentMarker(21, 2, 0), SidebandWriter(),
         {CStmDecode::kControlStart, CStmDecode::kControlDamagedUnsynchronised, CStmDecode::kControlEnd}},
        {"no marker", Stp1NibbleWriter().Nulls(30), SidebandWriter().Timestamp(5, 10, true),
         {CStmDecode::kControlStart, CStmDecode::kControlEndedUnsynchronised, CStmDecode::kControlEnd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Sideband(rig, c.stream, c.sideband);
        rig.Start();
        rig.Seek(eTraceSeekStart);
        EXPECT_EQ(rig.router.ControlWords(), c.controls);
        // A message can be decoded only after alignment, so the control words expected for a case
        // also decide whether its one message must appear.
        EXPECT_EQ(rig.Records().size(), c.controls == aligned ? 1u : 0u);
    }
}

TEST(StmDecodeSideband, MarkersWithKAboveFiveAreBadSequences)
{
    // 5 is the highest k accepted, as the paired markers above show. The bitmap offers 15 samples
    // and the second message starts at nibble 3 + 37 = 40, its 11th sample, so it is the marker
    // that ends the parse and not a lack of sideband.
    for (std::uint8_t k : {6, 7}) {
        Rig rig;
        Sideband(rig, AlignedStream().Master8(1).AlignmentMarker(30, 1, k).Master8(2).DataMts(1, 2, 0),
                 AlignedSideband().Bitmap(0x7FFF));
        rig.Start();
        rig.Seek(eTraceSeekStart);
        EXPECT_TRUE(rig.Records().empty());
        EXPECT_TRUE(rig.endOfData);
    }
}

TEST(StmDecodeRandom, RandomStreamsAlwaysEndWithTheEndRecord)
{
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failure can
    // be repeated. All modes draw from the same sequence: an added or removed draw changes the
    // streams that come after it.
    std::mt19937 random(56);
    // Mode 0 is plain, 1 is data flip and 2 is sideband; odd rounds use a wrapped buffer.
    for (int mode = 0; mode < 3; ++mode) {
        for (int round = 0; round < 20; ++round) {
            Rig rig(round % 2 == 1);
            rig.router.SetOutputBytes(0);
            Stp1NibbleWriter stream = mode == 0 ? Synced() : Stp1NibbleWriter();
            // Id 0 matches the sideband timestamp written below, so the streams align and the
            // random part really is parsed instead of being skipped in the search.
            if (mode == 2) stream.AlignmentMarker(21, 0, 0);
            const int count = 200 + static_cast<int>(random() % 800);
            for (int i = 0; i < count; ++i) stream.Nibble(static_cast<std::uint8_t>(random() & 0xF));
            SidebandWriter sideband;
            sideband.Timestamp(0, 10, true);
            for (int i = 0; i < 200; ++i) sideband.Word(static_cast<std::uint16_t>(random()));
            if (mode == 1) {
                rig.config.SetTraceProperty("STM_data_flip", Number(1));
                rig.Plain(StpRecordWriter().Samples(1, stream.Elements()));
            } else if (mode == 2) {
                rig.source.SetProperty("STM_has_sideband", Number(1));
                for (const char* key : {"STM_RIVO_target_clock_hz", "STM_RIVO_fprocess_clock_hz", "STM_RIVO_target_pins"})
                    rig.config.SetTraceProperty(key, Number(1));
                rig.Plain(StpRecordWriter().Samples(0, stream.Words()));
                rig.source.AddBuffer(1, sideband.bytes());
            } else {
                rig.Plain(stream);
            }
            rig.Start();
            rig.Seek(eTraceSeekStart);
            // An unknown opcode ends a page, so a random stream may need many reads. It has at
            // most 999 random nibbles, which keeps 2000 pages ample, and the bound turns a decoder
            // that no longer advances into a failed test instead of a hang.
            for (int page = 0; page < 2000 && !rig.endOfData; ++page) rig.Seek(eTraceSeekNextPage);
            ASSERT_TRUE(rig.endOfData) << mode << " " << round;
            EXPECT_EQ(rig.router.ControlWords().back(), CStmDecode::kControlEnd);
        }
    }
}

}  // namespace
