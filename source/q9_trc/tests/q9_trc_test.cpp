/*
 * Runs the Q9_TRC driver against a simulated register block and checks its results together with
 * the exact register writes, in order. The fixture opens handles on a model whose OWN word answers
 * a claim the way an owned block would. Tests seed register words or read failures, call the
 * driver and compare the writes logged since a mark. At the end the same fixture and driver
 * functions go to the typed TrcDriver suite through a traits struct.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_handle_registry.h"
#include "ip_testing/cell_model.h"
#include "q9_trc.h"
#include "trc_driver_cases.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_write_line;
using IpTesting::CellModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Offsets stated apart from the driver's own table, so a wrong offset there shows up as a failed
// comparison here.
constexpr uint32_t kPid = 0x00;
constexpr uint32_t kOwn = 0x04;
constexpr uint32_t kCntl = 0x08;
constexpr uint32_t kPerCnt = 0x0C;
constexpr uint32_t kExptCntl = 0x24;
constexpr uint32_t kExptAtid = 0x2C;

// A transmitter whose OWN word reads a written 1 (the debugger's claim) as
// the state owned by the debugger.
class TransmitterModel : public CellModel {
public:
    // The id differs from 0x62010000 in bit 27 and in the low half, which the driver masks out:
    // 0x6A010123 & 0xF7FF0000 is 0x62010000, so open accepts it. The size 0x30 just covers the
    // last register, at 0x2C.
    TransmitterModel() : CellModel(kProcessor, kPage, kCellBase, 0x30) { SetWord(kPid, 0x6A010123); }

protected:
    void OnRead(uint32_t offset, uint32_t& value) override
    {
        // Only an exact 1 is changed; the states the tests seed (0, 2, 4 and 6) read back as set.
        if (offset == kOwn && value == 1) {
            value = 0x2;
        }
    }
};

class Q9Trc : public TrcFixture<Q9TrcState, Q9_TRC_close> {
protected:

    int Open()
    {
        // Open copies both fields, so the parameters may be local. 0x21 is the bus id that enable
        // later writes to the ATID register.
        const Q9TrcOpenParams params{&record, 0x21};
        return Q9_TRC_open(&params, &handle);
    }

    uint64_t At(uint32_t offset) const { return kCellBase + offset; }

    TransmitterModel unit;
    // An open handle keeps a pointer to this record, not a copy, so the record has to outlive the
    // handle.
    IpTargetAccess_t record = cells.Record();
};

TEST_F(Q9Trc, OpenClaimsTheBlockByItsOwnershipState)
{
    // State 4 is first cleared with 0 and then claimed with 1, which the model reads back as 2.
    // State 6 is neither free, pending nor the debugger's, so open refuses it without a write.
    const struct {
        uint32_t own;
        int result;
        std::vector<std::string> writes;
    } cases[] = {
        {0x2, kIpOk, {}},
        {0x0, kIpOk, {mem_write_line(kPage, kCellBase + kOwn, 1)}},
        {0x4, kIpOk, {mem_write_line(kPage, kCellBase + kOwn, 0), mem_write_line(kPage, kCellBase + kOwn, 1)}},
        {0x6, kIpOwnership, {}},
    };
    for (const auto& row : cases) {
        unit.SetWord(kOwn, row.own);
        const std::size_t mark = cells.Mark();
        Q9TrcState* opened = nullptr;
        const Q9TrcOpenParams params{&record, 0x21};
        EXPECT_EQ(Q9_TRC_open(&params, &opened), row.result) << row.own;
        EXPECT_EQ(cells.Writes(mark), row.writes) << row.own;
        EXPECT_EQ(opened != nullptr, row.result == kIpOk) << row.own;
        if (opened != nullptr) {
            EXPECT_EQ(Q9_TRC_close(opened), kIpOk);
            EXPECT_EQ(unit.Word(kOwn), 0u);
        }
    }
}

TEST_F(Q9Trc, OpenRefusesAWrongModuleBadParametersAndAFailedRead)
{
    // Bits 16 and 17 differ from the accepted id, and both lie inside the driver's mask.
    unit.SetWord(kPid, 0x62020000);
    EXPECT_EQ(Open(), kIpIdentityMismatch);
    EXPECT_EQ(handle, nullptr);
    unit.SetWord(kPid, 0x62010000);
    EXPECT_EQ(Q9_TRC_open(nullptr, &handle), kIpBadParameter);
    const Q9TrcOpenParams params{&record, 0};
    EXPECT_EQ(Q9_TRC_open(&params, nullptr), kIpBadParameter);
    // The id is valid again, so the failure comes from the OWN read, which precedes the claim.
    unit.FailReads(kOwn);
    EXPECT_EQ(Open(), kIpReadFailure);
    EXPECT_EQ(handle, nullptr);
    EXPECT_THAT(cells.Writes(), IsEmpty());
}

TEST_F(Q9Trc, EnableSetsEachFlagsBitKeepsTheEventBitsAndStartsTheExport)
{
    ASSERT_EQ(Open(), kIpOk);
    const struct {
        int byte;  // -1: no flag
        uint32_t bits;
    } cases[] = {{-1, 0}, {18, 1u << 0}, {0, 1u << 22}, {3, 1u << 19}, {5, 1u << 18}, {12, 1u << 2}};
    for (const auto& row : cases) {
        // Starting from all ones shows which bits survive: only 0xF8001800 is kept. With flag 12
        // set, the value written is 0xF8001804.
        unit.SetWord(kCntl, 0xFFFFFFFF);
        // Enable ORs its bit into this word, so the last write is exactly 1 only when it starts
        // from 0.
        unit.SetWord(kExptCntl, 0);
        Q9TrcEnableConfig config{};
        if (row.byte >= 0) {
            config.flags[row.byte] = 1;
        }
        config.syncPeriod = 1024;
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(Q9_TRC_enable(handle, &config), kIpOk);
        EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, At(kCntl), 0xF8001800 | row.bits),
                                                    mem_write_line(kPage, At(kPerCnt), 1024),
                                                    mem_write_line(kPage, At(kExptAtid), 0x21),
                                                    mem_write_line(kPage, At(kExptCntl), 1)))
            << row.byte;
    }
}

TEST_F(Q9Trc, FlushKeepsItsBitAndDisableClearsTheExport)
{
    ASSERT_EQ(Open(), kIpOk);
    unit.SetWord(kExptCntl, 1);
    ASSERT_EQ(Q9_TRC_flush(handle), kIpOk);
    ASSERT_EQ(Q9_TRC_flush(handle), kIpOk);
    // 1 | 4 is 5, and the second flush ORs in a bit that is already set.
    EXPECT_EQ(unit.Word(kExptCntl), 0x5u);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(Q9_TRC_disable(handle), kIpOk);
    // Disable writes 0 without reading first, so the flush bit goes together with the enable bit.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, At(kExptCntl), 0)));
}

struct Q9TrcDriver {
    using fixture = Q9Trc;
    using state = Q9TrcState;
    using enable_config = Q9TrcEnableConfig;
    static constexpr auto enable = Q9_TRC_enable;
    static constexpr auto flush = Q9_TRC_flush;
    static constexpr auto disable = Q9_TRC_disable;
    static constexpr auto close = Q9_TRC_close;

    // It has no function the DSP core's driver lacks.
    static std::vector<std::function<int()>> own_calls(state*) { return {}; }

    // The synchronisation period, after the control register.
    static constexpr uint32_t enable_fault_word = kPerCnt;
    // Enable writes the control register and then the period, so the faulting write is the second.
    static constexpr std::size_t enable_writes_to_the_fault = 2;
    static constexpr uint32_t flush_read_word = kExptCntl;

    // The release clears OWN.
    static void fail_release(CellModel& unit) { unit.FailWrites(kOwn); }
};

}  // namespace

namespace IpDriverTesting {

INSTANTIATE_TYPED_TEST_SUITE_P(Q9, TrcDriver, Q9TrcDriver);

}  // namespace IpDriverTesting
