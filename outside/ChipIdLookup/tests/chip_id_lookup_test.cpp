#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "TdfFile.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "uDll.h"

namespace {

using namespace Qx::Kel::Trace;
using ChipIdLookupTesting::ChipIdDatabase;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kCpuAndAggregator = std::string(QX_CHIP_ID_LOOKUP_TEST_DATA) + "/cpu_and_aggregator.txt";

// "key=value" of each item of the entry's property.
std::vector<std::string> Items(ChipIdEntry& entry, const std::string& property)
{
    std::vector<ChipIdItem*> items;
    entry.GetPropertyItems(items, property);
    std::vector<std::string> texts;
    for (ChipIdItem* item : items) {
        std::string key, value;
        item->GetKey(key);
        item->GetValue(value);
        texts.push_back(key + "=" + value);
    }
    return texts;
}

std::vector<std::string> ModuleNames(ChipIdEntry& entry)
{
    std::vector<ChipIdEntry*> modules;
    entry.GetModules(modules);
    std::vector<std::string> names;
    for (ChipIdEntry* module : modules) {
        names.push_back(module->GetName());
    }
    return names;
}

// Checks the devices of cpu_and_aggregator.txt.
void ExpectCpuAndAggregator(CChipIdLookup& lookup)
{
    ChipIdEntry* cpu = lookup.FindEntry("SYS_STM");
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->GetName(), "SYS_STM");
    EXPECT_EQ(cpu->GetCharacteristic("DEV_CHAR_ATB_ID"), "0x21");
    EXPECT_EQ(cpu->GetCharacteristic("DEV_CHAR_NONE"), "");
    EXPECT_THAT(ModuleNames(*cpu), ElementsAre("DSP trace", "Software messages", "Debug port"));
    ChipIdEntry* dsp = cpu->FindModule("DSP trace");
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(dsp->GetValueOf("trace kind"), "program flow");
    EXPECT_EQ(dsp->GetValueOf("other"), "");
    EXPECT_THAT(Items(*dsp, "masterid.decoder"), ElementsAre("unit=UnitA"));
    EXPECT_THAT(Items(*dsp, "masterid.name"), ElementsAre("0x10=DSP0", "0x11=DSP1"));
    EXPECT_TRUE(Items(*dsp, "no such property").empty());
    EXPECT_EQ(cpu->FindModule("Bus monitor"), nullptr);
    ASSERT_NE(lookup.FindEntry("AGGR_0"), nullptr);
    EXPECT_THAT(ModuleNames(*lookup.FindEntry("AGGR_0")), ElementsAre("Bus monitor"));
    EXPECT_EQ(lookup.FindEntry("DSP trace"), nullptr);
}

// "<module>" or "<module> (absent)" for each record of the selected device.
std::vector<std::string> ModuleList(CChipIdLookup& lookup)
{
    std::vector<ChipIdModuleRecord*> records{nullptr};
    lookup.GetModuleList(records);
    std::vector<std::string> names;
    for (ChipIdModuleRecord* record : records) {
        ChipIdEntry* presence = record->GetPresence();
        EXPECT_TRUE(presence == nullptr || presence == record->GetModuleData());
        names.push_back(record->GetModuleData()->GetName() + (presence == nullptr ? " (absent)" : ""));
    }
    return names;
}

// Checks the module lists of cpu_and_aggregator.txt.
void ExpectModuleLists(CChipIdLookup& lookup)
{
    EXPECT_TRUE(ModuleList(lookup).empty());
    EXPECT_EQ(lookup.SelectDevice("SYS_STM", 0), "SYS_STM");
    EXPECT_THAT(ModuleList(lookup), ElementsAre("DSP trace", "Software messages", "Debug port (absent)"));
    EXPECT_EQ(lookup.SelectDevice("AGGR_0", 0), "AGGR_0");
    EXPECT_THAT(ModuleList(lookup), ElementsAre("Bus monitor"));
    EXPECT_EQ(lookup.SelectDevice("DSP trace", 0), "");
    EXPECT_TRUE(ModuleList(lookup).empty());
}

TEST(ChipIdDatabase, ReadsDevicesModulesCharacteristicsAndItems)
{
    std::istringstream text(QxTesting::ReadFile(kCpuAndAggregator));
    ChipIdDatabase database;
    ChipIdLookupTesting::ReadDatabaseText(text, database);
    ExpectCpuAndAggregator(database);
    ExpectModuleLists(database);

    database.ThrowOnFind("SYS_STM");
    EXPECT_THROW(database.FindEntry("SYS_STM"), std::runtime_error);
    EXPECT_TRUE(database.LoadConfiguration("t.tdf", 0));
    EXPECT_TRUE(database.SaveConfiguration("t.tdf", 4));
    EXPECT_THAT(database.Calls(), ElementsAre("LoadConfiguration t.tdf 0", "SaveConfiguration t.tdf 4"));
}

