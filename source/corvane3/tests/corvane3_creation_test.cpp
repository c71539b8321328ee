// The device's creation of targets and trace routes: the class made for each
// component and (CPU, receiver) pair, the texts of what is not made, and the
// system-trace master number a probe point or ring accelerator is built
// with.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "corvane3_test_device.h"
#include "target_armv7m.h"
#include "target_armv7r.h"
#include "target_armv8a.h"
#include "target_atbrep.h"
#include "target_bwt2.h"
#include "target_cs_stm_500.h"
#include "target_cscti.h"
#include "target_cstf.h"
#include "target_cv3_export_clock.h"
#include "target_gtc.h"
#include "target_hts.h"
#include "target_pin_manager.h"
#include "target_q5.h"
#include "target_q9.h"
#include "target_ringacc.h"
#include "target_tallyset2.h"
#include "target_tbr.h"
#include "target_tpiu.h"
#include "target_trace_aggr.h"
#include "trace_route_aggr_tbr.h"
#include "trace_route_aggr_vanta.h"
#include "trace_route_armv7m3_itm_tbr.h"
#include "trace_route_armv7m3_itm_vanta.h"
#include "trace_route_armv7r_tbr.h"
#include "trace_route_armv7r_vanta.h"
#include "trace_route_armv8a_tbr.h"
#include "trace_route_armv8a_vanta.h"
#include "trace_route_q5_tbr.h"
#include "trace_route_q5x_vanta.h"
#include "trace_route_q9_tbr.h"
#include "trace_route_q9_vanta.h"
#include "trace_route_stm_tbr.h"
#include "trace_route_stm_vanta.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using Testing::MakeDevice;

// The class of target each component type gets; null for the types that
// get none.
const std::type_info* TargetClassOf(int32_t targetType)
{
    switch (targetType) {
    case TargetQ5x: return &typeid(TargetQ5_t);
    case TargetQ9x: return &typeid(TargetQ9_t);
    case TargetArmv8a: return &typeid(TargetArmV8a_t);
    case TargetArmv7r: return &typeid(TargetArmV7r_t);
    case TargetArmv7m: return &typeid(TargetArmV7m_t);
    case TargetTbr: return &typeid(TargetTbr_t);
    case TargetAtbReplicator: return &typeid(TargetAtbRep_t);
    case TargetTpiu: return &typeid(TargetTpiu_t);
    case TargetStm: return &typeid(TargetCsStm500_t);
    case TargetBusWatchProbe: return &typeid(TargetBwt2_t);
    case TargetGtc: return &typeid(TargetGtc_t);
    case TargetFunnel: return &typeid(TargetCsTf_t);
    case TargetTallySet2: return &typeid(TargetTallyset2_t);
    case TargetPinManager: return &typeid(TargetPinManager_t);
    case TargetExportClockPll: return &typeid(TargetCV3ExportClock_t);
    case TargetCti: return &typeid(TargetCsCti_t);
    case TargetAggregator: return &typeid(TargetTraceAggr_t);
    case TargetRingAccelerator: return &typeid(TargetRingAcc_t);
    case TargetHts: return &typeid(TargetHts_t);
    default: return nullptr;
    }
}

// Every component of vell2, which has one of each kind: its type's class,
// or "Unsupported target type" (the debug access port; no SoC has a JTAG
// router or an export clock component of its own, whose types answer the
// same).
TEST(Corvane3Creation, EachComponentGetsTheTargetOfItsType)
{
    constexpr int32_t kLastComponentId = 300;
    auto device = MakeDevice(kVell2DeviceId);
    std::set<int32_t> types;
    for (int32_t id = 1; id <= kLastComponentId; ++id) {
        const ComponentTableEntry_t* entry = nullptr;
        try {
            entry = &device->GetComponentEntry(id);
        } catch (const std::runtime_error&) {
            continue;
        }
        SCOPED_TRACE(entry->name);
        types.insert(entry->targetType);
        std::string error;
        TargetBase_t* target = device->GetTarget(entry->name, error);
        const std::type_info* expected = TargetClassOf(entry->targetType);
        if (expected == nullptr) {
            EXPECT_EQ(target, nullptr);
            EXPECT_EQ(error, "Unsupported target type");
            continue;
        }
        ASSERT_NE(target, nullptr) << error;
        EXPECT_EQ(typeid(*target), *expected);
    }
    // Every type but the JTAG router and the export clock.
    EXPECT_EQ(types.size(), 20u);
}

TEST(Corvane3Creation, TargetFailuresAndTheSystemStm)
{
    auto device = MakeDevice(kVell2DeviceId);
    std::string error;
    EXPECT_EQ(device->CreateTarget("Nobody", error), nullptr);
    EXPECT_EQ(error,
              "Exception when creating target: Internal error : Component ID could not be found in Target Detail");

    // The STM's target names the device's system STM.
    EXPECT_EQ(device->GetSystemStm(), nullptr);
    TargetBase_t* stm = device->GetTarget("SystemStm", error);
    ASSERT_NE(stm, nullptr) << error;
    EXPECT_EQ(device->GetSystemStm(), stm);
}

