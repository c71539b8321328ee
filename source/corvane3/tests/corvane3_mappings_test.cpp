// The decoder mapping characteristics each SoC's device attaches to its
// components: the system-trace masters of the system trace macrocell and the
// trace aggregators, the trace pin-outs of the DRM and the ITM decode units
// and exception names of the Cortex-M core, read back through the device
// interface's module lookups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane3_test_device.h"
#include "device_platform.h"
#include "pin_manager.h"
#include "platform/dynamic_library.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using Testing::MakeDevice;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsSubsetOf;

using Pair = std::pair<std::string, std::string>;
using Pairs = std::vector<Pair>;
using GetDevice_t = IDevicePlatform_t* (*)(const std::string& deviceName, int deviceId);

constexpr uint32_t kVell1 = kVell1DeviceId;
constexpr uint32_t kVell1Pg2 = kVell1Pg2DeviceId;
constexpr uint32_t kVell2 = kVell2DeviceId;
constexpr uint32_t kVell3 = kVell3DeviceId;
constexpr uint32_t kAllSocs[] = {kVell1, kVell1Pg2, kVell2, kVell3};

// The device is made inside the library, so it is handed back through its own Release and not
// deleted here. unique_ptr skips the deleter for a null pointer, so an empty DevicePtr is fine.
struct ReleaseDevice {
    void operator()(IDevicePlatform_t* device) const { device->Release(); }
};
using DevicePtr = std::unique_ptr<IDevicePlatform_t, ReleaseDevice>;

// A device of the platform library, bound by name as the session binds it.
DevicePtr GetDevice(uint32_t deviceId)
{
    // The static initializer runs once, on the first call, and later calls reuse the pointer. The
    // library handle is not closed, which keeps the function and the code behind each device
    // loaded until the process ends.
    static const GetDevice_t getDevice = [] {
        Platform::LibraryHandle library = Platform::OpenLibrary("qx_evxt_corvane3");
        // The handle is tested first so that no symbol is looked up in a library that did not
        // open; both failures end in a null pointer.
        return library != nullptr ? reinterpret_cast<GetDevice_t>(Platform::FindSymbol(library, "GetDevice"))
                                  : nullptr;
    }();
    // ADD_FAILURE does not stop the test, and a null result is kept by the static, so each later
    // call fails here again. Callers therefore check the returned pointer with ASSERT_NE before
    // they use it.
    if (getDevice == nullptr) {
        ADD_FAILURE() << "qx_evxt_corvane3's GetDevice: " << Platform::LastLibraryErrorText();
        return nullptr;
    }
    return DevicePtr(getDevice("Board/SoC", static_cast<int>(deviceId)));
}

// A component without rows leaves the list empty, which is how the tests below tell that it has no
// modules.
std::vector<std::string> Modules(IDevicePlatform_t& device, const std::string& component)
{
    std::vector<std::string> modules;
    device.GetModuleCharacteristics(component, modules);
    return modules;
}

// A module that the component does not have gives an empty list, as MOD_BUSWATCH0 does on vell2's
// SystemStm.
std::vector<std::string> Keys(IDevicePlatform_t& device, const std::string& component, const std::string& module)
{
    std::vector<std::string> keys;
    device.GetModuleMapping(component, module, keys);
    return keys;
}

Pairs Values(IDevicePlatform_t& device, const std::string& component, const std::string& module,
             const std::string& key)
{
    IDevicePlatform_t::NameValueList values;
    device.GetModuleMappingValue(component, module, key, values);
    // Copied into a vector so that the order of the lookup is kept and the pairs can be compared
    // and indexed by position.
    return Pairs(values.begin(), values.end());
}

// For access by key where order does not matter. Pairs with the same key collapse into one entry,
// so comparing the map's size with the list's length shows whether a key is repeated.
std::map<std::string, std::string> ByN(const Pairs& pairs)
{
    return std::map<std::string, std::string>(pairs.begin(), pairs.end());
}

