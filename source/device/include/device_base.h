// The SoC-independent half of one debugged system-on-chip, behind the device
// interface. A platform library derives its device class from it, registers
// the SoC's components in its constructor, declares the trace routes each
// trace source may use, and builds targets, routes and receivers when the
// base asks for them (CreateTarget, CreateTraceRoute, CreateReceiver).
//
// The base keeps the component registry, the map from the debug session's
// global names to local names, the targets (one per component, made on first
// use), the trace routes and receivers, the cross-trigger route table and the
// per-device objects (the cross-trigger manager, the target-adapter loader,
// the session's status sink). It owns its targets, routes and cross-trigger
// manager and deletes them with itself, routes first; receivers live until
// the process ends.
//
// Its callers serialise their calls. Routes report status from their own
// threads through NotifyChannelServer, which reads the name maps and the
// sink: the name maps are read under a shared lock and written (a global
// name mapped, a record added) under an exclusive one. The sink is called and
// replaced under one lock, so that SetChannelServer waits for a report in
// progress; a sink therefore must not call SetChannelServer from within a
// report.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "device_platform.h"
#include "trace_status.h"
#include "xtrig_types.h"

namespace Qx {
namespace Kel {
namespace Lumen {
class ArmTargetAdapter;
class TargetAdapter;
}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx

namespace EvxTrace {

namespace Trace {
class Receiver_t;
}

class PlatformBase_t;
class TargetAdapterLoader;
class XTriggerManager_t;

// Deletes the device's cross-trigger manager, so that the device needs only
// its declaration.
struct XTriggerManagerDeleter {
    void operator()(XTriggerManager_t* manager) const;
};

class DeviceBase_t : public IDevicePlatform_t {
public:
    // One entry of the component registry, keyed by its local name.
    struct Component_t {
        // Local name of the parent; "" for a top-level component.
        std::string parent;
        ComponentType_t type = ComponentUndefined;
        // Compared with the host's processor id under the mask.
        uint32_t processorId = 0;
        uint32_t processorIdMask = 0;
        int32_t instance = 0;
        // 0 for none.
        uint32_t traceId = 0;
        // 0 for none.
        uint64_t baseAddress = 0;
        // Keys are '$'-joined segments, for example
        // "MODULE$MOD_SWMASTER0$MAPPING$masterid.name$0".
        std::map<std::string, std::string> characteristics;
        // The local name until the host's name is mapped onto it.
        std::string globalName;
        // Null until made.
        std::unique_ptr<TargetBase_t> target;
    };

    // How the system trace is set up; decides how GetAtId finds an ATB id.
    struct StmSetting_t {
        uint32_t firstCode = 1;
        uint32_t secondCode = 1;
        std::string text;
    };

    using RouteKey = std::pair<std::string, std::string>;

    DeviceBase_t(const std::string& name, PlatformBase_t* platform, int32_t deviceId);

    DeviceBase_t(const DeviceBase_t&) = delete;
    DeviceBase_t& operator=(const DeviceBase_t&) = delete;

