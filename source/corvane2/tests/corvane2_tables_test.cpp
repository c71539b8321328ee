// What a device of each variant registers from its tables: its groups and
// components with their types and parents, the clusters behind them, its
// route keys, characteristics, host names and cross-trigger records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "corvane2_test_device.h"
#include "variant_tables.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using Testing::MakeDevice;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pair;

using XTriggerFields = std::array<int32_t, 7>;

// The array gives the record a comparison and readable output in failures. The order is fixed and
// the expected values below rely on it: {0, 1, 35, 2, 35, 0, 0} is direction 0, function 1, source
// 35, infrastructure type 2 on component 35, trigger index 0 and spare 0.
XTriggerFields Fields(const XTriggerRoute_t& record)
{
    return {record.direction,      record.function,     record.source, record.infraType,
            record.infraComponent, record.triggerIndex, record.spare};
}

// What one variant is expected to register, written out by hand and not read from the tables, so
// that a changed table row is noticed.
struct VariantCase {
    const char* name;
    uint32_t deviceId;
    // The groups with their numbers of components, the Arm group first.
    std::vector<std::pair<const char*, int>> groups;
    // The sum over the groups. For 8D4A it is 12 + 41 + 8 * 2 = 69, and for 1D1A 6 + 24 + 2 = 32,
    // so a change to a group's number has to be made here too.
    int components;
    // The last DSP and Cortex-A15 core.
    const char* lastQ5x;
    const char* lastA15;
    // 0 stands for a variant that has no component of this name, as GetComponentId answers 0 for a
    // name it does not find.
    int32_t bwt21Id;
    // The instance is not the number in the name: ArmTbr_0 has instance 1 in three variants and 0
    // in 1D4A. Host names are matched by this instance.
    int32_t armTbrInstance;
    uint64_t firstXetbBase;
    // Four records per core, DSP and Cortex-A15 together: 4 * (8 + 4) = 48 for 8D4A and 4 * (1 +
    // 1) = 8 for 1D1A.
    std::size_t xtriggerRecords;
    // The last record belongs to the last Cortex-A15 core, whose id is the source. The component
    // behind it is that id plus 89: 4 gives 93, 2 gives 91 and 1 gives 90.
    XTriggerFields lastXTrigger;
};

// The Arm group's name differs between the variants, so the tests take it from the first entry.
// Its size is two components per Cortex-A15 core plus four: 12 for four cores, 8 for two and 6 for
// one.
const VariantCase kCases[] = {
    {"8D4A", kVariant8D4ADeviceId,
     {{"ArmV7a15_CoreBay_0", 12}, {"DebugSS", 41}, {"Q5x1_CoreBay_0", 2}, {"Q5x1_CoreBay_1", 2},
      {"Q5x1_CoreBay_2", 2}, {"Q5x1_CoreBay_3", 2}, {"Q5x1_CoreBay_4", 2}, {"Q5x1_CoreBay_5", 2},
      {"Q5x1_CoreBay_6", 2}, {"Q5x1_CoreBay_7", 2}},
     69, "Q5_7", "Arm7a15_3", 77, 1, 0x027D0000, 48, {1, 15, 4, 1, 93, 7, 0}},
    {"1D4A", kVariant1D4ADeviceId,
     {{"Arm7a15x4_CoreBay_0", 12}, {"DebugSS", 30}, {"Q5x1_CoreBay_0", 2}},
     44, "Q5_0", "Arm7a15_3", 0, 0, 0x027D0000, 20, {1, 15, 4, 1, 93, 7, 0}},
    {"4D2A", kVariant4D2ADeviceId,
     {{"Arm7a15x4_CoreBay_0", 8}, {"DebugSS", 35}, {"Q5x1_CoreBay_0", 2}, {"Q5x1_CoreBay_1", 2},
      {"Q5x1_CoreBay_2", 2}, {"Q5x1_CoreBay_3", 2}},
     51, "Q5_3", "Arm7a15_1", 0, 1, 0x027D0000, 24, {1, 15, 2, 1, 91, 7, 0}},
    {"1D1A", kVariant1D1ADeviceId,
     {{"Arm7a15x1_CoreBay_0", 6}, {"DebugSS", 24}, {"Q5x1_CoreBay_0", 2}},
     32, "Q5_0", "Arm7a15_0", 0, 1, 0x20800000, 8, {1, 15, 1, 1, 90, 7, 0}},
};

