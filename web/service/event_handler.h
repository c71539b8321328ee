// The host event bridge of one connection: it carries the debugging host's
// events to the browser. It hears the host's Java side (through the JNI
// bridge), the target-access library EmuTgtLink (adapters added and removed,
// target states), the debug-tools library lumen (pre-run and job-update
// events through a WebLMClientBase, and its cleanup) and the engine (trace
// table sizes and target events of traces), and calls the three callbacks the
// front class gives it. It serves the front class's commands that switch
// target events, pre-run events and size events on and off, and the pre-run
// handshake, in which lumen's thread waits a bounded time for the browser's
// answer.
//
// Threads: events arrive on the JNI bridge's threads, EmuTgtLink's and
// lumen's threads, the engine's workers and the command thread. The event
// lock guards the three sets and every callback call; callbacks run under it
// and do not call back into the handler. A pre-run holds the pre-run lock
// from start to end except while it waits. Lock order: pre-run lock, event
// lock, then the front class's lock. The client lock guards the lumen client
// and serialises its users, the commands, lumen's cleanup and the handler's
// end; it comes before the event lock, which is not held while the client
// attaches or detaches: a removal from lumen waits for a job event being
// delivered to the client, and that event may need the event lock. A client
// is taken out under the client lock and deleted after it is released.
#pragma once

#include <json/value.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "EmuTgtLinkEvents.h"
#include "lumen_tools.h"
#include "receiver_plugin.h"
#include "web_java_interface.h"
#include "web_lm_client.h"
#include "web_lumen_tools.h"
#include "web_lumen_tools_notification.h"

