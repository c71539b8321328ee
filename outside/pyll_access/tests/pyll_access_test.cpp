// The pyll_access stand-in: probe settings from a board's "[sim]" section,
// from PYLL_SIM_CONFIG and from PyllAccessSim_Set, the failures they ask
// for, the product-test readings, the one scan it accepts and its call log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "PylScanfastTesting.h"
#include "PyllAccessTesting.h"
#include "pyl_scanfast.h"
#include "stand_in_support/call_log.h"
#include "pyll_access.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using ::testing::ElementsAre;

class PyllAccessStandIn : public ::testing::Test {
protected:
    PyllAccessStandIn() { PyllAccessSim_Reset(); }
    ~PyllAccessStandIn() override
    {
        SMG_close(&scanHandle_);
        SMG_UnloadBoardData(&boardData_);
        PyllAccessSim_Reset();
    }

    // A scan-manager handle on a board whose "[sim]" section holds the lines.
    void* OpenBoard(const std::string& simLines)
    {
        const std::string path = folder_ / "board.dat";
        QxTesting::WriteFile(path, "[context]\nBRDK.POD_DRVR = pyll_io.dll\n[sim]\n" + simLines);
        uint32_t index = 0;
        EXPECT_EQ(SMG_LoadBoardData(path.c_str(), 0, &boardData_, &index), 0);
        std::array<unsigned char, kSmgOpenRecordBytes> record{};
        const uint16_t one = 1;
        const uint32_t options = 8;
        const uint64_t address = reinterpret_cast<uint64_t>(boardData_);
        std::memcpy(&record[28], &options, 4);
        std::memcpy(&record[32], &one, 2);
        std::memcpy(&record[88], &index, 4);
        std::memcpy(&record[96], &address, 8);
        EXPECT_EQ(SMG_open(&scanHandle_, record.data()), 0);
        return scanHandle_;
    }

    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
    char* boardData_ = nullptr;
    void* scanHandle_ = nullptr;
};