// A vell2 device whose trace aggregators have the test's mapping rows:
// TraceAggregator_1 (members EMIF0_INITIATOR, CSI9_TARGET, CSI9_INITIATOR) and
// TraceAggregator_2 (with the ring accelerator 265); the others have none.
class MappedDevice_t : public Corvane3Device_t {
public:
    MappedDevice_t(const std::string& name, Platform_t* platform, int deviceId)
        : Corvane3Device_t(name, platform, deviceId)
    {
        static const TargetMappingTable_t rows = {
            {250,
             {
                 {"MODULE$MOD_BUSWATCH0$MAPPING$masterid.decoder$*", "StpBusWatch2Decoder"},
                 // A name row comes first; only processor rows count.
                 {"MODULE$MOD_BUSWATCH0$MAPPING$masterid.name$7", "EMIF0_INITIATOR"},
                 {"MODULE$MOD_BUSWATCH0$MAPPING$masterid.proc$0x1f", "EMIF0_INITIATOR"},
                 {"MODULE$MOD_BUSWATCH0$MAPPING$masterid.proc$300", "CSI9_TARGET"},
                 {"MODULE$MOD_BUSWATCH0$MAPPING$masterid.proc$x", "CSI9_INITIATOR"},
             }},
            {251,
             {
                 {"MODULE$MOD_PKTSS$MAPPING$masterid.proc$030", "SOC PKTSS Ring Accl."},
             }},
            // Aggregators whose rows name none of their members.
            {249, {}},
            {252, {}},
            {253, {}},
            {254, {}},
            {255, {}},
        };
        UseTargetMapping(TargetAggregator, &rows);
    }
};

