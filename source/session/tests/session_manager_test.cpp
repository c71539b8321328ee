// The session manager as its callers bind it: qx_evxt_session loaded by
// name and EVXT_GetSessionManager asked for the one manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/dynamic_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/platform_log_capture.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/target_configuration.h"

namespace {

using namespace SessionTesting;
using EvxTrace::ISession_t;
using EvxTrace::ISessionManager_t;
using QxTesting::ChildRequire;

constexpr const char* kLibrary = "qx_evxt_session";

ISessionManager_t& Manager(Platform::LibraryHandle library = Platform::OpenLibrary(kLibrary))
{
    const auto getSessionManager =
        reinterpret_cast<EvxTrace::EVXT_GetSessionManager_t>(Platform::FindSymbol(library, "EVXT_GetSessionManager"));
    if (getSessionManager == nullptr) {
        ADD_FAILURE() << Platform::LastLibraryErrorText();
        std::abort();
    }
    return *getSessionManager();
}

// A session of another library, which the manager never handed out.
class ForeignSession : public ISession_t {
public:
    ~ForeignSession() override = default;
    int GetNumDevices() override { return 0; }
    void GetDevices(EvxTrace::IDevice_t**, int) override {}
    TargetOperations::IOperationServer* GetEvxOperationServer(const std::string&, std::string&) override
    {
        return nullptr;
    }
    TargetOperations::IOperationServer* GetCaptureOperationServer(const std::string&, std::string&) override
    {
        return nullptr;
    }
    SyncSetup::ISyncMode* GetSyncMode(const std::string&, std::string&) override { return nullptr; }
    SyncSetup::IStepPastBp* GetStepPastBp(const std::string&, std::string&) override { return nullptr; }
    EvxTrace::IDevice_t* GetDevice(const std::string&, std::string&) override { return nullptr; }
    std::string GetDeviceName(const std::string&) override { return ""; }
    EvxTrace::IDevice_t* GetDeviceForCpu(const std::string&, std::string&) override { return nullptr; }
    void RegisterForTraceEvents(Qx::Kel::Trace::ChannelClient*) override {}
    void UnregisterForTraceEvents(Qx::Kel::Trace::ChannelClient*) override {}
    void RegisterGlobalComponent(const std::string&, const std::string&, const std::string&, uint32_t, uint32_t,
                                 uint64_t, uint32_t) override
    {
    }
};

std::size_t Count(const std::vector<std::string>& records, const std::string& record)
{
    return static_cast<std::size_t>(std::count(records.begin(), records.end(), record));
}

TEST(SessionManager, LiveConnectsShareOneSessionUntilTheLastDisconnect)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        ChildRequire(SimulateTap("shared/tap", {{"TAPSEL_TAPID", 0x5}}), "simulated");
        TargetConfiguration configuration({BoardWithTaps("shared", {"tap"})});
        ISessionManager_t& manager = Manager();
        std::string error;
        ISession_t* first = manager.ConnectToSession(error);
        ISession_t* second = manager.ConnectToSession(error);
        ChildRequire(first != nullptr && first == second, "one session: " + error);
        ChildRequire(manager.HasLiveSession(), "a live session");

        ForeignSession foreign;
        manager.DisconnectSession(nullptr);
        manager.DisconnectSession(&foreign);
        ChildRequire(manager.HasLiveSession(), "null and foreign sessions change nothing");
        manager.DisconnectSession(first);
        ChildRequire(manager.HasLiveSession(), "one reference left");
        manager.DisconnectSession(second);
        ChildRequire(!manager.HasLiveSession(), "the last disconnect ends the session");
        manager.DisconnectSession(first);  // given back once too often: not looked into
        ChildRequire(manager.GetTdfSessions().empty(), "no file sessions");

        char session[32];
        std::snprintf(session, sizeof(session), "%p", static_cast<void*>(first));
        const std::vector<std::string> records = QxTesting::PlatformLogRecords(logFile, {"MP", "FX"});
        const std::string connect = "MP connect_live|";
        for (const std::string& record : std::vector<std::string>{
                 connect + "Connecting to live session.",
                 "MP SessionWkbxml_t|Live Sesion created " + std::string(session) + ".",
                 connect + "Connected to live session " + session + " [1].",
                 "MP AddRef|Added reference to sesson " + std::string(session) + " (2).",
                 connect + "Connected to live session " + session + " [2].",
                 "FX ConnectToSession|Returning live session : " +
                     std::string(session) + ".",
                 "MP Release|Released reference to sesson " + std::string(session) + " (0).",
                 "MP ~SessionWkbxml_t|Live Sesion destroyed " + std::string(session) + ".",
                 "FX GetTdfSessions|Returning 0 TDF sessions.",
             }) {
            ChildRequire(Count(records, record) >= 1, "logged: " + record);
        }
        ChildRequire(Count(records, connect + "Connecting to live session.") == 2, "two connects");
    });
}

