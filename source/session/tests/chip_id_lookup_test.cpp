// The device identifier of a live device over the test SoC: source records
// cached per name with their modules and mappings, route records with their
// own source, sink and pin-mapping records, the information texts, the
// device-id match and the identification saved into a trace data file and a
// ".dim" file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TdfFile.h"
#include "device_chip_id_lookup.h"
#include "device_id_section.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "supported_device_fixture.h"

namespace {

using namespace SessionTesting;
using Qx::Kel::Trace::CChipIdLookup;
using Qx::Kel::Trace::ChipIdEntry;
using Qx::Kel::Trace::ChipIdItem;
using Qx::Kel::Trace::ChipIdModuleRecord;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kCpu = "soc/cpu0";

// Collects the names in the order GetModules lists them, so callers can check that order with
// ElementsAre. Nothing here deletes the entries, unlike the records that RouteRecords takes over.
std::vector<std::string> ModuleNames(ChipIdEntry* entry)
{
    std::vector<ChipIdEntry*> modules;
    entry->GetModules(modules);
    std::vector<std::string> names;
    for (ChipIdEntry* module : modules) {
        names.push_back(module->GetName());
    }
    return names;
}

// Turns the items of one key into plain name and value pairs. A vector is used rather than a map,
// so order and duplicates stay visible to the matchers, and a key without items gives an empty
// vector.
Pairs Mappings(ChipIdEntry* module, const std::string& key)
{
    std::vector<ChipIdItem*> items;
    module->GetPropertyItems(items, key);
    Pairs pairs;
    for (ChipIdItem* item : items) {
        std::string name;
        std::string value;
        item->GetKey(name);
        item->GetValue(value);
        pairs.emplace_back(name, value);
    }
    return pairs;
}

// The route records of a source, owned.
std::vector<std::unique_ptr<ChipIdModuleRecord>> RouteRecords(CChipIdLookup* lookup, const std::string& source)
{
    // The records come back as raw pointers that the caller must delete, so they go straight into
    // unique_ptr. A test has to keep the returned vector alive while it uses a pointer taken from
    // it with get(). A source without routes gives an empty vector.
    std::vector<ChipIdModuleRecord*> records;
    lookup->GetTraceRouteInfo(source, records);
    std::vector<std::unique_ptr<ChipIdModuleRecord>> owned;
    for (ChipIdModuleRecord* record : records) {
        owned.emplace_back(record);
    }
    return owned;
}

// Counts the log lines equal to the whole text, not just its start. The log also holds calls made
// before the step under test, so tests take a count first and compare against it.
size_t CallCount(const std::string& call)
{
    size_t count = 0;
    for (const std::string& line : TestSocTesting::Calls()) {
        count += line == call ? 1 : 0;
    }
    return count;
}

class DeviceIdentifier : public SupportedDevice {
protected:
    // The base class has to set up first, because the device comes from it and the lookup comes
    // from the device. A failed ASSERT here makes gtest skip the test body, so tests use both
    // pointers without checking them again.
    void SetUp() override
    {
        SupportedDevice::SetUp();
        device_ = Device();
        ASSERT_NE(device_, nullptr);
        lookup_ = device_->GetChipIdLookup();
        ASSERT_NE(lookup_, nullptr);
    }

