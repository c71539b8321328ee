// The host event bridge over the host's installation tree: the host's, the
// target-access library's and lumen's events turned into the front class's
// callbacks, the commands that switch them, the pre-run handshake, lumen's
// cleanup against running commands, and the libraries missing. Processors
// are simulated through EmuTgtLink's controls, CPU ids and job events through
// lumen's; each scenario that needs a process without processors runs in one
// of its own.
#include <gtest/gtest.h>

#include <json/value.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "LumenTesting.h"
#include "event_handler.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "qx_testing/eventually.h"
#include "qx_testing/in_child_process.h"
#include "web_java_interface.h"
#include "web_lm_error.h"
#include "web_testing/json_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using QxTesting::ChildRequire;

const std::string kRoot = QX_HOST_INSTALL_DIR;
const std::string kAnalysis = kRoot + "/wkb_base/probe/analysis/bin/";
constexpr const char* kCpu0 = "vell2/Q9x_0";
constexpr const char* kCpu1 = "vell2/Q9x_1";
constexpr int kWaitMs = 5000;

// What the three callbacks were called with, one line each, and when.
class Recorder {
public:
    struct Line {
        std::string text;
        Clock::time_point at;
    };

    std::unique_ptr<EventHandler> MakeHandler(const std::string& root = kRoot)
    {
        return std::make_unique<EventHandler>(
            root,
            [this](const std::string& target, const std::string& eventName, const std::string& description) {
                Record("target " + target + " " + eventName + " / " + description);
            },
            [this](const std::string& eventName, const Json::Value& info) {
                Record("session " + eventName + " " + WebTesting::CompactJson(info));
            },
            [this](unsigned handle, unsigned size, bool isFinal, unsigned gaps) {
                Record("size " + std::to_string(handle) + " " + std::to_string(size) + (isFinal ? " final " : " ") +
                       std::to_string(gaps));
            });
    }

    // The lines since the last call.
    std::vector<std::string> Take()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        std::vector<std::string> texts;
        for (std::size_t index = taken_; index < lines_.size(); ++index) {
            texts.push_back(lines_[index].text);
        }
        taken_ = lines_.size();
        return texts;
    }

    std::vector<Line> Lines()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return lines_;
    }

    bool Shows(const std::string& text)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        for (const Line& line : lines_) {
            if (line.text == text) {
                return true;
            }
        }
        return false;
    }

private:
    void Record(const std::string& text)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        lines_.push_back(Line{text, Clock::now()});
    }

    std::mutex lock_;
    std::vector<Line> lines_;
    std::size_t taken_ = 0;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

void Simulate(const char* cpu)
{
    ChildRequire(EmuTgtLinkTesting::SimulateProcessor(cpu, true, true), cpu);
}

void Remove(const char* cpu)
{
    ChildRequire(EmuTgtLinkTesting::RemoveProcessor(cpu), cpu);
}

void HostSays(bool available)
{
    WebJavaInterface::getInstance()->setDebugSessionAvailable(available);
}

// lumen knows the CPUs by ids from 1, as the debugger host's debug tools do.
void LumenKnowsTheCpus()
{
    LumenTest_Reset();
    LumenTest_AddCpu(kCpu0, 1);
    LumenTest_AddCpu(kCpu1, 2);
}

// Both CPUs simulated and known to lumen.
void SessionOfTwoCpus()
{
    LumenKnowsTheCpus();
    Simulate(kCpu0);
    Simulate(kCpu1);
}

const std::string kStarting = "session DebugSessionStarting null";
const std::string kStopping = "session DebugSessionStopping null";
const std::string kUpdated = "session DebugSessionUpdated null";

