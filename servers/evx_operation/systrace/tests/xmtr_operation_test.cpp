// The trace export's transmitter: its set-up from the database, the TPIU
// and the trace funnel it programs, the LM_STM and CoreSight STM routes with
// the ids they save into the CPU's system-trace configuration, and what a
// failed step leaves.
#include "export_fixture.h"

#include "cs_stm_operation.h"
#include "sub_operation_factory.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using ExportTesting::kServer;
using ModuleTesting::Part;
using ModuleTesting::Writes;
using PropertyParts::Flag;
using PropertyParts::Number;
using ReferenceCounting::Held;
using TargetOperations::CS_STMOperation;
using TargetOperations::IProperty;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Key;
using ::testing::Not;
using ::testing::Pair;

// The three block bases must match the addresses in the fixture's database. The tests address a
// register as base plus offset, so the TPIU's +0x304 is 0x44010304.
constexpr std::uint32_t kStm = 0x44000000;
constexpr std::uint32_t kTpiu = 0x44010000;
constexpr std::uint32_t kFunnel = 0x44020000;
constexpr std::uint32_t kKey = 0xC5ACCE55;

// A CoreSight STM whose export answers as told, remembering the ATB id it
// was given; its destruction is counted.
class TestCsStm : public CS_STMOperation {
public:
    explicit TestCsStm(bool succeeds) : succeeds_(succeeds) {}

    // Answers without touching the target or the error text, so any target write a test sees comes
    // from the transmitter itself.
    bool InitialXmtrCore(bool, IProperty*, std::uint32_t traceId, std::string&) override
    {
        traceIds.push_back(traceId);
        return succeeds_;
    }

    std::vector<std::uint32_t> traceIds;
    // Shared by all instances and not reset between tests, so a test sets it to 0 just before the
    // release it wants to count.
    static inline int destroyed = 0;

private:
    // Private, so a test can neither delete an instance nor put one on the stack. It has to be
    // made with new and given up through its owner.
    ~TestCsStm() override { ++destroyed; }

    bool succeeds_;
};

class XmtrTest : public ExportTesting::TransmitterTest {
protected:
    // Everything the STM's own programming needs besides the route.
    static std::vector<Part> StmParts(std::vector<Part> more = {})
    {
        std::vector<Part> parts{Part("LTS 3"), Part("Repeat 2"), Part("C8 1")};
        parts.insert(parts.end(), more.begin(), more.end());
        return parts;
    }
};

TEST_F(XmtrTest, TheDatabaseGivesTheAddressesAndBothPortTables)
{
    EXPECT_EQ(module_->BaseAddress(), kStm);
    EXPECT_EQ(module_->Page(), 0u) << "the base address's page is not used";
    EXPECT_EQ(module_->TpiuBaseAddress(), kTpiu);
    EXPECT_EQ(module_->FunnelControlAddress(), kFunnel);
    EXPECT_EQ(module_->StmAtbId(), 0u);
    EXPECT_EQ(module_->StmStpVersion(), 1u);
    // Builds one matcher over three fields of a port record: the funnel port's number and the two
    // configuration keys under which the STP version and the ATB id are saved.
    const auto port = [](std::uint32_t number, const char* stp, const char* atb) {
        return AllOf(Field(&TargetOperations::FunnelPortRecord::funnelPort, number),
                     Field(&TargetOperations::FunnelPortRecord::stpVersionKey, stp),
                     Field(&TargetOperations::FunnelPortRecord::atbIdKey, atb));
    };
    // The table's key is the STM's index, not its funnel port: index 0 sits on port 3 and index 1
    // on port 5. The second record has an empty STP version key and still loads.
    EXPECT_THAT(module_->StmPorts(), ElementsAre(Pair(0, port(3, "DEV_CHAR_STM_STP_VERSION", "DEV_CHAR_STM_ATB_ID")),
                                                 Pair(1, port(5, "", "DEV_CHAR_STM1_ATB_ID"))));
    EXPECT_THAT(module_->CsStmPorts(), ElementsAre(Key(0), Key(1)));
    EXPECT_THAT(module_->CsStmOperations(), IsEmpty());

    // A database without a funnel loads no port.
    Held<ExportTesting::TestXmtr> plain(new ExportTesting::TestXmtr());
    plain->InitFromPropertyDatabase(CreatePropertyDBByName("sqset_plain.xml", 0));
    EXPECT_EQ(plain->FunnelControlAddress(), 0u);
    EXPECT_EQ(plain->TpiuBaseAddress(), 0u);
    EXPECT_THAT(plain->StmPorts(), IsEmpty());
    EXPECT_THAT(plain->CsStmPorts(), IsEmpty());
}