    // Neither pointer is deleted by this fixture.
    DeviceSupported_t* device_ = nullptr;
    CChipIdLookup* lookup_ = nullptr;
};

TEST_F(DeviceIdentifier, IsMadeOnceAndKeepsOneSourceRecordPerName)
{
    // Comparing addresses rather than contents is what proves that the same object is handed out
    // again.
    EXPECT_EQ(device_->GetChipIdLookup(), lookup_);
    ChipIdEntry* source = lookup_->FindEntry(kCpu);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(lookup_->FindEntry(kCpu), source);
    EXPECT_NE(lookup_->FindEntry("soc/cpu1"), source);

    EXPECT_EQ(source->GetName(), kCpu);
    EXPECT_TRUE(source->IsStmMaster());
    // ElementsAre also checks the order, so the two modules must be listed exactly this way.
    EXPECT_THAT(ModuleNames(source), ElementsAre("MOD_SWMASTER0", "MOD_TPIU"));
    EXPECT_EQ(source->GetCharacteristic("DEV_CHAR_ATB_ID"), "1a") << "ATB id 26 in hexadecimal";
    EXPECT_EQ(source->GetCharacteristic("NO_SUCH_KEY"), "");
    EXPECT_EQ(source->FindModule("MOD_NONE"), nullptr);

    ChipIdEntry* master = source->FindModule("MOD_SWMASTER0");
    ASSERT_NE(master, nullptr);
    std::vector<std::string> keys;
    master->GetMappingKeys(keys);
    EXPECT_THAT(keys, ElementsAre("channel", "masterid.name"));
    EXPECT_THAT(Mappings(master, "masterid.name"),
                ElementsAre(std::make_pair("0", "ArmCore_0 software"), std::make_pair("1", "ArmCore_0 hardware")));
    // The key is asked for twice because the first miss must not leave behind a record that the
    // second call would return.
    EXPECT_THAT(Mappings(master, "masterid.decoder"), IsEmpty()) << "a key the device does not have";
    EXPECT_THAT(Mappings(master, "masterid.decoder"), IsEmpty()) << "asked again, still none";
    EXPECT_EQ(master->GetType(), "");
    EXPECT_EQ(master->GetVersion(), "");
    EXPECT_EQ(master->GetValueOf("pins"), "") << "no entry under the module's own name";

    // The record outlives the disconnect and its answer changes from true to false, so the state
    // is read from the device at each call and not kept in the record. This stays last because the
    // checks above need a connected device.
    device_->Disconnect();
    EXPECT_FALSE(source->IsStmMaster()) << "a disconnected device masters nothing";
}

TEST_F(DeviceIdentifier, RouteRecordsHaveTheirOwnSourceAndMakeSinkAndPinMapperOnce)
{
    // The text before the comma names the module GetModuleData returns, and the text after it the
    // one GetPresence returns. It is scripted before either is asked for.
    TestSocTesting::Script("modules", "SystemStm,DebugStm");
    auto records = RouteRecords(lookup_, kCpu);
    ASSERT_EQ(records.size(), 2u) << "ETB and Vanta Trace";
    ChipIdModuleRecord* route = records.front().get();

    ChipIdEntry* source = route->GetSourceInfo();
    ASSERT_NE(source, nullptr);
    // The route's source has the same name as the cached entry but is a separate object, so a
    // pointer from one cannot stand for the other.
    EXPECT_NE(source, lookup_->FindEntry(kCpu));
    EXPECT_EQ(route->GetSourceInfo(), source);
    EXPECT_EQ(source->GetName(), kCpu);

    ChipIdEntry* sink = route->GetModuleData();
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->GetName(), "SystemStm");
    EXPECT_EQ(sink->GetType(), "STM");
    ChipIdEntry* pins = route->GetPresence();
    ASSERT_NE(pins, nullptr);
    EXPECT_NE(pins, sink);
    EXPECT_THAT(Mappings(pins, "program.pinouts"),
                ElementsAre(std::make_pair("TRACECLK", "0"), std::make_pair("TRACEDATA0", "1")));
    EXPECT_EQ(pins->GetValueOf("pins"), "2");
    EXPECT_EQ(pins->GetValueOf("width"), "");

    // Taken after the first GetModuleData call, so the repeated calls below must add nothing. It
    // counts only the "GetModules 2" lines; the repeat for the pin mapper is checked through its
    // pointer.
    const size_t asked = CallCount("route ArmCore_0/ETB GetModules 2");
    EXPECT_EQ(route->GetModuleData(), sink);
    EXPECT_EQ(route->GetPresence(), pins);
    EXPECT_EQ(CallCount("route ArmCore_0/ETB GetModules 2"), asked) << "made once";
}

TEST_F(DeviceIdentifier, ARouteWithoutModulesAsksAgainUntilItHasThem)
{
    auto records = RouteRecords(lookup_, kCpu);
    ASSERT_FALSE(records.empty());
    ChipIdModuleRecord* route = records.front().get();
    // A null answer is not remembered: two calls to GetPresence put two more lines into the log,
    // for example from 0 to 2. This is the opposite of a module that was found, which is asked for
    // once.
    const size_t before = CallCount("route ArmCore_0/ETB GetModules 5");
    EXPECT_EQ(route->GetPresence(), nullptr);
    EXPECT_EQ(route->GetPresence(), nullptr);
    EXPECT_EQ(CallCount("route ArmCore_0/ETB GetModules 5"), before + 2);

    // The same record picks up the new script because its earlier nulls were not kept. Nothing
    // stands before the comma, so GetModuleData still returns null while GetPresence now finds its
    // module.
    TestSocTesting::Script("modules", ",DebugStm");
    ASSERT_NE(route->GetPresence(), nullptr);
    EXPECT_EQ(route->GetPresence()->GetName(), "DebugStm");
    EXPECT_EQ(route->GetModuleData(), nullptr) << "still no sink";

    EXPECT_TRUE(RouteRecords(lookup_, "soc/none").empty());
}

