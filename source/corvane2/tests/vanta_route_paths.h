// The simulated paths of one 8D4A device's trace to the external receiver,
// for the tests of the routes to "Vanta Trace": the on-chip buffer paths
// (corvane2_testing/etb_route_paths.h: the DSP core Q5_0, the Cortex-A15
// cores Arm7a15_0 and Arm7a15_1, the cluster's funnel and replicator, the
// trace export clock's PLL controller) and beside them the TPIU, the funnel
// in front of it and the debug resource manager (DRM), each model at its
// place in the SoC's tables; the receiver plug-in stand-in installed in a
// temporary LUMEN_BIN. The device makes the routes as the session asks for
// them, so that the receiver's connection finds them through the device.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VantaRcvrTesting.h"
#include "corvane2_testing/etb_route_paths.h"
#include "ip_identity.h"
#include "ip_testing/drm_model.h"
#include "ip_testing/tpiu_model.h"
#include "qx_testing/eventually.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "soc_target_tpiu.h"
#include "trace_route_vanta.h"
#include "trace_status.h"
#include "trace_testing/vanta_receiver_install.h"
#include "trace_testing/vanta_receiver_settings.h"

namespace EvxTrace {
namespace Corvane2 {
namespace Testing {

class VantaRoutePaths {
public:
    static constexpr const char* kQ5 = EtbRoutePaths::kQ5;
    static constexpr const char* kA15 = EtbRoutePaths::kA15;
    static constexpr const char* kSecondA15 = EtbRoutePaths::kSecondA15;
    static constexpr const char* kClusterFunnel = "ArmCstf_0";
    static constexpr const char* kReplicator = "ArmAtbRep_0";
    static constexpr const char* kTpiu = "TPIU";
    static constexpr const char* kDrm = "DRM";
    static constexpr const char* kPll = "PLL";

    VantaRoutePaths()
    {
        VantaRcvrTesting::Reset();
        environment_.Set("LUMEN_BIN", libraryFolder_.Path().string());
        environment_.Set("QX_TRACE_SETTINGS_DIR", settingsFolder_.Path().string());
        ready_ = paths_.Ready() && TraceTesting::InstallVantaReceiver(libraryFolder_.Path());
        std::string error;
        TargetBase_t* tpiuFunnel = Device().GetTargetForCpu(kTpiu, TargetFunnel, error);
        ready_ = ready_ && tpiuFunnel != nullptr;
        tpiuFunnelName_ = tpiuFunnel != nullptr ? tpiuFunnel->Name() : error;
        tpiu_ = OnDap<IpTesting::TpiuModel>(kTpiu);
        tpiuFunnel_ = OnDap<IpTesting::TraceFunnelModel>(tpiuFunnelName_.c_str(), 8u);
        drm_ = OnDap<IpTesting::DrmModel>(kDrm, kDrmModuleId);
    }

    bool Ready() const { return ready_; }
    Corvane2Device_t& Device() { return paths_.Device(); }
    EtbRoutePaths& Paths() { return paths_; }
    IpTesting::TpiuModel& Tpiu() { return *tpiu_; }
    IpTesting::TraceFunnelModel& ClusterFunnel() { return paths_.Funnel(); }
    IpTesting::TraceFunnelModel& TpiuFunnel() { return *tpiuFunnel_; }
    IpTesting::DrmModel& Drm() { return *drm_; }
    const std::string& TpiuFunnelName() const { return tpiuFunnelName_; }

    // The device's route to the receiver for the CPU; null when it cannot
    // be made.
    template <typename Route>
    Route* RouteOf(const std::string& cpu)
    {
        std::string error;
        auto* route = dynamic_cast<Route*>(Device().GetTraceRoute(cpu, "Vanta Trace", error));
        EXPECT_NE(route, nullptr) << cpu << ": " << error;
        return route;
    }

    template <typename Target>
    Target* Get(const std::string& component)
    {
        std::string error;
        return dynamic_cast<Target*>(Device().GetTarget(component, error));
    }

    // The TPIU's next ATB id, given back at once.
    uint32_t NextAtid()
    {
        uint32_t atid = 0;
        std::string error;
        auto* tpiu = Get<SocCommon::TargetTpiu_t>(kTpiu);
        EXPECT_TRUE(tpiu->AllocateAtid(atid, error)) << error;
        tpiu->ReleaseAtid(atid);
        return atid;
    }

    // Whether the TPIU's driver is open: only then can its state be read.
    bool TpiuOpen()
    {
        SocCommon::TpiuFormatterState_t state{};
        std::string error;
        return Get<SocCommon::TargetTpiu_t>(kTpiu)->GetState(state, error);
    }

    static TraceStatus_t Status(TraceRoutePlatform_t& route)
    {
        TraceStatus_t record;
        route.GetStatus(record);
        return record;
    }

private:
    template <typename Model, typename... Arguments>
    std::unique_ptr<Model> OnDap(const char* component, Arguments... arguments)
    {
        const auto& entry = Device().GetComponentEntryByName(component);
        return std::make_unique<Model>(ArmFixture::kDapProcessor, entry.page, entry.baseAddress, arguments...);
    }

    QxTesting::ScopedEnvironment environment_;
    QxTesting::TemporaryFolder libraryFolder_;
    QxTesting::TemporaryFolder settingsFolder_;
    EtbRoutePaths paths_;
    bool ready_ = false;
    std::string tpiuFunnelName_;
    std::unique_ptr<IpTesting::TpiuModel> tpiu_;
    std::unique_ptr<IpTesting::TraceFunnelModel> tpiuFunnel_;
    std::unique_ptr<IpTesting::DrmModel> drm_;
};

}  // namespace Testing
}  // namespace Corvane2
}  // namespace EvxTrace