TEST(Corvane3Creation, MasterNumbersFromTheAggregatorsProcessorRows)
{
    auto device = MakeDevice<MappedDevice_t>(kVell2DeviceId);
    const struct {
        std::string component;
        bool found;
        int masterId;
    } cases[] = {
        {"EMIF0_INITIATOR", true, 31},
        // Octal with a leading 0.
        {"SOC PKTSS Ring Accl.", true, 24},
        // A number no master has.
        {"CSI9_TARGET", false, 0},
        // No digits.
        {"CSI9_INITIATOR", false, 0},
        // An aggregator whose rows do not name it, a component no aggregator
        // lists, and one the SoC lacks.
        {"DRU0_TARGET", false, 0},
        {"Tpiu_0", false, 0},
        {"Nobody", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        AggregatorMasterInfo_t info{7, 9, "untouched"};
        EXPECT_EQ(device->FindAggregatorMaster(c.component, info), c.found);
        if (c.found) {
            EXPECT_EQ(info.masterId, c.masterId);
            EXPECT_EQ(info.masterName, c.component);
        } else {
            EXPECT_EQ(info.masterId, 9) << "left as it was";
            EXPECT_EQ(info.masterName, "untouched");
        }
        EXPECT_EQ(info.probeDomain, 7);
    }
}

// The SoCs' own processor rows, and vell3, whose aggregators have none: its
// probe points are not built.
TEST(Corvane3Creation, MasterNumbersFromTheSocRows)
{
    const struct {
        int deviceId;
        const char* component;
        int masterId;
    } cases[] = {
        {kVell2DeviceId, "PKT_DDR_0", 105},
        {kVell2DeviceId, "SOC PKTSS Ring Accl.", 24},
        {kVell1DeviceId, "MCU_FSS_S1_3", 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        auto device = MakeDevice(c.deviceId);
        AggregatorMasterInfo_t info{};
        ASSERT_TRUE(device->FindAggregatorMaster(c.component, info));
        EXPECT_EQ(info.masterId, c.masterId);
    }
    auto vell3 = MakeDevice(kVell3DeviceId);
    AggregatorMasterInfo_t info{};
    EXPECT_THROW(vell3->FindAggregatorMaster("PKT_DDR_0", info), std::runtime_error);
    std::string error;
    EXPECT_EQ(vell3->GetTarget("PKT_DDR_0", error), nullptr);
    EXPECT_EQ(error, "Exception when creating target: Internal error : m_TargetMappingMap failed to find target_type");
}

TEST(Corvane3Creation, ProbePointsAndRingAcceleratorsCarryTheirMaster)
{
    auto device = MakeDevice<MappedDevice_t>(kVell2DeviceId);
    std::string error;
    const struct {
        int32_t component;
        int masterId;
        const char* masterName;
    } probes[] = {
        {209, 31, "EMIF0_INITIATOR"},
        // Not found: still built, as no master.
        {210, 0, "Unknown"},
        {199, 0, "Unknown"},
    };
    for (const auto& probe : probes) {
        auto* target = dynamic_cast<TargetBwt2_t*>(device->GetTarget(device->GetComponentName(probe.component), error));
        ASSERT_NE(target, nullptr) << error;
        EXPECT_EQ(target->GetMasterInfo().masterId, probe.masterId) << probe.component;
        EXPECT_EQ(target->GetMasterInfo().masterName, probe.masterName) << probe.component;
        EXPECT_EQ(target->GetMasterInfo().probeDomain, 0) << probe.component;
    }
    auto* ringAccelerator = dynamic_cast<TargetRingAcc_t*>(device->GetTarget("SOC PKTSS Ring Accl.", error));
    ASSERT_NE(ringAccelerator, nullptr) << error;
    EXPECT_EQ(ringAccelerator->GetMasterInfo().masterId, 24);
    auto* otherRingAccelerator = dynamic_cast<TargetRingAcc_t*>(device->GetTarget("MCU PKTSS Ring Accl.", error));
    ASSERT_NE(otherRingAccelerator, nullptr) << error;
    EXPECT_EQ(otherRingAccelerator->GetMasterInfo().masterName, "Unknown");
}

// The route class of each (CPU, receiver) pair, or the text of a route not
// made. The Cortex-R factory's own refusal of another core is a case of the
// routes' construction tests.
TEST(Corvane3Creation, TraceRoutesByCpuAndReceiver)
{
    auto device = MakeDevice(kVell2DeviceId);
    const struct {
        const char* cpu;
        const char* receiver;
        const std::type_info* route;
        const char* error;
    } cases[] = {
        {"Armv8a_0", "ETB", &typeid(TraceRouteArmv8aTbr_t), ""},
        {"Q5x_0", "ETB", &typeid(TraceRouteQ5Tbr_t), ""},
        {"Q9x_0", "ETB", &typeid(TraceRouteQ9Tbr_t), ""},
        {"Armv7r5f_0", "ETB", &typeid(TraceRouteArmv7rTbr_t), ""},
        {"Armv7r5f_0", "Vanta Trace", &typeid(TraceRouteArmv7rVanta_t), ""},
        {"Armv7m3_0", "ETB", &typeid(TraceRouteArmv7mItmTbr_t), ""},
        {"Armv7m3_0", "Vanta Trace", &typeid(TraceRouteArmv7mItmVanta_t), ""},
        {"TraceAggregator_1", "ETB", &typeid(TraceRouteAggrTbr_t), ""},
        {"TraceAggregator_1", "Vanta Trace", &typeid(TraceRouteAggrVanta_t), ""},
        {"Armv8a_0", "Vanta Trace", &typeid(TraceRouteArmv8aVanta_t), ""},
        {"Q5x_0", "Vanta Trace", &typeid(TraceRouteQ5xVanta_t), ""},
        {"Q9x_0", "Vanta Trace", &typeid(TraceRouteQ9Vanta_t), ""},
        {"SystemStm", "Vanta Trace", &typeid(TraceRouteStmVanta_t), ""},
        {"Armv8a_0", "USB", nullptr, "TODO: Add support for USB receiver"},
        {"Q5x_0", "SWO Trace", nullptr, "TODO: Add support for SWO receiver"},
        {"Q9x_0", "Probe", nullptr, "Receiver not supported for ARM CPU trace"},
        // Receiver names are compared exactly.
        {"Armv8a_0", "etb", nullptr, "Receiver not supported for ARM CPU trace"},
        {"Armv7r5f_0", "USB", nullptr, "Receiver not supported for ARM CPU trace"},
        {"Armv7m3_0", "SWO Trace", nullptr, "Receiver not supported for ARM CPU trace"},
        {"SystemStm", "ETB", &typeid(TraceRouteStmTbr_t), ""},
        {"SystemStm", "SWO Trace", nullptr, "SWO Trace not supported for STM CPU trace"},
        {"SystemStm", "USB", nullptr, "TODO: Add support for USB receiver"},
        {"DebugCellTallyset2_0", "ETB", nullptr, ""},
        {"DebugCellTallyset2_0", "Vanta Trace", nullptr, ""},
        {"DebugCellTallyset2_0", "USB", nullptr, "Receiver not supported for TALLYSET2 event trace"},
        {"TraceAggregator_1", "USB", nullptr, "TODO: Add support for USB receiver"},
        {"TraceAggregator_1", "SWO Trace", nullptr, "SWO Trace not supported for AGGR trace"},
        {"Tpiu_0", "ETB", nullptr, "TODO: Add support for ETB receiver"},
        {"Tpiu_0", "Vanta Trace", nullptr, "TODO: Add support for Vanta receiver"},
        {"Tpiu_0", "USB", nullptr, "Receiver not supported for trace"},
        {"Nobody", "ETB", nullptr,
         "Exception when creating trace route: Internal error : Component ID could not be found in Target Detail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cpu) + " " + c.receiver);
        std::string error;
        const std::unique_ptr<TraceRoutePlatform_t> route(device->CreateTraceRoute(c.cpu, c.receiver, error));
        EXPECT_EQ(error, c.error);
        if (c.route == nullptr) {
            EXPECT_EQ(route, nullptr);
        } else {
            ASSERT_NE(route, nullptr);
            EXPECT_EQ(typeid(*route), *c.route);
        }
    }
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
