// On the road: joulemarkstandalone.so loaded by name measures the simulated
// probe's load from create to destroy, on a board installed in
// build/bin/boards, one case for each kind of probe hardware. The run goes on
// a thread of its own and is stopped from the test a second later; the CSV
// file is read back by python3's csv module (energy_readback.py), which
// checks every current against the load and every energy against V x I x t.
// Each case runs in a process of its own: the last error and the library's
// state are the process's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/in_child_process.h"
#include "qx_testing/run_program.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "standalone_library.h"

namespace {

using JoulemarkLibraryTesting::InOrder;
using JoulemarkLibraryTesting::StandaloneLibrary;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr double kSupplyMv = 3300;
constexpr double kLoadNa = 1000000;  // the boards' current_na
constexpr char kEnergyHeader[] = "header Time(ms),Voltage(mV),Current(nA),Energy(uJ)";
constexpr char kDigitalWordColumns[] =
    "PRCM,OBSSIG0-3,RF_CORE_STATE,MCU_PD,MCU_VD,C3PO,AUX_PO,AUX,AON,INTERRUPT,PC,PC_ERR,WARM_RESET,"
    "SLEEP/DEEPSLEEP,OBSSIG4-6";
// The release: the stop's probe stop and clean-up, then the deleted
// manager's own.
const std::vector<std::string> kRelease{"JM_Start", "JM_Stop", "JM_Cleanup", "JM_Stop", "JM_Cleanup"};

struct Measured {
    std::vector<std::string> output;      // standard output, a line each
    std::vector<std::string> probeCalls;  // pyll_access's call log
    QxTesting::ProgramRun readback;       // energy_readback.py on the CSV file
};

class EnergyRoad : public ::testing::Test {
protected:
    // The board, copied from build/bin/boards with a free-running stream of
    // 2 s and the settings given, measured in the trace mode from create to
    // destroy.
    Measured Measure(const std::string& board, const char* traceMode, const std::string& moreSettings = "")
    {
        const std::string boardPath = folder_ / board;
        QxTesting::WriteFile(boardPath, QxTesting::ReadFile(std::string(JOULEMARK_BOARDS_DIR "/") + board) +
                                            "pace = free\nlength_ms = 2000\n" + moreSettings);
        const std::string csvPath = folder_ / "energy.csv";
        const std::string logPath = folder_ / "probe.log";
        Measured measured;
        const std::string output = QxTesting::InChildProcess(folder_, [&] {
            QxTesting::ScopedEnvironment environment;
            environment.Set("PYLL_SIM_LOG", logPath);
            StandaloneLibrary library;
            JoulemarkConfig config;
            config.samplingFrequency = 1000;
            config.outputFile = csvPath;
            config.format = "csv";
            config.traceMode = traceMode;
            config.configFile = boardPath;
            testing::internal::CaptureStdout();
            void* handle = nullptr;
            const int created = library.joulemarkCreate(&config, &handle);
            int ran = -1;
            std::thread run([&] { ran = created == 0 ? library.joulemarkRun(handle) : created; });
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const int stopped = created == 0 ? library.joulemarkStop(handle) : created;
            run.join();
            const int destroyed = created == 0 ? library.joulemarkDestroy(handle) : created;
            const std::string text = testing::internal::GetCapturedStdout();
            QxTesting::ChildRequire(created == 0, "create gave " + std::to_string(created) + ": " + text);
            QxTesting::ChildRequire(ran == 0, "run gave " + std::to_string(ran));
            QxTesting::ChildRequire(stopped == 0, "stop gave " + std::to_string(stopped));
            QxTesting::ChildRequire(destroyed == 0, "destroy gave " + std::to_string(destroyed));
            return text;
        });
        measured.output = QxTesting::SplitLines(output);
        measured.probeCalls = QxTesting::ReadLines(logPath);
        measured.readback = QxTesting::RunProgram("/usr/bin/python3 '" JOULEMARK_TEST_DIR "/energy_readback.py' '" +
                                                  csvPath + "' " + std::to_string(kSupplyMv) + " " +
                                                  std::to_string(kLoadNa));
        EXPECT_EQ(measured.readback.exitStatus, 0) << measured.readback.errors;
        return measured;
    }

    QxTesting::TemporaryFolder folder_;
};

std::vector<std::string> Lines(const QxTesting::ProgramRun& run)
{
    return QxTesting::SplitLines(run.output);
}

// The header energy_readback.py read, "header " and its columns.
std::string Header(const QxTesting::ProgramRun& run)
{
    const std::vector<std::string> lines = Lines(run);
    return lines.empty() ? "" : lines.front();
}

// The count of rows energy_readback.py checked.
long RowsRead(const QxTesting::ProgramRun& run)
{
    for (const std::string& line : Lines(run)) {
        if (line.rfind("rows ", 0) == 0) {
            return std::stol(line.substr(5));
        }
    }
    return -1;
}

// The summary the CSV writer prints as it goes (after any progress line on
// the same line): its three currents within 1 % of the load.
void ExpectSummaryOfTheLoad(const std::vector<std::string>& output)
{
    const std::regex summary(R"(([0-9.]+) secs: Avg Current: ([0-9.]+) mA  Max Current: ([0-9.]+) mA  )"
                             R"(Min Current: ([0-9.]+) mA  Total Energy = ([0-9.]+) uJ)");
    ASSERT_FALSE(output.empty());
    const std::string last = output.back().substr(output.back().rfind('\r') + 1);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(last, match, summary)) << last;
    for (int current = 2; current <= 4; ++current) {
        EXPECT_NEAR(std::stod(match[current]), kLoadNa / 1e6, kLoadNa / 1e6 * 0.01) << last;
    }
    EXPECT_GT(std::stod(match[5]), 0) << last;
}