// Every row of the component: the pairs of all its modules and keys.
std::size_t RowCount(IDevicePlatform_t& device, const std::string& component)
{
    // The sum runs over modules and keys, so one master counts once under each key that lists it.
    // vell2's SystemStm has 1 decoder, 29 name and 28 proc pairs, which makes 58.
    std::size_t rows = 0;
    for (const std::string& module : Modules(device, component)) {
        for (const std::string& key : Keys(device, component, module)) {
            rows += Values(device, component, module, key).size();
        }
    }
    return rows;
}

const char* SocName(uint32_t deviceId)
{
    for (const Testing::Soc& soc : Testing::kSocs) {
        if (soc.deviceId == deviceId) {
            return soc.name;
        }
    }
    // An id outside kSocs still gives a printable trace text.
    return "?";
}

TEST(Corvane3Mappings, ModulesAndRowsOfEachComponent)
{
    // The row totals follow from the pair counts tested further down. vell3's SystemStm has 1 + 22
    // + 22 bus-watch pairs and 1 + 15 + 14 software-master pairs, 75 in all; Armv7m3_0 has 255
    // exception names and 2 decode units, 257 in all. A change to one mapping row therefore has to
    // be followed in both tables.
    const struct {
        std::vector<uint32_t> socs;
        const char* component;
        std::vector<std::string> modules;
        std::size_t rows;
    } cases[] = {
        {{kVell2}, "SystemStm", {"MOD_SWMASTER0"}, 58},
        {{kVell1, kVell1Pg2}, "SystemStm", {"MOD_SWMASTER0"}, 30},
        {{kVell3}, "SystemStm", {"MOD_BUSWATCH0", "MOD_SWMASTER0"}, 75},
        {{kVell2}, "TraceAggregator_0", {"MOD_BUSWATCH0"}, 21},
        {{kVell2}, "TraceAggregator_2", {"MOD_BUSWATCH0", "MOD_PKTSS"}, 26},
        {{kVell2}, "TraceAggregator_5", {"MOD_BUSWATCH0", "MOD_PKTSS"}, 12},
        {{kVell1, kVell1Pg2}, "TraceAggregator_2", {"MOD_BUSWATCH0", "MOD_PKTSS"}, 16},
        {{kVell1, kVell1Pg2}, "TraceAggregator_1", {"MOD_BUSWATCH0"}, 9},
        // vell3's aggregators keep no rows.
        {{kVell3}, "eTraceAggregator_0", {}, 0},
        {{kVell3}, "TraceAggregator_6", {}, 0},
        {{kVell1, kVell1Pg2, kVell2, kVell3}, "DRM", {"DRM"}, 19},
        {{kVell1, kVell1Pg2, kVell2, kVell3}, "Armv7m3_0", {"MOD_EXCEPTIONMAP", "MOD_ITM"}, 257},
        {{kVell2}, "Tpiu_0", {}, 0},
    };
    for (const auto& testCase : cases) {
        for (uint32_t soc : testCase.socs) {
            SCOPED_TRACE(std::string(SocName(soc)) + " " + testCase.component);
            DevicePtr device = GetDevice(soc);
            // GetDevice may return null after reporting a failure, and the helpers take a
            // reference. The assertion leaves the whole test, so the remaining cases do not run
            // either.
            ASSERT_NE(device, nullptr);
            // Vector equality also checks the order, so MOD_BUSWATCH0 has to come before
            // MOD_SWMASTER0.
            EXPECT_EQ(Modules(*device, testCase.component), testCase.modules);
            EXPECT_EQ(RowCount(*device, testCase.component), testCase.rows);
        }
    }
}

TEST(Corvane3Mappings, MappingKeysOfEachModule)
{
    DevicePtr device = GetDevice(kVell2);
    ASSERT_NE(device, nullptr);
    EXPECT_THAT(Keys(*device, "SystemStm", "MOD_SWMASTER0"),
                ElementsAre("masterid.decoder", "masterid.name", "masterid.proc"));
    EXPECT_THAT(Keys(*device, "TraceAggregator_2", "MOD_PKTSS"),
                ElementsAre("masterid.decoder", "masterid.name", "masterid.proc"));
    EXPECT_THAT(Keys(*device, "DRM", "DRM"), ElementsAre("program.pinouts"));
    EXPECT_THAT(Keys(*device, "Armv7m3_0", "MOD_ITM"), ElementsAre("masterid.decoder"));
    // The exception map uses the module's own name as its one mapping key.
    EXPECT_THAT(Keys(*device, "Armv7m3_0", "MOD_EXCEPTIONMAP"), ElementsAre("MOD_EXCEPTIONMAP"));
    EXPECT_THAT(Keys(*device, "SystemStm", "MOD_BUSWATCH0"), IsEmpty());
}

