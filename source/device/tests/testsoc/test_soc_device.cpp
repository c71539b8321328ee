#include "test_soc_device.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "fake_receiver.h"

namespace EvxTrace {
namespace TestSoc {

namespace {

constexpr uint32_t kCoreMask = 0xFFFFFC00;

// Receivers live until the process ends.
std::vector<std::unique_ptr<FakeReceiver_t>>& ProcessReceivers()
{
    static auto& receivers = *new std::vector<std::unique_ptr<FakeReceiver_t>>;
    return receivers;
}

const struct {
    const char* component;
    const char* key;
    const char* value;
} kCharacteristics[] = {
    {"ArmCore_0", "MODULE$MOD_SWMASTER0$MAPPING$masterid.name$0", "ArmCore_0 software"},
    {"ArmCore_0", "MODULE$MOD_SWMASTER0$MAPPING$masterid.name$1", "ArmCore_0 hardware"},
    {"ArmCore_0", "MODULE$MOD_SWMASTER0$MAPPING$channel$*", "all channels"},
    {"ArmCore_0", "MODULE$MOD_TPIU$MAPPING$pins$0", "4"},
    {"ArmCore_0", "TRACE_FORMAT", "ETMv4"},
    // The bus-traffic monitor's masters, named in the system trace.
    {"SystemStm", "MODULE$MOD_BUSWATCH0$MAPPING$masterid.proc$m0", "0"},
    {"SystemStm", "MODULE$MOD_BUSWATCH0$MAPPING$masterid.proc$m1", "1"},
    // The pins of a route whose pin-mapping module is the debug macrocell.
    {"DebugStm", "MODULE$DebugStm$MAPPING$program.pinouts$TRACECLK", "0"},
    {"DebugStm", "MODULE$DebugStm$MAPPING$program.pinouts$TRACEDATA0", "1"},
    {"DebugStm", "MODULE$DebugStm$MAPPING$DebugStm$pins", "2"},
};

// The live devices by name, for PublishStatus; a device leaves it as it is
// destroyed, which waits for a status being published.
struct LiveDevices {
    std::mutex lock;
    std::map<std::string, TestSocDevice_t*> byName;
};

LiveDevices& Live()
{
    static LiveDevices& live = *new LiveDevices;
    return live;
}

const char* const kCores[] = {"ArmCore_0", "ArmCore_1", "Q5x_0"};
const char* const kReceivers[] = {"ETB", "Vanta Trace"};

}  // namespace

const std::vector<ComponentRow>& TestSocComponents()
{
    // name, type, parent, processor id, mask, instance, trace id, base address, target,
    // {CPU id, family, subfamily, ATB id, STM master}
    static const std::vector<ComponentRow>& rows = *new std::vector<ComponentRow>{
        {"SOC", ComponentSubSystem, "", 0, 0xFFFFFFFF, 0, 0, 0, false, {}},
        {"ArmCluster", ComponentSubSystem, "SOC", 0, 0xFFFFFFFF, 0, 0, 0, false, {}},
        {"ArmCore_0", ComponentArmv8a, "ArmCluster", 0x41000400, kCoreMask, 0, 0x10, 0x80010000, true,
         {0xD03, 0x104, 0xD03, 26, true}},
        {"ArmCore_1", ComponentArmv8a, "ArmCluster", 0x41000400, kCoreMask, 1, 0x11, 0x80012000, true,
         {0xD03, 0x104, 0xD03, 27, true}},
        {"DspCluster", ComponentSubSystem, "SOC", 0, 0xFFFFFFFF, 0, 0, 0, false, {}},
        {"Q5x_0", ComponentQ5x, "DspCluster", 0x05000000, kCoreMask, 0, 0x20, 0, true, {0x1234, 5, 3, 28, true}},
        {"SystemStm", ComponentStm, "SOC", 0x0E000000, kCoreMask, 0, 0x30, 0x90000000, true,
         {0xE00, 0x38, 0, 0, false}},
        {"DebugStm", ComponentStm, "SOC", 0x0E000000, kCoreMask, 0, 0x31, 0x90100000, true,
         {0xE01, 0x38, 1, 0, false}},
    };
    return rows;
}

TestSocDevice_t::TestSocDevice_t(const std::string& name, PlatformBase_t* platform, int32_t deviceId,
                                 std::shared_ptr<CallLog> calls, const std::vector<ComponentRow>& components)
    : DeviceBase_t(name, platform, deviceId), calls_(std::move(calls)), table_(components)
{
    for (const ComponentRow& row : table_) {
        RegisterComponent(row.localName, row.type, row.parent, row.processorId, row.processorIdMask, row.instance,
                          row.traceId, row.baseAddress);
    }
    for (const auto& row : kCharacteristics) {
        SetCharacteristic(row.component, row.key, row.value);
    }
    for (const char* core : kCores) {
        for (const char* receiver : kReceivers) {
            AddRouteKey(core, receiver);
        }
    }
    SetSystemStmName("SystemStm");
    std::lock_guard<std::mutex> lock(Live().lock);
    Live().byName[name] = this;
}

TestSocDevice_t::~TestSocDevice_t()
{
    std::lock_guard<std::mutex> lock(Live().lock);
    const auto entry = Live().byName.find(GetName());
    if (entry != Live().byName.end() && entry->second == this) {
        Live().byName.erase(entry);
    }
}

bool TestSocDevice_t::PublishStatus(const std::string& deviceName, const std::string& cpuLocalName,
                                    const std::string& receiverName, const TraceStatus_t& status)
{
    std::lock_guard<std::mutex> lock(Live().lock);
    const auto entry = Live().byName.find(deviceName);
    if (entry == Live().byName.end()) {
        return false;
    }
    TestSocDevice_t* device = entry->second;
    std::thread([&] { device->NotifyChannelServer(cpuLocalName, receiverName, status); }).join();
    return true;
}

TargetBase_t* TestSocDevice_t::CreateTarget(const std::string& localName, std::string& error)
{
    calls_->Record("device CreateTarget " + localName);
    const auto row = std::find_if(table_.begin(), table_.end(),
                                  [&](const ComponentRow& candidate) { return localName == candidate.localName; });
    if (row == table_.end() || !row->hasTarget) {
        error = "Unsupported target type";
        return nullptr;
    }
    return new FakeTarget_t(this, localName, row->identity, calls_);
}

TraceRoutePlatform_t* TestSocDevice_t::CreateTraceRoute(const std::string& cpuLocalName,
                                                        const std::string& receiverName, std::string& error)
{
    calls_->Record("device CreateTraceRoute " + cpuLocalName + "/" + receiverName);
    if (!routeRefusal_.empty()) {
        error = routeRefusal_;
        return nullptr;
    }
    return new FakeTraceRoute_t(this, cpuLocalName, receiverName, routeScript_, calls_);
}

Trace::Receiver_t* TestSocDevice_t::CreateReceiver(const std::string& receiverName, const std::string& cpuName,
                                                   std::string& error)
{
    calls_->Record("device CreateReceiver " + receiverName + " for " + cpuName);
    if (!receiverRefusal_.empty()) {
        error = receiverRefusal_;
        return nullptr;
    }
    if (receiverName != "Vanta Trace") {
        error = "Receiver is not supported on this device";
        return nullptr;
    }
    ProcessReceivers().push_back(std::make_unique<FakeReceiver_t>(receiverName));
    return ProcessReceivers().back().get();
}

OperationServerDevice_t* TestSocDevice_t::GetEvxOperationServer(const std::string& cpuName, std::string& error)
{
    if (cpuScript_ == nullptr) {
        return DeviceBase_t::GetEvxOperationServer(cpuName, error);
    }
    return MakeScriptedServer("evx", GetLocalName(cpuName), calls_, cpuScript_, error);
}

OperationServerDevice_t* TestSocDevice_t::GetCaptureOperationServer(const std::string& cpuName, std::string& error)
{
    if (cpuScript_ == nullptr) {
        return DeviceBase_t::GetCaptureOperationServer(cpuName, error);
    }
    return MakeScriptedServer("capture", GetLocalName(cpuName), calls_, cpuScript_, error);
}

SyncModeDevice_t* TestSocDevice_t::GetSyncMode(const std::string& cpuName, std::string& error)
{
    if (cpuScript_ == nullptr) {
        return DeviceBase_t::GetSyncMode(cpuName, error);
    }
    return MakeScriptedSyncMode(GetLocalName(cpuName), calls_, cpuScript_, error);
}

StepPastBpDevice_t* TestSocDevice_t::GetStepPastBp(const std::string& cpuName, std::string& error)
{
    if (cpuScript_ == nullptr) {
        return DeviceBase_t::GetStepPastBp(cpuName, error);
    }
    return MakeScriptedStepPastBp(GetLocalName(cpuName), calls_, cpuScript_, error);
}

}  // namespace TestSoc
}  // namespace EvxTrace
