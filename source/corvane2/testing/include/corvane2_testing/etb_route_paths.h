// The simulated paths of one 8D4A device's trace into its on-chip buffers,
// for the tests of the routes to "ETB": the Arm fixture's device, whose
// Cortex-A15 core Arm7a15_0 (with its debug unit's and PTM's models) and
// debug access port CSDAP are simulated, and beside them
// - DSP core Q5_0 simulated as "Cv2/Q5_0", its trace unit identified, with
//   the model of its embedded trace buffer Q5_QXETB_0 and the trace export
//   clock's PLL controller;
// - the Arm cluster's funnel ArmCstf_0, replicator ArmAtbRep_0 and router
//   ArmTbr_0;
// - the system trace module SystemStm and its router DebugSSTbr;
// each model at its place in the SoC's tables. The routes are the test's.
//
//     Corvane2::Testing::EtbRoutePaths paths;
//     ASSERT_TRUE(paths.Ready());
//     std::string error;
//     auto* route = TraceRouteQ5Etb_t::Construct(&paths.Device(), "Q5_0", error);
//     ...
//     paths.Xetb().Fill(IpTesting::CountingWords(8));
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "corvane2_ids.h"
#include "corvane2_testing/arm_fixture.h"
#include "ip_identity.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/pll_model.h"
#include "ip_testing/system_trace_source_models.h"
#include "ip_testing/tbr_model.h"
#include "ip_testing/xetb_model.h"
#include "soc_testing/q5_trace_unit.h"

namespace EvxTrace {
namespace Corvane2 {
namespace Testing {

class EtbRoutePaths {
public:
    static constexpr const char* kQ5 = "Q5_0";
    static constexpr const char* kQ5Processor = "Cv2/Q5_0";
    static constexpr const char* kA15 = ArmFixture::kA15;
    static constexpr const char* kSecondA15 = "Arm7a15_1";
    static constexpr const char* kSecondA15Processor = "Cv2/Arm7a15_1";
    static constexpr const char* kStm = "SystemStm";
    static constexpr const char* kArmRouter = "ArmTbr_0";
    static constexpr const char* kSystemRouter = "DebugSSTbr";
    static constexpr uint32_t kXetbDepth = 4096;
    // The STM's REVISION word: the ATB output.
    static constexpr uint32_t kStmAtbRevision = 0x400;

    EtbRoutePaths()
    {
        ready_ = arm_.Ready() && EmuTgtLinkTesting::SimulateProcessor(kQ5Processor, false, true) &&
                 EmuTgtLinkTesting::Reset(kQ5Processor) && SocTesting::IdentifyQ5TraceUnit(kQ5Processor) &&
                 EmuTgtLinkTesting::SimulateProcessor(kSecondA15Processor, true, true) &&
                 EmuTgtLinkTesting::Reset(kSecondA15Processor);
        Device().RegisterGlobalComponent(kQ5Processor, kQ5xProcessorId, 0, 0, 0);
        Device().RegisterGlobalComponent(kSecondA15Processor, kCortexA15ProcessorId, 1, 0, 0);
        secondA15_ = std::make_unique<A15CoreModels>(1);
        const auto& xetb = Device().GetComponentEntryByName("Q5_QXETB_0");
        xetb_ = std::make_unique<IpTesting::XetbModel>(kQ5Processor, xetb.page, xetb.baseAddress, kXetbPartNumber,
                                                       kXetbDepth);
        pll_ = OnDap<IpTesting::PllModel>("PLL");
        funnel_ = OnDap<IpTesting::TraceFunnelModel>("ArmCstf_0", 8u);
        replicator_ = OnDap<IpTesting::AtbReplicatorModel>("ArmAtbRep_0");
        armRouter_ = OnDap<IpTesting::TbrModel>(kArmRouter, kTbrPartNumber, 3u);
        stm_ = OnDap<IpTesting::MipiStmModel>(kStm, kStmAtbRevision, kMipiStmPid0Byte, kMipiStmPid1Nibble);
        systemRouter_ = OnDap<IpTesting::TbrModel>(kSystemRouter, kTbrPartNumber, 3u);
    }

    bool Ready() const { return ready_; }
    Corvane2Device_t& Device() { return arm_.Device(); }
    IpTesting::XetbModel& Xetb() { return *xetb_; }
    IpTesting::PllModel& Pll() { return *pll_; }
    IpTesting::TraceFunnelModel& Funnel() { return *funnel_; }
    IpTesting::AtbReplicatorModel& Replicator() { return *replicator_; }
    IpTesting::TbrModel& ArmRouter() { return *armRouter_; }
    IpTesting::MipiStmModel& Stm() { return *stm_; }
    IpTesting::TbrModel& SystemRouter() { return *systemRouter_; }

private:
    // The model of the component at its place on the debug access port.
    template <typename Model, typename... Arguments>
    std::unique_ptr<Model> OnDap(const char* component, Arguments... arguments)
    {
        const auto& entry = Device().GetComponentEntryByName(component);
        return std::make_unique<Model>(ArmFixture::kDapProcessor, entry.page, entry.baseAddress, arguments...);
    }

    ArmFixture arm_;
    bool ready_ = false;
    std::unique_ptr<A15CoreModels> secondA15_;
    std::unique_ptr<IpTesting::XetbModel> xetb_;
    std::unique_ptr<IpTesting::PllModel> pll_;
    std::unique_ptr<IpTesting::TraceFunnelModel> funnel_;
    std::unique_ptr<IpTesting::AtbReplicatorModel> replicator_;
    std::unique_ptr<IpTesting::TbrModel> armRouter_;
    std::unique_ptr<IpTesting::MipiStmModel> stm_;
    std::unique_ptr<IpTesting::TbrModel> systemRouter_;
};

}  // namespace Testing
}  // namespace Corvane2
}  // namespace EvxTrace
