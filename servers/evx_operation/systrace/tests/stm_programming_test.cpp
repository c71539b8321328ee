// The device's own STM as the transmitter programs it: SWMCTRL0's two
// writes, the master selections of the tree's groups, ATB_CONFIG and
// ATB_ID, the count-down, the failures of each kind of step, and the two
// entries the performance probes and the trace export call.
#include "export_fixture.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using ExportTesting::kServer;
using ModuleTesting::Part;
using ModuleTesting::Writes;
using PropertyParts::Flag;
using PropertyParts::Number;
using ReferenceCounting::Held;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Every register address below is an offset from this base, and the highest, the lock access at
// 0xFB0, is still inside the 0x1000 bytes that StmWrites() keeps.
constexpr std::uint32_t kStm = 0x44000000;
constexpr std::uint32_t kSwmCtrl0 = kStm + 0x24;
constexpr std::uint32_t kSwmCtrl1 = kStm + 0x28;
constexpr std::uint32_t kSwmCtrl2 = kStm + 0x2C;
constexpr std::uint32_t kHwmCtrl = kStm + 0x38;
constexpr std::uint32_t kPitCountd = kStm + 0x40;
constexpr std::uint32_t kAtbConfig = kStm + 0x44;
constexpr std::uint32_t kAtbId = kStm + 0x4C;
constexpr std::uint32_t kUnlock = kStm + 0xFB0;
constexpr std::uint32_t kKey = 0xC5ACCE55;

// Adds to the transmitter's fixture a tree that programs successfully as it stands and a view of
// the recorded writes limited to the STM.
class StmTest : public ExportTesting::TransmitterTest {
protected:
    // The four fixed parts are enough for Program() to succeed. The failure rows below leave out
    // the repeat or the LTS part and programming stops, so a test that needs success starts from
    // here and appends its own parts after them.
    static std::vector<Part> Route(std::vector<Part> more = {})
    {
        std::vector<Part> parts{Part("LM_STM"), Part("LTS 3"), Part("Repeat 2"), Part("C8 1")};
        parts.insert(parts.end(), more.begin(), more.end());
        return parts;
    }

    // The STM's writes, from its lock access on.
    static Writes StmWrites()
    {
        // The recorded order is kept, so a test can compare whole sequences. The window is half
        // open: 0x44000000 to 0x44000FFF pass, and writes to other blocks on the route are left
        // out.
        Writes writes;
        for (const auto& write : Written()) {
            if (write.first >= kStm && write.first < kStm + 0x1000) {
                writes.push_back(write);
            }
        }
        return writes;
    }
};

TEST_F(StmTest, TheSequenceHoldsTheStmWhileItsRegistersAreWritten)
{
    // The poked value shows which bits survive. The first write turns 0xC0000005 into 0x40000005,
    // with bit 31 cleared and the 5 kept; the last write, 0x80024005, sets bit 31, clears bit 30
    // and still carries the 5.
    Poke(kSwmCtrl0, 0xC0000005);
    Poke(kAtbConfig, 0x10);
    UseTree(Route({Part("Option 14", Flag(true)), Part("PIT Countdown", Number(0x33))}));
    std::string error;
    ASSERT_TRUE(Program(error)) << error;
    // The full list is compared in order, so an extra, missing or swapped write fails. The unlock
    // has to come first, and the word that sets bit 31 has to come last, after the count-down.
    EXPECT_THAT(StmWrites(), ElementsAreArray(Writes{
                                 {kUnlock, kKey},
                                 {kSwmCtrl0, 0x40000005},
                                 {kSwmCtrl1, 0},
                                 {kSwmCtrl2, 0},
                                 {kStm + 0x30, 0},
                                 {kStm + 0x34, 0x07070707},
                                 {kHwmCtrl, 0},
                                 {kAtbConfig, 0x1213},
                                 {kAtbId, 17},
                                 {kPitCountd, 0x33},
                                 {kSwmCtrl0, 0x80024005},
                             }));
}

