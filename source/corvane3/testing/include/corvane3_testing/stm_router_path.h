// The simulated path of vell2's system trace macrocell into its trace buffer
// router, for the host's capture from end to end: the models of the STM
// SystemStm, the global timestamp counter, the router DebugCellTbr_1 and its
// replicator DebugCellAtbRep_1 on the debug access port "<device>/CsDap_0",
// at their places in vell2's tables, with the STM's trace output into the
// router's capture. The debug access port's simulation is the caller's:
// make the path after it was reset.
//
//     Corvane3::Testing::StmRouterPath path{"Board"};
//     ...                                   // connect and start the route
//     path.Stm().Message(0x40, 1, {0x12, 0x34});
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "ip_identity.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/gtc_model.h"
#include "ip_testing/system_trace_source_models.h"
#include "ip_testing/tbr_model.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

class StmRouterPath {
public:
    static constexpr const char* kStm = "SystemStm";
    static constexpr const char* kCounter = "GlobalTimestampCounter";
    static constexpr const char* kRouter = "DebugCellTbr_1";
    static constexpr const char* kReplicator = "DebugCellAtbRep_1";

    explicit StmRouterPath(const std::string& deviceName) : dapProcessor_(deviceName + "/CsDap_0")
    {
        // A device of vell2 built here gives the cells' places.
        std::unique_ptr<Corvane3Device_t, ReleaseDevice> tables(
            new Corvane3Device_t("Tables", nullptr, static_cast<int>(kVell2DeviceId)));
        const auto place = [&tables](const char* component) -> const ComponentTableEntry_t& {
            return tables->GetComponentEntryByName(component);
        };
        router_ = std::make_unique<IpTesting::TbrModel>(dapProcessor_, place(kRouter).page,
                                                        place(kRouter).baseAddress, kTbrPartNumber, 3u);
        replicator_ = std::make_unique<IpTesting::AtbReplicatorModel>(dapProcessor_, place(kReplicator).page,
                                                                      place(kReplicator).baseAddress);
        counter_ = std::make_unique<IpTesting::GtcModel>(dapProcessor_, place(kCounter).page,
                                                         place(kCounter).baseAddress);
        stm_ = std::make_unique<IpTesting::Stm500Model>(dapProcessor_, place(kStm).page, place(kStm).baseAddress);
        stm_->ConnectTrace(*router_);
    }

    const std::string& DapProcessor() const { return dapProcessor_; }
    IpTesting::TbrModel& Router() { return *router_; }
    IpTesting::Stm500Model& Stm() { return *stm_; }

private:
    struct ReleaseDevice {
        void operator()(Corvane3Device_t* device) const { device->Release(); }
    };

    std::string dapProcessor_;
    std::unique_ptr<IpTesting::TbrModel> router_;
    std::unique_ptr<IpTesting::AtbReplicatorModel> replicator_;
    std::unique_ptr<IpTesting::GtcModel> counter_;
    std::unique_ptr<IpTesting::Stm500Model> stm_;
};

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