// A library of the host's installation is missing.
class EventHandlerException : public std::exception {
public:
    explicit EventHandlerException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class EventHandler : public WebLumenToolsNotificationIF,
                     public WebJavaNotificationIF,
                     public Qx::Kel::Trace::CTargetStateNotification,
                     public WebLMClientEventIf,
                     public Qx::Kel::Lumen::CleanupCallbackIF,
                     public Qx::Kel::Lumen::EmuTgtLinkEventListener {
public:
    // (target, eventName, description), sent as "webScope.targetEvent".
    using TargetEventCallback =
        std::function<void(const std::string& target, const std::string& eventName, const std::string& description)>;
    // (eventName, info), sent as "webScope.systemEvent".
    using SessionEventCallback = std::function<void(const std::string& eventName, const Json::Value& info)>;
    // (handle, size, isFinal, gaps), sent as "webScope.traceTableSizeEvent".
    using TraceTableSizeCallback = std::function<void(unsigned handle, unsigned size, bool isFinal, unsigned gaps)>;

    // The session-event kinds of SendSessionEvent.
    enum SessionEvent : int {
        kSessionStarting = 0,
        kSessionStopping = 1,
        kSessionUpdated = 2,
        kSessionContextChanged = 3,
    };

    static constexpr std::uint32_t kDefaultPreRunTimeoutMs = 1000;

    // Loads lumen and EmuTgtLink from installRoot + "/wkb_base/probe/
    // analysis/bin/" (EventHandlerException "Unable to load lumenTools
    // library: <path>" or "Unable to load EmuTgtLink library: <path>"),
    // listens to the JNI bridge and EmuTgtLink, and when the session has CPUs
    // makes the lumen client and tells of the session.
    EventHandler(const std::string& installRoot, TargetEventCallback targetEvent, SessionEventCallback sessionEvent,
                 TraceTableSizeCallback traceTableSize);
    ~EventHandler() override;
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    // The engine's notifications, forwarded for the handles and CPUs whose
    // events are on.
    void OnTraceTableSize(unsigned handle, unsigned size, bool isFinal, unsigned gaps) override;
    void OnTargetEvent(const std::string& target, const std::string& eventName,
                       const std::string& description) override;

    // The host's debug session.
    void OnDebugSessionAvailable(bool available) override;
    void OnDebugContextUpdate(const std::vector<std::string>& context) override;

    // EmuTgtLink's target events: a state of the state table is forwarded
    // for a CPU whose target events are on; a loaded program updates the
    // session.
    void OnTargetStateChange(const char* cpu, uint32_t state) override;
    void OnTraceSystemStateChange(const char* cpu, uint32_t state) override;
    void OnProgramLoaded(const char* cpu, const char* file) override;

    // lumen's job events through the client. A pre-run of a CPU in the
    // pre-run set sends "PreRun" and waits until PreRunComplete or the
    // pre-run time-out, then sends "PreRunTimeout" when the time ran out.
    void OnPreRun(const std::string& cpu) override;
    void OnJobUpdate(const std::string& cpu) override;

    // lumen's cleanup: the client is dropped with the size-event and pre-run
    // sets; the target-event set stays.
    void Cleanup() override;

    // EmuTgtLink's adapters.
    void OnAdapterAdded(const char* cpu) override;
    void OnAdapterRemoved(const char* cpu) override;

    // The front class's commands. The per-CPU ones answer -1 without an
    // active debug session, else 0; the client's WebLMError "EVX not
    // available" passes to the caller.
    int EnableTraceTableSizeEvent(std::uint32_t handle);
    int DisableTraceTableSizeEvent(std::uint32_t handle);
    int EnableTargetEvents(const std::string& cpu);
    int DisableTargetEvents(const std::string& cpu);
    int EnableTargetPreRunEvent(const std::string& cpu);
    int DisableTargetPreRunEvent(const std::string& cpu);
    // Ends the waiting pre-run: 0; -1 when the last pre-run timed out.
    int PreRunComplete();
    // The CPU's adapter as the engine finds it; null without an active
    // session or adapter.
    Qx::Kel::Lumen::TargetAdapter* GetTargetAdapter(const std::string& cpu);
    // How long a pre-run waits for the browser.
    void SetPreRunTimeout(std::uint32_t milliseconds) { preRunTimeoutMs_.store(milliseconds); }

    // Makes a new lumen client (named "WebClient<instance number>") while
    // the session is active; the old one is deleted.
    void CreateClient();
    // Calls the session-event callback with the kind's name and the value.
    void SendSessionEvent(int kind, const Json::Value& value);

    std::uint32_t InstanceNumber() const { return instanceNumber_; }
    bool SessionActive() const { return sessionActive_.load(); }
    bool ClientCreated() const { return clientCreated_.load(); }
    // The client's name; empty without a client.
    std::string ClientName();
    std::set<std::uint32_t> SizeEventHandles();
    std::set<std::string> TargetEventCpus();
    std::set<std::string> PreRunCpus();

private:
    struct LumenEntries {
        GetlumenToolsMgrIF_t getManager = nullptr;
        GetlumenToolsJobMgrIF_t getJobManager = nullptr;
        GetlumenToolsCleanupRegistryIF_t getCleanupRegistry = nullptr;
    };

    void LoadLumen(const std::string& folder);
    void LoadTargetAccess(const std::string& folder);
    // The number of CPUs of the target session; 0 without GetNumCpu.
    int CpuCount();
    // Sends the event of that name, under the event lock.
    void SendNamedSessionEvent(const char* eventName, const Json::Value& value);
    // Calls the target-event callback under the event lock.
    void SendTargetEvent(const std::string& cpu, const char* eventName, const char* description);
    // Runs the step under the client lock with the client (null when lumen's
    // cleanup took it and no new one could be made), making the client first
    // when there is none. The step changes the sets under the event lock and
    // attaches or detaches without it.
    template <typename Step>
    void WithClient(const Step& step);
    // EnableTargetEvents and EnableTargetPreRunEvent with their set.
    int EnableCpuEvents(std::set<std::string>& cpus, const std::string& cpu);
    // Whether the CPU is in the set, under the event lock.
    bool InSet(const std::set<std::string>& cpus, const std::string& cpu);
    // The client taken out with lumen's interfaces, under the client lock;
    // the caller deletes it after releasing the lock.
    std::unique_ptr<WebLMClientBase> TakeClient();

    const std::uint32_t instanceNumber_;
    std::unique_ptr<WebLMClientBase> client_;
    LumenEntries lumen_;
    WebLumenTools::TargetAccessEntries targetAccess_;
    std::atomic<bool> clientCreated_{false};
    std::atomic<bool> sessionActive_{false};
    std::set<std::uint32_t> sizeEventHandles_;
    std::set<std::string> targetEventCpus_;
    std::set<std::string> preRunCpus_;
    const TargetEventCallback targetEvent_;
    const SessionEventCallback sessionEvent_;
    const TraceTableSizeCallback traceTableSize_;
    Qx::Kel::Lumen::lumenToolsMgrIF* manager_ = nullptr;
    Qx::Kel::Lumen::JobMgrIF* jobManager_ = nullptr;
    // The registry CreateClient registered the cleanup callback with; null
    // before.
    std::atomic<Qx::Kel::Lumen::CleanupRegistryIF*> cleanupRegistry_{nullptr};
    bool listensToAdapters_ = false;
    bool listensToTargets_ = false;
    std::atomic<std::uint32_t> preRunTimeoutMs_{kDefaultPreRunTimeoutMs};
    std::atomic<bool> preRunTimedOut_{false};
    // Set by PreRunComplete under the pre-run lock: the waiting pre-run was
    // answered.
    bool preRunAnswered_ = false;
    std::condition_variable preRunCondition_;
    // Guards the client and lumen's interfaces, and serialises their users.
    std::mutex clientLock_;
    // Guards the sets and every callback call.
    std::mutex eventLock_;
    std::mutex preRunLock_;
};