TEST_F(StmTest, TheGroupsOfTheTreeChooseTheMasters)
{
    // Each group owns one byte of its word. Master 5 of group 1 is 5 << 8 = 0x500, and hardware
    // masters 7 of group 0 and 1 of group 2 make 0x10007. An encoded master puts 0x12 in the
    // group's byte of SWMCTRL1 and 3 in the same byte of SWMCTRL2, so the 9 above it leaves no
    // trace and group 2 gives 0x120000 and 0x30000.
    const struct {
        const char* what;
        std::vector<Part> parts;
        std::uint32_t masters;
        std::uint32_t domains;
        std::uint32_t hardware;
    } rows[] = {
        {"a chosen master without an encoded one", {Part("SW Group 1", {Part("SW Master 5")})}, 0x500, 0, 0},
        {"an encoded master below the chosen one",
         {Part("SW Group 0", {Part("SW Master 9", {Part("Encoded Master")})})}, 0x12, 3, 0},
        {"an encoded master below the group alone",
         {Part("SW Group 2", {Part("Wrapper", {Part("Encoded Master")})})}, 0x120000, 0x30000, 0},
        {"not a group of the software masters", {Part("Misplaced Group", {Part("SW Master 5")})}, 0, 0, 0},
        {"hardware masters of two groups",
         {Part("HW Group 0", {Part("HW Master 7")}), Part("HW Group 2", {Part("HW Master 1")})}, 0, 0, 0x10007},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The matchers below expect exactly one write per register, which holds only if the writes
        // of the row before are gone.
        Restart();
        UseTree(Route(row.parts));
        std::string error;
        ASSERT_TRUE(Program(error)) << error;
        // All three registers are written once even when the tree selects nothing for them; the
        // value is then 0, which replaces any earlier selection.
        EXPECT_THAT(WritesTo(kSwmCtrl1), ElementsAre(row.masters));
        EXPECT_THAT(WritesTo(kSwmCtrl2), ElementsAre(row.domains));
        EXPECT_THAT(WritesTo(kHwmCtrl), ElementsAre(row.hardware));
    }
}

TEST_F(StmTest, AMissingSettingOrAFailedAccessEndsTheProgramming)
{
    // stmWrites counts the writes that got through, so it gives the place of the failing step.
    // HWMCTRL is the seventh write and leaves 6, ATB_ID is the ninth and leaves 8. A missing
    // repeat or divider leaves 7, so both are looked up after HWMCTRL and before ATB_CONFIG. A
    // failing address of 0 means that no access is made to fail.
    const struct {
        const char* what;
        std::vector<Part> parts;
        std::uint32_t failing;
        const char* text;
        const char* logged;
        std::size_t stmWrites;
    } rows[] = {
        {"no master repeat", {Part("LM_STM"), Part("LTS 5"), Part("C8 1")}, 0, "",
         "XMTROperation: Enable() operation failed in GetMasterRepeatN()", 7},
        {"no LTS divider", {Part("LM_STM"), Part("Repeat 2"), Part("C8 1")}, 0, "",
         "XMTROperation: Enable() operation failed in GetLTSDivider()", 7},
        {"the unlock", Route(), kUnlock, "Memory write failed",
         "XMTROperation: Unlock STM failed in Enable() - Memory write failed", 0},
        {"SWMCTRL0's read", Route(), kSwmCtrl0, "Memory read failed",
         "XMTROperation: Failed in Enable() - Memory read failed", 1},
        {"HWMCTRL", Route(), kHwmCtrl, "Memory write failed", "XMTROperation: Failed 5 in Enable() - Memory write failed",
         6},
        {"ATB_ID", Route(), kAtbId, "Memory write failed", "XMTROperation: Failed 9 in Enable() - Memory write failed",
         8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Restart();
        if (row.failing != 0) {
            // This stops reads at the address as well: the SWMCTRL0 row ends with a failed read,
            // before the register's first write.
            FailWritesAt(row.failing);
        }
        UseTree(row.parts);
        const QxTesting::TraceLogCapture trace;
        std::string error;
        EXPECT_FALSE(Program(error));
        // A missing setting leaves the error text empty and shows only in the trace log, while a
        // failed access is reported in both.
        EXPECT_EQ(error, row.text);
        EXPECT_THAT(trace.Lines(), Contains(HasSubstr(row.logged)));
        EXPECT_EQ(StmWrites().size(), row.stmWrites) << "nothing after the failing step";
    }
    EXPECT_FALSE(SettingsSaved());
}

TEST_F(StmTest, TheLmStmRoutesAtbIdIsZeroWithoutPortZeroAndRefusedAbove255)
{
    // With this key the id reads as 0xFFFFFFFF, which is above 255, so programming stops before
    // ATB_ID is written.
    module_->SetStmAtbKey("DEV_CHAR_NOT_THERE");
    UseTree(Route());
    const QxTesting::TraceLogCapture trace;
    std::string error;
    EXPECT_FALSE(Program(error));
    EXPECT_EQ(error, "Invalid STM_ATB ID");
    EXPECT_EQ(module_->StmAtbId(), 0xFFFFFFFFu) << "the value that cannot be read";
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("XMTROperation: Failed in Enable() - Invalid STM_ATB ID")));
    EXPECT_THAT(WritesTo(kAtbId), IsEmpty());
    // Nothing was poked here, so the first write is bit 30 alone. The write that sets bit 31 never
    // follows.
    EXPECT_THAT(WritesTo(kSwmCtrl0), ElementsAre(0x40000000u)) << "no final word";

    // A second transmitter built by hand from another database. It needs its database, target,
    // server and tree before Program() can run.
    Held<ExportTesting::TestXmtr> portless(new ExportTesting::TestXmtr());
    portless->InitFromPropertyDatabase(CreatePropertyDBByName("sqset_plain.xml", 0));
    portless->AttachAdapter(&target_);
    portless->SetOperationServer(kServer);
    const Held<TargetOperations::IProperty> tree = Tree(Route());
    portless->SetRootProperty(tree.get());
    Restart();
    ASSERT_TRUE(portless->Program(true, nullptr, error));
    // Zero is a valid id: it is written to the register and saved like any other, not skipped.
    EXPECT_THAT(WritesTo(kAtbId), ElementsAre(0u));
    EXPECT_EQ(SavedNumber("STM_ATB_Id"), 0u);
    EXPECT_EQ(SavedNumber("STM_STP_Version"), 1u);
}

