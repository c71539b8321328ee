#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "evx_testing/log_recorder.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_identity.h"
#include "ip_testing/system_trace_master_models.h"
#include "ringacc.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::RingAccModel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr uint64_t Register(uint32_t offset)
{
    return kCellBase + offset;
}

// The target's default record.
constexpr RingAccConfig_t kDefault = {1, 0, 1, 0xFFFE, 0xFFFF};

std::string Format(const RingAccConfig_t& config)
{
    char text[1024];
    EXPECT_EQ(RINGACC_format_decode_info(&config, text, sizeof text), kIpOk);
    return text;
}

class RingAcc : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    void TearDown() override { RINGACC_close(handle); }

    void Open() { ASSERT_EQ(RINGACC_open(&access, &handle), kIpOk); }

    SimulatedCells cells;
    RingAccModel ring{kProcessor, kPage, kCellBase, kRingAccModuleId};
    IpTargetAccess_t record = cells.Record();
    IpTargetAccess_t* access = &record;
    RingAccHandle* handle = nullptr;
};

TEST_F(RingAcc, OpenComparesRevisionBits31To16AndClaimsNothing)
{
    Open();
    EXPECT_THAT(cells.Log(), ElementsAre(mem_read_line(kPage, Register(0), kRingAccModuleId << 16)));
    EXPECT_EQ(RINGACC_close(handle), kIpOk);
    handle = nullptr;

    // Bits 31:28 count: an id that matches only in bits 27:16 is another
    // module's.
    for (const uint32_t revision : {0x1000u | (kRingAccModuleId | 0x1000) << 16, 0u}) {
        ring.SetWord(RingAccModel::kRevision, revision);
        EXPECT_EQ(RINGACC_open(&access, &handle), kIpIdentityMismatch) << revision;
        EXPECT_EQ(handle, nullptr);
    }
    ring.FailReads(RingAccModel::kRevision);
    EXPECT_EQ(RINGACC_open(&access, &handle), kIpReadFailure);
    EXPECT_EQ(RINGACC_open(nullptr, &handle), kIpBadParameter);
    EXPECT_EQ(RINGACC_open(&access, nullptr), kIpBadParameter);
}

TEST_F(RingAcc, EnableWritesTheEventsThenTheTraceControl)
{
    Open();
    const struct {
        RingAccConfig_t config;
        uint32_t gcfg;
    } cases[] = {
        {{0, 5, 0, 0x10, 0x20}, 0x80000005},
        {kDefault, 0xE0000000},
        // Any nonzero all_rings traces every ring.
        {{2, 7, 3, 0, 0}, 0xE0000000},
        {{0, 0xFFFF, 1, 0, 0}, 0xA000FFFF},
    };
    for (const auto& row : cases) {
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(RINGACC_enable(handle, &row.config), kIpOk) << row.gcfg;
        EXPECT_THAT(cells.Log(mark),
                    ElementsAre(mem_write_line(kPage, Register(RingAccModel::kOverflow), row.config.overflow_event),
                                mem_read_line(kPage, Register(RingAccModel::kOverflow), row.config.overflow_event),
                                mem_write_line(kPage, Register(RingAccModel::kErrorEvt), row.config.error_event),
                                mem_read_line(kPage, Register(RingAccModel::kErrorEvt), row.config.error_event),
                                mem_write_line(kPage, Register(RingAccModel::kGcfg), row.gcfg),
                                mem_read_line(kPage, Register(RingAccModel::kGcfg), row.gcfg)));
    }
    EXPECT_EQ(RINGACC_enable(handle, nullptr), kIpBadParameter);
}

TEST_F(RingAcc, DisableClearsOnlyTheEnableBit)
{
    Open();
    ring.SetWord(RingAccModel::kGcfg, 0xA0000005);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(RINGACC_disable(handle), kIpOk);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, Register(RingAccModel::kGcfg), 0x20000005)));
}

TEST_F(RingAcc, AControlThatDoesNotFollowGivesThree)
{
    Open();
    ring.StickEnable(true);
    EXPECT_EQ(RINGACC_enable(handle, &kDefault), kIpNotProgrammed);
    ring.SetWord(RingAccModel::kGcfg, 0x80000000);
    EXPECT_EQ(RINGACC_disable(handle), kIpNotProgrammed);

    // Event read-backs never fail the call; a control that cannot be read
    // counts as not enabled.
    ring.StickEnable(false);
    ring.FailReads(RingAccModel::kOverflow);
    ring.FailReads(RingAccModel::kErrorEvt);
    EXPECT_EQ(RINGACC_enable(handle, &kDefault), kIpOk);
    ring.FailReads(RingAccModel::kGcfg);
    EXPECT_EQ(RINGACC_enable(handle, &kDefault), kIpNotProgrammed);
    EXPECT_EQ(RINGACC_disable(handle), kIpOk);
    ring.FailWrites(RingAccModel::kOverflow);
    EXPECT_EQ(RINGACC_enable(handle, &kDefault), kIpWriteFailure);
    ring.FailWrites(RingAccModel::kGcfg);
    EXPECT_EQ(RINGACC_disable(handle), kIpWriteFailure);
    EXPECT_EQ(RINGACC_disable(nullptr), kIpBadParameter);
    EXPECT_EQ(RINGACC_close(nullptr), kIpBadParameter);
}

TEST(RingAccFormat, SixItemsWithTheFlagsOneOnlyForOne)
{
    EXPECT_EQ(Format(kDefault), "MASTERNAME;1;0;1;65534;65535");
    EXPECT_EQ(Format({2, 9, 2, 1, 2}), "MASTERNAME;0;9;0;1;2");
    EXPECT_EQ(Format({0, 65535, 0, 0, 0}), "MASTERNAME;0;65535;0;0;0");
    char text[1024];
    EXPECT_EQ(RINGACC_format_decode_info(nullptr, text, sizeof text), kIpBadParameter);
}

// The trace-control accessors trace the register under its map name.
TEST_F(RingAcc, EntryRecordsAndTheTraceControlsName)
{
    const evx_testing::log_recorder recorder(PLATFORM_LOG_FUNCTION_ENTRY | 0x100);
    Open();
    ASSERT_EQ(RINGACC_enable(handle, &kDefault), kIpOk);
    ASSERT_EQ(RINGACC_disable(handle), kIpOk);
    ASSERT_EQ(RINGACC_close(handle), kIpOk);
    handle = nullptr;
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_FUNCTION_ENTRY),
                ElementsAre("4 RINGACC_open: (none)", "4 verify_module_id: (none)", "4 RINGACC_enable: (none)",
                            "4 RINGACC_disable: (none)", "4 RINGACC_close: (none)"));
    const std::vector<std::string> accesses = recorder.lines(0x100);
    ASSERT_EQ(accesses.size(), 10u);
    EXPECT_THAT(accesses[5], HasSubstr("RINGACC_WRITE_TRACE_CTL: WRITE_MEM_32"));
    EXPECT_THAT(accesses[5], HasSubstr("mem.name=GCFG"));
    EXPECT_THAT(accesses[6], HasSubstr("RINGACC_READ_TRACE_CTL: READ_MEM_32"));
}

}  // namespace
