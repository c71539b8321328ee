// The probe access over the probe package's stand-ins: the probe and target
// checks, the power settings, the scan families, the opening of the probe,
// the two ways to the target, and the probe interface's calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "PylScanfastTesting.h"
#include "joulemark_testing/call_logs.h"
#include "PyllAccessTesting.h"
#include "emulator_comm.h"
#include "jm_exception.h"
#include "joulemark_testing/board_file.h"
#include "last_error.h"
#include "probe_checks.h"
#include "pyl_scanfast.h"
#include "pyll_access.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace Joulemark;
using JoulemarkTesting::BoardContents;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ProbeAccess : public ::testing::Test {
protected:
    ProbeAccess() { Reset(); }
    ~ProbeAccess() override { Reset(); }

    static void Reset()
    {
        PyllAccessSim_Reset();
        PylScanfastTest_ClearCallLog();
        ClearLastError();
    }

    const std::string& Board(const BoardContents& contents)
    {
        QxTesting::WriteFile(boardPath_, JoulemarkTesting::BoardText(contents));
        return boardPath_;
    }

    QxTesting::TemporaryFolder folder_;
    const std::string boardPath_ = folder_ / "board.dat";
};

TEST_F(ProbeAccess, ReadsThePowerSettingsOfTheBoard)
{
    const struct {
        std::optional<std::string> supply;
        std::optional<std::string> voltage;
        int32_t status;
        uint8_t suppliesPower;
        uint32_t millivolts;
    } cases[] = {
        {"1", "3.3", 0, 1, 3300},
        {std::nullopt, std::nullopt, 0, 0, 0xFFFFFFFF},
        {"0", "1.8", 0, 0, 1800},
        {"yes", "2.5V", 0, 0, 2500},
        {"12", "0.0019", 0, 1, 1},
        {"1", "-1", kBadParameter, 1, 0xFFFFFFFF},
        {"1", "5000000", kBadParameter, 1, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.supply.value_or("(absent)") + " " + c.voltage.value_or("(absent)"));
        BoardContents contents;
        contents.supply = c.supply;
        contents.voltage = c.voltage;
        uint8_t suppliesPower = 9;
        uint32_t millivolts = 9;
        EXPECT_EQ(ReadProbePowerSettings(Board(contents), &suppliesPower, &millivolts), c.status);
        EXPECT_EQ(suppliesPower, c.suppliesPower);
        EXPECT_EQ(millivolts, c.millivolts);
    }

    uint8_t suppliesPower = 0;
    uint32_t millivolts = 0;
    PylScanfastTest_FailCall("SMG_GetConfigVariable", 16, 1);
    EXPECT_EQ(ReadProbePowerSettings(Board(BoardContents()), &suppliesPower, &millivolts), kBadParameter);
    EXPECT_EQ(ReadProbePowerSettings(folder_ / "missing.dat", &suppliesPower, &millivolts), kBadParameter);
    EXPECT_EQ(ReadProbePowerSettings(Board(BoardContents()), nullptr, &millivolts), kBadParameter);
    EXPECT_EQ(ReadProbePowerSettings(Board(BoardContents()), &suppliesPower, nullptr), kBadParameter);
}

