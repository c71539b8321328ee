/*
 * Runs the Q5_TRC calls against modelled memory cells and emulated registers, then compares return
 * codes, register values and the access log. The fixture attaches a trace unit model and an ADTF
 * model and passes their access records to open, which yields the handle that the later calls
 * take. A typical test opens, seeds some registers, marks the log, makes one call and looks at
 * what was logged after the mark. Where an ordered list of writes is expected, a reordering in the
 * driver fails the test even if the final register values stay the same. The same calls are also
 * wrapped in a traits struct for the typed TrcDriver suite.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_handle_registry.h"
#include "ip_testing/cell_model.h"
#include "q5_trc.h"
#include "trc_driver_cases.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_write_line;
using IpTesting::CellModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The trace unit.
constexpr uint32_t kIarAdd = 0x020;
constexpr uint32_t kDpPid = 0x02C;
constexpr uint32_t kPinMgr0 = 0x130;
constexpr uint32_t kPinMgr1 = 0x134;
constexpr uint32_t kPinMgr2 = 0x138;
constexpr uint32_t kTrCntl = 0x13C;
constexpr uint32_t kTrSync = 0x140;
constexpr uint32_t kTfCntl = 0x14C;
constexpr uint32_t kPinMgr3 = 0x164;
// The ADTF block.
constexpr uint64_t kAdtfBase = kCellBase + 0x1000;
constexpr uint32_t kDtfcr = 0x000;
constexpr uint32_t kAtbId = 0x400;
constexpr uint32_t kTagSet = 0xFA0;
constexpr uint32_t kLock = 0xFB0;
constexpr uint32_t kLockStatus = 0xFB4;

constexpr uint32_t kUnlockKey = 0xC5ACCE55;

// An ADTF whose lock opens with the key, unless it is made stuck.
class AdtfModel : public CellModel {
public:
    AdtfModel() : CellModel(kProcessor, kPage, kAdtfBase, 0x1000) {}
    // Set to false, the key no longer changes the lock status, which is how a test reaches the
    // driver's failure path.
    bool lockOpens = true;

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        // Writing the key clears bit 1 of the lock status, so a seeded 0x3 becomes 0x1; other
        // values leave the status alone. The written value is not altered, so a test can still
        // read the key back from kLock.
        if (offset == kLock && value == kUnlockKey && lockOpens) {
            SetWord(kLockStatus, Word(kLockStatus) & ~0x2u);
        }
    }
};

// A failed read is recorded with EXPECT, because ASSERT needs a void function, and then yields the
// initial 0.
uint32_t Register(const char* name)
{
    uint64_t value = 0;
    EXPECT_TRUE(EmuTgtLinkTesting::GetRegister(kProcessor, name, &value));
    return static_cast<uint32_t>(value);
}

// A failing ASSERT leaves only this helper; the calling test is marked as failed but carries on.
void SetRegister(const char* name, uint32_t value)
{
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kProcessor, name, value));
}

// The access-log lines of the writes of the register since the mark.
std::vector<std::string> RegisterWrites(const std::vector<std::string>& lines, const std::string& name)
{
    std::vector<std::string> writes;
    for (const std::string& line : lines) {
        // The space after the name keeps a longer register name with the same beginning from
        // matching. What is kept starts at "value=", so an entry reads like "value=0x1 result=0".
        if (line.rfind("WriteRegister ", 0) == 0 && line.find("name=" + name + " ") != std::string::npos) {
            writes.push_back(line.substr(line.find("value=")));
        }
    }
    return writes;
}

// Builds the expected log line for a trace unit write, so that expectations compare as plain
// strings with the logged writes.
std::string Unit(uint32_t offset, uint32_t value)
{
    return mem_write_line(kPage, kCellBase + offset, value);
}

std::string Adtf(uint32_t offset, uint32_t value)
{
    return mem_write_line(kPage, kAdtfBase + offset, value);
}

class Q5Trc : public TrcFixture<Q5TrcState, Q5_TRC_close> {
protected:
    void SetUp() override
    {
        TrcFixture::SetUp();
        ASSERT_TRUE(unit.Attached() && adtf.Attached());
        // An identity that open accepts, so that tests not concerned with it can open at once.
        unit.SetWord(kDpPid, 0x0000040E);
    }

    int Open() { return Q5_TRC_open(&params, &handle); }

    // Opens, sets the mode and enables with the configuration.
    int Enable(const Q5TrcEnableConfig& config, int32_t mode = 0, int32_t pattern = 0)
    {
        // The set-up calls are only expected to succeed, as a function returning int cannot use
        // ASSERT; the result of the enable is left for the caller to judge.
        EXPECT_EQ(Open(), kIpOk);
        EXPECT_EQ(Q5_TRC_set_mode(handle, mode, pattern), kIpOk);
        return Q5_TRC_enable(handle, &config);
    }

    // The size 0x168 ends just after the last register used, kPinMgr3 at 0x164.
    CellModel unit{kProcessor, kPage, kCellBase, 0x168};
    AdtfModel adtf;
    // The parameters hold the addresses of these two records, so the records are members that live
    // as long as the parameters do.
    IpTargetAccess_t unitRecord = cells.Record();
    IpTargetAccess_t adtfRecord = cells.Record(kAdtfBase);
    // Tests edit this before opening, for example to choose adtfKind 1. The 0x33 is what the
    // on-chip test expects to find written to kAtbId.
    Q5TrcOpenParams params{&unitRecord, &adtfRecord, 0, 1, 0x33, 0};
};

// A TCU_CNTL of 0, or one with bit 1 clear such as 0x80000001, is claimed by writing 1, while 0x2
// is taken over without a write. The identity rows accept 0x040C and 0x040F and ignore the upper
// half (0xABCD040C), but refuse 0x0410.
TEST_F(Q5Trc, OpenClaimsAnIdleOrFlaggedUnitAndChecksTheModule)
{
    const struct {
        uint32_t tcu;
        uint32_t pid;
        int result;
        std::vector<std::string> tcuWrites;
    } cases[] = {
        {0x0, 0x040C, kIpOk, {"value=0x1 result=0"}},
        {0x2, 0x040F, kIpOk, {}},
        {0x80000001, 0xABCD040C, kIpOk, {"value=0x1 result=0"}},
        {0x2, 0x0410, kIpIdentityMismatch, {}},
    };
    for (const auto& row : cases) {
        SetRegister("TCU_CNTL", row.tcu);
        unit.SetWord(kDpPid, row.pid);
        const std::size_t mark = cells.Mark();
        Q5TrcState* opened = nullptr;
        EXPECT_EQ(Q5_TRC_open(&params, &opened), row.result) << row.tcu;
        EXPECT_EQ(RegisterWrites(cells.Log(mark), "TCU_CNTL"), row.tcuWrites) << row.tcu;
        // A refused open must leave the caller's pointer null, so there is nothing to close.
        EXPECT_EQ(opened != nullptr, row.result == kIpOk) << row.tcu;
        if (opened != nullptr) {
            EXPECT_EQ(Q5_TRC_close(opened), kIpOk);
            // The close gives the unit back by clearing TCU_CNTL.
            EXPECT_EQ(Register("TCU_CNTL"), 0u);
        }
    }
}

TEST_F(Q5Trc, OpenRefusesNullsAndAnotherPinMapBeforeAnyAccess)
{
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(Q5_TRC_open(nullptr, &handle), kIpBadParameter);
    EXPECT_EQ(Q5_TRC_open(&params, nullptr), kIpBadParameter);
    params.pinMapSelector = 1;
    EXPECT_EQ(Open(), kIpBadParameter);
    EXPECT_EQ(handle, nullptr);
    // The log holds reads as well as writes, so an empty one proves that the arguments are checked
    // before the hardware is touched.
    EXPECT_THAT(cells.Log(mark), IsEmpty());
}

// A width of 0 selects the default of 20, and 1 to 31 is the range that fits the five-bit field.
// 32 and 255 are refused with 14 rather than being cut down to five bits.
TEST_F(Q5Trc, EnablePortWidths)
{
    const struct {
        uint8_t width;
        int result;
        uint32_t inFormatter;  // TF_CNTL bits 8 to 12
    } cases[] = {{0, kIpOk, 20}, {31, kIpOk, 31}, {5, kIpOk, 5}, {32, 14, 0}, {255, 14, 0}};
    ASSERT_EQ(Open(), kIpOk);
    for (const auto& row : cases) {
        // Cleared for each row; otherwise a refused row would read back the width of the row
        // before it.
        unit.SetWord(kTfCntl, 0);
        Q5TrcEnableConfig config{};
        config.portWidth = row.width;
        const std::size_t mark = cells.Mark();
        EXPECT_EQ(Q5_TRC_enable(handle, &config), row.result) << int{row.width};
        EXPECT_EQ((unit.Word(kTfCntl) >> 8) & 0x1F, row.inFormatter) << int{row.width};
        if (row.result != kIpOk) {
            EXPECT_THAT(cells.Log(mark), IsEmpty()) << int{row.width};
        }
    }
}

// Pin 2 lies in the third nibble of kPinMgr0, where function 30 is coded as 0xF, giving 0xF00. Pin
// 9 is the second nibble of kPinMgr1 and pin 26 the third of kPinMgr3.
TEST_F(Q5Trc, EnableSequenceWithTheConfiguredPins)
{
    SetRegister("TCU_CNTL", 0x2);
    unit.SetWord(kTrCntl, 0xFFFFFFFF);
    const Q5TrcPin pins[] = {{2, 30}, {9, 3}, {26, 5}};
    Q5TrcEnableConfig config{1, 0, 1, 0, 1, 4, pins, 3, 0x1234};
    ASSERT_EQ(Open(), kIpOk);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(Q5_TRC_enable(handle, &config), kIpOk);

    // Works out to 0x38008C19: the mask keeps 0x38000C00 of the old word, the configuration adds
    // 0x8, 0x10 and 0x8000, and bit 0 is held until the last write swaps it for bit 1, giving
    // 0x38008C1A.
    const uint32_t trCntl = (0xFFFFFFFF & 0x38000C03 & ~0x3u) | 0x8 | 0x10 | 0x8000 | 0x1;
    const uint32_t tfCntl = 4u << 8;
    EXPECT_THAT(cells.Writes(mark),
                ElementsAre(Unit(kPinMgr0, 0xF00), Unit(kPinMgr1, 2u << 4), Unit(kPinMgr2, 0), Unit(kPinMgr3, 3u << 8),
                            Unit(kTrCntl, 0xFFFFFFFC), Unit(kTrCntl, trCntl), Unit(kTrCntl, trCntl),
                            Unit(kTfCntl, tfCntl), Unit(kTfCntl, tfCntl), Unit(kTrSync, 0x1234),
                            Unit(kTfCntl, tfCntl | 0x20), Unit(kTfCntl, tfCntl | 0x30),
                            Unit(kTrCntl, (trCntl & ~0x1u) | 0x2)));
    // The enable passes through 0x1 and ends at 0x2, the value that a later open takes over
    // without writing.
    EXPECT_THAT(RegisterWrites(cells.Log(mark), "TCU_CNTL"), ElementsAre("value=0x1 result=0", "value=0x2 result=0"));
}

TEST_F(Q5Trc, EnableTakesUpTo255PinsAndRefusesMoreOrABadPinBeforeThePinManager)
{
    // A slot named again ORs its function in.
    std::vector<Q5TrcPin> pins(256, Q5TrcPin{0, 0});
    // The last two of the 255 entries name pin 26, so the expected 3 in its nibble also proves
    // that the list is read to its end.
    pins[253] = {26, 2};
    pins[254] = {26, 3};
    Q5TrcEnableConfig config{};
    config.pinMap = pins.data();
    config.pinCount = 255;
    ASSERT_EQ(Open(), kIpOk);
    std::size_t mark = cells.Mark();
    EXPECT_EQ(Q5_TRC_enable(handle, &config), kIpOk);
    const std::vector<std::string> writes = cells.Writes(mark);
    ASSERT_GE(writes.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(writes.begin(), writes.begin() + 4),
                ElementsAre(Unit(kPinMgr0, 0), Unit(kPinMgr1, 0), Unit(kPinMgr2, 0), Unit(kPinMgr3, 3u << 8)));

    // One entry more is refused before any access, reads included.
    config.pinCount = 256;
    mark = cells.Mark();
    EXPECT_EQ(Q5_TRC_enable(handle, &config), kIpBadParameter);
    EXPECT_THAT(cells.Log(mark), IsEmpty());

    // Covers a function that the pin does not offer (29 on pin 2, 30 on pin 3), pins outside the
    // range (27 and -1) and functions outside it (31 and -1).
    const struct {
        Q5TrcPin pin;
    } bad[] = {{{2, 29}}, {{3, 30}}, {{27, 1}}, {{-1, 1}}, {{4, 31}}, {{4, -1}}};
    for (const auto& row : bad) {
        config.pinMap = &row.pin;
        config.pinCount = 1;
        mark = cells.Mark();
        EXPECT_EQ(Q5_TRC_enable(handle, &config), 15) << row.pin.pin << " " << row.pin.function;
        // Only writes are ruled out here, unlike the count check above, which demands an empty
        // log.
        EXPECT_THAT(cells.Writes(mark), IsEmpty());
    }
}

// In modes 13 and 14 the caller's pin map is ignored: the single pin given here would yield 0xF00,
// but the built-in 0xCCDDEEFF is written.
TEST_F(Q5Trc, OnChipModesTakeTheBuiltInPinsAndRunTheAdtfBetweenTheFormatterWrites)
{
    const Q5TrcPin pins[] = {{2, 30}};
    const Q5TrcEnableConfig config{0, 0, 0, 0, 0, 8, pins, 1, 0};
    for (int32_t mode : {13, 14}) {
        // Seeded in each pass, because the key written in the pass before cleared bit 1 of the
        // lock status.
        adtf.SetWord(kLockStatus, 0x3);
        adtf.SetWord(kDtfcr, 0x1);
        ASSERT_EQ(Open(), kIpOk);
        ASSERT_EQ(Q5_TRC_set_mode(handle, mode, 0), kIpOk);
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(Q5_TRC_enable(handle, &config), kIpOk) << mode;
        // Mode 13 gives 0x800 and mode 14 gives 0x802; the 8 is the port width.
        const uint32_t tfCntl = (mode == 13 ? 0u : 2u) | 8u << 8;
        const std::vector<std::string> writes = cells.Writes(mark);
        // Pins 0 to 7 carry functions 30 down to 23, pins 16 to 21 functions
        // 14 to 11, 9 and 10.
        EXPECT_EQ(writes.at(0), Unit(kPinMgr0, 0xCCDDEEFF)) << mode;
        EXPECT_EQ(writes.at(2), Unit(kPinMgr2, 0x556677)) << mode;
        // The formatter word is written twice with the same value. The search stops at the first,
        // and the six writes after it must be the five for the ADTF and then the second formatter
        // write.
        const auto first = std::find(writes.begin(), writes.end(), Unit(kTfCntl, tfCntl));
        ASSERT_NE(first, writes.end()) << mode;
        EXPECT_EQ(std::vector<std::string>(first + 1, first + 7),
                  (std::vector<std::string>{Adtf(kLock, kUnlockKey), Adtf(kTagSet, 1), Adtf(kAtbId, 0x33),
                                            Adtf(kDtfcr, 0x46), Adtf(kDtfcr, 0x07), Unit(kTfCntl, tfCntl)}))
            << mode;
        ASSERT_EQ(Q5_TRC_close(handle), kIpOk);
        handle = nullptr;
    }
}

TEST_F(Q5Trc, TheFormatterTakesTheModeAndTheTestPattern)
{
    // In modes 4, 8 and 12 the pattern adds itself less one: mode 8 with pattern 3 gives 8 | 2,
    // and mode 4 with pattern 1 adds nothing. Mode 1 ignores its pattern, so 3 leaves no trace in
    // the word.
    const struct {
        int32_t mode;
        int32_t pattern;
        uint32_t tfCntl;
    } cases[] = {{8, 3, 8 | 2 | 6 << 8}, {1, 3, 1 | 6 << 8}, {4, 1, 4 | 6 << 8}, {12, 4, 12 | 3 | 6 << 8}};
    Q5TrcEnableConfig config{};
    config.portWidth = 6;
    for (const auto& row : cases) {
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(Enable(config, row.mode, row.pattern), kIpOk);
        const std::vector<std::string> writes = cells.Writes(mark);
        EXPECT_NE(std::find(writes.begin(), writes.end(), Unit(kTfCntl, row.tfCntl)), writes.end())
            << row.mode << " " << row.pattern;
        ASSERT_EQ(Q5_TRC_close(handle), kIpOk);
        handle = nullptr;
    }
}

TEST_F(Q5Trc, SetModeRefusalsKeepTheOnChipFlagSetFirst)
{
    // Result 12 refuses the mode and 13 the pattern, and the mode is judged first, as {3, 0}
    // shows. Mode 4 needs a pattern, so 0 is refused there, while 5 is too high even for mode 0.
    const struct {
        int32_t mode;
        int32_t pattern;
        int result;
        bool onChip;
    } cases[] = {{3, 0, 12, false}, {4, 0, 13, false}, {0, 5, 13, false}, {14, 9, 13, true},
                 {15, 1, 12, false}, {-1, 1, 12, false}, {13, 0, kIpOk, true}, {2, 4, kIpOk, false}};
    // The rows share one handle, so their order matters. {14, 9} is refused yet sets the flag, and
    // {15, 1} after it is refused yet clears it.
    ASSERT_EQ(Open(), kIpOk);
    for (const auto& row : cases) {
        const std::size_t mark = cells.Mark();
        EXPECT_EQ(Q5_TRC_set_mode(handle, row.mode, row.pattern), row.result) << row.mode << " " << row.pattern;
        EXPECT_EQ(handle->onChip != 0, row.onChip) << row.mode << " " << row.pattern;
        EXPECT_THAT(cells.Log(mark), IsEmpty());
    }
}

TEST_F(Q5Trc, AdtfLockAndReadiness)
{
    // Kind 0: a lock that stays shut.
    adtf.lockOpens = false;
    adtf.SetWord(kLockStatus, 0x3);
    Q5TrcEnableConfig config{};
    ASSERT_EQ(Enable(config, 13), 11);
    EXPECT_EQ(adtf.Word(kLock), kUnlockKey);
    // The tag register still reads 0, so the driver gave up after the key, before programming the
    // ADTF.
    EXPECT_EQ(adtf.Word(kTagSet), 0u);
    ASSERT_EQ(Q5_TRC_close(handle), kIpOk);

    // Kind 1: a formatter that never reports ready after four polls.
    params.adtfKind = 1;
    adtf.SetWord(kDtfcr, 0);
    // Holds the register at 0 whatever the driver writes, so the ready state cannot appear.
    adtf.Stick(kDtfcr);
    std::size_t mark = cells.Mark();
    ASSERT_EQ(Enable(config, 14), 11);
    const std::vector<std::string> log = cells.Log(mark);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.rfind("ReadMemory", 0) == 0 &&
                                       line.find(evx_testing::mem_read_line(kPage, kAdtfBase + kDtfcr, 0)) == 0;
                            }),
              4);
    ASSERT_EQ(Q5_TRC_close(handle), kIpOk);

    // Kind 1, ready: flush and disable.
    adtf.Stick(kDtfcr, 0);
    ASSERT_EQ(Enable(config, 14), kIpOk);
    EXPECT_EQ(adtf.Word(kDtfcr), 0xFu);
    ASSERT_EQ(Q5_TRC_flush(handle), kIpOk);
    // The flush adds bit 4 to 0xF, and the disable then clears bit 3 of 0x1F, leaving 0x17.
    EXPECT_EQ(adtf.Word(kDtfcr), 0x1Fu);
    ASSERT_EQ(Q5_TRC_disable(handle), kIpOk);
    EXPECT_EQ(adtf.Word(kDtfcr), 0x17u);
}

// The flush writes the trace unit's formatter first, then raises bit 7 of the ADTF control and
// drops it again. The disable begins with the ADTF: bit 0 of its control goes first, and the lock
// register is written last.
TEST_F(Q5Trc, FlushAndDisableOfTheAdtfKindZero)
{
    adtf.SetWord(kLockStatus, 0x1);
    Q5TrcEnableConfig config{};
    ASSERT_EQ(Enable(config, 13), kIpOk);
    std::size_t mark = cells.Mark();
    ASSERT_EQ(Q5_TRC_flush(handle), kIpOk);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(Unit(kTfCntl, unit.Word(kTfCntl)), Adtf(kDtfcr, 0x87),
                                                Adtf(kDtfcr, 0x07)));
    mark = cells.Mark();
    ASSERT_EQ(Q5_TRC_disable(handle), kIpOk);
    const std::vector<std::string> writes = cells.Writes(mark);
    EXPECT_THAT(std::vector<std::string>(writes.begin(), writes.begin() + 3),
                ElementsAre(Adtf(kDtfcr, 0x06), Adtf(0xFA4, 1), Adtf(kLock, 0)));
}

// The seeded 0x08000400 lies within the bits that the enable preserves. The five flags add 0x803C
// and the running state is bit 1, which makes 0x0800843E.
TEST_F(Q5Trc, DisableAfterEnableKeepsTheStreamBitsAndDropsTheState)
{
    Q5TrcEnableConfig config{1, 1, 1, 1, 1, 0, nullptr, 0, 0};
    unit.SetWord(kTrCntl, 0x08000400);
    ASSERT_EQ(Enable(config), kIpOk);
    EXPECT_EQ(unit.Word(kTrCntl), 0x0800843Eu);
    ASSERT_EQ(Q5_TRC_stop(handle), kIpOk);
    EXPECT_EQ(unit.Word(kIarAdd), 0x00400000u);
    ASSERT_EQ(Q5_TRC_flush(handle), kIpOk);
    EXPECT_EQ(unit.Word(kTfCntl) & 0x8000, 0x8000u);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(Q5_TRC_disable(handle), kIpOk);
    // The formatter loses the 0x30 set by the enable but keeps width 20 and the flush bit. Trace
    // control then steps from bit 1 to bit 0 to neither.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(Unit(kTfCntl, (20u << 8) | 0x8000), Unit(kTrCntl, 0x0800843Du),
                                                Unit(kTrCntl, 0x0800843Cu), Unit(kTrCntl, 0x0800843Cu)));
    // A start is still accepted on the handle after the disable.
    ASSERT_EQ(Q5_TRC_start(handle), kIpOk);
    EXPECT_EQ(unit.Word(kIarAdd), 0x40000000u);
}

// A TCU_CNTL whose bit 1 never reads back set.
int DropRunningBit(void*, const char*, uint64_t* value)
{
    *value &= ~uint64_t{0x2};
    return 0;
}

TEST_F(Q5Trc, GlobalBreakpointByChannel)
{
    // TCU_CNTL with both channels' fields set (bits 8-10 and 3-5): the
    // enable clears its own channel's field before setting the channel's
    // bit, and keeps the other's.
    constexpr uint32_t kBothFields = 0x738;
    // Channel one loses 0x38, keeps 0x700 and gains 0x9046, giving 0x9746. The other loses 0x700,
    // keeps 0x38 and gains 0x5882, giving 0x58BA. The pin code 4 goes to pin 1 or pin 0
    // respectively.
    const struct {
        bool channelOne;
        uint32_t pinMgr0;
        uint32_t tcu;          // after the enable
        uint32_t tcuDisabled;  // after the disable
    } cases[] = {{true, 0x40, 0x9746, 0x700}, {false, 0x4, 0x58BA, 0x38}};
    for (const auto& row : cases) {
        SetRegister("TCU_CNTL", 0);
        // Bit 4 is seeded so that the checks for 0x11 and then 0x10 show that only bit 0 is
        // touched.
        SetRegister("BRKEN", 0x10);
        SetRegister("STS_DBG_GBRKPT", 0);
        ASSERT_EQ(Open(), kIpOk);
        // Seeded after the open, whose claim writes 1 over the whole register and would wipe the
        // fields.
        SetRegister("TCU_CNTL", kBothFields);
        ASSERT_EQ(Q5_TRC_globalbp(handle, row.channelOne, true), kIpOk) << row.channelOne;
        EXPECT_EQ(unit.Word(kPinMgr0), row.pinMgr0) << row.channelOne;
        EXPECT_EQ(Register("TCU_CNTL"), row.tcu) << row.channelOne;
        EXPECT_EQ(Register("BRKEN"), 0x11u) << row.channelOne;
        EXPECT_EQ(Register("STS_DBG_GBRKPT"), 3u) << row.channelOne;

        // Disable clears the channel's bits, BRKEN bit 0, the pin and the
        // status; bit 1 still set reads back as a failure.
        EXPECT_EQ(Q5_TRC_globalbp(handle, row.channelOne, false), kIpNotProgrammed) << row.channelOne;
        SetRegister("TCU_CNTL", row.tcu & ~0x2u);
        SetRegister("STS_DBG_GBRKPT", 3);
        EXPECT_EQ(Q5_TRC_globalbp(handle, row.channelOne, false), kIpOk) << row.channelOne;
        EXPECT_EQ(Register("TCU_CNTL"), row.tcuDisabled) << row.channelOne;
        EXPECT_EQ(Register("BRKEN"), 0x10u) << row.channelOne;
        EXPECT_EQ(Register("STS_DBG_GBRKPT"), 0u) << row.channelOne;
        EXPECT_EQ(unit.Word(kPinMgr0), 0u) << row.channelOne;
        ASSERT_EQ(Q5_TRC_close(handle), kIpOk);
        handle = nullptr;
    }
}

// The read-back lacks bit 1, so the enable fails before it sets the status register, which keeps
// its 0.
TEST_F(Q5Trc, GlobalBreakpointReadBackMismatch)
{
    ASSERT_EQ(Open(), kIpOk);
    const int hook = EmuTgtLinkTesting::AddRegisterHook(kProcessor, "TCU_CNTL", DropRunningBit, nullptr, nullptr);
    ASSERT_GT(hook, 0);
    EXPECT_EQ(Q5_TRC_globalbp(handle, true, true), kIpNotProgrammed);
    EXPECT_EQ(Register("STS_DBG_GBRKPT"), 0u) << "stopped before the status";
    ASSERT_TRUE(EmuTgtLinkTesting::RemoveHook(kProcessor, hook));
}

struct Q5TrcDriver {
    using fixture = Q5Trc;
    using state = Q5TrcState;
    using enable_config = Q5TrcEnableConfig;
    static constexpr auto enable = Q5_TRC_enable;
    static constexpr auto flush = Q5_TRC_flush;
    static constexpr auto disable = Q5_TRC_disable;
    static constexpr auto close = Q5_TRC_close;

    // Each callable captures the pointer, not the state, so it may run only while that state is
    // still open.
    static std::vector<std::function<int()>> own_calls(state* handle)
    {
        return {
            [handle] { return Q5_TRC_set_mode(handle, 0, 0); },
            [handle] { return Q5_TRC_start(handle); },
            [handle] { return Q5_TRC_stop(handle); },
            [handle] { return Q5_TRC_globalbp(handle, true, true); },
        };
    }

    // The synchronisation value, after the pin manager, the trace control and
    // the formatter.
    static constexpr uint32_t enable_fault_word = kTrSync;
    // Four pin manager writes, three of trace control and two of the formatter come before the
    // synchronisation value, as in the enable sequence test.
    static constexpr std::size_t enable_writes_to_the_fault = 9;
    static constexpr uint32_t flush_read_word = kTfCntl;

    // The release clears TCU_CNTL.
    static void fail_release(CellModel&)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultRegister, 0, "TCU_CNTL", 9));
    }
};

}  // namespace

namespace IpDriverTesting {

// Expanded in the suite's own namespace, since the macro refers to names that the test library
// generated beside the suite.
INSTANTIATE_TYPED_TEST_SUITE_P(Q5, TrcDriver, Q5TrcDriver);

}  // namespace IpDriverTesting