TEST(ChipIdDatabase, RefusesMalformedText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"characteristic A = 1", "line 1: characteristic before any device"},
        {"module M", "line 1: module before any device"},
        {"device", "line 1: device name missing"},
        {"device D\nmodule", "line 2: module name missing"},
        {"device D\n\n# note\ncharacteristic A 1", "line 4: \"=\" missing"},
        {"device D\nvalue = 1", "line 2: key missing"},
        {"device D\nproperty masterid.name", "line 2: property item missing"},
        {"device D\nsetting A = 1", "line 2: unknown statement \"setting\""},
        {"device D\ndevice D", "line 2: device \"D\" twice"},
        {"absent", "line 1: absent before any device"},
        {"device D\nabsent", "line 2: absent stands alone after a module"},
        {"device D\nmodule M\nabsent now", "line 3: absent stands alone after a module"},
        {"device D\nmodule M\ntype", "line 3: type text missing"},
        {"device D\nmodule M\nregister RRP", "line 3: register needs a name and \"memory\" or \"debugger\""},
        {"device D\nmodule M\nregister RRP debugger", "line 3: debugger name missing"},
        {"device D\nmodule M\nregister RRP at 4", "line 3: register needs \"memory <address>\" or \"debugger <name>\""},
        {"device D\nmodule M\nregister RRP memory 0x1G", "line 3: address \"0x1G\" is no number up to 4294967295"},
        {"device D\nmodule M\nregister RRP memory 4 page 0x10000", "line 3: page \"0x10000\" is no number up to 65535"},
        {"device D\nmodule M\nregister RRP memory 4 unit", "line 3: register option \"unit\" is not \"page <p>\" or \"unit <bytes>\""},
        {"device D\nmodule M\nregister RRP memory 4 unit 0", "line 3: unit 0"},
        {"device D\nlookup 1", "line 2: \"=\" missing"},
        {"device D\nlookup one = probe", "line 2: selector \"one\" is no number up to 2147483647"},
        {"device D\nmodule M\nlookup 1 = probe", "line 3: lookup belongs to a device"},
        {"device D\nnocomponent", "line 2: nocomponent stands alone after a module"},
        {"device D\nmodule M\nnocomponent now", "line 3: nocomponent stands alone after a module"},
        {"device D\nrecord R", "line 2: record belongs to a module"},
        {"device D\nmodule M\nrecord", "line 3: record name missing"},
    };
    for (const auto& [content, fault] : cases) {
        std::istringstream text(content);
        ChipIdDatabase database;
        try {
            ChipIdLookupTesting::ReadDatabaseText(text, database);
            ADD_FAILURE() << content;
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), fault) << content;
        }
    }
}

TEST(ChipIdDatabase, AnItemWithoutAKeyHasAnEmptyKey)
{
    std::istringstream text("device D\nmodule M\nproperty gbgroup.channels = 1^2\nproperty gbgroup.channels 3 =\n");
    ChipIdDatabase database;
    ChipIdLookupTesting::ReadDatabaseText(text, database);
    std::vector<ChipIdItem*> items;
    database.FindEntry("D")->FindModule("M")->GetPropertyItems(items, "gbgroup.channels");
    std::vector<std::string> pairs;
    for (ChipIdItem* item : items) {
        std::string key;
        std::string value;
        item->GetKey(key);
        item->GetValue(value);
        pairs.push_back("[" + key + "]=[" + value + "]");
    }
    EXPECT_THAT(pairs, ElementsAre("[]=[1^2]", "[3]=[]"));
}

// "<name> memory <address> <page> <unit>" or "<name> debugger <name>" for
// each register of the module.
std::vector<std::string> Registers(ChipIdEntry& module)
{
    std::vector<ChipIdRegister*> registers{nullptr};
    module.GetRegisters(registers);
    std::vector<std::string> texts;
    for (ChipIdRegister* reg : registers) {
        texts.push_back(reg->GetName() + (reg->IsMemoryMapped()
                                              ? " memory " + std::to_string(reg->GetAddress()) + " " +
                                                    std::to_string(reg->GetPage()) + " " +
                                                    std::to_string(reg->GetUnitSize())
                                              : " debugger " + reg->GetDebuggerName()));
    }
    return texts;
}