// The count is asked for first because GetChildComponents fills an array that the caller provides
// and has to size. An empty group name gives the top level, that is, the groups themselves.
std::vector<std::string> Children(Corvane2Device_t& device, const std::string& group)
{
    std::vector<std::string> names(static_cast<std::size_t>(device.GetNumChildComponents(group)));
    device.GetChildComponents(group, names.data(), static_cast<int>(names.size()));
    return names;
}

TEST(Corvane2Tables, EachVariantRegistersItsGroupsAndComponents)
{
    for (const VariantCase& variant : kCases) {
        SCOPED_TRACE(variant.name);
        auto device = MakeDevice(variant.deviceId);
        std::vector<std::pair<std::string, int>> groups;
        int registered = 0;
        for (const std::string& group : Children(*device, "")) {
            groups.emplace_back(group, device->GetNumChildComponents(group));
            registered += groups.back().second;
        }
        // The matcher compares in order, so the groups must be registered in the sequence of the
        // table above and not just be complete.
        EXPECT_THAT(groups, ElementsAreArray(variant.groups.begin(), variant.groups.end()));
        EXPECT_EQ(registered, variant.components);
        EXPECT_EQ(device->GetComponentType("DebugSS"), ComponentSubSystem);
        EXPECT_EQ(device->GetComponentType("Q5x1_CoreBay_0"), ComponentCoreBay);

        const std::string armGroup = variant.groups.front().first;
        // The parent of the last DSP core is built from the fourth character of its name: "Q5_7"
        // gives '7' and so "Q5x1_CoreBay_7". This holds for core numbers of one digit. With a
        // single core, the rows for the first and the last one are the same.
        const struct {
            const char* name;
            ComponentType_t type;
            std::string parent;
        } rows[] = {
            {"Q5_0", ComponentQ5x, "Q5x1_CoreBay_0"},
            {"Q5_QXETB_0", ComponentTraceBuffer, "Q5x1_CoreBay_0"},
            {variant.lastQ5x, ComponentQ5x, std::string("Q5x1_CoreBay_") + variant.lastQ5x[3]},
            {"Arm7a15_0", ComponentArmv7a, armGroup},
            {variant.lastA15, ComponentArmv7a, armGroup},
            {"ArmStm_0", ComponentStm, armGroup},
            {"ArmCstf_0", ComponentTraceFunnel, armGroup},
            {"ArmAtbRep_0", ComponentTraceReplicator, armGroup},
            {"ArmTbr_0", ComponentTraceBuffer, armGroup},
            {"CSCTI_0", ComponentCsCti, armGroup},
            {"SystemStm", ComponentStm, "DebugSS"},
            {"DebugSSCstf", ComponentTraceFunnel, "DebugSS"},
            {"DebugSSTbr", ComponentTraceBuffer, "DebugSS"},
            {"DRM", ComponentDrm, "DebugSS"},
            {"TPIU", ComponentTpiu, "DebugSS"},
            {"CSDAP", ComponentDap, "DebugSS"},
            {"TapSelD", ComponentTapSel, "DebugSS"},
            {"PLL", ComponentPll, "DebugSS"},
            {"CSCTI_4", ComponentCsCti, "DebugSS"},
            {"BWT0_CFG", ComponentBusWatch, "DebugSS"},
        };
        for (const auto& row : rows) {
            EXPECT_EQ(device->GetComponentType(row.name), row.type) << row.name;
            EXPECT_EQ(device->GetComponentParent(row.name), row.parent) << row.name;
        }
        EXPECT_EQ(device->GetComponentId("BWT21_CFG"), variant.bwt21Id);
        EXPECT_EQ(device->GetComponentEntryByName("ArmTbr_0").instance, variant.armTbrInstance);
        EXPECT_EQ(device->GetComponentEntryByName("Q5_QXETB_0").baseAddress, variant.firstXetbBase);
    }
}

// The clusters together list every row of the component table once, and
// the rows' names are unique.
TEST(Corvane2Tables, ClustersHoldEveryRowOnce)
{
    for (const auto& variant : Testing::kVariants) {
        SCOPED_TRACE(variant.name);
        const VariantTables_t* tables = FindVariantTables(variant.deviceId);
        ASSERT_NE(tables, nullptr);
        // A multiset keeps repeated ids. A component listed in two clusters would appear twice
        // here but once among the rows, and the comparison would fail; a plain set would hide it.
        std::multiset<int32_t> members;
        for (const auto& cluster : *tables->clusterDetails) {
            members.insert(cluster.second.members.begin(), cluster.second.members.end());
        }
        std::multiset<int32_t> rows;
        std::set<std::string> names;
        for (const auto& row : *tables->componentTable) {
            rows.insert(row.first);
            names.insert(row.second.name);
        }
        EXPECT_EQ(members, rows);
        // The set drops repeated names, so two rows with the same name make it smaller than the
        // number of rows. Lookups by name depend on this.
        EXPECT_EQ(names.size(), rows.size());
    }
}

