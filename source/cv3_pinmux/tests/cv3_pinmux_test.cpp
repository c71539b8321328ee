/*
 * Checks the pin multiplexer driver against simulated moraine pads, mainly the save, program and
 * restore cycle of a pad. The fixture fills the pads with distinct values, places their partition
 * beside them and opens the driver, so each test starts with a valid handle and nothing reserved.
 * Tests compare the log after a mark, passed through PadAccesses where only the pads matter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane3_ids.h"
#include "cv3_pinmux.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_identity.h"
#include "ip_testing/partition_model.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using EvxTrace::Corvane3::kMoraineDeviceId;
using IpTesting::CellModel;
using IpTesting::PartitionModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint64_t kBase = 0x100000;
// SOC_PADCONFIG_30 to SOC_PADCONFIG_55.
constexpr uint64_t kPads = kBase + 0x1C078;
constexpr uint64_t kLock7 = kBase + 0x1D008;
constexpr uint32_t kPadReset = 0x08214007;

// The moraine SoC's pads, each holding its reset value, and their partition.
class MorainePinmux : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.core.ready());
        for (uint32_t pad = 0; pad < 26; ++pad) {
            // Each pad gets its own value, pad 0 0x08214007 and pad 25 0x08214020, so a value
            // saved from or given back to the wrong pad would show.
            pads.SetWord(4 * pad, kPadReset + pad);
        }
        const SocCellOpen_t open{&record, kMoraineDeviceId};
        // A fatal failure here keeps the test body from running, so the tests use the handle
        // without checking it.
        ASSERT_EQ(CV3_PINMUX_open(&open, &handle), kIpOk);
    }
    void TearDown() override { CV3_PINMUX_close(handle); }

    // The pad accesses among the lines, without the partition's.
    static std::vector<std::string> PadAccesses(const std::vector<std::string>& lines)
    {
        std::vector<std::string> accesses;
        for (const std::string& line : lines) {
            // These are the two lock registers, 0x100000 + 0x1D008 and the word after it. The
            // match is on the log's text, so it depends on how the log prints addresses.
            if (line.find(" address=0x11d008 ") == std::string::npos &&
                line.find(" address=0x11d00c ") == std::string::npos) {
                accesses.push_back(line);
            }
        }
        return accesses;
    }

    SimulatedCells cells;
    CellModel pads{kProcessor, kPage, kPads, 26 * 4};
    PartitionModel partition{kProcessor, kPage, kLock7, kLock7UnlockValues[0], kLock7UnlockValues[1]};
    IpTargetAccess_t record = cells.Record(0);
    cv3_pinmux_state* handle = nullptr;
};

TEST_F(MorainePinmux, OpenFindsTheSocWithoutReachingTheTarget)
{
    EXPECT_EQ(record.base, kBase);
    // The fixture's open wrote the base into the record, yet no access has reached the target.
    EXPECT_THAT(cells.Log(), IsEmpty());

    cv3_pinmux_state* other = nullptr;
    const SocCellOpen_t unknown{&record, 0x0C399001};
    EXPECT_EQ(CV3_PINMUX_open(&unknown, &other), kIpIdentityMismatch);
    // A refused open leaves the caller's pointer alone.
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(CV3_PINMUX_open(nullptr, &other), kIpBadParameter);
}

TEST_F(MorainePinmux, AProgrammedPadIsSavedOnceAndGivenBackWhenUnreserved)
{
    ASSERT_EQ(CV3_PINMUX_reserve_debug_function(handle, 0), kIpOk);
    EXPECT_THAT(cells.Log(), IsEmpty()) << "a reservation takes effect at the next program";

    std::size_t mark = cells.Mark();
    ASSERT_EQ(CV3_PINMUX_program(handle), kIpOk);
    // The first program reads the pad to save it and then writes the whole register, so of
    // 0x08214007 only the new mux mode 4 is left.
    EXPECT_THAT(PadAccesses(cells.Log(mark)),
                ElementsAre(mem_read_line(kPage, kPads, kPadReset), mem_write_line(kPage, kPads, 4)));
    EXPECT_FALSE(partition.Unlocked());

    mark = cells.Mark();
    ASSERT_EQ(CV3_PINMUX_program(handle), kIpOk);
    // The pad now holds 4, so a second read would spoil the saved value; only the write may
    // appear.
    EXPECT_THAT(PadAccesses(cells.Log(mark)), ElementsAre(mem_write_line(kPage, kPads, 4)));

    ASSERT_EQ(CV3_PINMUX_unreserve_debug_function(handle, 0), kIpOk);
    mark = cells.Mark();
    ASSERT_EQ(CV3_PINMUX_program(handle), kIpOk);
    // The full original word comes back, not just its mux bits, and again without a read.
    EXPECT_THAT(PadAccesses(cells.Log(mark)), ElementsAre(mem_write_line(kPage, kPads, kPadReset)));
}

TEST_F(MorainePinmux, AReservationNeverProgrammedIsForgotten)
{
    ASSERT_EQ(CV3_PINMUX_reserve_debug_function(handle, 25), kIpOk);
    ASSERT_EQ(CV3_PINMUX_unreserve_debug_function(handle, 25), kIpOk);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(CV3_PINMUX_program(handle), kIpOk);
    // PadAccesses drops the partition's lines, so this claims only that no pad was read or
    // written.
    EXPECT_THAT(PadAccesses(cells.Log(mark)), IsEmpty());
}

TEST_F(MorainePinmux, FunctionsWithoutPadAndBadHandlesAreRefused)
{
    // 26 is the first id past the last pad, which has id 25.
    EXPECT_EQ(CV3_PINMUX_reserve_debug_function(handle, 26), kIpBadParameter);
    EXPECT_EQ(CV3_PINMUX_unreserve_debug_function(handle, 33), kIpBadParameter);
    EXPECT_EQ(CV3_PINMUX_reserve_debug_function(nullptr, 0), kIpBadParameter);
    EXPECT_EQ(CV3_PINMUX_unreserve_debug_function(nullptr, 0), kIpBadParameter);
    EXPECT_EQ(CV3_PINMUX_program(nullptr), kIpBadParameter);
    EXPECT_EQ(CV3_PINMUX_close(nullptr), kIpBadParameter);
}

TEST_F(MorainePinmux, APartitionThatStaysLockedLeavesThePadsAlone)
{
    // A pad has to be reserved, or the empty list below would prove nothing.
    ASSERT_EQ(CV3_PINMUX_reserve_debug_function(handle, 3), kIpOk);
    partition.StayLocked();
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(CV3_PINMUX_program(handle), kIpNotProgrammed);
    // Not even the saving read may happen, so the pad's original value can still be saved by a
    // later program.
    EXPECT_THAT(PadAccesses(cells.Log(mark)), IsEmpty());
}

}  // namespace
