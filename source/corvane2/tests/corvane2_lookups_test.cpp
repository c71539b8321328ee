// The device's lookups over its variant's tables, the texts of what they do
// not find, and the targets it finds on a component's trace path.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "corvane2_test_device.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using Testing::kUnknownDeviceId;
using Testing::MakeDevice;
using Testing::MarkerDevice_t;

// Lowercase digits without a prefix or leading zeros, so 0x027E0000 becomes "27e0000". Sixteen
// digits and the terminator need 17 characters, which fit the buffer. The cast matches the
// argument to the format, because uint64_t is not the same type on every platform.
std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// Writes a block as base@page/component/mode, with the base in hexadecimal and the rest in
// decimal: base 0x66000, page 1, component 54 and mode 2 give "66000@1/54/2".
std::string Access(const RegisterAccess_t& block)
{
    return Hex(block.baseAddress) + "@" + std::to_string(block.page) + "/" + std::to_string(block.accessComponentId) +
           "/" + std::to_string(block.accessMode);
}

// The same text answers three questions: the entry of an unknown name, an entry on a device
// without tables, and a detail asked for with a component of another type.
constexpr const char* kNotInTargetDetail = "Internal error : Component ID could not be found in Target Detail";

TEST(Corvane2Lookups, AnswersAndTextsOfAVariantAndOfAnUnknownId)
{
    using Lookup = std::function<std::string(Corvane2Device_t&)>;
    // Every lookup turns its answer into a string, so answers and failure texts share one column
    // and one comparison. GetComponentId differs from the other lookups in how it fails: a name in
    // another case gives 0 and no exception, and it throws when the device has no tables.
    const struct {
        // Describes the row in a failure message and plays no part in the lookup.
        const char* what;
        uint32_t deviceId;
        Lookup lookup;
        // The answer, or the text of the std::runtime_error thrown.
        const char* result;
    } cases[] = {
        {"the database's name in texts", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::string(d.DatabaseName()); }, "corvane2"},
        {"an id by name", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetComponentId("CSCTI_4")); }, "94"},
        {"a name in another case", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetComponentId("Drm")); }, "0"},
        {"a name by id", kVariant8D4ADeviceId, [](Corvane2Device_t& d) { return std::string(d.GetComponentName(57)); },
         "BWT1_CFG"},
        {"an unknown id's name", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::string(d.GetComponentName(100)); },
         "Internal error : Component ID could not be found in the Component Table Map"},
        {"an entry", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) {
             // The entry is held by reference, and the string is built from it while the device is
             // still alive. Three fields in one answer show that the id leads to a single
             // consistent row: name, base and access component.
             const ComponentTableEntry_t& e = d.GetComponentEntry(44);
             return std::string(e.name) + " " + Hex(e.baseAddress) + " " + std::to_string(e.accessComponentId);
         },
         "Q5_QXETB_1 27e0000 36"},
        {"an unknown name's entry", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::string(d.GetComponentEntryByName("Nobody").name); },
         kNotInTargetDetail},
        {"the buffer a core feeds", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetTbrForSourceName("Q5_7")); }, "50"},
        {"the router the STMs feed", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) {
             // The two STMs do not share a buffer: ArmStm_0 leads to id 21 and SystemStm to id 25.
             // Both ids are put in one string so that an exchange of the two would be seen.
             return std::to_string(d.GetTbrForSourceName("ArmStm_0")) + " " +
                    std::to_string(d.GetTbrForSourceName("SystemStm"));
         },
         "21 25"},
        {"a component that feeds nothing", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetTbrForSourceName("TPIU")); },
         "Internal error : Component ID could not be found in Source To TBR Map"},
        {"the replicator outputs of the sinks", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) {
             // One sink is looked up by name and the other by id. Both answers name replicator 31
             // and differ in the port alone: port 1 leads to ArmTbr_0 and port 0 to the TPIU.
             const AtbRepLink_t router = d.GetAtbRepForSinkName("ArmTbr_0");
             const AtbRepLink_t port = d.GetAtbRepForSink(kTpiuId);
             return std::to_string(router.replicatorId) + ":" + std::to_string(router.port) + " " +
                    std::to_string(port.replicatorId) + ":" + std::to_string(port.port);
         },
         "31:1 31:0"},
        {"a sink no replicator feeds", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetAtbRepForSinkName("DebugSSTbr").replicatorId); },
         "Internal error : Component ID could not be found in Sink To ATB Rep Map"},
        {"a DSP core's detail", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) {
             // The first three numbers are the core's own page, access component and mode. Access
             // component 38 is the id of Q5_3 itself, since the DSP cores start at 35. The four
             // adtf fields are gathered into a RegisterAccess_t so that Access can write them like
             // the other blocks.
             const Q5xCoreDetail_t& q5 = d.GetQ5xCoreDetailByName("Q5_3");
             return std::to_string(q5.corePage) + "/" + std::to_string(q5.coreAccessComponentId) + "/" +
                    std::to_string(q5.coreAccessMode) + " " +
                    Access({q5.adtfBase, q5.adtfPage, q5.adtfAccessComponentId, q5.adtfAccessMode});
         },
         "0/38/1 2470000@2/54/3"},
        {"a Cortex-A15 core's detail", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) {
             // The three blocks of a core share page, component and mode and differ in their base.
             // The number at the end is the core's index, which counts from 0 and so is 3 for
             // Arm7a15_3.
             const ArmCoreDetail_t& a15 = d.GetArmCoreDetailByName("Arm7a15_3");
             return Access(a15.coreDebug) + " " + Access(a15.performanceMonitor) + " " + Access(a15.ptm) + " " +
                    std::to_string(a15.coreIndex);
         },
         "66000@1/54/2 67000@1/54/2 6f000@1/54/2 3"},
        {"the export clock's detail", kVariant1D1ADeviceId,
         [](Corvane2Device_t& d) {
             // The text holds page, component and mode, then the base, the range of factors, the
             // default factor and the divider number. In "3-8 3 3" the default factor 3 is also
             // the lowest one allowed.
             const ExportClockDetail_t& pll = d.GetExportClockDetailByName("PLL");
             return std::to_string(pll.page) + "/" + std::to_string(pll.accessComponentId) + "/" +
                    std::to_string(pll.accessMode) + " " + Hex(pll.baseAddress) + " " +
                    std::to_string(pll.lowestFactor) + "-" + std::to_string(pll.highestFactor) + " " +
                    std::to_string(pll.defaultFactor) + " " + std::to_string(pll.pllDividerNumber);
         },
         "2/54/3 2310000 3-8 3 3"},
        {"a detail in another type's table", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetQ5xCoreDetailByName("Arm7a15_0").coreAccessMode); },
         kNotInTargetDetail},
        {"a detail type without a table", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetTargetDetail(TargetTbr).index()); },
         "Internal error : Target Detail could not be found"},
        {"a DSP core's software-master list", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::string(d.GetTargetMapping(TargetSystemStm, 36).back().second); },
         "Q5x CoreBay1 Data"},
        {"a mapping type without a table", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetTargetMapping(TargetCortexA15, 1).size()); },
         "Internal error : m_TargetMappingMap failed to find target_type"},
        {"a component without a list", kVariant8D4ADeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetTargetMapping(TargetDrm, kSystemStmId).size()); },
         "Internal error : m_TargetMappingMap failed to find component_id"},
        {"the system trace's property database", kVariant4D2ADeviceId,
         [](Corvane2Device_t& d) { return d.GetSystemTracePropertyXml(kSystemStmId); }, "EVX_PropertySTM_Fell.xml"},
        {"another component's property database", kVariant4D2ADeviceId,
         [](Corvane2Device_t& d) { return d.GetSystemTracePropertyXml(17); },
         "Internal error : Component ID could not be found in System Trace Property XML"},
        // Without tables.
        {"an id by name, no tables", kUnknownDeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetComponentId("DRM")); },
         "Internal Error : GetComponentId called with uninitialized Component Table Map"},
        {"a name by id, no tables", kUnknownDeviceId,
         [](Corvane2Device_t& d) { return std::string(d.GetComponentName(kDrmId)); },
         "Internal error : Component ID could not be found in the Component Table Map"},
        {"an entry, no tables", kUnknownDeviceId,
         [](Corvane2Device_t& d) { return std::string(d.GetComponentEntry(kDrmId).name); }, kNotInTargetDetail},
        {"a buffer, no tables", kUnknownDeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetTbrForSource(1)); },
         "Internal error : Component ID could not be found in Source To TBR Map"},
        {"a replicator, no tables", kUnknownDeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetAtbRepForSink(kTpiuId).replicatorId); },
         "Internal error : Component ID could not be found in Sink To ATB Rep Map"},
        {"a detail, no tables", kUnknownDeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetArmCoreDetail(1).coreIndex); },
         "Internal error : Target Detail could not be found"},
        {"a mapping, no tables", kUnknownDeviceId,
         [](Corvane2Device_t& d) { return std::to_string(d.GetTargetMapping(TargetDrm, kDrmId).size()); },
         "Internal error : m_TargetMappingMap failed to find target_type"},
        {"a property database, no tables", kUnknownDeviceId,
         [](Corvane2Device_t& d) { return d.GetSystemTracePropertyXml(kSystemStmId); },
         "Internal error : Component ID could not be found in System Trace Property XML"},
    };
    // Rows do not depend on each other, because each has a device of its own. A lookup that
    // answers where a throw is expected fails too, since its answer differs from the text.
    for (const auto& testCase : cases) {
        auto device = MakeDevice(testCase.deviceId);
        std::string result;
        // Just std::runtime_error is turned into a result. A lookup that threw another kind of
        // exception, such as the std::out_of_range of a map's at, would leave the loop and fail
        // the test.
        try {
            result = testCase.lookup(*device);
        } catch (const std::runtime_error& failure) {
            result = failure.what();
        }
        EXPECT_EQ(result, testCase.result) << testCase.what;
    }
}

