/*
 * Tests the factory that turns device definitions into receiver modules: which definition it
 * picks, which class it builds, what it logs when it gives up, and which modules it destroys. A
 * test describes a device in the fixture's database, puts a factory over it, loads the definitions
 * for kCpu, then creates modules and checks their dynamic type, the log and the emulated target.
 * Loading has to come before creation, since a factory with nothing loaded answers null. The
 * table-driven tests empty the database and call SetUp again for each row, so that a row does not
 * see the devices of the one before.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EmuTgtLinkTesting.h"
#include "cs_etb_module.h"
#include "dtf_modules.h"
#include "mem_etb_module.h"
#include "module_factory.h"
#include "onchip_fixture.h"
#include "qxetb_module.h"
#include "stm_module.h"
#include "tbr_module.h"

namespace OnchipTesting {
namespace {

using ChipIdLookupTesting::DatabaseEntry;
using ChipIdLookupTesting::DatabaseRegister;
using Qx::Kel::Trace::BaseModule;
using Qx::Kel::Trace::CSETBModule;
using Qx::Kel::Trace::DTFModule;
using Qx::Kel::Trace::ETBModule;
using Qx::Kel::Trace::MemETBModule;
using Qx::Kel::Trace::ModuleFactory;
using Qx::Kel::Trace::QXETBModule;
using Qx::Kel::Trace::RADTFModule;
using Qx::Kel::Trace::STMModule;
using Qx::Kel::Trace::TBRModule;
using Qx::Kel::Trace::VELL5DTFModule;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class ModuleFactoryTest : public OnchipTest {};

// A record that counts but has no module data.
class NoDataRecord : public Qx::Kel::Trace::ChipIdModuleRecord {
public:
    // The presence entry is borrowed: this class never frees it, so the entry has to outlive the
    // record.
    explicit NoDataRecord(Qx::Kel::Trace::ChipIdEntry* presence) : presence_(presence) {}
    Qx::Kel::Trace::ChipIdEntry* GetModuleData() override { return nullptr; }
    Qx::Kel::Trace::ChipIdEntry* GetPresence() override { return presence_; }

private:
    Qx::Kel::Trace::ChipIdEntry* presence_;
};

// An identifier whose module records start with one without module data.
class NoDataFirst : public ChipIdLookupTesting::ChipIdDatabase {
public:
    // The base class fills the list first and the extra record then goes in front, so the factory
    // meets the record with null data before it reaches the real one.
    void GetTraceRouteInfo(const std::string& cpu, std::vector<Qx::Kel::Trace::ChipIdModuleRecord*>& records) override
    {
        ChipIdDatabase::GetTraceRouteInfo(cpu, records);
        // The record is handed over in the vector and this class keeps no pointer to it, so
        // freeing it is left to whoever receives the list.
        records.insert(records.begin(), new NoDataRecord(FindEntry(cpu)));
    }
};

TEST_F(ModuleFactoryTest, RecordsWithoutModuleDataArePassedOver)
{
    NoDataFirst identifier;
    DatabaseEntry& buffer = identifier.AddDevice(kCpu).AddModule("Buffer");
    buffer.SetType("etb11");
    ModuleFactory factory(&identifier);
    EXPECT_TRUE(factory.LoadDeviceDefinitions(kCpu));
    // Compares addresses, so the factory has to answer with the database's own entry and not with
    // a copy of it.
    EXPECT_EQ(factory.GetBufferModuleData(), &buffer);
}

// What the load finds: the first buffer entry whose type holds "etb" or
// "tbr" (in lower case), of the records that count.
TEST_F(ModuleFactoryTest, LoadFindsTheBufferDefinition)
{
    struct Row {
        const char* what;
        std::vector<std::pair<const char*, const char*>> modules;  // name, type ("absent": not present)
        bool loaded;
        // Null means that the load has to leave the factory without buffer data.
        const char* found;
        // Null means that the log is not checked for this row.
        const char* logged;
    };
    // In the third row "dtf" holds neither text, so the search goes on to "cs_tbr" and finds
    // Router. "CS_TBR" has the text only in capitals and is not matched. In the last row both
    // types match, and A wins by its position.
    const Row rows[] = {
        {"no records", {}, false, nullptr, "W ETB Receiver: No device definitions availabe for Board/EtbCore_0."},
        {"absent record", {{"Buffer", "absent"}}, false, nullptr, nullptr},
        {"lower-case router", {{"Formatter", "dtf"}, {"Router", "cs_tbr"}}, true, "Router", nullptr},
        {"upper-case router", {{"Router", "CS_TBR"}}, false, nullptr, nullptr},
        {"first buffer wins", {{"A", "etb11"}, {"B", "cs_etb"}}, true, "A", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // GoogleTest calls SetUp once for the whole test, so the loop has to renew the state
        // itself. Emptying the database also ends the entries of the previous row, which is why
        // each row builds its own factory.
        database_ = {};
        SetUp();
        DatabaseEntry& device = database_.AddDevice(kCpu);
        for (const auto& [name, type] : row.modules) {
            DatabaseEntry& module = device.AddModule(name);
            if (std::string(type) == "absent") {
                // The absent module gets a type that would match, so only its missing presence can
                // make the load fail.
                module.SetType("etb11");
                module.MarkAbsent();
            } else {
                module.SetType(type);
            }
        }
        ModuleFactory factory(&database_);
        EXPECT_EQ(factory.LoadDeviceDefinitions(kCpu), row.loaded);
        ChipIdLookupTesting::DatabaseEntry* found =
            row.found != nullptr ? static_cast<DatabaseEntry*>(device.FindModule(row.found)) : nullptr;
        EXPECT_EQ(factory.GetBufferModuleData(), found);
        if (row.logged != nullptr) {
            EXPECT_THAT(Records(), Contains(row.logged));
        }
    }

    // Without an identifier, with an unknown device or with a null name the load answers false
    // instead of failing hard. The log is read after all three calls and searched for each text,
    // so the order of the records is not tested.
    ModuleFactory withoutIdentifier(nullptr);
    EXPECT_FALSE(withoutIdentifier.LoadDeviceDefinitions(kCpu));
    ModuleFactory factory(&database_);
    EXPECT_FALSE(factory.LoadDeviceDefinitions("Board/Unknown"));
    EXPECT_FALSE(factory.LoadDeviceDefinitions(nullptr));
    const std::vector<std::string> records = Records();
    EXPECT_THAT(records, Contains("E ETB Receiver: No device identifier available."));
    EXPECT_THAT(records, Contains("E ETB Receiver: No device Source avaiable."));
}

// The class follows the type text whatever its case, types without a class
// give no module; the remote flag makes the memory-mapped buffer module
// whatever the type.
TEST_F(ModuleFactoryTest, TheBufferModuleClassFollowsTheTypeText)
{
    struct Row {
        const char* type;
        bool remote;
        const char* made;  // "ETBModule", "CSETBModule", "QXETBModule", "TBRModule", "MemETBModule" or null
    };
    // "xetb_other" holds "etb", so the load accepts it as the buffer definition, yet no class
    // belongs to it: creation gives null locally and a MemETBModule with the remote flag. This
    // separates finding a definition from choosing a class.
    const Row rows[] = {
        {"etb11", false, "ETBModule"},      {"cs_etb", false, "CSETBModule"}, {"cs_tbr", false, "TBRModule"},
        {"qxetb", false, "QXETBModule"},    {"xetb_other", false, nullptr},   {"etb11", true, "MemETBModule"},
        {"xetb_other", true, "MemETBModule"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + (row.remote ? " remote" : ""));
        database_ = {};
        SetUp();
        AddBuffer(row.type);
        PlaceBuffer(0x40);
        ModuleFactory factory(&database_);
        ASSERT_TRUE(factory.LoadDeviceDefinitions(kCpu));
        ETBModule* module = factory.CreateETBModule(kCpu, row.remote, "", "");
        if (row.made == nullptr) {
            EXPECT_EQ(module, nullptr);
            EXPECT_THAT(Records(), Contains("W ETB Receiver: ETB module is not found"));
            // The checks below use the module, so a row that expects null has to end here.
            continue;
        }
        ASSERT_NE(module, nullptr);
        // Each cast is compared with the expected name, which also proves that the module is none
        // of the other classes. For "etb11" all four casts have to give null, which leaves none of
        // the derived classes tested here.
        EXPECT_EQ(dynamic_cast<CSETBModule*>(module) != nullptr, std::string(row.made) == "CSETBModule");
        EXPECT_EQ(dynamic_cast<QXETBModule*>(module) != nullptr, std::string(row.made) == "QXETBModule");
        EXPECT_EQ(dynamic_cast<TBRModule*>(module) != nullptr, std::string(row.made) == "TBRModule");
        EXPECT_EQ(dynamic_cast<MemETBModule*>(module) != nullptr, std::string(row.made) == "MemETBModule");
        std::string name;
        module->GetModuleName(name);
        EXPECT_EQ(name, "Buffer");
        factory.ReleaseModule(module);
    }
    // A new factory over the same database has loaded nothing. The last call therefore gives null
    // although the database still describes a buffer for kCpu.
    ModuleFactory factory(&database_);
    EXPECT_EQ(factory.CreateETBModule(nullptr, false, "", ""), nullptr);
    EXPECT_THAT(Records(), Contains("E ETB Receiver: Cannot create ETB programming module for NULL."));
    EXPECT_EQ(factory.CreateETBModule(kCpu, false, "", ""), nullptr) << "nothing loaded";
}

// A module whose Init fails is destroyed and answered with null (LSan checks
// that it is gone).
TEST_F(ModuleFactoryTest, AFailingInitGivesNull)
{
    AddBuffer("cs_etb");
    ModuleFactory factory(&database_);
    ASSERT_TRUE(factory.LoadDeviceDefinitions(kCpu));
    // The fault is set after the load, so that calls the load might make cannot use it up before
    // the module is created.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, -1));
    EXPECT_EQ(factory.CreateETBModule(kCpu, false, "", ""), nullptr) << "the memory map is refused";

    // The entry is changed after the load and no second load follows, so the factory has to take
    // the connection from the entry at creation.
    buffer_->SetConnectionName("Board/Unknown");
    EXPECT_EQ(factory.CreateETBModule(kCpu, false, "", ""), nullptr) << "no adapter";
    EXPECT_THAT(Records(),
                Contains("E ETB Receiver: Cannot get target adapter for ETB receiver. Bad installation or setup."));
}

// Every adapter taken is given back once, when the factory goes.
TEST_F(ModuleFactoryTest, DestructionGivesEveryAdapterBack)
{
    AddBuffer("etb11");
    PlaceBuffer(0x40);
    {
        // The inner block ends the factory's life before the last check, while the modules are
        // released inside it.
        ModuleFactory factory(&database_);
        ASSERT_TRUE(factory.LoadDeviceDefinitions(kCpu));
        ETBModule* first = factory.CreateETBModule(kCpu, false, "", "");
        ETBModule* second = factory.CreateETBModule(kCpu, false, "", "");
        ASSERT_TRUE(first != nullptr && second != nullptr);
        factory.ReleaseModule(first);
        factory.ReleaseModule(second);
        // Both modules are gone, but their adapters are not: releasing a module does not give its
        // adapter back.
        EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kCpu), 0);
    }
    // Two creations for the same CPU took two adapters, so the count is 2 and not 1.
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kCpu), 2);
}

// Release destroys what the factory made, whatever its type code (LSan
// checks), and leaves any other module alone (ASan checks).
TEST_F(ModuleFactoryTest, ReleaseDestroysOnlyTheFactorysModules)
{
    AddBuffer("etb11");
    PlaceBuffer(0x40);
    ModuleFactory factory(&database_);
    ASSERT_TRUE(factory.LoadDeviceDefinitions(kCpu));
    ETBModule* made = factory.CreateETBModule(kCpu, false, "", "");
    ASSERT_NE(made, nullptr);
    // Changing the entry's type under a living module must not disturb its release. The module
    // reports type code 0 here, and the release has to recognise it as the factory's own without
    // relying on that code.
    buffer_->SetType("CS_STM");
    int type = -1;
    made->GetModuleType(type);
    EXPECT_EQ(type, 0);
    factory.ReleaseModule(made);
    // The pointer is already dangling at the second release, so the factory may only compare its
    // value with the modules it still holds and must not look through it.
    factory.ReleaseModule(made);

    // This module belongs to the test's own smart pointer. If the factory destroyed it, the type
    // query below would read freed memory and the pointer would free it a second time.
    auto own = Initialised<ETBModule>();
    factory.ReleaseModule(own.get());
    factory.ReleaseModule(nullptr);
    int ownType = -1;
    own->GetModuleType(ownType);
    EXPECT_EQ(ownType, 0) << "still alive";
}

TEST_F(ModuleFactoryTest, NoSourceOrFormatterModuleWithoutDefinitions)
{
    // The database describes all three modules, so the null answers before the load come from the
    // missing load and not from missing entries.
    DatabaseEntry& device = database_.AddDevice(kCpu);
    device.AddModule("Buffer").SetType("etb11");
    device.AddModule("Formatter").SetType("dtf");
    device.AddModule("Source").SetType("CS_STM");
    ModuleFactory factory(&database_);
    EXPECT_EQ(factory.CreateSTMModule(kCpu), nullptr);
    EXPECT_THAT(Records(), Contains("W ETB Receiver: STM Source info is not found. Cannot create STM Module"));
    EXPECT_EQ(factory.CreateDTFModule(kCpu), nullptr);
    EXPECT_THAT(Records(), Contains("W ETB Receiver: DTF module is not found"));
    ASSERT_TRUE(factory.LoadDeviceDefinitions(kCpu));
    EXPECT_EQ(factory.CreateSTMModule(nullptr), nullptr);
    EXPECT_THAT(Records(), Contains("E ETB Receiver: Cannot create ETB programming module for NULL."));
}

// The formatter's definition is the device's first whose type holds "dtf";
// its class follows the type text whatever its case. Another type gives null
// without a record, and so does a definition without an adapter.
TEST_F(ModuleFactoryTest, TheFormatterModuleClassFollowsTheTypeText)
{
    struct Row {
        const char* type;
        const char* connection;
        const char* made;  // "DTFModule", "VELL5DTFModule", "RADTFModule" or null
    };
    // "xdtf" holds "dtf" and is taken as the definition, but no class belongs to it. "Radtf" shows
    // that case does not matter for the class. The last row has a valid type and fails only
    // because its connection leads to no adapter.
    const Row rows[] = {
        {"dtf", kCpu, "DTFModule"},         {"vell5dtf", kCpu, "VELL5DTFModule"}, {"radtf", kCpu, "RADTFModule"},
        {"Radtf", kCpu, "RADTFModule"},     {"xdtf", kCpu, nullptr},             {"dtf", "Board/Unknown", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " on " + row.connection);
        database_ = {};
        SetUp();
        DatabaseEntry& device = database_.AddDevice(kCpu);
        // The load reports success only when it finds a buffer, so the formatter test needs one
        // too.
        device.AddModule("Buffer").SetType("etb11");
        DatabaseEntry& formatter = device.AddModule("Formatter");
        formatter.SetType(row.type);
        formatter.SetConnectionName(row.connection);
        ModuleFactory factory(&database_);
        ASSERT_TRUE(factory.LoadDeviceDefinitions(kCpu));
        // Capturing starts after the load, so that only lines written by the creation are
        // searched.
        const QxTesting::TraceLogCapture afterLoad;
        BaseModule* module = factory.CreateDTFModule(kCpu);
        EXPECT_THAT(afterLoad.Lines(), Not(Contains(HasSubstr("is not found"))));
        if (row.made == nullptr) {
            EXPECT_EQ(module, nullptr);
            continue;
        }
        // This holds for every row that gives a module, so the two special classes have to derive
        // from DTFModule.
        ASSERT_NE(dynamic_cast<DTFModule*>(module), nullptr);
        EXPECT_EQ(dynamic_cast<VELL5DTFModule*>(module) != nullptr, std::string(row.made) == "VELL5DTFModule");
        EXPECT_EQ(dynamic_cast<RADTFModule*>(module) != nullptr, std::string(row.made) == "RADTFModule");
        std::string name;
        module->GetModuleName(name);
        EXPECT_EQ(name, "Formatter");
        factory.ReleaseModule(module);
    }
}

// The system trace source is the first definition whose type holds "STM"
// (in that case); the channel driver reads its ATB_POINTER through it. The
// factory destroys it at release: a hundred cycles leave nothing behind
// (LSan).
TEST_F(ModuleFactoryTest, TheSystemTraceSourceModuleReadsItsPointer)
{
    constexpr uint32_t kPointerAddress = 0xE0002040;
    DatabaseEntry& device = database_.AddDevice(kCpu);
    device.AddModule("Buffer").SetType("etb11");
    // This entry stands before Source. A search that ignored case would pick it, and the name
    // check below would see "LowerCase".
    DatabaseEntry& lowerCase = device.AddModule("LowerCase");
    lowerCase.SetType("cs_stm");
    DatabaseEntry& source = device.AddModule("Source");
    source.SetType("CS_STM");
    source.SetConnectionName(kCpu);
    source.AddRegister(DatabaseRegister::Memory("ATB_POINTER", kPointerAddress, 0, 1));
    // The value is put at the address the register definition names, so reading 0x1234 back proves
    // that the module went through the definition to the target.
    ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, 0, kPointerAddress, 0x1234));
    ModuleFactory factory(&database_);
    ASSERT_TRUE(factory.LoadDeviceDefinitions(kCpu));
    for (int cycle = 0; cycle < 100; ++cycle) {
        BaseModule* module = factory.CreateSTMModule(kCpu);
        ASSERT_NE(dynamic_cast<STMModule*>(module), nullptr);
        std::string name;
        module->GetModuleName(name);
        EXPECT_EQ(name, "Source");
        // Starts at zero so that a read which leaves the variable alone cannot pass.
        uint32_t pointer = 0;
        module->ReadRegister("ATB_POINTER", &pointer);
        EXPECT_EQ(pointer, 0x1234u);
        factory.ReleaseModule(module);
    }

    source.SetConnectionName("Board/Unknown");
    EXPECT_EQ(factory.CreateSTMModule(kCpu), nullptr) << "no adapter";
    // Now no entry holds "STM". A loaded factory answers null without writing a line, whereas one
    // that has loaded nothing logs a warning.
    source.SetType("TRACE");
    const QxTesting::TraceLogCapture withoutSource;
    EXPECT_EQ(factory.CreateSTMModule(kCpu), nullptr);
    EXPECT_THAT(withoutSource.Lines(), IsEmpty());
}

}  // namespace
}  // namespace OnchipTesting
