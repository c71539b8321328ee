// The TPIU target of the SoC platforms under the second-generation row; the
// shared behaviour beyond what the row changes is tested with the third
// generation's target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cell_targets.h"
#include "corvane2_ids.h"
#include "corvane2_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "evx_testing/log_recorder.h"
#include "ip_testing/tpiu_model.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using evx_testing::mem_write_line;
using IpTesting::TpiuModel;
using Testing::CellFixture;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Checks the TPIU target against a simulated port: settings go in through the target's setters,
// and the tests look for them in the model's registers or in the target's own settings. Trigger
// count and formatter settings reach the registers only when EnableFormatter runs on a connected
// target whose formatter is stopped, so those tests connect first and stop the model between
// rounds. Identity, port size, ATIDs and saved settings are exercised without a connection.
// Refused requests return false and leave a text in the shared error string.
class TargetTpiu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    // The cells come first because the model attaches to them and the target is looked up in them;
    // the model is destroyed before them.
    CellFixture cells;
    std::unique_ptr<TpiuModel> tpiu = cells.Attach<TpiuModel>("TPIU");
    TargetTpiu_t* target = cells.Get<TargetTpiu_t>("TPIU");
    std::string error;
};

TEST_F(TargetTpiu, ReportsTheArmFamilyAndItsSourceAttribute)
{
    CpuInfo_t info;
    target->GetCpuInfo(info);
    EXPECT_STREQ(info.name, "TPIU");
    EXPECT_EQ(info.family, 4u);
    EXPECT_EQ(info.cpuId, 0x01000000u);
    EXPECT_EQ(info.subfamily, 0u);
    EXPECT_EQ(info.revision, 0u);
    EXPECT_EQ(target->GetTraceConfig(), nullptr);
    EXPECT_EQ(target->XtrigComponentId(), kTpiuId);

    std::string value;
    int32_t valueType = -1;
    for (const char* name : {"ZEL Source", "ZEL_Protocol"}) {
        ASSERT_TRUE(target->GetTraceAttribute(name, value, valueType, error)) << name;
        EXPECT_EQ(value, "1");
    }
    // Attribute names are case-sensitive: this one differs from the accepted "ZEL Source" only in
    // its case.
    EXPECT_FALSE(target->GetTraceAttribute("Zel Source", value, valueType, error));
    EXPECT_EQ(error, "Unknown attribute: Zel Source");
}

TEST_F(TargetTpiu, TheFormatterNeverFlushesOnItsFlushInput)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    ASSERT_TRUE(target->EnableFormatter(error)) << error;
    // 0x0123 sets bits 0, 1, 5 and 8. Bit 4, the flush input, and bit 12, stop on flush, stay
    // clear.
    EXPECT_EQ(tpiu->Word(0x304), 0x0123u) << "flush on trigger, no stop on flush, no flush input";
    const std::size_t mark = cells.Mark();
    EXPECT_TRUE(target->EnableFormatter(error)) << "a running formatter is left alone";
    EXPECT_THAT(cells.Writes(mark), IsEmpty());
}

TEST_F(TargetTpiu, TheTriggerCountBecomesCounterAndMultipliers)
{
    // The count is split into an 8-bit counter and a set of multipliers whose bits 0 to 4 stand
    // for 2, 4, 16, 256 and 65536 and multiply together. 1000 is 250 * 4, so bit 1 alone; 65536 is
    // 128 * 512, so bits 0 and 3. All five bits give 2^31: 2^39 - 1 still fits as 255 with the
    // remainder dropped, while 2^39 would need 256 and is held at 255.
    const struct {
        uint64_t count;
        uint32_t counter;
        uint32_t multiplier;
    } cases[] = {
        {1000, 250, 0x2},
        {255, 255, 0},
        {65536, 128, 0x9},
        {(uint64_t{1} << 39) - 1, 255, 0x1F},
        {uint64_t{1} << 39, 255, 0x1F},
    };
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    for (const auto& row : cases) {
        // EnableFormatter leaves a running formatter alone, so without this stop the registers
        // would keep the previous row's values.
        tpiu->SetRunning(false);
        ASSERT_TRUE(target->SetTriggerCount(row.count, error));
        ASSERT_TRUE(target->EnableFormatter(error)) << error;
        EXPECT_EQ(tpiu->Word(TpiuModel::kTriggerCounter), row.counter) << row.count;
        EXPECT_EQ(tpiu->Word(TpiuModel::kTriggerMultiplier), row.multiplier) << row.count;
    }

    // A count beyond the range is still accepted by both calls; what tells the user is a platform
    // log line naming the requested count, here 2^40.
    const evx_testing::log_recorder recorder(PLATFORM_LOG_PLATFORM);
    tpiu->SetRunning(false);
    ASSERT_TRUE(target->SetTriggerCount(uint64_t{1} << 40, error));
    ASSERT_TRUE(target->EnableFormatter(error)) << error;
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_PLATFORM), Contains(HasSubstr("Trigger count 1099511627776")));
}

