// The set-up services that read the device data: the function table of the
// system-profiling target's device, the cross-trigger and XTM
// characteristics of a CPU's device, and the number readers under them, over
// the ChipIdLookup stand-in and the fixture devices of data/.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "server_fixture.h"

namespace {

using EvxServerTesting::kData;
using EvxServerTesting::KitCalls;
using EvxServerTesting::LogRecords;
using EvxServerTesting::Texts;
using HostTesting::TestTarget;
using TargetOperations::FunctionRecord;
using TargetOperations::ServerSetupState;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

// What the tests give the kit as the database.
constexpr std::int32_t kDatabase = 7;

// The function table, a record a line: "<number> <file> | <name> | <module> |
// <base address>", numbers in hexadecimal.
Texts FunctionTable()
{
    // The rows keep the order of the table, so a comparison with them checks the order of the
    // records too.
    Texts rows;
    for (const FunctionRecord& record : ServerSetupState().functionTable) {
        char number[16];
        char base[16];
        // The number is padded to eight digits and the base address is not: a base of 0 prints as
        // "0", one of 0x4A000000 as "4A000000". Eight digits and the terminator fit the 16
        // characters.
        std::snprintf(number, sizeof number, "%08X", record.number);
        std::snprintf(base, sizeof base, "%X", record.baseAddress);
        // An empty module name leaves two spaces between its bars, which the expected rows have to
        // repeat.
        rows.push_back(std::string(number) + " " + record.propertyFile + " | " + record.functionName + " | " +
                       record.moduleName + " | " + base);
    }
    return rows;
}

// The table expected when the device brings no functions of its own and its master does not select
// the other set. The order is not that of the numbers: C000000A stands before 8000000F.
const Texts kBuiltInRows = {
    "80000000 OCPType_Pike.xml | Functions |  | 0",
    "80000001 EVX_PropertyOCP.xml | OCP Event Detection |  | 0",
    "80000002 EVX_PropertyOCP.xml | OCP Data Transfer |  | 0",
    "80000005 EVX_PropertySQSET.xml | System Event Detection |  | 0",
    "80000006 EVX_PropertyPMG.xml | Power Management Profiling |  | 0",
    "80000007 EVX_PropertyCMG0.xml | Clock Management Profiling 1 |  | 0",
    "80000008 EVX_PropertyCMG1.xml | Clock Management Profiling 2 |  | 0",
    "C000000A EVX_PropertyPPF.xml | Performance Probe |  | 0",
    "8000000F EVX_PropertySTM.xml | Trace Export Configuration |  | 0",
};

// Only the first three rows differ from the built-in ones. They are replaced by index, so a row
// put in at the front of kBuiltInRows would shift them.
Texts SecondMasterRows()
{
    Texts rows = kBuiltInRows;
    rows[0] = "80000000 OCPType_Pike_VELL5.xml | Functions |  | 0";
    rows[1] = "80000001 EVX_PropertyOCP_VELL5.xml | OCP Traffic Monitoring |  | 0";
    rows[2] = "80000002 EVX_PropertyOCP_VELL5.xml | OCP Traffic Monitoring |  | 0";
    return rows;
}

// The record that SelectFunctionTable has to add to rather than take as a finished table. The
// tests put it into the table by hand, at the end or alone.
const FunctionRecord kCrossTriggerRecord{0x90001000, "EVX_PropertyCTI.xml", "Cross Trigger", "", 0};

// A process-wide state of no function, system-profiling target or sequencer
// target at the start and the end of each test, over the device data file
// of the test.
class DeviceData : public EvxServerTesting::ServerTest {
protected:
    // The device identifier over the file, made before the test's log is
    // read.
    void UseDeviceData(const std::string& file)
    {
        // The path has to be set before the look-up is asked for. The ASSERT also makes the call
        // itself, so what it logs comes before any capture the test starts afterwards.
        environment_.Set("CHIPIDLOOKUP_DATABASE", kData + "/" + file);
        ASSERT_NE(TargetOperations::GetChipIdLookup(), nullptr);
    }

