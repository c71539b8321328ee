// The capture operation server: the debugger host's server of trace
// operations for one core, which the export GetCaptureOperationServer makes.
//
// It binds the PipeFactory library by name and takes the factory's channel
// server, through which every receiver choice and channel configuration of
// its operations passes; it exists only for a core that the channel server
// lists as attached. It creates trace operations and the loose properties
// the host and the operations build trees from, keeps the set of enabled
// operations (holding no reference to them), and hears the channel events as
// a channel client, keeping the last channel status of each core.
//
// Threads: the host calls the server and its operations on its own thread;
// the channel server calls the client operations on its event thread. The
// server's lock guards the core states and the channel server. It is held
// from the start of construction until the core is found, so events that
// arrive while the server is being made wait until it is ready; when
// construction fails the lock is let go before the server leaves the channel
// server, so that a waiting event ends (changing only the core states)
// instead of holding up the unregistration, which waits for it.
//
// Lifetime: the property kit's reference counting; the last Release deletes
// the server. Operations must not outlive their server.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "EvxPropertyKit.h"
#include "HostTarget.h"
#include "TargetOperationsHost.h"
#include "channel_server.h"
#include "cpu_descriptor.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CPipeFactory;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace TargetOperations {

class CaptureOperationServer : public IOperationServer,
                               public Qx::Kel::Trace::ChannelClient,
                               public virtual ReferenceCount {
public:
    using DestroyCallback = void (*)(IOperationServer* server);

    // Connects to the channel server and finds the core: the target's
    // processor name, or without a target the value of TRACE_FORCE_TOS_CPU.
    // Throws Qx::Kel::Lumen::lumenToolsError "Failed to connect to channel
    // server" when the factory or its channel server cannot be had, and
    // "core \"<name>\" is not traceable" when the channel server does not
    // list the core; what was obtained is given back first.
    CaptureOperationServer(IHostTarget* target, DestroyCallback onDestroy);

    CaptureOperationServer(const CaptureOperationServer&) = delete;
    CaptureOperationServer& operator=(const CaptureOperationServer&) = delete;

    // IOperationServer, in slot order.
    const char* GetServerName() override;
    IOperation* CreateOperation() override;
    unsigned GetNumOperations() override;
    void GetOperations(IOperation** operations) override;
    unsigned GetNumHaltingOperations() override;
    void GetHaltingOperations(IOperation** operations) override;
    // The loose properties, each as its attachable face with one reference
    // for the caller; null when the kit refuses. The pages are not kept.
    IAttachableProperty* CreateLocationProperty2(const char* name, std::uint64_t location, unsigned page) override;
    IAttachableProperty* CreateLocationProperty(const char* name, unsigned location, unsigned page) override;
    IAttachableProperty* CreateStringProperty(const char* name, const char* value) override;
    IAttachableProperty* CreateIntegerProperty(const char* name, std::uint64_t value) override;
    IAttachableProperty* CreateBooleanProperty(const char* name, bool value) override;
    IAttachableProperty* CreateProperty(const char* name) override;

    // ChannelClient, in slot order; called on the channel server's event
    // thread.
    void OnChannelEvent(const std::string& core, EvxTrace::channel_status_t event) override;
    void OnTraceOperationStart(const std::string& core, std::int32_t operation, const std::string& text) override;
    void OnTraceOperationProgress(const std::string& core, std::int32_t operation, const std::string& text,
                                  std::int32_t percent) override;
    void OnTraceOperationEnd(const std::string& core, std::int32_t operation, const std::string& text) override;
    void OnFileLoaded(const std::string& core, const std::string& file, const std::string& secondText) override;
    // The channel server is gone: it is not called again.
    void OnTraceSystemShutdown() override;

    // The services of the trace operations and their receiver managers.
    std::string GetCoreName() const { return coreName_; }
    // Null once the trace system has shut down. Taken under the lock.
    Qx::Kel::Trace::CChannelServer* GetChannelServer();
    Qx::Kel::Trace::CpuDescriptor* GetCpuInfo() { return &cpuInfo_; }
    IHostTarget* GetTarget() const { return target_; }
    // Whether the target's power state (kind 1) is the low-power state.
    bool IsTargetLowPower();
    // The last channel status received for the core, 0 when none. Taken
    // under the lock.
    int GetCoreState(const std::string& core);
    // An enabled operation is listed (enabled true) or no longer (false).
    void RegisterOperation(IOperation* operation, bool enabled);

protected:
    // Calls onDestroy, then gives the channel server and the factory back.
    ~CaptureOperationServer() override;

private:
    // 0 when the channel server was obtained, else -1.
    int ConnectPipeFactory();
    void DisconnectPipeFactory();
    void DetectCore();
    bool FindAttachedCore();

    const char* const name_ = "Trace";
    Qx::Kel::Trace::CChannelServer* channelServer_ = nullptr;
    Qx::Kel::Trace::CPipeFactory* pipeFactory_ = nullptr;
    const char* const factoryDllName_ = "PipeFactory";
    QX_KEL::uDll factoryDll_;
    std::mutex lock_;
    // Set under the lock once the core was found: until then an event only
    // updates the core states.
    bool ready_ = false;
    std::map<std::string, int> coreStates_;
    IHostTarget* const target_;
    std::set<IOperation*> enabledOperations_;
    std::string coreName_;
    const DestroyCallback onDestroy_;
    Qx::Kel::Trace::CpuDescriptor cpuInfo_;
};

}  // namespace TargetOperations