// The CoreSight constants of the export path: the funnel's control register
// at +0x000 of its block and the lock access register at +0xFB0 taking the
// key 0xC5ACCE55 (Arm CoreSight trace funnel programmers' model), and the
// TPIU's trigger counter (+0x104), trigger multiplier (+0x108), formatter
// and flush control (+0x304: bit 0 formatter enable, 1 continuous
// formatting, 12 stop on flush, 13 stop on trigger) and formatter
// synchronisation counter (+0x308) (Arm CoreSight TPIU programmers' model).
TEST_F(XmtrTest, TheTpiuAndTheFunnelAreProgrammedFirstInTheirOrder)
{
    // Bits 1, 2 and 5 are set beforehand so that the funnel step has something to clear and
    // something to keep. Clearing ports 5, 2 and 6 leaves 0x02, and setting port 3 gives the 0x0A
    // expected below.
    Poke(kFunnel, 0x26);
    // The flags combine into single words. Multipliers 0 and 4 give 1 << 0 | 1 << 4 = 0x11. Both
    // stops and continuous formatting give 0x3002, and the formatter's own bit 0 is set without a
    // part for it, which makes 0x3003.
    UseTree(StmParts({Part("LM_STM"), Part("Stop On Trigger", Flag(true)), Part("Stop On Flush", Flag(true)),
                      Part("Continuous Formatting", Flag(true)), Part("Trigger Counter", Number(9)),
                      Part("Trigger Multiplier 0", Flag(true)), Part("Trigger Multiplier 4", Flag(true)),
                      Part("Sync Counter", Number(0x40))}));
    std::string error;
    ASSERT_TRUE(Program(error)) << error;
    const Writes written = Written();
    // Guards the iterator arithmetic on the next line. Only the first seven writes are compared,
    // because the STM's own programming follows the unlock that ends them.
    ASSERT_GE(written.size(), 7u);
    const Writes first(written.begin(), written.begin() + 7);
    EXPECT_THAT(first, ElementsAreArray(Writes{
                           {kTpiu + 0x104, 9},
                           {kTpiu + 0x108, 0x11},
                           {kTpiu + 0x308, 0x40},
                           {kTpiu + 0x304, 0x3003},
                           {kFunnel + 0xFB0, kKey},
                           // Port 3 set; the other listed ports 5, 2 and 6 cleared; bit 1 kept.
                           {kFunnel + 0x000, 0x0A},
                           {kStm + 0xFB0, kKey},
                       }));

    // Names are looked up by exact address. An offset inside a block that has no entry, such as
    // the TPIU's +0x300 or the STM's +0x48, reads as unknown rather than as its neighbour.
    const struct {
        std::uint32_t address;
        const char* name;
    } names[] = {
        {kFunnel, "CS_TF_DEBUGSS"},           {kFunnel + 0xFB0, "CS_TF_UNLOCK"},
        {kTpiu + 0x104, "TPIU_TRIG_COUNTER"}, {kTpiu + 0x108, "TPIU_TRIG_MULTIPLIER"},
        {kTpiu + 0x304, "TPIU_FORMAT_FLUSH_CNTL"}, {kTpiu + 0x308, "TPIU_FORMAT_SYNC_COUNTER"},
        {kTpiu + 0x300, "Unknown register"},  {kStm + 0x24, "SWMCTRL0"},
        {kStm + 0x34, "SWMCTRL4"},            {kStm + 0x38, "HWMCTRL"},
        {kStm + 0x3C, "PTI_CONFIG"},          {kStm + 0x40, "PIT_COUNTD"},
        {kStm + 0x44, "ATB_CONFIG"},          {kStm + 0x4C, "ATB_ID"},
        {kStm + 0xFB0, "STM_UNLOCK_REG"},     {kStm + 0x48, "Unknown register"},
    };
    for (const auto& row : names) {
        EXPECT_EQ(module_->GetRegisterName(row.address), row.name) << std::hex << row.address;
    }
}

