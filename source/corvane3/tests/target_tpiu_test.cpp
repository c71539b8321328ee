/*
 * Drives TargetTpiu_t, the driver of a trace port unit, against the register model TpiuModel on a
 * simulated cell. Tests set a port size, trigger count or cross trigger on the driver, then enable
 * the formatter, which is the step that carries those settings into registers. Results are checked
 * through the driver's answers, the model's words and the writes logged since a mark. Reading the
 * supported port sizes and loading settings open the unit for themselves, while the formatter
 * tests connect first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane3_ids.h"
#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "ip_testing/tpiu_model.h"
#include "target_tpiu.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using evx_testing::mem_write_line;
using IpTesting::TpiuModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kTpiu = "Tpiu_0";
constexpr uint8_t kPage = 1;
constexpr uint64_t kBase = 0x4000;
// Port sizes 1, 2, 4 and 32.
constexpr uint32_t kSomePortSizes = 0x8000000B;

class TargetTpiu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    // Whether the driver is open: only then does a flush reach the TPIU.
    bool Connected()
    {
        // A separate string takes the flush's error text, so asking does not overwrite the one a
        // test is about to check. On an open driver the question does perform a flush.
        std::string scratch;
        return target->Flush(scratch);
    }

    // Declared first because the model and the driver are both obtained from it, and destroyed
    // last for the same reason.
    Testing::CellFixture cells;
    std::unique_ptr<TpiuModel> tpiu = cells.Attach<TpiuModel>(kTpiu);
    TargetTpiu_t* target = cells.Get<TargetTpiu_t>(kTpiu);
    std::string error;
};

TEST_F(TargetTpiu, IsMadeForTheTpiuWithItsDefaults)
{
    EXPECT_EQ(target->GetTypeName(), "TPIU");
    EXPECT_EQ(target->GetName(), kTpiu);
    EXPECT_EQ(target->GetVersion(), "1.0");
    EXPECT_EQ(target->GetTraceModule(), nullptr);
    EXPECT_EQ(target->GetTraceConfig(), nullptr);
    EXPECT_EQ(target->GetTraceSource(), nullptr);
    EXPECT_EQ(target->XtrigComponentId(), kTpiuId);
    EXPECT_EQ(target->Settings().triggerCount, 0u);
    EXPECT_FALSE(target->Settings().stopOnFlush);
    EXPECT_EQ(target->Settings().outputPortSize, 32u);

    CpuInfo_t info;
    target->GetCpuInfo(info);
    EXPECT_STREQ(info.name, kTpiu);
    EXPECT_EQ(info.family, kTpiuFamily);
    // The family sits from bit 22 upwards and the bits below it are zero, which is why the
    // subfamily reads 0.
    EXPECT_EQ(info.cpuId, kTpiuFamily << 22);
    EXPECT_EQ(info.subfamily, 0u);
}

TEST_F(TargetTpiu, HandsOutAtidsFortyEightToSeventyNine)
{
    uint32_t atid = 0;
    // These 32 ids start right after the router's range of 16 to 47, so the two never hand out the
    // same one.
    for (uint32_t expected = 48; expected <= 79; ++expected) {
        ASSERT_TRUE(target->AllocateAtid(atid, error));
        EXPECT_EQ(atid, expected);
    }
    EXPECT_FALSE(target->AllocateAtid(atid, error));
    EXPECT_EQ(error, "No availalble ATIDs for the TBR");
    // 47 and 80 are the neighbours of the range. Releasing them must not make an id available.
    target->ReleaseAtid(47);
    target->ReleaseAtid(80);
    EXPECT_FALSE(target->AllocateAtid(atid, error));
    target->ReleaseAtid(50);
    ASSERT_TRUE(target->AllocateAtid(atid, error));
    EXPECT_EQ(atid, 50u);
}

TEST_F(TargetTpiu, ConnectionsAreCountedAndTheFirstReadsTheUnit)
{
    // Set before connecting, because the first connection reads it. Bits 0 to 3 stand for sizes 1
    // to 4, hence a largest size of 4.
    tpiu->SetWord(TpiuModel::kSupportedPortSizes, 0x0000000F);
    EXPECT_FALSE(Connected());
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_EQ(target->MaxPortSize(), 4u);
    const std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // A further connection just raises the count: not even a read reaches the unit.
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());
    target->DisconnectTrace();
    EXPECT_TRUE(Connected());
    target->DisconnectTrace();
    EXPECT_FALSE(Connected());
}

TEST_F(TargetTpiu, AConnectionFailsWithTheDriversText)
{
    // Spoils a part number register, so the identity check fails while opening and the driver
    // stays closed.
    tpiu->SetWord(IpTesting::CoreSightCellModel::kPidr0, 0x13);
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Hardware does not match intended software");
    EXPECT_FALSE(Connected());
}

TEST_F(TargetTpiu, PortSizesAreThoseTheUnitSupports)
{
    // Size n is bit n - 1, so 0x8000000B has bits 0, 1, 3 and 31 set for the sizes 1, 2, 4 and 32.
    tpiu->SetWord(TpiuModel::kSupportedPortSizes, kSomePortSizes);
    uint32_t mask = 0;
    ASSERT_TRUE(target->GetSupportedPortSizes(mask, error)) << error;
    EXPECT_EQ(mask, kSomePortSizes);
    EXPECT_FALSE(Connected()) << "the sizes are read over a connection of their own";
    for (const uint32_t size : {1u, 2u, 4u, 32u}) {
        EXPECT_TRUE(target->SetPortSize(size, error)) << size;
        EXPECT_EQ(target->Settings().outputPortSize, size);
    }
    // 0 and 33 have no bit in a 32-bit mask and must be refused without shifting out of range; 3
    // has a bit, but it is clear.
    for (const uint32_t size : {0u, 3u, 33u}) {
        // Emptied in each round so that the text of the round before cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(target->SetPortSize(size, error)) << size;
        EXPECT_EQ(error, "Port size is not supported");
    }
    ASSERT_TRUE(target->ConnectTrace(error));
    EXPECT_EQ(target->MaxPortSize(), 32u);
}

TEST_F(TargetTpiu, TheTriggerCountBecomesCounterAndMultipliers)
{
    // The counter holds at most 255, so larger counts are divided by 2, 4, 16, 256 and 65536 in
    // turn, one multiplier bit for each. 511 becomes 255 with one halving, the remainder being
    // lost; 1024 becomes 1024 / 2 / 4 = 128 with bits 0x3. The five together divide by 2^31, so
    // 2^38 still gives 128, while 2^39 would give 256 and is held at 255.
    const struct {
        uint64_t count;
        uint32_t counter;
        uint32_t multiplier;
    } cases[] = {
        {0, 0, 0},
        {200, 200, 0},
        {511, 255, 0x1},
        {1024, 128, 0x3},
        {uint64_t{1} << 38, 128, 0x1F},
        {uint64_t{1} << 39, 255, 0x1F},
        {uint64_t{1} << 40, 255, 0x1F},
    };
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    for (const auto& row : cases) {
        // A running formatter is left as it is by EnableFormatter, so it has to look stopped for
        // the new count to be programmed.
        tpiu->SetRunning(false);
        ASSERT_TRUE(target->SetTriggerCount(row.count, error));
        ASSERT_TRUE(target->EnableFormatter(error)) << error;
        EXPECT_EQ(tpiu->Word(TpiuModel::kTriggerCounter), row.counter) << row.count;
        EXPECT_EQ(tpiu->Word(TpiuModel::kTriggerMultiplier), row.multiplier) << row.count;
    }
}

TEST_F(TargetTpiu, EnableFormatterStartsAStoppedFormatterOnly)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    ASSERT_TRUE(target->SetPortSize(16, error));
    std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->EnableFormatter(error)) << error;
    EXPECT_TRUE(tpiu->Running());
    // Port size 16 is bit 15, 0x8000. The formatter control at 0x304 is written twice: first
    // 0x0120 with the low two bits clear, and 0x0123 only after the remaining registers are set,
    // so formatting starts last.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kBase + 0x004, 0x8000),
                                                mem_write_line(kPage, kBase + 0x104, 0),
                                                mem_write_line(kPage, kBase + 0x108, 0),
                                                mem_write_line(kPage, kBase + 0x404, 0),
                                                mem_write_line(kPage, kBase + 0x304, 0x0120),
                                                mem_write_line(kPage, kBase + 0x308, 64),
                                                mem_write_line(kPage, kBase + 0x304, 0x0123)));
    mark = cells.Mark();
    EXPECT_TRUE(target->EnableFormatter(error));
    EXPECT_THAT(cells.Writes(mark), IsEmpty());

    TpiuFormatterState_t state{};
    ASSERT_TRUE(target->GetState(state, error));
    EXPECT_EQ(state.running, 1);
    EXPECT_EQ(state.stopped, 0);
}

TEST_F(TargetTpiu, ACrossTriggerMakesTheFormatterFlushOnItAndStopOnFlush)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // Has to come before the enable, which is when the control value is made up.
    target->SetCrossTriggerConnected(true);
    const std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->EnableFormatter(error)) << error;
    const std::vector<std::string> writes = cells.Writes(mark);
    ASSERT_FALSE(writes.empty());
    // The last write is the usual 0x0123 plus 0x1010, the two bits for flushing on the trigger and
    // stopping on a flush.
    EXPECT_EQ(writes.back(), mem_write_line(kPage, kBase + 0x304, 0x1133));
}

TEST_F(TargetTpiu, DisableFormatterChecksThatTheFormatterStopped)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_TRUE(target->DisableFormatter(error)) << "a stopped formatter";
    ASSERT_TRUE(target->EnableFormatter(error)) << error;
    ASSERT_TRUE(target->DisableFormatter(error)) << error;
    EXPECT_FALSE(tpiu->Running());

    ASSERT_TRUE(target->EnableFormatter(error)) << error;
    // Both waits see a stopped formatter and succeed, and it runs again afterwards. Only the final
    // look at the state can notice this.
    tpiu->RestartAfterStop(2);  // the flush's wait and the stop's
    EXPECT_FALSE(target->DisableFormatter(error));
    EXPECT_EQ(error, "Failed to disable TPIU");

    // A flush that never finishes fails earlier, so the driver's own text comes back instead of
    // the one for a formatter that is still running.
    tpiu->StuckFlush();
    EXPECT_FALSE(target->DisableFormatter(error));
    EXPECT_EQ(error, "Hardware could not be programmed");
}

TEST_F(TargetTpiu, TestPatternsOfTheCalibrationCodes)
{
    const struct {
        uint32_t code;
        uint32_t pattern;
    } cases[] = {{0, 0x4}, {4, 0x8}, {5, 0x2}, {6, 0x1}};
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    for (const auto& row : cases) {
        ASSERT_TRUE(target->EnableTestPattern(row.code, 8, error)) << row.code << error;
        // The pattern bit comes with 0x20000 on top, so code 4 gives 0x20008. Returning to
        // function mode clears the whole word.
        EXPECT_EQ(tpiu->Word(TpiuModel::kTestMode), 0x20000 | row.pattern) << row.code;
    }
    ASSERT_TRUE(target->SetFunctionMode(error)) << error;
    EXPECT_EQ(tpiu->Word(TpiuModel::kTestMode), 0u);

    const std::size_t mark = cells.Mark();
    // An unsupported code is turned down before the unit is touched, so the log stays empty.
    EXPECT_FALSE(target->EnableTestPattern(1, 8, error));
    EXPECT_EQ(error, "Pattern not supported for calibration");
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());
}

TEST_F(TargetTpiu, SettingsLoadWithTheirFallbacksAndSaveAsDigits)
{
    tpiu->SetWord(TpiuModel::kSupportedPortSizes, kSomePortSizes);
    // A missing or unreadable value falls back to the default and not to what the driver held
    // before: the count drops from 1000 to 0 in the second row, and the size goes from 2 back to
    // 32 in the last. Stop on flush falls back to true, although a new driver starts with false.
    // Size 3 is a number but not supported, so it also gives 32.
    const struct {
        const char* triggerCount;
        const char* stopOnFlush;
        const char* portSize;
        uint64_t loadedCount;
        bool loadedStop;
        uint32_t loadedSize;
    } cases[] = {
        {"1000", "false", "4", 1000, false, 4},
        {"x", nullptr, "3", 0, true, 32},
        {nullptr, "0", nullptr, 0, false, 32},
        {"7", "1", "2", 7, true, 2},
        {"7", "maybe", "abc", 7, true, 32},
    };
    for (const auto& row : cases) {
        QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
        // A null entry leaves the variable out altogether, which is a different case from an
        // unreadable text.
        if (row.triggerCount != nullptr) {
            settings.SetVariable("TRIGGERCOUNt", row.triggerCount, "CHANNEL-SETUP");
        }
        if (row.stopOnFlush != nullptr) {
            settings.SetVariable("STOPONFLUSH", row.stopOnFlush, "CHANNEL-SETUP");
        }
        if (row.portSize != nullptr) {
            settings.SetVariable("OUTPUTPORTSIZE", row.portSize, "CHANNEL-SETUP");
        }
        target->SetTraceConfiguration(settings);
        EXPECT_EQ(target->Settings().triggerCount, row.loadedCount) << row.triggerCount;
        EXPECT_EQ(target->Settings().stopOnFlush, row.loadedStop) << row.stopOnFlush;
        EXPECT_EQ(target->Settings().outputPortSize, row.loadedSize) << row.portSize;
    }
    EXPECT_FALSE(Connected()) << "the size test connects only for itself";

    ASSERT_TRUE(target->SetTriggerCount(123456, error));
    ASSERT_TRUE(target->SetPortSize(4, error));
    QX_KEL::uConfig saved(QX_KEL::uConfig::kXml);
    target->GetTraceConfiguration(saved);
    EXPECT_EQ(saved.GetVariable("TRIGGERCOUNt").value, "123456");
    EXPECT_EQ(saved.GetVariable("OUTPUTPORTSIZE").value, "4");
    // Still true from the last row of the table, and saved as \"1\" rather than as a word.
    EXPECT_EQ(saved.GetVariable("STOPONFLUSH").value, "1");

    // Changes the count first, so that finding 123456 again proves it was loaded from the saved
    // settings.
    ASSERT_TRUE(target->SetTriggerCount(0, error));
    target->SetTraceConfiguration(saved);
    EXPECT_EQ(target->Settings().triggerCount, 123456u);
    EXPECT_EQ(target->Settings().outputPortSize, 4u);
    EXPECT_TRUE(target->Settings().stopOnFlush);
}

TEST_F(TargetTpiu, AttributesOfTheReceiverLink)
{
    std::string value;
    int32_t valueType = -1;
    // The name is spelled \"Zel Source\" here, whereas the router's driver is asked for \"ZEL
    // Source\".
    for (const char* name : {"Zel Source", "ZEL_Protocol"}) {
        ASSERT_TRUE(target->GetTraceAttribute(name, value, valueType, error)) << name;
        EXPECT_EQ(value, "1");
        EXPECT_EQ(valueType, 0);
    }
    EXPECT_FALSE(target->GetTraceAttribute("Other", value, valueType, error));
    EXPECT_EQ(error, "Unknown attribute: Other");
    // Setting accepts a name that reading has just refused as unknown.
    EXPECT_TRUE(target->SetTraceAttribute("Other", "2", error));
    EXPECT_FALSE(target->LookupCharacteristic(kTpiu, "PINS", value, error));
    EXPECT_EQ(error, "Unknown Characteristic: PINS");
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
