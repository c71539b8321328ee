// What the DSP core's comparators have of their own: the control word with
// its byte lanes, the data reference replicated by size into the shared
// data-qualifier registers, and the sizes the lane tables cover.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "evx_testing/unit_resources.h"
#include "q5_unit.h"

namespace q5_evx {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

using Q5Comparator = evx_testing::resource_fixture<q5_unit>;

TEST_F(Q5Comparator, TheControlWordCarriesEveryFieldOfTheEvent)
{
    struct Case {
        const char* what;
        Q5EvxBusCmpEvent event;
        std::uint32_t control;
    };
    const Case cases[] = {
        // bus, comparison, address, size, widths, qualifier flag, range mark, access kind, data qualifier
        {"a program-address point", {2, 2, 0x1000, 2, 4, 0, 0, 0, 0, 0, 0}, 0x051F0FA0},
        {"a program-address range half", {2, 2, 0x1000, 2, 4, 0, 2, 0, 0, 0, 0}, 0x049F0FA0},
        {"a data value not equal", {1, 5, 0x1001, 1, 2, 1, 0, 1, 2, 0, 0}, 0x026206AC},
        {"every width, greater or equal", {0, 3, 0x1000, 3, 15, 0, 0, 0, 0, 0, 0}, 0x061FFFA8},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(control_word(each.event), each.control) << each.what;
    }
}

TEST_F(Q5Comparator, ByteLanesCoverTheComparedBytes)
{
    struct Case {
        std::int32_t comparison;
        std::int32_t size;
        std::uint32_t address;
        std::uint32_t lanes;
    };
    const Case cases[] = {
        {2, 0, 0x1003, 0x08}, {5, 1, 0x1001, 0x06}, {3, 2, 0x1001, 0xFE}, {0, 2, 0x1001, 0x01},
        {4, 1, 0x1002, 0xF0}, {1, 1, 0x1002, 0x0F}, {4, 3, 0x1000, 0x00}, {9, 0, 0x1003, 0xFF},
    };
    for (const Case& each : cases) {
        const Q5EvxBusCmpEvent event{0, each.comparison, each.address, each.size, 15, 0, 0, 1, 0, 0, 0};
        EXPECT_EQ(control_word(event) >> 8 & 0xFF, each.lanes)
            << "comparison " << each.comparison << ", size " << each.size << ", address " << each.address;
    }
}

// The data value and mask fill the lanes their size leaves free, and go to
// the data-qualifier registers of the comparator's block: block 0's 2 to 5,
// block 1's 10 to 13.
TEST_F(Q5Comparator, TheDataReferenceFillsTheLanesOfItsSize)
{
    struct Case {
        std::int32_t size;
        std::uint64_t value;
        std::uint64_t mask;
        std::uint32_t words[4];  // DREFL, MREFL, DREFH, MREFH
    };
    const Case cases[] = {
        {0, 0x5A, 0xFF, {0x5A5A5A5A, 0xFFFFFFFF, 0x5A5A5A5A, 0xFFFFFFFF}},
        {1, 0xBEEF, 0xFFFF, {0xBEEFBEEF, 0xFFFFFFFF, 0xBEEFBEEF, 0xFFFFFFFF}},
        {2, 0x12345678, 0xFFFFFFFF, {0x12345678, 0xFFFFFFFF, 0x12345678, 0xFFFFFFFF}},
        {3, 0x1122334455667788, 0xFFFF0000FFFF0000, {0x55667788, 0xFFFF0000, 0x11223344, 0xFFFF0000}},
    };
    for (const Case& each : cases) {
        const Q5EvxBusCmpEvent event{0, 2, 0x2000, each.size, 15, 0, 0, 1, 1, each.value, each.mask};
        control_word(event);
        EXPECT_THAT((std::vector<std::uint32_t>{unit.unit_register(2), unit.unit_register(3), unit.unit_register(4),
                                                unit.unit_register(5)}),
                    ElementsAre(each.words[0], each.words[1], each.words[2], each.words[3]))
            << "size " << each.size;
    }

    // Comparator 2, with a read qualifier 3 of block 1.
    for (int taken = 0; taken < 2; ++taken) {
        bus_event(q5_unit::data_event(0, 1));
    }
    auto* third = bus_event({1, 2, 0x3000, 2, 15, 0, 0, 0, 3, 0x77, 0xFF});
    ASSERT_EQ(evx_testing::taker(*third), 2);
    EXPECT_THAT(programmed(*third),
                ElementsAre(Pair(10u, 0x77u), Pair(11u, 0xFFu), Pair(12u, 0x77u), Pair(13u, 0xFFu),
                            Pair(17u, 0x3000u), Pair(16u, ::testing::_)));
    EXPECT_EQ(third->cmpi_sel, 0x180u) << "bus 1 at bit 8, qualifier 3 - 1 at bit 6";
}

// The lane tables cover sizes 0 to 3; no comparator takes another size,
// nor a comparison without an address bus.
TEST_F(Q5Comparator, SizesOutsideTheLaneTablesAndBusesWithoutAddressAreRefused)
{
    for (const std::int32_t size : {4, -1, 255}) {
        EXPECT_EQ(evx_testing::taker(*bus_event({2, 2, 0x1000, size, 4, 0, 0, 1, 0, 0, 0})), -1) << size;
    }
    EXPECT_EQ(evx_testing::taker(*bus_event({-1, 2, 0, 2, 15, 0, 0, 1, 4, 0, 0})), -1);
    EXPECT_EQ(evx_testing::taker(*bus_event({3, 2, 0, 2, 15, 0, 0, 1, 0, 0, 0})), -1);
    EXPECT_EQ(evx_testing::taker(*bus_event({0, 2, 0, 2, 15, 0, 0, 1, 5, 0, 0})), -1) << "data qualifier 5";
    EXPECT_EQ(evx_testing::taker(*bus_event({2, 2, 0x1000, 3, 4, 0, 0, 1, 0, 0, 0})), 0);
}

}  // namespace
}  // namespace q5_evx
