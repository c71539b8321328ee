// The simulated path of a vell2 core's trace into its trace buffer router,
// shared by the route tests and the host's tests from end to end: the core
// simulated as "<device>/<core>" (the DSP core Q5x_0 with its trace unit
// giving the module id that the transmitter driver checks at open), and the
// models of its router and of that router's replicator on the debug access
// port "<device>/CsDap_0", at their places in vell2's tables. The debug
// access port's simulation is the caller's (the cell fixture's, or the
// test's when the device lives in the platform library): make the path after
// it was reset.
//
//     Corvane3::Testing::CellFixture cells;
//     Corvane3::Testing::RouterPath path{Corvane3::Testing::CellFixture::kDeviceName, RouterPath::kQ5x};
//     ASSERT_TRUE(path.Ready());
//     ...                                   // connect and start the route
//     path.Router().Capture(IpTesting::CountingWords(8));
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "ip_identity.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/tbr_model.h"
#include "soc_testing/q5_trace_unit.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

// The DSP core's trace unit, on page 0 of the core, and its module id word.
using SocTesting::IdentifyQ5TraceUnit;
using SocTesting::kQ5DpPid;
using SocTesting::kQ5TraceUnit;

class RouterPath {
public:
    // A core and the cells its trace passes on the way into its router.
    struct Cells {
        const char* core;
        const char* router;
        const char* replicator;
        // Whether the core's trace unit is the DSP core's, identified at open.
        bool q5TraceUnit;
    };
    static constexpr Cells kQ5x{"Q5x_0", "DebugCellTbr_3", "DebugCellAtbRep_3", true};
    static constexpr Cells kArmv8a{"Armv8a_0", "DebugCellTbr_0", "DebugCellAtbRep_0", false};

    // The path of the device of that name; the core's simulation is made
    // afresh.
    RouterPath(const std::string& deviceName, const Cells& cells)
        : coreProcessor_(deviceName + "/" + cells.core), dapProcessor_(deviceName + "/CsDap_0")
    {
        ready_ = EmuTgtLinkTesting::SimulateProcessor(coreProcessor_.c_str(), true, true) &&
                 EmuTgtLinkTesting::Reset(coreProcessor_.c_str()) &&
                 (!cells.q5TraceUnit || IdentifyQ5TraceUnit(coreProcessor_));
        // A device of vell2 built here gives the cells' places.
        std::unique_ptr<Corvane3Device_t, ReleaseDevice> tables(
            new Corvane3Device_t("Tables", nullptr, static_cast<int>(kVell2DeviceId)));
        const ComponentTableEntry_t& router = tables->GetComponentEntryByName(cells.router);
        const ComponentTableEntry_t& replicator = tables->GetComponentEntryByName(cells.replicator);
        router_ = std::make_unique<IpTesting::TbrModel>(dapProcessor_, router.page, router.baseAddress,
                                                        kTbrPartNumber, 3u);
        replicator_ = std::make_unique<IpTesting::AtbReplicatorModel>(dapProcessor_, replicator.page,
                                                                      replicator.baseAddress);
    }

    // Whether the core is simulated, with its trace unit identified where it
    // is the DSP core's.
    bool Ready() const { return ready_; }
    // The global name of the debug access port.
    const std::string& DapProcessor() const { return dapProcessor_; }
    IpTesting::TbrModel& Router() { return *router_; }
    IpTesting::AtbReplicatorModel& Replicator() { return *replicator_; }

private:
    struct ReleaseDevice {
        void operator()(Corvane3Device_t* device) const { device->Release(); }
    };

    std::string coreProcessor_;
    std::string dapProcessor_;
    bool ready_ = false;
    std::unique_ptr<IpTesting::TbrModel> router_;
    std::unique_ptr<IpTesting::AtbReplicatorModel> replicator_;
};

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
