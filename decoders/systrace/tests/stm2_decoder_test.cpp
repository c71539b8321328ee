// The STP version 2 packaging decoder: the walk over the data source's
// records, messages per master and channel, error fan-out, relative
// timestamps, the wrapped-buffer rule and the output enlargement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "cpu_info.h"
#include "decoder_records.h"
#include "decoder_testing/file_record_source.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/recording_router.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp_nibble_writer.h"
#include "decoder_testing/stp_record_writer.h"
#include "decoder_unit.h"
#include "lumenToolsError.h"
#include "stm2_decoder.h"

using namespace Qx::Kel::Trace;
using DecoderTesting::StpNibbleWriter;
using DecoderTesting::StpRecordWriter;
using Form = StpNibbleWriter::DataForm;

namespace {

// Fills only the numeric member of the property and leaves its text empty, which is enough for the
// STM_Buffer_Wrapped settings in these tests.
TracePropertyValue Number(std::uint32_t value)
{
    return TracePropertyValue{2, "", value};
}

// Wires one decoder to scripted ends: the source supplies record buffers, the router keeps what is
// sent to it. The decoder is handed the addresses of the other members, so it is declared after
// them and is destroyed before them.
class Stm2DecoderTest : public ::testing::Test {
protected:
    Stm2DecoderTest()
    {
        // An unset property counts as a wrapped buffer, as the wrapped-buffer test shows. Without
        // this explicit 0 the tests below would lose the data that low masters send before their
        // first timestamp.
        config.SetTraceProperty("STM_Buffer_Wrapped", Number(0));
        decoder.SetDeviceConfigManager(&config);
        decoder.SetRouter(&router);
        decoder.Init(&source, &cpu, 1);
    }
    // SeekRead receives the address of the output pointer and of its size and may enlarge the
    // array. The destructor therefore frees whatever array the pointer names at the end, and it
    // has to come from new[].
    ~Stm2DecoderTest() override { delete[] output; }

    void Seek(eTraceSeek kind, unsigned value = 0)
    {
        // The output, its size and both flags carry over from one call to the next, so a test that
        // seeks twice starts the second read with what the first one left.
        decoder.SeekRead(kind, value, TracePosition{}, 100, &outputSize, &output, &outputReady, &endOfData);
    }

    // A buffer of one data record over the nibbles, then the end record.
    void OneBuffer(const std::vector<std::uint8_t>& nibbles)
    {
        source.AddBuffer(0, StpRecordWriter().Data(nibbles).End().buffer());
    }

