// The calibration records, a channel's sample buffers and pin copy, and the
// transition scanners.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cal_records.h"
#include "capture_failure.h"
#include "front_end_fixture.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ChannelUnderTest;
using CaptureTesting::LoggingTransmitter;

using RecordsTest = CaptureTesting::FrontEndTest;

// Before allocSelf() both records are empty. After it they cover 8 lines although numPins is 2,
// while sample buffers exist only for the lines in use.
TEST_F(RecordsTest, BuffersAndRecordsOfAnOpenedChannelStartUnset)
{
    LoggingTransmitter transmitter;
    ChannelUnderTest channel(frontEnd_, &transmitter);
    EXPECT_EQ(channel.cal.count, 0u);
    EXPECT_EQ(channel.metrics.count, 0u);
    channel.setProperty("numPins", "2");
    channel.wordsPerLine = 512;
    channel.allocSelf();
    ASSERT_EQ(channel.cal.count, 8u);
    ASSERT_EQ(channel.metrics.count, 8u);
    for (const ProcCal& proc : channel.cal.procs) {
        // The fields are compared as one vector so that a mismatch prints them all. Pin and enable
        // start at 0, the other five at kUnset.
        EXPECT_EQ(std::vector<int32_t>({proc.rcvrpin, proc.filter, proc.plateau, proc.debounce, proc.delay,
                                        proc.stretch, proc.enable}),
                  std::vector<int32_t>({0, kUnset, kUnset, kUnset, kUnset, kUnset, 0}));
    }
    for (const ProcMetrics& proc : channel.metrics.procs) {
        // The largest signed 32-bit value marks a margin not yet measured, so a real margin
        // compares lower.
        EXPECT_EQ(proc.marginBefore, 2147483647u);
        EXPECT_EQ(proc.marginAfter, 2147483647u);
        EXPECT_EQ(proc.edges, 0u);
    }
    for (uint32_t line = 0; line < 8; ++line) {
        EXPECT_EQ(channel.lineSampleBuffer(line) != nullptr, line < 3) << line;
    }
    EXPECT_EQ(channel.lineSampleBuffer(8), nullptr);
}

TEST_F(RecordsTest, SetupPinsEnablesTheLinesInUseAndParksTheOthersOnTheClockPin)
{
    LoggingTransmitter transmitter;
    ChannelUnderTest channel(frontEnd_, &transmitter);
    // Pins 0, 2, 1: the clock on receiver pin 4, data lines 1 and 2 on 5 and 2.
    channel.setProperty("pinMap", "0,2,1");
    ASSERT_TRUE(channel.mapPins());
    ASSERT_EQ(channel.rcvrPins, (std::vector<uint32_t>{4, 5, 2}));
    Cal cal;
    cal.count = 8;
    // Set beforehand to show that setupPins() keeps a tuning value already present on a line in
    // use.
    cal.procs[1].delay = 9;
    channel.setupPins(cal);
    for (uint32_t line = 0; line < 8; ++line) {
        const ProcCal& proc = cal.procs[line];
        SCOPED_TRACE(line);
        if (line < 3) {
            EXPECT_EQ(proc.rcvrpin, (std::vector<int32_t>{4, 5, 2}[line]));
            EXPECT_EQ(proc.enable, 1);
            EXPECT_EQ(proc.delay, line == 1 ? 9 : kUnset);
            EXPECT_EQ(proc.filter, kUnset);
        } else {
            EXPECT_EQ(std::vector<int32_t>({proc.rcvrpin, proc.filter, proc.plateau, proc.debounce, proc.delay,
                                            proc.stretch, proc.enable}),
                      std::vector<int32_t>({4, 0, 0, 0, 0, 0, 0}));
        }
    }

    // A channel whose lines have no receiver pins is refused.
    ChannelUnderTest unmapped(frontEnd_, &transmitter);
    // One data pin is announced, but no pin map is given.
    unmapped.setProperty("numPins", "1");
    CaptureTesting::ExpectFailure([&] { unmapped.setupPins(cal); }, Exception::eCONFIG,
                                  "invalid pin settings, a pin map of one pin per line is required");
}

