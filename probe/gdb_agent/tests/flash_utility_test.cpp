// The flash utility the agent hands FlashFernhi, over a recording target:
// its property answers for option texts, the byte counts of its value moves,
// its register ids and data writes, and the "not implemented" operations,
// which print their line and leave the target alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flash/flash_programmer_utility.h"
#include "rsp_fakes.h"

namespace {

using AgentTesting::RecordingAdapter;
using PYL_GDB_AGENT::FlashProgrammerUtility;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Answer {
    const char* options;
    const char* property;
    const char* answer;
    const char* printed;
};

TEST(FlashUtility, PropertyAnswersForTheOptionsText)
{
    const Answer answers[] = {
        {"", "FlashVerboseMode", "0", ""},
        {"", "FlashResetBeforeLoadSetting", "1", ""},
        {"", "FlashResetAfterLoadSetting", "1", ""},
        {"", "FlashResetType", "Hard reset", ""},
        {"", "FlashEraseSelection", "Erase main memory only", ""},
        {"", "FlashUnlockBSLMemory", "0", ""},
        {"ERASEMAINANDINFO", "FlashEraseSelection", "Erase main and information memory", ""},
        {"NOERASE", "FlashEraseSelection", "Do not erase Flash memory", ""},
        {"RESETHARD RESETSOFT", "FlashResetType", "Hard reset", ""},
        {"RESETSOFT", "FlashResetType", "Soft reset", ""},
        {"NORESETBEFORE", "FlashResetBeforeLoadSetting", "0", ""},
        {"BSLERASE", "FlashUnlockBSLMemory", "1", ""},
        {"NOBSLERASE", "FlashUnlockBSLMemory", "0", ""},
        {"", "flashverbosemode", "0", "ERROR: GetValueOfProperty: unknown property: \"flashverbosemode\"\n"},
    };
    RecordingAdapter adapter;
    FlashProgrammerUtility utility(&adapter);
    for (const Answer& row : answers) {
        SCOPED_TRACE(std::string(row.options) + " " + row.property);
        FlashProgrammerUtility::SetFlashOptions(row.options);
        testing::internal::CaptureStdout();
        char* answer = utility.GetValueOfProperty(row.property);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
        EXPECT_STREQ(answer, row.answer);
        utility.FreeMemory(answer);
    }
    FlashProgrammerUtility::SetFlashOptions("");
    utility.FreeMemory(nullptr);
    EXPECT_THAT(adapter.All(), IsEmpty());
}

struct Forwarded {
    const char* name;
    std::function<bool(FlashProgrammerUtility&)> call;
    bool result;
    std::vector<std::string> calls;
    const char* printed;
};

TEST(FlashUtility, ForwardsToTheAdapterOrPrintsNotImplemented)
{
    uint8_t bytes[8] = {};
    const uint32_t data[2] = {0x1FF, 0x02};
    const Forwarded rows[] = {
        {"ReadValue size 0", [&](auto& u) { return u.ReadValue(0x400FE008, bytes, 0); }, true,
         {"ReadMemory 400fe008 1"}, ""},
        {"ReadValue size 3", [&](auto& u) { return u.ReadValue(0x400FE008, bytes, 3); }, true,
         {"ReadMemory 400fe008 6"}, ""},
        {"WriteValue size 2", [](auto& u) { return u.WriteValue(0x400FD008, 0xA4420001, 2); }, true,
         {"WriteMemory 400fd008 010042a4"}, ""},
        {"WriteValue size 0", [](auto& u) { return u.WriteValue(0x20000000, 0x1234, 0); }, true,
         {"WriteMemory 20000000 34"}, ""},
        {"WriteValue size 3", [](auto& u) { return u.WriteValue(0x20000000, 0x1234, 3); }, false, {}, ""},
        {"WriteReg 512", [](auto& u) { return u.WriteReg(512, 0x11223344); }, true, {"WriteRegister 0 44332211"}, ""},
        {"WriteReg 527", [](auto& u) { return u.WriteReg(527, 1); }, true, {"WriteRegister 15 01000000"}, ""},
        {"WriteReg 528", [](auto& u) { return u.WriteReg(528, 0x01000000); }, true, {"WriteRegister 25 00000001"},
         ""},
        {"WriteReg 529", [](auto& u) { return u.WriteReg(529, 1); }, false, {},
         "ERROR: WriteReg: unknown register id: 529\n"},
        {"WriteDataToTarget", [&](auto& u) { return u.WriteDataToTarget(data, 0x20000010, 2); }, true,
         {"WriteMemory 20000010 ff02"}, ""},
        {"WriteDataToTarget 0", [&](auto& u) { return u.WriteDataToTarget(data, 0x20000010, 0); }, true,
         {"WriteMemory 20000010 "}, ""},
        {"Run", [](auto& u) { return u.Run(); }, true, {"Continue"}, ""},
        {"Halt", [](auto& u) { return u.Halt(); }, true, {"Halt"}, ""},
        {"Reset", [](auto& u) { return u.Reset(); }, true, {"Reset"}, ""},
        {"Noop", [](auto& u) { return u.Noop(7); }, true, {}, ""},
        {"DisplayError", [](auto& u) { return u.DisplayError("late"); }, true, {}, "ERROR: late\n"},
        {"DisplayInfo", [](auto& u) { return u.DisplayInfo("erased"); }, true, {}, "info: erased\n"},
        {"Wait", [](auto& u) { return u.Wait(1); }, true, {}, ""},
        {"SetValueOfProperty", [](auto& u) { return u.SetValueOfProperty("a", "b"); }, false, {},
         "ERROR: SetValueOfProperty is not implemented.\n"},
        {"WriteAlgorithmToMemory", [&](auto& u) { return u.WriteAlgorithmToMemory(data, 0x20000000, 2); }, false,
         {}, "ERROR: WriteAlgorithmToMemory is not implemented.\n"},
        {"RunUntilHalt", [](auto& u) { return u.RunUntilHalt(10); }, false, {},
         "ERROR: RunUntilHalt is not implemented.\n"},
        {"ReadReg", [](auto& u) { uint32_t v = 0; return u.ReadReg(512, &v); }, false, {},
         "ERROR: ReadReg is not implemented.\n"},
        {"ReadDataFromTarget", [](auto& u) { uint32_t v[2]; return u.ReadDataFromTarget(v, 0, 2); }, false, {},
         "ERROR: ReadDataFromTarget is not implemented.\n"},
        {"GetAddressOfTargetVariable", [](auto& u) { return u.GetAddressOfTargetVariable("x") != 0; }, false, {},
         "ERROR: GetAddressOfTargetVariable is not implemented.\n"},
        {"GetStatusText", [](auto& u) { return *u.GetStatusText(3) != '\0'; }, false, {},
         "ERROR is not implemented.\n"},
        {"ReadMemory", [](auto& u) { return *u.ReadMemory(0, 4) != '\0'; }, false, {},
         "ERROR: ReadMemory is not implemented.\n"},
        {"ExtensionA", [](auto& u) { return u.ExtensionA(nullptr); }, false, {}, ""},
    };
    for (const Forwarded& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingAdapter adapter;
        FlashProgrammerUtility utility(&adapter);
        testing::internal::CaptureStdout();
        EXPECT_EQ(row.call(utility), row.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
        EXPECT_EQ(adapter.All(), row.calls);
    }
}

}  // namespace