TEST_F(ProbeAccess, FindsTheFirstFittingScanFamily)
{
    const struct {
        std::vector<std::pair<std::string, uint32_t>> families;
        int32_t bypassStatus;
        uint32_t bypass;  // 0: none found
        int32_t dapStatus;
        uint32_t dap;
    } cases[] = {
        {{{"cs_dap", 7}, {"bypass", 3}, {"BYPASS", 4}, {"bypass", 4}}, 0, 3, 0, 1},
        {{{"bypass", 4}, {"CS_DAP", 2}, {"cs_dap", 2}}, 0, 1, 0, 2},
        {{{"bypass_x", 4}, {"jtag", 1}}, 1, 0, 1, 0},
        {{}, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        BoardContents contents;
        contents.families = c.families;
        const std::string& board = Board(contents);
        SCOPED_TRACE(JoulemarkTesting::BoardText(contents));
        uint8_t found = 9;
        uint32_t family = 0;
        EXPECT_EQ(FindBypassFamily(board, &found, &family), c.bypassStatus);
        EXPECT_EQ(found, c.bypass != 0 ? 1 : 0);
        if (c.bypass != 0) {
            EXPECT_EQ(family, c.bypass);
        }
        found = 9;
        EXPECT_EQ(FindDapFamily(board, &found, &family), c.dapStatus);
        EXPECT_EQ(found, c.dap != 0 ? 1 : 0);
        if (c.dap != 0) {
            EXPECT_EQ(family, c.dap);
        }
    }
}

TEST_F(ProbeAccess, TellsTheTargetsSupportByTheProbesHardwareVersion)
{
    const struct {
        const char* hardware;
        bool joulemarkHardware;
        TargetSupport support;
    } cases[] = {
        {"33", true, kAnalogAndDigital}, {"35", true, kAnalogAndDigital}, {"40", true, kAnalogAndDigital},
        {"43", true, kDigitalOnly},      {"45", true, kAnalogOnly},       {"99", false, kUnrestricted},
        // The version is 16 bits wide.
        {"0x10028", true, kAnalogAndDigital},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hardware);
        BoardContents contents;
        contents.sim = {std::string("hardware = ") + c.hardware};
        EXPECT_EQ(ProbeHasJoulemarkHardware(Board(contents)), c.joulemarkHardware);
        EXPECT_EQ(GetTargetJoulemarkSupport(Board(contents)), c.support);
    }
    PylScanfastTest_ClearCallLog();
    BoardContents unreadable;
    unreadable.sim = {"fail = PYL_Version"};
    EXPECT_EQ(GetTargetJoulemarkSupport(Board(unreadable)), kUnrestricted);
    EXPECT_FALSE(ProbeHasJoulemarkHardware(Board(unreadable)));
    EXPECT_EQ(LastErrorRecord().code, 0);
    // The scan-manager handle is closed again and the board data given back.
    EXPECT_THAT(JoulemarkTesting::ScanCalls(),
                ElementsAre("SMG_LoadBoardData 0", "SMG_open 8", "SMG_close", "SMG_UnloadBoardData",
                            "SMG_LoadBoardData 0", "SMG_open 8", "SMG_close", "SMG_UnloadBoardData"));

    // A handle that cannot be had is told in the last error, its place kept.
    SetLastError(-5, "earlier", 7);
    PylScanfastTest_FailCall("SMG_open", 16, 0);
    EXPECT_EQ(GetTargetJoulemarkSupport(Board(BoardContents())), kUnrestricted);
    EXPECT_EQ(LastErrorRecord().code, 16);
    EXPECT_EQ(LastErrorRecord().message, "Failed to open debug probe handle.");
    EXPECT_EQ(LastErrorRecord().place, 7);
    PylScanfastTest_FailCall("SMG_LoadBoardData", -3, 0);
    EXPECT_FALSE(ProbeHasJoulemarkHardware(Board(BoardContents())));
    EXPECT_EQ(LastErrorRecord().code, -3);
}

TEST_F(ProbeAccess, AcceptsTheLowCostProbesDriverInAnyCaseWithItsFullStop)
{
    const struct {
        std::optional<std::string> driver;
        const char* hardware;
        bool supported;
    } cases[] = {
        {"C:\\probe\\bin\\PYLL_IO.DLL", "40", true},
        {"/opt/probe/lib/pyll_io.so", "33", true},
        {"pyll_io", "40", false},
        {"C:\\probe\\bin\\pyll_iox.dll", "40", false},
        {std::nullopt, "40", false},
        {"pyll_io.dll", "99", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver.value_or("(absent)") + " " + c.hardware);
        BoardContents contents;
        contents.driver = c.driver;
        contents.sim = {std::string("hardware = ") + c.hardware};
        if (c.supported) {
            EXPECT_NO_THROW(CheckProbeSupportsJoulemark(Board(contents)));
        } else {
            try {
                CheckProbeSupportsJoulemark(Board(contents));
                ADD_FAILURE() << "accepted";
            } catch (const JMException& refusal) {
                EXPECT_STREQ(refusal.what(), "Debug probe does not support Joulemark.");
            }
        }
    }
    EXPECT_THROW(CheckProbeSupportsJoulemark(folder_ / "missing.dat"), JMException);
}

TEST_F(ProbeAccess, TellsATwoPinTarget)
{
    const struct {
        std::optional<std::string> width;
        uint8_t twoPin;
    } cases[] = {{"only_two", 1}, {"ONLY_TWO", 0}, {"four", 0}, {std::nullopt, 0}};
    for (const auto& c : cases) {
        BoardContents contents;
        contents.pinWidth = c.width;
        uint8_t twoPin = 9;
        EXPECT_EQ(IsTwoPinCJtag(Board(contents), &twoPin), 0);
        EXPECT_EQ(twoPin, c.twoPin) << c.width.value_or("(absent)");
    }
    EXPECT_EQ(IsTwoPinCJtag(Board(BoardContents()), nullptr), kBadParameter);
    uint8_t twoPin = 0;
    EXPECT_EQ(IsTwoPinCJtag(folder_ / "missing.dat", &twoPin), 16);
}