TEST(ChipIdDatabase, ReadsModuleTypesConnectionsRegistersAndRouteRecords)
{
    std::istringstream text("device ArmCore_0\n"
                            "module Buffer\n"
                            "type cs_etb\n"
                            "connection Board/ArmCore_0 ETB\n"
                            "register RDP memory 0x4004\n"
                            "register RRD memory 0x4010 page 2 unit 4\n"
                            "register RRP debugger ETB RRP\n"
                            "module Formatter\n"
                            "absent\n");
    ChipIdDatabase database;
    ChipIdLookupTesting::ReadDatabaseText(text, database);
    ChipIdEntry* buffer = database.FindEntry("ArmCore_0")->FindModule("Buffer");
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetType(), "cs_etb");
    EXPECT_EQ(buffer->GetConnectionName(), "Board/ArmCore_0 ETB");
    EXPECT_THAT(Registers(*buffer),
                ElementsAre("RDP memory 16388 0 1", "RRD memory 16400 2 4", "RRP debugger ETB RRP"));
    ChipIdEntry* formatter = database.FindEntry("ArmCore_0")->FindModule("Formatter");
    ASSERT_NE(formatter, nullptr);
    EXPECT_EQ(formatter->GetType(), "");
    EXPECT_EQ(formatter->GetConnectionName(), "");
    EXPECT_TRUE(Registers(*formatter).empty());

    // New records per module of the device, in file order, which the caller
    // deletes; none for a name that is no device.
    std::vector<ChipIdModuleRecord*> records{nullptr};
    database.GetTraceRouteInfo("ArmCore_0", records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->GetModuleData(), buffer);
    EXPECT_EQ(records[0]->GetPresence(), buffer);
    EXPECT_EQ(records[1]->GetModuleData(), formatter);
    EXPECT_EQ(records[1]->GetPresence(), nullptr);
    std::vector<ChipIdModuleRecord*> again;
    database.GetTraceRouteInfo("ArmCore_0", again);
    EXPECT_NE(again[0], records[0]) << "a new record each time";
    for (ChipIdModuleRecord* record : records) {
        delete record;
    }
    for (ChipIdModuleRecord* record : again) {
        delete record;
    }
    database.GetTraceRouteInfo("Buffer", records);
    EXPECT_TRUE(records.empty());
}

TEST(ChipIdDatabase, MatchesTheIdentificationSetByCode)
{
    ChipIdDatabase database;
    EXPECT_FALSE(database.MatchDeviceId(0, 0)) << "no identification, no match";
    database.SetIdentification(0x51234567);
    EXPECT_TRUE(database.MatchDeviceId(0x01234567, 0x0FFFFFFF));
    EXPECT_FALSE(database.MatchDeviceId(0x01234567, 0xFFFFFFFF));
}

// The library, bound by name as its users bind it.
class ChipIdLookupLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library_.FindAndLoad("ChipIdLookup"));
        create_ = library_.GetFunction<CreateChipIdLookupFunction>(kCreateChipIdLookup);
        destroy_ = library_.GetFunction<DestroyChipIdLookupFunction>(kDestroyChipIdLookup);
        calls_ = library_.GetFunction<const char* (*)()>("ChipIdLookupTest_Calls");
        ASSERT_TRUE(create_ != nullptr && destroy_ != nullptr && calls_ != nullptr);
        library_.GetFunction<void (*)()>("ChipIdLookupTest_ClearCalls")();
    }

    std::string Calls() const { return calls_(); }

    QX_KEL::uDll library_;
    CreateChipIdLookupFunction create_ = nullptr;
    DestroyChipIdLookupFunction destroy_ = nullptr;
    const char* (*calls_)() = nullptr;
    QxTesting::ScopedEnvironment environment_;
};

TEST_F(ChipIdLookupLibrary, AnswersFromTheFileTheVariableNamesAndJournalsLoadsAndSaves)
{
    environment_.Set("CHIPIDLOOKUP_DATABASE", kCpuAndAggregator);
    CChipIdLookup* lookup = create_();
    ASSERT_NE(lookup, nullptr);
    ExpectCpuAndAggregator(*lookup);
    ExpectModuleLists(*lookup);
    EXPECT_TRUE(lookup->LoadConfiguration("/tmp/trace.tdf", 0));
    // No trace data file there to append to.
    EXPECT_FALSE(lookup->SaveConfiguration("/tmp/trace.tdf", 0));
    destroy_(lookup, 0);
    destroy_(nullptr, 0);
    EXPECT_EQ(Calls(), "CreateChipIdLookup\nLoadConfiguration /tmp/trace.tdf 0\nSaveConfiguration /tmp/trace.tdf 0\n"
                       "DestroyChipIdLookup\n");
}

