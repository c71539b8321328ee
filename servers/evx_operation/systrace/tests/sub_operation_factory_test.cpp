// The module factory: the kind a module type code selects, the database it
// opens (the device's record first, then the kind's installed file), what
// it answers for kinds without a class or a file, and the made
// sub-operation's module id, reference and database.
#include "export_fixture.h"

#include "EvxPropertyKitTesting.h"
#include "sqset_operation.h"
#include "sub_operation_factory.h"
#include "trace_log_testing/trace_log_capture.h"
#include "xmtr_operation.h"

namespace {

using ExportTesting::kServer;
using ReferenceCounting::Held;
using TargetOperations::CreateSubOperation;
using TargetOperations::FindSubOperationKind;
using TargetOperations::FunctionRecord;
using TargetOperations::ServerSetupState;
using TargetOperations::SubOperation;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The file's name follows this text directly, so the tests can search for the two joined.
constexpr const char* kFailedDatabase = "EVXOperationServer: Failed to create database for ";

// Release() answers the count that remains, so the pair reports the current number of references
// and leaves it unchanged.
unsigned References(SubOperation* made)
{
    made->AddRef();
    return made->Release();
}

// Points the property kit at the test's database folder and clears the process-wide state on both
// sides of each test: the function table and the kit's own settings. Records and refused files
// therefore do not reach the next test.
class SubOperationFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment_.Set("LUMEN_XMLDB", EVX_SYSTRACE_TEST_DATA);
        ServerSetupState().functionTable.clear();
        EvxPropertyKitTest_Reset();
    }

    void TearDown() override
    {
        ServerSetupState().functionTable.clear();
        // The registry test installs a factory here; taking it out again keeps later tests from
        // creating through it.
        ServerSetupState().subOperationFactory = nullptr;
        EvxPropertyKitTest_Reset();
    }

    // The device's MOD_CONFIGINFO record of the code names the file.
    static void NameFile(std::uint32_t code, const char* file)
    {
        // The record is appended and replaces nothing, so a caller that names a second file for
        // the same code has to clear the table first.
        FunctionRecord record;
        record.number = code;
        record.propertyFile = file;
        ServerSetupState().functionTable.push_back(record);
    }

    QxTesting::ScopedEnvironment environment_;
};

TEST_F(SubOperationFactoryTest, TheCodesKindIsThePatternOrItsBits31And30And0To11)
{
    // The pattern looks at two hex digits, the 9 on top and the 1 above the low twelve bits, so
    // 0x9ABC1DEF matches and 0x90002000 does not. Otherwise bits 12 to 29 are ignored: 0x80003002
    // keeps 0x80000000 and 0x002 and selects 0x80000002. Bit 30 counts, so 0x8000100A has no kind
    // although 0xC000000A has one.
    const struct {
        std::uint32_t code;
        std::uint32_t kind;  // 0: none
    } rows[] = {
        {0x90001000, 0x90001000}, {0x9ABC1DEF, 0x90001000}, {0x9FFF1FFF, 0x90001000}, {0x90002000, 0},
        {0x80000001, 0x80000001}, {0x80003002, 0x80000002}, {0x80000005, 0x80000005}, {0x80001006, 0x80000006},
        {0x8FFFF007, 0x80000007}, {0x80000008, 0x80000008}, {0x8000F00F, 0x8000000F}, {0xC000000A, 0xC000000A},
        {0xC000500B, 0xC000000B}, {0x80000003, 0},          {0x40000005, 0},          {0x8000100A, 0},
    };
    for (const auto& row : rows) {
        const TargetOperations::SubOperationKind* kind = FindSubOperationKind(row.code);
        // A code without a kind is turned into 0, the value the table uses for none, so both
        // outcomes go through one comparison.
        EXPECT_EQ(kind != nullptr ? kind->value : 0, row.kind) << std::hex << row.code;
    }
}

TEST_F(SubOperationFactoryTest, EveryInstalledDatabaseHasItsRootAndBaseAddress)
{
    for (const std::uint32_t code : {0x80000001u, 0x80000005u, 0x80000006u, 0x80000007u, 0x80000008u, 0x8000000Fu,
                                     0xC000000Au}) {
        const char* file = FindSubOperationKind(code)->defaultFile;
        SCOPED_TRACE(file);
        const int database = CreatePropertyDBByName(file, 0);
        // A negative number means that the file did not open; the test stops here because the
        // calls below need a valid database.
        ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
        Held<TargetOperations::IProperty> root(GetRootProperty(database));
        ASSERT_NE(root, nullptr);
        // Held gives a reference back at the end of the scope. One is added here for the root to
        // balance that, while the property and the cast below are held as they are returned.
        root->AddRef();
        Held<TargetOperations::IProperty> base(GetPropertyFromDB(database, "Base Address"));
        EXPECT_NE(Held<TargetOperations::ILocationProperty>(CastILocation(base.get())), nullptr);
    }
}

