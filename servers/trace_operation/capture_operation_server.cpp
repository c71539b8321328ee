/*
 * Connects one core of the host's target to the trace channel server and serves the host's calls
 * for operations and properties. The constructor loads the pipe factory library, registers for
 * channel events, finds the core's name and throws unless that core is attached;
 * DisconnectPipeFactory undoes this in reverse. Channel events can come while other calls run, so
 * lock_ guards the channel server pointer and the core states. The set of enabled operations is
 * kept without that lock.
 */
#include "capture_operation_server.h"

#include <vector>

#include "attachable_property.h"
#include "capture_log.h"
#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "trace_operation.h"
#include "trace_operation_internal.h"
#include "uEnvironment.h"

namespace TargetOperations {

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CChannelServer;
using QX_KEL::uLogger;

// Read when the server has no target; with a target the name comes from its processor descriptor
// and this variable is ignored.
constexpr const char* kForcedCoreVariable = "TRACE_FORCE_TOS_CPU";
// The first buffer a core name is read into; doubled while too small.
constexpr int kFirstNameBuffer = 256;

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

CaptureOperationServer::CaptureOperationServer(IHostTarget* target, DestroyCallback onDestroy)
    : target_(target), onDestroy_(onDestroy)
{
    // Held until the core is known to be attached, because ConnectPipeFactory registers this
    // object before it is fully set up and a channel event may come at once. The mutex is not
    // recursive, so the helpers called meanwhile use channelServer_ directly; GetChannelServer
    // would block on the lock already held here.
    lock_.lock();
    CaptureLog(uLogger::kMessage, "Capture Operation Server: Creating CaptureOperationServer (0x%08lx)",
               LogAddress(this));
    try {
        if (ConnectPipeFactory() < 0) {
            throw lumenToolsError("Failed to connect to channel server", lumenToolsError::Error);
        }
        DetectCore();
        if (!FindAttachedCore()) {
            throw lumenToolsError("core \"" + coreName_ + "\" is not traceable", lumenToolsError::Error);
        }
    } catch (...) {
        // Not ready: an event waiting for the lock only records the core's
        // state once it has it, and the unregistration, which waits for that
        // event, then goes through.
        lock_.unlock();
        // Needs lock_ free, as it takes the lock itself through GetChannelServer. It returns at
        // once if the failure came before a factory was made.
        DisconnectPipeFactory();
        throw;
    }
    // Set while the lock is still held, so an event that waited for the constructor finds it true
    // and is logged.
    ready_ = true;
    lock_.unlock();
    CaptureLog(uLogger::kMessage, "Capture Operation Server: starting Trace Server");
    try {
        // GetChannelServer takes lock_, so this part has to follow the unlock. The answer may
        // already be null if the trace system shut down in between; the server is then made
        // without its CPU information.
        if (CChannelServer* server = GetChannelServer()) {
            server->GetNumRcvrs();
            server->GetTracingCpuInfo(coreName_.c_str(), &cpuInfo_);
        }
    } catch (...) {
        // No destructor runs for a server that was not made: it leaves the
        // channel server here.
        DisconnectPipeFactory();
        throw;
    }
}

CaptureOperationServer::~CaptureOperationServer()
{
    CaptureLog(uLogger::kMessage, "Capture Operation Server: Deleting CaptureOperationServer (0x%08lx)",
               LogAddress(this));
    // The callback runs before the disconnect, while the channel server connection is still in
    // place.
    if (onDestroy_ != nullptr) {
        onDestroy_(this);
    }
    DisconnectPipeFactory();
}

// Returns 0 once channelServer_ is set and -1 otherwise: when the library is not found, the create
// function is missing, no factory or channel server comes back, or a call throws. A factory made
// before such a failure stays in pipeFactory_ for DisconnectPipeFactory to give back. The caller
// holds lock_.
int CaptureOperationServer::ConnectPipeFactory()
{
    CaptureLog(uLogger::kMessage, "Capture Operation Server: loading %s", factoryDllName_);
    if (!factoryDll_.FindAndLoad(factoryDllName_)) {
        CaptureLog(uLogger::kError, "Capture Operation Server: failed to load %s", factoryDllName_);
        return -1;
    }
    CaptureLog(uLogger::kMessage, "Capture Operation Server: getting address of ConnectChannelServer");
    const auto createPipeFactory =
        factoryDll_.GetFunction<Qx::Kel::Trace::CreatePipeFactoryFunction>(Qx::Kel::Trace::kCreatePipeFactory);
    if (createPipeFactory != nullptr) {
        try {
            CaptureLog(uLogger::kMessage, "Capture Operation Server: lumenTools: Creating Pipe factory");
            pipeFactory_ = createPipeFactory();
            if (pipeFactory_ != nullptr) {
                CaptureLog(uLogger::kMessage, "Capture Operation Server: Connecting Channel Server ");
                pipeFactory_->CreateChannelServer(&channelServer_, false);
                CaptureLog(uLogger::kMessage, "Capture Operation Server: Done - connecting Channel Server ");
                if (channelServer_ != nullptr) {
                    // From here on events can arrive; those that need lock_ wait until the
                    // constructor lets it go.
                    channelServer_->RegisterForEvents(this);
                }
            }
        } catch (...) {
            CaptureLog(uLogger::kError, "Capture Operation Server: Exception in creating/connecting Channel Server ");
            return -1;
        }
    }
    if (channelServer_ != nullptr) {
        return 0;
    }
    CaptureLog(uLogger::kError,
               "Capture Operation Server: failed to connect to TraceServer -- please make sure TraceServer is running");
    return -1;
}

void CaptureOperationServer::DisconnectPipeFactory()
{
    CaptureLog(uLogger::kMessage, "Capture Operation Server: disconnecting channel server");
    // Without a factory there is nothing to undo. As the pointer is cleared at the end, a second
    // call stops here too.
    if (pipeFactory_ == nullptr) {
        return;
    }
    try {
        if (CChannelServer* server = GetChannelServer()) {
            // Runs without lock_, which GetChannelServer has already released. Unregistering waits
            // for an event in progress, and that event may need the lock to finish, so holding it
            // here would leave both waiting.
            server->UnRegister(this);
            CaptureLog(uLogger::kMessage, "Capture Operation Server: DIsconnect Channel Server ");
            pipeFactory_->DestroyChannelServer(server, false);
            const std::lock_guard<std::mutex> hold(lock_);
            channelServer_ = nullptr;
        }
    } catch (...) {
        // The factory is given back all the same.
    }
    try {
        // The destroy function lives in the loaded library, so it has to be looked up and called
        // before Unload. This step also runs when the channel server is already gone after a
        // shutdown.
        if (const auto destroyPipeFactory = factoryDll_.GetFunction<Qx::Kel::Trace::DestroyPipeFactoryFunction>(
                Qx::Kel::Trace::kDestroyPipeFactory)) {
            destroyPipeFactory(pipeFactory_);
        }
    } catch (...) {
    }
    pipeFactory_ = nullptr;
    factoryDll_.Unload();
}

// Leaves coreName_ as it was when the target gives no descriptor; the constructor's check against
// the attached cores then decides.
void CaptureOperationServer::DetectCore()
{
    if (target_ == nullptr) {
        coreName_ = QX_KEL::uEnvironment::GetVariable(kForcedCoreVariable);
        if (coreName_.empty()) {
            CaptureLog(uLogger::kError, "Capture Operation Server: If no target adapter is present, core must be "
                                        "specified with TRACE_FORCE_TOS_CPU");
        }
        return;
    }
    IProcessorDescriptor* descriptor = nullptr;
    target_->GetProcessorDescriptor(&descriptor);
    if (descriptor == nullptr) {
        return;
    }
    std::vector<char> buffer(kFirstNameBuffer, '\0');
    // A negative answer is taken to mean that the buffer is too small: a name needing 600 bytes
    // fails at 256 and 512 and fits at 1024.
    while (descriptor->GetName(buffer.data(), static_cast<int>(buffer.size())) < 0) {
        buffer.assign(buffer.size() * 2, '\0');
    }
    // Ends the text inside the buffer even if GetName filled it to the last byte, so the
    // assignment below cannot read past it.
    buffer.back() = '\0';
    coreName_ = buffer.data();
    CaptureLog(uLogger::kMessage, "Capture Operation Server: detected core:  %s", coreName_.c_str());
}

// The names must match exactly, including case. The search stops at the match, so the log lists
// the attached cores up to this one and the whole list when the core is missing. Uses
// channelServer_ directly because the constructor holds lock_.
bool CaptureOperationServer::FindAttachedCore()
{
    std::vector<std::string> cores;
    channelServer_->GetAttachedCores(cores);
    CaptureLog(uLogger::kMessage, "Capture Operation Server: Attached Cores:");
    for (const std::string& core : cores) {
        CaptureLog(uLogger::kMessage, "Capture Operation Server: \t%s", core.c_str());
        if (core == coreName_) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Services

CChannelServer* CaptureOperationServer::GetChannelServer()
{
    // The lock covers the read of the pointer and is free again when the caller uses the answer.
    // That answer is null after OnTraceSystemShutdown or a disconnect, so callers test it first.
    const std::lock_guard<std::mutex> hold(lock_);
    return channelServer_;
}

bool CaptureOperationServer::IsTargetLowPower()
{
    if (target_ == nullptr) {
        return false;
    }
    IPowerState* powerState = target_->GetPowerState(1);
    // A target without a power state counts as not in low power, the same as no target at all.
    return powerState != nullptr && powerState->GetState() == IPowerState::kLowPower;
}

// Gives the code of the core's latest channel event. 0 stands for a core without an event so far,
// which a caller cannot tell from an event whose code is 0. The lookup uses find, so asking about
// an unknown core adds no entry.
int CaptureOperationServer::GetCoreState(const std::string& core)
{
    const std::lock_guard<std::mutex> hold(lock_);
    const auto state = coreStates_.find(core);
    return state != coreStates_.end() ? state->second : 0;
}

// No reference is taken here, so an operation has to be registered with false before it is
// destroyed; otherwise GetOperations would call AddRef on a dead object.
void CaptureOperationServer::RegisterOperation(IOperation* operation, bool enabled)
{
    if (enabled) {
        enabledOperations_.insert(operation);
    } else {
        enabledOperations_.erase(operation);
    }
}

// ---------------------------------------------------------------------------
// IOperationServer

const char* CaptureOperationServer::GetServerName()
{
    return name_;
}

IOperation* CaptureOperationServer::CreateOperation()
{
    // This call does not add the operation to the enabled ones; GetNumOperations counts it once
    // RegisterOperation is called with true.
    IOperation* operation = TraceOperation::Construct(this);
    CaptureLog(uLogger::kMessage,
               "Capture Operation Server: CaptureOperationServer (0x%08lx) created TraceOperation (0x%08lx)",
               LogAddress(this), LogAddress(operation));
    return operation;
}

unsigned CaptureOperationServer::GetNumOperations()
{
    return static_cast<unsigned>(enabledOperations_.size());
}

// The array must have room for as many entries as GetNumOperations gives, with no registration in
// between, since no size is passed. Each entry carries a reference that the caller has to release.
void CaptureOperationServer::GetOperations(IOperation** operations)
{
    if (operations == nullptr) {
        return;
    }
    for (IOperation* operation : enabledOperations_) {
        operation->AddRef();
        *operations++ = operation;
    }
}

unsigned CaptureOperationServer::GetNumHaltingOperations()
{
    // Matches GetHaltingOperations, which writes nothing: a caller that sizes its array by this
    // count expects no entries.
    return 0;
}

void CaptureOperationServer::GetHaltingOperations(IOperation** /*operations*/) {}

// The page is not passed on: locations that differ in nothing but their page give properties made
// from the same values.
IAttachableProperty* CaptureOperationServer::CreateLocationProperty2(const char* name, std::uint64_t location,
                                                                     unsigned /*page*/)
{
    return EvxTrace::MakeLocation2Property(name, location);
}

IAttachableProperty* CaptureOperationServer::CreateLocationProperty(const char* name, unsigned location,
                                                                    unsigned /*page*/)
{
    return EvxTrace::MakeLocationProperty(name, location);
}

IAttachableProperty* CaptureOperationServer::CreateStringProperty(const char* name, const char* value)
{
    return EvxTrace::MakeStringProperty(name, value);
}

IAttachableProperty* CaptureOperationServer::CreateIntegerProperty(const char* name, std::uint64_t value)
{
    return EvxTrace::MakeIntegerProperty(name, value);
}

IAttachableProperty* CaptureOperationServer::CreateBooleanProperty(const char* name, bool value)
{
    return EvxTrace::MakeBooleanProperty(name, value);
}

IAttachableProperty* CaptureOperationServer::CreateProperty(const char* name)
{
    IAttachableProperty* made = EvxTrace::MakePlainProperty(name);
    // The cast gives null for a null or differently typed object, so a property that could not be
    // made is returned as null without being touched.
    if (auto* plain = dynamic_cast<Property*>(made)) {
        plain->SetFlag(false);
    }
    return made;
}

// ---------------------------------------------------------------------------
// ChannelClient

void CaptureOperationServer::OnChannelEvent(const std::string& core, EvxTrace::channel_status_t event)
{
    const std::lock_guard<std::mutex> hold(lock_);
    // False here means that construction failed: an event that waited out a successful constructor
    // finds ready_ set. The state is stored in both cases, but logged in the ready case alone.
    if (ready_) {
        CaptureLog(uLogger::kMessage, "Capture Operation Server: Channel Event on core \"%s\": event[%d] (%s)",
                   core.c_str(), event.code, Qx::Kel::Trace::ChannelStatusName(event.code));
    }
    // Replaces the core's earlier code, so codes 3 and then 5 leave 5 for GetCoreState.
    coreStates_[core] = event.code;
}

void CaptureOperationServer::OnTraceOperationStart(const std::string& core, std::int32_t operation,
                                                   const std::string& text)
{
    // Like the progress and end notices, this touches nothing but the log and its own arguments,
    // so it needs no lock_.
    CaptureLog(uLogger::kMessage, "Capture Operation Server: Starting Trace Operation %d on core \"%s\":  %s",
               operation, core.c_str(), text.c_str());
}

void CaptureOperationServer::OnTraceOperationProgress(const std::string& core, std::int32_t operation,
                                                      const std::string& text, std::int32_t percent)
{
    CaptureLog(uLogger::kMessage, "Capture Operation Server: Operation %d (%s) on core \"%s\" is %d percent complete",
               operation, text.c_str(), core.c_str(), percent);
}

void CaptureOperationServer::OnTraceOperationEnd(const std::string& core, std::int32_t operation,
                                                 const std::string& text)
{
    CaptureLog(uLogger::kMessage, "Capture Operation Server: Completed Trace Operation %d on core \"%s\":  %s",
               operation, core.c_str(), text.c_str());
}

void CaptureOperationServer::OnFileLoaded(const std::string& /*core*/, const std::string& /*file*/,
                                          const std::string& /*secondText*/)
{
    // Written from log level 3 on; the arguments are not recorded.
    CaptureLogEntry("CaptureOperationServer", __LINE__, "TargetOperations::CaptureOperationServer::OnFileLoaded");
}

void CaptureOperationServer::OnTraceSystemShutdown()
{
    const std::lock_guard<std::mutex> hold(lock_);
    // Forgets the pointer without unregistering or destroying, as the trace system is going away
    // itself. A later DisconnectPipeFactory sees null, skips those two steps and still gives the
    // factory back.
    channelServer_ = nullptr;
}

}  // namespace TargetOperations
