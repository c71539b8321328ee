// The device's lookups over its SoC's tables, their failures, and the
// targets it finds on a component's trace path.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "corvane3_test_device.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using Testing::kSocs;
using Testing::MakeDevice;
using Testing::MarkerDevice_t;

TEST(Corvane3Lookups, AnswersFromTheSocTables)
{
    // These answers are checked on each SoC in kSocs; the conditional expressions carry the values
    // that differ. A SoC added to kSocs must fit these values or get a condition of its own.
    for (const auto& soc : kSocs) {
        auto device = MakeDevice(soc.deviceId);
        EXPECT_EQ(device->GetComponentId("CsDap_0"), kDapId) << soc.name;
        // An unknown name gives id 0 here and does not throw, unlike GetComponentEntryByName.
        // Callers of GetComponentId have to test for 0 themselves.
        EXPECT_EQ(device->GetComponentId("Q9x_0"), soc.deviceId == kVell2DeviceId ? 43 : 0) << soc.name;
        EXPECT_STREQ(device->GetComponentName(kTpiuId), "Tpiu_0") << soc.name;
        // vell3's one replicator has the id of the second one elsewhere.
        EXPECT_EQ(device->GetAtbRepForSinkName("Tpiu_0").replicatorId, soc.deviceId == kVell3DeviceId ? 84 : 83)
            << soc.name;
        EXPECT_EQ(device->GetAtbRepForSinkName("Tpiu_0").port, 0) << soc.name;
        EXPECT_EQ(device->GetTbrForSourceName("Armv8a_1"), 71) << soc.name;
        EXPECT_EQ(device->GetArmv7mDetailByName("Armv7m3_0").itmBase, 0xE0000000u) << soc.name;
    }

    auto vell2 = MakeDevice(kVell2DeviceId);
    const ComponentTableEntry_t& stm = vell2->GetComponentEntryByName("SystemStm");
    EXPECT_EQ(stm.targetType, TargetStm);
    EXPECT_EQ(stm.baseAddress, 0x9D200000u);
    EXPECT_EQ(vell2->GetComponentEntry(97).page, 2);
    EXPECT_EQ(vell2->GetQ5xDetailByName("Q5x_1").traceBase, 0x1EE01000u);
    EXPECT_EQ(vell2->GetQ9xDetailByName("Q9x_0").blockBase[2], 0x91402000u);
    // The Armv7r PMU is reached through the core itself, the other blocks
    // through the debug access port.
    const ArmCoreDetail_t& r5 = vell2->GetArmv7rDetailByName("Armv7r5f_3");
    EXPECT_EQ(r5.blocks[1].accessComponentId, 66);
    EXPECT_EQ(r5.blocks[1].accessMode, 0);
    EXPECT_EQ(r5.blocks[3].baseAddress, 0x9D51D000u);
    EXPECT_EQ(r5.blocks[3].accessComponentId, kDapId);
    EXPECT_EQ(vell2->GetArmv8aDetailByName("Armv8a_0").blocks[3].baseAddress, 0x90420000u);
    EXPECT_EQ(vell2->GetTraceAggregatorDetailByName("TraceAggregator_1").members,
              (std::vector<int32_t>{209, 210, 211}));
    EXPECT_EQ(vell2->GetEvxtPropertyXmlByName("CoreBayTallySet_0"), "EVXT_property_cvn3_corebay_tallyset2_vell2.xml");
    EXPECT_EQ(vell2->GetEvxtPropertyXmlByName("ComputeClusterTallySet_0"),
              "EVXT_property_cvn3_psmx_tallyset2_vell1.xml");
    // Fatal, since the next lines dereference the pointer. Null is a regular answer for a SoC
    // without such a map, as vell3 shows below.
    ASSERT_NE(vell2->GetSplitGrayTimestampMap(), nullptr);
    EXPECT_EQ(vell2->GetSplitGrayTimestampMap()->size(), 38u);
    EXPECT_EQ(vell2->GetSplitGrayTimestampMap()->begin()->first, 32);
    ASSERT_NE(vell2->GetQuirkMasters(), nullptr);
    EXPECT_EQ(*vell2->GetQuirkMasters(), (DecoderMasterList_t{105, 74, 75, 76, 77, 78}));

    auto vell3 = MakeDevice(kVell3DeviceId);
    EXPECT_EQ(vell3->GetComponentId("eTraceAggregator_0"), 249);
    // vell3 names this aggregator with a leading e, so the plain name is unknown there and gives
    // 0.
    EXPECT_EQ(vell3->GetComponentId("TraceAggregator_0"), 0);
    // The record exists but has no members: the lookup succeeds with an empty list, whereas an id
    // without a record would throw.
    EXPECT_TRUE(vell3->GetTraceAggregatorDetail(255).members.empty());
    EXPECT_EQ(vell3->GetSplitGrayTimestampMap(), nullptr);
    EXPECT_EQ(vell3->GetQuirkMasters(), nullptr);
}

