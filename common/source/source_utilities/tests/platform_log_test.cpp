#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform_logger.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"

namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using QxTesting::ChildRequire;
using QxTesting::ReadFile;
using QxTesting::ReadLines;
namespace fs = std::filesystem;

constexpr int32_t kAllLevels = 0x7FFFFFFF;
const uint32_t kLevelBits[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};

// One of the two test modules, each with its own binding.
struct ProbeModule {
    explicit ProbeModule(const char* name) : library(Platform::OpenLibrary(name))
    {
        ChildRequire(library != nullptr, Platform::LastLibraryErrorText());
        Bind(log, "ProbeLog");
        Bind(logEntry, "ProbeLogEntry");
        Bind(logPercent, "ProbeLogPercent");
        Bind(logCounted, "ProbeLogCounted");
        Bind(bound, "ProbeBound");
        Bind(mask, "ProbeMask");
        Bind(logger, "ProbeLogger");
        Bind(refusedLoads, "ProbeRefusedLoads");
    }

    template <typename Function>
    void Bind(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(Platform::FindSymbol(library, name));
        ChildRequire(function != nullptr, name);
    }

    Platform::LibraryHandle library;
    void (*log)(uint32_t, const char*);
    void (*logEntry)();
    void (*logPercent)();
    int (*logCounted)(uint32_t);
    bool (*bound)();
    int32_t (*mask)();
    platform_logger_t* (*logger)();
    int (*refusedLoads)();
};

// The binding's records after the logger's own header and records.
std::vector<std::string> RecordsOf(const std::string& logFile)
{
    std::vector<std::string> lines = ReadLines(logFile);
    lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(14, lines.size()));
    return lines;
}

// The binding is one per module and the logger one per process, so every case
// runs in a child process.
class PlatformLogBinding : public ::testing::Test {
protected:
    std::string InChild(const std::function<std::string()>& scenario)
    {
        return QxTesting::InChildProcess(folder_, [&] {
            Platform::UnsetEnvironmentVariable("QX_TRACE_LOGGING");
            Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", logFile_);
            return scenario();
        });
    }

    QxTesting::TemporaryFolder folder_;
    const std::string logFile_ = folder_ / "platform.log";
};

TEST_F(PlatformLogBinding, TwoModulesBindTheOneLoggerEachOnItsOwn)
{
    const std::string report = InChild([] {
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        ProbeModule first("qx_test_log_module_a");
        ProbeModule second("qx_test_log_module_b");
        first.log(PLATFORM_LOG_PLATFORM, "from module a");
        ChildRequire(first.bound() && !second.bound(), "a module binds on its own first log point");
        second.log(PLATFORM_LOG_PLATFORM, "from module b");
        ChildRequire(second.bound(), "the second module binds too");
        return std::string(first.logger() == second.logger() ? "same logger" : "two loggers") + "|" +
               std::to_string(first.mask()) + "|" + std::to_string(second.mask());
    });
    EXPECT_EQ(report, "same logger|" + std::to_string(kAllLevels) + "|" + std::to_string(kAllLevels));

    const std::string log = ReadFile(logFile_);
    EXPECT_EQ(log.find("key - 1st column"), log.rfind("key - 1st column")) << "one header, one log";
    const std::vector<std::string> records = RecordsOf(logFile_);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_THAT(records[0], AllOf(StartsWith(" MP"), HasSubstr(" platform_log_probe.cpp "), HasSubstr(" Write "),
                                  EndsWith("  from module a.")));
    EXPECT_THAT(records[1], EndsWith("  from module b."));
}

TEST_F(PlatformLogBinding, OnlyEnabledLevelsAreFormattedAndForwarded)
{
    const struct {
        const char* logging;
        int32_t mask;
        int evaluated;
    } cases[] = {
        {"0", 0, 0},
        {"-1", 0, 0},  // not an unsigned number: unset
        {"1", kAllLevels, static_cast<int>(std::size(kLevelBits))},
    };
    for (const auto& testCase : cases) {
        const std::string report = InChild([&] {
            Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", testCase.logging);
            ProbeModule module("qx_test_log_module_a");
            int evaluated = 0;
            for (uint32_t level : kLevelBits) {
                evaluated = module.logCounted(level);
            }
            return std::to_string(module.bound()) + "|" + std::to_string(module.mask()) + "|" +
                   std::to_string(evaluated);
        });
        EXPECT_EQ(report, "1|" + std::to_string(testCase.mask) + "|" + std::to_string(testCase.evaluated))
            << "QX_TRACE_LOGGING=" << testCase.logging;
    }
    EXPECT_EQ(RecordsOf(logFile_).size(), std::size(kLevelBits)) << "only the enabled logger writes them";
}

