// The engine's session flags as the host and EmuTgtLink report the session,
// the cleanup callback registered again when a session's device is listed,
// lumen's cleanup under the engine lock, and the notification clients.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "LumenTesting.h"
#include "engine_testing.h"
#include "lumen_tools.h"
#include "profile_handle.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"

namespace {

using EngineTesting::Engine;
using QxTesting::ChildRequire;

struct FlagStep {
    const char* what;
    std::function<void()> act;
    bool active;
    bool pending;
};

// Runs the steps on a new engine of a process in which no processor is
// simulated yet.
void RunFlagSteps(const std::vector<FlagStep>& steps)
{
    WebLumenTools* const engine = Engine();
    ChildRequire(engine != nullptr, "the engine is made");
    ChildRequire(!engine->SessionActive() && !engine->CleanupRegistrationPending(), "no CPU, no session");
    for (const FlagStep& step : steps) {
        step.act();
        ChildRequire(engine->SessionActive() == step.active, std::string(step.what) + ": session active");
        ChildRequire(engine->CleanupRegistrationPending() == step.pending,
                     std::string(step.what) + ": cleanup registration pending");
    }
}

void HostSays(bool available)
{
    WebJavaInterface::getInstance()->setDebugSessionAvailable(available);
}

void Simulate(const char* processor)
{
    ChildRequire(EmuTgtLinkTesting::SimulateProcessor(processor, true, true), processor);
}

void Remove(const char* processor)
{
    ChildRequire(EmuTgtLinkTesting::RemoveProcessor(processor), processor);
}

TEST(EngineSessionFlags, FollowTheHostsDebugSession)
{
    QxTesting::InFreshProcess([] {
        RunFlagSteps({
            {"the host has no session",   [] { HostSays(false); }, false, false},
            {"the host's session starts", [] { HostSays(true); },  true,  true},
            {"the host's session ends",   [] { HostSays(false); }, false, true},
        });
    });
}

TEST(EngineSessionFlags, FollowTheProcessorsOfEmuTgtLink)
{
    QxTesting::InFreshProcess([] {
        RunFlagSteps({
            {"a processor comes",          [] { Simulate("board/cpu0"); }, true,  true},
            {"another comes",              [] { Simulate("board/cpu1"); }, true,  true},
            {"one goes, one stays",        [] { Remove("board/cpu0"); },   true,  true},
            {"the last goes",              [] { Remove("board/cpu1"); },   false, true},
            {"one comes again",            [] { Simulate("board/cpu0"); }, true,  true},
            {"the host says it has ended", [] { HostSays(false); },        false, true},
        });
    });
}

Qx::Kel::Lumen::CleanupRegistryIF& Registry()
{
    Qx::Kel::Lumen::CleanupRegistryIF* registry = nullptr;
    GetlumenToolsCleanupRegistryIF(&registry);
    ChildRequire(registry != nullptr, "lumen's registry");
    return *registry;
}

TEST(EngineCleanup, AListingOfTheSessionsDevicesRegistersTheCallbackAgainOnce)
{
    QxTesting::InFreshProcess([] {
        WebLumenTools* const engine = Engine();
        ChildRequire(engine != nullptr && LumenTest_CleanupCallbackCount() == 1, "registered when made");
        // lumen forgets its callbacks with the session they came with.
        Registry().Unregister(engine);
        const EngineTesting::HeldLiveSession live(*engine, EngineTesting::kTargets + "vell2.xml");
        ChildRequire(engine->SessionActive() && engine->CleanupRegistrationPending(), "the session's CPUs came");

        ChildRequire(EngineTesting::ListDevices(*engine, true).result == 0, "listed");
        ChildRequire(LumenTest_CleanupCallbackCount() == 1 && !engine->CleanupRegistrationPending(),
                     "registered again");
        Registry().Unregister(engine);
        ChildRequire(EngineTesting::ListDevices(*engine, true).result == 0, "listed again");
        ChildRequire(LumenTest_CleanupCallbackCount() == 0, "registered only once");
    });
}

TEST(EngineCleanup, LumensCleanupReleasesEveryProfileUnderTheEngineLock)
{
    WebLumenTools* const engine = Engine();
    ASSERT_NE(engine, nullptr);
    const QxTesting::TemporaryFolder folder;
    const std::string program = folder / "app.out";
    QxTesting::WriteFile(program, "image");
    const std::shared_ptr<ProfileHandle> profile = ProfileHandle::Create(1, program);
    ASSERT_GE(profile->handle, 0) << profile->error;

    std::future<int> cleanup;
    {
        const std::lock_guard<boost::mutex> hold(engine->EngineLock());
        cleanup = std::async(std::launch::async, [] { return LumenTest_RunCleanup(); });
        EXPECT_EQ(cleanup.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
            << "the cleanup waits for the engine lock";
        EXPECT_EQ(ProfileHandle::Find(profile->handle), profile);
    }
    EXPECT_EQ(cleanup.get(), 1) << "the engine's callback";
    EXPECT_EQ(ProfileHandle::Find(profile->handle), nullptr);
    EXPECT_EQ(profile->db, nullptr);
}

// Records each notification, with its name, in a log the clients share.
class RecordingClient : public WebLumenToolsNotificationIF {
public:
    RecordingClient(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    void OnTraceTableSize(unsigned handle, unsigned size, bool isFinal, unsigned gaps) override
    {
        log_.push_back(name_ + " size " + std::to_string(handle) + " " + std::to_string(size) + " " +
                       (isFinal ? "final" : "partial") + " " + std::to_string(gaps));
    }
    void OnTargetEvent(const std::string& target, const std::string& eventName,
                       const std::string& description) override
    {
        log_.push_back(name_ + " event " + target + " " + eventName + " " + description);
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(EngineClients, HearTheNotificationsInTheSetsOrderEachOnce)
{
    WebLumenTools* const engine = Engine();
    ASSERT_NE(engine, nullptr);
    std::vector<std::string> log;
    RecordingClient clients[2] = {{"first", log}, {"second", log}};
    // The set's order is that of the clients' addresses.
    EXPECT_TRUE(engine->AddNotificationClient(&clients[1]));
    EXPECT_TRUE(engine->AddNotificationClient(&clients[0]));
    EXPECT_FALSE(engine->AddNotificationClient(&clients[1]));

    engine->NotifyTraceTableSize(3, 1200, false, 2);
    engine->NotifyTargetEvent("vell2/Armv8a_0", "halted", "breakpoint");
    // From the trace application layer, through the engine's own face.
    WebLumenToolsNotificationIF& face = *engine;
    face.OnTargetEvent("vell2/Q5x_0", "running", "");
    face.OnTraceTableSize(3, 1300, true, 0);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "first size 3 1200 partial 2",
                       "second size 3 1200 partial 2",
                       "first event vell2/Armv8a_0 halted breakpoint",
                       "second event vell2/Armv8a_0 halted breakpoint",
                       "first event vell2/Q5x_0 running ",
                       "second event vell2/Q5x_0 running ",
                   }));

    EXPECT_TRUE(engine->RemoveNotificationClient(&clients[0]));
    EXPECT_FALSE(engine->RemoveNotificationClient(&clients[0]));
    log.clear();
    engine->NotifyTargetEvent("vell2/Armv8a_0", "running", "");
    EXPECT_EQ(log, std::vector<std::string>{"second event vell2/Armv8a_0 running "});
    EXPECT_TRUE(engine->RemoveNotificationClient(&clients[1]));
}

}  // namespace