TEST(Corvane3Lookups, MissingKeysThrowTheirTexts)
{
    // Detail lookups fail at two levels with different texts. vell1 has no Q5x details at all, so
    // GetQ5xDetail(41) reports that the Target Detail could not be found; vell2 has Armv8a details
    // but none for id 3, so GetArmv8aDetail(3) reports the component id instead. An unknown name
    // ends in that second text too. Names match by exact case, so "tpiu_0" does not find "Tpiu_0".
    const struct {
        const char* what;
        uint32_t deviceId;
        std::function<void(Corvane3Device_t&)> call;
        const char* message;
    } cases[] = {
        {"an unknown name's entry", kVell2DeviceId, [](Corvane3Device_t& d) { d.GetComponentEntryByName("Nobody"); },
         "Internal error : Component ID could not be found in Target Detail"},
        {"a name differing in case", kVell2DeviceId, [](Corvane3Device_t& d) { d.GetComponentEntryByName("tpiu_0"); },
         "Internal error : Component ID could not be found in Target Detail"},
        {"an unknown id's name", kVell2DeviceId, [](Corvane3Device_t& d) { d.GetComponentName(3); },
         "Internal error : Component ID could not be found in the Component Table Map"},
        {"a detail type the SoC lacks", kVell1DeviceId, [](Corvane3Device_t& d) { d.GetQ5xDetail(41); },
         "Internal error : Target Detail could not be found"},
        {"a core without a detail record", kVell2DeviceId, [](Corvane3Device_t& d) { d.GetArmv8aDetail(3); },
         "Internal error : Component ID could not be found in Target Detail"},
        {"a detail by an unknown name", kVell3DeviceId, [](Corvane3Device_t& d) { d.GetArmv7rDetailByName("R5"); },
         "Internal error : Component ID could not be found in Target Detail"},
        {"a mapping type the SoC lacks", kVell3DeviceId, [](Corvane3Device_t& d) { d.GetTargetMapping(20, 249); },
         "Internal error : m_TargetMappingMap failed to find target_type"},
        {"a source that feeds no router", kVell1DeviceId, [](Corvane3Device_t& d) { d.GetTbrForSource(41); },
         "Internal error : Component ID could not be found in Source To TBR Map"},
        {"a router that no replicator feeds", kVell3DeviceId, [](Corvane3Device_t& d) { d.GetAtbRepForSink(72); },
         "Internal error : Component ID could not be found in Sink To ATB Rep Map"},
        {"a core's property database", kVell2DeviceId, [](Corvane3Device_t& d) { d.GetEvxtPropertyXml(1); },
         "Internal error : Component ID could not be found in EVXT Property XML"},
        {"an aggregator's database on vell3", kVell3DeviceId,
         [](Corvane3Device_t& d) { d.GetEvxtPropertyXmlByName("TraceAggregator_2"); },
         "Internal error : Component ID could not be found in EVXT Property XML"},
        {"a cluster the SoC lacks", kVell1DeviceId, [](Corvane3Device_t& d) { d.AddClusterComponents("X", 22); },
         "Internal Error : Entry missing from cluster detail map"},
    };
    for (const auto& testCase : cases) {
        auto device = MakeDevice(testCase.deviceId);
        // Reaching ADD_FAILURE means the lookup returned normally. Just std::runtime_error and
        // types derived from it are caught; another exception type leaves the test body and
        // googletest reports it as a failure.
        try {
            testCase.call(*device);
            ADD_FAILURE() << testCase.what << ": no exception";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), testCase.message) << testCase.what;
        }
    }
}

TEST(Corvane3Lookups, UnsupportedDeviceIdsAreNamedInHex)
{
    // The id is printed as 32 unsigned bits in lower-case hex without a prefix: -1 becomes
    // ffffffff, and 0x2C301001 becomes 2c301001.
    const std::pair<int, const char*> cases[] = {
        {0x12345678, "Device ID 12345678 is not supported."},
        {-1, "Device ID ffffffff is not supported."},
        {0x2C301001, "Device ID 2c301001 is not supported."},
    };
    for (const auto& [deviceId, message] : cases) {
        try {
            // The constructor itself must throw, so no device exists afterwards and the null
            // second argument plays no part in the expected text.
            Corvane3Device_t device("Cv3", nullptr, deviceId);
            ADD_FAILURE() << message;
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), message);
        }
        // The factory turns the same failure into a null result, so its callers check a pointer
        // instead of catching an exception.
        EXPECT_EQ(Corvane3Device_t::Construct("Cv3", nullptr, deviceId), nullptr);
    }
}