TEST_F(ProbeAccess, OpensTheProbeWithTheModesOptionsAndTellsWhatFailed)
{
    for (uint32_t mode : {0u, 2u}) {
        void* scanHandle = nullptr;
        void* probeHandle = nullptr;
        std::unique_ptr<IEmulatorComm> comm;
        char* boardData = nullptr;
        uint32_t boardIndex = 0;
        PylScanfastTest_ClearCallLog();
        OpenProbe(Board(BoardContents()), mode, &scanHandle, &probeHandle, comm, &boardData, &boardIndex);
        EXPECT_THAT(JoulemarkTesting::ScanCalls(),
                    ElementsAre("SMG_LoadBoardData 0", mode == 0 ? "SMG_open 8" : "SMG_open 0"));
        ASSERT_NE(comm, nullptr);
        uint32_t version = 0;
        EXPECT_EQ(comm->GetHardwareVersion(&version), 0);
        EXPECT_EQ(version, 40u);
        EXPECT_NE(boardIndex, 0u);
        comm.reset();
        EXPECT_EQ(SMG_close(&scanHandle), 0);
        EXPECT_EQ(SMG_UnloadBoardData(&boardData), 0);
    }

    const struct {
        std::vector<std::string> sim;
        const char* scanFailure;  // a pyl_scanfast call that fails
        const char* message;
        bool scanHandleOpen;
    } failures[] = {
        {{}, "SMG_LoadBoardData", "Failed to open debug probe port.", false},
        {{}, "SMG_open", "Failed to open debug probe port.", false},
        {{"fail = PYL_GetHandle"}, nullptr, "Failed to obtain debug probe handle.", true},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.message);
        BoardContents contents;
        contents.sim = f.sim;
        const std::string& board = Board(contents);
        if (f.scanFailure != nullptr) {
            PylScanfastTest_FailCall(f.scanFailure, 16, 0);
        }
        void* scanHandle = nullptr;
        void* probeHandle = nullptr;
        std::unique_ptr<IEmulatorComm> comm;
        char* boardData = nullptr;
        uint32_t boardIndex = 0;
        try {
            OpenProbe(board, 0, &scanHandle, &probeHandle, comm, &boardData, &boardIndex);
            ADD_FAILURE() << "opened";
        } catch (const JMException& failure) {
            EXPECT_STREQ(failure.what(), f.message);
        }
        EXPECT_EQ(comm, nullptr);
        EXPECT_EQ(scanHandle != nullptr, f.scanHandleOpen);
        SMG_close(&scanHandle);
        if (boardData != nullptr) {
            SMG_UnloadBoardData(&boardData);
        }
    }
}

// A probe opened for mode 2 on a board of the families given.
class TargetConnection : public ProbeAccess {
protected:
    void Open(const std::vector<std::string>& sim)
    {
        BoardContents contents;
        contents.families = {{"cs_dap", 7}, {"bypass", 4}};
        contents.sim = sim;
        OpenProbe(Board(contents), 2, &scanHandle_, &probeHandle_, comm_, &boardData_, &boardIndex_);
        Reset();
    }
    ~TargetConnection() override
    {
        comm_.reset();
        SMG_close(&scanHandle_);
        SMG_UnloadBoardData(&boardData_);
    }

    void* scanHandle_ = nullptr;
    void* probeHandle_ = nullptr;
    std::unique_ptr<IEmulatorComm> comm_;
    char* boardData_ = nullptr;
    uint32_t boardIndex_ = 0;
};

TEST_F(TargetConnection, ThroughTheBypassKeepsTheHandleAcquiredOrGivesItBack)
{
    Open({});
    EXPECT_EQ(ConnectThroughBypass(scanHandle_, probeHandle_, 2), 0);
    EXPECT_THAT(JoulemarkTesting::ScanCalls(), ElementsAre("SMG_acquire", "SMG_call 40 2"));
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), ElementsAre("PYL_SendRecvScan 4 4 1 2 1 0 6 0 1 2 2 2 2"));
    EXPECT_EQ(SMG_release(scanHandle_), 0) << "held";

    PyllAccessSim_Set("fail", "PYL_SendRecvScan:-20");
    PylScanfastTest_ClearCallLog();
    EXPECT_EQ(ConnectThroughBypass(scanHandle_, probeHandle_, 2), -20);
    EXPECT_THAT(JoulemarkTesting::ScanCalls(), ElementsAre("SMG_acquire", "SMG_call 40 2", "SMG_release"));

    PylScanfastTest_ClearCallLog();
    EXPECT_EQ(ConnectThroughBypass(scanHandle_, probeHandle_, 5), 16) << "no family 5";
    EXPECT_THAT(JoulemarkTesting::ScanCalls(), ElementsAre("SMG_acquire", "SMG_call 40 5", "SMG_release"));

    PylScanfastTest_ClearCallLog();
    PylScanfastTest_FailCall("SMG_acquire", -8, 0);
    EXPECT_EQ(ConnectThroughBypass(scanHandle_, probeHandle_, 2), -8);
    EXPECT_THAT(JoulemarkTesting::ScanCalls(), ElementsAre("SMG_acquire"));
}

