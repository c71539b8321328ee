// The host event bridge: the host's libraries loaded, the events of the host
// turned into the front class's callbacks, the commands that switch them per
// CPU and trace, and the pre-run handshake.
#include "event_handler.h"

#include <chrono>
#include <cstdio>

#include "dll_load.h"
#include "platform/dynamic_library.h"

namespace {

using Qx::Kel::Lumen::TargetAdapter;

// Carries a slash at both ends, so installRoot needs none at its end and a library name can follow
// directly: "/opt/x" and "lumen" give "/opt/x/wkb_base/probe/analysis/bin/lumen" before
// LibraryFileName is applied.
constexpr const char* kDebugToolsFolder = "/wkb_base/probe/analysis/bin/";

// The handlers made in this process; the next one's number.
std::atomic<std::uint32_t> nextInstanceNumber{0};

// Indexed by SessionEvent, so the order must follow the enum: kSessionUpdated = 2 picks
// "DebugSessionUpdated".
constexpr const char* kSessionEventNames[] = {
    "DebugSessionStarting",
    "DebugSessionStopping",
    "DebugSessionUpdated",
    "DebugSessionContextChanged",
};

// One forwarded state with the two texts sent for it, which may differ: state 7 goes out as "Halt"
// with "Halted". State 5 has no row and is dropped.
struct TargetEventRow {
    std::uint32_t state;
    const char* eventName;
    const char* description;
};

// EmuTgtLink's target states that are forwarded; the others are not.
constexpr TargetEventRow kTargetEvents[] = {
    {1, "PreConnect",    "PreConnect"},
    {2, "Connected",     "Connected"},
    {3, "PreDisconnect", "PreDisconnect"},
    {4, "Disconnected",  "Disconnected"},
    {6, "Running",       "Running"},
    {7, "Halt",          "Halted"},
    {8, "BreakpointHit", "Target hit breakpoint"},
    {9, "ChangedPc",     "PC changed on target"},
};

// Function must match the export's real signature, because the cast checks nothing.
template <typename Function>
Function Bind(void* library, const char* name)
{
    return reinterpret_cast<Function>(dll_symbol(library, name));
}

// The library of the folder; EventHandlerException with the text and the
// path when it cannot be loaded.
void* Load(const std::string& folder, const char* name, const char* failureText)
{
    const std::string path = Platform::LibraryFileName(folder + name);
    void* const library = dll_load(path.c_str());
    if (library == nullptr) {
        throw EventHandlerException(failureText + path);
    }
    return library;
}

// Fills the interface pointer through lumen's export; null when the export
// is missing, fails or throws.
template <typename Interface>
Interface* Fetch(int (*get)(Interface**))
{
    Interface* object = nullptr;
    if (get == nullptr) {
        return nullptr;
    }
    try {
        // Zero counts as success; after another result, whatever was written to the pointer is
        // ignored.
        if (get(&object) != 0) {
            return nullptr;
        }
    } catch (...) {
        // Exceptions from the host's library end here, so CreateClient sees a null interface and
        // carries on.
        return nullptr;
    }
    return object;
}

}  // namespace

// Both libraries are loaded before the handler registers anywhere, so a failed load throws while
// no event source holds a pointer to the unfinished object.
EventHandler::EventHandler(const std::string& installRoot, TargetEventCallback targetEvent,
                           SessionEventCallback sessionEvent, TraceTableSizeCallback traceTableSize)
    : instanceNumber_(nextInstanceNumber.fetch_add(1)),
      targetEvent_(std::move(targetEvent)),
      sessionEvent_(std::move(sessionEvent)),
      traceTableSize_(std::move(traceTableSize))
{
    const std::string folder = installRoot + kDebugToolsFolder;
    LoadLumen(folder);
    LoadTargetAccess(folder);
    WebJavaInterface::getInstance()->AddClient(this);
    if (targetAccess_.addAdapterEventConsumer != nullptr) {
        targetAccess_.addAdapterEventConsumer(this);
        // Remembered so that the destructor removes only registrations that were made.
        listensToAdapters_ = true;
    }
    if (targetAccess_.addTargetEventConsumer != nullptr) {
        targetAccess_.addTargetEventConsumer(this);
        listensToTargets_ = true;
    }
    if (CpuCount() > 0) {
        if (!clientCreated_.load()) {
            CreateClient();
        }
        OnDebugSessionAvailable(true);
        SendSessionEvent(kSessionStarting, Json::Value());
    }
}