TEST(EventHandlerSession, HostEventsBecomeSessionEvents)
{
    QxTesting::InFreshProcess([] {
        LumenKnowsTheCpus();
        Recorder recorder;
        const std::unique_ptr<EventHandler> handler = recorder.MakeHandler();
        std::unique_ptr<EventHandler> second;
        Recorder secondRecorder;
        const struct {
            const char* what;
            std::function<void()> act;
            std::vector<std::string> sent;
        } steps[] = {
            {"made without CPUs",             [] {},                         {}},
            {"the host's session starts",     [] { HostSays(true); },        {kStarting}},
            {"and again",                     [] { HostSays(true); },        {}},
            {"the host's session ends",       [] { HostSays(false); },       {}},
            {"an adapter while not active",   [] { Simulate(kCpu0); },       {kStarting}},
            {"an adapter while active",       [] { Simulate(kCpu1); },       {kUpdated}},
            {"removed with a CPU left",       [] { Remove(kCpu1); },         {kUpdated}},
            {"a debug context",
             [] { WebJavaInterface::getInstance()->updateDebugContext({"a", "b"}); },
             {R"(session DebugSessionContextChanged ["a","b"])"}},
            {"an empty debug context",
             [] { WebJavaInterface::getInstance()->updateDebugContext({}); },
             {"session DebugSessionContextChanged []"}},
            {"a program loaded",
             [] { ChildRequire(EmuTgtLinkTesting::FireProgramLoaded(kCpu0, "app.out") >= 1, "delivered"); },
             {kUpdated}},
            {"a job update",
             [&handler] {
                 ChildRequire(handler->EnableTargetEvents(kCpu0) == 0, "target events on");
                 ChildRequire(LumenTest_FireJobEvent(kCpu0, 3) == 1, "one client");
                 ChildRequire(LumenTest_WaitForJobEvents(kWaitMs), "delivered");
             },
             {kUpdated}},
            {"a second handler made while CPUs exist",
             [&second, &secondRecorder] {
                 second = secondRecorder.MakeHandler();
                 ChildRequire(secondRecorder.Take() == std::vector<std::string>{kStarting, kStarting},
                              "the new handler's session starts twice");
             },
             {}},
            {"removed with none left",        [] { Remove(kCpu0); },         {kStopping}},
        };
        for (const auto& step : steps) {
            step.act();
            const std::vector<std::string> sent = recorder.Take();
            ChildRequire(sent == step.sent, std::string(step.what) + ": sent\n" + Joined(sent));
        }
        ChildRequire(!handler->SessionActive(), "no session without CPUs");
        ChildRequire(secondRecorder.Take() == std::vector<std::string>{kStopping}, "the second handler heard it too");
    });
}

TEST(EventHandlerTargets, TargetStatesOfACpuWithTargetEventsOnAreForwarded)
{
    QxTesting::InFreshProcess([] {
        SessionOfTwoCpus();
        Recorder recorder;
        const std::unique_ptr<EventHandler> handler = recorder.MakeHandler();
        recorder.Take();
        ChildRequire(handler->EnableTargetEvents(kCpu0) == 0, "on for one CPU");
        const struct {
            std::uint32_t state;
            const char* sent;
        } states[] = {
            {0, nullptr},
            {1, "PreConnect / PreConnect"},
            {2, "Connected / Connected"},
            {3, "PreDisconnect / PreDisconnect"},
            {4, "Disconnected / Disconnected"},
            {5, nullptr},
            {6, "Running / Running"},
            {7, "Halt / Halted"},
            {8, "BreakpointHit / Target hit breakpoint"},
            {9, "ChangedPc / PC changed on target"},
            {10, nullptr},
        };
        for (const auto& state : states) {
            ChildRequire(EmuTgtLinkTesting::FireTargetState(kCpu1, state.state) >= 1, "delivered");
            ChildRequire(EmuTgtLinkTesting::FireTargetState(kCpu0, state.state) >= 1, "delivered");
            const std::vector<std::string> expected =
                state.sent != nullptr ? std::vector<std::string>{std::string("target ") + kCpu0 + " " + state.sent}
                                      : std::vector<std::string>{};
            const std::vector<std::string> sent = recorder.Take();
            ChildRequire(sent == expected, "state " + std::to_string(state.state) + ": sent\n" + Joined(sent));
        }
    });
}