TEST_F(ChipIdLookupLibrary, TheTemporaryDestroyExportFreesAnObjectToo)
{
    const auto tmpDestroy = library_.GetFunction<DestroyChipIdLookupFunction>("TmpDestroyChipIdLookup");
    ASSERT_NE(tmpDestroy, nullptr);
    CChipIdLookup* lookup = create_();
    ASSERT_NE(lookup, nullptr);
    tmpDestroy(lookup, 0);
    tmpDestroy(nullptr, 0);
    EXPECT_EQ(Calls(), "CreateChipIdLookup\nTmpDestroyChipIdLookup\n");
}

TEST_F(ChipIdLookupLibrary, WithoutTheVariableTheDatabaseIsEmpty)
{
    environment_.Unset("CHIPIDLOOKUP_DATABASE");
    CChipIdLookup* lookup = create_();
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->FindEntry("SYS_STM"), nullptr);
    destroy_(lookup, 0);
}

TEST_F(ChipIdLookupLibrary, TheRefuseControlMakesCreationAnswerNull)
{
    const auto refuse = library_.GetFunction<void (*)(bool)>("ChipIdLookupTest_RefuseCreate");
    ASSERT_NE(refuse, nullptr);
    refuse(true);
    EXPECT_EQ(create_(), nullptr);
    refuse(false);
    CChipIdLookup* lookup = create_();
    EXPECT_NE(lookup, nullptr);
    destroy_(lookup, 0);
    EXPECT_EQ(Calls(), "CreateChipIdLookup refused\nCreateChipIdLookup\nDestroyChipIdLookup\n");
}

TEST_F(ChipIdLookupLibrary, AFileThatCannotBeReadMakesNoObject)
{
    QxTesting::TemporaryFolder folder;
    QxTesting::WriteFile(folder / "bad.txt", "device D\nmodule\n");
    for (const std::string& path : {folder / "bad.txt", folder / "missing.txt"}) {
        environment_.Set("CHIPIDLOOKUP_DATABASE", path);
        EXPECT_EQ(create_(), nullptr) << path;
    }
    EXPECT_EQ(Calls(), "CreateChipIdLookup failed: " + (folder / "bad.txt") + ": line 2: module name missing\n" +
                           "CreateChipIdLookup failed: " + (folder / "missing.txt") + ": cannot be opened\n");
}

TEST_F(ChipIdLookupLibrary, TheDeviceTestComparesTheIdentificationInTheBitsOfTheMask)
{
    const char* const kClockModule = "device MCU_0\nmodule MOD_SYSCLK\nvalue CSCTL0 = 0x0160\n";
    const struct {
        std::string database;
        std::uint32_t id;
        std::uint32_t mask;
        bool matches;
    } cases[] = {
        {"identification 0xF0F0F0F0\n", 0xF0F0F0F0, 0xFFFFFFFF, true},
        {"identification 0xF0F0F0F0\n", 0xF0F0F0F1, 0xFFFFFFFF, false},
        // The version field of a JTAG identification code outside the mask.
        {std::string(kClockModule) + "identification 0x51234567\n", 0x01234567, 0x0FFFFFFF, true},
        {std::string(kClockModule) + "identification 0x51234567\n", 0x01234567, 0xFFFFFFFF, false},
        {kClockModule, 0, 0, false},
    };
    QxTesting::TemporaryFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        QxTesting::WriteFile(folder / "db.txt", c.database);
        environment_.Set("CHIPIDLOOKUP_DATABASE", folder / "db.txt");
        CChipIdLookup* lookup = create_();
        ASSERT_NE(lookup, nullptr) << Calls();
        EXPECT_EQ(lookup->MatchDeviceId(c.id, c.mask), c.matches);
        destroy_(lookup, 0);
    }

    // The clock module's register address as the device clock detection
    // reads it, and an entry the module lacks.
    CChipIdLookup* lookup = create_();
    ASSERT_NE(lookup, nullptr);
    ChipIdEntry* device = lookup->FindEntry("MCU_0");
    ASSERT_NE(device, nullptr);
    ChipIdEntry* clock = device->FindModule("MOD_SYSCLK");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetValueOf("CSCTL0"), "0x0160");
    EXPECT_EQ(clock->GetValueOf("CSCTL1"), "");
    destroy_(lookup, 0);
}

