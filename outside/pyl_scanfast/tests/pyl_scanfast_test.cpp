// The pyl_scanfast stand-in: its board-file reader, the values and families
// it gives, the records SMG_open and SMG_call check, and the failures a test
// asks for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "PylScanfastTesting.h"
#include "board_text.h"
#include "pyl_scanfast.h"
#include "stand_in_support/call_log.h"
#include "qx_testing/temporary_folder.h"

namespace {

using ::testing::ElementsAre;

constexpr const char kBoard[] = R"(# A board of the low-cost probe.
[context]
  BRDK.POD_DRVR = C:\probe\pyll_io.dll
brdk.pod_voltage=3.3

[device Vell1/Cortex_0]
type = cortexm
[family 1]
name = BYPASS
type = 4
[family 2]
name = cs_dap
type = 7
[sim]
hardware = 43
)";

TEST(PylBoardText, ReadsSectionsAndTellsEachMalformedLine)
{
    const PylBoard::BoardText board = PylBoard::ParseBoardText(kBoard);
    EXPECT_TRUE(board.errors.empty());
    EXPECT_EQ(board.ContextValue("brdk.pod_drvr"), "C:\\probe\\pyll_io.dll");
    EXPECT_EQ(board.ContextValue("BRDK.POD_VOLTAGE"), "3.3");
    EXPECT_EQ(board.ContextValue("BRDK.POD_SUPPLY"), std::nullopt);
    ASSERT_EQ(board.devices.size(), 1u);
    EXPECT_EQ(board.devices[0].name, "Vell1/Cortex_0");
    EXPECT_EQ(board.devices[0].type, "cortexm");
    ASSERT_NE(board.FindFamily(2), nullptr);
    EXPECT_EQ(board.FindFamily(2)->name, "cs_dap");
    EXPECT_EQ(board.FindFamily(2)->type, 7u);
    EXPECT_EQ(board.FindFamily(3), nullptr);
    EXPECT_EQ(board.SimValue("HARDWARE"), "43");

    const struct {
        const char* text;
        const char* error;
    } malformed[] = {
        {"key = value", "line 1: setting outside a section"},
        {"[context]\nno equals sign", "line 2: \"=\" missing"},
        {"[context]\n = value", "line 2: key missing"},
        {"[context", "line 1: \"]\" missing"},
        {"[board]", "line 1: unknown section \"board\""},
        {"[family 0]", "line 1: family number \"0\" is no number from 1"},
        {"[family 1]\n[family 1]", "line 2: family 1 given twice"},
        {"[family 1]\ntype = 0x4", "line 2: family type \"0x4\" is no decimal number"},
        {"[device D]\nspeed = 4", "line 2: unknown device key \"speed\""},
    };
    for (const auto& c : malformed) {
        EXPECT_THAT(PylBoard::ParseBoardText(c.text).errors, ElementsAre(c.error)) << c.text;
    }
}

class PylScanfastStandIn : public ::testing::Test {
protected:
    PylScanfastStandIn()
    {
        QxTesting::WriteFile(boardPath_, kBoard);
        PylScanfastTest_ClearCallLog();
    }
    ~PylScanfastStandIn() override { PylScanfastTest_ClearCallLog(); }

    // An open record as the energy library fills it.
    std::array<unsigned char, kSmgOpenRecordBytes> OpenRecord(char* data, uint32_t index, uint32_t options = 8)
    {
        std::array<unsigned char, kSmgOpenRecordBytes> record{};
        const uint16_t one = 1;
        const uint64_t address = reinterpret_cast<uint64_t>(data);
        std::memcpy(&record[28], &options, 4);
        std::memcpy(&record[32], &one, 2);
        std::memcpy(&record[88], &index, 4);
        std::memcpy(&record[96], &address, 8);
        return record;
    }

    std::array<unsigned char, kSmgFamilySelectRecordBytes> FamilyRecord(void* handle, uint32_t family)
    {
        std::array<unsigned char, kSmgFamilySelectRecordBytes> record{};
        const uint16_t one = 1;
        const uint64_t address = reinterpret_cast<uint64_t>(handle);
        std::memcpy(&record[0], &address, 8);
        std::memcpy(&record[24], &family, 4);
        std::memcpy(&record[86], &one, 2);
        return record;
    }

    QxTesting::TemporaryFolder folder_;
    const std::string boardPath_ = folder_ / "board.dat";
};