TEST(Corvane2Lookups, TargetsOnTheTracePath)
{
    // Some wanted types lead to the component itself (Q5_0 for TargetQ5x), some to a component
    // that serves the whole device (TPIU, DRM, CSDAP, PLL), and some to the next stage on the
    // component's own path, where ArmStm_0 and SystemStm end in different buffers. "Requested
    // component could not found" goes with a wanted type that has no answer, and the other text
    // with a failed table lookup.
    const struct {
        const char* component;
        int32_t wantedType;
        // The component whose target is answered, or null for the error.
        const char* target;
        // Compared just for rows without a target. It is empty in the others, where the target's
        // name is checked instead.
        const char* error;
    } cases[] = {
        {"Q5_0", TargetQ5x, "Q5_0", ""},
        {"Q5_0", TargetTpiu, "TPIU", ""},
        {"Arm7a15_2", TargetDrm, "DRM", ""},
        {"SystemStm", TargetDap, "CSDAP", ""},
        {"ArmStm_0", TargetExportClock, "PLL", ""},
        {"Arm7a15_0", TargetFunnel, "ArmCstf_0", ""},
        {"SystemStm", TargetFunnel, "DebugSSCstf", ""},
        {"Q5_0", TargetFunnel, nullptr, "Requested component could not found"},
        {"Arm7a15_0", TargetAtbReplicator, "ArmAtbRep_0", ""},
        {"Arm7a15_0", TargetTbr, "ArmTbr_0", ""},
        {"ArmStm_0", TargetTbr, "ArmTbr_0", ""},
        {"SystemStm", TargetTbr, "DebugSSTbr", ""},
        {"Q5_0", TargetXetb, "Q5_QXETB_0", ""},
        {"Arm7a15_0", TargetCti, nullptr, "Requested component could not found"},
        // A DSP core's buffer has no replicator; a sink feeds no buffer.
        {"Q5_0", TargetAtbReplicator, nullptr, "Component Q5_0 not found in Corvane2 database"},
        {"TPIU", TargetTbr, nullptr, "Component TPIU not found in Corvane2 database"},
        {"Nobody", TargetTpiu, nullptr, "Component Nobody not found in Corvane2 database"},
    };
    for (const auto& testCase : cases) {
        // This device makes a target for every component found here, also for those that the plain
        // device refuses, such as CSDAP. The rows therefore check the search along the path apart
        // from the support for each target type.
        auto device = MakeDevice<MarkerDevice_t>(kVariant8D4ADeviceId);
        std::string error;
        TargetBase_t* target = device->GetTargetForCpu(testCase.component, testCase.wantedType, error);
        const std::string what = std::string(testCase.component) + " " + std::to_string(testCase.wantedType);
        if (testCase.target == nullptr) {
            EXPECT_EQ(target, nullptr) << what;
            EXPECT_EQ(error, testCase.error) << what;
            // A search that fails must do so before any target is made, so that an unsuccessful
            // question leaves nothing behind in the device.
            EXPECT_TRUE(device->created.empty()) << what;
        } else {
            // Ends the test when the target is missing, because its name is read in the next step.
            ASSERT_NE(target, nullptr) << what;
            EXPECT_EQ(target->Name(), testCase.target) << what;
            // Exactly one target may be made. The search goes through the tables by id, so asking
            // Arm7a15_0 for its buffer makes ArmTbr_0 and no target for the funnel or the
            // replicator.
            EXPECT_EQ(device->created, std::vector<std::string>{testCase.target}) << what;
        }
    }

    // The device's own targets: one it makes, and one that cannot be made,
    // answered as the device's GetTarget answers it.
    auto device = MakeDevice(kVariant8D4ADeviceId);
    std::string error;
    TargetBase_t* router = device->GetTargetForCpu("Arm7a15_0", TargetTbr, error);
    ASSERT_NE(router, nullptr) << error;
    EXPECT_EQ(router->Name(), "ArmTbr_0");
    // The path does lead to CSDAP, as the rows above show, but the device has no target for that
    // type. The caller gets the text of the failed creation, not one that says the component was
    // not found.
    EXPECT_EQ(device->GetTargetForCpu("SystemStm", TargetDap, error), nullptr);
    EXPECT_EQ(error, "Unsupported target type");
    auto empty = MakeDevice(Testing::kUnknownDeviceId);
    // Without tables, even a component that asks for itself is not found. The text is the one an
    // unknown name gets; the message about the uninitialized table does not come through.
    EXPECT_EQ(empty->GetTargetForCpu("DRM", TargetDrm, error), nullptr);
    EXPECT_EQ(error, "Component DRM not found in Corvane2 database");
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