TEST_F(ChipIdLookupLibrary, AMalformedIdentificationMakesNoObject)
{
    const std::pair<const char*, const char*> cases[] = {
        {"identification", "line 1: identification number missing"},
        {"device D\nidentification 0x1 0x2", "line 2: text after the identification number"},
        {"identification one", "line 1: identification \"one\" is no number up to 4294967295"},
        {"identification 0x100000000", "line 1: identification \"0x100000000\" is no number up to 4294967295"},
        {"identification 1\ndevice D\n# again\nidentification 1", "line 4: identification twice"},
    };
    QxTesting::TemporaryFolder folder;
    const std::string path = folder / "db.txt";
    environment_.Set("CHIPIDLOOKUP_DATABASE", path);
    for (const auto& [content, fault] : cases) {
        QxTesting::WriteFile(path, content);
        library_.GetFunction<void (*)()>("ChipIdLookupTest_ClearCalls")();
        EXPECT_EQ(create_(), nullptr) << content;
        EXPECT_EQ(Calls(), "CreateChipIdLookup failed: " + path + ": " + fault + "\n");
    }
}

TEST_F(ChipIdLookupLibrary, AnswersLookupTextsAndDeviceEntriesWithTheirComponentsAndRecords)
{
    environment_.Set("CHIPIDLOOKUP_DATABASE", std::string(QX_CHIP_ID_LOOKUP_TEST_DATA) + "/pin_programs.txt");
    CChipIdLookup* lookup = create_();
    ASSERT_NE(lookup, nullptr) << Calls();
    const struct {
        const char* cpu;
        int selector;
        const char* text;
    } texts[] = {
        {"Vell2/Armv8a_0", 0, ""},        {"Vell2/Armv8a_0", 1, "pylhv2"}, {"Vell2/Armv8a_0", 2, "\"55760\""},
        {"Vell2/Armv8a_0", 3, ""},        {"Vell2/Q5x_0", 1, ""},          {"PinMux_0", 1, ""},
    };
    for (const auto& row : texts) {
        std::string text = "before";
        lookup->GetLookupText(text, row.cpu, row.selector);
        EXPECT_EQ(text, row.text) << row.cpu << " " << row.selector;
    }

    std::vector<ChipIdEntry*> entries{nullptr};
    lookup->GetDeviceEntries(entries, "Vell2/Armv8a_0");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->GetName(), "PinMux_0");
    ChipIdEntry* component = entries[0]->GetComponent();
    ASSERT_EQ(component, entries[0]);
    EXPECT_EQ(component->GetCharacteristic("DEV_CHAR_ATB_STP_VERSION"), "1");
    EXPECT_THAT(Items(*component, "program.pinouts"),
                ElementsAre("progA=pti=0,2,3;tpiu=0,2,3,4", "progB=tpiu=4,5,6"));
    ASSERT_NE(entries[0]->GetAssociatedRecord(), nullptr);
    EXPECT_EQ(entries[0]->GetAssociatedRecord()->GetName(), "Vell2/TraceExport");
    EXPECT_EQ(entries[1]->GetName(), "Debug port");
    EXPECT_EQ(entries[1]->GetComponent(), nullptr);
    EXPECT_EQ(entries[1]->GetAssociatedRecord(), nullptr);
    lookup->GetDeviceEntries(entries, "PinMux_0");
    EXPECT_TRUE(entries.empty()) << "a module is no device";
    destroy_(lookup, 0);

    EXPECT_EQ(Calls(), "CreateChipIdLookup\n"
                       "GetLookupText Vell2/Armv8a_0 0\nGetLookupText Vell2/Armv8a_0 1\n"
                       "GetLookupText Vell2/Armv8a_0 2\nGetLookupText Vell2/Armv8a_0 3\n"
                       "GetLookupText Vell2/Q5x_0 1\nGetLookupText PinMux_0 1\nDestroyChipIdLookup\n");
}

TEST_F(ChipIdLookupLibrary, SavedIntoATraceDataFileItAppendsTheFirstDevicesCharacteristics)
{
    environment_.Set("CHIPIDLOOKUP_DATABASE", kCpuAndAggregator);
    CChipIdLookup* lookup = create_();
    ASSERT_NE(lookup, nullptr);
    const QxTesting::TemporaryFolder folder;
    const std::string file = (folder.Path() / "trace.tdf").string();
    TdfFile::Create(file.c_str());
    EXPECT_TRUE(lookup->SaveConfiguration(file, 4));
    EXPECT_TRUE(lookup->SaveConfiguration(file, 0));
    destroy_(lookup, 0);

    std::uint32_t size = 0;
    TdfFile::GetSectionSize(file.c_str(), "DEVID", 1, size);
    std::string text(size, '\0');
    std::uint32_t bytesRead = 0;
    TdfFile::ReadSectionData(file.c_str(), "DEVID", 1, text.data(), size, bytesRead);
    EXPECT_EQ(text, "DEV_CHAR_ATB_ID = 0x21\n");
}

}  // namespace
