// The microcontroller platform's devices: as the session sees them, from the
// library loaded by name (which part each id selects, what the device
// registers, the core's characteristics), and built in the test program for
// the lookups and the creation texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "brisk_test_device.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/platform_log_capture.h"
#include "soc_registration.h"
#include "target_armv7m.h"
#include "target_swo.h"
#include "target_tpiu.h"

namespace EvxTrace {
namespace Brisk {
namespace {

using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAreArray;
using QxTesting::ChildRequire;
using SocTesting::GetDevice_t;

// Both the fixture and the child process of BriskPlatformLog bind to the library through this
// name. The tests from BriskLookups on construct BriskDevice_t directly and do not use it.
constexpr const char* kLibrary = "qx_evxt_brisk";

// One part's table set as the device registers it.
struct PartCase {
    // Only labels failures; no lookup depends on it.
    const char* kind;
    uint32_t deviceId;
    const char* core;
    // Compared without regard to order. Each name here and in mcuChildren also needs an entry in
    // kTypes, which the registration test reads with at().
    std::vector<std::string> socChildren;
    // Every name here other than the core must yield a target from GetTarget, or
    // TheTraceOutputUnitsGetTheirTargets fails.
    std::vector<std::string> mcuChildren;
    // The core's exceptions and one of their names.
    int exceptions;
    // An exception number counted from 1, not an index. A1 uses 16, the first after the fifteen
    // system exceptions; the other rows use their last number, so they pin the name at the end of
    // the table.
    int spotNumber;
    const char* spotName;
};

// A1 and A2 expect the same components and exception count, so their rows differ in id and in the
// exception spot checked. B is the only row with Tpiu_0, and only A1, A2 and B have TapSelC. Three
// tests loop over these rows, so a new row has to satisfy all of them.
const PartCase kParts[] = {
    {"A1", kBriskKindA1DeviceId, "Armv7m3_0", {"CsDap_0", "TapSelC"}, {"Armv7m3_0", "Swo_0"}, 49, 16,
     "GPIO Edge Detect"},
    {"A2", kBriskKindA2DeviceId, "Armv7m3_0", {"CsDap_0", "TapSelC"}, {"Armv7m3_0", "Swo_0"}, 49, 49,
     "Random Num Gen"},
    {"B", kBriskKindBDeviceId, "Armv7m4_0", {"CsDap_0", "TapSelC"}, {"Armv7m4_0", "Tpiu_0", "Swo_0"}, 53, 53,
     "Battery Monitor"},
    {"C1", kBriskKindC1DeviceId, "Armv7m4_0", {"CsDap_0"}, {"Armv7m4_0", "Swo_0"}, 56, 56, "PORT6"},
    {"C2", kBriskKindC2DeviceId, "Armv7m4_0", {"CsDap_0"}, {"Armv7m4_0", "Swo_0"}, 57, 57, "LCD_F"},
    {"D", kBriskGenericDeviceId, "Armv7m4_0", {"CsDap_0"}, {"Armv7m4_0", "Swo_0"}, 126, 126, "I2C6"},
};

// Both core names share one component type. A name missing here makes at() throw, which fails the
// test instead of comparing against a default type.
const std::map<std::string, ComponentType_t> kTypes = {
    {"CsDap_0", ComponentDap},     {"TapSelC", ComponentTapSel}, {"Armv7m3_0", ComponentArmv7m},
    {"Armv7m4_0", ComponentArmv7m}, {"Tpiu_0", ComponentTpiu},   {"Swo_0", ComponentSerialWireOutput},
};

// Asks for the count first, then lets the device fill a buffer of that size. An empty parent name
// lists the top level, where the subsystems are.
std::vector<std::string> Children(IDevicePlatform_t& device, const std::string& parent)
{
    // The vector is built with that many empty strings, not merely reserved: the device writes
    // into existing elements, and size() is passed on as the capacity.
    std::vector<std::string> names(static_cast<std::size_t>(device.GetNumChildComponents(parent)));
    device.GetChildComponents(parent, names.data(), static_cast<int>(names.size()));
    return names;
}

class BriskPlatform : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        getDevice_ = SocTesting::BindGetDevice(kLibrary, error);
        // A fatal failure in SetUp keeps the test body from running, so Get never calls through a
        // null function pointer.
        ASSERT_NE(getDevice_, nullptr) << error;
    }