EventHandler::~EventHandler()
{
    WebJavaInterface::getInstance()->RemoveClient(this);
    {
        // Declared outside the lock's scope, so the client is deleted after clientLock_ is free
        // but before the cleanup callback is unregistered.
        std::unique_ptr<WebLMClientBase> client;
        {
            const std::lock_guard<std::mutex> hold(clientLock_);
            client = TakeClient();
        }
    }
    // Null when CreateClient never obtained a registry, and then there is no registration to undo.
    if (Qx::Kel::Lumen::CleanupRegistryIF* const registry = cleanupRegistry_.load()) {
        registry->Unregister(this);
    }
    if (listensToAdapters_ && targetAccess_.removeAdapterEventConsumer != nullptr) {
        targetAccess_.removeAdapterEventConsumer(this);
    }
    if (listensToTargets_ && targetAccess_.removeTargetEventConsumer != nullptr) {
        targetAccess_.removeTargetEventConsumer(this);
    }
    // Waits for a callback still running under this lock before the sets are emptied.
    const std::lock_guard<std::mutex> hold(eventLock_);
    sizeEventHandles_.clear();
    targetEventCpus_.clear();
    preRunCpus_.clear();
}

void EventHandler::LoadLumen(const std::string& folder)
{
    void* const lumen = Load(folder, "lumen", "Unable to load lumenTools library: ");
    lumen_.getManager = Bind<GetlumenToolsMgrIF_t>(lumen, "GetlumenToolsMgrIF");
    lumen_.getJobManager = Bind<GetlumenToolsJobMgrIF_t>(lumen, "GetlumenToolsJobMgrIF");
    lumen_.getCleanupRegistry = Bind<GetlumenToolsCleanupRegistryIF_t>(lumen, "GetlumenToolsCleanupRegistryIF");
}

void EventHandler::LoadTargetAccess(const std::string& folder)
{
    void* const emu = Load(folder, "EmuTgtLink", "Unable to load EmuTgtLink library: ");
    targetAccess_ = WebLumenTools::BindTargetAccess(emu);
}

int EventHandler::CpuCount()
{
    return targetAccess_.getNumCpu != nullptr ? targetAccess_.getNumCpu() : 0;
}

// Builds and initialises the new client before taking the client lock, which then covers only the
// swap of client, interfaces and flag. Without an active session it returns early and leaves an
// existing client in place.
void EventHandler::CreateClient()
{
    if (!sessionActive_.load()) {
        return;
    }
    Qx::Kel::Lumen::CleanupRegistryIF* const registry = Fetch(lumen_.getCleanupRegistry);
    if (registry != nullptr) {
        registry->Register(this);
        cleanupRegistry_.store(registry);
    }
    Qx::Kel::Lumen::JobMgrIF* const jobManager = Fetch(lumen_.getJobManager);
    Qx::Kel::Lumen::lumenToolsMgrIF* const manager = Fetch(lumen_.getManager);
    auto client = std::make_unique<WebLMClientBase>(this);
    char name[32];
    // Instance 3 becomes "WebClient3". The longest name has 9 + 10 = 19 characters, so 32 bytes
    // are enough.
    std::snprintf(name, sizeof name, "WebClient%u", static_cast<unsigned>(instanceNumber_));
    // A manager or job manager that could not be fetched is passed on as null.
    client->Init(name, 0, manager, jobManager);
    std::unique_ptr<WebLMClientBase> replaced;
    {
        const std::lock_guard<std::mutex> hold(clientLock_);
        replaced = std::move(client_);
        client_ = std::move(client);
        manager_ = manager;
        jobManager_ = jobManager;
        // The flag changes together with client_ under the client lock, here and in TakeClient, so
        // a holder of the lock finds the two in agreement.
        clientCreated_.store(true);
    }
    // The old client is deleted without the client lock, as Cleanup's is.
}