    DecoderTesting::ScriptedDataSource source;
    DecoderTesting::MapConfigManager config;
    DecoderTesting::RecordingRouter router;
    CpuInfo cpu;
    // The constructor argument is the margin added at each enlargement of the output, on top of
    // the bytes the router asks for. The expected size in the enlargement test depends on it.
    CStm2Decoder decoder{0x100};
    std::uint32_t outputSize = 256;
    std::uint8_t* output = new std::uint8_t[256];
    bool outputReady = false;
    bool endOfData = false;
};

// Starts a nibble stream with the synchronisation and version that the decoder needs before it can
// read packets. Until a master or channel is written, data belongs to master 0 and channel 0.
StpNibbleWriter Capture()
{
    return StpNibbleWriter().Sync().Version(3);
}

// Plain data collects in the open message and the timestamped item closes it. In the record, the
// four bytes after the timestamp are a little-endian count of the item bytes that follow. Each
// item is its size and then its data, least significant byte first: 1 + 1 for AB and 1 + 2 for
// 1234 give 5.
TEST_F(Stm2DecoderTest, StartDecodesTheWholeCaptureBetweenStartAndEndRecords)
{
    OneBuffer(Capture()
                  .Master8(3)
                  .Channel8(1)
                  .Data(1, 0xAB, Form::kPlain)
                  .Data(2, 0x1234, Form::kTimestamp)
                  .Timestamp(2, 0x64)
                  .nibbles());
    Seek(eTraceSeekStart);
    EXPECT_TRUE(outputReady);
    EXPECT_TRUE(endOfData);
    EXPECT_EQ(router.ControlWords(), (std::vector<std::uint64_t>{kStatusStartOfTrace, kStatusEndOfTrace}));
    const auto messages = router.Messages();
    // The size is asserted, not just expected, because the next lines index the vector.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].timestamp, 0x64u);
    // kind 1, master 3, channel 1, timestamp byte, 7 bytes of data: 1 AB, 2 34 12
    EXPECT_EQ(messages[0].record, (std::vector<std::uint8_t>{1, 3, 1, 0x64, 5, 0, 0, 0, 1, 0xAB, 2, 0x34, 0x12}));
    // Three batches of 4 bytes each, then the end mark.
    EXPECT_EQ(output[11], 0xFE);
    // The start record, the message and the end record fill bytes 0 to 11, so the end mark lands
    // at 12.
    EXPECT_EQ(output[12], 0xFF);

    router.SetOutputBytes(4);
    const std::size_t batches = router.Batches().size();
    // A further page after the end routes nothing. The first read left outputReady true, so the
    // false checked below must have been written by this call.
    Seek(eTraceSeekNextPage);
    EXPECT_TRUE(endOfData);
    EXPECT_FALSE(outputReady);
    EXPECT_EQ(router.Batches().size(), batches);
}

// The capture as a router holds it (two nibbles a byte, the first low),
// served by the file data source over the shared record framing.
TEST_F(Stm2DecoderTest, AFourMessageCaptureIsReadThroughTheSharedRecordFraming)
{
    // Two channels of one master, then two other masters, so a mix-up of either number shows in
    // the records. The payloads have two different bytes, so swapped bytes would show as well.
    const struct {
        std::uint8_t master;
        std::uint8_t channel;
        std::uint16_t payload;
    } written[] = {{0x10, 1, 0x1234}, {0x10, 2, 0xBEEF}, {0x21, 7, 0x0042}, {0x80, 0x33, 0xA55A}};
    StpNibbleWriter capture = Capture();
    std::uint64_t time = 0x100;
    for (const auto& message : written) {
        capture.Master8(message.master).Channel8(message.channel);
        // The time grows before it is written, so the four messages carry 0x110, 0x120, 0x130 and
        // 0x140.
        capture.Data(2, message.payload, Form::kTimestamp).Timestamp(4, time += 0x10);
    }
    DecoderTesting::FileRecordSource file(capture.Packed());
    // A second Init replaces the fixture's source with the file. The file lives only as long as
    // this test body, so the decoder must not be read after it.
    decoder.Init(&file, &cpu, 1);
    Seek(eTraceSeekStart);
    EXPECT_TRUE(endOfData);
    const auto messages = router.Messages();
    ASSERT_EQ(messages.size(), std::size(written));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::uint8_t>& record = messages[i].record;
        // Four leading bytes, a four-byte count and one item of 1 + 2 bytes make 11. The indexing
        // below relies on this size.
        ASSERT_EQ(record.size(), 11u);
        EXPECT_EQ(record[1], written[i].master);
        EXPECT_EQ(record[2], written[i].channel);
        // One item of two bytes.
        EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + 4, record.end()),
                  (std::vector<std::uint8_t>{3, 0, 0, 0, 2, static_cast<std::uint8_t>(written[i].payload),
                                             static_cast<std::uint8_t>(written[i].payload >> 8)}));
    }
    // The last number is the ATB id handed to the source. It is 0 because the fixture's CpuInfo
    // supplies none.
    EXPECT_EQ(file.Calls().front(), "Init 4 0");
}

// Data is collected per pair while masters interleave. A master packet also sets the channel back
// to 0, so the items 01, 04 and 05 all belong to master 3, channel 0 and leave as one message.
// Item 02 on channel 2 never gets a timestamp, so the end of the data routes nothing for it.
TEST_F(Stm2DecoderTest, MessagesArePerMasterAndChannel)
{
    OneBuffer(Capture()
                  .Master8(3)
                  .Data(1, 0x01, Form::kPlain)
                  .Channel8(2)
                  .Data(1, 0x02, Form::kPlain)
                  .Master8(0x90)
                  .Data(1, 0x03, Form::kTimestamp)
                  .Timestamp(1, 1)
                  .Master8(3)
                  .Data(1, 0x04, Form::kMarker)  // class 2, 8: data without timestamp
                  .Data(1, 0x05, Form::kTimestamp, true)
                  .Timestamp(1, 2)
                  .nibbles());
    Seek(eTraceSeekStart);
    const auto messages = router.Messages();
    ASSERT_EQ(messages.size(), 2u);
    // Master 0x90 closes first and so is routed first, although master 3 began earlier.
    EXPECT_EQ(messages[0].record, (std::vector<std::uint8_t>{1, 0x90, 0, 1, 2, 0, 0, 0, 1, 0x03}));
    // The timestamp byte is 1 because times are relative across all pairs: 2 less the 1 of master
    // 0x90's message. Three items of 1 + 1 bytes give the count 6.
    EXPECT_EQ(messages[1].record, (std::vector<std::uint8_t>{1, 3, 0, 1, 6, 0, 0, 0, 1, 0x01, 1, 0x04, 1, 0x05}));
}