// (SoC, component, module, mapping key) -> the pairs in the order the
// lookup gives them (text order of n): their number, the leading pairs, and
// pairs that lie anywhere among them, or must not.
TEST(Corvane3Mappings, PairsOfEachMappingKey)
{
    // Master 0, "Other", has a name but no producer, which is why vell2's SystemStm has 29 names
    // and 28 producers, and why "0" is listed as absent under masterid.proc. "64" is absent from
    // the names because master 0 has no secure partner. Keys sort as text, so "105" comes before
    // "74" and leads the list of TraceAggregator_2.
    const struct {
        std::vector<uint32_t> socs;
        const char* component;
        const char* module;
        const char* key;
        std::size_t count;
        Pairs leading;
        Pairs among;
        std::vector<std::string> absent;
    } cases[] = {
        {{kVell2}, "SystemStm", "MOD_SWMASTER0", "masterid.decoder", 1, {{"*", "StmSwMessageUnit"}}, {}, {}},
        {{kVell2},
         "SystemStm",
         "MOD_SWMASTER0",
         "masterid.name",
         29,
         {{"0", "Other (E.g. Cache, Q9X_0)"}, {"1", "CortexA72_0_0 (Non-secure)"}},
         {{"9", "Q9X_0 (Non-secure)"}, {"73", "Q9X_0 (Secure)"}, {"91", "GPU Master Port 1 (Secure)"}},
         {"64"}},
        {{kVell2}, "SystemStm", "MOD_SWMASTER0", "masterid.proc", 28, {}, {{"27", "GPU Master Port 1"}}, {"0"}},
        {{kVell1, kVell1Pg2},
         "SystemStm",
         "MOD_SWMASTER0",
         "masterid.name",
         15,
         {{"0", "Other"}, {"1", "CortexA53_0_0 (Non-secure)"}},
         {{"68", "CortexA53_1_1 (Secure)"}, {"83", "MCU_VORTEN_Cortex_R5_1 (Secure)"}},
         {"9", "20"}},
        {{kVell3},
         "SystemStm",
         "MOD_SWMASTER0",
         "masterid.name",
         15,
         {{"0", "Other"}},
         {{"85", "MAIN_Cortex_R5_0_1 (Secure)"}},
         {"9", "22", "24"}},
        {{kVell3}, "SystemStm", "MOD_BUSWATCH0", "masterid.decoder", 1, {{"*", "StpBusWatch2Decoder"}}, {}, {}},
        {{kVell3},
         "SystemStm",
         "MOD_BUSWATCH0",
         "masterid.name",
         22,
         {},
         {{"224", "DRU0_TARGET"}, {"236", "EMIF0_INITIATOR"}, {"42", "PKT_DDR_0"}, {"77", "MCU_FSS_S0_2"}},
         {"72", "105"}},
        {{kVell1, kVell1Pg2},
         "TraceAggregator_2",
         "MOD_PKTSS",
         "masterid.decoder",
         1,
         {{"*", "StpRingaccDecoder"}},
         {},
         {}},
        {{kVell1, kVell1Pg2},
         "TraceAggregator_2",
         "MOD_PKTSS",
         "masterid.name",
         1,
         {{"24", "SOC PKTSS Ring Accl."}},
         {},
         {}},
        {{kVell2}, "TraceAggregator_5", "MOD_PKTSS", "masterid.proc", 1, {{"24", "MCU PKTSS Ring Accl."}}, {}, {}},
        {{kVell2},
         "TraceAggregator_2",
         "MOD_BUSWATCH0",
         "masterid.name",
         11,
         {{"105", "PKT_DDR_0"}},
         {{"74", "PKT_DDR_1"}},
         {"72", "73", "24"}},
        {{kVell2}, "TraceAggregator_2", "MOD_BUSWATCH0", "masterid.proc", 11, {{"105", "PKT_DDR_0"}}, {}, {}},
        // One master id, different masters on different aggregators.
        {{kVell2}, "TraceAggregator_1", "MOD_BUSWATCH0", "masterid.name", 3, {{"32", "EMIF0_INITIATOR"}}, {}, {}},
        {{kVell1, kVell1Pg2},
         "TraceAggregator_3",
         "MOD_BUSWATCH0",
         "masterid.name",
         4,
         {{"32", "MCU_EXPORT_SLV_0"}, {"33", "MCU_SRAM_SLV_1"}, {"34", "MCU_FSS_S0_2"}, {"35", "MCU_FSS_S1_3"}},
         {},
         {}},
        {{kVell1, kVell1Pg2},
         "TraceAggregator_0",
         "MOD_BUSWATCH0",
         "masterid.proc",
         7,
         {{"160", "DRU0_TARGET"}},
         {{"166", "CSI2_TARGET"}},
         {}},
    };
    for (const auto& testCase : cases) {
        for (uint32_t soc : testCase.socs) {
            SCOPED_TRACE(std::string(SocName(soc)) + " " + testCase.component + " " + testCase.module + " " +
                         testCase.key);
            DevicePtr device = GetDevice(soc);
            ASSERT_NE(device, nullptr);
            const Pairs pairs = Values(*device, testCase.component, testCase.module, testCase.key);
            EXPECT_EQ(pairs.size(), testCase.count);
            // The shorter length is used so that the iterator stays within pairs. If one pair came
            // back where two are expected, one is compared with two and the check fails without
            // reading past the end. An empty leading list passes without checking anything.
            EXPECT_EQ(Pairs(pairs.begin(), pairs.begin() + std::min(pairs.size(), testCase.leading.size())),
                      testCase.leading);
            // Key and text must both match, at whatever position; an empty list passes.
            EXPECT_THAT(testCase.among, IsSubsetOf(pairs));
            const auto byN = ByN(pairs);
            for (const std::string& n : testCase.absent) {
                // Absence is tested by key alone, so the key may not appear with another text
                // either.
                EXPECT_EQ(byN.count(n), 0u) << n;
            }
        }
    }
}