// Clearing the flag along with the interfaces makes the next WithClient create a new client. The
// result is null when there was no client.
std::unique_ptr<WebLMClientBase> EventHandler::TakeClient()
{
    manager_ = nullptr;
    jobManager_ = nullptr;
    clientCreated_.store(false);
    return std::move(client_);
}

template <typename Step>
void EventHandler::WithClient(const Step& step)
{
    if (!clientCreated_.load()) {
        // Must come before the lock below: CreateClient takes clientLock_ itself, and a std::mutex
        // locked twice by one thread would deadlock.
        CreateClient();
    }
    const std::lock_guard<std::mutex> hold(clientLock_);
    // A cleanup may slip in between the creation and the lock, so each step has to test the
    // pointer for null.
    step(client_.get());
}

bool EventHandler::InSet(const std::set<std::string>& cpus, const std::string& cpu)
{
    // Callers must not already hold eventLock_, which is not recursive.
    const std::lock_guard<std::mutex> hold(eventLock_);
    return cpus.count(cpu) != 0;
}

void EventHandler::SendSessionEvent(int kind, const Json::Value& value)
{
    // Kinds outside 0 to 3 are dropped silently, which keeps the array index in range.
    if (kind < kSessionStarting || kind > kSessionContextChanged) {
        return;
    }
    SendNamedSessionEvent(kSessionEventNames[kind], value);
}

void EventHandler::SendNamedSessionEvent(const char* eventName, const Json::Value& value)
{
    // The callback is const from construction on, so it can be tested for emptiness without the
    // lock.
    if (!sessionEvent_) {
        return;
    }
    const std::lock_guard<std::mutex> hold(eventLock_);
    sessionEvent_(eventName, value);
}

// Does not consult targetEventCpus_, unlike OnTargetEvent, so the pre-run events go out even for a
// CPU whose target events are off.
void EventHandler::SendTargetEvent(const std::string& cpu, const char* eventName, const char* description)
{
    if (!targetEvent_) {
        return;
    }
    const std::lock_guard<std::mutex> hold(eventLock_);
    targetEvent_(cpu, eventName, description);
}

void EventHandler::OnDebugSessionAvailable(bool available)
{
    // The exchange returns the previous state, so only a step from inactive to active is
    // announced: true followed by true sends one event. False ends the session here without
    // sending one.
    if (!sessionActive_.exchange(available) && available) {
        SendSessionEvent(kSessionStarting, Json::Value());
    }
}

void EventHandler::OnDebugContextUpdate(const std::vector<std::string>& context)
{
    // Created as an array so that an empty context is sent as [] and not as null.
    Json::Value contexts(Json::arrayValue);
    for (const std::string& text : context) {
        contexts.append(text);
    }
    SendSessionEvent(kSessionContextChanged, contexts);
}

void EventHandler::OnAdapterAdded(const char*)
{
    // The adapter that finds the session inactive starts it, and later ones only update it. The
    // atomic exchange lets just one of two simultaneous arrivals send the start.
    SendSessionEvent(sessionActive_.exchange(true) ? kSessionUpdated : kSessionStarting, Json::Value());
}

void EventHandler::OnAdapterRemoved(const char*)
{
    // With one CPU left, the removal is sent as "DebugSessionUpdated"; with none left, it is
    // "DebugSessionStopping", and the per-CPU commands answer -1 from then on.
    if (sessionActive_.load() && CpuCount() == 0) {
        sessionActive_.store(false);
        SendSessionEvent(kSessionStopping, Json::Value());
    } else {
        SendSessionEvent(kSessionUpdated, Json::Value());
    }
}

void EventHandler::OnProgramLoaded(const char*, const char*)
{
    SendSessionEvent(kSessionUpdated, Json::Value());
}

void EventHandler::OnJobUpdate(const std::string&)
{
    // Job updates are not filtered by CPU, so they reach the browser even when no CPU has its
    // events on.
    SendSessionEvent(kSessionUpdated, Json::Value());
}