// A master error closes the open messages of the current master only, so master 4's item waits for
// the global error. In a record of kind 8 the error code comes before the channel. The closing
// record of kind 9 has 0xFF for both master and channel and carries no data.
TEST_F(Stm2DecoderTest, MasterErrorRoutesEachChannelWithDataThenOneMasterlessError)
{
    OneBuffer(Capture()
                  .Master8(3)
                  .Channel8(1)
                  .Data(1, 0x0A, Form::kPlain)
                  .Channel8(2)
                  .Data(1, 0x0B, Form::kPlain)
                  .Master8(4)
                  .Data(1, 0x0C, Form::kPlain)
                  .Master8(3)
                  .MasterError(5)
                  .GlobalError(6)
                  .nibbles());
    Seek(eTraceSeekStart);
    const auto messages = router.Messages();
    // Master error 5 gives two channels and one masterless record. Global error 6 gives master 4
    // and another masterless record, and master 3 does not appear again because its messages have
    // already left.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].record, (std::vector<std::uint8_t>{8, 3, 5, 1, 0, 2, 0, 0, 0, 1, 0x0A}));
    EXPECT_EQ(messages[1].record, (std::vector<std::uint8_t>{8, 3, 5, 2, 0, 2, 0, 0, 0, 1, 0x0B}));
    EXPECT_EQ(messages[2].record, (std::vector<std::uint8_t>{9, 0xFF, 5, 0xFF, 0, 0, 0, 0, 0}));
    // The global error: master 4's open message, then the masterless one.
    EXPECT_EQ(messages[3].record, (std::vector<std::uint8_t>{8, 4, 6, 0, 0, 2, 0, 0, 0, 1, 0x0C}));
    EXPECT_EQ(messages[4].record, (std::vector<std::uint8_t>{9, 0xFF, 6, 0xFF, 0, 0, 0, 0, 0}));
}

TEST_F(Stm2DecoderTest, TimestampsAreRelativeToThePreviousMessageUnlessGlobal)
{
    const std::vector<std::uint8_t> nibbles = Capture()
                                                  .Data(1, 1, Form::kTimestamp)
                                                  .Timestamp(2, 100)
                                                  .Data(1, 2, Form::kTimestamp)
                                                  .Timestamp(2, 150)
                                                  .nibbles();
    OneBuffer(nibbles);
    // The correction is added after the difference is taken, and the difference uses the
    // uncorrected earlier time: 100 - 3 = 97, then 150 - 100 - 3 = 47. Had the corrected 97 been
    // kept as the previous time, the second result would be 50.
    router.SetTimestampCorrection(-3);
    Seek(eTraceSeekStart);
    auto messages = router.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].timestamp, 97u);
    EXPECT_EQ(messages[1].timestamp, 47u);
    EXPECT_EQ(router.Batches()[2].time, 47u);  // the corrected time goes to the router too

    // With global timestamps the value from the stream is passed on unchanged. The router still
    // holds the two messages of the first read, so index 3 is the second message of this read.
    decoder.SetGlobalTimestamp(true);
    router.SetTimestampCorrection(0);
    Seek(eTraceSeekStart);
    messages = router.Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[3].timestamp, 150u);
}

// The start of a wrapped buffer may be the tail of a message, so a master below 0x80 is ignored
// until its first timestamp on a channel. That timestamped item only opens the pair and is itself
// not routed.
TEST_F(Stm2DecoderTest, AWrappedBufferDropsDataBeforeTheFirstTimestampOfLowMasters)
{
    // A missing property has to give the same result as 1, so both passes share one set of
    // expectations.
    for (bool known : {true, false}) {
        SCOPED_TRACE(known ? "STM_Buffer_Wrapped 1" : "STM_Buffer_Wrapped unknown");
        DecoderTesting::MapConfigManager wrappedConfig;
        if (known) wrappedConfig.SetTraceProperty("STM_Buffer_Wrapped", Number(1));
        DecoderTesting::RecordingRouter wrappedRouter;
        CStm2Decoder wrapped(0x100);
        wrapped.SetDeviceConfigManager(&wrappedConfig);
        wrapped.SetRouter(&wrappedRouter);
        DecoderTesting::ScriptedDataSource wrappedSource;
        wrappedSource.AddBuffer(0, StpRecordWriter()
                                       .Data(Capture()
                                                 .Master8(3)
                                                 .Data(1, 0x01, Form::kPlain)  // dropped: not open
                                                 .Data(1, 0x02, Form::kTimestamp)  // opens only
                                                 .Timestamp(1, 1)
                                                 .Data(1, 0x03, Form::kPlain)
                                                 .Data(1, 0x04, Form::kTimestamp)
                                                 .Timestamp(1, 2)
                                                 .Master8(0x80)
                                                 .Data(1, 0x05, Form::kTimestamp)  // a high master is whole
                                                 .Timestamp(1, 3)
                                                 .nibbles())
                                       .End()
                                       .buffer());
        wrapped.Init(&wrappedSource, &cpu, 1);
        wrapped.SeekRead(eTraceSeekStart, 0, TracePosition{}, 100, &outputSize, &output, &outputReady, &endOfData);
        const auto messages = wrappedRouter.Messages();
        ASSERT_EQ(messages.size(), 2u);
        // The timestamp byte is 2, not 1: the item that only opened the pair does not count as the
        // previous message. Master 0x80 then gets 3 - 2 = 1.
        EXPECT_EQ(messages[0].record, (std::vector<std::uint8_t>{1, 3, 0, 2, 4, 0, 0, 0, 1, 0x03, 1, 0x04}));
        EXPECT_EQ(messages[1].record, (std::vector<std::uint8_t>{1, 0x80, 0, 1, 2, 0, 0, 0, 1, 0x05}));
    }
}