    // IDevicePlatform_t.
    std::string GetComponentTypeName(ComponentType_t type) override;
    int GetNumChildComponents(const std::string& parentName) override;
    int GetNumComponentsOfType(const std::string& parentName, ComponentType_t type) override;
    int GetChildComponents(const std::string& parentName, std::string* names, int capacity) override;
    int GetComponentsOfType(const std::string& parentName, ComponentType_t type, std::string* names,
                            int capacity) override;
    ComponentType_t GetComponentType(const std::string& name) override;
    std::string GetComponentParent(const std::string& name) override;
    void Release() override;
    OperationServerDevice_t* GetEvxOperationServer(const std::string& cpuName, std::string& error) override;
    OperationServerDevice_t* GetCaptureOperationServer(const std::string& cpuName, std::string& error) override;
    SyncModeDevice_t* GetSyncMode(const std::string& cpuName, std::string& error) override;
    StepPastBpDevice_t* GetStepPastBp(const std::string& cpuName, std::string& error) override;
    NameList AssociatedReceivers(const std::string& cpuName, std::string& error) override;
    bool DisconnectTrace(const std::string& cpuName, const std::string& receiverName, std::string& error) override;
    bool ConnectTrace(const std::string& cpuName, const std::string& receiverName, std::string& error) override;
    bool TraceRouteExists(const std::string& cpuName, const std::string& receiverName) override;
    bool ConfigureTrace(const std::string& cpuName, const std::string& receiverName,
                        const std::string& configuration, std::string& error) override;
    bool GetCpuInfo(const std::string& cpuName, CpuInfo_t& info, std::string& error) override;
    bool StopTrace(const std::string& cpuName, const std::string& receiverName, std::string& error) override;
    bool StartTrace(const std::string& cpuName, const std::string& receiverName, std::string& error) override;
    bool ResetTrace(const std::string& cpuName, const std::string& receiverName, bool flag,
                    std::string& error) override;
    bool ReadTraceData(const std::string& cpuName, const std::string& receiverName, uint64_t firstSample,
                       uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead, std::string& error) override;
    uint64_t AvailableTraceData(const std::string& cpuName, const std::string& receiverName,
                                std::string& error) override;
    bool GetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                           const std::string& attributeName, std::string& value, int32_t& valueType,
                           std::string& error) override;
    bool SetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                           const std::string& attributeName, const std::string& value, std::string& error) override;
    bool GetDspStreamDecoderInfo(const std::string& cpuName, const std::string& receiverName, int32_t& dataType,
                                 int32_t& dataFormat, std::string& decoderName, std::string& error) override;
    bool IsStmMaster(const std::string& cpuName, std::string& error) override;
    bool GetAtId(const std::string& cpuName, uint32_t& atbId, std::string& error) override;
    void GetModuleCharacteristics(const std::string& name, NameList& modules) override;
    void GetModuleMapping(const std::string& name, const std::string& module, NameList& mappings) override;
    void GetModuleMappingValue(const std::string& name, const std::string& module, const std::string& mapping,
                               NameValueList& values) override;
    std::string GetName() override;
    int32_t GetDeviceId() override;
    bool LookupCharacteristic(const std::string& cpuName, const std::string& key, std::string& value,
                              std::string& error) override;
    void GetTraceRoutes(const std::string& cpuName, RouteList& routes) override;
    void GetTraceRoutes(RouteList& routes) override;
    void RegisterGlobalComponent(const std::string& globalName, uint32_t processorId, int32_t instance,
                                 uint64_t baseAddress, uint32_t traceId) override;
    std::string GetGlobalName(const std::string& name) override;
    std::string GetLocalName(const std::string& name) override;
    void SetChannelServer(TraceStatusListener_t* listener) override;
    TraceRoutePlatform_t* GetTraceRoute(const std::string& cpuName, const std::string& receiverName,
                                        std::string& error) override;
    TargetBase_t* GetTarget(const std::string& cpuName, std::string& error) override;
    void OnTargetStateChange(const std::string& cpuName, int32_t state) override;
    void SetProbeConnection(const std::string& probeDriver, const std::string& probePort) override;
    void SetJtagMode(const std::string& mode) override;

    // Deletes the routes, then the targets, tells the platform, then deletes
    // the target-adapter loader and the cross-trigger manager.
    virtual ~DeviceBase_t();

    // What the derived device builds. Each answers null with the reason in
    // the error text, and never throws.
    virtual TargetBase_t* CreateTarget(const std::string& localName, std::string& error) = 0;
    virtual TraceRoutePlatform_t* CreateTraceRoute(const std::string& cpuLocalName, const std::string& receiverName,
                                                   std::string& error) = 0;
    virtual Trace::Receiver_t* CreateReceiver(const std::string& receiverName, const std::string& cpuName,
                                              std::string& error) = 0;
    // Whether a registered base address matches the host's; equal here.
    virtual bool MatchBaseAddress(uint64_t registeredAddress, uint64_t givenAddress);

    // Registry, for the derived device's constructor. Throws
    // std::runtime_error when the local name is registered already.
    void RegisterComponent(const std::string& localName, ComponentType_t type, const std::string& parent,
                           uint32_t processorId, uint32_t processorIdMask, int32_t instance, uint32_t traceId,
                           uint64_t baseAddress);
    // The local name of the first component, in local-name order, whose
    // parent is that local name and whose type is that type; "" when there
    // is none. Makes no target.
    std::string FirstChildOfType(const std::string& parentLocalName, ComponentType_t type) const;
    // Nothing for a component that is not registered.
    void SetCharacteristic(const std::string& name, const std::string& key, const std::string& value);
    // False when the component or the key is absent.
    bool LookupComponentCharacteristic(const std::string& name, const std::string& key, std::string& value);

    // Declares the route of (CPU, receiver); only declared routes are ever
    // made.
    void AddRouteKey(const std::string& cpuLocalName, const std::string& receiverName);
    // Whether the route of (CPU, receiver) is declared; makes nothing.
    bool HasRouteKey(const std::string& cpuLocalName, const std::string& receiverName) const;

    // The SoC's system trace macrocell component.
    void SetSystemStmName(const std::string& localName);
    TargetBase_t* GetSystemStm();

    // Capabilities of the component's target; false without one.
    bool SupportsDebug(const std::string& localName);
    bool SupportsTrace(const std::string& localName);

    // The targets made so far, in local-name order.
    std::vector<TargetBase_t*> GetTargets();

    // The device's cross-trigger manager, made on first use and kept; its
    // channels are brought up to date at every call. Null with the reason
    // when it cannot be made; the next call tries again.
    XTriggerManager_t* GetXTriggerManager(std::string& error);
    // Replaces the vector's contents with the cross-trigger route table.
    void GetXTriggerRoutes(std::vector<XTriggerRoute_t>& routes);
    // Whether the cross-trigger manager keeps CTI channel 3 out of use.
    bool IsCtiChannel3Reserved() const { return ctiChannel3Reserved_; }

