// The RFLO decoder over packet streams made here: the conversion of ADC
// readings (two's complement, the two segments, the carry), the dropped
// first 256 samples, time and energy, digital and mixed packets, packets
// split across reads, the debug log, bad data and the lists it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decoder_testing.h"
#include "decoders.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "rflo_decoder.h"

namespace {

using namespace Joulemark;
using namespace JoulemarkDecoderTesting;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A reading r is 1000 r nA up to 1000 and 2000 r nA above it.
const std::vector<CalibrationPoint> kPoints{{0, 0, 0, 0}, {1000, 1000000, 0, 0}, {2000, 3000000, 0, 0}};
// Slope first, then the reading the segment starts at. Segment 1's start only selects the slope;
// the offset taken off a reading is segment 0's start in both segments, here 0, so a reading of
// 1001 gives 2000 x 1001 = 2002000 nA.
const std::vector<CalibrationSegment> kSegments{{1000, 0}, {2000, 1000}};
// The word a mixed packet's samples are paired with before the stream has brought one.
constexpr uint64_t kAllOnes = ~uint64_t{0};

// A reading as its 24 bits.
uint32_t Raw(int32_t reading)
{
    // Keeps the low 24 bits of the two's complement form: -2 becomes 0xFFFFFE, which the decoder
    // has to sign-extend again.
    return static_cast<uint32_t>(reading) & 0xFFFFFF;
}

// The header's top three bits are the packet type and the low bits the subtype: 0x21 is type 1,
// subtype 1. The rate is in digital words per millisecond, so 4 puts the words 0.25 ms apart.
Bytes Configuration(uint16_t digitalRate)
{
    Bytes packet{0x21};
    AppendLittleEndian(packet, digitalRate, 2);
    return packet;
}

// Analog records of 24-bit readings, most significant byte first, status 0.
Bytes Records(const std::vector<uint32_t>& raw)
{
    Bytes records;
    for (uint32_t reading : raw) {
        // The reading's byte order is the reverse of that of the lengths and the digital words:
        // 0x7fffff goes out as 7f ff ff 00, the last byte being the status.
        records.insert(records.end(), {static_cast<uint8_t>(reading >> 16), static_cast<uint8_t>(reading >> 8),
                                       static_cast<uint8_t>(reading), 0});
    }
    return records;
}

Bytes Words(const std::vector<uint64_t>& words)
{
    Bytes records;
    for (uint64_t word : words) {
        AppendLittleEndian(records, word, 8);
    }
    return records;
}

// The lengths count bytes, not records, and come from the payloads themselves, so a payload of an
// odd size still has a matching length. A digital packet has one length, the other kinds two,
// analog before digital even when one is zero: Analog(1, {5}) is 60 01 04 00 00 00 00 00 05 00.
// Two bytes hold a length up to 65535, which is 16383 analog records.
Bytes Packet(uint8_t header, int8_t sequence, const Bytes& analog, const Bytes& digital)
{
    Bytes packet{header, static_cast<uint8_t>(sequence)};
    if (header == 0x61) {
        AppendLittleEndian(packet, digital.size(), 2);
    } else {
        AppendLittleEndian(packet, analog.size(), 2);
        AppendLittleEndian(packet, digital.size(), 2);
    }
    return Joined({packet, analog, digital});
}

Bytes Analog(int8_t sequence, const std::vector<uint32_t>& raw)
{
    return Packet(0x60, sequence, Records(raw), {});
}

Bytes Digital(int8_t sequence, const std::vector<uint64_t>& words)
{
    return Packet(0x61, sequence, {}, Words(words));
}

Bytes Mixed(int8_t sequence, const std::vector<uint32_t>& raw, const std::vector<uint64_t>& words)
{
    return Packet(0x62, sequence, Records(raw), Words(words));
}

Bytes Pause(int8_t sequence)
{
    return {0xa0, static_cast<uint8_t>(sequence)};
}

// A single byte: unlike the pause, it has no sequence number.
const Bytes kOverCurrent{0x80};

// count readings raw, then those of the tail.
std::vector<uint32_t> Repeated(std::size_t count, uint32_t raw, std::initializer_list<uint32_t> tail = {})
{
    std::vector<uint32_t> readings(count, raw);
    readings.insert(readings.end(), tail);
    return readings;
}

// The configuration and the samples the decoder drops at the start.
Bytes Start(uint16_t digitalRate = 1)
{
    // Dropped readings still add to the carry, so these are zeros: the first reading after Start()
    // is converted as it stands. Dropped samples take no time either, which puts that reading at
    // 1/256 ms.
    return Joined({Configuration(digitalRate), Analog(0, Repeated(256, 0))});
}

// What the sink hears from an RFLO decoder over the whole stream.
SampleSink Decode(const Bytes& stream, uint32_t supplyVoltage = 0,
                  const std::vector<CalibrationSegment>& segments = kSegments, uint32_t digital = 0)
{
    EndedStream source(stream);
    SampleSink sink;
    // Declared after the stream and the sink, so that it is destroyed before them: it was given
    // pointers to both.
    std::unique_ptr<IJoulemark_Decoder> decoder(
        CreateRFLODecoder(kPoints, segments, 48000, supplyVoltage, &sink, &source.Buffer(), digital));
    EXPECT_NE(decoder, nullptr);
    if (decoder != nullptr) {
        // The sink is complete only once the decoder has finished, so the wait comes before it is
        // handed back.
        EXPECT_EQ(decoder->Wait(), 0);
    }
    return sink;
}

std::vector<double> Currents(const SampleSink& sink)
{
    std::vector<double> currents;
    for (const EnergySample& sample : sink.samples) {
        currents.push_back(sample.current);
    }
    return currents;
}

TEST(RFLOConversion, TurnsReadingsIntoCurrentsThroughTheSegmentsAndTheCarry)
{
    const struct {
        const char* stream;
        // In the first case segment 0 starts one below the lowest reading, so -8388608 becomes 1
        // and 8388607 becomes 16777216 without a carry, and segment 1 starts beyond the 24-bit
        // range. In the second the start of 10 comes off both readings: 990 x 1000 = 990000 and
        // 991 x 2000 = 1982000.
        std::vector<CalibrationSegment> segments;
        Bytes packets;
        // A reading below zero gives a current of 0 and its amount is owed by the next positive
        // one: after -2 and -1, a 5 counts as 5 - 3 = 2, which is 2000 nA, and the 4 behind it is
        // whole again.
        std::vector<double> currents;
    } cases[] = {
        {"24-bit readings at both ends", {{1, -8388609}, {0, 1e9}}, Analog(1, {0x800000, 0x7fffff}), {1, 16777216}},
        {"at segment 1's start segment 0's slope, above it segment 1's, both from segment 0's start",
         {{1000, 10}, {2000, 1000}},
         Analog(1, {1000, 1001}),
         {990000, 1982000}},
        {"readings below zero carried into the next positive one", kSegments, Analog(1, {Raw(-2), Raw(-1), 5, 4}),
         {0, 0, 2000, 4000}},
        {"the carry across packets", kSegments, Joined({Analog(1, {Raw(-3)}), Analog(2, {5})}), {0, 2000}},
        {"a pause clears the carry", kSegments, Joined({Analog(1, {Raw(-2)}), Pause(2), Analog(3, {5})}), {0, 5000}},
    };
    for (const auto& c : cases) {
        // A pause in place of the dropped samples, whose readings would leave
        // a carry.
        const SampleSink sink = Decode(Joined({Configuration(1), Pause(0), c.packets}), 0, c.segments);
        EXPECT_EQ(Currents(sink), c.currents) << c.stream;
    }

    // Each sample 1/256 ms and (V / 1000) x (c / 1000) x 3.90625e-6 x 10 of
    // energy, multiplied in that order.
    const SampleSink sink = Decode(Joined({Start(), Analog(1, {1000, 1000})}), 3300);
    ASSERT_EQ(sink.samples.size(), 2u);
    // The samples are compared for exact equality, so another order of the factors could fail by a
    // rounding in the last bit. The value is about 0.1289.
    const double energy = 3300 / 1000.0 * (1000000 / 1000.0) * 3.90625e-6 * 10;
    EXPECT_EQ(sink.samples[0].time, 0.00390625);
    EXPECT_EQ(sink.samples[0].voltage, 3300);
    EXPECT_EQ(sink.samples[0].energy, energy);
    EXPECT_EQ(sink.samples[1].time, 0.0078125);
    // Energy is a running total, not the share of one sample.
    EXPECT_EQ(sink.samples[1].energy, energy + energy);
}

TEST(RFLOPackets, DropTheFirstSamplesAndKeepTimeAcrossPacketsPausesAndConfigurations)
{
    const struct {
        const char* stream;
        Bytes bytes;
        // Each sample's time is that of its end, 1/256 ms after the time reached, and a pause adds
        // 1 ms. At digital rate 4 three words from 0.0078125 on move time by 0.75 ms to 0.7578125,
        // so the next sample comes at 0.76171875. In the case of the kept carry 200 + 1 + 55
        // readings make up the 256 dropped, and the 10 then pays the -3 among them: 7000 nA.
        Lines lines;
    } cases[] = {
        {"the first 256 samples dropped across packets",
         Joined({Configuration(1), Analog(0, Repeated(200, 1)), Analog(1, Repeated(56, 1, {2, 3}))}),
         {"OnEnergySample 0.00390625 0 2000 0", "OnEnergySample 0.0078125 0 3000 0"}},
        {"a pause before the 256th sample ends the dropping",
         Joined({Configuration(1), Analog(0, Repeated(100, 1)), Pause(1), Analog(2, {2})}),
         {"OnTriggerOff 1", "OnEnergySample 1.00391 0 2000 0"}},
        {"a digital packet's words at the time reached, then a period each",
         Joined({Start(4), Analog(1, {1, 1}), Digital(2, {10, 11, 12}), Analog(3, {2})}),
         {"OnEnergySample 0.00390625 0 1000 0", "OnEnergySample 0.0078125 0 1000 0", "OnDigitalWord 0.0078125 10",
          "OnDigitalWord 0.257812 11", "OnDigitalWord 0.507812 12", "OnEnergySample 0.761719 0 2000 0"}},
        {"a configuration restarts time",
         Joined({Start(), Analog(1, {1}), Configuration(1), Analog(2, {2})}),
         {"OnEnergySample 0.00390625 0 1000 0", "OnEnergySample 0.00390625 0 2000 0"}},
        {"a configuration keeps the carry and the samples still to drop",
         Joined({Configuration(1), Analog(0, Repeated(200, 0)), Analog(1, {Raw(-3)}), Configuration(1),
                 Analog(2, Repeated(55, 0, {10}))}),
         {"OnEnergySample 0.00390625 0 7000 0"}},
        {"an over-current reports no limit", Joined({Start(), kOverCurrent, Analog(1, {1})}),
         {"OnOverCurrent 0", "OnEnergySample 0.00390625 0 1000 0"}},
        {"a packet cut by the end of the stream", [] {
             Bytes bytes = Joined({Start(), Analog(1, {1, 2})});
             // Only the last status byte is gone, yet the complete first reading isn't told
             // either: a packet's samples come once the packet is whole.
             bytes.pop_back();
             return bytes;
         }(),
         {}},
    };
    for (const auto& c : cases) {
        // Configure is heard once, ahead of everything else, and not again for a later
        // configuration packet. Its arguments don't follow the packet's digital rate: Start(4)
        // gives the same line.
        Lines expected{"Configure 1 0"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(Decode(c.bytes).Lines(), expected) << c.stream;
    }
}

TEST(RFLOPackets, PairMixedSamplesWithTheirWords)
{
    // Samples divided by words gives the samples that share a word, at least one: 8 over 2 is 4
    // each, while 2 samples with 4 words take 20 and 21 and leave 22 and 23 untold. A packet
    // without samples doesn't change the last word, which is why the fourth packet still gets 11.
    const SampleSink sink = Decode(Joined({
        Start(),
        Mixed(1, Repeated(8, 1), {}),              // the last word: all ones before any
        Mixed(2, Repeated(8, 2), {10, 11}),        // 4 samples a word
        Mixed(3, {}, {12, 13}),                    // nothing, the last word stays
        Mixed(4, Repeated(2, 3), {}),              // the last word: 11
        Mixed(5, Repeated(2, 4), {20, 21, 22, 23}) // more words than samples: a word each
    }));
    std::vector<uint64_t> words;
    for (std::size_t index = 0; index < sink.words.size(); ++index) {
        words.push_back(sink.words[index].second);
        // Checked before the index is used on the samples, so that a surplus word ends the test
        // instead of reading past them.
        ASSERT_LT(index, sink.samples.size());
        EXPECT_EQ(sink.words[index].first, sink.samples[index].time) << "a word with each sample";
    }
    const std::vector<uint64_t> expected{kAllOnes, kAllOnes, kAllOnes, kAllOnes, kAllOnes, kAllOnes, kAllOnes,
                                         kAllOnes, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 20, 21};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(sink.samples.size(), 20u);
}

TEST(RFLOPackets, DecodeAlikeWhateverTheReadsCutThem)
{
    // The packets cover the different lengths and kinds of payload, a carry, a change of digital
    // rate, and sequence numbers at the negative end of the signed byte.
    const Bytes stream = Joined({Start(2), Analog(1, {1, Raw(-7), 9}), Digital(2, {0x1122334455667788, 5}),
                                 Mixed(3, {4, 5, 6, 7}, {30, 31}), Configuration(3), Pause(4), kOverCurrent,
                                 Mixed(-128, {8}, {}), Pause(-127)});
    const auto decode = [&](uint32_t bytesPerRead) {
        EndedStream source(stream);
        SampleSink sink;
        Observed<DecoderStateMachineRFLO> machine(bytesPerRead, kPoints, kSegments, 3300, &sink, &source.Buffer(), 0);
        machine.Run();
        return sink.Lines();
    };
    const Lines whole = decode(DecoderStateMachine::kReadBlockBytes);
    // Without a count of its own, the comparison below would also hold for decodings that hear
    // nothing.
    EXPECT_EQ(whole.size(), 18u);
    // Apart from 1 and 2 these sizes divide neither a 4-byte record nor an 8-byte word, so the
    // cuts shift through headers, lengths and payloads.
    for (const uint32_t bytesPerRead : {1u, 2u, 3u, 5u, 7u, 13u}) {
        EXPECT_EQ(decode(bytesPerRead), whole) << bytesPerRead << " bytes a read";
    }
}

TEST(RFLOPackets, EndAtBadData)
{
    // A good packet whose sample would add a line if decoding went on past the fault.
    const Bytes after = Analog(9, {1});
    const struct {
        const char* stream;
        // The first four fail by their header alone. The others have a good header and a length
        // that matches the payload, but end inside a record or a word: 6 bytes are one and a half
        // records, 12 one and a half words, and 4 half a word.
        Bytes bytes;
    } faults[] = {
        {"type 0", {0x00}},
        {"type 6", {0xc1}},
        {"type 1, subtype 0", {0x20, 1, 0}},
        {"type 3, subtype 3", {0x63, 1, 4, 0, 0, 0}},
        {"analog bytes not a multiple of 4", Packet(0x60, 1, Bytes(6, 0), {})},
        {"digital bytes not a multiple of 8", Packet(0x61, 1, {}, Bytes(12, 0))},
        {"mixed digital bytes not a multiple of 8", Packet(0x62, 1, Records({1}), Bytes(4, 0))},
    };
    for (const auto& f : faults) {
        // Nothing after the fault is decoded.
        EXPECT_THAT(Decode(Joined({Start(), f.bytes, after})).Lines(), ElementsAre("Configure 1 0", "OnBadData"))
            << f.stream;
    }
}

TEST(RFLODecoder, LogsItsCalibrationAndTheDecoding)
{
    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    const std::string log = folder / "decoder.log";
    // Set before Decode makes the decoder, whose log goes to the file named here.
    environment.Set("JM_LOG_FILE", log);
    // Bits 54 and 36 set: with digital setting 1 the program counter 0x1000002.
    const Bytes stream = Joined({Configuration(1), Pause(0), {0x60, 1, 4, 0, 0, 0, 0xff, 0xff, 0xff, 0x5a},
                                 Digital(2, {0x0040001000000000}), kOverCurrent, {0xc0}});
    EXPECT_THAT(Decode(stream, 3300, kSegments, 1).Lines(),
                ElementsAre("Configure 1 1", "OnTriggerOff 1", "OnEnergySample 1.00391 3300 0 0",
                            "OnDigitalWord 1.00391 18014467228958720", "OnOverCurrent 0", "OnBadData"));
    // Log and sink give different times for the same event: the log has the time before it, 0 for
    // the pause and 1 for the sample, where the sink hears 1 and 1.00391. The reading ffffff shows
    // as -1 with a current of 0, since it is only carried.
    EXPECT_EQ(QxTesting::ReadFile(log),
              "Point ADC Value,currentNA\n0,0\n1000,1e+06\n2000,3e+06\n"
              "Line offset,Slope\n0,1000\n1000,2000\n"
              "RFLO Config. Samp freq 1\n"
              "Time,Seq_num,Raw data,Status,ADC(decimal),Offset adjusted ADC,current(NA)\n"
              "0,Paused\n"
              "1,1,ffffff,5a,-1,-1,0\n"
              "1.00391,2,Dig,40001000000000,PC,1000002\n"
              "\n OVERCURRENT!!!\n"
              "BAD DATA\n");
}

TEST(RFLODecoder, IsNotMadeWithoutTwoSegmentsASinkOrABuffer)
{
    QxTesting::TemporaryFolder folder;
    TraceBuffer buffer(folder / "trace", "bin");
    SampleSink sink;
    EXPECT_EQ(CreateRFLODecoder(kPoints, {kSegments[0]}, 0, 3300, &sink, &buffer, 0), nullptr);
    EXPECT_EQ(CreateRFLODecoder(kPoints, {}, 0, 3300, &sink, &buffer, 0), nullptr);
    EXPECT_EQ(CreateRFLODecoder(kPoints, kSegments, 0, 3300, nullptr, &buffer, 0), nullptr);
    EXPECT_EQ(CreateRFLODecoder(kPoints, kSegments, 0, 3300, &sink, nullptr, 0), nullptr);
    // A refused decoder leaves the sink alone: not even the Configure line is heard.
    EXPECT_THAT(sink.Lines(), ElementsAre());
    buffer.MarkEnd();
}

}  // namespace
