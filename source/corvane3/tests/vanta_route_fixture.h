// The routes to the external receiver on a simulated vell2: the cells of the
// trace port (TPIU, funnel, replicator, timestamp counter, export clock, pin
// multiplexer) as models on the debug port's processor, the Cortex-M and
// Cortex-R cores on processors of their own, and the receiver plug-in
// stand-in in a temporary LUMEN_BIN. The device can be told to have no
// target, or a bare TargetBase_t, for a component, so that a route meets a
// missing cell or one of the wrong class, and makes the routes to the
// receiver with the factory the test sets, so that the receiver's
// connection finds them as it finds every route: through the device.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <vector>
#include <memory>
#include <string>
#include <thread>

#include "EmuTgtLinkTesting.h"
#include "VantaRcvrTesting.h"
#include "attachable_property.h"
#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "ip_identity.h"
#include "ip_testing/cell_model.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/gtc_model.h"
#include "ip_testing/partition_model.h"
#include "ip_testing/tpiu_model.h"
#include "property_tree_helpers.h"
#include "qx_testing/eventually.h"
#include "qx_testing/scoped_environment.h"
#include "route_construction.h"
#include "target_tpiu.h"
#include "trace_option_tables.h"
#include "qx_testing/temporary_folder.h"
#include "trace_status_listener.h"
#include "trace_testing/vanta_receiver_install.h"
#include "trace_testing/vanta_receiver_settings.h"

namespace EvxTrace {
namespace Corvane3 {
namespace VantaRouteTesting {

constexpr const char* kDapProcessor = "Vell2/CsDap_0";
constexpr const char* kCortexM = "Armv7m3_0";
constexpr const char* kCortexR = "Armv7r5f_0";
constexpr const char* kTpiu = "Tpiu_0";
constexpr const char* kFunnel = "CsTf_0";
// An aggregator of three bus-traffic monitors.
constexpr const char* kAggregator = "TraceAggregator_1";
constexpr const char* kCoreCti = "DebugCellCsCti_12";
constexpr const char* kTpiuCti = "DebugSsCsCti_0";
// The TPIU's flush input at its CTI, and the Cortex-M core's halt at its.
constexpr uint32_t kTpiuFlushInTrigger = 1;
constexpr uint32_t kCoreHaltTrigger = 0;

// A vell2 device whose listed components are missing (the text is the
// lookup's error) or bare targets of no cell class.
class ScriptedCellDevice : public Corvane3Device_t {
public:
    enum class Cell { Missing, Foreign };

    ScriptedCellDevice() : Corvane3Device_t("Vell2", nullptr, static_cast<int>(kVell2DeviceId)) {}

    TargetBase_t* CreateTarget(const std::string& componentName, std::string& error) override
    {
        const auto scripted = cells.find(componentName);
        if (scripted == cells.end()) {
            return Corvane3Device_t::CreateTarget(componentName, error);
        }
        if (scripted->second == Cell::Missing) {
            error = "No target for " + componentName;
            return nullptr;
        }
        return new TargetBase_t(this, componentName);
    }

    TraceRoutePlatform_t* CreateTraceRoute(const std::string& cpuName, const std::string& receiverName,
                                           std::string& error) override
    {
        if (receiverName == "Vanta Trace" && makeRoute) {
            return makeRoute(this, cpuName, error);
        }
        return Corvane3Device_t::CreateTraceRoute(cpuName, receiverName, error);
    }

    std::map<std::string, Cell> cells;
    std::function<TraceRoutePlatform_t*(DeviceBase_t*, const std::string&, std::string&)> makeRoute;
};

// Every status record the device's routes publish, from any thread.
class StatusRecorder : public TraceStatusListener_t {
public:
    void OnTraceStatusChange(const std::string&, const std::string&, const TraceStatus_t& status) override
    {
        const std::lock_guard<std::mutex> hold(lock_);
        records_.push_back(status);
    }

    std::vector<TraceStatus_t> Records()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return records_;
    }