TEST(SessionManager, AFailedConnectLeavesNothingAndTheNextOneReadsTheVariableAgain)
{
    ASSERT_TRUE(SimulateTap("retry/tap", {{"TAPSEL_TAPID", 0x5}}));
    ISessionManager_t& manager = Manager();
    TargetConfiguration configuration({BoardWithTaps("retry", {"tap"})});

    const struct {
        const char* what;
        const char* variable;  // null: the configuration's file
        std::string error;
    } failures[] = {
        {"empty variable", "", "WKB_CONNECTION_FILE is not defined"},
        {"missing file", "/nonexistent/target.xml", "The connection file /nonexistent/target.xml could not be opened"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        configuration.Environment().Set("WKB_CONNECTION_FILE", failure.variable);
        std::string error;
        EXPECT_EQ(manager.ConnectToSession(error), nullptr);
        EXPECT_EQ(error, failure.error);
        EXPECT_FALSE(manager.HasLiveSession());

        configuration.Environment().Set("WKB_CONNECTION_FILE", configuration.File());
        error.clear();
        ISession_t* session = manager.ConnectToSession(error);
        ASSERT_NE(session, nullptr) << error;
        EXPECT_EQ(session->GetNumDevices(), 1);
        manager.DisconnectSession(session);
        EXPECT_FALSE(manager.HasLiveSession());
    }
    configuration.Environment().Unset("WKB_CONNECTION_FILE");
    std::string error;
    EXPECT_EQ(manager.ConnectToSession(error), nullptr);
    EXPECT_EQ(error, "WKB_CONNECTION_FILE is not defined") << "unset counts as empty";
}

TEST(SessionManager, AFileConnectThatCannotReadTheFileStoresNothing)
{
    ISessionManager_t& manager = Manager();
    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"", "Empty filename"},
        {"/no/such/folder/capture.tdf", "Failure opening binary trace file: "},
    };
    for (const auto& row : cases) {
        std::string error;
        EXPECT_EQ(manager.ConnectToSession(row.file, error), nullptr);
        EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
        EXPECT_TRUE(manager.GetTdfSessions().empty()) << "nothing stored for " << row.file;
    }
}

TEST(SessionManager, UnloadingTheLibraryEndsTheSessionsStillConnected)
{
    // The library stays mapped after dlclose, so its static objects end with
    // the process: a child unloads the library and exits, and its log is
    // read here.
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        ChildRequire(SimulateTap("unload/tap", {{"TAPSEL_TAPID", 0x5}}), "simulated");
        TargetConfiguration configuration({BoardWithTaps("unload", {"tap"})});
        const pid_t child = ::fork();
        if (child == 0) {
            Platform::LibraryHandle library = Platform::OpenLibrary(kLibrary);
            ChildRequire(library != nullptr, Platform::LastLibraryErrorText());
            ISessionManager_t& manager = Manager(library);
            std::string error;
            ISession_t* session = manager.ConnectToSession(error);
            ChildRequire(session != nullptr && manager.ConnectToSession(error) == session, "connected twice: " + error);
            ChildRequire(Platform::CloseLibrary(library), "unloaded");
            std::exit(0);
        }
        int status = -1;
        const pid_t ended = ::waitpid(child, &status, 0);
        ChildRequire(ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0,
                     "the child ends cleanly: " + std::to_string(status));
        const std::vector<std::string> records = QxTesting::PlatformLogRecords(logFile, {"MP"});
        std::size_t destroyed = 0;
        for (const std::string& record : records) {
            destroyed += record.rfind("MP ~SessionWkbxml_t|Live Sesion destroyed ", 0) == 0 ? 1 : 0;
        }
        ChildRequire(destroyed == 1, "the unload destroys the session");
    });
}

// Under ThreadSanitizer: the manager's tables are read and changed from
// several threads at once.
TEST(SessionManager, ConnectsAndQueriesFromSeveralThreads)
{
    ASSERT_TRUE(SimulateTap("threads/tap", {{"TAPSEL_TAPID", 0x5}}));
    TargetConfiguration configuration({BoardWithTaps("threads", {"tap"})});
    ISessionManager_t& manager = Manager();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                std::string error;
                ISession_t* session = manager.ConnectToSession(error);
                if (session == nullptr || !manager.HasLiveSession()) {
                    ++failures;
                }
                if (manager.ConnectToSession("round.tdf", error) != nullptr || !manager.GetTdfSessions().empty()) {
                    ++failures;
                }
                manager.DisconnectSession(session);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(manager.HasLiveSession());
}

}  // namespace
