// The test SoC: a device with a small component table, the routes of its
// cores to "ETB" and "Vanta Trace", and fakes for its targets, routes and
// receivers that record every call in a shared call log.
//
//   SOC                  top level
//     ArmCluster         ArmCore_0, ArmCore_1 (Armv8a)
//     DspCluster         Q5x_0 (Q5x)
//     SystemStm          the system trace macrocell
//     DebugStm           another STM
//
// Tests change what the fakes answer through the knobs below.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "call_log.h"
#include "device_base.h"
#include "fake_target.h"
#include "fake_trace_route.h"
#include "scripted_cpu_objects.h"

namespace EvxTrace {
namespace TestSoc {

struct ComponentRow {
    const char* localName;
    ComponentType_t type;
    const char* parent;
    uint32_t processorId;
    uint32_t processorIdMask;
    int32_t instance;
    uint32_t traceId;
    uint64_t baseAddress;
    // Components without identity get no target.
    bool hasTarget;
    FakeTargetIdentity identity;
};

// The test SoC's components, in registration order.
const std::vector<ComponentRow>& TestSocComponents();

class TestSocDevice_t : public DeviceBase_t {
public:
    TestSocDevice_t(const std::string& name, PlatformBase_t* platform, int32_t deviceId,
                    std::shared_ptr<CallLog> calls, const std::vector<ComponentRow>& components = TestSocComponents());

    TargetBase_t* CreateTarget(const std::string& localName, std::string& error) override;
    TraceRoutePlatform_t* CreateTraceRoute(const std::string& cpuLocalName, const std::string& receiverName,
                                           std::string& error) override;
    Trace::Receiver_t* CreateReceiver(const std::string& receiverName, const std::string& cpuName,
                                      std::string& error) override;

    // The CPUs' operation servers, sync-mode and step-past-breakpoint
    // objects: the script's fakes once a script is given, else the
    // framework's.
    OperationServerDevice_t* GetEvxOperationServer(const std::string& cpuName, std::string& error) override;
    OperationServerDevice_t* GetCaptureOperationServer(const std::string& cpuName, std::string& error) override;
    SyncModeDevice_t* GetSyncMode(const std::string& cpuName, std::string& error) override;
    StepPastBpDevice_t* GetStepPastBp(const std::string& cpuName, std::string& error) override;
    void UseCpuObjectScript(std::shared_ptr<CpuObjectScript> script) { cpuScript_ = std::move(script); }
    // The routes made from now on answer this script.
    void UseRouteScript(std::shared_ptr<FakeRouteScript> script) { routeScript_ = std::move(script); }

    // Publishes the status of the device's route (CPU by its local name)
    // from a thread of its own, as a route's status thread does, through
    // the live test SoC device last made under that name; false when there
    // is none.
    static bool PublishStatus(const std::string& deviceName, const std::string& cpuLocalName,
                              const std::string& receiverName, const TraceStatus_t& status);
    ~TestSocDevice_t() override;

    using DeviceBase_t::SetStmSetting;

    // Knobs: a non-empty text refuses every route (or receiver) creation
    // with that text. The script applies to every route at once.
    void RefuseRoutes(const std::string& text) { routeRefusal_ = text; }
    void RefuseReceivers(const std::string& text) { receiverRefusal_ = text; }
    FakeRouteScript& RouteScript() { return *routeScript_; }

private:
    std::shared_ptr<CallLog> calls_;
    std::vector<ComponentRow> table_;
    std::shared_ptr<FakeRouteScript> routeScript_ = std::make_shared<FakeRouteScript>();
    std::string routeRefusal_;
    std::string receiverRefusal_;
    std::shared_ptr<CpuObjectScript> cpuScript_;
};

}  // namespace TestSoc
}  // namespace EvxTrace
