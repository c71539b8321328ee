// The measurement behind its handle, with a manager double: what the set-up
// hands the manager, the calibration, the run and stop hand-over between two
// threads, the release of a failed set-up, and the refusal of every pointer
// that is no live handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "PylScanfastTesting.h"
#include "joulemark_testing/call_logs.h"
#include "PyllAccessTesting.h"
#include "joulemark_testing/board_file.h"
#include "joulemark_testing/scoped_manager_factory.h"
#include "joulemark_usecase.h"
#include "last_error.h"
#include "qx_testing/eventually.h"
#include "qx_testing/temporary_folder.h"
#include "usecase_handles.h"

namespace {

using namespace Joulemark;
using JoulemarkTesting::BoardContents;
using JoulemarkTesting::ManagerScript;
using JoulemarkTesting::ScopedManagerFactory;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

constexpr char kNoSampleSummary[] =
    "\r-0.00 secs: Avg Current: 0.000000 mA  Max Current: 0.000000 mA  Min Current: 1000.000000 mA  "
    "Total Energy = -1.000 uJ\n";

class Measurement : public ::testing::Test {
protected:
    Measurement()
    {
        PyllAccessSim_Reset();
        PylScanfastTest_ClearCallLog();
        ClearLastError();
        config_.samplingFrequency = 2000;
        config_.outputFile = folder_ / "out.csv";
        config_.traceMode = "jm";
        config_.configFile = folder_ / "board.dat";
        Board(BoardContents());
    }
    ~Measurement() override { PyllAccessSim_Reset(); }

    void Board(const BoardContents& contents) { QxTesting::WriteFile(config_.configFile, JoulemarkTesting::BoardText(contents)); }