TEST_F(PyllAccessStandIn, TakesTheBoardsSettingsUnderThoseSet)
{
    void* probe = PYL_GetHandle(OpenBoard("hardware = 0x2B\n"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(PYL_GetHandle(scanHandle_), probe) << "one probe a handle";
    uint32_t firmware = 0;
    uint32_t hardware = 0;
    ASSERT_EQ(PYL_Version(probe, &firmware, &hardware), 0);
    EXPECT_EQ(firmware, 1u);
    EXPECT_EQ(hardware, 43u);

    PyllAccessSim_Set("HARDWARE", "33");
    ASSERT_EQ(PYL_Version(probe, &firmware, &hardware), 0);
    EXPECT_EQ(hardware, 33u);
    PyllAccessSim_Set("hardware", "not a number");
    EXPECT_EQ(PYL_Version(probe, &firmware, &hardware), 16);
    PyllAccessSim_Set("hardware", nullptr);
    ASSERT_EQ(PYL_Version(probe, &firmware, &hardware), 0);
    EXPECT_EQ(hardware, 43u);

    // The probe goes with its scan-manager handle.
    SMG_close(&scanHandle_);
    EXPECT_EQ(PYL_Version(probe, &firmware, &hardware), 16);
    EXPECT_EQ(PYL_GetHandle(probe), nullptr) << "a probe is no scan-manager handle";
}

TEST_F(PyllAccessStandIn, FailsTheCallsTheFailListNamesAndTellsTheControllersVersion)
{
    void* probe = PYL_GetHandle(OpenBoard("fail = JM_Setup:-649, CMAPI_Connect\n"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(JM_Setup(probe, 0, 2000, 0, 0), -649);
    EXPECT_EQ(JM_Setup_Range(probe, 0), 0);
    uint32_t value = 0;
    EXPECT_EQ(CMAPI_Acquire(scanHandle_), 0);
    EXPECT_EQ(CMAPI_Connect(scanHandle_, &value), -1);

    uint32_t version = 9;
    PyllAccessSim_Set("fail", "JM_DCDC_GetMCUVersion:-5");
    EXPECT_EQ(JM_DCDC_GetMCUVersion(probe, &version), -5);
    EXPECT_EQ(version, 0u);
    PyllAccessSim_Set("fail", nullptr);
    EXPECT_EQ(JM_DCDC_GetMCUVersion(probe, &version), 0);
    EXPECT_EQ(version, 0x0102u) << "the controller's default firmware";
    PyllAccessSim_Set("dcdc_version", "0x0207");
    EXPECT_EQ(JM_DCDC_GetMCUVersion(probe, &version), 0);
    EXPECT_EQ(version, 0x0207u);

    PyllAccessSim_Set("fail", "PYL_GetHandle");
    SMG_close(&scanHandle_);
    SMG_UnloadBoardData(&boardData_);
    EXPECT_EQ(PYL_GetHandle(OpenBoard("")), nullptr);
}

TEST_F(PyllAccessStandIn, OpensFromTheSimConfigAndReadsTheProductTests)
{
    const std::string config = folder_ / "probe.cfg";
    QxTesting::WriteFile(config, "[sim]\nldo_mv = 3135\nhdr = 0x1A4, 0x1A5\nproduct_test_fail = 2:-5\n");
    environment_.Set("PYLL_SIM_CONFIG", config);
    void* probe = nullptr;
    ASSERT_EQ(PYL_Open(&probe, 0, 0, 0), 0);

    const struct {
        uint32_t test;
        int32_t status;
        uint32_t reading;
    } readings[] = {
        {0, 0, 5000}, {1, 0, 3135}, {2, -5, 12000000}, {3, 0, 0x1A4}, {3, 0, 0x1A5}, {3, 0, 0x1A5}, {4, 16, 0},
    };
    for (const auto& r : readings) {
        uint32_t result = 0;
        EXPECT_EQ(PYL_ProductTest(probe, r.test, &result), r.status) << r.test;
        EXPECT_EQ(result, r.reading) << r.test;
    }
    EXPECT_EQ(PYL_Close(&probe), 0);
    EXPECT_EQ(probe, nullptr);

    environment_.Set("PYLL_SIM_CONFIG", folder_ / "missing.cfg");
    EXPECT_EQ(PYL_Open(&probe, 0, 0, 0), 16);
    environment_.Unset("PYLL_SIM_CONFIG");
    PyllAccessSim_Set("fail", "PYL_Open:-3");
    EXPECT_EQ(PYL_Open(&probe, 0, 0, 0), -3);
    EXPECT_EQ(probe, nullptr);
}

TEST_F(PyllAccessStandIn, AcceptsOneScanAndLogsEveryCallButTheDataPort)
{
    const std::string logPath = folder_ / "calls.log";
    environment_.Set("PYLL_SIM_LOG", logPath);
    void* probe = PYL_GetHandle(OpenBoard(""));
    ASSERT_NE(probe, nullptr);
    uint32_t send = 6;
    uint32_t receive = 0;
    EXPECT_EQ(PYL_SendRecvScan(probe, 4, 4, 1, 2, 1, 0, 6, 0, 1, 2, 2, &send, &receive, 2, 2), 0);
    EXPECT_EQ(PYL_SendRecvScan(probe, 4, 4, 1, 2, 1, 0, 6, 0, 1, 2, 3, &send, &receive, 2, 2), 16);
    send = 5;
    EXPECT_EQ(PYL_SendRecvScan(probe, 4, 4, 1, 2, 1, 0, 6, 0, 1, 2, 2, &send, &receive, 2, 2), 16);

    uint32_t sum = 1;
    uint32_t count = 1;
    char buffer[16];
    int32_t bytes = -1;
    EXPECT_EQ(JM_Calibrate(probe, 1, &sum, &count), 0);
    EXPECT_EQ(JM_Setup(probe, 0, 2000, 0, 0), 0);
    EXPECT_EQ(PYL_ReadDataPort(probe, buffer, sizeof buffer, &bytes), 0);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(JM_DCDC_SetVcc(probe, 3300), 0);
    EXPECT_EQ(JM_Start(reinterpret_cast<void*>(0x1234)), 16);

    const std::vector<std::string> expected{
        "PYL_GetHandle", "PYL_SendRecvScan 4 4 1 2 1 0 6 0 1 2 2 2 2", "PYL_SendRecvScan 4 4 1 2 1 0 6 0 1 2 3 2 2",
        "PYL_SendRecvScan 4 4 1 2 1 0 6 0 1 2 2 2 2", "JM_Calibrate 1", "JM_Setup 0 2000 0 0", "JM_DCDC_SetVcc 3300",
        "JM_Start"};
    EXPECT_EQ(StandInSupport::LogLines(PyllAccessSim_CallLog), expected);
    EXPECT_EQ(QxTesting::ReadLines(logPath), expected);
    PyllAccessSim_Reset();
    EXPECT_THAT(StandInSupport::LogLines(PyllAccessSim_CallLog), ElementsAre());
}

}  // namespace