    void Clear()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        records_.clear();
    }

private:
    std::mutex lock_;
    std::vector<TraceStatus_t> records_;
};

// A core route with its steps reachable from the tests.
template <typename Route>
class OpenCoreRoute : public Route {
public:
    using Route::Route;
    static OpenCoreRoute* Construct(DeviceBase_t* device, const std::string& cpu, std::string& error)
    {
        return ConstructRoute<OpenCoreRoute>(device, cpu, error);
    }
    using Route::_CheckRecordingStatus;
    using Route::_Disable;
    using Route::_DataAvailable;
    using Route::_Enable;
    using Route::_GetDspStreamDecoderInfo;
    using Route::_ReadData;
    using Route::Channel;
    using Route::core;
};

class VantaRouteFixture : public ::testing::Test {
protected:
    VantaRouteFixture()
    {
        VantaRcvrTesting::Reset();
        environment.Set("LUMEN_BIN", libraryFolder.Path().string());
        environment.Set("QX_TRACE_SETTINGS_DIR", settingsFolder.Path().string());
        EXPECT_TRUE(TraceTesting::InstallVantaReceiver(libraryFolder.Path()));
        EXPECT_TRUE(simulated);
        device->SetChannelServer(&statuses);
        device->RegisterGlobalComponent(kDapProcessor, kDapProcessorId, 0, 0, 0);
        device->RegisterGlobalComponent("Vell2/Armv7m3_0", kArmv7mProcessorId, 0, 0, 0);
        device->RegisterGlobalComponent("Vell2/Armv7r5f_0", kArmv7rProcessorId, 0, 0, 0);
        divider.SetWord(0, 15);
        for (uint32_t pad = 0; pad < 26; ++pad) {
            pads.SetWord(4 * pad, 0x00050007);
        }
        // The cross-trigger interfaces of the Cortex-M core's halt and of the
        // TPIU's flush input, made so that the cross-trigger manager finds
        // them; the TPIU flushes on what reaches it.
        std::string error;
        device->GetTarget(kCoreCti, error);
        device->GetTarget(kTpiuCti, error);
        tpiuModel->WireFlushIn(tpiuCtiModel.get(), kTpiuFlushInTrigger);
        for (const char* cpu : {kCortexM, kCortexR, kAggregator}) {
            const std::string name = ReplicatorOf(cpu);
            if (replicatorModels.count(name) == 0) {
                replicatorModels[name] = Attach<IpTesting::AtbReplicatorModel>(name);
            }
        }
    }

    ~VantaRouteFixture() override
    {
        device.reset();
        VantaRcvrTesting::Reset();
    }

    template <typename Model, typename... Arguments>
    std::unique_ptr<Model> Attach(const std::string& component, Arguments&&... arguments)
    {
        const ComponentTableEntry_t& entry = device->GetComponentEntryByName(component);
        return std::make_unique<Model>(kDapProcessor, entry.page, entry.baseAddress,
                                       std::forward<Arguments>(arguments)...);
    }

    // The replicator on the CPU's trace path.
    std::string ReplicatorOf(const std::string& cpu)
    {
        std::string error;
        TargetBase_t* replicator = device->GetConnectedTarget(cpu, TargetAtbReplicator, error);
        return replicator != nullptr ? replicator->Name() : error;
    }

    // Sets the route's "Synchronize with target" and the receiver's data
    // pins as the host does.
    static void SetReceiverSettings(TraceRoutePlatform_t& route, bool synchronize, const char* dataPins = "4")
    {
        TraceTesting::SetReceiverSettings(route, synchronize, dataPins);
    }

    // The device's route to the receiver for the CPU, made by the route's
    // Construct; null when it could not be made.
    template <typename Route>
    Route* MakeRoute(const std::string& cpu)
    {
        device->makeRoute = [](DeviceBase_t* owner, const std::string& name, std::string& error) {
            return Route::Construct(owner, name, error);
        };
        device->AddRouteKey(cpu, "Vanta Trace");
        std::string error;
        auto* route = dynamic_cast<Route*>(device->GetTraceRoute(cpu, "Vanta Trace", error));
        EXPECT_NE(route, nullptr) << error;
        return route;
    }