TEST_F(StmTest, TheCountDownAndTheHardwareMastersAreWrittenAfterTheUnlock)
{
    // Called without Program(), so the method does its own unlock and touches no other STM
    // register.
    module_->SetPTI_COUNTD(0x44);
    EXPECT_THAT(StmWrites(), ElementsAreArray(Writes{{kUnlock, kKey}, {kPitCountd, 0x44}}));

    // The ids fill the word from the low byte up, one byte each: the low byte of 0x105 and 7 << 8
    // give 0x705. Four ids fill it, so 5 and 6 of the six are dropped. An empty list still writes
    // 0.
    const struct {
        std::vector<std::uint32_t> masters;
        std::uint32_t word;
    } rows[] = {
        {{0x105, 7}, 0x705},
        {{1, 2, 3, 4, 5, 6}, 0x04030201},
        {{}, 0},
    };
    for (const auto& row : rows) {
        Restart();
        module_->UpdateHWEnableReg(row.masters);
        EXPECT_THAT(StmWrites(), ElementsAreArray(Writes{{kUnlock, kKey}, {kHwmCtrl, row.word}}));
    }
    Restart();
    // Called through the base class, as by a caller that knows only SubOperation, and it ends in
    // the same unlock and HWMCTRL write as UpdateHWEnableReg().
    static_cast<TargetOperations::SubOperation&>(*module_).SetMasterList({9});
    EXPECT_THAT(StmWrites(), ElementsAreArray(Writes{{kUnlock, kKey}, {kHwmCtrl, 9}})) << "the trace export's entry";

    Restart();
    // If the unlock fails, both methods give up before their register. The calls hand back nothing
    // that is checked here; the failure shows in the trace log under the method's own name.
    FailWritesAt(kUnlock);
    const QxTesting::TraceLogCapture trace;
    module_->SetPTI_COUNTD(1);
    module_->UpdateHWEnableReg({1});
    EXPECT_THAT(StmWrites(), IsEmpty());
    EXPECT_THAT(trace.Lines(),
                Contains(HasSubstr("XMTROperation: Unlock STM failed in SetPTI_COUNTD() - Memory write failed")));
    EXPECT_THAT(trace.Lines(),
                Contains(HasSubstr("XMTROperation: Unlock STM failed in UpdateHWEnableReg() - Memory write failed")));
}

}  // namespace