TEST(CalRecords, CopiesTakeCountEntriesAndManualDefaultsFillThem)
{
    Cal source;
    source.count = 2;
    source.procs[0].delay = 5;
    source.procs[1].filter = 3;
    source.procs[2].delay = 7;
    Cal copy;
    // Entry 2 lies past the source's count of 2, so the assignment must leave this 1 alone and not
    // bring over the source's 7.
    copy.procs[2].delay = 1;
    copy = source;
    EXPECT_EQ(copy.count, 2u);
    EXPECT_EQ(copy.procs[0].delay, 5);
    EXPECT_EQ(copy.procs[1].filter, 3);
    EXPECT_EQ(copy.procs[2].delay, 1);

    copy.procs[0].rcvrpin = 6;
    copy.procs[0].enable = 1;
    // The defaults replace tuning values, so the delay of 5 becomes 0, but they keep the pin and
    // the enable. Entry 2, past the count, stays unset.
    copy.setManualDefaults();
    EXPECT_EQ(std::vector<int32_t>({copy.procs[0].rcvrpin, copy.procs[0].filter, copy.procs[0].plateau,
                                    copy.procs[0].debounce, copy.procs[0].delay, copy.procs[0].stretch,
                                    copy.procs[0].enable}),
              std::vector<int32_t>({6, 7, 3, 4, 0, 0, 1}));
    EXPECT_EQ(copy.procs[2].filter, kUnset);

    // Metrics copy by the same rule: with a count of 1, the 13 edges of entry 1 stay behind.
    Metrics measured;
    measured.count = 1;
    measured.procs[0].edges = 12;
    measured.procs[0].corr[64] = 0.5;
    measured.procs[1].edges = 13;
    Metrics metricsCopy;
    metricsCopy = measured;
    EXPECT_EQ(metricsCopy.count, 1u);
    EXPECT_EQ(metricsCopy.procs[0].edges, 12u);
    EXPECT_EQ(metricsCopy.procs[0].corr[64], 0.5);
    EXPECT_EQ(metricsCopy.procs[1].edges, 0u);
}

TEST(CalRecords, PlateauCodesAndFifoStates)
{
    // Code 3 gives the same plateau as code 0.
    const int32_t plateaus[] = {3, 5, 7, 3};
    for (uint32_t code = 0; code < 4; ++code) {
        EXPECT_EQ(plateauFromCode(code), plateaus[code]) << code;
    }

    OvsStats stats(2);
    // Entries not yet filled in make neither answer true.
    EXPECT_FALSE(stats.allEmpty());
    EXPECT_FALSE(stats.allFull());
    stats.entries[0] = {0, 1, 0};
    stats.entries[1] = {1, 1, 0};
    // Lines past the count do not matter.
    stats.entries[2] = {0, 0, 5};
    EXPECT_TRUE(stats.allEmpty());
    EXPECT_TRUE(stats.allFull());
    // One counted line with a count of 3 and its full flag cleared is enough to turn both answers
    // false.
    stats.entries[1].count = 3;
    stats.entries[1].full = 0;
    EXPECT_FALSE(stats.allEmpty());
    EXPECT_FALSE(stats.allFull());
}

// A line of 512 words, all 0 but the words given.
std::vector<uint16_t> Line(std::vector<std::pair<uint32_t, uint16_t>> words)
{
    // Indexes are not checked and must stay below 512.
    std::vector<uint16_t> line(512, 0);
    for (const auto& [index, value] : words) {
        line[index] = value;
    }
    return line;
}

// The scanners move word and bit to the first sample after a level change and return 1 for a rise
// or -1 for a fall; on 0 the position stays as it was. A sample's number is word * 16 + bit, so
// 8192 ends a full line. An end of 8190 covers 8190 / 16 = 511 whole words, which leaves word 511
// unscanned.
TEST(TransitionScanners, StepAsTheSamplesGo)
{
    enum Direction { kNext, kPrevious };
    const struct {
        const char* name;
        std::vector<uint16_t> words;
        Direction direction;
        uint32_t word, bit, end;
        int found;
        uint32_t foundWord, foundBit;
    } cases[] = {
        {"rising at word 1 bit 0", Line({{1, 0x0001}}), kNext, 0, 0, 8192, 1, 1, 0},
        {"then falling at bit 1", Line({{1, 0x0001}}), kNext, 1, 0, 8192, -1, 1, 1},
        {"back to the rise", Line({{1, 0x0001}}), kPrevious, 1, 1, 0, 1, 1, 0},
        {"back from sample 0", Line({{0, 0x0001}}), kPrevious, 0, 0, 0, 0, 0, 0},
        {"back over a constant line", Line({}), kPrevious, 511, 15, 0, 0, 511, 15},
        {"from the last sample", Line({{511, 0x7FFF}}), kNext, 511, 15, 8192, 0, 511, 15},
        {"within the last word", Line({{511, 0x8000}}), kNext, 511, 14, 8192, 1, 511, 15},
        {"a constant line", Line({}), kNext, 0, 0, 8192, 0, 0, 0},
        {"the partial last word is not scanned", Line({{511, 0x0001}}), kNext, 0, 0, 8190, 0, 0, 0},
        {"the last whole word is", Line({{510, 0x8000}}), kNext, 0, 0, 8190, 1, 510, 15},
        {"from past the end", Line({{511, 0x0001}}), kNext, 511, 14, 8190, 0, 511, 14},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The scanners change these in place, so the row's start values are copied first.
        uint32_t word = row.word;
        uint32_t bit = row.bit;
        // previousTransition() takes no end and goes back as far as sample 0, so the end given in
        // those rows is not used.
        const int found = row.direction == kNext ? nextTransition(row.words.data(), word, bit, row.end)
                                                 : previousTransition(row.words.data(), word, bit);
        EXPECT_EQ(found, row.found);
        EXPECT_EQ(word, row.foundWord);
        EXPECT_EQ(bit, row.foundBit);
    }
}

}  // namespace