TEST_F(PylScanfastStandIn, GivesValuesCutToTheBufferAndFamiliesUpToThePastTheLast)
{
    char* data = nullptr;
    uint32_t index = 0;
    ASSERT_EQ(SMG_LoadBoardData(boardPath_.c_str(), 0, &data, &index), 0);
    EXPECT_EQ(index, std::strlen(kBoard));
    EXPECT_STREQ(data, kBoard);

    uint16_t found = 9;
    char value[8] = "stale";
    EXPECT_EQ(SMG_GetConfigVariable(data, 0, "brdk.POD_DRVR", &found, 0, 0, value, sizeof value), 0);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(value, "C:\\prob");
    EXPECT_EQ(SMG_GetConfigVariable(data, 0, "BRDK.POD_SUPPLY", &found, 0, 0, value, sizeof value), 0);
    EXPECT_EQ(found, 0);

    uint32_t scratch = 0;
    uint32_t type = 0;
    char name[256] = {};
    EXPECT_EQ(SMG_GetFamilyInfo(data, 1, &scratch, &type, &scratch, &scratch, name, sizeof name), 0);
    EXPECT_STREQ(name, "BYPASS");
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(SMG_GetFamilyInfo(data, 3, &scratch, &type, &scratch, &scratch, name, sizeof name), 1);

    EXPECT_EQ(SMG_UnloadBoardData(&data), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_NE(SMG_GetConfigVariable(value, 0, "BRDK.POD_DRVR", &found, 0, 0, value, sizeof value), 0);
    EXPECT_NE(SMG_LoadBoardData((folder_ / "missing.dat").c_str(), 0, &data, &index), 0);
}

TEST_F(PylScanfastStandIn, OpensOnlyOnARecordThatNamesALoadedBoardAndSelectsOnlyOnAnAcquiredHandle)
{
    char* data = nullptr;
    uint32_t index = 0;
    ASSERT_EQ(SMG_LoadBoardData(boardPath_.c_str(), 0, &data, &index), 0);

    void* handle = nullptr;
    auto record = OpenRecord(data, index, 4);
    EXPECT_EQ(SMG_open(&handle, record.data()), 16) << "options 4";
    record = OpenRecord(data, index + 1);
    EXPECT_EQ(SMG_open(&handle, record.data()), 16) << "another length";
    record = OpenRecord(data, index);
    record[32] = 0;
    EXPECT_EQ(SMG_open(&handle, record.data()), 16) << "no 1 at 32";
    EXPECT_EQ(handle, nullptr);

    record = OpenRecord(data, index, 0);
    ASSERT_EQ(SMG_open(&handle, record.data()), 0);
    EXPECT_EQ(PylScanfastTest_BoardPath(handle), boardPath_);

    auto select = FamilyRecord(handle, 2);
    EXPECT_EQ(SMG_call(kSmgSelectFamilyCommand, select.data()), 16) << "not acquired";
    ASSERT_EQ(SMG_acquire(handle), 0);
    EXPECT_EQ(SMG_call(kSmgSelectFamilyCommand, select.data()), 0);
    EXPECT_EQ(SMG_call(41, select.data()), 16);
    select = FamilyRecord(handle, 3);
    EXPECT_EQ(SMG_call(kSmgSelectFamilyCommand, select.data()), 16) << "no family 3";
    EXPECT_EQ(SMG_release(handle), 0);
    EXPECT_EQ(SMG_release(handle), 16);

    void* closed = handle;
    EXPECT_EQ(SMG_close(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(SMG_close(&handle), 0) << "closed already";
    EXPECT_EQ(SMG_close(&closed), 16);
    EXPECT_EQ(PylScanfastTest_BoardPath(closed), nullptr);
    SMG_UnloadBoardData(&data);

    EXPECT_THAT(StandInSupport::LogLines(PylScanfastTest_CallLog),
                ElementsAre("SMG_LoadBoardData 0", "SMG_open 4", "SMG_open 8", "SMG_open 8", "SMG_open 0",
                            "SMG_call 40 2", "SMG_acquire", "SMG_call 40 2", "SMG_call 41 2", "SMG_call 40 3",
                            "SMG_release", "SMG_release", "SMG_close", "SMG_close", "SMG_close",
                            "SMG_UnloadBoardData"));
}

TEST_F(PylScanfastStandIn, FailsACallOnceAfterTheCallsToSkip)
{
    PylScanfastTest_FailCall("SMG_LoadBoardData", -42, 1);
    char* data = nullptr;
    uint32_t index = 0;
    EXPECT_EQ(SMG_LoadBoardData(boardPath_.c_str(), 0, &data, &index), 0);
    SMG_UnloadBoardData(&data);
    EXPECT_EQ(SMG_LoadBoardData(boardPath_.c_str(), 0, &data, &index), -42);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(SMG_LoadBoardData(boardPath_.c_str(), 0, &data, &index), 0);
    SMG_UnloadBoardData(&data);

    PylScanfastTest_FailCall("SMG_LoadBoardData", 7, 0);
    PylScanfastTest_FailCall("SMG_LoadBoardData", 0, 0);
    EXPECT_EQ(SMG_LoadBoardData(boardPath_.c_str(), 0, &data, &index), 0) << "withdrawn";
    SMG_UnloadBoardData(&data);
}

}  // namespace