    // Gives a null pointer for an id the library does not support, so callers check before they
    // dereference.
    SocTesting::DevicePtr<IDevicePlatform_t> Get(uint32_t deviceId)
    {
        // The entry point takes an int, so an id with its top bit set arrives negative: 0xFFFFFFFF
        // is passed as -1.
        return SocTesting::DevicePtr<IDevicePlatform_t>(getDevice_("Board/MCU", static_cast<int>(deviceId)));
    }

    GetDevice_t getDevice_ = nullptr;
};

// Each part's code selects its tables whatever the version field; the
// generic id only in full.
TEST_F(BriskPlatform, EachPartRegistersItsComponentsUnderSocAndMcu)
{
    for (const PartCase& part : kParts) {
        const bool generic = part.deviceId == kBriskGenericDeviceId;
        // The generic part runs once, with version 0xF; the others run with four versions. 0x7 is
        // the highest version that leaves the id positive as an int, and 0xF sets the sign bit.
        for (uint32_t version : generic ? std::vector<uint32_t>{0xF} : std::vector<uint32_t>{0x0, 0x1, 0x7, 0xF}) {
            // The shift binds tighter than the or, so version 0x7 contributes 0x70000000. The
            // part's own version has to be masked off first, or its bits would mix with the one
            // under test.
            const uint32_t deviceId = (part.deviceId & kBriskDeviceCodeMask) | version << 28;
            SCOPED_TRACE(::testing::Message() << part.kind << " " << std::hex << deviceId);
            auto device = Get(deviceId);
            ASSERT_NE(device, nullptr);
            // The cast back to unsigned undoes the sign that version 0xF gives the id.
            EXPECT_EQ(static_cast<uint32_t>(device->GetDeviceId()), deviceId);
            // Order matters here, unlike for the children below: MCU has to be listed before SOC.
            EXPECT_THAT(Children(*device, ""), ElementsAreArray({"MCU", "SOC"}));
            EXPECT_THAT(Children(*device, "SOC"), UnorderedElementsAreArray(part.socChildren));
            EXPECT_THAT(Children(*device, "MCU"), UnorderedElementsAreArray(part.mcuChildren));
            for (const char* subsystem : {"SOC", "MCU"}) {
                EXPECT_EQ(device->GetComponentType(subsystem), ComponentSubSystem);
                EXPECT_EQ(device->GetComponentParent(subsystem), "");
            }
            // The pairs hold pointers so that the vectors are not copied; the vectors belong to
            // kParts and outlive the loop.
            for (const auto& [parent, children] : {std::make_pair("SOC", &part.socChildren),
                                                   std::make_pair("MCU", &part.mcuChildren)}) {
                for (const std::string& child : *children) {
                    EXPECT_EQ(device->GetComponentType(child), kTypes.at(child)) << child;
                    EXPECT_EQ(device->GetComponentParent(child), parent) << child;
                }
            }
        }
    }
    // Swo_0 is registered with this type, yet the text for the type is "Unknown". The temporary
    // device lives until the end of the statement, long enough for the comparison.
    EXPECT_EQ(Get(kBriskGenericDeviceId)->GetComponentTypeName(ComponentSerialWireOutput), "Unknown");
}

// Every part's serial-wire output unit and set B's trace port get their
// targets from the library; they describe their component.
TEST_F(BriskPlatform, TheTraceOutputUnitsGetTheirTargets)
{
    for (const PartCase& part : kParts) {
        auto device = Get(part.deviceId);
        ASSERT_NE(device, nullptr) << part.kind;
        for (const std::string& component : part.mcuChildren) {
            // The core is skipped because this test covers the output units; BriskCreation creates
            // a core target.
            if (component == part.core) {
                continue;
            }
            std::string error;
            // The test does not take ownership of this pointer, unlike the results of CreateTarget
            // below, which go into unique_ptr.
            TargetBase_t* target = device->GetTarget(component, error);
            ASSERT_NE(target, nullptr) << part.kind << " " << component << ": " << error;
            CpuInfo_t info;
            target->GetCpuInfo(info);
            // The target reports the bare component name, without the "Board/MCU" name the device
            // was created with.
            EXPECT_EQ(info.name, component) << part.kind;
            EXPECT_EQ(info.family, CPU_FAMILY_ARM) << part.kind << " " << component;
        }
    }
}

TEST_F(BriskPlatform, AnIdOfNoPartGetsNoDevice)
{
    // Includes both extremes, zero and all ones, and values that turn negative in Get's cast.
    for (uint32_t deviceId : {0x00F0F0F0u, 0xF0F0F0F1u, 0x0BB4602Fu, 0x0BB4102Eu, 0x0C301001u, 0u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Get(deviceId), nullptr) << std::hex << deviceId;
    }
}

// The host's processors map onto the core, the debug access port and the
// JTAG router by their kind ids under the masks; the subsystems match none.
TEST_F(BriskPlatform, TheHostsProcessorsMapByKindIdUnderTheMasks)
{
    // The core and the access port still match with bits 0 to 9 all set, while bit 10 breaks the
    // match. The router is stricter: 3 in the low bits maps and 4 does not. An empty component
    // means that no local name is found.
    const struct {
        const char* processor;
        uint32_t processorId;
        const char* component;
    } rows[] = {
        {"Board/M4", kArmv7mProcessorId | 0x3FF, "Armv7m4_0"},
        {"Board/DAP", kDapProcessorId | 0x3FF, "CsDap_0"},
        {"Board/JtagRouter+4", kJtagRouterProcessorId | 4, ""},
        {"Board/JtagRouter", kJtagRouterProcessorId | 3, "TapSelC"},
        {"Board/Other", kArmv7mProcessorId + (1u << 10), ""},
    };
    // Part B is the only one in kParts with Armv7m4_0, CsDap_0 and TapSelC together, so one device
    // can serve all the rows.
    auto device = Get(kBriskKindBDeviceId);
    ASSERT_NE(device, nullptr);
    for (const auto& row : rows) {
        // Registrations accumulate on the one device, so the rejected router entry is already
        // present when the accepted one is registered.
        device->RegisterGlobalComponent(row.processor, row.processorId, 0, 0, 0);
        EXPECT_EQ(device->GetLocalName(row.processor), row.component) << row.processor;
    }
}

// The core's characteristics, by sub-key (they are kept in text order).
TEST_F(BriskPlatform, TheCoreCarriesItsItmDecodeUnitsAndExceptionNames)
{
    // Exception n is at index n - 1, from Reset at 1 to SysTick at 15. Reserved numbers are
    // expected to be present under the name "Reserved", not to be left out.
    const char* kSystemExceptions[] = {"Reset",    "NMI",    "HardFault", "MemManage",     "BusFault",
                                       "UsageFault", "Reserved", "Reserved", "Reserved",      "Reserved",
                                       "SVCall",   "Debug Monitor", "Reserved", "PendSV", "SysTick"};
    for (const PartCase& part : kParts) {
        SCOPED_TRACE(part.kind);
        auto device = Get(part.deviceId);
        ASSERT_NE(device, nullptr);
        IDevicePlatform_t::NameValueList decoders;
        device->GetModuleMappingValue(part.core, "MOD_ITM", "masterid.decoder", decoders);
        EXPECT_THAT(decoders, UnorderedElementsAreArray(IDevicePlatform_t::NameValueList{
                                  {"1", "WatchEventDecodeUnit"}, {"2", "SwStimulusDecodeUnit"}}));

        IDevicePlatform_t::NameValueList list;
        // Here the module name and the sub-key are the same text.
        device->GetModuleMappingValue(part.core, "MOD_EXCEPTIONMAP", "MOD_EXCEPTIONMAP", list);
        // Text order puts "10" before "2", so names are looked up by number through a map rather
        // than by position in the list.
        const std::map<std::string, std::string> exceptions(list.begin(), list.end());
        EXPECT_EQ(list.size(), static_cast<std::size_t>(part.exceptions));
        // The map drops repeated keys, so a smaller map would reveal an exception number that was
        // registered twice.
        EXPECT_EQ(exceptions.size(), list.size());
        for (int n = 1; n <= 15; ++n) {
            // A missing number compares as an empty string, which reports a mismatch for that
            // number instead of throwing out of the loop.
            EXPECT_EQ(exceptions.count(std::to_string(n)) ? exceptions.at(std::to_string(n)) : "",
                      kSystemExceptions[n - 1])
                << n;
        }
        // The count doubles as the highest number: for B, "53" has to exist and "54" must not.
        EXPECT_EQ(exceptions.count(std::to_string(part.exceptions)), 1u) << "the last";
        EXPECT_EQ(exceptions.count(std::to_string(part.exceptions + 1)), 0u) << "no more";
        EXPECT_EQ(exceptions.count(std::to_string(part.spotNumber)) ? exceptions.at(std::to_string(part.spotNumber))
                                                                    : "",
                  part.spotName);
    }
}

TEST(BriskPlatformLog, AnIdOfNoPartIsLoggedWithItsHexadecimalText)
{
    // Checks in the child go through ChildRequire, since a gtest failure recorded there would stay
    // in the child's memory.
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        std::string error;
        const GetDevice_t getDevice = SocTesting::BindGetDevice(kLibrary, error);
        ChildRequire(getDevice != nullptr, error);
        // The id is logged in lower case without prefix or leading zeros, so 0x00F0F0F0 appears as
        // f0f0f0.
        ChildRequire(getDevice("Board/MCU", 0x00F0F0F0) == nullptr, "no device");
        // The text ends with its own full stop, before the logger's.
        ChildRequire(QxTesting::LogShows(logFile, "Device ID f0f0f0 is not supported."), "the id logged");
    });
}