TEST_F(XmtrTest, AFailedTpiuWriteStopsTheSequenceWithoutText)
{
    // The trigger multiplier is the second TPIU write, and the log numbers the steps from 0, hence
    // Error 1 below.
    FailWritesAt(kTpiu + 0x108);
    UseTree(StmParts({Part("LM_STM")}));
    const QxTesting::TraceLogCapture trace;
    std::string error;
    EXPECT_FALSE(Program(error));
    EXPECT_TRUE(error.empty());
    // The trigger counter went out before the failing step and is not undone. It is 0 because the
    // tree has no part for it. Neither the funnel nor the STM is reached.
    EXPECT_THAT(Written(), ElementsAreArray(Writes{{kTpiu + 0x104, 0}}));
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("XMTROperation: Error 1 in ProgramTPIU() - Memory write failed")));
}

TEST_F(XmtrTest, TheLmStmRouteIgnoresTheCoreSightStmsAndSavesItsIds)
{
    // All three routes are in the tree, so this also fixes the precedence: with LM_STM present, no
    // CoreSight STM is even created.
    UseTree(StmParts({Part("LM_STM"), Part("CS_STM 0"), Part("CS_STM 1")}));
    std::string error;
    ASSERT_TRUE(Program(error)) << error;
    EXPECT_THAT(module_->CsStmOperations(), IsEmpty());
    // The radix matters, since the same digits read as hexadecimal would give 23. The value has to
    // agree in three places: the module, the ATB_ID register and the saved configuration.
    EXPECT_EQ(module_->StmAtbId(), 17u) << "decimal";
    EXPECT_EQ(module_->StmStpVersion(), 2u);
    EXPECT_THAT(WritesTo(kStm + 0x4C), ElementsAre(17u)) << "ATB_ID";
    EXPECT_EQ(SavedNumber("STM_ATB_Id"), 17u);
    EXPECT_EQ(SavedNumber("STM_STP_Version"), 2u);
}

TEST_F(XmtrTest, TheFirstCoreSightStmThatExportsEndsTheRouteAndSavesItsIds)
{
    auto* failing = new TestCsStm(false);
    auto* exporting = new TestCsStm(true);
    // Place hands the object over to the module's table. The raw pointers stay usable for the
    // checks below until the module is released at the end.
    module_->Place(0, failing);
    module_->Place(1, exporting);
    UseTree({Part("CS_STM 0"), Part("CS_STM 1")});
    std::string error;
    ASSERT_TRUE(Program(error)) << error;
    // Both were asked, in index order, and each got the ATB id of its own port record rather than
    // a shared one.
    EXPECT_THAT(failing->traceIds, ElementsAre(33u));
    EXPECT_THAT(exporting->traceIds, ElementsAre(34u));
    // The funnel is switched to an STM's port before that STM is asked to export, so the one that
    // failed also cost a switch.
    EXPECT_THAT(WritesTo(kFunnel + 0xFB0), ElementsAre(kKey, kKey)) << "switched twice";
    EXPECT_THAT(WritesTo(kStm + 0xFB0), IsEmpty()) << "the device's STM is left alone";
    EXPECT_THAT(module_->CsStmOperations(), ElementsAre(Pair(0, failing), Pair(1, exporting)));
    // The saved id is that of the STM that exported, not of the first one tried.
    EXPECT_EQ(SavedNumber("STM_ATB_Id"), 34u);
    EXPECT_EQ(SavedNumber("STM_STP_Version"), 2u);

    // The transmitter gives back what its table holds.
    TestCsStm::destroyed = 0;
    // From here on the two raw pointers dangle, so only the static count is looked at.
    module_.reset();
    EXPECT_EQ(TestCsStm::destroyed, 2);
}

