// The session's proxy of the setup manager, which binds the library by name.
// The binding and the setup manager are one per process, so every case runs
// in a child process of its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/platform_log_capture.h"
#include "qx_testing/temporary_folder.h"
#include "setup_manager_proxy.h"
#include "setup_manager_testing.h"

namespace {

using QxTesting::ChildRequire;
using SetupManagerTesting::Keys;

const std::string kFixtures = QX_SETUP_TEST_DATA;

class SetupManagerProxy : public ::testing::Test {
protected:
    std::string InChild(const std::function<std::string()>& scenario)
    {
        return QxTesting::InChildProcess(folder_, [&] {
            Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
            Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", logFile_);
            Platform::SetEnvironmentVariable("QX_TRACE_DATA_DIR", folder_.Path().string());
            Platform::SetEnvironmentVariable("WKB_CONNECTION_FILE", kFixtures + "/two_boards.xml");
            return scenario();
        });
    }

    std::vector<std::string> Errors() const { return QxTesting::PlatformLogRecords(logFile_, {"E"}); }

    QxTesting::TemporaryFolder folder_;
    const std::string logFile_ = folder_ / "platform.log";
};

TEST_F(SetupManagerProxy, ForwardsEveryCallToTheLibrarysSetupManager)
{
    InChild([] {
        EvxTrace::SetupManagerProxy_t proxy;
        proxy.Reset();
        const auto getSetupManager = reinterpret_cast<EvxTrace::EVXT_GetSetupManager_t>(
            Platform::FindSymbol(Platform::OpenLibrary("qx_evxt_setup_manager"), "EVXT_GetSetupManager"));
        ChildRequire(getSetupManager != nullptr, "the library is bound");
        EvxTrace::SetupManager_t& manager = *getSetupManager();
        ChildRequire(Keys(proxy, false) == std::vector<std::string>{"evm_aux", "evm_main"}, "device names");
        ChildRequire(Keys(proxy, true) == Keys(manager, true), "processor names");
        ChildRequire(proxy.GetDevice("evm_main") == manager.GetDevice("evm_main"), "the library's device record");
        ChildRequire(proxy.GetProcessor("evm_aux/dsp") == manager.GetProcessor("evm_aux/dsp"), "processor record");
        ChildRequire(proxy.GetDevice("none") == nullptr && proxy.GetProcessor("none") == nullptr, "unknown names");

        // Reset reaches the library: the next configuration is read.
        Platform::SetEnvironmentVariable("WKB_CONNECTION_FILE", kFixtures + "/processor_tree.xml");
        proxy.Reset();
        ChildRequire(Keys(proxy, false) == std::vector<std::string>{"soc"}, "the configuration read again");
        return std::string();
    });
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(SetupManagerProxy, WithoutASetupManagerEveryCallAnswersNothingAndTheNextCallTriesAgain)
{
    const struct {
        const char* cause;
        void (*set)();
        void (*clear)();
        std::string error;
    } causes[] = {
        {"library missing",
         [] { Platform::SetEnvironmentVariable(Platform::kUnloadableLibrariesVariable, "qx_evxt_setup_manager"); },
         [] { Platform::UnsetEnvironmentVariable(Platform::kUnloadableLibrariesVariable); },
         "E get_setup_manager|Unable to load qx_evxt_setup_manager: failed to load qx_evxt_setup_manager with "
         "error code 126."},
        {"configuration unreadable", [] { Platform::UnsetEnvironmentVariable("WKB_CONNECTION_FILE"); },
         [] { Platform::SetEnvironmentVariable("WKB_CONNECTION_FILE", kFixtures + "/two_boards.xml"); },
         "E get_setup_manager|Setup Manager could not be created."},
    };
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.cause);
        InChild([&] {
            cause.set();
            EvxTrace::SetupManagerProxy_t proxy;
            proxy.Reset();
            ChildRequire(proxy.GetDeviceCount() == 0 && proxy.GetProcessorCount() == 0, "counts of 0");
            ChildRequire(proxy.GetDeviceName(0) == nullptr && proxy.GetProcessorName(0) == nullptr, "no names");
            ChildRequire(proxy.GetDevice("evm_main") == nullptr && proxy.GetProcessor("evm_aux/dsp") == nullptr,
                         "no records");
            cause.clear();
            ChildRequire(proxy.GetDeviceCount() == 2, "the next call tries again");
            return std::string();
        });
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 7u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors.front(), cause.error);
        QxTesting::WriteFile(logFile_, "");
    }
}

}  // namespace