TEST_F(TargetTpiu, AnUnsupportedPortSizeKeepsThePrevious)
{
    // Size n is bit n - 1, so this word offers sizes 1 and 32 only; 16 would need bit 15.
    tpiu->SetWord(TpiuModel::kSupportedPortSizes, 0x80000001);
    EXPECT_FALSE(target->SetPortSize(16, error));
    EXPECT_EQ(error, "Port size is not supported");
    // This test sets no other size, so 32 is the value the target starts with.
    EXPECT_EQ(target->Settings().outputPortSize, 32u);
}

TEST_F(TargetTpiu, PatternsOfTheCalibrationCodes)
{
    // A pattern of 0 marks a code that has to be refused.
    const struct {
        uint32_t code;
        uint32_t pattern;
    } cases[] = {{0, 0x4}, {4, 0x8}, {5, 0x2}, {6, 0x1}, {1, 0}, {2, 0}, {3, 0}, {255, 0}};
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    for (const auto& row : cases) {
        // Cleared in each round so that a refused code cannot pass on the text left by the one
        // before.
        error.clear();
        // Function mode brings the test register back to 0. Without it, code 1, which follows code
        // 6, would still find 0x20001 there.
        ASSERT_TRUE(target->SetFunctionMode(error)) << error;
        EXPECT_EQ(target->EnableTestPattern(row.code, 16, error), row.pattern != 0) << row.code;
        if (row.pattern != 0) {
            // The pattern bit is written together with 0x20000, so code 4 gives 0x20008.
            EXPECT_EQ(tpiu->Word(TpiuModel::kTestMode), 0x20000 | row.pattern) << row.code;
        } else {
            EXPECT_EQ(error, "Pattern not supported for calibration") << row.code;
            EXPECT_EQ(tpiu->Word(TpiuModel::kTestMode), 0u) << row.code;
        }
    }
}

TEST_F(TargetTpiu, HandsOutAtidsFortyEightToSeventyNine)
{
    uint32_t atid = 0;
    // The range holds 32 ids, handed out in ascending order; the next request fails.
    for (uint32_t expected = 48; expected <= 79; ++expected) {
        ASSERT_TRUE(target->AllocateAtid(atid, error));
        EXPECT_EQ(atid, expected);
    }
    EXPECT_FALSE(target->AllocateAtid(atid, error));
    EXPECT_FALSE(error.empty());
    // 80 lies just past the range, so releasing it must not make an id available.
    target->ReleaseAtid(80);
    EXPECT_FALSE(target->AllocateAtid(atid, error));
    target->ReleaseAtid(48);
    ASSERT_TRUE(target->AllocateAtid(atid, error));
    EXPECT_EQ(atid, 48u);
}

TEST_F(TargetTpiu, SettingsReadBackUnderTheSharedKeys)
{
    ASSERT_TRUE(target->SetTriggerCount(1000, error));
    ASSERT_TRUE(target->SetPortSize(8, error)) << error;
    QX_KEL::uConfig saved(QX_KEL::uConfig::kXml);
    target->GetTraceConfiguration(saved);
    EXPECT_EQ(saved.GetVariable(SocCommon::kTpiuTriggerCountKey).value, "1000");
    EXPECT_EQ(saved.GetVariable(SocCommon::kTpiuPortSizeKey).value, "8");
    EXPECT_EQ(saved.GetVariable(SocCommon::kTpiuStopOnFlushKey).value, "0");

    // Changed in the saved copy alone, so a true flag afterwards can only have come from loading
    // it.
    saved.SetVariable(SocCommon::kTpiuStopOnFlushKey, "1");
    // Overwrites the live count, so the 1000 below has to come from the saved settings.
    ASSERT_TRUE(target->SetTriggerCount(0, error));
    target->SetTraceConfiguration(saved);
    EXPECT_EQ(target->Settings().triggerCount, 1000u);
    EXPECT_EQ(target->Settings().outputPortSize, 8u);
    EXPECT_TRUE(target->Settings().stopOnFlush);
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