// The two masters of a core share its name as producer and differ in name
// only by the security state.
TEST(Corvane3Mappings, EachCoreHasANonSecureAndASecureMaster)
{
    // The secure master of a core has the number of the non-secure one plus 64, as 17 and 81 show
    // for KNOTT_Cortex_M3_0.
    for (uint32_t soc : kAllSocs) {
        SCOPED_TRACE(SocName(soc));
        DevicePtr device = GetDevice(soc);
        ASSERT_NE(device, nullptr);
        const auto names = ByN(Values(*device, "SystemStm", "MOD_SWMASTER0", "masterid.name"));
        const auto procs = ByN(Values(*device, "SystemStm", "MOD_SWMASTER0", "masterid.proc"));
        // at() throws when the key is missing, which ends the test as a failure and leaves the
        // other SoCs unchecked.
        EXPECT_EQ(names.at("17"), "KNOTT_Cortex_M3_0 (Non-secure)");
        EXPECT_EQ(names.at("81"), "KNOTT_Cortex_M3_0 (Secure)");
        EXPECT_EQ(procs.at("17"), "KNOTT_Cortex_M3_0");
        EXPECT_EQ(procs.at("81"), "KNOTT_Cortex_M3_0");
        // The loop starts from the masters below 64 and would pass over a secure master without a
        // partner. A single stray one makes the count odd and is caught here.
        ASSERT_EQ(procs.size() % 2, 0u);
        // Walking the producers leaves out master 0, which has a name but no producer and so no
        // pair to check.
        for (const auto& [n, processor] : procs) {
            const int master = std::stoi(n);
            // Masters from 64 up are the secure halves and are checked from their partner's side.
            if (master >= 64) {
                continue;
            }
            const std::string secure = std::to_string(master + 64);
            // The count is tested first so that a missing partner shows up as an empty text in a
            // normal mismatch, where at() would throw and end the test.
            EXPECT_EQ(procs.count(secure) == 1 ? procs.at(secure) : "", processor) << n;
            EXPECT_EQ(names.at(n), processor + " (Non-secure)");
            EXPECT_EQ(names.count(secure) == 1 ? names.at(secure) : "", processor + " (Secure)");
        }
    }
}