// When the router reports too little room, the decoder enlarges the output and offers the same
// message again. The limit counts the attempts for one message.
TEST_F(Stm2DecoderTest, AFullOutputIsEnlargedUpToSixTimes)
{
    const std::vector<std::uint8_t> nibbles =
        Capture().Data(1, 1, Form::kTimestamp).Timestamp(1, 1).Data(1, 2, Form::kTimestamp).Timestamp(1, 2).nibbles();
    OneBuffer(nibbles);
    // Six refusals, each asking for 10 bytes, are just within the limit. The size becomes 256 + 6
    // * (10 + 256) = 1852 and the seventh attempt succeeds.
    router.ThrowNoRoom(6, 10);
    Seek(eTraceSeekStart);
    EXPECT_EQ(outputSize, 256u + 6 * (10 + 0x100));
    EXPECT_EQ(router.Messages().size(), 2u);  // the first after six enlargements

    // One refusal more uses up the limit. The first message is replaced by a bad-trace record and
    // the walk goes on to the second, so the total grows from 2 to 3 only.
    router.ThrowNoRoom(7, 10);
    Seek(eTraceSeekStart);
    EXPECT_EQ(router.Messages().size(), 3u);  // the first is dropped on the 7th failure
    EXPECT_EQ(router.ControlWords(),
              (std::vector<std::uint64_t>{kStatusStartOfTrace, kStatusEndOfTrace, kStatusStartOfTrace,
                                          kStatusBadTraceInformation, kStatusEndOfTrace}));
}

// Three kinds of exception from the router are treated differently: a standard exception costs the
// message and leaves a bad-trace record, a DecodeError costs the message silently, and a
// lumenToolsError reaches the caller of SeekRead.
TEST_F(Stm2DecoderTest, RouterErrorsDropTheMessageOrPassOn)
{
    OneBuffer(Capture().Data(1, 1, Form::kTimestamp).Timestamp(1, 1).nibbles());
    router.ThrowOnMessage([] { throw std::runtime_error("unit failed"); });
    Seek(eTraceSeekStart);
    EXPECT_EQ(router.ControlWords(),
              (std::vector<std::uint64_t>{kStatusStartOfTrace, kStatusBadTraceInformation, kStatusEndOfTrace}));

    router.ThrowOnMessage([] { throw DecodeError{kDecodeErrorMalformed, 0}; });
    Seek(eTraceSeekStart);
    // The first read gave three control words and this one adds only its start and end.
    EXPECT_EQ(router.ControlWords().size(), 5u);  // dropped without a record

    router.ThrowOnMessage(
        [] { throw Qx::Kel::Lumen::lumenToolsError("bad unit", Qx::Kel::Lumen::lumenToolsError::Error); });
    EXPECT_THROW(Seek(eTraceSeekStart), Qx::Kel::Lumen::lumenToolsError);
}