TEST_F(EnergyRoad, Fernhi)
{
    const Measured measured = Measure("pyll_fernhi.dat", "jm");
    std::vector<std::string> expected{"JM_Setup_Range 0", "JM_Setup_Dig 0", "JM_Setup 0 1000 0 0", "JM_Calibrate 1",
                                      "JM_Calibrate 0"};
    expected.insert(expected.end(), kRelease.begin(), kRelease.end());
    EXPECT_TRUE(InOrder(measured.probeCalls, expected)) << ::testing::PrintToString(measured.probeCalls);
    EXPECT_EQ(Header(measured.readback), kEnergyHeader);
    // An energy record every 2 ms of the 2 s, less the ten skipped and those
    // still waiting for a computation at the end.
    EXPECT_GT(RowsRead(measured.readback), 900);
    ExpectSummaryOfTheLoad(measured.output);
}

TEST_F(EnergyRoad, RfloDigital)
{
    const Measured measured = Measure("pyll_rflo.dat", "jm+");
    std::vector<std::string> expected{"PYL_SendRecvScan 4 4 1 2 1 0 6 0 1 2 2 2 2", "JM_Setup_Range 0",
                                      "JM_Setup_Dig 1", "JM_Setup 1 48000 2 0", "JM_Calibrate 0", "JM_Calibrate 4",
                                      "JM_Calibrate 1"};
    expected.insert(expected.end(), kRelease.begin(), kRelease.end());
    expected.push_back("CMAPI_Release");
    EXPECT_TRUE(InOrder(measured.probeCalls, expected)) << ::testing::PrintToString(measured.probeCalls);
    const std::vector<std::string> lines = Lines(measured.readback);
    EXPECT_EQ(Header(measured.readback), std::string(kEnergyHeader) + "," + kDigitalWordColumns);
    // 256 samples a ms, the first ms's dropped; each with the digital word
    // of its ms, whose compressed program counter is 0x1000002.
    EXPECT_EQ(RowsRead(measured.readback), 1998 * 256 + 255);
    EXPECT_THAT(lines, Contains("pcs 0x1000002"));
    ExpectSummaryOfTheLoad(measured.output);
}

TEST_F(EnergyRoad, NoJM)
{
    // A program counter every ms of the 48000 Hz stream.
    const Measured measured = Measure("pyll_nojm.dat", "jm+", "pc_ticks = 48\n");
    EXPECT_TRUE(InOrder(measured.probeCalls, {"PYL_SendRecvScan 4 4 1 2 1 0 6 0 1 2 2 2 2", "JM_Setup_Range 2",
                                              "JM_Setup_Dig 1", "JM_Setup 2 48000 1 0", "JM_Start", "JM_Stop",
                                              "JM_Cleanup", "JM_Stop", "JM_Cleanup"}))
        << ::testing::PrintToString(measured.probeCalls);
    EXPECT_THAT(measured.probeCalls, ::testing::Not(Contains(HasSubstr("JM_Calibrate"))));
    EXPECT_EQ(Header(measured.readback), std::string("header ") + kDigitalWordColumns);
    EXPECT_GT(RowsRead(measured.readback), 1990);
    // State sampling alone: the target's line, and no summary.
    EXPECT_THAT(measured.output, ElementsAre("Analog energy measurements is not supported by this target. Only "
                                             "digital state sampling is supported by this target."));
}

TEST_F(EnergyRoad, FernhiOverCurrent)
{
    const Measured measured = Measure("pyll_fernhi.dat", "jm", "overcurrent_at_ms = 500\n");
    const std::vector<std::string> lines = Lines(measured.readback);
    EXPECT_THAT(lines, Contains("marker OVERCURRENT (75mA)!!!"));
    EXPECT_THAT(QxTesting::ReadLines(folder_ / "energy.csv"), Contains("0,0,0,0,OVERCURRENT (75mA)!!!"));
    EXPECT_THAT(measured.output, Contains("OVERCURRENT (75mA)!!!"));
    // The stream ends at the over-current, 250 energy records in: the rows
    // are those up to the last current computed before it (one for each
    // 2000 pulses, about 167 ms of the load).
    EXPECT_GT(RowsRead(measured.readback), 150);
    EXPECT_LT(RowsRead(measured.readback), 240);
    ExpectSummaryOfTheLoad(measured.output);
}

}  // namespace