// The listener interface calls for this method, but these states are not forwarded.
void EventHandler::OnTraceSystemStateChange(const char*, uint32_t) {}

void EventHandler::OnTargetStateChange(const char* cpu, uint32_t state)
{
    // A std::string cannot be built from a null pointer, so a null CPU is looked up under the
    // empty name.
    const std::string name = cpu != nullptr ? cpu : "";
    for (const TargetEventRow& row : kTargetEvents) {
        if (row.state != state) {
            continue;
        }
        const std::lock_guard<std::mutex> hold(eventLock_);
        // Lookup and callback share one hold of the lock, so no event for a CPU can follow once
        // DisableTargetEvents has erased it.
        if (targetEventCpus_.count(name) != 0 && targetEvent_) {
            targetEvent_(name, row.eventName, row.description);
        }
        // The states in the table are distinct, so the search ends at the first match, whether or
        // not it was sent.
        return;
    }
}

void EventHandler::OnTargetEvent(const std::string& target, const std::string& eventName,
                                 const std::string& description)
{
    const std::lock_guard<std::mutex> hold(eventLock_);
    if (targetEventCpus_.count(target) != 0 && targetEvent_) {
        targetEvent_(target, eventName, description);
    }
}

void EventHandler::OnTraceTableSize(unsigned handle, unsigned size, bool isFinal, unsigned gaps)
{
    const std::lock_guard<std::mutex> hold(eventLock_);
    // Sizes for handles that were not switched on are dropped and not kept for later.
    if (sizeEventHandles_.count(handle) != 0 && traceTableSize_) {
        traceTableSize_(handle, size, isFinal, gaps);
    }
}

// Needs neither a session nor a client. Handles form a set, so enabling 5 twice and disabling it
// once leaves it off.
int EventHandler::EnableTraceTableSizeEvent(std::uint32_t handle)
{
    const std::lock_guard<std::mutex> hold(eventLock_);
    sizeEventHandles_.insert(handle);
    return 0;
}

int EventHandler::DisableTraceTableSizeEvent(std::uint32_t handle)
{
    const std::lock_guard<std::mutex> hold(eventLock_);
    sizeEventHandles_.erase(handle);
    return 0;
}

int EventHandler::EnableTargetEvents(const std::string& cpu)
{
    return EnableCpuEvents(targetEventCpus_, cpu);
}

int EventHandler::EnableTargetPreRunEvent(const std::string& cpu)
{
    return EnableCpuEvents(preRunCpus_, cpu);
}

int EventHandler::EnableCpuEvents(std::set<std::string>& cpus, const std::string& cpu)
{
    if (!sessionActive_.load()) {
        return -1;
    }
    WithClient([&](WebLMClientBase* client) {
        // WithClient holds the client lock throughout the step, which keeps other commands and
        // Cleanup from changing the set between this test and the insert. A CPU already in the set
        // is not attached again, and the command still answers 0.
        if (InSet(cpus, cpu)) {
            return;
        }
        // Asked for as the host's adapters come up with their first user;
        // the adapter itself is not needed here.
        GetTargetAdapter(cpu);
        if (client != nullptr) {
            // Attaching comes before the insert: if it throws, the CPU stays out of the set and a
            // repeated command tries again.
            client->Attach(cpu, false);
        }
        const std::lock_guard<std::mutex> hold(eventLock_);
        cpus.insert(cpu);
    });
    return 0;
}

int EventHandler::DisableTargetEvents(const std::string& cpu)
{
    if (!sessionActive_.load()) {
        return -1;
    }
    WithClient([&](WebLMClientBase* client) {
        bool detach = false;
        {
            const std::lock_guard<std::mutex> hold(eventLock_);
            targetEventCpus_.erase(cpu);
            // Both sets share one attachment per CPU, so it is given up only when the other set
            // does not need it. With a CPU in both, switching target events off leaves the client
            // attached for pre-runs.
            detach = preRunCpus_.count(cpu) == 0;
        }
        if (detach && client != nullptr) {
            client->Detach(cpu);
        }
    });
    return 0;
}