// Each damaged record must stop the walk without reading past the buffer. Messages completed
// before it stay routed, anything after it is ignored, and the end record still follows.
TEST_F(Stm2DecoderTest, BadRecordsEndTheDataWhereTheyStart)
{
    const std::vector<std::uint8_t> message = Capture().Data(1, 7, Form::kTimestamp).Timestamp(1, 1).nibbles();
    const auto count = static_cast<std::uint32_t>(message.size());
    // The four extra bytes stand for the trailer of a data record, so the case that uses them
    // departs from the shared framing only in its length field.
    std::vector<std::uint8_t> withTrailer = message;
    withTrailer.insert(withTrailer.end(), 4, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> buffer;
        std::size_t messages;
    };
    // The last number is how many messages must survive: 1 when the good record comes first, 0
    // when the bad one does. In the wrapping case 0xFFFFFFF8 is 2^32 - 8, so adding it in 32 bits
    // would move the position back by 8 instead of past the end.
    const std::vector<Case> cases = {
        {"nibble count past the written bytes", StpRecordWriter().Data(message).RawData(4, 0x7FFFFFFF, {1, 2}).buffer(),
         1},
        {"length wraps the position", StpRecordWriter().Data(message).RawData(0xFFFFFFF8, 2, {1, 2, 3, 4}).buffer(), 1},
        {"skip past the written bytes", StpRecordWriter().Data(message).Bytes({9, 0xFF, 0xFF, 0xFF, 0xFF}).buffer(), 1},
        {"garbage record type", StpRecordWriter().Bytes({0x42, 0, 0, 0, 0}).Data(message).buffer(), 0},
        {"the fill", StpRecordWriter().Data(message).Bytes({0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}).buffer(), 1},
        {"skip and resync records", StpRecordWriter().Skip(3).Resync().Data(message).End().buffer(), 1},
        {"runs off the written bytes", StpRecordWriter().Data(message).buffer(), 1},
        // The framings that drifted from the shared one: the length field
        // counting the nibbles, a data record without its trailer.
        {"a length field of the nibble count", StpRecordWriter().RawData(count, count, withTrailer).End().buffer(), 0},
        {"no trailer", StpRecordWriter().RawData(4 + count, count, message).End().buffer(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecoderTesting::ScriptedDataSource badSource;
        badSource.AddBuffer(0, c.buffer);
        DecoderTesting::RecordingRouter badRouter;
        // Router and source live for one pass only, so both are set again before each seek, and
        // the decoder must not be used once the loop is done.
        decoder.SetRouter(&badRouter);
        decoder.Init(&badSource, &cpu, 1);
        Seek(eTraceSeekStart);
        EXPECT_TRUE(endOfData);
        EXPECT_EQ(badRouter.Messages().size(), c.messages);
        EXPECT_EQ(badRouter.ControlWords().back(), kStatusEndOfTrace);
    }
}

TEST_F(Stm2DecoderTest, StaleBytesOfAnEarlierBufferAreNeverWalked)
{
    // The first buffer is long; the second, shorter one ends without an end
    // record, right where the first one's data record lay.
    const std::vector<std::uint8_t> first = Capture().Data(1, 1, Form::kTimestamp).Timestamp(1, 1).nibbles();
    // The same skip record opens both buffers, so the second ends exactly where the data record of
    // the first began. A walk bounded by anything but the second buffer's own size would meet that
    // old record and route a second message.
    source.AddBuffer(0, StpRecordWriter().Skip(3).Data(first).More().buffer());
    source.AddBuffer(0, StpRecordWriter().Skip(3).buffer());
    Seek(eTraceSeekStart);
    EXPECT_EQ(router.Messages().size(), 1u);
    EXPECT_TRUE(endOfData);
}

TEST_F(Stm2DecoderTest, AfterAPacketErrorTheWalkResumesAtTheNextRecord)
{
    // The plain item leaves a message open when the bad opcode arrives. Were it kept, the record
    // below would have a count of 4 and hold both items.
    std::vector<std::uint8_t> broken = Capture().Data(1, 1, Form::kPlain).nibbles();
    broken.push_back(0xF);
    broken.push_back(0xE);  // invalid opcode
    broken.push_back(0x4);
    // The good record brings its own synchronisation and version, from which decoding can start
    // again.
    const std::vector<std::uint8_t> good = Capture().Data(1, 2, Form::kTimestamp).Timestamp(1, 1).nibbles();
    source.AddBuffer(0, StpRecordWriter().Data(broken).Data(good).End().buffer());
    Seek(eTraceSeekStart);
    const auto messages = router.Messages();
    ASSERT_EQ(messages.size(), 1u);  // the broken record's open data went with the resynchronisation
    EXPECT_EQ(messages[0].record, (std::vector<std::uint8_t>{1, 0, 0, 1, 2, 0, 0, 0, 1, 0x02}));
}

TEST_F(Stm2DecoderTest, NextBufferRecordsAskTheDataSourceForMore)
{
    const std::vector<std::uint8_t> nibbles = Capture().Data(1, 1, Form::kTimestamp).Timestamp(1, 1).nibbles();
    source.AddBuffer(0, StpRecordWriter().Data(nibbles).More().buffer());
    source.AddBuffer(0, StpRecordWriter().Data(nibbles).End().buffer());
    // Drops the Init call made by the fixture, leaving only the reads to compare.
    source.ClearCalls();
    Seek(eTraceSeekStart);
    EXPECT_EQ(router.Messages().size(), 2u);
    // The first number is the kind of seek passed to the source: the start first, then another
    // kind once the walk meets the next-buffer record. The end record stops the asking, so there
    // is no third call.
    EXPECT_EQ(source.Calls(), (std::vector<std::string>{"SeekReadTraceData 1 0 0 0", "SeekReadTraceData 6 0 0 0"}));
}

// A data source cuts its records at whole samples, not at packets: a packet
// (or an ASYNC) cut by a record's end goes on in the next record, in the same
// buffer or the next, and every message is routed whole wherever the cuts
// fall.
TEST_F(Stm2DecoderTest, APacketCutByARecordsEndGoesOnInTheNextRecord)
{
    // Every message has three plain items and a timestamped fourth, so a packet lost or read twice
    // at a cut changes the item list or the number of messages.
    StpNibbleWriter capture = Capture().Master8(0x41).Channel8(1);
    constexpr std::uint32_t kMessages = 40;
    for (std::uint32_t number = 0; number < kMessages; ++number) {
        for (unsigned byte = 0; byte < 3; ++byte) {
            capture.Data(1, (number >> (8 * byte)) & 0xFF, Form::kPlain);
        }
        capture.Data(1, number >> 24, Form::kTimestamp).Timestamp(4, 0x10 * (number + 1));
        if (number % 9 == 8) {
            // A fresh synchronisation after messages 8, 17, 26 and 35 lets cuts fall inside one in
            // mid-stream. The version packet resets master and channel, so both are written again.
            capture.Sync().Version(3).Master8(0x41).Channel8(1);
        }
    }
    const std::vector<std::uint8_t> nibbles = capture.nibbles();
    // Records of every length from 1 to 13 nibbles, two a buffer.
    StpRecordWriter buffer;
    std::size_t at = 0;
    // The length runs from 1 to 13 and starts over, which shifts the cuts against the packets from
    // round to round.
    for (std::size_t length = 1; at < nibbles.size(); length = length % 13 + 1) {
        const std::size_t end = std::min(nibbles.size(), at + length);
        buffer.Data(std::vector<std::uint8_t>(nibbles.begin() + static_cast<std::ptrdiff_t>(at),
                                              nibbles.begin() + static_cast<std::ptrdiff_t>(end)));
        at = end;
        // A buffer is handed over after each even length. As 13 is followed by 1, the records of
        // 13, 1 and 2 nibbles share a buffer. The second condition keeps the last buffer back, so
        // that it gets the end record and not a request for more.
        if (length % 2 == 0 && at < nibbles.size()) {
            source.AddBuffer(0, buffer.More().buffer());
            buffer = StpRecordWriter();
        }
    }
    source.AddBuffer(0, buffer.End().buffer());
    Seek(eTraceSeekStart);
    const auto messages = router.Messages();
    ASSERT_EQ(messages.size(), kMessages);
    for (std::uint32_t number = 0; number < kMessages; ++number) {
        SCOPED_TRACE(number);
        // Four items of one byte: the number, least significant byte first.
        EXPECT_EQ(std::vector<std::uint8_t>(messages[number].record.begin() + 4, messages[number].record.end()),
                  (std::vector<std::uint8_t>{8, 0, 0, 0, 1, static_cast<std::uint8_t>(number), 1,
                                             static_cast<std::uint8_t>(number >> 8), 1,
                                             static_cast<std::uint8_t>(number >> 16), 1,
                                             static_cast<std::uint8_t>(number >> 24)}));
    }
}

// The characteristic is read as hexadecimal, so "1a" is 1 * 16 + 10 = 26. A device without it and
// a name absent from the database both give 0, and that id is passed on to the source's Init.
TEST_F(Stm2DecoderTest, InitReadsTheAtbIdAndBindsTheDataSource)
{
    ChipIdLookupTesting::ChipIdDatabase chipIds;
    chipIds.AddDevice("CPU_A").SetCharacteristic("DEV_CHAR_ATB_ID", "1a");
    chipIds.AddDevice("CPU_B");
    CpuInfo withId;
    withId.chipIdLookup = &chipIds;
    for (const auto& [name, atbId] :
         std::vector<std::pair<std::string, std::uint32_t>>{{"CPU_A", 26}, {"CPU_B", 0}, {"CPU_C", 0}}) {
        SCOPED_TRACE(name);
        withId.cpuName = name;
        source.ClearCalls();
        decoder.Init(&source, &withId, 1);
        EXPECT_EQ(decoder.AtbId(), atbId);
        EXPECT_EQ(source.Calls(), std::vector<std::string>{"Init 4 " + std::to_string(atbId)});
    }
}

// Seeks to the end or to a position return without touching the source. A percentage is forwarded
// with its value, and as no buffer was added, only the end record is routed: the start record
// belongs to a read from the start.
TEST_F(Stm2DecoderTest, SeekKindsAndMissingRouter)
{
    source.ClearCalls();
    Seek(eTraceSeekEnd);
    Seek(eTraceSeekTPos);
    EXPECT_TRUE(source.Calls().empty());
    EXPECT_FALSE(outputReady);

    Seek(eTraceSeekPercentage, 40);
    EXPECT_EQ(source.Calls(), std::vector<std::string>{"SeekReadTraceData 4 40 0 0"});
    EXPECT_TRUE(router.ControlWords() == std::vector<std::uint64_t>{kStatusEndOfTrace});

    // This decoder has neither a router nor a data source. The missing router has to be the error
    // reported, so it must be noticed before the source is needed.
    CStm2Decoder unrouted(0x100);
    bool ready = false, end = false;
    try {
        unrouted.SeekRead(eTraceSeekStart, 0, TracePosition{}, 1, &outputSize, &output, &ready, &end);
        FAIL() << "no router must raise error 23";
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), "Trace Decoder: No STM router was configured. System not initialized.");
    }
}