TEST_F(SubOperationFactoryTest, TheRecordsFileComesBeforeTheKindsOwn)
{
    // A null name means that the device has no record for the code. The record and the module id
    // go by the full code: 0x80003005 keeps its 0x3000 although its kind is 0x80000005.
    const struct {
        std::uint32_t code;
        const char* named;
        const char* opened;
    } rows[] = {
        {0x80000005, nullptr, "EVX_PropertySQSET.xml"},
        {0x80003005, "export_parts.xml", "export_parts.xml"},
        {0x8000000F, nullptr, "EVX_PropertySTM.xml"},
        {0x8000000F, "export_parts.xml", "export_parts.xml"},
        {0x8000000F, "", "EVX_PropertySTM.xml"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + (row.named != nullptr ? row.named : " unnamed"));
        // Several rows share the code 0x8000000F, so a record left by one would decide the file of
        // the next.
        ServerSetupState().functionTable.clear();
        if (row.named != nullptr) {
            NameFile(row.code, row.named);
        }
        Held<SubOperation> made(CreateSubOperation(row.code, kServer));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetModuleId(), row.code);
        // Opening a file by name again answers the database that is already open, which lets the
        // two numbers be compared.
        EXPECT_EQ(made->PropertyDatabase(), CreatePropertyDBByName(row.opened, 0));
        EXPECT_EQ(References(made.get()), 1u) << "the caller's";
        EXPECT_NE(made->RootProperty(), nullptr) << "initialised from its database";
        const bool sqset = (row.code & 0xFFF) == 5;
        EXPECT_EQ(dynamic_cast<TargetOperations::SQSETOperation*>(made.get()) != nullptr, sqset);
        EXPECT_EQ(dynamic_cast<TargetOperations::XMTROperation*>(made.get()) != nullptr, !sqset);
        // A transmitter comes without a server, so its caller has to set one before using whatever
        // depends on it.
        EXPECT_EQ(made->Server(), sqset ? kServer : nullptr) << "the SQSET is made with the server";
    }
}

TEST_F(SubOperationFactoryTest, WithoutAKindAClassOrAFileNothingIsMadeOrOpened)
{
    // Every default file refused: a kind that opened one would log it.
    for (const char* file : {"EVX_PropertyOCP.xml", "EVX_PropertyPMG.xml", "EVX_PropertyCMG0.xml",
                             "EVX_PropertyCMG1.xml", "EVX_PropertyPPF.xml"}) {
        EvxPropertyKitTest_RefuseDatabase(file, true);
    }
    const QxTesting::TraceLogCapture trace;
    // The first two codes have no kind at all. The others do have one, and 0x9ABC1DEF reaches the
    // same kind as 0x90001000, yet nothing is made for them.
    for (const std::uint32_t code : {0x80000003u, 0x40000005u, 0x90001000u, 0x9ABC1DEFu, 0xC000000Bu}) {
        EXPECT_EQ(CreateSubOperation(code, kServer), nullptr) << std::hex << code;
    }
    for (const std::uint32_t code : {0x80000001u, 0x80000002u, 0x80000006u, 0x80000007u, 0x80000008u, 0xC000000Au}) {
        // Only kinds that have no create function are checked, so a code drops out of this loop by
        // itself once its kind gets a class.
        if (FindSubOperationKind(code)->create == nullptr) {
            EXPECT_EQ(CreateSubOperation(code, kServer), nullptr) << "not built yet: " << std::hex << code;
        }
    }
    // With the files refused, an attempt to open one would have left this line; its absence shows
    // that the factory stopped before the database.
    EXPECT_THAT(trace.Lines(), Not(Contains(HasSubstr(kFailedDatabase))));
}

TEST_F(SubOperationFactoryTest, ADatabaseThatCannotBeOpenedIsLoggedWithItsFile)
{
    // A file named by the record is not replaced by the kind's own when it fails to open, although
    // that one is installed and not refused here.
    NameFile(0x80000005, "missing_database.xml");
    EvxPropertyKitTest_RefuseDatabase("EVX_PropertySTM.xml", true);
    const QxTesting::TraceLogCapture trace;
    EXPECT_EQ(CreateSubOperation(0x80000005, kServer), nullptr);
    EXPECT_EQ(CreateSubOperation(0x8000000F, kServer), nullptr);
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr(std::string(kFailedDatabase) + "missing_database.xml")));
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr(std::string(kFailedDatabase) + "EVX_PropertySTM.xml")));
}

TEST_F(SubOperationFactoryTest, TheRegistryMakesItsSubOperationsThroughTheFactory)
{
    // The registry creates through this pointer, so it is set before the first request.
    ServerSetupState().subOperationFactory = &TargetOperations::RegistrySubOperationFactory;
    // The pointer is borrowed: the registry keeps the object and finds the same one again by its
    // code. It must not be used after ReleaseSubOperations().
    SubOperation* made = TargetOperations::ObtainSubOperation(0x8000000F, nullptr, kServer);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<TargetOperations::XMTROperation*>(made), nullptr);
    EXPECT_EQ(made->GetRegisteredId(), 0x8000000Fu);
    EXPECT_EQ(TargetOperations::FindSubOperation(0x8000000F), made);
    TargetOperations::ReleaseSubOperations();
}

}  // namespace