    // A target's destructor reports here. The component forgets its target
    // only when it is that target: one made alongside under the same name,
    // by another owner, leaves the device's own in place.
    void OnTargetDestroyed(const TargetBase_t* target);

    // Target adapters: a new adapter of the target-access library for the
    // component, null for a component without a global name or when the
    // library has none. The device keeps no adapter.
    Qx::Kel::Lumen::TargetAdapter* GetTargetAdapter(const std::string& cpuName);
    TargetAdapterLoader* GetTargetAdapterLoader();
    // The adapter's Arm face: the adapter itself when it is an Arm adapter,
    // else its own conversion; null for null.
    static Qx::Kel::Lumen::ArmTargetAdapter* ToArmTargetAdapter(Qx::Kel::Lumen::TargetAdapter* adapter);

    // Receivers, for the routes: one per name, made on first request and
    // kept; a failed creation is tried again on the next request.
    Trace::Receiver_t* GetReceiver(const std::string& receiverName, const std::string& cpuName,
                                   std::string& error);
    // The receivers the component's existing target can feed; none is made.
    NameList AvailableReceivers(const std::string& cpuName);
    // A route reports its status change, from its status thread.
    void NotifyChannelServer(const std::string& cpuName, const std::string& receiverName,
                             const TraceStatus_t& status);
    // A route's destructor reports here; the route is made again on the next
    // request.
    void OnTraceRouteDestroyed(const std::string& cpuName, const std::string& receiverName);

    const std::string& ProbeDriver() const { return probeDriver_; }
    const std::string& ProbePort() const { return probePort_; }
    const std::string& JtagMode() const { return jtagMode_; }

protected:
    // Destroys every route, before the targets and receivers they use; the
    // destructor's first step, for a derived device that must delete what
    // the routes use before the base goes.
    void DestroyRoutes();

    // Fills the cross-trigger route table, for the derived device's
    // constructor. Only records the manager acts on are kept: direction 1
    // with functions 14 to 19, direction 0 with functions below 13.
    void AddXTriggerRoute(const XTriggerRoute_t& route);
    // The third-generation device keeps CTI channel 3 for its Arm cluster;
    // other devices leave every channel to the manager.
    void SetCtiChannel3Reserved(bool reserved) { ctiChannel3Reserved_ = reserved; }

    // Only the second-generation device changes it: a first code of 0 to 4
    // and a second code of 0 to 11 are taken, others refused.
    bool SetStmSetting(const StmSetting_t& setting);

private:
    // The registered component of the resolved name, or null.
    Component_t* FindComponent(const std::string& name);
    // The segments that follow prefix + "$" in the component's keys, once
    // each; whether any was found.
    bool ListCharacteristicKeys(const std::string& name, const std::string& prefix, NameList& keys);
    // One kind of object the device hands out per CPU, made for its local
    // name when the CPU's target has the capability.
    template <typename Object>
    struct PerCpuObject_t {
        // For the log records.
        const char* function;
        bool (DeviceBase_t::*supported)(const std::string& localName);
        Object* (*create)(DeviceBase_t* device, const std::string& localName);
        // The error text without the capability or the object.
        const char* notSupported;
        // What the exit record calls it.
        const char* noun;
    };
    template <typename Object>
    Object* HandOut(const PerCpuObject_t<Object>& kind, const std::string& cpuName, std::string& error);

    // Makes the declared routes (of one CPU, or all) and appends every route.
    void CollectTraceRoutes(const std::string* cpuLocalName, RouteList& routes);
    // The ATB id that the CPU's connected route reports.
    bool GetAtIdFromRoute(const std::string& cpuName, uint32_t& atbId, std::string& error);
    void MapGlobalName(const std::string& globalName, const std::string& localName);

    PlatformBase_t* const platform_;
    const std::string name_;
    const int32_t deviceId_;
    std::mutex sinkLock_;
    TraceStatusListener_t* sink_ = nullptr;
    // Guards globalNames_, the records of components_ and their global names
    // against the routes' status threads.
    mutable std::shared_mutex namesLock_;
    std::map<std::string, Component_t> components_;
    std::map<std::string, std::string> globalNames_;
    std::map<std::string, Trace::Receiver_t*> receivers_;
    // Null until made.
    std::map<RouteKey, std::unique_ptr<TraceRoutePlatform_t>> routes_;
    std::vector<XTriggerRoute_t> xtriggerRoutes_;
    bool ctiChannel3Reserved_ = false;
    std::unique_ptr<XTriggerManager_t, XTriggerManagerDeleter> xtriggerManager_;
    std::string systemStmName_;
    StmSetting_t stmSetting_;
    std::unique_ptr<TargetAdapterLoader> targetAdapterLoader_;
    std::string probeDriver_;
    std::string probePort_;
    std::string jtagMode_;
};

}  // namespace EvxTrace