TEST(Corvane3Lookups, ConnectedTargetsFollowTheTracePath)
{
    // A null target marks a case that must fail with the given error. A component that already has
    // the wanted type answers with itself, as Tpiu_0 does for TargetTpiu. Otherwise the answer
    // depends on the component's own path: Armv8a_0 leads to DebugCellAtbRep_0, Q5x_1 to
    // DebugCellAtbRep_4. The "not found in Corvane3 database" text covers an unknown name and also
    // Tpiu_0 when a router is wanted, although Tpiu_0 has an entry in the component table.
    const struct {
        uint32_t deviceId;
        const char* component;
        int32_t wantedType;
        const char* target;
        const char* error;
    } cases[] = {
        {kVell2DeviceId, "Tpiu_0", TargetTpiu, "Tpiu_0", ""},
        {kVell2DeviceId, "Armv8a_0", TargetTpiu, "Tpiu_0", ""},
        {kVell2DeviceId, "Armv8a_0", TargetTbr, "DebugCellTbr_0", ""},
        {kVell2DeviceId, "Armv8a_0", TargetAtbReplicator, "DebugCellAtbRep_0", ""},
        {kVell2DeviceId, "Q5x_1", TargetAtbReplicator, "DebugCellAtbRep_4", ""},
        {kVell2DeviceId, "SystemStm", TargetDap, "CsDap_0", ""},
        {kVell2DeviceId, "Armv7m3_0", TargetGtc, "GlobalTimestampCounter", ""},
        {kVell2DeviceId, "Armv7m3_0", TargetFunnel, "CsTf_0", ""},
        {kVell2DeviceId, "Armv7m3_0", TargetPinManager, "DRM", ""},
        {kVell2DeviceId, "Armv7m3_0", TargetExportClockPll, "Pll_0", ""},
        {kVell2DeviceId, "Armv8a_0", TargetCti, nullptr, "Requested component could not found"},
        {kVell2DeviceId, "Nobody", TargetTpiu, nullptr, "Component Nobody not found in Corvane3 database"},
        {kVell2DeviceId, "Tpiu_0", TargetTbr, nullptr, "Component Tpiu_0 not found in Corvane3 database"},
        // vell3's one router, fed by its one replicator.
        {kVell3DeviceId, "Armv8a_0", TargetAtbReplicator, "DebugCellAtbRep_0", ""},
        {kVell3DeviceId, "Armv8a_0", TargetTbr, "DebugCellTbr_0", ""},
    };
    for (const auto& testCase : cases) {
        // A fresh device for each case, because the created list and the kept targets would
        // otherwise carry over from the case before.
        auto device = MakeDevice<MarkerDevice_t>(testCase.deviceId);
        std::string error;
        TargetBase_t* target = device->GetConnectedTarget(testCase.component, testCase.wantedType, error);
        const std::string what = std::string(testCase.component) + " " + std::to_string(testCase.wantedType);
        if (testCase.target == nullptr) {
            EXPECT_EQ(target, nullptr) << what;
            // A failed search must leave nothing behind: no target may have been made on the way
            // to the error.
            EXPECT_TRUE(device->created.empty()) << what;
        } else {
            ASSERT_NE(target, nullptr) << what;
            EXPECT_EQ(target->Name(), testCase.target) << what;
            // Made once, then kept by the device.
            EXPECT_EQ(device->GetConnectedTarget(testCase.component, testCase.wantedType, error), target) << what;
            // One entry after two calls shows that the second call made no new target, and that no
            // other target was made while the path was followed.
            EXPECT_EQ(device->created, std::vector<std::string>{testCase.target}) << what;
        }
        // On success the string must still be empty after both calls; on failure it must hold
        // exactly the expected reason.
        EXPECT_EQ(error, testCase.error) << what;
    }
}

TEST(Corvane3Lookups, CreationOperationsAnswerNullWithTheirReasons)
{
    auto device = MakeDevice(kVell2DeviceId);
    std::string error;
    // The debug access port is reached, never served by a target.
    EXPECT_EQ(device->GetTarget("CsDap_0", error), nullptr);
    // The same string is passed to each call in this test, so every exact match after the first
    // also shows that the new reason replaced the old one and was not appended to it.
    EXPECT_EQ(error, "Unsupported target type");
    EXPECT_EQ(device->CreateTarget("Nobody", error), nullptr);
    // CreateTarget catches the lookup's exception and returns its text behind a prefix, so a bad
    // name reaches the caller as null and a reason, not as a throw.
    EXPECT_EQ(error,
              "Exception when creating target: Internal error : Component ID could not be found in Target Detail");
    EXPECT_EQ(device->GetReceiver("ETB", "Armv8a_0", error), nullptr);
    // The refusal comes even though Armv8a_0 is a valid component and has a trace path.
    EXPECT_EQ(error, "Receiver is not supported on this device");
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