int EventHandler::DisableTargetPreRunEvent(const std::string& cpu)
{
    if (!sessionActive_.load()) {
        return -1;
    }
    WithClient([&](WebLMClientBase* client) {
        bool detach = false;
        {
            const std::lock_guard<std::mutex> hold(eventLock_);
            // The erase yields 1 only if the CPU was in the pre-run set, so switching off what was
            // never on does not detach.
            detach = preRunCpus_.erase(cpu) != 0 && targetEventCpus_.count(cpu) == 0;
        }
        if (detach && client != nullptr) {
            client->Detach(cpu);
        }
    });
    return 0;
}

TargetAdapter* EventHandler::GetTargetAdapter(const std::string& cpu)
{
    if (!sessionActive_.load()) {
        return nullptr;
    }
    return WebLumenTools::FindTargetAdapter(targetAccess_, cpu);
}

void EventHandler::OnPreRun(const std::string& cpu)
{
    // A unique_lock, because the wait has to release it for PreRunComplete to get in and set the
    // answer.
    std::unique_lock<std::mutex> preRun(preRunLock_);
    // Other CPUs do not hold up lumen's thread, and the previous pre-run's time-out flag stays as
    // it was.
    if (!InSet(preRunCpus_, cpu)) {
        return;
    }
    preRunTimedOut_.store(false);
    // Cleared before "PreRun" is sent, so an earlier answer cannot count for this run. A very
    // quick answer is not lost either: PreRunComplete blocks on preRunLock_ until the wait below
    // releases it.
    preRunAnswered_ = false;
    SendTargetEvent(cpu, "PreRun", "PreRun");
    // The steady clock keeps changes of the system time from stretching or cutting the wait. The
    // time-out is read once, so a new setting applies from the next pre-run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(preRunTimeoutMs_.load());
    // The answer is the flag: a wake-up without it waits on until the
    // deadline.
    if (!preRunCondition_.wait_until(preRun, deadline, [this] { return preRunAnswered_; })) {
        // Raised before the event goes out, so a PreRunComplete sent in reply to "PreRunTimeout"
        // gets -1.
        preRunTimedOut_.store(true);
        SendTargetEvent(cpu, "PreRunTimeout", "PreRun timeout");
    }
}

int EventHandler::PreRunComplete()
{
    // The flag stays up until the next pre-run of an enabled CPU begins, so late answers are
    // refused until then.
    if (preRunTimedOut_.load()) {
        return -1;
    }
    const std::lock_guard<std::mutex> preRun(preRunLock_);
    // With no pre-run waiting this still answers 0, and the next pre-run clears the flag before it
    // sends its event.
    preRunAnswered_ = true;
    preRunCondition_.notify_one();
    return 0;
}

void EventHandler::Cleanup()
{
    // Deleted once both locks are released.
    std::unique_ptr<WebLMClientBase> client;
    // Locals are destroyed in reverse order, so both guards declared after the client unlock
    // before it is deleted.
    const std::lock_guard<std::mutex> holdClient(clientLock_);
    client = TakeClient();
    const std::lock_guard<std::mutex> hold(eventLock_);
    sizeEventHandles_.clear();
    preRunCpus_.clear();
}

std::string EventHandler::ClientName()
{
    const std::lock_guard<std::mutex> hold(clientLock_);
    const char* const name = client_ != nullptr ? client_->GetClientName() : nullptr;
    // The text is copied while the lock is held, so the caller keeps no pointer into a client that
    // may be deleted. A client without a name also gives an empty string.
    return name != nullptr ? name : "";
}

// Returns a copy made under the lock, so the caller can walk through it while commands change the
// set; the two getters below do the same.
std::set<std::uint32_t> EventHandler::SizeEventHandles()
{
    const std::lock_guard<std::mutex> hold(eventLock_);
    return sizeEventHandles_;
}

std::set<std::string> EventHandler::TargetEventCpus()
{
    const std::lock_guard<std::mutex> hold(eventLock_);
    return targetEventCpus_;
}

std::set<std::string> EventHandler::PreRunCpus()
{
    const std::lock_guard<std::mutex> hold(eventLock_);
    return preRunCpus_;
}