TEST(Corvane2Tables, RouteKeysAndCrossTriggers)
{
    for (const VariantCase& variant : kCases) {
        SCOPED_TRACE(variant.name);
        auto device = MakeDevice(variant.deviceId);
        // A route key says that a pair is declared, not that its route can be made: ArmStm_0 has a
        // key for ETB, although creating that route is refused.
        for (const char* source : {"Q5_0", variant.lastA15, "ArmStm_0", "SystemStm"}) {
            EXPECT_TRUE(device->HasRouteKey(source, "ETB")) << source;
            EXPECT_TRUE(device->HasRouteKey(source, "Vanta Trace")) << source;
            // The comparison checks both directions at once: SystemStm must have the key and the
            // three other sources must not.
            EXPECT_EQ(device->HasRouteKey(source, "Marl V2 Trace"), std::string(source) == "SystemStm") << source;
        }
        for (const char* sink : {"TPIU", "ArmTbr_0", "Q5_QXETB_0"}) {
            EXPECT_FALSE(device->HasRouteKey(sink, "ETB")) << sink;
        }

        std::vector<XTriggerRoute_t> records;
        device->GetXTriggerRoutes(records);
        // A wrong count ends the test before front and back are used, which must not be called on
        // an empty vector.
        ASSERT_EQ(records.size(), variant.xtriggerRecords);
        // The first record is that of the first DSP core, id 35, which is its own infrastructure
        // component.
        EXPECT_EQ(Fields(records.front()), (XTriggerFields{0, 0, 35, 2, 35, 0, 0}));
        EXPECT_EQ(Fields(records.back()), variant.lastXTrigger);
        EXPECT_FALSE(device->IsCtiChannel3Reserved());
    }
    // A block: the DSP cores on their own logic, then the Cortex-A15 cores
    // on the debug subsystem's CTI.
    auto device = MakeDevice(kVariant4D2ADeviceId);
    std::vector<XTriggerRoute_t> records;
    device->GetXTriggerRoutes(records);
    std::vector<XTriggerFields> runningBlock;
    // A block has one record per core, so with the 4 + 2 cores of 4D2A the second block takes the
    // indexes 6 to 11 of 24. The block before it has function 0.
    for (std::size_t index = 6; index < 12; ++index) {
        runningBlock.push_back(Fields(records[index]));
    }
    EXPECT_THAT(runningBlock, ElementsAre(XTriggerFields{0, 1, 35, 2, 35, 0, 0}, XTriggerFields{0, 1, 36, 2, 36, 0, 0},
                                          XTriggerFields{0, 1, 37, 2, 37, 0, 0}, XTriggerFields{0, 1, 38, 2, 38, 0, 0},
                                          XTriggerFields{0, 1, 1, 1, 94, 0, 0}, XTriggerFields{0, 1, 2, 1, 94, 0, 0}));
}

