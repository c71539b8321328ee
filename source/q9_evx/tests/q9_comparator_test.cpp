// What the vector-DSP core's comparators have of their own: the control
// word with its relation bits and privilege modes, the 64-bit reference
// address, data-qualifier registers shared through the block's first
// comparator, and the single comparators of the application-context events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "evx_testing/unit_resources.h"
#include "q9_unit.h"

namespace q9_evx {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

using Q9Comparator = evx_testing::resource_fixture<q9_unit>;

// Relation bits 1 to 3: equal, less, greater.
TEST_F(Q9Comparator, EachComparisonHasItsRelation)
{
    const std::pair<std::int32_t, std::uint32_t> relations[] = {
        {0, 0x4}, {1, 0x6}, {2, 0x2}, {3, 0xA}, {4, 0x8}, {5, 0xC}, {9, 0x2},
    };
    for (const auto& [comparison, relation] : relations) {
        // Program-address bus (bit 16), not a range half (26), size 2 at
        // 27, every privilege mode at 8, function 10.
        EXPECT_EQ(control_word(q9_unit::program_event(0x1000, comparison)), 0x14013FA0u | relation)
            << "comparison " << comparison;
    }
}

TEST_F(Q9Comparator, TheControlWordCarriesEveryFieldOfTheEvent)
{
    struct Case {
        const char* what;
        Q9EvxBusCmpEvent event;
        std::uint32_t control;
    };
    const Case cases[] = {
        // bus, comparison, address, size, privilege modes, widths, qualifier flag, range mark, access kind,
        // data qualifier
        {"a program-address range half", {2, 3, 0x1000, 2, 0x05, 4, 0, 2, 0, -1, 0, 0}, 0x124105AA},
        {"a read of a data value", {0, 2, 0x1000, 1, 0x3F, 0x7F, 1, 0, 0, 1, 0, 0}, 0x09DFFFA2},
        {"a write on any width", {1, 5, 0x1000, 0, 0x01, 0x7F, 0, 0, 1, -1, 0, 0}, 0x001FC1AC},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(control_word(each.event), each.control) << each.what;
    }
}

// The second comparator of block 0 compares data through the registers of
// comparator 0 and its 64-bit address through two registers of its own.
TEST_F(Q9Comparator, AddressAndDataReachTheirRegisters)
{
    bus_event(q9_unit::data_event(1, 2));
    auto* second = bus_event({1, 2, 0x123456789ABCDEF0, 2, 63, 127, 0, 0, 1, 2, 0xAB, 0xFF});
    ASSERT_EQ(evx_testing::taker(*second), 1);
    EXPECT_THAT(programmed(*second),
                ElementsAre(Pair(528u, 0xABu), Pair(560u, 0xFFu), Pair(529u, 0xABu), Pair(561u, 0xFFu),
                            Pair(597u, 0x9ABCDEF0u), Pair(598u, 0x12345678u), Pair(592u, ::testing::_)));
    EXPECT_EQ(second->cmpi_sel, 0x18u) << "bus 1 at bit 4, qualifier 2 itself at bit 2";
}

// Blocks 3 and 4 each hold one comparator that compares without an address
// bus, under data qualifier 4: the application-context events.
TEST_F(Q9Comparator, ContextEventsGoToTheSingleComparators)
{
    const Q9EvxBusCmpEvent context{-1, 2, 0, 0, 0, 127, 0, 0, 0, 4, 0x5, 0xFF};
    EXPECT_EQ(evx_testing::taker(*bus_event({-1, 2, 0, 0, 0, 127, 0, 0, 0, 3, 0x5, 0xFF})), -1);
    EXPECT_EQ(evx_testing::taker(*bus_event({0, 2, 0, 0, 0, 127, 0, 0, 0, 4, 0x5, 0xFF})), -1)
        << "qualifier 4 needs a single comparator";

    auto* first = bus_event(context);
    ASSERT_EQ(evx_testing::taker(*first), 6);
    EXPECT_THAT(programmed(*first),
                ElementsAre(Pair(1008u, 0x05050505u), Pair(1040u, 0xFFFFFFFFu), Pair(1009u, 0x05050505u),
                            Pair(1041u, 0xFFFFFFFFu), Pair(997u, 0x0u), Pair(998u, 0x0u), Pair(992u, ::testing::_)))
        << "size 0 repeats the value in every byte";
    EXPECT_EQ(first->cmpi_sel, 0u) << "no select field";
    EXPECT_EQ(evx_testing::taker(*bus_event(context)), 8);
    EXPECT_EQ(evx_testing::taker(*bus_event(context)), -1);
}

// The core target passes data sizes in bits; no table is indexed by them.
TEST_F(Q9Comparator, DataSizesInBitsAreTaken)
{
    auto* taken = bus_event(q9_unit::data_event(0, 1));
    EXPECT_EQ(taken->resource->program(taken), 0);
    EXPECT_EQ(taken->resource->get_state(), 3);
}

}  // namespace
}  // namespace q9_evx
