// The cross-trigger test device: a device whose components raise, receive
// and carry cross-triggers, with its cross-trigger route table.
//
//   SOC
//     ArmCluster   ArmCore_0, ArmCore_1 (cores), Cti_0, Cti_1 (their CTIs)
//     Q5x_0        DSP core, its own infrastructure (type 2)
//     Cti_2        the CTI of the trace cells
//     Tbr_0        trace buffer router
//     Tpiu_0       trace port
//     SystemStm    a debug-capable target that raises no cross-triggers
//
// Routes: Q5x_0 halted (0) and halt request (14) on itself; each Arm core
// halted (0), running (1), its trace unit's external outputs (3 to 6), halt
// request (14) and run request (15) on its CTI; the trace buffer router's
// (17) and the trace port's (19) trigger inputs on Cti_2.
//
// Like the third-generation SoC the device keeps CTI channel 3 for itself;
// SetCtiChannel3Reserved(false) hands it to the manager. Targets are made on
// first use: the manager sees the infrastructure made so far.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "call_log.h"
#include "device_base.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace TestSoc {

// Component ids of the route table.
enum XtrigComponentId : int32_t {
    kQ5xId = 1,
    kArmCore0Id = 2,
    kArmCore1Id = 3,
    kTbrId = 4,
    kTpiuId = 5,
    kCti0Id = 10,
    kCti1Id = 11,
    kCti2Id = 12,
};

enum class XtrigFake {
    NoTarget,
    // A debug-capable target that is not a cross-trigger source.
    Plain,
    Core,
    Cell,
    Cti,
    Dsp,
};

struct XtrigComponentRow {
    const char* localName;
    ComponentType_t type;
    const char* parent;
    XtrigFake fake;
    int32_t componentId;
};

const std::vector<XtrigComponentRow>& XtrigTestComponents();
// The same components without CTI cells and DSP core.
std::vector<XtrigComponentRow> XtrigTestComponentsWithoutInfrastructure();
// The table the device is given; records the device does not keep
// (direction 1 below function 14 or above 19, direction 0 from function 13)
// follow the kept ones.
const std::vector<XTriggerRoute_t>& XtrigTestRoutes();

class XtrigTestDevice_t : public DeviceBase_t {
public:
    XtrigTestDevice_t(std::shared_ptr<CallLog> calls,
                      const std::vector<XtrigComponentRow>& components = XtrigTestComponents(),
                      const std::vector<XTriggerRoute_t>& routes = XtrigTestRoutes());

    TargetBase_t* CreateTarget(const std::string& localName, std::string& error) override;
    TraceRoutePlatform_t* CreateTraceRoute(const std::string& cpuLocalName, const std::string& receiverName,
                                           std::string& error) override;
    Trace::Receiver_t* CreateReceiver(const std::string& receiverName, const std::string& cpuName,
                                      std::string& error) override;

    using DeviceBase_t::SetCtiChannel3Reserved;

    // A non-empty text refuses every target creation with that text.
    void RefuseTargets(const std::string& text) { targetRefusal_ = text; }

private:
    std::shared_ptr<CallLog> calls_;
    std::vector<XtrigComponentRow> table_;
    std::string targetRefusal_;
};

}  // namespace TestSoc
}  // namespace EvxTrace