// Every bus-watch and ring-accelerator master is named after a component of
// its kind, which produces its messages and, on an aggregator, is one of
// the aggregator's members.
TEST(Corvane3Mappings, ComponentMastersAreTheComponentTablesNames)
{
    // The streams are component ids: the trace aggregators, or on vell3 the system trace
    // macrocell, since the aggregators there keep no rows. The totals add up over the streams; the
    // first revision's 21 bus-watch masters are 7, 4, 6 and 4 on its four aggregators.
    const struct {
        uint32_t soc;
        std::vector<int32_t> streams;
        std::size_t busWatchMasters;
        std::size_t ringAccelerators;
        // The first revision's member lists lack CSI2_TARGET, CSI3_TARGET
        // and the ring accelerators, which both revisions' rows name.
        bool membersHoldEveryMaster;
    } socs[] = {
        {kVell2, {249, 250, 251, 252, 253, 254, 255}, 48, 2, true},
        {kVell1Pg2, {249, 250, 251, 252}, 21, 2, true},
        {kVell1, {249, 250, 251, 252}, 21, 2, false},
        {kVell3, {kSystemStmId}, 22, 0, false},
    };
    // Pairs each module with the component type its masters must have. The position in this array
    // is also the index into counts, so a further module needs a larger counts array and a higher
    // loop bound.
    const struct {
        const char* module;
        ComponentType_t type;
    } modules[] = {{"MOD_BUSWATCH0", ComponentBusWatch2}, {"MOD_PKTSS", ComponentRingAccelerator}};
    for (const auto& soc : socs) {
        SCOPED_TRACE(SocName(soc.soc));
        // Made through MakeDevice and not through the library, because the test also needs the
        // device's own lookups for types, ids and aggregator members.
        auto device = MakeDevice(soc.soc);
        std::size_t counts[2] = {};
        for (int32_t stream : soc.streams) {
            const std::string carrier = device->GetComponentName(stream);
            // The detail is read just when the flag is set. vell3's stream is the macrocell and
            // not an aggregator, so no member list is asked for there.
            const std::vector<int32_t> members =
                soc.membersHoldEveryMaster ? device->GetTraceAggregatorDetail(stream).members : std::vector<int32_t>();
            for (std::size_t module = 0; module < 2; ++module) {
                const Pairs names = Values(*device, carrier, modules[module].module, "masterid.name");
                const Pairs procs = Values(*device, carrier, modules[module].module, "masterid.proc");
                // These masters have no security state to add to the name, so the name and the
                // producer are the same text, unlike the core masters on SystemStm.
                EXPECT_EQ(names, procs) << carrier;
                // A carrier without the module returns no pairs and adds nothing, so both modules
                // can be asked of each stream.
                counts[module] += names.size();
                for (const Pair& master : names) {
                    // The lookup goes by the text of the row, so a misspelt master name also fails
                    // here and not just one of the wrong kind.
                    EXPECT_EQ(device->GetComponentType(master.second), modules[module].type) << master.second;
                    if (soc.membersHoldEveryMaster) {
                        // Member lists hold component ids, so the name is turned into its id
                        // before the comparison.
                        EXPECT_THAT(members, Contains(device->GetComponentId(master.second)))
                            << carrier << " " << master.second;
                    }
                }
            }
        }
        EXPECT_EQ(counts[0], soc.busWatchMasters);
        EXPECT_EQ(counts[1], soc.ringAccelerators);
    }
}