TEST_F(DeviceIdentifier, AnswersInformationTextsAndMatchesTheDeviceId)
{
    // Set before the table is checked, because kind 3 and GetOutFile both answer with this path.
    // It is set for kCpu alone, so "soc/cpu1" gives an empty text below.
    device_->SetProgramFile(kCpu, "/images/cpu0.out");
    std::string driver;
    std::string port;
    // The expected texts for kinds 1 and 2 are taken from the device, so the test does not depend
    // on a particular probe.
    device_->GetProbeConnection(driver, port);
    // Kinds 0 to 3 have a text. The values 4 and -1 lie just outside that range on either side and
    // give an empty text rather than a failure.
    const std::pair<int, std::string> texts[] = {
        {0, "QX Trace Host"}, {1, driver}, {2, port}, {3, "/images/cpu0.out"}, {4, ""}, {-1, ""}};
    for (const auto& [kind, text] : texts) {
        EXPECT_EQ(lookup_->SelectDevice(kCpu, kind), text) << "kind " << kind;
    }
    EXPECT_EQ(lookup_->GetOutFile(kCpu), "/images/cpu0.out");
    EXPECT_EQ(lookup_->GetOutFile("soc/cpu1"), "");

    const uint32_t id = device_->GetDeviceId();
    // Only the bits set in the mask are compared. With mask 0 nothing is compared, so even ~id
    // matches. id ^ 1 differs in bit 0, which the full mask covers, so it fails. id ^ 0x100
    // differs in bit 8, outside the 0xFF mask, so it matches.
    const struct {
        uint32_t id;
        uint32_t mask;
        bool matches;
    } ids[] = {{~id, 0, true}, {id, 0xFFFFFFFF, true}, {id ^ 1, 0xFFFFFFFF, false}, {id ^ 0x100, 0xFF, true}};
    for (const auto& row : ids) {
        EXPECT_EQ(lookup_->MatchDeviceId(row.id, row.mask), row.matches) << std::hex << row.id << "/" << row.mask;
    }

    std::vector<ChipIdModuleRecord*> list;
    lookup_->GetModuleList(list);
    EXPECT_THAT(list, IsEmpty());
    EXPECT_TRUE(lookup_->CheckReserved(7));
    EXPECT_TRUE(lookup_->LoadConfiguration("/no/such/file.tdf", 0)) << "loading leaves the identifier";
    EXPECT_EQ(lookup_->GetReservedText("x"), "");
}

// Flattens the processor records into one string, so that a single comparison covers each field
// and the order. Fields are split by "|" and records end with ";". An empty field leaves its bars
// in place, as in "soc/cpu1|soc||", where the processor text is missing.
std::string Processors(const EvxTrace::ConfigFile::DeviceIdRecord_t& record)
{
    std::string text;
    for (const auto& p : record.processors) {
        text += p.processorName + "|" + p.deviceName + "|" + p.processorText + "|" + std::to_string(p.processorId) +
                "|" + std::to_string(p.processorIndex) + "|" + p.outFile + ";";
    }
    return text;
}

TEST_F(DeviceIdentifier, SavesTheRegisteredProcessorsIntoATraceFileAndADimFile)
{
    // Only this processor gets a program file, so the last field is filled for "soc/cpu0" and
    // empty for the other two.
    device_->SetProgramFile(kCpu, "/images/cpu0.out");
    const QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    // Set before "board" is saved and kept until it has been loaded again, because that name
    // carries no folder of its own.
    environment.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    const std::string tdf = folder / "capture.tdf";
    // The trace file has to exist before the identification is saved into it with type 0.
    TdfFile::Create(tdf.c_str());

    EXPECT_FALSE(lookup_->SaveConfiguration("", 0));
    ASSERT_TRUE(lookup_->SaveConfiguration(tdf, 0));
    ASSERT_TRUE(lookup_->SaveConfiguration("board", 4));
    EXPECT_FALSE(lookup_->SaveConfiguration(tdf, 2)) << "neither a trace file nor a .dim file";

    // In name order; the configuration gives no parent texts.
    const std::string expected = "soc/cpu0|soc||" + std::to_string(kArmCoreId) + "|0|/images/cpu0.out;" +
                                 "soc/cpu1|soc||" + std::to_string(kArmCoreId) + "|1|;" + "soc/tap|soc||" +
                                 std::to_string(kTapProcessorId) + "|0|;";
    // Both kinds of file must give back the same records, so one expected text serves for the two.
    // The processor index counts separately for each processor id: the two cores get 0 and 1, and
    // "soc/tap", which has another id, starts again at 0.
    for (const auto& [path, type] : {std::make_pair(tdf, 0u), std::make_pair(std::string("board"), 4u)}) {
        EvxTrace::ConfigFile::DeviceIdRecord_t loaded;
        std::string error;
        ASSERT_TRUE(EvxTrace::ConfigFile::ChipIdLookup_t(path, type).Load(loaded, error)) << error;
        ASSERT_EQ(loaded.devices.size(), 1u);
        EXPECT_EQ(loaded.devices[0].deviceName, "soc");
        EXPECT_EQ(loaded.devices[0].deviceId, device_->GetDeviceId());
        EXPECT_EQ(Processors(loaded), expected) << "type " << type;
    }
}

}  // namespace