TEST_F(TargetConnection, ThroughTheDebugAccessPortGivesBackWhatItTook)
{
    Open({});
    EXPECT_EQ(ConnectThroughDap(scanHandle_, 1), 0);
    EXPECT_THAT(JoulemarkTesting::ScanCalls(), ElementsAre("SMG_acquire", "SMG_call 40 1"));
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), ElementsAre("CMAPI_Acquire", "CMAPI_Connect"));
    EXPECT_EQ(SMG_release(scanHandle_), 0);

    const struct {
        const char* fail;
        int32_t status;
        std::vector<std::string> probeCalls;
    } failures[] = {
        {"CMAPI_Connect:-30", -30, {"CMAPI_Acquire", "CMAPI_Connect", "CMAPI_Release"}},
        {"CMAPI_Acquire:-31", -31, {"CMAPI_Acquire"}},
    };
    for (const auto& f : failures) {
        Reset();
        PyllAccessSim_Set("fail", f.fail);
        EXPECT_EQ(ConnectThroughDap(scanHandle_, 1), f.status);
        EXPECT_EQ(JoulemarkTesting::ProbeCalls(), f.probeCalls);
        EXPECT_THAT(JoulemarkTesting::ScanCalls(), ElementsAre("SMG_acquire", "SMG_call 40 1", "SMG_release"));
    }
}

TEST_F(TargetConnection, ForwardsEveryProbeOperationWithItsArguments)
{
    Open({});
    uint32_t sum = 0;
    uint32_t count = 0;
    uint32_t version = 7;
    uint32_t result = 0;
    char buffer[8];
    int32_t bytes = 0;
    const struct {
        std::function<int32_t(IEmulatorComm&)> call;
        std::vector<std::string> probeCalls;
    } cases[] = {
        {[](IEmulatorComm& c) { return c.Start(); }, {"JM_Start"}},
        {[](IEmulatorComm& c) { return c.Stop(); }, {"JM_Stop"}},
        {[](IEmulatorComm& c) { return c.NoOperation(); }, {}},
        {[&](IEmulatorComm& c) { return c.Calibrate(1, &sum, &count); }, {"JM_Calibrate 1"}},
        {[](IEmulatorComm& c) { return c.Setup(0, 2000, 2, 3); }, {"JM_Setup 0 2000 2 3"}},
        {[](IEmulatorComm& c) { return c.SetupRange(1); }, {"JM_Setup_Range 1"}},
        {[](IEmulatorComm& c) { return c.SetupDig(2); }, {"JM_Setup_Dig 2"}},
        {[&](IEmulatorComm& c) { return c.GetDcdcVersion(1, &version); }, {"JM_DCDC_GetMCUVersion"}},
        {[](IEmulatorComm& c) { return c.RestartDcdc(1); }, {"JM_DCDC_RestartMCU", "JM_DCDC_SetVcc 3300"}},
        {[](IEmulatorComm& c) { return c.PowerDownDcdc(1); }, {"JM_DCDC_PowerDownMCU"}},
        {[](IEmulatorComm& c) { return c.Cleanup(); }, {"JM_Cleanup"}},
        {[&](IEmulatorComm& c) { return c.ProductTest(2, &result); }, {"PYL_ProductTest 2"}},
        {[&](IEmulatorComm& c) { return c.ReadDataPort(buffer, sizeof buffer, &bytes); }, {}},
        {[&](IEmulatorComm& c) { return c.GetHardwareVersion(&version); }, {"PYL_Version"}},
    };
    for (const auto& c : cases) {
        PyllAccessSim_Reset();
        EXPECT_EQ(c.call(*comm_), 0);
        EXPECT_EQ(JoulemarkTesting::ProbeCalls(), c.probeCalls);
    }

    // The DC-DC controller's operations are kind 1's alone.
    PyllAccessSim_Reset();
    for (uint32_t kind : {0u, 2u}) {
        EXPECT_EQ(comm_->GetDcdcVersion(kind, &version), kNotOfferedByProbe);
        EXPECT_EQ(comm_->RestartDcdc(kind), kNotOfferedByProbe);
        EXPECT_EQ(comm_->PowerDownDcdc(kind), kNotOfferedByProbe);
    }
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), IsEmpty());

    // The probe's status comes back unchanged; a failed restart sets no supply.
    PyllAccessSim_Set("fail", "JM_DCDC_RestartMCU:-649,JM_Start:-12");
    EXPECT_EQ(comm_->RestartDcdc(1), -649);
    EXPECT_EQ(comm_->Start(), -12);
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), ElementsAre("JM_DCDC_RestartMCU", "JM_Start"));
}

}  // namespace