TEST_F(PlatformLogBinding, MessagesAreFormattedIntoAFixedBuffer)
{
    InChild([] {
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        ProbeModule module("qx_test_log_module_a");
        module.logEntry();
        module.logPercent();
        module.log(PLATFORM_LOG_COMMON, std::string(5000, 'x').c_str());
        module.log(PLATFORM_LOG_COMMON, "%s %d %n outside text is no format");
        return std::string();
    });
    const std::vector<std::string> records = RecordsOf(logFile_);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_THAT(records[0], AllOf(StartsWith(" FE"), HasSubstr(" Enter "), EndsWith("  ")))
        << "an entry record has no message";
    EXPECT_THAT(records[1], EndsWith("  100%."));
    EXPECT_THAT(records[2], EndsWith(" " + std::string(4095, 'x') + "."));
    EXPECT_THAT(records[2], Not(HasSubstr(std::string(4096, 'x'))));
    EXPECT_THAT(records[3], EndsWith("  %s %d %n outside text is no format."));
}

TEST_F(PlatformLogBinding, MissingLoggerLibraryIsSilentAndRetriedAtEveryLogPoint)
{
    const std::string report = InChild([&] {
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        Platform::SetEnvironmentVariable(Platform::kUnloadableLibrariesVariable, "qx_evxt_logger");
        ProbeModule module("qx_test_log_module_a");
        module.log(PLATFORM_LOG_ERROR, "lost");
        module.logEntry();
        module.logPercent();
        const std::string whileMissing = std::to_string(module.refusedLoads()) + "|" + std::to_string(module.bound()) +
                                         "|" + std::to_string(fs::exists(logFile_));
        Platform::UnsetEnvironmentVariable(Platform::kUnloadableLibrariesVariable);
        module.log(PLATFORM_LOG_ERROR, "kept");
        return whileMissing + "|" + std::to_string(module.bound());
    });
    EXPECT_EQ(report, "3|0|0|1") << "one load attempt per log point, nothing bound or written; then bound";
    const std::vector<std::string> records = RecordsOf(logFile_);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_THAT(records[0], EndsWith("  kept."));
}

TEST_F(PlatformLogBinding, ExceptionsFromGetLoggerArePrintedAndBindingIsRetried)
{
    const struct {
        bool unknown;
        const char* printed;
    } cases[] = {
        {false, "Exception when creating logger: no log today\n"},
        {true, "Unknown exception when creating logger\n"},
    };
    for (const auto& testCase : cases) {
        const std::string printed = folder_ / "stdout.txt";
        const std::string report = InChild([&] {
            Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
            // Loaded first by path, the stand-in answers the binding's load by name.
            Platform::LibraryHandle standIn = Platform::OpenLibrary(QX_THROWING_LOGGER_PATH);
            ChildRequire(standIn != nullptr, Platform::LastLibraryErrorText());
            auto throwUnknown =
                reinterpret_cast<void (*)(bool)>(Platform::FindSymbol(standIn, "ThrowUnknownFromGetLogger"));
            ChildRequire(throwUnknown != nullptr, "stand-in without ThrowUnknownFromGetLogger");
            throwUnknown(testCase.unknown);

            ChildRequire(std::freopen(printed.c_str(), "w", stdout) != nullptr, "stdout not redirected");
            ProbeModule module("qx_test_log_module_a");
            module.log(PLATFORM_LOG_ERROR, "first");
            module.log(PLATFORM_LOG_ERROR, "second");
            std::fflush(stdout);
            return std::to_string(module.bound());
        });
        EXPECT_EQ(report, "0");
        EXPECT_EQ(ReadFile(printed), std::string(testCase.printed) + testCase.printed);
    }
}

TEST_F(PlatformLogBinding, ConcurrentFirstLogPointsLeaveOneBinding)
{
    constexpr int kThreads = 16;
    const std::string report = InChild([] {
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        ProbeModule module("qx_test_log_module_a");
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            threads.emplace_back([&module, &ready, thread] {
                // Every thread reaches its first log point at the same moment.
                ready.fetch_add(1);
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (ready.load() < kThreads && std::chrono::steady_clock::now() < giveUp) {
                    std::this_thread::yield();
                }
                module.log(PLATFORM_LOG_COMMON, ("thread " + std::to_string(thread)).c_str());
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        ProbeModule other("qx_test_log_module_b");
        other.log(PLATFORM_LOG_COMMON, "after");
        return std::to_string(module.bound()) + "|" + std::to_string(module.mask()) + "|" +
               std::to_string(module.logger() == other.logger());
    });
    EXPECT_EQ(report, "1|" + std::to_string(kAllLevels) + "|1");
    const std::string log = ReadFile(logFile_);
    EXPECT_EQ(log.find("key - 1st column"), log.rfind("key - 1st column"));
    EXPECT_EQ(RecordsOf(logFile_).size(), static_cast<std::size_t>(kThreads + 1));
}

}  // namespace