TEST_F(XmtrTest, WithNoCoreSightStmExportingTheDevicesStmIsProgrammed)
{
    // A CoreSight STM that refuses to export is no error of the route: the transmitter falls back
    // to the device's STM and Program still succeeds. This needs the STM's own parts in the tree.
    module_->Place(0, new TestCsStm(false));
    UseTree(StmParts({Part("CS_STM 0")}));
    std::string error;
    ASSERT_TRUE(Program(error)) << error;
    EXPECT_THAT(WritesTo(kStm + 0x4C), IsEmpty()) << "no ATB_ID off the LM_STM route";
    EXPECT_THAT(WritesTo(kStm + 0x24), ElementsAre(0x40000000u, 0x80020000u));
    // Ids are saved on the LM_STM route or for a CoreSight STM that exported. The fallback is
    // neither, so the configuration stays untouched.
    EXPECT_FALSE(SettingsSaved());
}

TEST_F(XmtrTest, ACoreSightStmIsMadeOnFirstUseAndKept)
{
    // The CoreSight STM's own accesses count bytes.
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(ModuleTesting::kProcessor, kEmuTgtLinkFeatureWordAddressed, false));
    UseTree(StmParts({Part("CS_STM 1")}));
    std::string error;
    // The result is not checked, because the test is about the table of operations and not about
    // whether this export succeeds.
    Program(error);
    // Has to stop the test on failure, since the lookup by key on the next line throws when the
    // entry is missing.
    ASSERT_EQ(module_->CsStmOperations().size(), 1u);
    const CS_STMOperation* made = module_->CsStmOperations().at(1);
    EXPECT_EQ(made->PropertyDatabase(), database_) << "over the transmitter's database";
    EXPECT_EQ(made->Adapter(), &target_);
    // The second run must find the entry of the first. Comparing the pointer shows that the object
    // is the same one and not an equal replacement.
    Program(error);
    EXPECT_THAT(module_->CsStmOperations(), ElementsAre(Pair(1, made))) << "reused";
}

TEST_F(XmtrTest, ACoreSightStmWithoutATargetFailsWithoutText)
{
    Held<ExportTesting::TestXmtr> plain(new ExportTesting::TestXmtr());
    plain->InitFromPropertyDatabase(CreatePropertyDBByName("sqset_plain.xml", 0));
    plain->AttachAdapter(&target_);
    plain->InitFromPropertyDatabase(CreatePropertyDBByName("sqset_plain.xml", 0));
    plain->SetOperationServer(kServer);
    const Held<IProperty> tree = Tree({Part("CS_STM 0")});
    plain->SetRootProperty(tree.get());
    const QxTesting::TraceLogCapture trace;
    std::string error;
    // Unlike an STM that refuses to export, one that cannot be created ends Program with a
    // failure. The reason goes to the trace log alone, and the caller's text stays empty.
    EXPECT_FALSE(plain->Program(true, nullptr, error));
    EXPECT_TRUE(error.empty());
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("XMTROperation: Enable() failed for creating CS_STM operation")));
    EXPECT_THAT(Written(), IsEmpty());
}