    template <typename Target>
    Target* Get(const std::string& component)
    {
        std::string error;
        return dynamic_cast<Target*>(device->GetTarget(component, error));
    }

    static TraceStatus_t Status(TraceRoutePlatform_t& route)
    {
        TraceStatus_t record;
        route.GetStatus(record);
        return record;
    }

    // Waits, bounded, until the route's status satisfies the condition.
    template <typename Condition>
    static bool Eventually(TraceRoutePlatform_t& route, Condition condition)
    {
        return QxTesting::Eventually([&] { return condition(Status(route)); });
    }

    // The TPIU's next ATB id, given back at once.
    uint32_t NextAtid()
    {
        uint32_t atid = 0;
        std::string error;
        EXPECT_TRUE(Get<TargetTpiu_t>(kTpiu)->AllocateAtid(atid, error)) << error;
        Get<TargetTpiu_t>(kTpiu)->ReleaseAtid(atid);
        return atid;
    }

    // Whether the TPIU's driver is open: only then can its state be read.
    bool TpiuOpen()
    {
        TpiuFormatterState_t state{};
        std::string error;
        return Get<TargetTpiu_t>(kTpiu)->GetState(state, error);
    }

    // Whether the TPIU's formatter was programmed to flush on its flush
    // input, which it is while the route marks it cross-trigger connected.
    bool FlushesOnFlushIn() const { return (tpiuModel->Word(IpTesting::TpiuModel::kFfcr) & 0x10) != 0; }

    // The processors, reset before any model hangs on them.
    static bool SimulateProcessors()
    {
        bool simulated = true;
        for (const char* processor : {kDapProcessor, "Vell2/Armv7m3_0", "Vell2/Armv7r5f_0"}) {
            const bool byName = processor != std::string(kDapProcessor);
            simulated = EmuTgtLinkTesting::SimulateProcessor(processor, byName, true) &&
                        EmuTgtLinkTesting::Reset(processor) && simulated;
        }
        return simulated;
    }

    struct ReleaseDevice {
        void operator()(Corvane3Device_t* owned) const { owned->Release(); }
    };

    const bool simulated = SimulateProcessors();
    StatusRecorder statuses;
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder libraryFolder;
    QxTesting::TemporaryFolder settingsFolder;
    std::unique_ptr<ScriptedCellDevice, ReleaseDevice> device{new ScriptedCellDevice()};
    std::unique_ptr<IpTesting::TpiuModel> tpiuModel = Attach<IpTesting::TpiuModel>(kTpiu);
    std::unique_ptr<IpTesting::TraceFunnelModel> funnelModel = Attach<IpTesting::TraceFunnelModel>(kFunnel, 8);
    std::unique_ptr<IpTesting::CrossTriggerModel> coreCtiModel = Attach<IpTesting::CrossTriggerModel>(kCoreCti);
    std::unique_ptr<IpTesting::CrossTriggerModel> tpiuCtiModel = Attach<IpTesting::CrossTriggerModel>(kTpiuCti);
    std::unique_ptr<IpTesting::GtcModel> gtcModel = Attach<IpTesting::GtcModel>("GlobalTimestampCounter");
    // The export clock's divider (factor 16) and the pads of the pin
    // multiplexer, with their partitions.
    IpTesting::CellModel divider{kDapProcessor, 2, 0x68208C, 4};
    IpTesting::PartitionModel clockPartition{kDapProcessor, 2, 0x682010, kPll2UnlockValues[0], kPll2UnlockValues[1]};
    IpTesting::CellModel pads{kDapProcessor, 2, 0x11C158, 26 * 4};
    IpTesting::PartitionModel padPartition{kDapProcessor, 2, 0x11D008, kLock7UnlockValues[0], kLock7UnlockValues[1]};
    std::map<std::string, std::unique_ptr<IpTesting::AtbReplicatorModel>> replicatorModels;
};

}  // namespace VantaRouteTesting
}  // namespace Corvane3
}  // namespace EvxTrace