// 65,536 distinct pairs (256 masters, 256 channels each), one data record a
// master, four masters a buffer. Each pair sends a timestamped item, then a
// plain and a timestamped one: two messages, or one where a wrapped buffer
// only opens the pair at the first.
std::vector<std::vector<std::uint8_t>> DistinctPairBuffers()
{
    constexpr int kMastersPerBuffer = 4;
    std::vector<std::vector<std::uint8_t>> buffers;
    StpRecordWriter buffer;
    for (int master = 0; master < 256; ++master) {
        // The records form one continuous stream, so only the first needs the synchronisation and
        // version. Later ones rely on the decoder keeping its state across records and buffers.
        StpNibbleWriter record = master == 0 ? Capture() : StpNibbleWriter();
        record.Master8(static_cast<std::uint8_t>(master));
        for (int i = 0; i < 256; ++i) {
            // Neighbouring masters use interleaved channels: master 0 has 0, 4, 8 up to 1020, and
            // master 3 has 3, 7, 11 up to 1023. Numbers above 255 need the 16-bit channel packet.
            record.Channel16(static_cast<std::uint16_t>(i * 4 + master % 4));
            record.Data(1, 1, Form::kTimestamp).Timestamp(2, 1);
            record.Data(1, 2, Form::kPlain).Data(1, 3, Form::kTimestamp).Timestamp(2, 2);
        }
        buffer.Data(record.nibbles());
        // Master 255 also ends a group of four, so the last buffer is stored here with the end
        // record and nothing is left over after the loop.
        if (master % kMastersPerBuffer == kMastersPerBuffer - 1) {
            master == 255 ? buffer.End() : buffer.More();
            buffers.push_back(buffer.buffer());
            buffer = StpRecordWriter();
        }
    }
    return buffers;
}