TEST_F(XmtrTest, AFunnelThatCannotBeSwitchedFailsTheRoute)
{
    // The two routes switch the funnel through different functions, which the log names, and each
    // has its own error text. Unlike a failed TPIU write, this failure does reach the caller.
    const struct {
        const char* what;
        std::vector<Part> parts;
        std::uint32_t failing;
        const char* text;
        const char* logged;
    } rows[] = {
        {"LM_STM, the lock access", StmParts({Part("LM_STM")}), kFunnel + 0xFB0,
         "Failed to set trace funnel for using LM_STM port", "XMTROperation: Error 0 in EnableFunnel()"},
        {"CS_STM, the control read", {Part("CS_STM 0")}, kFunnel,
         "Failed to set trace funnel for using CS_STM port", "XMTROperation: Error 0 in EnableFunnelMPU()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Restart();
        FailWritesAt(row.failing);
        UseTree(row.parts);
        const QxTesting::TraceLogCapture trace;
        std::string error;
        EXPECT_FALSE(Program(error));
        EXPECT_EQ(error, row.text);
        EXPECT_THAT(trace.Lines(), Contains(HasSubstr(row.logged)));
        EXPECT_THAT(trace.Lines(), Contains(HasSubstr(std::string("XMTROperation: EnableFunnel() failed - ") + row.text)));
        // The device's STM is not unlocked in either row. For CS_STM this means that a funnel
        // failure ends the route instead of falling back.
        EXPECT_THAT(WritesTo(kStm + 0xFB0), IsEmpty());
    }
    // Reads the module left by the last row, so the CS_STM row has to stay last.
    EXPECT_EQ(module_->CsStmOperations().size(), 1u) << "kept though its port failed";

    // A port past the control register's bits fails before the funnel is
    // touched.
    Restart();
    // The control register holds one bit per port, 0 to 31, and shifting a 32-bit one by 32 is
    // undefined in C++. The port is therefore checked before the unlock, as the empty write lists
    // below show.
    module_->SetStmPort(32);
    UseTree(StmParts({Part("LM_STM")}));
    const QxTesting::TraceLogCapture trace;
    std::string error;
    EXPECT_FALSE(Program(error));
    EXPECT_EQ(error, "Failed to set trace funnel for using LM_STM port");
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("XMTROperation: Error 0 in EnableFunnel() - Invalid funnel port")));
    EXPECT_THAT(WritesTo(kFunnel + 0xFB0), IsEmpty());
    EXPECT_THAT(WritesTo(kFunnel), IsEmpty());
}

TEST_F(XmtrTest, WithoutATreeAJobManagerOrAServerNothingIsProgrammed)
{
    Held<ExportTesting::TestXmtr> bare(new ExportTesting::TestXmtr());
    bare->InitFromPropertyDatabase(database_);
    std::string error;
    EXPECT_FALSE(bare->Program(true, nullptr, error)) << "no job manager";
    // The fixture's own module has its database and tree but loses its server, so the server alone
    // decides this case.
    module_->SetOperationServer(nullptr);
    UseTree(StmParts({Part("LM_STM")}));
    EXPECT_FALSE(Program(error)) << "no server";
    EXPECT_TRUE(error.empty());
    EXPECT_THAT(Written(), IsEmpty());
    // The answer follows the active flag and holds for the transmitter's own id alone; another id
    // stays false even when active.
    EXPECT_FALSE(module_->IsEnabled(0x8000000F));
    module_->SetActive(true);
    EXPECT_TRUE(module_->IsEnabled(0x8000000F));
    EXPECT_FALSE(module_->IsEnabled(0x80000005));
}

TEST_F(XmtrTest, TheInstalledDatabaseExportsThroughTheDevicesStmWithItsDefaults)
{
    // Made by id through the factory and given no tree, so every setting comes from the installed
    // database. The block addresses below are that database's too, not the constants at the top.
    Held<TargetOperations::SubOperation> made(TargetOperations::CreateSubOperation(0x8000000F, nullptr));
    ASSERT_NE(made, nullptr);
    made->SetOperationServer(kServer);
    made->AttachAdapter(&target_);
    std::string error;
    ASSERT_TRUE(made->Program(true, nullptr, error)) << error;
    EXPECT_THAT(WritesTo(0x4000 + 0x304), ElementsAre(0x3u)) << "formatter on, continuous";
    EXPECT_THAT(WritesTo(0x4000 + 0x308), ElementsAre(0x40u));
    EXPECT_THAT(WritesTo(0x5000 + 0xFB0), ElementsAre(kKey));
    // Port 0 is bit 0, so the control word is 1 << 0 = 1.
    EXPECT_THAT(WritesTo(0x5000), ElementsAre(1u)) << "the STM's port 0";
    EXPECT_THAT(WritesTo(0x9D200000 + 0x4C), ElementsAre(17u)) << "ATB_ID";
    EXPECT_THAT(WritesTo(0x9D200000 + 0x24), ElementsAre(0x40000000u, 0x80020000u));
    // A written ATB_ID together with a saved id shows that the defaults choose the LM_STM route.
    EXPECT_EQ(SavedNumber("STM_ATB_Id"), 17u);
}

}  // namespace
