// The execution-count accumulator over rows laid out as the engine's reading
// worker hands them over: which rows count, the cycles each is charged, the
// execute packets, column widths and columns past the first 32.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "profile_processor.h"
#include "web_db_testing/profile_rows.h"

namespace {

using ProfileDbTesting::BackToBackLayout;
using Row = std::map<std::uint32_t, std::uint64_t>;
using Counted = std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>>;

// Feeds small hand-built trace rows to ProfileProcessor and checks the executions and cycles it
// adds up for each address. The table test gives every case its own layout, processor and rows,
// sets the packet lengths before the rows go in, and compares the result, the error text and the
// counts. The other two tests add samples directly, where the order of calls changes the outcome,
// and check that a column the layout cannot hold makes the constructor throw.
struct AccumulatorCase {
    const char* what;
    std::vector<std::uint32_t> widths;
    std::uint32_t pcColumn;
    // Signed because -1 stands for no cycle column; 0 has the same effect, as one case shows.
    std::int32_t cycleColumn;
    bool computeDelta;
    // Address of an execute packet and its length in 4-byte words: {0x100, 3} takes in 0x100,
    // 0x104 and 0x108.
    std::vector<std::pair<std::uint64_t, std::int32_t>> packetLengths;
    // Each row maps a column index to its value; an index left out is a column without a valid
    // value in that row.
    std::vector<Row> rows;
    // 0, or -6 for a column width that cannot be read; the expected error text follows from it.
    int result;
    Counted counts;  // address, executions, cycles, by address
};

Counted ByAddress(const ProfileProcessor::CountMap& counts)
{
    // Copied into an ordered map so that the comparison does not depend on the order in which
    // CountMap gives its entries.
    const std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> sorted(counts.begin(), counts.end());
    Counted counted;
    for (const auto& [address, count] : sorted) {
        counted.emplace_back(address, count.first, count.second);
    }
    return counted;
}

TEST(ProfileAccumulator, RowsBecomeExecutionAndCycleCounts)
{
    constexpr std::uint64_t a = 0x1000, b = 0x2000;
    // 35 one-byte columns, the PC (4 bytes) at 35, then four more: the cycle
    // column 37 and column 3, whose bit would be the PC's in a 32-bit word.
    std::vector<std::uint32_t> wide(40, 1);
    wide[35] = 4;
    // In the first delta case the counters 100, 150 and 175 charge a with 100, b with 50 and a
    // again with 25, so a ends at 125. In the case before the others, the skipped row's 100 is not
    // taken as the previous counter, so the next row is charged 150 and not 50.
    const AccumulatorCase cases[] = {
        {"a row without its PC is skipped, its counter not kept", {4, 8}, 0, 1, true, {},
         {{{1, 100}}, {{0, a}, {1, 150}}}, 0, {{a, 1, 150}}},
        {"no cycle column", {4, 8}, 1, -1, false, {}, {{{0, 99}, {1, a}}}, 0, {{a, 1, 0}}},
        {"cycle column 0 is none", {8, 4}, 1, 0, false, {}, {{{0, 99}, {1, a}}}, 0, {{a, 1, 0}}},
        {"a row without its cycle value is charged 0", {4, 8}, 0, 1, false, {}, {{{0, a}, {1, 7}}, {{0, a}}}, 0,
         {{a, 2, 7}}},
        {"delta: the first row is charged the counter's value", {4, 8}, 0, 1, true, {},
         {{{0, a}, {1, 100}}, {{0, b}, {1, 150}}, {{0, a}, {1, 175}}}, 0, {{a, 2, 125}, {b, 1, 50}}},
        // 10, then 4 - 10 modulo 2^64: 4 in all.
        {"delta wraps round 2^64", {4, 8}, 0, 1, true, {}, {{{0, a}, {1, 10}}, {{0, a}, {1, 4}}}, 0, {{a, 2, 4}}},
        {"an execute packet counts each of its words", {4, 8}, 0, 1, false, {{0x100, 3}}, {{{0, 0x100}, {1, 10}}}, 0,
         {{0x100, 1, 10}, {0x104, 1, 0}, {0x108, 1, 0}}},
        {"a PC without a packet length counts itself", {4, 8}, 0, 1, false, {{0x100, 3}}, {{{0, 0x200}, {1, 10}}}, 0,
         {{0x200, 1, 10}}},
        {"a 1-byte PC", {1, 2, 8}, 0, 1, false, {}, {{{0, 0xAB}, {1, 3}, {2, 7}}}, 0, {{0xAB, 1, 3}}},
        {"a 2-byte PC", {1, 2, 8}, 1, 2, false, {}, {{{0, 0xAB}, {1, 0x1234}, {2, 7}}}, 0, {{0x1234, 1, 7}}},
        {"an 8-byte PC", {1, 2, 8}, 2, 1, false, {}, {{{0, 0xAB}, {1, 3}, {2, 0x8000000000000010}}}, 0,
         {{0x8000000000000010, 1, 3}}},
        {"a 2-byte cycle column before another column", {4, 2, 4}, 0, 1, false, {},
         {{{0, a}, {1, 0xFFFF}, {2, 0xAAAAAAAA}}}, 0, {{a, 1, 0xFFFF}}},
        {"a 4-byte cycle column before another column", {4, 4, 4}, 0, 1, false, {},
         {{{0, a}, {1, 0xFFFFFFFF}, {2, 0xAAAAAAAA}}}, 0, {{a, 1, 0xFFFFFFFF}}},
        {"40 columns, the PC at 35", wide, 35, 37, false, {}, {{{3, 1}, {37, 5}}, {{35, a}, {37, 9}}}, 0,
         {{a, 1, 9}}},
        {"a 3-byte PC fails at its first row", {4, 3}, 1, -1, false, {}, {{{0, 1}}, {{1, a}}, {{1, b}}}, -6, {}},
        {"a 3-byte cycle column fails at its first value, the rows before counted", {4, 3}, 0, 1, false, {},
         {{{0, a}}, {{0, b}}, {{0, a}, {1, 5}}, {{0, b}}}, -6, {{a, 1, 0}, {b, 1, 0}}},
        {"no rows", {4, 8}, 0, 1, true, {}, {}, 0, {}},
    };
    for (const AccumulatorCase& c : cases) {
        const ColumnInfo layout = BackToBackLayout(c.widths);
        // A new processor per case, since counts and the previous cycle counter carry over between
        // calls.
        ProfileProcessor processor(layout, c.pcColumn, c.cycleColumn, c.computeDelta);
        for (const auto& [address, words] : c.packetLengths) {
            processor.SetPacketLength(address, words);
        }
        ProfileDbTesting::TraceRows rows(layout);
        for (const Row& row : c.rows) {
            rows.Add(row);
        }
        EXPECT_EQ(processor.ProcessRows(rows.Count(), rows.Data(), rows.Valid(), nullptr, ""), c.result) << c.what;
        EXPECT_EQ(processor.GetLastError(), c.result == 0 ? "" : "Illegal data size in trace data") << c.what;
        // Compared after a failure too: rows before the bad one stay counted, and the row after it
        // adds nothing.
        EXPECT_EQ(ByAddress(processor.Counts()), c.counts) << c.what;
    }
}

TEST(ProfileAccumulator, SamplesAddUpAcrossCallsAndPackets)
{
    ProfileProcessor processor(BackToBackLayout({4}), 0, -1, false);
    processor.AddSample(0x100, 4);
    processor.SetPacketLength(0x100, 2);
    processor.SetPacketLength(0x100, 3);  // replaces the length
    processor.SetPacketLength(0x200, -1);
    // The first sample came before any length and counted 0x100 alone. This one counts three
    // words, giving 0x100 two executions and 4 + 6 cycles; the cycles go to the first word only,
    // so 0x104 and 0x108 get 0.
    processor.AddSample(0x100, 6);
    processor.AddSample(0x104, 1);
    // With a length of -1 the address counts just itself.
    processor.AddSample(0x200, 2);
    EXPECT_EQ(ByAddress(processor.Counts()), (Counted{{0x100, 2, 10}, {0x104, 2, 1}, {0x108, 1, 0}, {0x200, 1, 2}}));
    // The end of the reading: no rows, no buffers.
    EXPECT_EQ(processor.ProcessRows(0, nullptr, nullptr, nullptr, ""), 0);
}

TEST(ProfileAccumulator, AColumnOutsideTheLayoutIsRefusedAtConstruction)
{
    const ColumnInfo layout = BackToBackLayout({4, 8});
    ColumnInfo beyondTheRow = layout;
    beyondTheRow.offsets[0] = 10;  // 4 bytes from 10 end past the 12-byte row
    const struct {
        // A reference, so the layouts must outlive the table; the temporary ColumnInfo{} bound in
        // the braced list lives as long as the array.
        const ColumnInfo& layout;
        std::uint32_t pcColumn;
        std::int32_t cycleColumn;
    } cases[] = {{layout, 2, -1}, {layout, 0, 2}, {layout, 0xFFFFFFFF, 1}, {beyondTheRow, 0, 1},
                 {ColumnInfo{}, 0, -1}};
    for (const auto& c : cases) {
        try {
            ProfileProcessor(c.layout, c.pcColumn, c.cycleColumn, false);
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << c.pcColumn << ", " << c.cycleColumn << " accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Invalid column for trace processor");
        }
    }
}

}  // namespace
