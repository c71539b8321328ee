// joulemarkstandalone.so loaded by name, as a host loads it: the set-up's
// lines and results for each probe, target and failure, each in a process of
// its own since the last error is the library's for the process; every
// pointer that is no handle refused without a word; and, on the road, a
// production test from create to destroy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PylScanfastTesting.h"
#include "joulemark_testing/call_logs.h"
#include "PyllAccessTesting.h"
#include "joulemark_testing/board_file.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "standalone_library.h"

namespace {

using JoulemarkLibraryTesting::InOrder;
using JoulemarkLibraryTesting::StandaloneLibrary;
using JoulemarkTesting::Board;
using JoulemarkTesting::BoardContents;
using ::testing::IsSubsetOf;

constexpr char kSummary[] =
    "\r-0.00 secs: Avg Current: 0.000000 mA  Max Current: 0.000000 mA  Min Current: 1000.000000 mA  "
    "Total Energy = -1.000 uJ";
constexpr char kNoManager[] = "-7003: Failed to create Joulemark manager";
constexpr char kAnalogLine[] =
    "Analog energy measurements is not supported by this target. Only digital state sampling is supported by this "
    "target.";
constexpr char kTwoPinLine[] =
    "JM++ (digital state scanning) is NOT supported with 2-pin cJTAG protocol. Please change target configuration "
    "to 4-pin cJTAG protocol.";
constexpr char kScan[] = "PYL_SendRecvScan 4 4 1 2 1 0 6 0 1 2 2 2 2";
// A probe whose measurement set-up fails, so that every manager refuses and
// the set-up ends at its manager step.
constexpr char kNoProbeSetup[] = "fail = JM_Setup";

BoardContents Driver(const char* driver)
{
    BoardContents contents;
    contents.driver = driver;
    contents.sim = {kNoProbeSetup};
    return contents;
}

struct SetupRow {
    const char* what;
    BoardContents board;
    std::function<void(JoulemarkConfig&)> change;
    std::vector<std::pair<const char*, uint32_t>> scanFailures;  // fails with 16 after the calls skipped
    std::vector<std::string> lines;
    std::vector<std::string> probeCalls;  // among pyll_access's, in this order
    std::vector<std::string> scanCalls;   // among pyl_scanfast's
};

void Mode(JoulemarkConfig& config, const char* traceMode)
{
    config.traceMode = traceMode;
}

TEST(JoulemarkLibrary, TellsEachStepOfTheSetUpInItsOrder)
{
    const auto jmPlus = [](JoulemarkConfig& c) { Mode(c, "jm+"); };
    const auto none = [](JoulemarkConfig&) {};
    const SetupRow rows[] = {
        {"sampling frequency 0", BoardContents(), [](JoulemarkConfig& c) { c.samplingFrequency = 0; }, {},
         {"-7001 : Invalid sampling frequency"}, {}, {}},
        {"no output file", BoardContents(), [](JoulemarkConfig& c) { c.outputFile.clear(); }, {},
         {"-7001 : Invalid output filename"}, {}, {}},
        {"the driver's word without its full stop", Driver("C:\\probe\\bin\\pyll_io"), none, {},
         {"-7003 : Debug probe does not support Joulemark"}, {}, {}},
        {"the driver in capitals; hardware 40", Driver("C:\\PROBE\\BIN\\PYLL_IO.DLL"), none, {},
         {kNoManager, kSummary}, {"PYL_GetHandle", "PYL_Version"}, {"SMG_open 8", "SMG_open 8", "SMG_open 8"}},
        {"hardware 33", Board({"hardware = 33", kNoProbeSetup}), none, {}, {kNoManager, kSummary}, {}, {}},
        {"hardware 35", Board({"hardware = 35", kNoProbeSetup}), none, {}, {kNoManager, kSummary}, {}, {}},
        {"hardware 99", Board({"hardware = 99"}), none, {}, {"-7003 : Debug probe does not support Joulemark"}, {},
         {}},
        {"hardware 43 with energy alone", Board({"hardware = 43"}), none, {},
         {"-7001 :jm Mode (analog energy measurements) is not supported by this target"}, {}, {}},
        {"hardware 43 with energy and state: state alone", Board({"hardware = 43", kNoProbeSetup}, {{"bypass", 4}}), jmPlus, {},
         {kAnalogLine, kNoManager}, {kScan}, {"SMG_open 0", "SMG_acquire", "SMG_call 40 1"}},
        {"hardware 45 with energy and state", Board({"hardware = 45"}), jmPlus, {},
         {"-7001 :jm+ Mode is not supported by this target"}, {}, {}},
        {"hardware 45 with energy alone", Board({"hardware = 45", kNoProbeSetup}), none, {}, {kNoManager, kSummary}, {}, {}},
        {"through the bypass on a 2-pin target", Board({kNoProbeSetup}, {{"cs_dap", 7}, {"BYPASS", 4}}, "only_two"), jmPlus, {},
         {kTwoPinLine, kNoManager, kSummary}, {kScan}, {"SMG_acquire", "SMG_call 40 2"}},
        {"through the debug-access port alone: no 2-pin line", Board({kNoProbeSetup}, {{"cs_dap", 7}}, "only_two"), jmPlus, {},
         {kNoManager, kSummary}, {"CMAPI_Acquire", "CMAPI_Connect"}, {"SMG_acquire", "SMG_call 40 1"}},
        {"neither family", Board({}, {{"jtag", 1}}), jmPlus, {}, {"-7003 : Failed to connect to target"}, {},
         {"SMG_GetFamilyInfo 1", "SMG_GetFamilyInfo 2", "SMG_GetFamilyInfo 1", "SMG_GetFamilyInfo 2"}},
        {"a bypass whose scan fails", Board({"fail = PYL_SendRecvScan:-20"}, {{"bypass", 4}}), jmPlus, {},
         {"-7003 : Failed to connect to target"}, {kScan}, {"SMG_acquire", "SMG_call 40 1", "SMG_release"}},
        {"power settings that cannot be read", BoardContents(), none, {{"SMG_GetConfigVariable", 1}},
         {"-7003 : Failed to get debug probe properties"}, {}, {}},
        {"a probe port that does not open", BoardContents(), none, {{"SMG_open", 2}},
         {"-7003 : Failed to get debug probe handle"}, {}, {}},
        {"a check that cannot open the probe: its last error", BoardContents(), none, {{"SMG_open", 0}},
         {"16 :Failed to open debug probe handle."}, {}, {}},
        {"a calibration that fails: its last error, the manager stopped and released", Board({"fail = JM_Calibrate:-9"}),
         none, {}, {"-9: Failed to perform calibration.", kSummary},
         {"JM_Setup_Range 0", "JM_Setup_Dig 0", "JM_Setup 0 1000 0 0", "JM_Calibrate 1", "JM_Stop", "JM_Cleanup"}, {}},
        {"an output file that cannot be opened", BoardContents(),
         [](JoulemarkConfig& c) { c.outputFile = "/nonexistent-folder/out.csv"; }, {},
         {"-7003 : Failed to create output file handler"}, {}, {}},
    };
    for (const SetupRow& row : rows) {
        SCOPED_TRACE(row.what);
        QxTesting::TemporaryFolder folder;
        const std::string report = QxTesting::InChildProcess(folder, [&] {
            QxTesting::WriteFile(folder / "board.dat", JoulemarkTesting::BoardText(row.board));
            JoulemarkConfig config;
            config.samplingFrequency = 1000;
            config.outputFile = folder / "out.csv";
            config.traceMode = "jm";
            config.configFile = folder / "board.dat";
            row.change(config);
            StandaloneLibrary library;
            PyllAccessSim_Reset();
            PylScanfastTest_ClearCallLog();
            for (const auto& [call, skip] : row.scanFailures) {
                PylScanfastTest_FailCall(call, 16, skip);
            }
            void* handle = reinterpret_cast<void*>(1);
            testing::internal::CaptureStdout();
            const int result = library.joulemarkCreate(&config, &handle);
            const std::string output = testing::internal::GetCapturedStdout();
            QxTesting::ChildRequire(result == -1, "create gave " + std::to_string(result));
            QxTesting::ChildRequire(handle == nullptr, "a handle was given");
            QxTesting::ChildRequire(InOrder(JoulemarkTesting::ProbeCalls(), row.probeCalls), "the probe's calls");
            QxTesting::ChildRequire(InOrder(JoulemarkTesting::ScanCalls(), row.scanCalls), "the board-data calls");
            return output;
        });
        EXPECT_EQ(QxTesting::SplitLines(report), row.lines);
    }
}

TEST(JoulemarkLibrary, RefusesEveryPointerThatIsNoHandleWithoutAWord)
{
    QxTesting::TemporaryFolder folder;
    const std::string report = QxTesting::InChildProcess(folder, [] {
        StandaloneLibrary library;
        uint32_t foreign[16] = {0x1234};
        uint32_t foreignProdtest[16] = {0x1235};
        testing::internal::CaptureStdout();
        std::vector<int> results;
        for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(foreign)}) {
            results.push_back(library.joulemarkRun(handle));
            results.push_back(library.joulemarkStop(handle));
            results.push_back(library.joulemarkDestroy(handle));
        }
        for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(foreignProdtest)}) {
            results.push_back(library.prodtestRun(handle));
            results.push_back(library.prodtestStop(handle));
            results.push_back(library.prodtestDestroy(handle));
        }
        void* handle = reinterpret_cast<void*>(1);
        results.push_back(library.joulemarkCreate(nullptr, &handle));
        QxTesting::ChildRequire(handle == nullptr, "a measurement handle was given");
        handle = reinterpret_cast<void*>(1);
        results.push_back(library.prodtestCreate(nullptr, &handle));
        QxTesting::ChildRequire(handle == nullptr, "a production-test handle was given");
        const std::string output = testing::internal::GetCapturedStdout();
        QxTesting::ChildRequire(output.empty(), "printed " + output);
        QxTesting::ChildRequire(foreign[0] == 0x1234 && foreignProdtest[0] == 0x1235, "a foreign block was written");
        std::string text;
        for (int result : results) {
            text += std::to_string(result) + " ";
        }
        return text;
    });
    EXPECT_EQ(report, "-1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 ");
}

