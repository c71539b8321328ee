// The IDE-hosted library's sink: the records it hands a recording sink for
// each capture mode and sequence of notifications, their bytes, the
// conversions into the fields' widths, and the texts it reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "data_stream_wkb.h"
#include "host_testing/data_stream_host.h"

namespace {

using HostTesting::RecordingCallback;
using HostTesting::RecordingSink;
using HostTesting::SampleRecord;
using Joulemark::DataStreamWKB;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A record's fields; kind and length follow from the mode.
struct Expected {
    // Whole microseconds, from notifications given in milliseconds.
    uint64_t time;
    uint64_t digitalWord;
    // Current comes before voltage here, while OnEnergySample takes voltage first.
    int32_t current;
    int16_t voltage;
    int32_t energy;
};

// One scenario: the notifications to play into a fresh stream and the records the sink must then
// hold, in order.
struct RecordCase {
    const char* what;
    uint32_t captureMode;
    std::function<void(DataStreamWKB&)> notify;
    std::vector<Expected> records;
};

// A record goes out only when a notification with a later time arrives, so the last time in each
// case stays pending and appears in no expected list.
TEST(DataStreamWKB, SendsEachTimesRecordWhenALaterTimeComes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const RecordCase cases[] = {
        {"mode 0: an energy record", 0,
         [](DataStreamWKB& s) {
             // 1.5 ms becomes 1500 us; the sample at 2.0 only pushes it out.
             s.OnEnergySample(1.5, 3300, 1000000, 42);
             s.OnEnergySample(2.0, 3300, 1000000, 75);
         },
         {{1500, 0, 1000000, 3300, 42}}},
        {"the first notification sends nothing, nor does the pending one at the end", 2,
         [](DataStreamWKB& s) { s.OnEnergySample(1, 3300, 5, 6); }, {}},
        {"two notifications of one time merge", 2,
         [](DataStreamWKB& s) {
             // Both share time 1, so one record carries the energy values and the word 3 << 32 |
             // 0x1f0 = 0x3000001f0.
             s.OnEnergySample(1, 3300, 5, 6);
             s.OnPcState(1, 0x1f0, 3);
             s.OnEnergySample(2, 3300, 7, 8);
         },
         {{1000, 0x3000001f0, 5, 3300, 6}}},
        {"mode 1: state alone carries -1 three times", 1,
         [](DataStreamWKB& s) {
             // OnPc packs its address under a 1 in the upper half, giving 0x100002000;
             // OnDigitalWord passes its word through; OnPcState puts its last argument in the
             // upper half, so 7 and 2 give 0x200000007.
             s.OnPc(0.5, 0x2000);
             s.OnDigitalWord(1.0, 0x0123456789abcdef);
             s.OnPcState(1.25, 7, 2);
             s.OnPcState(1.5, 0, 0);
         },
         {{500, 0x100002000, -1, -1, -1}, {1000, 0x0123456789abcdef, -1, -1, -1}, {1250, 0x200000007, -1, -1, -1}}},
        {"a field no notification refreshes carries its last value", 2,
         [](DataStreamWKB& s) {
             // The record of time 2 repeats the energy values of time 1, and that of time 3
             // repeats the word 0x100000030 set at time 2.
             s.OnEnergySample(1, 3300, 10, 20);
             s.OnPc(2, 0x30);
             s.OnEnergySample(3, 3290, 11, 21);
             s.OnEnergySample(4, 3280, 12, 22);
         },
         {{1000, 0, 10, 3300, 20}, {2000, 0x100000030, 10, 3300, 20}, {3000, 0x100000030, 11, 3290, 21}}},
        {"times truncate, and keep their low 56 bits", 0,
         [](DataStreamWKB& s) {
             s.OnEnergySample(0.0015999, 1, 1, 1);
             // 2^56 + 64 us.
             s.OnEnergySample(72057594037928.0, 1, 1, 1);
             // 1e19 us, above 2^63: converted as unsigned.
             s.OnEnergySample(1e16, 1, 1, 1);
             // Beyond 64 bits: pinned to all ones.
             s.OnEnergySample(1e17, 1, 1, 1);
             // Pinned, this time equals the one before, yet that record must go out: times have to
             // be compared before conversion.
             s.OnEnergySample(1e18, 1, 1, 1);
         },
         {{1, 0, 1, 1, 1}, {64, 0, 1, 1, 1}, {0xC7230489E80000, 0, 1, 1, 1}, {0xFFFFFFFFFFFFFF, 0, 1, 1, 1}}},
        {"values truncate toward zero and keep their field's low bits", 0,
         [nan](DataStreamWKB& s) {
             // Cut, not rounded: 3300.7 gives 3300 and -0.5 gives 0. At time 3, 40000 - 65536
             // gives -25536.
             s.OnEnergySample(1, 3300.7, 1234.9, -0.5);
             s.OnEnergySample(2, -3300.7, -1234.9, 0.99);
             // 40000 mV, 3e9 nA, -5e9: wrapped into 16 and 32 bits.
             s.OnEnergySample(3, 40000, 3e9, -5e9);
             // Beyond 64 bits pinned first; NaN is 0.
             s.OnEnergySample(4, 1e300, -1e300, nan);
             // Pushes out time 4: 1e300 pins to the largest signed 64-bit value, whose low 16 bits
             // read as -1, and -1e300 to the smallest, whose low 32 bits are 0.
             s.OnEnergySample(5, 0, 0, 0);
         },
         {{1000, 0, 1234, 3300, 0},
          {2000, 0, -1234, -3300, 0},
          {3000, 0, -1294967296, -25536, -705032704},
          {4000, 0, 0, -1, 0}}},
        {"a reset drops the pending record and keeps the digital word", 2,
         [](DataStreamWKB& s) {
             // The record of time 1 is lost, but its word 0x100000010 turns up in the record of
             // time 2.
             s.OnPc(1, 0x10);
             s.Reset();
             s.OnEnergySample(2, 3300, 5, 6);
             s.OnEnergySample(3, 3300, 5, 6);
         },
         {{2000, 0x100000010, 5, 3300, 6}}},
        {"a reset brings the energy values back to -1", 2,
         [](DataStreamWKB& s) {
             // The digital word alone follows, so -1 shows that 5, 3300 and 6 were forgotten.
             s.OnEnergySample(1, 3300, 5, 6);
             s.Reset();
             s.OnDigitalWord(2, 9);
             s.OnDigitalWord(3, 9);
         },
         {{2000, 9, -1, -1, -1}}},
    };
    for (const RecordCase& c : cases) {
        RecordingSink sink;
        RecordingCallback callback;
        DataStreamWKB stream(&sink, &callback, c.captureMode);
        c.notify(stream);
        const std::vector<std::vector<uint8_t>> records = sink.Records();
        // Stops the test on a mismatch, since the loop below indexes c.records by the sink's
        // count.
        ASSERT_EQ(records.size(), c.records.size()) << c.what;
        for (std::size_t index = 0; index < records.size(); ++index) {
            const SampleRecord record = HostTesting::ReadSampleRecord(records[index]);
            const Expected& expected = c.records[index];
            // Kind takes 1 byte, time 7, current 4, voltage 2 and energy 4, which makes 18; the
            // digital word adds 8.
            EXPECT_EQ(records[index].size(), c.captureMode == 0 ? 18u : 26u) << c.what;
            EXPECT_EQ(record.kind, c.captureMode == 0 ? 8 : 7) << c.what;
            EXPECT_EQ(record.time, expected.time) << c.what << ", record " << index;
            EXPECT_EQ(record.digitalWord, expected.digitalWord) << c.what << ", record " << index;
            EXPECT_EQ(record.current, expected.current) << c.what << ", record " << index;
            EXPECT_EQ(record.voltage, expected.voltage) << c.what << ", record " << index;
            EXPECT_EQ(record.energy, expected.energy) << c.what << ", record " << index;
        }
        EXPECT_THAT(callback.Texts(), IsEmpty()) << c.what;
    }
}

// Compares whole records byte by byte, so a moved or resized field shows without relying on
// ReadSampleRecord.
TEST(DataStreamWKB, PacksItsRecordsLittleEndian)
{
    RecordingSink sink;
    DataStreamWKB energy(&sink, nullptr, 0);
    energy.OnEnergySample(1.5, 3300, 1000000, 42);
    energy.OnEnergySample(2, 0, 0, 0);
    DataStreamWKB state(&sink, nullptr, 2);
    state.OnEnergySample(1, 3300, 5, -2);
    state.OnPcState(1, 0x1f0, 3);
    state.OnEnergySample(2, 0, 0, 0);
    // 1500 is 0x05DC, sent as DC 05; 3300 is 0x0CE4, sent as E4 0C; the energy -2 becomes FE FF FF
    // FF.
    EXPECT_THAT(sink.Records(),
                ElementsAre(std::vector<uint8_t>{8, 0xDC, 0x05, 0, 0, 0, 0, 0, 0x40, 0x42, 0x0F, 0x00, 0xE4, 0x0C, 42,
                                                 0, 0, 0},
                            std::vector<uint8_t>{7,    0xE8, 0x03, 0, 0,    0, 0,    0,    0xF0, 0x01, 0,    0,    3,
                                                 0,    0,    0,    5, 0,    0, 0,    0xE4, 0x0C, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(DataStreamWKB, ReportsOverCurrentAndBadData)
{
    RecordingSink sink;
    RecordingCallback callback;
    DataStreamWKB stream(&sink, &callback, 0);
    stream.OnOverCurrent(100);
    // A limit of 0 leaves the figure in brackets out of the text.
    stream.OnOverCurrent(0);
    stream.OnBadData();
    // Neither this nor the trigger-off makes a text or a record.
    stream.Configure(0, 0);
    stream.OnTriggerOff(5);
    EXPECT_THAT(callback.Texts(),
                ElementsAre("Joulemark was stopped. Target current exceeded the maximum current (100mA) supported by "
                            "Joulemark.",
                            "Joulemark was stopped. Target current exceeded the maximum current supported by Joulemark.",
                            "Bad joulemark data was detected in the trace stream."));
    EXPECT_THAT(sink.Records(), IsEmpty());

    // Without a callback the texts go nowhere.
    DataStreamWKB silent(&sink, nullptr, 0);
    silent.OnOverCurrent(75);
    silent.OnBadData();
}

}  // namespace