TEST(Corvane3Mappings, TheDrmOffersEveryTpiuWidthFromOneToNineteen)
{
    const std::vector<uint32_t> allWidths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    for (uint32_t soc : kAllSocs) {
        SCOPED_TRACE(SocName(soc));
        DevicePtr device = GetDevice(soc);
        ASSERT_NE(device, nullptr);
        const Pairs pinouts = Values(*device, "DRM", "DRM", "program.pinouts");
        ASSERT_EQ(pinouts.size(), 19u);
        // The keys run from 3 to 21 but are sorted as text: 10 to 19 come first, then 20 and 21,
        // then 3 to 9.
        EXPECT_EQ(pinouts.front().first, "10");
        EXPECT_EQ(pinouts.back().first, "9");
        const auto byN = ByN(pinouts);
        // In the four rows sampled here the list has 23 minus the key numbers: key 3 has 20 of
        // them, key 11 has 12, key 19 has 4 and key 21 has 2.
        EXPECT_EQ(byN.at("3"), "tpiu=2,20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,1,0");
        EXPECT_EQ(byN.at("11"), "tpiu=2,12,11,10,9,8,7,6,5,4,1,0");
        EXPECT_EQ(byN.at("19"), "tpiu=2,4,1,0");
        EXPECT_EQ(byN.at("21"), "tpiu=2,0");
        // 2 and 22 lie just outside the range of keys, so together with the count of 19 they pin
        // down both ends.
        for (const char* n : {"0", "1", "2", "22"}) {
            EXPECT_EQ(byN.count(n), 0u) << n;
        }

        auto local = MakeDevice(soc);
        std::string error;
        // The cast gives null both when no target was made and when the target is of another
        // class; the error text printed with the assertion helps to tell the two apart.
        auto* pinManager = dynamic_cast<PinManager_t*>(local->GetTarget("DRM", error));
        ASSERT_NE(pinManager, nullptr) << error;
        // The widths must come back in ascending numeric order, although the pin-out rows they
        // belong to are sorted as text.
        EXPECT_EQ(pinManager->GetPortWidthsForTransmitter("tpiu", error), allWidths);
        // The transmitter name is matched by exact case, and a name without pin-outs gives an
        // empty list.
        EXPECT_THAT(pinManager->GetPortWidthsForTransmitter("TPIU", error), IsEmpty());
        EXPECT_THAT(pinManager->GetPortWidthsForTransmitter("other", error), IsEmpty());
    }
}

TEST(Corvane3Mappings, TheCortexMCoreNamesItsItmDecodeUnitsAndExceptions)
{
    // The Armv7-M exception numbers 1 to 15 (the architecture's system
    // exceptions; this system writes DebugMonitor with a blank), then the
    // SoC's interrupt lines from 16 up.
    const Pairs exceptions = {
        {"1", "Reset"},           {"2", "NMI"},       {"3", "HardFault"},    {"4", "MemManage"},
        {"5", "BusFault"},        {"6", "UsageFault"}, {"7", "Reserved"},     {"8", "Reserved"},
        {"9", "Reserved"},        {"10", "Reserved"},  {"11", "SVCall"},      {"12", "Debug Monitor"},
        {"13", "Reserved"},       {"14", "PendSV"},    {"15", "SysTick"},
        {"16", "Wakeup[0] from IO Power Management"},
        {"32", "RTI Watchdog interrupt"},
        {"33", "RTI Comparator interrupt 0"},
        {"36", "RTI Comparator interrupt 3"},
        {"37", "Reserved for power interrupts"},
        {"54", "AES HIB1, Secure interrupt"},
        {"63", "Firewall exception pending (combined)"},
        {"64", "IA interrupts[0]"},
        {"100", "IA interrupts[36]"},
        {"110", "IA interrupts[46]"},
        {"191", "IA interrupts[127]"},
        {"192", "intr_in[0]"},
        {"255", "intr_in[63]"},
    };
    DevicePtr reference = GetDevice(kVell2);
    ASSERT_NE(reference, nullptr);
    // One SoC's full list serves as the reference for the others. It is a copy, so the comparison
    // does not depend on the reference device.
    const Pairs referenceNames = Values(*reference, "Armv7m3_0", "MOD_EXCEPTIONMAP", "MOD_EXCEPTIONMAP");
    for (uint32_t soc : kAllSocs) {
        SCOPED_TRACE(SocName(soc));
        DevicePtr device = GetDevice(soc);
        ASSERT_NE(device, nullptr);
        EXPECT_THAT(Modules(*device, "Armv7m3_0"), ElementsAre("MOD_EXCEPTIONMAP", "MOD_ITM"));
        EXPECT_THAT(Values(*device, "Armv7m3_0", "MOD_ITM", "masterid.decoder"),
                    ElementsAre(Pair("1", "WatchEventDecodeUnit"), Pair("2", "SwStimulusDecodeUnit")));

        const Pairs names = Values(*device, "Armv7m3_0", "MOD_EXCEPTIONMAP", "MOD_EXCEPTIONMAP");
        // Fatal, because the checks below take the first three pairs and index positions 253 and
        // 254.
        ASSERT_EQ(names.size(), 255u);
        // Text order puts "10" and "100" right after "1", and for the same reason the list ends
        // with "98" and "99" and not with "255".
        EXPECT_THAT(Pairs(names.begin(), names.begin() + 3),
                    ElementsAre(Pair("1", "Reset"), Pair("10", "Reserved"), Pair("100", "IA interrupts[36]")));
        EXPECT_EQ(names[253].first, "98");
        EXPECT_EQ(names[254].first, "99");
        EXPECT_THAT(exceptions, IsSubsetOf(names));
        const auto byN = ByN(names);
        // As many distinct keys as pairs, so no exception number appears twice; 0 and 256 are the
        // numbers just outside the range.
        EXPECT_EQ(byN.size(), 255u);
        EXPECT_EQ(byN.count("0"), 0u);
        EXPECT_EQ(byN.count("256"), 0u);
        // Covers the rows that the sample leaves out, and their order, on each SoC.
        EXPECT_EQ(names, referenceNames);
    }
}

