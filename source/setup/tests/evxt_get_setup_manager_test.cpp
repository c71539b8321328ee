// The library as the session manager uses it: loaded by base name, its one
// setup manager asked for, reset and read, with the platform log on. The
// setup manager and the logger are one per process, so every case runs in a
// child process of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cfgtree_loader.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "setup_manager.h"
#include "setup_manager_testing.h"

namespace {

using QxTesting::ChildRequire;
using QxTesting::ReadFile;
using SetupManagerTesting::Describe;
using SetupManagerTesting::Keys;

const std::string kFixtures = QX_SETUP_TEST_DATA;

// Inside a child: the export, found the way the session manager finds it.
EvxTrace::EVXT_GetSetupManager_t BindGetSetupManager()
{
    Platform::LibraryHandle library = Platform::OpenLibrary("qx_evxt_setup_manager");
    ChildRequire(library != nullptr, Platform::LastLibraryErrorText());
    auto getSetupManager =
        reinterpret_cast<EvxTrace::EVXT_GetSetupManager_t>(Platform::FindSymbol(library, "EVXT_GetSetupManager"));
    ChildRequire(getSetupManager != nullptr, "EVXT_GetSetupManager is not exported");
    return getSetupManager;
}

void UseConfiguration(const std::string& fixture)
{
    Platform::SetEnvironmentVariable("WKB_CONNECTION_FILE", kFixtures + "/" + fixture);
}

// Both tables, one record a line.
std::string Tables(EvxTrace::SetupManager_t& manager)
{
    std::string tables;
    for (const std::string& name : Keys(manager, false)) {
        tables += Describe(manager.GetDevice(name)) + "\n";
    }
    for (const std::string& key : Keys(manager, true)) {
        tables += Describe(manager.GetProcessor(key)) + "\n";
    }
    return tables;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t found = text.find(part); found != std::string::npos; found = text.find(part, found + 1)) {
        ++count;
    }
    return count;
}

// The whole line of the log that holds the text; empty when none does.
std::string LineOf(const std::string& log, const std::string& text)
{
    const std::size_t found = log.find(text);
    if (found == std::string::npos) {
        return std::string();
    }
    const std::size_t start = log.rfind('\n', found) == std::string::npos ? 0 : log.rfind('\n', found) + 1;
    return log.substr(start, log.find('\n', found) - start);
}

class GetSetupManager : public ::testing::Test {
protected:
    // Runs the scenario in a child with the platform log on and the trace
    // data folder published; the child fails when a parser handle is left.
    std::string InChild(const std::function<std::string()>& scenario)
    {
        return QxTesting::InChildProcess(folder_, [&] {
            Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
            Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", logFile_);
            Platform::SetEnvironmentVariable("QX_TRACE_DATA_DIR", dataFolder_);
            const std::string report = scenario();
            ChildRequire(CfgTreeTestLiveHandles() == 0, "a parser handle was not freed");
            return report;
        });
    }

    QxTesting::TemporaryFolder folder_;
    const std::string logFile_ = folder_ / "platform.log";
    const std::string dataFolder_ = folder_.Path().string();
};

TEST_F(GetSetupManager, ReadsBothTablesOfATwoBoardConfiguration)
{
    const std::string report = InChild([] {
        UseConfiguration("two_boards.xml");
        const auto getSetupManager = BindGetSetupManager();
        EvxTrace::SetupManager_t* manager = getSetupManager();
        ChildRequire(manager != nullptr, "no setup manager");
        manager->Reset();
        ChildRequire(getSetupManager() == manager, "a second setup manager");
        return Tables(*manager);
    });
    EXPECT_EQ(report,
              "evm_aux taps=[] file=" + dataFolder_ + "/temp1.dat driver=pyll_io probe=PYLL port=1 mode=cJTAG-4pin\n"
              "evm_main taps=[evm_main/dap] file=" + dataFolder_ +
                  "/temp0.dat driver=pylhv2 probe=PYLHV2 port=2 mode=JTAG\n"
                  "evm_aux/dsp device=evm_aux parent= tap= router= id=0x04400000 trace=0x7 address=0x1000 instance=0\n"
                  "evm_main/cortex_r5 device=evm_main parent= tap=evm_main/dap router= id=0x04000000 trace=0x11 "
                  "address=0x80030000 instance=0\n"
                  "evm_main/dap device=evm_main parent= tap= router= id=0x3c000000 trace=0x0 address=0x0 instance=0\n");
}