    void TearDown() override
    {
        // The targets are locals of the test bodies and are gone by now, so the process-wide state
        // must not go on pointing to them. The table is emptied because the next selection would
        // keep a filled one.
        TargetOperations::SetupState& state = ServerSetupState();
        state.functionTable.clear();
        state.systemProfilingTarget = nullptr;
        state.sqsetDriverTargets.fill(nullptr);
        ServerTest::TearDown();
    }

    // The indexes of the sequencer blocks the target drives.
    static std::vector<std::size_t> DrivenBlocks(const TestTarget& target)
    {
        // Blocks are matched by the address of the target and collected in rising order. A result
        // of {19} therefore says that this target is at block 19 and at no other.
        std::vector<std::size_t> blocks;
        const auto& targets = ServerSetupState().sqsetDriverTargets;
        for (std::size_t block = 0; block < targets.size(); ++block) {
            if (targets[block] == &target) {
                blocks.push_back(block);
            }
        }
        return blocks;
    }
};

TEST(DeviceDataNumbers, HexadecimalAndDecimalTextsReadUpToTheFirstOtherCharacter)
{
    // Both readers get the same text. "12g4" gives 0x12 and 12, as both stop at the g; "
    // 0x4a000000" gives decimal 0, as that reader stops at the x. Values out of range stop at the
    // limit: the nine digits of "123456789" are too many for 32 bits in hexadecimal and give
    // 0xFFFFFFFF, yet fit as a decimal.
    const struct {
        const char* text;
        std::uint32_t hexadecimal;
        std::optional<std::int32_t> decimal;
    } rows[] = {
        {"90002000", 0x90002000, 90002000},
        {"  0x4a000000", 0x4A000000, 0},
        {"\t0X1f", 0x1F, 0},
        {"12g4", 0x12, 12},
        {"19", 0x19, 19},
        {" -1", 0, -1},
        {"+7", 0, 7},
        {"0x", 0, 0},
        {"g", 0, std::nullopt},
        {"x", 0, std::nullopt},
        {"-", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"123456789", 0xFFFFFFFF, 123456789},
        {"99999999999", 0xFFFFFFFF, std::numeric_limits<std::int32_t>::max()},
        {"-99999999999", 0, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // This reader has no way to say that there was no number: "g" and "0x" both give 0, and so
        // does a negative text.
        EXPECT_EQ(TargetOperations::ReadDeviceHexadecimal(row.text), row.hexadecimal);
        // The decimal reader tells the two apart: "0x" holds a digit and gives 0, while "x", "-"
        // and the empty text give no value.
        EXPECT_EQ(TargetOperations::ReadDeviceDecimal(row.text), row.decimal);
    }
}

TEST_F(DeviceData, TheFunctionTableComesFromTheSoftwareMasterAndTheConfiguredFunctions)
{
    UseDeviceData("function_tables.txt");
    // Functions with a module carry its name, and here Bus Watch 0 has a base address as well.
    // These rows replace the built-in table as a whole.
    const Texts configured = {
        "80000000 OCPType_Configured.xml | Functions | MOD_ROOT | 0",
        "90002000 EVX_PropertyBW_0.xml | Bus Watch 0 | MOD_BW_0 | 4A000000",
        "90003000 EVX_PropertyBW_1.xml | Bus Watch 1 | MOD_BW_1 | 0",
    };
    // The device's functions make up the table even without a root record of number 80000000; none
    // is put in front.
    const Texts busWatches = {
        "90002000 EVX_PropertyBW_0.xml | Bus Watch 0 |  | 0",
        "90003000 EVX_PropertyBW_1.xml | Bus Watch 1 |  | 0",
    };
    // No value in files means that the count must not be logged at all, which differs from 0:
    // Soc/NoFiles logs a count of 0 and then gets the built-in rows.
    const struct {
        std::optional<std::string> device;  // none: no descriptor
        Texts table;
        std::optional<int> files;  // the file names logged
    } rows[] = {
        {"Soc/Master2", SecondMasterRows(), std::nullopt},
        {"Soc/Master1", kBuiltInRows, std::nullopt},
        {"Soc/Master0", kBuiltInRows, std::nullopt},
        {"Soc/MasterEmpty", kBuiltInRows, std::nullopt},
        {"Soc/NoMaster", kBuiltInRows, std::nullopt},
        {"Soc/Unknown", kBuiltInRows, std::nullopt},
        {std::nullopt, kBuiltInRows, std::nullopt},
        {"Soc/Configured", configured, 3},
        {"Soc/BusWatches", busWatches, 2},
        {"Soc/Mismatched", kBuiltInRows, 3},
        {"Soc/UnmatchedFunction", SecondMasterRows(), 2},
        {"Soc/UnmatchedModule", kBuiltInRows, 1},
        {"Soc/NoFiles", kBuiltInRows, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.device.value_or("no descriptor"));
        // A table that is already filled would be kept, and each later row would be compared with
        // the table of the first.
        ServerSetupState().functionTable.clear();
        TestTarget target(row.device);
        ServerSetupState().systemProfilingTarget = &target;
        const QxTesting::TraceLogCapture log;
        // The selection succeeds in each row, also without a descriptor or with an unknown device,
        // since there is a built-in table to fall back on.
        EXPECT_TRUE(TargetOperations::SelectFunctionTable());
        EXPECT_THAT(FunctionTable(), ElementsAreArray(row.table));
        // The count is that of the names, not of the functions taken: Soc/Mismatched logs 3 and
        // Soc/UnmatchedFunction 2, and both still end with a built-in set.
        if (row.files) {
            EXPECT_THAT(LogRecords(log), ElementsAre("OperationServer: STM xml files: " + std::to_string(*row.files)));
        } else {
            EXPECT_THAT(LogRecords(log), Not(Contains(::testing::HasSubstr("STM xml files"))));
        }
        // The target ends with this pass of the loop, so the state lets go of it first.
        ServerSetupState().systemProfilingTarget = nullptr;
    }
}

TEST_F(DeviceData, ASecondSelectionKeepsTheTableUnlessItHoldsOnlyCrossTriggerFunctions)
{
    UseDeviceData("function_tables.txt");
    TestTarget configured(std::string("Soc/Configured"));
    ServerSetupState().systemProfilingTarget = &configured;
    ASSERT_TRUE(TargetOperations::SelectFunctionTable());
    const Texts first = FunctionTable();
    ASSERT_EQ(first.size(), 3u);
    // The record goes behind three configured functions. The next selection has to leave all four
    // as they are, not add the three again.
    ServerSetupState().functionTable.push_back(kCrossTriggerRecord);
    EXPECT_TRUE(TargetOperations::SelectFunctionTable());
    EXPECT_EQ(FunctionTable().size(), 4u) << "chosen already";

    // The cross-trigger function alone: the device's functions come behind
    // it, and again at the next selection; the first of a number counts.
    ServerSetupState().functionTable = {kCrossTriggerRecord};
    TestTarget busWatches(std::string("Soc/BusWatches"));
    ServerSetupState().systemProfilingTarget = &busWatches;
    EXPECT_TRUE(TargetOperations::SelectFunctionTable());
    // The one record that was there and the two bus watches behind it make three.
    EXPECT_EQ(FunctionTable().size(), 3u);
    EXPECT_EQ(FunctionTable().front(), "90001000 EVX_PropertyCTI.xml | Cross Trigger |  | 0");
    // Without its file name the record still lets the selection add the two functions once more,
    // and it gives the look-up below a number that has no file.
    ServerSetupState().functionTable.front().propertyFile.clear();
    EXPECT_TRUE(TargetOperations::SelectFunctionTable());
    EXPECT_THAT(FunctionTable(), ElementsAre("90001000  | Cross Trigger |  | 0",
                                             "90002000 EVX_PropertyBW_0.xml | Bus Watch 0 |  | 0",
                                             "90003000 EVX_PropertyBW_1.xml | Bus Watch 1 |  | 0",
                                             "90002000 EVX_PropertyBW_0.xml |  |  | 0",
                                             "90003000 EVX_PropertyBW_1.xml |  |  | 0"))
        << "the names went to the first records of their numbers";
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses.
    EXPECT_STREQ(TargetOperations::GetFunctionPropertyFile(0x90002000), "EVX_PropertyBW_0.xml");
    EXPECT_EQ(TargetOperations::GetFunctionPropertyFile(0x90001000), nullptr) << "the first record has none";

    // Without functions of the device the cross-trigger record stays alone.
    ServerSetupState().functionTable = {kCrossTriggerRecord};
    // On an empty table this device gives the nine rows of the second master. Here none of them
    // may come in, so the built-in sets do not join a cross-trigger record.
    TestTarget plain(std::string("Soc/Master2"));
    ServerSetupState().systemProfilingTarget = &plain;
    EXPECT_TRUE(TargetOperations::SelectFunctionTable());
    EXPECT_EQ(FunctionTable().size(), 1u);
}

// In the rows for a cross-trigger function, or for none, the result equals the number of records
// in the table afterwards: the root alone gives 1, the root and the new function 2. Where the
// units come from a property file, or DEV_CHAR_CTI is there without one, the result is 0 although
// the root is in the table.
TEST_F(DeviceData, TheCrossTriggerUnitsComeFromAPropertyFileOrAreAFunction)
{
    UseDeviceData("cross_trigger_xtm.txt");
    // With one record in the table from the start, a result of 1 for an unchanged table can be
    // told from the 0 of the property file rows.
    const FunctionRecord root{0x80000000, "OCPType_Pike.xml", "Functions", "", 0};
    const std::string db = std::to_string(kDatabase);
    const struct {
        std::optional<std::string> device;  // none: no descriptor
        Texts calls;
        std::uint32_t result;
        Texts records;  // after the root
        Texts logged;
    } rows[] = {
        {"Soc/CtiNoFile", {}, 0, {}, {"OperationServer: DEV_CHAR_CTI value =0"}},
        {"Soc/CtiFile",
         {"UpdateDBForCTI(EVX_PropertyCTI.xml, " + db + ")"},
         0,
         {},
         {"OperationServer: DEV_CHAR_CTI value =0", "OperationServer: DEV_CHAR_CTIFILE value =EVX_PropertyCTI.xml"}},
        {"Soc/CtiFileFunction",
         {"UpdateDBForCTI_XTRIG(EVX_PropertyCTI.xml, Cross Trigger, Global Breakpoint, " + db + ")"},
         0,
         {},
         {"OperationServer: DEV_CHAR_CTI value =none",
          "OperationServer: DEV_CHAR_CTIFILE value =EVX_PropertyCTI.xml"}},
        {"Soc/CtiFunction",
         {"UpdateDBForCTIEx(Cross Trigger, 0x90001000, " + db + ")"},
         2,
         {"90001000 EVX_PropertyCTI.xml | Cross Trigger |  | 0"},
         {"OperationServer: DEV_CHAR_CTIFUNNUM value =90001000",
          "OperationServer: DEV_CHAR_CTIFILE value =EVX_PropertyCTI.xml"}},
        {"Soc/CtiFunctionNoNumber", {"UpdateDBForCTIEx(Cross Trigger, 0x0, " + db + ")"}, 1, {}, {}},
        {"Soc/CtiNoFunction", {}, 1, {}, {}},
        {"board/cpu0", {}, 1, {}, {}},
        {"Soc/Unknown", {}, 1, {}, {}},
        {std::nullopt, {}, 1, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.device.value_or("no descriptor"));
        // The Soc/CtiFunction row adds a record, so each row starts again from the root alone.
        ServerSetupState().functionTable = {root};
        // The kit's list of calls runs on from row to row unless it is cleared, and the rows
        // without calls expect it to be empty.
        EvxPropertyKitTest_ClearCalls();
        TestTarget target(row.device);
        const QxTesting::TraceLogCapture log;
        EXPECT_EQ(TargetOperations::UpdateCrossTriggerDatabase(&target, kDatabase), row.result);
        EXPECT_THAT(KitCalls(), ElementsAreArray(row.calls));
        Texts records = FunctionTable();
        // The root was put in above, so there is a first row to drop. What is left is what the
        // update added.
        records.erase(records.begin());
        EXPECT_THAT(records, ElementsAreArray(row.records));
        EXPECT_THAT(LogRecords(log), ElementsAreArray(row.logged));
    }
}

// Both servers are of the same device: the table is shared and takes the function once, while each
// server still has the kit update a database.
TEST_F(DeviceData, TheCrossTriggerFunctionIsAddedOnceForTwoServers)
{
    UseDeviceData("cross_trigger_xtm.txt");
    TestTarget first(std::string("Soc/CtiFunction"), 1000);
    TestTarget second(std::string("Soc/CtiFunction"), 1000);
    {
        // The inner block ends both servers before the last check, which needs them gone.
        const auto one = Create(first);
        const auto two = Create(second);
        ASSERT_TRUE(one && two);
        EXPECT_THAT(FunctionTable(), ElementsAre("90001000 EVX_PropertyCTI.xml | Cross Trigger |  | 0"));
        Texts updates;
        // Other kit calls are passed over, and the last argument, the database, is cut off at the
        // last comma because the test does not fix its value. "UpdateDBForCTIEx(Cross Trigger,
        // 0x90001000, 7)" becomes "UpdateDBForCTIEx(Cross Trigger, 0x90001000".
        for (const std::string& call : KitCalls()) {
            if (call.rfind("UpdateDBForCTIEx(", 0) == 0) {
                updates.push_back(call.substr(0, call.rfind(',')));
            }
        }
        EXPECT_THAT(updates, ElementsAre("UpdateDBForCTIEx(Cross Trigger, 0x90001000",
                                         "UpdateDBForCTIEx(Cross Trigger, 0x90001000"));
    }
    EXPECT_THAT(FunctionTable(), IsEmpty()) << "the last server forgets it";
}

// Block 19 is recorded, while 20, -1 and a text that is no number are logged but leave no block.
// The result is -1 without a module number, 0 for one that cannot be read ("many"), and otherwise
// the number. The kit is called only for Soc/Xtm2, the row that also logs a file.
TEST_F(DeviceData, TheXtmUpdateRecordsTheSequencerDriverAndCountsTheModules)
{
    UseDeviceData("cross_trigger_xtm.txt");
    const std::string db = std::to_string(kDatabase);
    // The log lines are written out for each row because the name in them is not the same part
    // throughout: Soc/Sqset19 appears in full, board/cpu0 as cpu0.
    const struct {
        std::optional<std::string> device;  // none: no descriptor
        std::vector<std::size_t> blocks;
        std::int32_t modules;
        Texts calls;
        Texts logged;
    } rows[] = {
        {"Soc/Sqset19",
         {19},
         -1,
         {},
         {"OperationServer: To Get DEV_CHAR_SQSETDRIVER value for CPU =Soc/Sqset19",
          "OperationServer: DEV_CHAR_SQSETDRIVER value =19"}},
        {"Soc/Sqset20",
         {},
         -1,
         {},
         {"OperationServer: To Get DEV_CHAR_SQSETDRIVER value for CPU =Soc/Sqset20",
          "OperationServer: DEV_CHAR_SQSETDRIVER value =20"}},
        {"Soc/SqsetNegative",
         {},
         -1,
         {},
         {"OperationServer: To Get DEV_CHAR_SQSETDRIVER value for CPU =Soc/SqsetNegative",
          "OperationServer: DEV_CHAR_SQSETDRIVER value =-1"}},
        {"Soc/SqsetText",
         {},
         -1,
         {},
         {"OperationServer: To Get DEV_CHAR_SQSETDRIVER value for CPU =Soc/SqsetText",
          "OperationServer: DEV_CHAR_SQSETDRIVER value =x"}},
        {"Soc/Xtm2",
         {0},
         2,
         {"UpdateAllDBsForXTM(EVX_PropertyXTM.xml, " + db + ")"},
         {"OperationServer: To Get DEV_CHAR_SQSETDRIVER value for CPU =Soc/Xtm2",
          "OperationServer: DEV_CHAR_SQSETDRIVER value =0", "OperationServer: DEV_CHAR_XTMMODULENUM value =2",
          "OperationServer: DEV_CHAR_XTMFILE value =EVX_PropertyXTM.xml"}},
        {"Soc/XtmNoNumber",
         {},
         0,
         {},
         {"OperationServer: To Get DEV_CHAR_SQSETDRIVER value for CPU =Soc/XtmNoNumber",
          "OperationServer: DEV_CHAR_XTMMODULENUM value =many"}},
        {"Soc/NoXtm", {}, -1, {}, {"OperationServer: To Get DEV_CHAR_SQSETDRIVER value for CPU =Soc/NoXtm"}},
        {"board/cpu0",
         {7},
         1,
         {},
         {"OperationServer: To Get DEV_CHAR_SQSETDRIVER value for CPU =cpu0",
          "OperationServer: DEV_CHAR_SQSETDRIVER value =7", "OperationServer: DEV_CHAR_XTMMODULENUM value =1"}},
        {"Soc/Unknown", {}, -1, {}, {"OperationServer: To Get DEV_CHAR_SQSETDRIVER value for CPU =Unknown"}},
        {std::nullopt, {}, -1, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.device.value_or("no descriptor"));
        // The target of this pass may lie at the address of the one before, so an entry left over
        // would be counted as a block of the new target.
        ServerSetupState().sqsetDriverTargets.fill(nullptr);
        EvxPropertyKitTest_ClearCalls();
        TestTarget target(row.device);
        const QxTesting::TraceLogCapture log;
        EXPECT_EQ(TargetOperations::UpdateXtmDatabase(&target, kDatabase), row.modules);
        // This also shows that nothing is recorded twice: Soc/Xtm2 drives block 0 and no other.
        EXPECT_EQ(DrivenBlocks(target), row.blocks);
        EXPECT_THAT(KitCalls(), ElementsAreArray(row.calls));
        EXPECT_THAT(LogRecords(log), ElementsAreArray(row.logged));
    }
}

TEST_F(DeviceData, ANameThatDoesNotFitIsCutWithinTheBuffer)
{
    UseDeviceData("cross_trigger_xtm.txt");
    // The name has 300 characters and the buffer 260. With the terminator that leaves 259, the
    // length expected in the log.
    TestTarget target(std::string(300, 'n'));
    target.FillBufferWithLongName();
    ServerSetupState().systemProfilingTarget = &target;
    const QxTesting::TraceLogCapture log;
    // The cut name finds no device, so the result is the -1 of an unknown one.
    EXPECT_EQ(TargetOperations::UpdateXtmDatabase(&target, kDatabase), -1);
    // The table is still empty at this point, hence 0 and not the 1 that an unknown device gives
    // with the root in place. The selection has to come after this line.
    EXPECT_EQ(TargetOperations::UpdateCrossTriggerDatabase(&target, kDatabase), 0u);
    EXPECT_TRUE(TargetOperations::SelectFunctionTable());
    EXPECT_THAT(FunctionTable(), ElementsAreArray(kBuiltInRows));
    // The capture spans all three calls, so this one record is also the proof that the other two
    // log nothing.
    EXPECT_THAT(LogRecords(log),
                ElementsAre("OperationServer: To Get DEV_CHAR_SQSETDRIVER value for CPU =" + std::string(259, 'n')));
    EXPECT_THAT(target.NameReadSizes(), ::testing::Each(260));
    EXPECT_THAT(KitCalls(), IsEmpty());
}

// The devices are taken in turn over one table and one list of calls, so the later numbers depend
// on the earlier steps.
TEST_F(DeviceData, Vell2GivesTheSystemTraceFunctionsTheCrossTriggerFunctionAndTheXtmFile)
{
    UseDeviceData("vell2_devices.txt");
    TestTarget systemStm(std::string("vell2/SystemStm"), 7000);
    ServerSetupState().systemProfilingTarget = &systemStm;
    // The five functions chosen here stay in the table, and the counts below build on them.
    EXPECT_TRUE(TargetOperations::SelectFunctionTable());
    EXPECT_THAT(FunctionTable(), ElementsAre("80000000 OCPType_vell2.xml | Functions | MOD_FUNCTIONS | 0",
                                             "80000005 EVX_PropertySQSET.xml | System Event Detection | MOD_SQSET_0 | 0",
                                             "90180000 EVX_PropertyBWT2.xml | DRU0 Target Bus Watch | DRU0_TARGET | 90180000",
                                             "90181000 EVX_PropertyBWT2.xml | DRU0 Initiator Bus Watch | DRU0_INITIATOR | 90181000",
                                             "8000000F EVX_PropertySTM.xml | Trace Export Configuration | SystemStm | 9D200000"));

    TestTarget q5x(std::string("vell2/Q5x_0"), 51000);
    TestTarget q9x(std::string("vell2/Q9x_0"), 52000);
    TestTarget armv8a(std::string("vell2/Armv8a_1"), 411000);
    // The list of calls starts here, so only the updates of the three CPUs are in it.
    EvxPropertyKitTest_ClearCalls();
    // Each CPU gets a database number of its own, 1 to 3. It is the last argument of the kit calls
    // and shows which CPU a call belongs to.
    EXPECT_EQ(TargetOperations::UpdateXtmDatabase(&q5x, 1), -1);
    // The five system trace functions and the cross-trigger function added now make 6.
    EXPECT_EQ(TargetOperations::UpdateCrossTriggerDatabase(&q5x, 1), 6u);
    EXPECT_EQ(TargetOperations::UpdateXtmDatabase(&q9x, 2), 1);
    // No cross-trigger call is made for database 2: the 6 is the count that the CPU before left in
    // the table, not a second record.
    EXPECT_EQ(TargetOperations::UpdateCrossTriggerDatabase(&q9x, 2), 6u);
    EXPECT_EQ(TargetOperations::UpdateXtmDatabase(&armv8a, 3), -1);
    // This CPU has its units updated through the property file, so the result is 0 although the
    // table holds six records.
    EXPECT_EQ(TargetOperations::UpdateCrossTriggerDatabase(&armv8a, 3), 0u);
    EXPECT_THAT(KitCalls(), ElementsAre("UpdateDBForCTIEx(Cross Trigger, 0x90001000, 1)",
                                        "UpdateAllDBsForXTM(EVX_PropertyXTM.xml, 2)",
                                        "UpdateDBForCTI_XTRIG(EVX_PropertyCTI.xml, Cross Trigger, Global Breakpoint, 3)"));
    // The sequencer driver is recorded even though the same update returned -1 for the modules,
    // and the updates of the other two CPUs leave it in place.
    EXPECT_EQ(DrivenBlocks(q5x), std::vector<std::size_t>{0});
    // The new function goes to the end, so the root stays the first record.
    EXPECT_EQ(FunctionTable().back(), "90001000 EVX_PropertyCTI.xml | Cross Trigger |  | 0");
}

}  // namespace