// Registration declares the route pairs of the components that carry rows;
// vell3's aggregators, which have none, get no route pairs.
TEST(Corvane3Mappings, ComponentsWithRowsGetTheirRoutePairs)
{
    // The DRM is listed as untraced on each SoC although it carries 19 pin-out rows, so having
    // rows is not enough to get route pairs. For the second revision of vell1 just one aggregator
    // is sampled.
    const struct {
        uint32_t soc;
        std::vector<const char*> traced;
        std::vector<const char*> untraced;
    } socs[] = {
        {kVell2,
         {"SystemStm", "Armv7m3_0", "TraceAggregator_0", "TraceAggregator_1", "TraceAggregator_2",
          "TraceAggregator_3", "TraceAggregator_4", "TraceAggregator_5", "TraceAggregator_6"},
         {"DRM"}},
        {kVell1,
         {"SystemStm", "Armv7m3_0", "TraceAggregator_0", "TraceAggregator_1", "TraceAggregator_2",
          "TraceAggregator_3"},
         {"DRM"}},
        {kVell1Pg2, {"SystemStm", "Armv7m3_0", "TraceAggregator_3"}, {"DRM"}},
        {kVell3,
         {"SystemStm", "Armv7m3_0"},
         {"DRM", "eTraceAggregator_0", "eTraceAggregator_1", "TraceAggregator_2", "TraceAggregator_3",
          "TraceAggregator_4", "TraceAggregator_5", "TraceAggregator_6"}},
    };
    for (const auto& soc : socs) {
        SCOPED_TRACE(SocName(soc.soc));
        auto device = MakeDevice(soc.soc);
        for (const char* component : soc.traced) {
            // Both keys are tested for each component, since a route pair could be declared for
            // one and not for the other.
            EXPECT_TRUE(device->HasRouteKey(component, "ETB")) << component;
            EXPECT_TRUE(device->HasRouteKey(component, "Vanta Trace")) << component;
        }
        for (const char* component : soc.untraced) {
            EXPECT_FALSE(device->HasRouteKey(component, "ETB")) << component;
            EXPECT_FALSE(device->HasRouteKey(component, "Vanta Trace")) << component;
            // A component that was never registered would have no route keys either, so the local
            // name shows that the two checks above concern a registered one.
            EXPECT_NE(device->GetLocalName(component), "") << component << " is registered";
        }
    }
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