TEST(ProdtestRoad, TestsTheProbeFromCreateToDestroy)
{
    QxTesting::TemporaryFolder folder;
    QxTesting::WriteFile(folder / "probe.cfg", "# The bench's probe.\n[sim]\nhardware = 40\nvbus_mv = 4100\n");
    QxTesting::WriteFile(folder / "prodtest.cfg",
                         "[LDO]\nvalue=3.3\naccuracy=5\n[VBUS]\nvalue=5\naccuracy=10\n"
                         "[XTAL]\nvalue=12000000\naccuracy=0.1\n[HDR]\nvalue=165\n");
    const std::string report = QxTesting::InChildProcess(folder, [&] {
        QxTesting::ScopedEnvironment environment;
        environment.Set("PYLL_SIM_CONFIG", folder / "probe.cfg");
        environment.Set("PYLL_SIM_LOG", folder / "probe.log");
        StandaloneLibrary library;
        ProdtestConfig config{folder / "prodtest.cfg", folder / "board.dat", "fernhi"};
        void* handle = nullptr;
        testing::internal::CaptureStdout();
        const int created = library.prodtestCreate(&config, &handle);
        const int ran = created == 0 ? library.prodtestRun(handle) : created;
        const std::string output = testing::internal::GetCapturedStdout();
        QxTesting::ChildRequire(created == 0, "create gave " + std::to_string(created));
        QxTesting::ChildRequire(ran == 0, "run gave " + std::to_string(ran));
        QxTesting::ChildRequire(library.prodtestStop(handle) == 0, "stop");
        QxTesting::ChildRequire(library.prodtestDestroy(handle) == 0, "destroy");
        return output;
    });
    EXPECT_EQ(QxTesting::SplitLines(report), (std::vector<std::string>{
                                 "LDO test PASSED. LDO voltage is 3.3V",
                                 "VBUS Test FAILED!!. VBUS voltage detected as 4.1V.",
                                 "\tExpected value is 5V with +/- 10% accuracy",
                                 "Crystal test PASSED. Frequency is 12000000 Hz",
                                 "HDR Test PASSED. HDR config is 0x1a5",
                                 "Product test stopped",
                             }));
    EXPECT_EQ(QxTesting::ReadLines(folder.Path() / "probe.log"),
              (std::vector<std::string>{"PYL_Open 0 0 0", "PYL_Version", "PYL_ProductTest 1", "PYL_ProductTest 0",
                                        "PYL_ProductTest 2", "PYL_ProductTest 3", "PYL_Close"}));
}

}  // namespace