TEST_F(Stm2DecoderTest, MessageEntriesStayBoundedOverAStreamOfDistinctMastersAndChannels)
{
    const std::vector<std::vector<std::uint8_t>> buffers = DistinctPairBuffers();
    // Unwrapped, every pair routes two messages, 131072 in all. Wrapped, every pair routes its
    // second one and the 128 high masters with 256 channels each also route the first: 65536 +
    // 32768 = 98304.
    for (const auto& [wrapped, messageCount] : std::vector<std::pair<std::uint32_t, std::size_t>>{
             {0, 2 * 65536}, {1, 65536 + 128 * 256}}) {
        SCOPED_TRACE(wrapped ? "wrapped" : "not wrapped");
        DecoderTesting::MapConfigManager pairConfig;
        pairConfig.SetTraceProperty("STM_Buffer_Wrapped", Number(wrapped));
        DecoderTesting::ScriptedDataSource pairSource;
        for (const auto& buffer : buffers) pairSource.AddBuffer(0, buffer);
        DecoderTesting::RecordingRouter pairRouter;
        // Only the count of routed batches is checked, so the router need not hold more than a
        // hundred thousand of them per pass.
        pairRouter.KeepBatches(false);
        CStm2Decoder pairDecoder(0x100);
        pairDecoder.SetDeviceConfigManager(&pairConfig);
        pairDecoder.SetRouter(&pairRouter);
        pairDecoder.Init(&pairSource, &cpu, 1);
        std::size_t footprint = 0;
        for (int pass = 0; pass < 2; ++pass) {
            pairDecoder.SeekRead(eTraceSeekStart, 0, TracePosition{}, 100, &outputSize, &output, &outputReady,
                                 &endOfData);
            EXPECT_TRUE(endOfData);
            // The count runs on over both passes. An equal second share also proves that a read
            // from the start forgets which pairs were opened; otherwise the wrapped case would
            // route two messages for every pair.
            EXPECT_EQ(pairRouter.RoutedCount(), (pass + 1) * (messageCount + 2));  // and the start and end records
            // One message open at a time: one entry, used again and again.
            EXPECT_EQ(pairDecoder.Messages().Entries(), 1u);
            // The limit checked next, 64 KiB, equals one byte for each of the 65,536 pairs, so
            // keeping even a byte per pair would fail it.
            EXPECT_EQ(pairDecoder.Messages().MessagesWithData(), 0u);
            // A wrapped buffer keeps a bit a channel of the pairs met; nothing
            // else is kept for a pair once its message is routed.
            EXPECT_LT(pairDecoder.Messages().FootprintBytes(), 64u * 1024);
            if (pass == 1) {
                EXPECT_EQ(pairDecoder.Messages().FootprintBytes(), footprint);  // a second read adds nothing
            }
            footprint = pairDecoder.Messages().FootprintBytes();
        }
    }
}

