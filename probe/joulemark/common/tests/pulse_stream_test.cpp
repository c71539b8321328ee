// The decoder framework's header step over every record of the pulse
// stream, for the NoJM and the Fernhi decoder, delivered whole and a byte per
// read: the steps each record takes and the field bytes it leaves.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "decoder_testing.h"
#include "fernhi_decoder.h"
#include "nojm_decoder.h"

namespace {

using namespace Joulemark;
using namespace JoulemarkDecoderTesting;

using Fields = std::array<uint8_t, 8>;

// The steps the machine ran in order, the field bytes left once the stream has ended, and the
// lines the sink heard. One run gives all three, so a record's checks compare results of the same
// decoding.
struct Decoding {
    std::vector<int32_t> steps;
    Fields fields;
    Lines notifications;
};

// At 1000 Hz a tick is 1 ms.
constexpr uint32_t kFrequency = 1000;

Decoding DecodeNoJM(const Bytes& stream, uint32_t bytesPerRead)
{
    EndedStream source(stream);
    SampleSink sink;
    Observed<DecoderStateMachineNoJM> machine(bytesPerRead, kFrequency, &sink, &source.Buffer(), 0);
    machine.Run();
    return {machine.steps, machine.Fields(), sink.Lines()};
}

// A fresh Fernhi decoder skips energy samples: no notification comes of
// them.
Decoding DecodeFernhi(const Bytes& stream, uint32_t bytesPerRead)
{
    EndedStream source(stream);
    SampleSink sink;
    // No expected result rests on these calibration values, since a skipped energy sample gives
    // the sink no current.
    const std::vector<CalibrationPoint> points{{0, 0, 0, 0}, {1000, 1000000, 0, 0}};
    const std::vector<CalibrationSegment> segments{{1000, 0}};
    // The closing 75 is the value the over-current record's case expects back, as "OnOverCurrent
    // 75".
    Observed<DecoderStateMachineFernhi> machine(bytesPerRead, points, segments, std::vector<double>{0.1}, kFrequency,
                                                3300, &sink, &source.Buffer(), 0, 75);
    machine.Run();
    EXPECT_TRUE(sink.samples.empty());
    return {machine.steps, machine.Fields(), sink.Lines()};
}

// A heartbeat ends each record's stream, so that the record is whole and
// its last step runs.
constexpr uint8_t kHeartbeat = 0x40;
// The heartbeat's own two steps, the same whole or a byte per read because it is a single byte.
// They are added to each expected list.
const std::vector<int32_t> kHeartbeatSteps{0, 1};

TEST(PulseStreamHeaderStep, TakesEachRecordWholeOrByteByByteToTheSameFields)
{
    const auto nojm = DecodeNoJM;
    const auto fernhi = DecodeFernhi;
    // Each record has two lists of steps, since a field that is there whole can take one step
    // where single bytes take one each: the program counter's four bytes run step 9 in a whole
    // read, but 3, 4, 5 and 6 a byte at a time. The notifications and the fields have no such pair
    // and must agree for both.
    const struct {
        const char* record;
        Decoding (*decode)(const Bytes&, uint32_t);
        Bytes bytes;
        std::vector<int32_t> wholeSteps;
        std::vector<int32_t> byteSteps;
        // Bytes a case doesn't list are zero, so the places a record must not fill are checked
        // too. The upper digital word fills places 4 to 7 alone: aa bb cc dd there, read least
        // significant byte first, is 0xddccbbaa00000000, the 15982355516449882112 of its
        // notification.
        Fields fields;
        Lines notifications;
    } records[] = {
        {"configuration", nojm, {0x22, 0x80, 0xbb}, {0, 3, 4, 14}, {0, 3, 4, 14}, {0x80, 0xbb}, {}},
        {"heartbeat", nojm, {0x40}, {0, 1}, {0, 1}, {}, {}},
        {"program counter", nojm, {0x69, 5, 0x78, 0x56, 0x34, 0x12}, {0, 2, 9}, {0, 2, 3, 4, 5, 6},
         {0x78, 0x56, 0x34, 0x12}, {}},
        {"program counter and state", nojm,
         {0x65, 5, 0x78, 0x56, 0x34, 0x12, 3},
         {0, 2, 10, 13},
         {0, 2, 3, 4, 5, 6, 7, 13},
         {0x78, 0x56, 0x34, 0x12, 3},
         {"OnPcState 5 305419896 3"}},
        {"digital word", nojm,
         {0x71, 5, 8, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88},
         {0, 2, 3, 4, 23, 24, 21},
         {0, 2, 3, 4, 23, 3, 4, 5, 6, 7, 17, 18, 19, 21},
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88},
         {"OnDigitalWord 5 9833440827789222417"}},
        {"pause", nojm, {0xa0, 5}, {0, 2, 22}, {0, 2, 22}, {}, {"OnTriggerOff 5"}},
        {"upper digital word", nojm,
         {0xed, 0xaa, 0xbb, 0xcc, 0xdd},
         {0, 20, 21},
         {0, 7, 17, 18, 19, 21},
         {0, 0, 0, 0, 0xaa, 0xbb, 0xcc, 0xdd},
         {"OnDigitalWord 0 15982355516449882112"}},
        {"Fernhi configuration", fernhi, {0x20, 0x80, 0xbb}, {0, 3, 4, 14}, {0, 3, 4, 14}, {0x80, 0xbb}, {}},
        {"energy sample", fernhi, {0x70, 5, 0x34, 0x12}, {0, 2, 8, 11}, {0, 2, 3, 4, 11}, {0x34, 0x12}, {}},
        {"short energy sample", fernhi, {0x74, 5, 0x34}, {0, 2, 3, 11}, {0, 2, 3, 11}, {0x34}, {}},
        {"over-current", fernhi, {0x80}, {0, 15}, {0, 15}, {}, {"OnOverCurrent 75"}},
        {"Fernhi pause", fernhi, {0xa0, 5}, {0, 2, 22}, {0, 2, 22}, {}, {"OnTriggerOff 5"}},
    };
    for (const auto& r : records) {
        Bytes stream = r.bytes;
        stream.push_back(kHeartbeat);
        for (const uint32_t bytesPerRead : {DecoderStateMachine::kReadBlockBytes, 1u}) {
            const bool whole = bytesPerRead != 1;
            const Decoding decoding = r.decode(stream, bytesPerRead);
            std::vector<int32_t> steps = whole ? r.wholeSteps : r.byteSteps;
            steps.insert(steps.end(), kHeartbeatSteps.begin(), kHeartbeatSteps.end());
            EXPECT_EQ(decoding.steps, steps) << r.record << (whole ? ", whole" : ", a byte per read");
            EXPECT_EQ(decoding.notifications, r.notifications) << r.record << (whole ? ", whole" : ", a byte per read");
            // The fields are read after the heartbeat has run, so this holds only while a
            // heartbeat leaves the previous record's bytes in place.
            EXPECT_EQ(decoding.fields, r.fields) << r.record << (whole ? ", whole" : ", a byte per read");
        }
    }
}

}  // namespace