TEST_F(GetSetupManager, FirstCallsThatMeetMakeOneSetupManager)
{
    constexpr int kThreads = 8;
    InChild([] {
        UseConfiguration("two_boards.xml");
        const auto getSetupManager = BindGetSetupManager();
        std::atomic<int> notStarted{kThreads};
        std::vector<EvxTrace::SetupManager_t*> managers(kThreads);
        std::vector<std::thread> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            threads.emplace_back([&, thread] {
                // All threads call at once.
                notStarted.fetch_sub(1);
                while (notStarted.load() > 0) {
                }
                managers[thread] = getSetupManager();
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (EvxTrace::SetupManager_t* manager : managers) {
            ChildRequire(manager != nullptr && manager == managers.front(), "more than one setup manager");
        }
        ChildRequire(managers.front()->GetDeviceCount() == 2, "a setup manager handed out before it was read");
        return std::string();
    });
    EXPECT_EQ(Count(ReadFile(logFile_), "Setup Manager: WKB_CONNECTION_FILE = "), 1u) << "the configuration is read once";
}

TEST_F(GetSetupManager, AFailedFirstReadLeavesNoObjectAndTheNextCallTriesAgain)
{
    const std::string report = InChild([] {
        const auto getSetupManager = BindGetSetupManager();
        std::string report;
        Platform::UnsetEnvironmentVariable("WKB_CONNECTION_FILE");
        report += getSetupManager() == nullptr ? "unset: null\n" : "unset: object\n";
        Platform::SetEnvironmentVariable("WKB_CONNECTION_FILE", "");
        report += getSetupManager() == nullptr ? "empty: null\n" : "empty: object\n";
        UseConfiguration("generation_fails_six_times.xml");
        const int32_t generations = CfgTreeTestCallCount("SysBoardGenerateBoardDatFile");
        report += getSetupManager() == nullptr ? "six failures: null" : "six failures: object";
        report += " after " + std::to_string(CfgTreeTestCallCount("SysBoardGenerateBoardDatFile") - generations) +
                  " attempts\n";
        UseConfiguration("two_boards.xml");
        EvxTrace::SetupManager_t* manager = getSetupManager();
        ChildRequire(manager != nullptr, "no setup manager once the fault is gone");
        report += "fault gone: " + std::to_string(manager->GetDeviceCount()) + " devices";
        report += getSetupManager() == manager ? ", kept\n" : ", replaced\n";
        return report;
    });
    EXPECT_EQ(report,
              "unset: null\nempty: null\nsix failures: null after 6 attempts\nfault gone: 2 devices, kept\n");
    EXPECT_FALSE(std::filesystem::exists(dataFolder_ + "/temp0_5.dat"));
}

TEST_F(GetSetupManager, LogsWhatItReadsAndOneErrorForAFailedReset)
{
    InChild([] {
        UseConfiguration("two_boards.xml");
        EvxTrace::SetupManager_t* manager = BindGetSetupManager()();
        ChildRequire(manager != nullptr, "no setup manager");
        UseConfiguration("named_data_file.xml");
        manager->Reset();
        UseConfiguration("fails_on_second_board.xml");
        manager->Reset();
        return std::string();
    });
    const std::string log = ReadFile(logFile_);
    for (const std::string& message : {
             "Setup Manager: WKB_CONNECTION_FILE = " + kFixtures + "/two_boards.xml.",
             "Setup Manager: board.dat file = " + dataFolder_ + "/temp0.dat.",
             "Setup Manager: board.dat file = " + kFixtures + "/board_named_swd.dat.",
             std::string("Setup Manager: Processor[0] : Name = evm_main/dap; Type = 0x3c000000; Parent = , Tap = ."),
             std::string("Setup Manager: Processor[1] : Name = evm_main/cortex_r5; Type = 0x3c000000; Parent = , "
                         "Tap = evm_main/dap."),
         }) {
        EXPECT_NE(log.find(message), std::string::npos) << message << "\n" << log;
    }
    const std::string processor = LineOf(log, "Setup Manager: Processor[1] Name = evm_main/cortex_r5 TraceId = 0x11.");
    EXPECT_EQ(processor.rfind(" MP ", 0), 0u) << processor;
    EXPECT_NE(processor.find("setup_manager_lib.cpp"), std::string::npos) << processor;
    EXPECT_NE(processor.find(" initialize "), std::string::npos) << processor;

    EXPECT_EQ(Count(log, "Failure to load connection info"), 1u) << log;
    const std::string error = LineOf(log, "Setup Manager: Failure to load connection info: processor list damaged.");
    EXPECT_EQ(error.rfind(" E ", 0), 0u) << error;
    EXPECT_NE(error.find(" Reset "), std::string::npos) << error;
}

TEST_F(GetSetupManager, LogPointsDoNotBindALoggerItsConstructorMissed)
{
    InChild([] {
        UseConfiguration("two_boards.xml");
        Platform::SetEnvironmentVariable(Platform::kUnloadableLibrariesVariable, "qx_evxt_logger");
        EvxTrace::SetupManager_t* manager = BindGetSetupManager()();
        ChildRequire(manager != nullptr, "no setup manager");
        Platform::UnsetEnvironmentVariable(Platform::kUnloadableLibrariesVariable);
        UseConfiguration("fails_on_second_board.xml");
        manager->Reset();
        return std::string();
    });
    EXPECT_FALSE(std::filesystem::exists(logFile_)) << ReadFile(logFile_);
}

}  // namespace