TEST(EventHandlerTargets, EngineEventsFollowTheSets)
{
    QxTesting::InFreshProcess([] {
        LumenKnowsTheCpus();
        Simulate(kCpu0);
        Recorder recorder;
        const std::unique_ptr<EventHandler> handler = recorder.MakeHandler();
        recorder.Take();
        WebLumenToolsNotificationIF& engineSide = *handler;
        ChildRequire(handler->EnableTraceTableSizeEvent(3) == 0 && handler->EnableTargetEvents(kCpu0) == 0, "on");
        engineSide.OnTraceTableSize(3, 100, false, 0);
        engineSide.OnTraceTableSize(4, 100, false, 0);
        engineSide.OnTraceTableSize(3, 250, true, 2);
        engineSide.OnTargetEvent(kCpu0, "TraceStopped", "Trace stopped");
        engineSide.OnTargetEvent(kCpu1, "TraceStopped", "Trace stopped");
        ChildRequire(handler->DisableTraceTableSizeEvent(3) == 0 && handler->DisableTargetEvents(kCpu0) == 0, "off");
        engineSide.OnTraceTableSize(3, 300, true, 0);
        engineSide.OnTargetEvent(kCpu0, "TraceStopped", "Trace stopped");
        const std::vector<std::string> sent = recorder.Take();
        ChildRequire(sent == std::vector<std::string>{"size 3 100 0", "size 3 250 final 2",
                                                      std::string("target ") + kCpu0 + " TraceStopped / Trace stopped"},
                     "sent\n" + Joined(sent));
    });
}

TEST(EventHandlerCommands, TheClientIsAttachedOncePerCpuWhileEitherEventIsOn)
{
    QxTesting::InFreshProcess([] {
        LumenKnowsTheCpus();
        Recorder recorder;
        const std::unique_ptr<EventHandler> first = recorder.MakeHandler();
        const std::unique_ptr<EventHandler> second = recorder.MakeHandler();
        ChildRequire(first->EnableTargetEvents(kCpu0) == -1 && first->EnableTargetPreRunEvent(kCpu0) == -1 &&
                         first->DisableTargetEvents(kCpu0) == -1 && first->DisableTargetPreRunEvent(kCpu0) == -1,
                     "no session: -1");
        ChildRequire(!first->ClientCreated() && first->GetTargetAdapter(kCpu0) == nullptr,
                     "no session: no client, no adapter");

        Simulate(kCpu0);
        ChildRequire(first->GetTargetAdapter(kCpu0) != nullptr, "the CPU's adapter");
        ChildRequire(first->GetTargetAdapter("vell2/none") == nullptr, "no adapter of an unknown CPU");
        ChildRequire(first->EnableTargetEvents(kCpu0) == 0 && first->EnableTargetPreRunEvent(kCpu0) == 0, "both on");
        ChildRequire(LumenTest_ManagerClientCount(kCpu0) == 1, "attached once");
        ChildRequire(first->DisableTargetEvents(kCpu0) == 0 && LumenTest_ManagerClientCount(kCpu0) == 1,
                     "one still on");
        ChildRequire(first->DisableTargetPreRunEvent(kCpu0) == 0 && LumenTest_ManagerClientCount(kCpu0) == 0,
                     "both off: detached");

        ChildRequire(second->EnableTargetPreRunEvent(kCpu0) == 0, "the second handler's client");
        ChildRequire(first->ClientName() == "WebClient0" && second->ClientName() == "WebClient1",
                     "named by the handlers' numbers: " + first->ClientName() + ", " + second->ClientName());

        // lumen's manager gone: the client's error passes to the caller.
        LumenTest_RunCleanup();
        LumenTest_Fail("GetlumenToolsMgrIF", LumenTesting::kNegativeAnswer, "");
        try {
            first->EnableTargetEvents(kCpu0);
            ChildRequire(false, "EVX not available thrown");
        } catch (WebLMError& error) {
            ChildRequire(std::string(error.GetErrorText()) == "EVX not available" && error.GetSeverity() == 2 &&
                             std::string(error.GetTitle()).empty() && std::string(error.GetDetailedText()).empty(),
                         "the error's fields");
        }
        ChildRequire(first->TargetEventCpus().empty(), "not on after the error");
    });
}

