// The device's targets, made on first use, with what the device asks them
// (capabilities, the system trace macrocell, ATB ids), and the objects it
// hands out per CPU: operation servers, sync mode, step past breakpoint, the
// cross-trigger manager and target adapters.
#include "device_base.h"

#include <charconv>

#include "EmuTgtLink.h"
#include "device_log_texts.h"
#include "operation_side.h"
#include "platform_log.h"
#include "target_adapter_loader.h"
#include "target_base.h"
#include "trace_faces.h"
#include "trace_route_platform.h"

namespace EvxTrace {

namespace {

constexpr const char* kAtbIdAttribute = "ATBID";
constexpr int32_t kDecimalValueType = 2;

// The whole text as an unsigned decimal number that fits 32 bits.
bool ParseDecimal(const std::string& text, uint32_t& number)
{
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, number);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

}  // namespace

// ---------------------------------------------------------------------------
// Targets

TargetBase_t* DeviceBase_t::GetTarget(const std::string& cpuName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetTarget";
    PLATFORM_LOG_ENTRY(kFunction);
    const std::string localName = GetLocalName(cpuName);
    const auto found = components_.find(localName);
    TargetBase_t* target = found != components_.end() ? found->second.target.get() : nullptr;
    if (target == nullptr) {
        target = CreateTarget(localName, error);
        // The device owns what it made; a derived device that makes a
        // target for an unregistered name gets a bare record for it.
        if (target != nullptr) {
            const std::unique_lock<std::shared_mutex> writing(namesLock_);
            components_[localName].target.reset(target);
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning target %p for %s", static_cast<void*>(target),
                 cpuName.c_str());
    return target;
}

void DeviceBase_t::OnTargetDestroyed(const TargetBase_t* target)
{
    const auto found = components_.find(GetLocalName(target->Name()));
    // The target is being deleted, by the device or by another owner.
    if (found != components_.end() && found->second.target.get() == target) {
        found->second.target.release();
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::DeviceBase_t::OnTargetDestroyed",
                 "Target %s was removed from target map", target->Name().c_str());
}

std::vector<TargetBase_t*> DeviceBase_t::GetTargets()
{
    std::vector<TargetBase_t*> targets;
    for (const auto& entry : components_) {
        if (entry.second.target != nullptr) {
            targets.push_back(entry.second.target.get());
        }
    }
    return targets;
}

bool DeviceBase_t::GetCpuInfo(const std::string& cpuName, CpuInfo_t& info, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetCpuInfo";
    PLATFORM_LOG_ENTRY(kFunction);
    TargetBase_t* target = GetTarget(cpuName, error);
    if (target != nullptr) {
        target->GetCpuInfo(info);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", SuccessText(target != nullptr));
    return target != nullptr;
}

bool DeviceBase_t::SupportsDebug(const std::string& localName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::SupportsDebug";
    PLATFORM_LOG_ENTRY(kFunction);
    std::string error;
    TargetBase_t* target = GetTarget(localName, error);
    const bool supported = target != nullptr && target->SupportsDebug();
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", TrueText(supported));
    return supported;
}

bool DeviceBase_t::SupportsTrace(const std::string& localName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::SupportsTrace";
    PLATFORM_LOG_ENTRY(kFunction);
    std::string error;
    TargetBase_t* target = GetTarget(localName, error);
    const bool supported = target != nullptr && target->SupportsTrace();
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", TrueText(supported));
    return supported;
}

void DeviceBase_t::SetSystemStmName(const std::string& localName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::SetSystemStmName";
    PLATFORM_LOG_ENTRY(kFunction);
    systemStmName_ = localName;
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returns");
}

TargetBase_t* DeviceBase_t::GetSystemStm()
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetSystemStm";
    PLATFORM_LOG_ENTRY(kFunction);
    TargetBase_t* target = nullptr;
    if (!systemStmName_.empty()) {
        std::string error;
        target = GetTarget(systemStmName_, error);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning system stm %p", static_cast<void*>(target));
    return target;
}

bool DeviceBase_t::IsStmMaster(const std::string& cpuName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::IsStmMaster";
    PLATFORM_LOG_ENTRY(kFunction);
    TargetBase_t* target = GetTarget(cpuName, error);
    TraceSource_t* source = target != nullptr ? target->GetTraceSource() : nullptr;
    const bool master = source != nullptr && source->IsStmMaster();
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", TrueText(master));
    return master;
}

bool DeviceBase_t::SetStmSetting(const StmSetting_t& setting)
{
    if (setting.firstCode > 4 || setting.secondCode > 11) {
        return false;
    }
    stmSetting_ = setting;
    return true;
}

bool DeviceBase_t::GetAtId(const std::string& cpuName, uint32_t& atbId, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetAtId";
    PLATFORM_LOG_ENTRY(kFunction);
    bool found = false;
    uint32_t id = 0;
    if (stmSetting_.firstCode == 1) {
        TargetBase_t* target = GetTarget(cpuName, error);
        TraceSource_t* source = target != nullptr ? target->GetTraceSource() : nullptr;
        if (source != nullptr) {
            id = source->GetAtid();
            found = true;
        }
    } else {
        found = GetAtIdFromRoute(cpuName, id, error);
    }
    if (found) {
        atbId = id;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, " %s - Atid = %d", TrueText(found),
                 static_cast<int>(found ? id : 0));
    return found;
}

bool DeviceBase_t::GetAtIdFromRoute(const std::string& cpuName, uint32_t& atbId, std::string& error)
{
    // Routes are made for the CPU's local name, which is what they report.
    RouteList routes;
    GetTraceRoutes(cpuName, routes);
    const std::string localName = GetLocalName(cpuName);
    for (TraceRoutePlatform_t* route : routes) {
        if (route->GetSourceName() != localName || !route->IsConnected()) {
            continue;
        }
        std::string value;
        int32_t valueType = kDecimalValueType;
        return route->GetTraceAttribute(kAtbIdAttribute, value, valueType, error) && ParseDecimal(value, atbId);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Per-CPU objects

OperationServerDevice_t* DeviceBase_t::GetEvxOperationServer(const std::string& cpuName, std::string& error)
{
    static const PerCpuObject_t<OperationServerDevice_t> kEvxOperationServer{
        "EvxTrace::DeviceBase_t::GetEvxOperationServer", &DeviceBase_t::SupportsDebug, CreateEvxOperationServer,
        "Evx Not Supported", "evx operation server"};
    return HandOut(kEvxOperationServer, cpuName, error);
}

OperationServerDevice_t* DeviceBase_t::GetCaptureOperationServer(const std::string& cpuName, std::string& error)
{
    static const PerCpuObject_t<OperationServerDevice_t> kCaptureOperationServer{
        "EvxTrace::DeviceBase_t::GetCaptureOperationServer", &DeviceBase_t::SupportsTrace,
        CreateCaptureOperationServer, "Trace Not Supported", "capture operation server"};
    return HandOut(kCaptureOperationServer, cpuName, error);
}

SyncModeDevice_t* DeviceBase_t::GetSyncMode(const std::string& cpuName, std::string& error)
{
    static const PerCpuObject_t<SyncModeDevice_t> kSyncMode{"EvxTrace::DeviceBase_t::GetSyncMode",
                                                            &DeviceBase_t::SupportsDebug, CreateSyncMode,
                                                            "SyncMode Not Supported", "sync mode"};
    return HandOut(kSyncMode, cpuName, error);
}

StepPastBpDevice_t* DeviceBase_t::GetStepPastBp(const std::string& cpuName, std::string& error)
{
    static const PerCpuObject_t<StepPastBpDevice_t> kStepPastBp{"EvxTrace::DeviceBase_t::GetStepPastBp",
                                                                &DeviceBase_t::SupportsDebug, CreateStepPastBp,
                                                                "StepPastBp Not Supported", "step past bp"};
    return HandOut(kStepPastBp, cpuName, error);
}

template <typename Object>
Object* DeviceBase_t::HandOut(const PerCpuObject_t<Object>& kind, const std::string& cpuName, std::string& error)
{
    PLATFORM_LOG_ENTRY(kind.function);
    const std::string localName = GetLocalName(cpuName);
    Object* object = (this->*kind.supported)(localName) ? kind.create(this, localName) : nullptr;
    if (object == nullptr) {
        error = kind.notSupported;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kind.function, "Returning %s %p", kind.noun, static_cast<void*>(object));
    return object;
}

// ---------------------------------------------------------------------------
// Cross-triggers

XTriggerManager_t* DeviceBase_t::GetXTriggerManager(std::string& error)
{
    if (xtriggerManager_ == nullptr) {
        xtriggerManager_.reset(CreateXTriggerManager(this, error));
    }
    // Targets made since the last call may bring infrastructure.
    if (xtriggerManager_ != nullptr) {
        UpdateXTriggerChannels(*xtriggerManager_);
    }
    return xtriggerManager_.get();
}

void DeviceBase_t::GetXTriggerRoutes(std::vector<XTriggerRoute_t>& routes)
{
    routes = xtriggerRoutes_;
}

void DeviceBase_t::AddXTriggerRoute(const XTriggerRoute_t& route)
{
    const bool action = route.direction == 1 && route.function >= 14 && route.function <= 19;
    const bool event = route.direction == 0 && route.function < 13;
    if (action || event) {
        xtriggerRoutes_.push_back(route);
    }
}

// ---------------------------------------------------------------------------
// Target adapters

TargetAdapterLoader* DeviceBase_t::GetTargetAdapterLoader()
{
    if (targetAdapterLoader_ == nullptr) {
        targetAdapterLoader_ = std::make_unique<TargetAdapterLoader>();
    }
    return targetAdapterLoader_.get();
}

Qx::Kel::Lumen::TargetAdapter* DeviceBase_t::GetTargetAdapter(const std::string& cpuName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetTargetAdapter";
    PLATFORM_LOG_ENTRY(kFunction);
    // The library knows processors by the debug session's names.
    const std::string globalName = GetGlobalName(cpuName);
    Qx::Kel::Lumen::TargetAdapter* adapter =
        globalName.empty() ? nullptr : GetTargetAdapterLoader()->NewTgtAccess(globalName);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning target adapter %p", static_cast<void*>(adapter));
    return adapter;
}

Qx::Kel::Lumen::ArmTargetAdapter* DeviceBase_t::ToArmTargetAdapter(Qx::Kel::Lumen::TargetAdapter* adapter)
{
    if (adapter == nullptr) {
        return nullptr;
    }
    if (auto* armAdapter = dynamic_cast<Qx::Kel::Lumen::ArmTgtAccess*>(adapter)) {
        return armAdapter;
    }
    return static_cast<Qx::Kel::Lumen::ArmTargetAdapter*>(adapter->GetInterface(0));
}

}  // namespace EvxTrace