// ---------------------------------------------------------------------------
// Devices built in the test program

// A lookup's answer, or its error text.
std::string Answer(const std::function<std::string()>& lookup)
{
    // Only runtime_error becomes an answer. Any other exception, such as out_of_range from a map's
    // at(), escapes and fails the test.
    try {
        return lookup();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

std::string Entry(const ComponentTableEntry_t& entry)
{
    char text[96];
    // The label "spare" stands for accessMode. The cast makes the address match %llx whatever the
    // width of the field.
    std::snprintf(text, sizeof text, "%s type %d base 0x%llx access %d spare %d", entry.name, entry.targetType,
                  static_cast<unsigned long long>(entry.baseAddress), entry.accessComponentId, entry.accessMode);
    return text;
}

// The number of characteristics of a component of a target type.
std::function<std::string(const BriskDevice_t&)> MappingSize(int32_t targetType, int32_t id)
{
    // Captures by value, because the returned function outlives the parameters. For the generic
    // part's core the size is 128, which equals the 126 exception names plus the two decode units
    // expected above.
    return [=](const BriskDevice_t& device) { return std::to_string(device.GetTargetMapping(targetType, id).size()); };
}

TEST(BriskLookups, AnswerFromThePartsTablesOrThrowTheirTexts)
{
    const std::string notInDetail = "Internal error : Component ID could not be found in Target Detail";
    using Call = std::function<std::string(const BriskDevice_t&)>;
    // A missing name is answered in two ways: GetComponentId gives 0, while the entry and detail
    // lookups throw. On A1, Tpiu_0 therefore yields "0" in one row and notInDetail in another.
    // Names are case-sensitive, so swo_0 is not Swo_0.
    const struct {
        uint32_t deviceId;
        const char* what;
        // Takes the device by const reference, so a row can only use const lookups.
        Call call;
        std::string answer;
    } rows[] = {
        {kBriskKindBDeviceId, "id of Tpiu_0", [](auto& d) { return std::to_string(d.GetComponentId("Tpiu_0")); }, "4"},
        {kBriskKindA1DeviceId, "id of Tpiu_0", [](auto& d) { return std::to_string(d.GetComponentId("Tpiu_0")); },
         "0"},
        {kBriskKindC1DeviceId, "id of Tpiu_0", [](auto& d) { return std::to_string(d.GetComponentId("Tpiu_0")); },
         "0"},
        {kBriskGenericDeviceId, "id of swo_0", [](auto& d) { return std::to_string(d.GetComponentId("swo_0")); },
         "0"},
        {kBriskKindA1DeviceId, "entry of Tpiu_0", [](auto& d) { return Entry(d.GetComponentEntryByName("Tpiu_0")); },
         notInDetail},
        {kBriskGenericDeviceId, "entry of swo_0", [](auto& d) { return Entry(d.GetComponentEntryByName("swo_0")); },
         notInDetail},
        {kBriskKindBDeviceId, "entry of Tpiu_0", [](auto& d) { return Entry(d.GetComponentEntryByName("Tpiu_0")); },
         "Tpiu_0 type 2 base 0xe0040000 access 2 spare 2"},
        {kBriskKindA2DeviceId, "entry 5", [](auto& d) { return Entry(d.GetComponentEntry(5)); },
         "TapSelC type 5 base 0x0 access 5 spare 0"},
        {kBriskKindBDeviceId, "name of 4", [](auto& d) { return std::string(d.GetComponentName(4)); }, "Tpiu_0"},
        {kBriskKindBDeviceId, "name of 7", [](auto& d) { return std::string(d.GetComponentName(7)); },
         "Internal error : Component ID could not be found in the Component Table Map"},
        {kBriskKindA1DeviceId, "SWO of Armv7m3_0",
         [](auto& d) { return std::to_string(d.GetSwoForSourceName("Armv7m3_0")); }, "3"},
        {kBriskKindA1DeviceId, "SWO of Swo_0", [](auto& d) { return std::to_string(d.GetSwoForSourceName("Swo_0")); },
         "Internal error : Component ID could not be found in Source To SWO Map"},
        {kBriskKindC2DeviceId, "detail of Armv7m4_0",
         [](auto& d) {
             const Armv7mDetail_t& detail = d.GetArmv7mDetailByName("Armv7m4_0");
             char text[96];
             // Six fields are joined into one text so that a single row checks them all. The
             // core's component id differs between parts: 1 here on C2, 6 on A1.
             std::snprintf(text, sizeof text, "%d 0x%x 0x%x 0x%x %d %d", detail.coreComponentId, detail.dwtBase,
                           detail.fpbBase, detail.itmBase, detail.memPage, detail.memAccessComponentId);
             return std::string(text);
         },
         "1 0xe0001000 0xe0002000 0xe0000000 0 2"},
        {kBriskKindA1DeviceId, "detail of Armv7m3_0",
         [](auto& d) { return std::to_string(d.GetArmv7mDetailByName("Armv7m3_0").coreComponentId); }, "6"},
        {kBriskKindA1DeviceId, "detail of Swo_0",
         [](auto& d) { return std::to_string(d.GetArmv7mDetailByName("Swo_0").coreComponentId); }, notInDetail},
        {kBriskKindBDeviceId, "detail table 2", [](auto& d) { return std::to_string(d.GetTargetDetail(2).size()); },
         "Internal error : Target Detail could not be found"},
        {kBriskGenericDeviceId, "mapping (1, 1)", MappingSize(1, 1), "128"},
        {kBriskGenericDeviceId, "mapping (2, 1)", MappingSize(2, 1),
         "Internal error : m_TargetMappingMap failed to find target_type"},
        {kBriskGenericDeviceId, "mapping (1, 3)", MappingSize(1, 3),
         "Internal error : m_TargetMappingMap failed to find component_id"},
    };
    for (const auto& row : rows) {
        // Each row gets a new device, so no lookup can depend on what an earlier one did.
        auto device = Testing::MakeDevice(row.deviceId);
        EXPECT_EQ(Answer([&] { return row.call(*device); }), row.answer) << std::hex << row.deviceId << " " << row.what;
    }
    EXPECT_EQ(std::string(Testing::MakeDevice(kBriskGenericDeviceId)->DatabaseName()), "BRISK");
    // Direct construction throws for the id for which the library returns a null device.
    EXPECT_THROW(Testing::MakeDevice(0x00F0F0F0), std::runtime_error);
}

TEST(BriskCreation, TheCoreGetsItsTargetAndItsRouteKeyOthersTheirTexts)
{
    auto partA = Testing::MakeDevice(kBriskKindA1DeviceId);
    std::string error;
    // The caller owns what CreateTarget returns. Each target is declared after its device, so it
    // is destroyed before the device.
    std::unique_ptr<TargetBase_t> core(partA->CreateTarget("Armv7m3_0", error));
    // The cast gives null both for a missing target and for one of another class, so one check
    // covers both.
    EXPECT_NE(dynamic_cast<TargetArmV7m_t*>(core.get()), nullptr) << error;
    std::unique_ptr<TargetBase_t> swo(partA->CreateTarget("Swo_0", error));
    EXPECT_NE(dynamic_cast<TargetSwo_t*>(swo.get()), nullptr) << error;
    // Part A1 has no Tpiu_0, so the trace port's target needs a device of part B.
    auto partB = Testing::MakeDevice(kBriskKindBDeviceId);
    std::unique_ptr<TargetBase_t> tpiu(partB->CreateTarget("Tpiu_0", error));
    EXPECT_NE(dynamic_cast<TargetTpiu_t*>(tpiu.get()), nullptr) << error;
    // The key exists only for the pairing of the core with "SWO Trace"; neither another receiver
    // nor the output unit has it.
    EXPECT_TRUE(partA->HasRouteKey("Armv7m3_0", "SWO Trace"));
    EXPECT_FALSE(partA->HasRouteKey("Armv7m3_0", "ETB"));
    EXPECT_FALSE(partA->HasRouteKey("Swo_0", "SWO Trace"));

    // Two kinds of failure: the first two components exist but their types have no target, while
    // Tpiu_0 is absent from A1. The text thrown by that lookup comes back in error behind a
    // prefix, and no exception leaves CreateTarget.
    const struct {
        const char* component;
        const char* error;
    } targets[] = {
        {"CsDap_0", "Unsupported target type"},
        {"TapSelC", "Unsupported target type"},
        {"Tpiu_0", "Exception when creating target: Internal error : Component ID could not be found in Target Detail"},
    };
    for (const auto& row : targets) {
        // Cleared so that a text left by the previous row cannot satisfy the check.
        error.clear();
        EXPECT_EQ(partA->CreateTarget(row.component, error), nullptr) << row.component;
        EXPECT_EQ(error, row.error) << row.component;
    }

    // The component is considered as well as the receiver: "ETB" gives a different text for Swo_0,
    // for the core and for the absent Tpiu_0. Receiver names are case-sensitive, so "swo trace" is
    // refused for the core although it has a key for "SWO Trace".
    const struct {
        const char* cpu;
        const char* receiver;
        const char* error;
    } routes[] = {
        {"Swo_0", "ETB", "TODO: Add support for ETB receiver"},
        {"Swo_0", "Vanta Trace", "TODO: Add support for Vanta receiver"},
        {"Swo_0", "SWO Trace", "Receiver not supported for trace"},
        {"Armv7m3_0", "ETB", "Receiver not supported for ARM CPU trace"},
        {"Armv7m3_0", "swo trace", "Receiver not supported for ARM CPU trace"},
        {"Tpiu_0", "ETB",
         "Exception when creating trace route: Internal error : Component ID could not be found in Target Detail"},
    };
    for (const auto& row : routes) {
        error.clear();
        EXPECT_EQ(partA->CreateTraceRoute(row.cpu, row.receiver, error), nullptr) << row.cpu << " " << row.receiver;
        EXPECT_EQ(error, row.error) << row.cpu << " " << row.receiver;
    }
    for (const char* receiver : {"ETB", "Vanta Trace", "swo trace"}) {
        error.clear();
        EXPECT_EQ(partA->CreateReceiver(receiver, "Armv7m3_0", error), nullptr);
        EXPECT_EQ(error, "Receiver is not supported on this device") << receiver;
    }
}

// A component registered twice is logged, and the device stays as it was.
TEST(BriskCreation, AComponentThatCannotBeRegisteredIsLogged)
{
    // The using declarations make add_component callable from the test and inherit the device's
    // constructors.
    class OpenDevice : public BriskDevice_t {
    public:
        using BriskDevice_t::add_component;
        using BriskDevice_t::BriskDevice_t;
    };
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        const int deviceId = static_cast<int>(kBriskKindBDeviceId);
        SocTesting::DevicePtr<OpenDevice> device(new OpenDevice("Brisk", nullptr, deviceId));
        // Returns normally: the failure is caught inside and shows only in the log, so the checks
        // below still run.
        device->add_component("SOC", 1);
        // The two are CsDap_0 and TapSelC, as in part B's row of kParts.
        ChildRequire(device->GetNumChildComponents("SOC") == 2, "nothing registered twice");
        ChildRequire(device->GetComponentParent("Armv7m4_0") == "MCU", "the core stays");
        ChildRequire(QxTesting::LogShows(logFile, "add_component::exception"), "the failure logged");
    });
}

// The registration frame the device's add_component runs in: a row of a
// target type without a registration row is logged by its id and skipped.
TEST(BriskCreation, AComponentOfATargetTypeWithoutRegistrationIsLoggedAndSkipped)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        // No field of the row holds 9, so the 9 in the logged text can only be the component's id.
        const ComponentTableMap_t table = {{9, {"Gtc_0", 8, 0, 0, 0, 2, 2}}};
        struct Registration {};
        bool registered = false;
        // The lookup returns null for every type, so the second callback, which sets the flag,
        // must not run. The unary plus turns the first lambda into a plain function pointer, which
        // template deduction would not do by itself.
        SocCommon::RegisterTableRow(
            &table, 9, "add_component", +[](int32_t) -> const Registration* { return nullptr; },
            [&](const ComponentTableEntry_t&, const Registration&) { registered = true; });
        ChildRequire(!registered, "nothing registered");
        ChildRequire(QxTesting::LogShows(logFile, "Did not register component whose id is 9"), "the id logged");
    });
}

}  // namespace
}  // namespace Brisk
}  // namespace EvxTrace