// The pre-run of the CPU fired on lumen's thread; the time it took.
Clock::duration FirePreRun(const char* cpu)
{
    const Clock::time_point start = Clock::now();
    ChildRequire(LumenTest_FireJobEvent(cpu, 0) >= 0, "fired");
    ChildRequire(LumenTest_WaitForJobEvents(kWaitMs), "the pre-run returned to lumen");
    return Clock::now() - start;
}

TEST(EventHandlerPreRun, WaitsForTheBrowsersAnswerUntilTheTimeOut)
{
    QxTesting::InFreshProcess([] {
        using std::chrono::milliseconds;
        SessionOfTwoCpus();
        Recorder recorder;
        const std::unique_ptr<EventHandler> handler = recorder.MakeHandler();
        ChildRequire(handler->EnableTargetPreRunEvent(kCpu0) == 0 && handler->EnableTargetEvents(kCpu1) == 0, "on");
        handler->SetPreRunTimeout(200);
        recorder.Take();

        FirePreRun(kCpu0);
        const std::vector<Recorder::Line> lines = recorder.Lines();
        ChildRequire(recorder.Take() == std::vector<std::string>{std::string("target ") + kCpu0 + " PreRun / PreRun",
                                                                 std::string("target ") + kCpu0 +
                                                                     " PreRunTimeout / PreRun timeout"},
                     "no answer: PreRun, then PreRunTimeout");
        const auto waited = lines.back().at - lines[lines.size() - 2].at;
        ChildRequire(waited >= milliseconds(200) && waited < milliseconds(kWaitMs), "timed out after 200 ms");
        ChildRequire(handler->PreRunComplete() == -1, "an answer after the time-out");

        handler->SetPreRunTimeout(kWaitMs);
        const Clock::time_point start = Clock::now();
        ChildRequire(LumenTest_FireJobEvent(kCpu0, 0) == 1, "fired");
        ChildRequire(QxTesting::Eventually([&] { return recorder.Take().size() == 1; }, milliseconds(kWaitMs)),
                     "PreRun sent");
        std::this_thread::sleep_for(milliseconds(50));
        ChildRequire(handler->PreRunComplete() == 0, "answered in time");
        ChildRequire(LumenTest_WaitForJobEvents(kWaitMs), "the wait ended");
        ChildRequire(Clock::now() - start < milliseconds(kWaitMs / 2), "at the answer, not the time-out");
        ChildRequire(recorder.Take().empty(), "no time-out event");

        ChildRequire(FirePreRun(kCpu1) < milliseconds(kWaitMs / 2), "a CPU without pre-run events returns at once");
        ChildRequire(recorder.Take().empty(), "and sends nothing");
    });
}

TEST(EventHandlerCleanup, LumensCleanupDropsTheClientAndTheSetsButTargetEvents)
{
    QxTesting::InFreshProcess([] {
        SessionOfTwoCpus();
        Recorder recorder;
        const std::unique_ptr<EventHandler> handler = recorder.MakeHandler();
        ChildRequire(handler->EnableTargetEvents(kCpu0) == 0 && handler->EnableTargetPreRunEvent(kCpu1) == 0 &&
                         handler->EnableTraceTableSizeEvent(5) == 0,
                     "on");
        ChildRequire(LumenTest_CleanupCallbackCount() == 1, "registered with lumen when the client was made");
        ChildRequire(LumenTest_RunCleanup() == 1, "lumen's cleanup");
        ChildRequire(!handler->ClientCreated(), "no client");
        ChildRequire(LumenTest_ManagerClientCount(kCpu0) == 0 && LumenTest_ManagerClientCount(kCpu1) == 0,
                     "taken from lumen");
        ChildRequire(handler->TargetEventCpus() == std::set<std::string>{kCpu0}, "the target-event set stays");
        ChildRequire(handler->PreRunCpus().empty() && handler->SizeEventHandles().empty(), "the other sets go");

        ChildRequire(handler->EnableTargetPreRunEvent(kCpu1) == 0, "the next command");
        ChildRequire(handler->ClientCreated() && LumenTest_ManagerClientCount(kCpu1) == 1, "makes a new client");
    });
}