TEST(Corvane2Tables, SystemStmAndDrmCharacteristics)
{
    auto device = MakeDevice(kVariant8D4ADeviceId);
    IDevicePlatform_t::NameList modules;
    device->GetModuleCharacteristics("SystemStm", modules);
    EXPECT_THAT(modules, ElementsAre("MOD_SWMASTER0", "MOD_SWMASTER1", "MOD_SWMASTER2", "MOD_SWMASTER3",
                                     "MOD_SWMASTER4", "MOD_SWMASTER5", "MOD_SWMASTER6", "MOD_SWMASTER7"));
    // Each DSP core has one module with one master id, and the numbers agree: MOD_SWMASTER3 maps
    // "3" to "Q5x CoreBay3 Data". The decoder is given for "*" and is the same in all eight
    // modules.
    for (int n = 0; n < 8; ++n) {
        const std::string module = "MOD_SWMASTER" + std::to_string(n);
        IDevicePlatform_t::NameValueList decoders;
        device->GetModuleMappingValue("SystemStm", module, "masterid.decoder", decoders);
        EXPECT_THAT(decoders, ElementsAre(Pair("*", "StmSwMessageUnit"))) << module;
        IDevicePlatform_t::NameValueList names;
        device->GetModuleMappingValue("SystemStm", module, "masterid.name", names);
        EXPECT_THAT(names, ElementsAre(Pair(std::to_string(n), "Q5x CoreBay" + std::to_string(n) + " Data")))
            << module;
    }

    for (const auto& variant : Testing::kVariants) {
        SCOPED_TRACE(variant.name);
        auto each = MakeDevice(variant.deviceId);
        IDevicePlatform_t::NameList indexes;
        each->GetModuleMapping("DRM", "DRM", indexes);
        // Ends the test when the list is empty, since its first element is read next.
        ASSERT_EQ(indexes.size(), 1u);
        EXPECT_EQ(indexes.front(), "program.pinouts");
        IDevicePlatform_t::NameValueList pinOuts;
        each->GetModuleMappingValue("DRM", "DRM", "program.pinouts", pinOuts);
        // The number of pinouts is not the highest index. Index 20 exists while 12 and 13 do not,
        // so an index must not be taken for a position in this list.
        EXPECT_EQ(pinOuts.size(), 19u);
        std::string value;
        // The flat key spells out the path that the calls above take in steps: module, mapping
        // name and index, joined by "$".
        EXPECT_TRUE(each->LookupComponentCharacteristic("DRM", "MODULE$DRM$MAPPING$program.pinouts$5", value));
        EXPECT_EQ(value, "dsp=3,16,15,14,13,12,11,10,9,8,7,6,5,4;pti=18,17,1");
        EXPECT_TRUE(each->LookupComponentCharacteristic("DRM", "MODULE$DRM$MAPPING$program.pinouts$20", value));
        EXPECT_EQ(value, "tpiu=2,13,12,11,10,9,8,7,6,5,4;pti=18,17,16,15,14");
        for (const char* absent : {"12", "13"}) {
            EXPECT_FALSE(each->LookupComponentCharacteristic(
                "DRM", std::string("MODULE$DRM$MAPPING$program.pinouts$") + absent, value))
                << absent;
        }
        IDevicePlatform_t::NameList stmModules;
        each->GetModuleCharacteristics("SystemStm", stmModules);
        // The first module alone is compared here, as the loop runs over variants with one to
        // eight DSP cores; the full list is checked above for 8D4A.
        EXPECT_EQ(stmModules.front(), "MOD_SWMASTER0");
    }
}

TEST(Corvane2Tables, HostNamesMapOntoComponents)
{
    // Several rows share a processor id and are told apart by base or instance: 0x75809400 is
    // DebugSSTbr with instance 0 and ArmTbr_0 with instance 1. For the TAP, clearing the two
    // lowest bits turns 0x3c000c0B into 0x3c000c08, but 0x3c000c0D into 0x3c000c0C, which no
    // longer matches.
    const struct {
        const char* globalName;
        uint32_t processorId;
        int32_t instance;
        uint64_t baseAddress;
        // An empty name means that the host's component matched nothing on this device, which is
        // answered without an exception.
        const char* local;
    } cases[] = {
        // The host's revision bits differ.
        {"Board/Dsp 2", 0x500199FF, 2, 0, "Q5_2"},
        {"Board/A15 #1", 0x75805400, 1, 0, "Arm7a15_1"},
        // The Arm cluster's STM by its base, whatever its instance; the SoC's
        // STM by instance 0.
        {"Board/Cluster STM", 0x75809800, 3, 0x8005F000, "ArmStm_0"},
        {"Board/STM", 0x75809800, 0, 0, "SystemStm"},
        {"Board/Router 0", 0x75809400, 0, 0, "DebugSSTbr"},
        {"Board/Router 1", 0x75809400, 1, 0, "ArmTbr_0"},
        {"Board/DAP", 0x38000409, 0, 0, "CSDAP"},
        // The JTAG router ignores only the two lowest bits.
        {"Board/TAP", 0x3c000c0B, 0, 0, "TapSelD"},
        {"Board/Other TAP", 0x3c000c0D, 0, 0, ""},
    };
    for (const auto& testCase : cases) {
        // A new device for each row, so that a host name registered earlier cannot already occupy
        // the local component.
        auto device = MakeDevice(kVariant8D4ADeviceId, "Board/SoC");
        device->RegisterGlobalComponent(testCase.globalName, testCase.processorId, testCase.instance,
                                        testCase.baseAddress, 0);
        EXPECT_EQ(device->GetLocalName(testCase.globalName), testCase.local) << testCase.globalName;
    }
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
