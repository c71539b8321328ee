// What a device of each SoC registers from its tables: its components with
// their types and groups, their route pairs, host names and cross-triggers.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane3_test_device.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using Testing::MakeDevice;

// These two types are given as plain numbers. The Vell2 test expects GetComponentTypeName to
// answer "Unknown" for both, so the registry checks compare the values and not the names.
constexpr ComponentType_t kComputeGroup = static_cast<ComponentType_t>(5);
constexpr ComponentType_t kHtsType = static_cast<ComponentType_t>(38);

// One expected component. An empty parent marks a top-level group, as GetComponentParent answers
// for one.
struct Registered {
    const char* name;
    ComponentType_t type;
    const char* parent;
};

using XTriggerFields = std::array<int32_t, 7>;

// Turns a record into an array, which brings equality and printing in gtest messages. The order
// here is the order of the literals in the tests: {0, 1, 69, 1, 106, 0, 1} is direction 0,
// function 1, source 69, infraType 1, infraComponent 106, triggerIndex 0 and spare 1.
XTriggerFields Fields(const XTriggerConnection_t& record)
{
    return {record.direction,      record.function,     record.source, record.infraType,
            record.infraComponent, record.triggerIndex, record.spare};
}

// GetComponentEntry throws a runtime_error for an id without an entry. Turning that into null lets
// a test sweep a range of ids with gaps; other exceptions still pass through. The address returned
// is that of the device's entry, not of a copy, so callers can compare identity.
const ComponentTableEntry_t* EntryOrNull(const Corvane3Device_t& device, int32_t id)
{
    try {
        return &device.GetComponentEntry(id);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

std::vector<std::string> Children(Corvane3Device_t& device, const std::string& group)
{
    // The callee fills an array owned by the caller, so the count is asked first and the vector is
    // sized to it before its data pointer is handed over.
    std::vector<std::string> names(static_cast<std::size_t>(device.GetNumChildComponents(group)));
    device.GetChildComponents(group, names.data(), static_cast<int>(names.size()));
    return names;
}

// The components of the groups together, the listed components with their
// types and parents, and the components left out.
void ExpectRegistry(Corvane3Device_t& device, const std::vector<const char*>& groups, int total,
                    const std::vector<Registered>& components, const std::vector<const char*>& absent)
{
    // The empty name stands for the root, whose children are the groups. Comparing the count also
    // catches a group the caller did not list.
    EXPECT_EQ(device.GetNumChildComponents(""), static_cast<int>(groups.size()));
    int registered = 0;
    for (const char* group : groups) {
        EXPECT_EQ(device.GetComponentParent(group), "") << group;
        // Adds up the direct children of the groups. The groups themselves are not in the sum, nor
        // is a component without a parent, so the total can be smaller than the number of
        // components in the tables.
        registered += device.GetNumChildComponents(group);
    }
    EXPECT_EQ(registered, total);
    // The list is a sample; components outside it are covered by the total above alone.
    for (const Registered& component : components) {
        EXPECT_EQ(device.GetComponentType(component.name), component.type) << component.name;
        EXPECT_EQ(device.GetComponentParent(component.name), component.parent) << component.name;
    }
    for (const char* name : absent) {
        // An unregistered name is answered with an empty string, not with an error.
        EXPECT_EQ(device.GetLocalName(name), "") << name;
    }
}

// Every core may be traced into either receiver; a trace sink may not.
void ExpectRoutePairs(Corvane3Device_t& device, const std::vector<const char*>& cores)
{
    for (const char* core : cores) {
        EXPECT_TRUE(device.HasRouteKey(core, "ETB")) << core;
        EXPECT_TRUE(device.HasRouteKey(core, "Vanta Trace")) << core;
    }
    EXPECT_FALSE(device.HasRouteKey("Tpiu_0", "ETB"));
    EXPECT_FALSE(device.HasRouteKey("Tpiu_0", "Vanta Trace"));
}

// Checks the number of records, the two at the ends and those with a nonzero spare field. Records
// in between with spare 0 are covered by the count alone. The expected count must not be zero,
// since front and back are read.
void ExpectXTriggers(Corvane3Device_t& device, std::size_t count, const XTriggerFields& first,
                     const XTriggerFields& last, const std::vector<XTriggerFields>& flagged)
{
    std::vector<XTriggerConnection_t> records;
    device.GetXTriggerRoutes(records);
    // Guards front and back below. A failure leaves this helper but not the calling test, which
    // goes on with its next statement.
    ASSERT_EQ(records.size(), count);
    EXPECT_EQ(Fields(records.front()), first);
    EXPECT_EQ(Fields(records.back()), last);
    std::vector<XTriggerFields> withFlag;
    for (const XTriggerConnection_t& record : records) {
        if (record.spare != 0) {
            withFlag.push_back(Fields(record));
        }
    }
    // Compares in record order, so flagged must list its records in that order; an empty list
    // demands that no record has the field set.
    EXPECT_EQ(withFlag, flagged);
    EXPECT_TRUE(device.IsCtiChannel3Reserved());
}

TEST(Corvane3Tables, Vell2)
{
    auto device = MakeDevice(kVell2DeviceId);
    // The five groups hold 139 components together, the groups not counted. Note that Q9x_0 is
    // registered with type ComponentQ8x, and that the R5F cores are split: number 2 is under SOC,
    // number 5 under MCU.
    ExpectRegistry(*device, {"ComputeCluster", "SOC", "MCU", "Q5xSS_0", "Q5xSS_1"}, 139,
                   {
                       {"ComputeCluster", kComputeGroup, ""},
                       {"Q5xSS_1", ComponentSubSystem, ""},
                       {"Armv8a_1", ComponentArmv8a, "ComputeCluster"},
                       {"Q5x_0", ComponentQ5x, "Q5xSS_0"},
                       {"Q5x_1", ComponentQ5x, "Q5xSS_1"},
                       {"Q9x_0", ComponentQ8x, "ComputeCluster"},
                       {"Armv7r5f_2", ComponentArmv7r, "SOC"},
                       {"Armv7r5f_5", ComponentArmv7r, "MCU"},
                       {"Armv7m3_0", ComponentArmv7m, "MCU"},
                       {"SystemStm", ComponentStm, "SOC"},
                       {"DebugCellTbr_3", ComponentTraceBuffer, "Q5xSS_0"},
                       {"DebugCellAtbRep_4", ComponentTraceReplicator, "Q5xSS_1"},
                       {"Tpiu_0", ComponentTpiu, "SOC"},
                       {"CsDap_0", ComponentDap, "SOC"},
                       {"GlobalTimestampCounter", ComponentGtc, "SOC"},
                       {"CsTf_0", ComponentTraceFunnel, "SOC"},
                       {"DebugCellTallyset2_1", ComponentTallySet2, "MCU"},
                       {"CoreBayTallySet_0", ComponentTallySet2, "ComputeCluster"},
                       {"DRM", ComponentDrm, "SOC"},
                       {"Pll_0", ComponentPll, "SOC"},
                       {"CoreBayCsCti_2", ComponentCsCti, "ComputeCluster"},
                       {"DebugCellCsCti_30", ComponentCsCti, "Q5xSS_1"},
                       {"MMU_L2", ComponentBusWatch2, "ComputeCluster"},
                       {"TraceAggregator_5", ComponentTraceAggregator, "MCU"},
                       {"SOC PKTSS Ring Accl.", ComponentRingAccelerator, "SOC"},
                       {"Ostra_0", kHtsType, "SOC"},
                   },
                   {});
    EXPECT_EQ(device->GetComponentTypeName(kComputeGroup), "Unknown");
    EXPECT_EQ(device->GetComponentTypeName(kHtsType), "Unknown");
    ExpectRoutePairs(*device, {"Armv8a_0", "Armv8a_1", "Q5x_0", "Q5x_1", "Q9x_0", "Armv7r5f_0", "Armv7r5f_1",
                               "Armv7r5f_2", "Armv7r5f_3", "Armv7r5f_4", "Armv7r5f_5"});
    // The flagged record, source 69, is neither the first nor the last, so it is found only by the
    // search through all 82 records.
    ExpectXTriggers(*device, 82, {0, 0, 1, 1, 168, 0, 0}, {0, 8, 43, 1, 170, 2, 0}, {{0, 1, 69, 1, 106, 0, 1}});
}

TEST(Corvane3Tables, Vell3)
{
    auto device = MakeDevice(kVell3DeviceId);
    // 66 components, of which one belongs to no cluster.
    ExpectRegistry(*device, {"ComputeCluster", "SOC", "MCU"}, 65,
                   {
                       {"Armv8a_0", ComponentArmv8a, "ComputeCluster"},
                       {"Armv7r5f_1", ComponentArmv7r, "SOC"},
                       {"Armv7r5f_4", ComponentArmv7r, "MCU"},
                       {"DebugCellAtbRep_0", ComponentTraceReplicator, "SOC"},
                       {"DebugCellTallyset2_0", ComponentTallySet2, "SOC"},
                       {"ComputeClusterTallySet_0", ComponentTallySet2, "ComputeCluster"},
                       {"eTraceAggregator_1", ComponentTraceAggregator, "ComputeCluster"},
                       {"TraceAggregator_6", ComponentTraceAggregator, "SOC"},
                       {"MCU_FSS_S0_2", ComponentBusWatch2, "SOC"},
                       {"CoreBayCsCti_12", ComponentCsCti, "MCU"},
                       {"DebugCellTbr_0", ComponentTraceBuffer, "SOC"},
                       {"DebugCellCsCti_0", ComponentCsCti, "SOC"},
                   },
                   {"RingAcc_0", "TraceAggregator_0", "DebugCellTbr_1"});
    // The R5F numbers listed jump from 1 to 4: a core's number is not its position in this list.
    ExpectRoutePairs(*device, {"Armv8a_0", "Armv8a_1", "Armv7r5f_0", "Armv7r5f_1", "Armv7r5f_4", "Armv7r5f_5"});
    // The first and the flagged record are the same as vell2's; the count, 40 against 82, and the
    // last record tell the two SoCs apart.
    ExpectXTriggers(*device, 40, {0, 0, 1, 1, 168, 0, 0}, {0, 6, 2, 1, 169, 7, 0}, {{0, 1, 69, 1, 106, 0, 1}});
}

TEST(Corvane3Tables, Vell1BothRevisions)
{
    // Both revisions have to meet the same expectations; the trace names the id, in decimal, when
    // one of them fails.
    for (uint32_t deviceId : {kVell1DeviceId, kVell1Pg2DeviceId}) {
        SCOPED_TRACE(deviceId);
        auto device = MakeDevice(deviceId);
        ExpectRegistry(*device, {"Compute", "SOC", "MCU", "PSMX"}, 68,
                       {
                           {"Compute", kComputeGroup, ""},
                           {"PSMX", ComponentSubSystem, ""},
                           {"Armv8a_3", ComponentArmv8a, "Compute"},
                           {"Armv7r5f_1", ComponentArmv7r, "MCU"},
                           {"PsmxTallyset2_0", ComponentTallySet2, "PSMX"},
                           {"DebugCellCcCsCti_0", ComponentCsCti, "Compute"},
                           {"DebugCellMainCsCti_4", ComponentCsCti, "SOC"},
                           {"ComputeClusterR5CsCti_1", ComponentCsCti, "MCU"},
                           {"CSI3_TARGET", ComponentBusWatch2, "Compute"},
                           {"TraceAggregator_2", ComponentTraceAggregator, "SOC"},
                           {"MCU PKTSS Ring Accl.", ComponentRingAccelerator, "MCU"},
                       },
                       {"Q5x_0", "Q9x_0"});
        ExpectRoutePairs(*device, {"Armv8a_0", "Armv8a_1", "Armv8a_2", "Armv8a_3", "Armv7r5f_0", "Armv7r5f_1"});
        // The empty list means that no vell1 record may have its spare field set, unlike vell2 and
        // vell3, which have one each.
        ExpectXTriggers(*device, 50, {0, 0, 1, 1, 193, 0, 0}, {0, 6, 4, 1, 196, 7, 0}, {});
    }
}

TEST(Corvane3Tables, Vell1RevisionsDifferOnlyInDatabasesAggregatorsAndSplitGrayMasters)
{
    // Both devices stay alive through the whole test, because addresses taken from one are
    // compared with those of the other.
    auto first = MakeDevice(kVell1DeviceId);
    auto second = MakeDevice(kVell1Pg2DeviceId);
    int entries = 0;
    // Sweeps ids 1 to 299. Comparing pointers demands that both revisions use the very same entry,
    // or that both have none; equal copies would fail.
    for (int32_t id = 1; id < 300; ++id) {
        const ComponentTableEntry_t* entry = EntryOrNull(*first, id);
        EXPECT_EQ(entry, EntryOrNull(*second, id)) << id;
        entries += entry != nullptr ? 1 : 0;
    }
    // Without this count the sweep would also pass if neither device had any entry, null being
    // equal to null. 68 is also the total of the four groups in the test above, so no entry lies
    // outside the range or the groups.
    EXPECT_EQ(entries, 68);
    for (const char* group : {"Compute", "SOC", "MCU", "PSMX"}) {
        // Vectors compare element by element, so the children must come in the same order as well.
        EXPECT_EQ(Children(*first, group), Children(*second, group)) << group;
    }
    // Equal addresses, not equal contents: the revisions share one detail object for the core.
    EXPECT_EQ(&first->GetArmv8aDetail(3), &second->GetArmv8aDetail(3));
    EXPECT_EQ(&first->GetArmv7rDetail(64), &second->GetArmv7rDetail(64));
    EXPECT_EQ(first->GetTbrForSource(252), second->GetTbrForSource(252));
    EXPECT_EQ(first->GetQuirkMasters(), nullptr);
    EXPECT_EQ(second->GetQuirkMasters(), nullptr);

    EXPECT_EQ(first->GetEvxtPropertyXml(70), "EVXT_property_cvn3_system_trace_vell1.xml");
    EXPECT_EQ(second->GetEvxtPropertyXml(70), "EVXT_property_cvn3_system_trace_vell1_pg2.xml");
    // The counterpart to component 70, whose property file differs by revision: for component 100
    // both name the same file.
    EXPECT_EQ(first->GetEvxtPropertyXml(100), second->GetEvxtPropertyXml(100));
    EXPECT_EQ(first->GetTraceAggregatorDetail(251).members,
              (std::vector<int32_t>{208, 209, 210, 211, 212, 213}));
    // The second revision's aggregator has one member more, 265, after the six it shares with the
    // first.
    EXPECT_EQ(second->GetTraceAggregatorDetail(251).members,
              (std::vector<int32_t>{208, 209, 210, 211, 212, 213, 265}));
    // Must hold before the map is read through the pointer in the next check. The second revision
    // answers null, so callers cannot count on a map being there.
    ASSERT_NE(first->GetSplitGrayTimestampMap(), nullptr);
    EXPECT_EQ(first->GetSplitGrayTimestampMap()->size(), 9u);
    EXPECT_EQ(second->GetSplitGrayTimestampMap(), nullptr);
}

TEST(Corvane3Tables, HostNamesMapOntoComponents)
{
    // The device name given here is the prefix of the global names expected at the end of the
    // test.
    auto device = MakeDevice(kVell2DeviceId, "Board/vell2");
    // The host's revision bits differ and its instance does not match: the
    // base address decides.
    device->RegisterGlobalComponent("Board/Q9x", kQ9xProcessorId | 0x2A5, 3, 0x91400000, 0);
    EXPECT_EQ(device->GetLocalName("Board/Q9x"), "Q9x_0");
    // All ten low bits of the id are set and the base address is 0, so neither singles out a core;
    // instance 1 leads to Armv8a_1.
    device->RegisterGlobalComponent("Board/Cortex-A53 #1", kArmv8aProcessorId | 0x3FF, 1, 0, 0);
    EXPECT_EQ(device->GetLocalName("Board/Cortex-A53 #1"), "Armv8a_1");
    device->RegisterGlobalComponent("Board/R5F #2", kArmv7rProcessorId, 2, 0x9D510000, 0);
    EXPECT_EQ(device->GetLocalName("Board/R5F #2"), "Armv7r5f_2");

    // The aggregators were named when they were registered.
    EXPECT_EQ(device->GetGlobalName("TraceAggregator_0"), "Board/vell2/TraceAggregator_0");
    EXPECT_EQ(device->GetGlobalName("TraceAggregator_6"), "Board/vell2/TraceAggregator_6");
    // The reverse lookup: the full global name leads back to the local one.
    EXPECT_EQ(device->GetLocalName("Board/vell2/TraceAggregator_3"), "TraceAggregator_3");
    // No global name was registered for these two, so the local name comes back unchanged, without
    // the device prefix.
    EXPECT_EQ(device->GetGlobalName("SystemStm"), "SystemStm");
    EXPECT_EQ(device->GetGlobalName("Tpiu_0"), "Tpiu_0");
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