TEST(EventHandlerCleanup, RacesNoCommandOrPreRun)
{
    QxTesting::InFreshProcess([] {
        LumenKnowsTheCpus();
        Simulate(kCpu0);
        Recorder recorder;
        std::unique_ptr<EventHandler> handler = recorder.MakeHandler();
        handler->SetPreRunTimeout(2);
        constexpr int kRounds = 200;
        std::atomic<bool> failed{false};
        std::atomic<int> finished{0};
        const Clock::time_point start = Clock::now();
        std::thread cleanup([&] {
            for (int round = 0; round < kRounds; ++round) {
                LumenTest_RunCleanup();
            }
            ++finished;
        });
        std::thread commands([&] {
            for (int round = 0; round < kRounds; ++round) {
                const bool on = handler->EnableTargetEvents(kCpu0) == 0 && handler->EnableTargetPreRunEvent(kCpu0) == 0;
                const bool off =
                    handler->DisableTargetEvents(kCpu0) == 0 && handler->DisableTargetPreRunEvent(kCpu0) == 0;
                failed = failed || !on || !off;
            }
            ++finished;
        });
        std::thread preRuns([&] {
            for (int round = 0; round < kRounds; ++round) {
                LumenTest_FireJobEvent(kCpu0, 0);
                handler->PreRunComplete();
            }
            ++finished;
        });
        // Bounded: a deadlock ends the process at once rather than at
        // exit, which would wait for the threads too.
        if (!QxTesting::Eventually([&] { return finished.load() == 3; }, std::chrono::seconds(20))) {
            std::fprintf(stderr, "child failed: the threads did not end within 20 s\n");
            std::_Exit(1);
        }
        cleanup.join();
        commands.join();
        preRuns.join();
        ChildRequire(!failed, "every command answered 0");
        ChildRequire(LumenTest_WaitForJobEvents(kWaitMs * 2), "every pre-run returned");
        handler.reset();
        ChildRequire(Clock::now() - start < std::chrono::seconds(20), "within 20 s");
        ChildRequire(LumenTest_ManagerClientCount(kCpu0) == 0, "no client left with lumen");
        ChildRequire(LumenTest_CleanupCallbackCount() == 0, "no cleanup callback left");
    });
}

TEST(EventHandlerConstruction, AMissingLibraryFailsItWithThePath)
{
    const struct {
        const char* library;
        std::string message;
    } cases[] = {
        {"lumen",      "Unable to load lumenTools library: " + kAnalysis + "lumen.so"},
        {"EmuTgtLink", "Unable to load EmuTgtLink library: " + kAnalysis + "EmuTgtLink.so"},
    };
    for (const auto& c : cases) {
        Platform::SetEnvironmentVariable(Platform::kUnloadableLibrariesVariable, c.library);
        try {
            Recorder recorder;
            recorder.MakeHandler();
            ADD_FAILURE() << c.library << ": made";
        } catch (const EventHandlerException& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        Platform::UnsetEnvironmentVariable(Platform::kUnloadableLibrariesVariable);
    }
}

TEST(EventHandlerConstruction, AnEmuTgtLinkWithoutItsEntriesMeansNoCpusAndNoAdapter)
{
    QxTesting::InFreshProcess([] {
        LumenKnowsTheCpus();
        Recorder recorder;
        const std::unique_ptr<EventHandler> handler = recorder.MakeHandler(QX_TREE_WITHOUT_FACTORY);
        HostSays(true);
        ChildRequire(handler->SessionActive(), "the host's session");
        ChildRequire(handler->GetTargetAdapter(kCpu0) == nullptr, "no adapter");
        ChildRequire(handler->EnableTargetEvents(kCpu0) == 0, "target events on");
        handler->OnAdapterRemoved(kCpu0);
        ChildRequire(!handler->SessionActive(), "no CPUs: the session stops");
        ChildRequire(recorder.Take() == std::vector<std::string>{kStarting, kStopping}, "started and stopped");
    });
}

}  // namespace