    // A measurement made with the double in place; fails the test when none.
    void* Create()
    {
        void* handle = nullptr;
        testing::internal::CaptureStdout();
        EXPECT_EQ(JoulemarkCreate(&config_, &handle), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_NE(handle, nullptr);
        return handle;
    }

    QxTesting::TemporaryFolder folder_;
    JoulemarkConfig config_;
};

TEST_F(Measurement, HandsTheManagerWhatTheSetUpFound)
{
    BoardContents contents;
    contents.families = {{"bypass", 4}};
    contents.voltage = "1.8";
    Board(contents);
    config_.traceMode = "jm+";
    config_.range = "hi";
    config_.trigger = 1;
    ScopedManagerFactory factory;
    void* handle = Create();

    const std::optional<JoulemarkManagerParams> params = factory.LastParams();
    ASSERT_TRUE(params);
    EXPECT_EQ(params->range, 1u);
    EXPECT_EQ(params->mode, 2u);
    EXPECT_EQ(params->samplingFrequency, 2000u);
    EXPECT_NE(params->notifier, nullptr);
    EXPECT_EQ(params->trigger, 3u);
    EXPECT_EQ(params->digitalCapable, 1u);
    EXPECT_EQ(params->supplyVoltage, 1800u);
    EXPECT_EQ(params->probeSuppliesPower, 1);
    EXPECT_THAT(factory.Calls(), ElementsAre("Calibrate"));

    // Destroying a measurement that never ran prints the writer's summary.
    testing::internal::CaptureStdout();
    EXPECT_EQ(JoulemarkDestroy(handle), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kNoSampleSummary);
    EXPECT_THAT(factory.Calls(), ElementsAre("Calibrate", "deleted"));
    EXPECT_EQ(JoulemarkDestroy(handle), -1);
    const std::vector<std::string> scanCalls = JoulemarkTesting::ScanCalls();
    EXPECT_THAT(std::vector<std::string>(scanCalls.end() - 2, scanCalls.end()),
                ElementsAre("SMG_close", "SMG_UnloadBoardData"));
}

TEST_F(Measurement, TakesTheModeAndRangeFromTheirExactWords)
{
    const struct {
        const char* traceMode;
        const char* range;
        uint32_t mode;
        uint32_t rangeParameter;
    } cases[] = {
        {"jm+", "hi", 2, 1}, {"jm", "HI", 0, 0}, {"JM+", "high", 0, 0}, {"jm++", "lo", 0, 0}, {"", "", 0, 0},
    };
    ScopedManagerFactory factory;
    for (const auto& c : cases) {
        config_.traceMode = c.traceMode;
        config_.range = c.range;
        testing::internal::CaptureStdout();
        {
            JoulemarkUsecase usecase;
            // A board without families fails mode 2's connection; the values
            // are taken before.
            usecase.Init(config_);
            EXPECT_EQ(usecase.Mode(), c.mode) << c.traceMode;
            EXPECT_EQ(usecase.Params().range, c.rangeParameter) << c.range;
        }
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(Measurement, AFailedCalibrationReleasesWhatWasBuilt)
{
    ScopedManagerFactory factory(ManagerScript{false, -5, 0, 0, 0});
    void* handle = reinterpret_cast<void*>(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(JoulemarkCreate(&config_, &handle), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("-5: Failed to perform calibration.\n") + kNoSampleSummary);
    EXPECT_EQ(handle, nullptr);
    EXPECT_THAT(factory.Calls(), ElementsAre("Calibrate", "deleted"));
    const std::vector<std::string> scanCalls = JoulemarkTesting::ScanCalls();
    EXPECT_THAT(std::vector<std::string>(scanCalls.end() - 2, scanCalls.end()),
                ElementsAre("SMG_close", "SMG_UnloadBoardData"));
}

TEST_F(Measurement, RunsUntilAnotherThreadStopsIt)
{
    BoardContents contents;
    contents.families = {{"cs_dap", 7}};
    Board(contents);
    config_.traceMode = "jm+";
    ScopedManagerFactory factory;
    void* handle = Create();

    testing::internal::CaptureStdout();
    std::future<int> run = std::async(std::launch::async, [handle] { return JoulemarkRun(handle); });
    ASSERT_TRUE(QxTesting::Eventually([&] { return factory.Calls().size() == 2; }));
    PyllAccessSim_Reset();
    PylScanfastTest_ClearCallLog();
    EXPECT_EQ(JoulemarkStop(handle), 0);
    EXPECT_EQ(run.get(), 0);
    EXPECT_THAT(factory.Calls(), ElementsAre("Calibrate", "Start", "Stop", "Cleanup", "deleted"));
    // Mode 2 gives the debug-access connection and the handle back.
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), ElementsAre("CMAPI_Release"));
    EXPECT_THAT(JoulemarkTesting::ScanCalls(), ElementsAre("SMG_release"));

    // The manager is gone: run and stop refuse without a word.
    EXPECT_EQ(JoulemarkRun(handle), -1);
    EXPECT_EQ(JoulemarkStop(handle), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(JoulemarkDestroy(handle), 0);
    testing::internal::GetCapturedStdout();
}

TEST_F(Measurement, TellsAManagerThatCannotStartStopOrCleanUp)
{
    ScopedManagerFactory factory(ManagerScript{false, 0, -12, -13, -14});
    void* handle = Create();
    testing::internal::CaptureStdout();
    EXPECT_EQ(JoulemarkRun(handle), -12);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-12: Failed to start JM trace collection\n");

    // Not running: the stop returns at once with the clean-up's code.
    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(JoulemarkStop(handle), -14);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "-13: Failed to stop JM trace collection\n-14: Failed to cleanup JM state\n");
    EXPECT_THAT(factory.Calls(), ElementsAre("Calibrate", "Start", "Stop", "Cleanup", "deleted"));
    testing::internal::CaptureStdout();
    JoulemarkDestroy(handle);
    testing::internal::GetCapturedStdout();
}

TEST_F(Measurement, ADestroyDuringARunEndsTheRunFirst)
{
    ScopedManagerFactory factory;
    void* handle = Create();
    testing::internal::CaptureStdout();
    std::future<int> run = std::async(std::launch::async, [handle] { return JoulemarkRun(handle); });
    ASSERT_TRUE(QxTesting::Eventually([&] { return factory.Calls().size() == 2; }));
    EXPECT_EQ(JoulemarkDestroy(handle), 0);
    EXPECT_EQ(run.get(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kNoSampleSummary);
    EXPECT_EQ(factory.Live(), 0);
}

TEST_F(Measurement, RefusesEveryPointerThatIsNoLiveHandle)
{
    ScopedManagerFactory factory;
    // A block that looks like a measurement's, and one of another kind.
    uint32_t foreign[16] = {kJoulemarkMagic};
    ProdtestConfig prodtest{folder_ / "prodtest.cfg", "", "fernhi"};
    QxTesting::WriteFile(prodtest.inputFile, "[LDO]\nvalue=3.3\naccuracy=5\n");
    void* prodtestHandle = nullptr;
    testing::internal::CaptureStdout();
    ASSERT_EQ(ProdtestCreate(&prodtest, &prodtestHandle), 0);
    for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(foreign), prodtestHandle}) {
        EXPECT_EQ(JoulemarkRun(handle), -1);
        EXPECT_EQ(JoulemarkStop(handle), -1);
        EXPECT_EQ(JoulemarkDestroy(handle), -1);
    }
    for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(foreign)}) {
        EXPECT_EQ(ProdtestRun(handle), -1);
        EXPECT_EQ(ProdtestStop(handle), -1);
        EXPECT_EQ(ProdtestDestroy(handle), -1);
    }
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(JoulemarkCreate(nullptr, &handle), -1);
    EXPECT_EQ(handle, nullptr);
    handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(ProdtestCreate(nullptr, &handle), -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(JoulemarkCreate(&config_, nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(foreign[0], kJoulemarkMagic);

    EXPECT_EQ(ProdtestDestroy(prodtestHandle), 0);
    EXPECT_EQ(ProdtestDestroy(prodtestHandle), -1);
    handle = Create();
    EXPECT_EQ(ProdtestDestroy(handle), -1) << "a measurement";
    testing::internal::CaptureStdout();
    EXPECT_EQ(JoulemarkDestroy(handle), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(factory.Live(), 0);
}

}  // namespace