// Messages cut short by an error leave by master and channel, in whatever
// order their pairs began; the table then holds entries for as many
// messages as were open at once, and none with data.
TEST_F(Stm2DecoderTest, ErrorsRouteOpenMessagesByMasterAndChannelWhateverOrderTheyBegan)
{
    StpNibbleWriter capture = Capture();
    // Masters go downwards and channels are shuffled, so the order of arrival differs from the
    // sorted order expected below. Nothing is timestamped, which leaves all 4 * 5 messages open.
    for (int master = 0x13; master >= 0x10; --master) {
        capture.Master8(static_cast<std::uint8_t>(master));
        for (int channel : {0x300, 7, 0x41, 0xFFFF, 0}) {
            capture.Channel16(static_cast<std::uint16_t>(channel)).Data(1, master ^ channel, Form::kPlain);
        }
    }
    // Master 0x12 is selected again so that the master error applies to it alone. The global error
    // then takes the other three.
    capture.Master8(0x12).MasterError(1).GlobalError(2);
    OneBuffer(capture.nibbles());
    Seek(eTraceSeekStart);
    std::vector<std::vector<std::uint8_t>> expected;
    for (int master : {0x12, 0x10, 0x11, 0x13}) {
        const std::uint8_t code = master == 0x12 ? 1 : 2;
        // Sorting goes by the full 16-bit channel although the record shows only its low byte:
        // 0x300 appears as 0 but comes after 0x41.
        for (int channel : {0, 7, 0x41, 0x300, 0xFFFF}) {
            expected.push_back({8, static_cast<std::uint8_t>(master), code, static_cast<std::uint8_t>(channel), 0, 2,
                                0, 0, 0, 1, static_cast<std::uint8_t>(master ^ channel)});
        }
        // A masterless record ends each group, after 0x12 for the master error and after 0x13, the
        // last master of the global one.
        if (master == 0x12 || master == 0x13) expected.push_back({9, 0xFF, code, 0xFF, 0, 0, 0, 0, 0});
    }
    std::vector<std::vector<std::uint8_t>> records;
    for (const auto& message : router.Messages()) records.push_back(message.record);
    EXPECT_EQ(records, expected);
    // Entries stay in the table for reuse after their data has left, so the count remains at the
    // peak of 20 open messages.
    EXPECT_EQ(decoder.Messages().Entries(), 20u);
    EXPECT_EQ(decoder.Messages().MessagesWithData(), 0u);
}

TEST_F(Stm2DecoderTest, SplitGrayMastersReadAsStoiDoes)
{
    decoder.SetSplitGrayMasters("3;17;300");
    EXPECT_EQ(decoder.SplitGrayMasters(), (std::vector<std::uint16_t>{3, 17, 300}));
    // The part after the last semicolon holds no number, for which std::stoi throws
    // invalid_argument. The list is empty afterwards: neither the earlier three masters nor the 3
    // before the semicolon remain.
    EXPECT_THROW(decoder.SetSplitGrayMasters("3;"), std::invalid_argument);
    EXPECT_TRUE(decoder.SplitGrayMasters().empty());
}

}  // namespace
