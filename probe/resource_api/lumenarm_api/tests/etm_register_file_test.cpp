// The trace macrocell's register file: a register's owner rules, clearing
// and log lines; the file's register set and access, the registers Init
// makes of a configuration code, the named operations with their fallbacks
// and the programming bracket, by name and through the debug access port to
// EmuTgtLink's etmv3 model; and the emulation pin manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "emu_pin_manager.h"
#include "etm_register_file.h"
#include "etm_test_support.h"
#include "resource_test_support.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using LumenArm::CEmuPinMgr;
using LumenArm::CETMReg;
using LumenArm::CETMRegFile;
using LumenArmTesting::EtmConfiguration;
using LumenArmTesting::EtmMacrocellTest;
using LumenArmTesting::EtmPath;
using LumenArmTesting::LoggedRecords;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two resources, told apart by address.
int firstResource = 0;
// Only the addresses of the two integers matter as owner identities; their values are never read.
int secondResource = 0;
// Owners are passed as untyped pointers and compared by address, so any two distinct objects will
// do.
const void* const kA = &firstResource;
const void* const kB = &secondResource;

// Works on single registers looked up by name on a simulated CPU, without a register file around
// them.
class EtmRegisterTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    EtmRegisterTest() : SimulatedCpuTest("EtmRegister/Cpu") {}
};

// One operation in a sequence on a register, with the text reported if its answer is wrong.
struct Step {
    const char* what;
    // Returns a single bool; a step that tests a value makes the comparison inside the lambda.
    std::function<bool(CETMReg&)> operation;
    bool answer;
};

// Runs the steps in order on the same register, so each relies on the state the earlier ones left.
// Failures do not stop the run, and one wrong step can make later ones fail too.
void RunSteps(CETMReg& reg, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        EXPECT_EQ(step.operation(reg), step.answer) << step.what;
    }
}

// Takes an owned, a shared and a read-only register through the same operations, since the rules
// differ for each kind.
TEST_F(EtmRegisterTest, OwnersClaimReleaseSetAndWriteByTheRegistersRules)
{
    // The arguments after the name are readable, writable, the reset value and shared.
    CETMReg owned(cpu, "ETM_OWNED", true, true, 0, false);
    // ClaimFree wants a register without an owner and so refuses even the present one, while Claim
    // may be repeated by the owner. For an owned register Set replaces whatever its last argument
    // says: 0x5 and then 0x2 leaves 0x2, not 0x7.
    RunSteps(owned, {
                        {"ClaimFree of a free register", [](CETMReg& r) { return r.ClaimFree(kA); }, true},
                        {"ClaimFree by its owner", [](CETMReg& r) { return r.ClaimFree(kA); }, false},
                        {"Claim by its owner", [](CETMReg& r) { return r.Claim(kA); }, true},
                        {"Claim by another", [](CETMReg& r) { return r.Claim(kB); }, false},
                        {"Set by another", [](CETMReg& r) { return r.Set(kB, 1, true); }, false},
                        {"Write by another", [](CETMReg& r) { return r.Write(kB); }, false},
                        {"Release by another", [](CETMReg& r) { return r.Release(kB); }, false},
                        {"Set by the owner", [](CETMReg& r) { return r.Set(kA, 0x5, false); }, true},
                        {"the value replaced", [](CETMReg& r) { return r.GetValue() == 0x5; }, true},
                        {"Set again, not replacing", [](CETMReg& r) { return r.Set(kA, 0x2, false); }, true},
                        {"an owned register's value is replaced", [](CETMReg& r) { return r.GetValue() == 0x2; },
                         true},
                        {"Release by the owner", [](CETMReg& r) { return r.Release(kA); }, true},
                        {"Release of a free register", [](CETMReg& r) { return r.Release(kA); }, false},
                        {"Set of a free register", [](CETMReg& r) { return r.Set(nullptr, 1, true); }, false},
                        {"Claim by the other now", [](CETMReg& r) { return r.Claim(kB); }, true},
                    });

    // A shared register never records an owner, so claims and releases by anyone succeed, even a
    // release twice over. Without the replace flag Set adds bits: 0x1 and then 0x2 gives 0x3; with
    // it, 0x4 stands alone.
    CETMReg shared(cpu, "ETM_SHARED", true, true, 0, true);
    RunSteps(shared, {
                         {"ClaimFree", [](CETMReg& r) { return r.ClaimFree(kA); }, true},
                         {"ClaimFree by another", [](CETMReg& r) { return r.ClaimFree(kB); }, true},
                         {"Release by anyone", [](CETMReg& r) { return r.Release(kB) && r.Release(kB); }, true},
                         {"the register has no owner", [](CETMReg& r) { return r.GetOwner() == nullptr; }, true},
                         {"Set by one", [](CETMReg& r) { return r.Set(kA, 0x1, false); }, true},
                         {"Set by another gains the bits",
                          [](CETMReg& r) { return r.Set(kB, 0x2, false) && r.GetValue() == 0x3; }, true},
                         {"Set replacing", [](CETMReg& r) { return r.Set(kB, 0x4, true) && r.GetValue() == 0x4; },
                          true},
                     });

    // Can be claimed but not set or written. Clear still answers true, so a caller that clears
    // everything it holds need not treat such a register apart.
    CETMReg readOnly(cpu, "ETM_READ_ONLY", true, false, 0x406F, false);
    RunSteps(readOnly, {
                           {"Claim", [](CETMReg& r) { return r.Claim(kA); }, true},
                           {"Set", [](CETMReg& r) { return r.Set(kA, 1, true); }, false},
                           {"Write", [](CETMReg& r) { return r.Write(kA); }, false},
                           {"Clear", [](CETMReg& r) { return r.Clear(kA, 0); }, true},
                       });
    EXPECT_EQ(RegisterValue("ETM_READ_ONLY"), 0u) << "never written, not even its reset value";
}

// Follows one register through construction, masked clears, a full clear and a hardware fault, and
// checks the simulated register, the cached value and the log.
TEST_F(EtmRegisterTest, ClearWritesTheResetValueWhereNoBitIsLeftAndLeavesAnotherOwnersRegister)
{
    // A value unlike the reset value, so the write made at construction can be seen.
    SetRegister("ETM_TEST", 0xFF);
    // Has to exist before the register, because the constructor logs the first expected record.
    const QxTesting::TraceLogCapture log;
    CETMReg reg(cpu, "ETM_TEST", true, true, 0x406F, false);
    EXPECT_EQ(RegisterValue("ETM_TEST"), 0x406Fu) << "the reset value at construction";
    ASSERT_TRUE(reg.Claim(kA));
    ASSERT_TRUE(reg.SetAndWrite(kA, 0x5, false));
    EXPECT_EQ(RegisterValue("ETM_TEST"), 0x5u);

    {
        // Scoped so that it covers just the other owner's Clear, which answers true without an
        // access.
        const auto tail = Tail();
        EXPECT_TRUE(reg.Clear(kB, 0)) << "another owner's register";
        EXPECT_THAT(tail.Lines(), IsEmpty()) << "the hardware is left";
    }
    // The mask names the bits to drop: 0x5 without 0x1 leaves 0x4.
    EXPECT_TRUE(reg.Clear(kA, 0x1));
    EXPECT_EQ(RegisterValue("ETM_TEST"), 0x4u);
    EXPECT_EQ(reg.GetValue(), 0x4u);
    // 0x4 without 0x4 would leave 0, so the reset value 0x406F is written in its place, to the
    // hardware and to the cached value.
    EXPECT_TRUE(reg.Clear(kA, 0x4)) << "every set bit";
    EXPECT_EQ(RegisterValue("ETM_TEST"), 0x406Fu) << "the reset value, not 0";
    EXPECT_EQ(reg.GetValue(), 0x406Fu);
    ASSERT_TRUE(reg.SetAndWrite(kA, 0x3, true));
    // Mask 0 does not mean that nothing is cleared: it restores the reset value whatever bits are
    // set.
    EXPECT_TRUE(reg.Clear(kA, 0));
    EXPECT_EQ(RegisterValue("ETM_TEST"), 0x406Fu);
    uint32_t value = 0;
    EXPECT_TRUE(reg.Read(value));
    EXPECT_EQ(value, 0x406Fu);

    InjectFault(kEmuTgtLinkFaultRegister, "ETM_TEST");
    // A masked clear depends on the hardware's present value, so it fails when that cannot be
    // read.
    EXPECT_FALSE(reg.Clear(kA, 0x1)) << "the hardware unreadable";
    EXPECT_FALSE(reg.Read(value));
    EXPECT_FALSE(reg.Write(kA));
    // A masked clear logs its mask, a clear with mask 0 the reset value. The other owner's Clear
    // leaves no record, and the three failing calls together leave just one, for the read.
    EXPECT_THAT(LoggedRecords(log),
                ElementsAre("M ARM Entity: CETMReg() Write ETM register ETM_TEST = 0x406f",
                            "M ARM Entity: Write ETM register ETM_TEST = 0x5",
                            "M ARM Entity: Clear ETM register ETM_TEST = 0x1",
                            "M ARM Entity: Clear ETM register ETM_TEST = 0x4",
                            "M ARM Entity: Write ETM register ETM_TEST = 0x3",
                            "M ARM Entity: Clear ETM register ETM_TEST = 0x406f",
                            "M ARM Entity:  ETM - Read ETM_TEST = 0x406f.",
                            "E ARM Entity:  Failed ETM - Read ETM_TEST = 0x406f."));
}

// Two separate rules: a register that cannot be read answers from its cache, and a name is cut at
// 80 characters.
TEST_F(EtmRegisterTest, AWriteOnlyRegisterReadsItsCachedValueAndALongNameIsCut)
{
    CETMReg writeOnly(cpu, "ETM_WRITE_ONLY", false, true, 0, false);
    ASSERT_TRUE(writeOnly.Claim(kA));
    // Set changes the cached value only; no write to the hardware follows here.
    ASSERT_TRUE(writeOnly.Set(kA, 0x7, true));
    // Makes the hardware differ from the cache, so the 0x7 read below can only have come from the
    // cache.
    SetRegister("ETM_WRITE_ONLY", 0x1);
    const auto tail = Tail();
    uint32_t value = 0;
    EXPECT_TRUE(writeOnly.Read(value));
    EXPECT_EQ(value, 0x7u);
    EXPECT_THAT(tail.Lines(), IsEmpty());

    const std::string longName(100, 'R');
    const CETMReg cut(cpu, longName.c_str(), true, false, 0, false);
    EXPECT_EQ(cut.GetName(), std::string(80, 'R'));
}

class EtmRegisterFileTest : public EtmMacrocellTest {};

// Two independent decisions are tested: the core kind selects ETM or PTM names, and the device
// record decides whether access goes through the debug port or the CPU's own adapter.
TEST_F(EtmRegisterFileTest, TheSetComesFromTheCoreKindAndTheWindowDecidesTheAccess)
{
    const struct {
        const char* what;
        // Zero where the core is identified by its descriptor instead.
        uint32_t number;
        // Holds the family from bit 22 and the core kind from bit 10, so kind 9 contributes
        // 0x2400. Kind 9 means PTM only within the Arm core family.
        uint32_t descriptor;
        // False names the CPU R5F_9, which has no device record; no window is found then and the
        // CPU's own adapter is used.
        bool record;
        bool ptm;
        bool throughPort;
    } cases[] = {
        {"a Cortex-R core with its record", TargetOperations::ArmCoreProcessorNumber(13, 0), 0, true, false, true},
        {"without a record", TargetOperations::ArmCoreProcessorNumber(13, 0), 0, false, false, false},
        {"core kind 9", TargetOperations::ArmCoreProcessorNumber(9, 0), 0, true, true, true},
        {"core kind 21", TargetOperations::ArmCoreProcessorNumber(21, 1), 0, false, true, false},
        {"kind 9 by the descriptor", 0, TargetOperations::kArmCoreFamily << 22 | 9u << 10, false, true, false},
        {"another family's kind 9", 0, 4u << 22 | 9u << 10, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kCpu, c.descriptor, c.number, c.record ? kCpuName : "R5F_9"));
        const CETMRegFile file(cpu, &devices);
        EXPECT_EQ(file.IsPtm(), c.ptm);
        EXPECT_EQ(file.GetAccessAdapter() != cpu, c.throughPort);
        EXPECT_STREQ(file.ControlName(), c.ptm ? "REG_PTM_CNTRL" : "ETM_CONTROL");
        // The two sets number differently: the PTM names put an underscore before the number, the
        // ETM names do not.
        EXPECT_EQ(file.NumberedName(c.ptm ? "REG_PTM_ADDR_VALUE" : "ETM_ADDR_CMP", 3),
                  c.ptm ? "REG_PTM_ADDR_VALUE_3" : "ETM_ADDR_CMP3");
    }
    // A null adapter is accepted at construction and is taken as an ETM without access.
    const CETMRegFile withoutAdapter(nullptr, &devices);
    EXPECT_FALSE(withoutAdapter.IsPtm());
    EXPECT_EQ(withoutAdapter.GetAccessAdapter(), nullptr);
}

// The registers of a file, each "<name>:<flags>[:<reset value>]", the flags
// R readable, W writable, S shared.
std::string Described(const CETMRegFile& file)
{
    std::string text;
    // Keeps the file's own order, so comparing the text also checks the order in which Init makes
    // the registers.
    for (const auto& reg : file.Registers()) {
        text += text.empty() ? "" : " ";
        text += reg->GetName() + ":" + (reg->IsReadable() ? "R" : "") + (reg->IsWritable() ? "W" : "") +
                (reg->IsShared() ? "S" : "");
        // A reset value of 0 is left out, and others are hexadecimal without a prefix:
        // ETM_TRIG_EVNT, writable with 0x406F, becomes "ETM_TRIG_EVNT:W:406f".
        if (reg->GetResetValue() != 0) {
            text += ":" + EtmMacrocellTest::HexDigits(reg->GetResetValue());
        }
    }
    return text;
}

// Each case turns on a few resources in the configuration code and compares the complete list, so
// a register too many fails as surely as a missing one.
TEST_F(EtmRegisterFileTest, InitMakesTheRegistersOfTheConfigurationInTheSetsOrder)
{
    // Present in every ETM case, whatever the configuration. This piece and the next end in a
    // space so that further names can follow directly.
    const std::string fixed = "ETM_TRIG_EVNT:W:406f ETM_TRACE_ENBL_EVT:WS:6f ETM_START_STOP:WS ETM_TRACE_ENBL_RGN:WS "
                              "ETM_TRACE_ENABLE_CTL2:WS ";
    const std::string viewData = "ETM_VIEW_DATA_EVT:WS ETM_VIEW_DATA_CTL1:WS ETM_VIEW_DATA_CTL2:WS "
                                 "ETM_VIEW_DATA_CTL3:WS ";
    // Starts with a space instead, because it is appended to names that end without one.
    const std::string implementation = " ETM_IMPL_SPEC1:W ETM_IMPL_SPEC2:W ETM_IMPL_SPEC3:W ETM_IMPL_SPEC4:W "
                                       "ETM_IMPL_SPEC5:W ETM_IMPL_SPEC6:W ETM_IMPL_SPEC7:W ETM_IMPL_SPEC8:W";
    // The arguments of EtmConfiguration are, in order, address comparator pairs, data comparators,
    // counters, sequencer, external outputs and FIFOFULL logic. One pair yields two value and two
    // access registers; one counter yields three writable registers and one that is only read.
    const struct {
        const char* what;
        uint32_t configuration;
        std::string registers;
        int pairs;
        int counters;
        bool sequencer;
    } cases[] = {
        {"a pair, a data comparator, no counter, a sequencer", EtmConfiguration(1, 1, 0, true),
         fixed + viewData +
             "ETM_ADDR_CMP1:W ETM_ADDR_CMP2:W ETM_ADDR_ACC1:W ETM_ADDR_ACC2:W ETM_DATA_CMP1:W ETM_DATA_MSK1:W "
             "ETM_SEQ_STATE1:W:406f ETM_SEQ_STATE2:W:406f ETM_SEQ_STATE3:W:406f ETM_SEQ_STATE4:W:406f "
             "ETM_SEQ_STATE5:W:406f ETM_SEQ_STATE6:W:406f ETM_SEQ_CURRENT:R" +
             implementation,
         1, 0, true},
        {"four data comparators: 1, 2 and 3", EtmConfiguration(0, 4),
         fixed + viewData +
             "ETM_DATA_CMP1:W ETM_DATA_CMP2:W ETM_DATA_CMP3:W ETM_DATA_MSK1:W ETM_DATA_MSK2:W ETM_DATA_MSK3:W "
             "ETM_SEQ_CURRENT:R" +
             implementation,
         0, 0, false},
        {"the FIFOFULL logic, an external output", EtmConfiguration(0, 0, 0, false, 1, true),
         fixed + "ETM_FIFO_FULL_RGN:W ETM_FIFO_FULL_LVL:W " + viewData + "ETM_SEQ_CURRENT:R ETM_EXTN_OUTP1:W" +
             implementation,
         0, 0, false},
        {"two counters", EtmConfiguration(0, 0, 2),
         fixed + viewData +
             "ETM_INIT_CNT1:W:406f ETM_INIT_CNT2:W:406f ETM_CNT_ENBL1:W:406f ETM_CNT_ENBL2:W:406f "
             "ETM_CNT_RELD1:W:406f ETM_CNT_RELD2:W:406f ETM_CNT_VAL1:R ETM_CNT_VAL2:R ETM_SEQ_CURRENT:R" +
             implementation,
         0, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = RegisterFile();
        // The second argument is the control register's value; 0x401 loses bit 0 and becomes the
        // reset value 0x400.
        ASSERT_TRUE(file->Init(c.configuration, 0x401));
        EXPECT_TRUE(file->IsInitialised());
        EXPECT_EQ(Described(*file), c.registers);
        EXPECT_EQ(file->GetAddressComparatorPairs(), c.pairs);
        EXPECT_EQ(file->GetCounterCount(), c.counters);
        EXPECT_EQ(file->HasSequencer(), c.sequencer);
        EXPECT_EQ(file->GetSequencerStateCount(), c.sequencer ? 6 : 0);
        EXPECT_EQ(file->ControlRegister()->GetResetValue(), 0x400u) << "the power-down bit cleared";
        EXPECT_TRUE(file->ControlRegister()->IsShared());
        // The file claims the status register for itself, with its own address as owner.
        EXPECT_EQ(file->StatusRegister()->GetOwner(), file.get());
    }

    auto file = RegisterFile();
    // Sets three separate fields to all ones to show where each is taken from: bits 28 to 30, bits
    // 17 to 19, and bits 8 to 11.
    ASSERT_TRUE(file->Init(0x70000000 | 7u << 17 | 0xF00, 0x400));
    EXPECT_EQ(file->GetConfigTop(), 7u);
    EXPECT_EQ(file->GetExternalInputs(), 7);
    EXPECT_EQ(file->GetMemoryMapDecoders(), 0xF);
}

// Hardware registers are programmed only while the programming bit, 0x400 in the control, is set;
// the order of the writes shows that Init sets it before the groups and clears it after them.
TEST_F(EtmRegisterFileTest, InitWritesEveryRegisterWithinTheProgrammingBracket)
{
    auto file = RegisterFile();
    // Writes and StatusReads count from here, so what building the file did is left out.
    Mark();
    ASSERT_TRUE(file->Init(EtmConfiguration(1), 0x401));
    const std::vector<std::string> writes = Writes();
    // The iterator range below takes the first four writes and must not run past the end.
    ASSERT_GE(writes.size(), 5u);
    EXPECT_THAT(std::vector<std::string>(writes.begin(), writes.begin() + 4),
                ElementsAre("ETM_CONTROL 0x400", "ETM_STATUS 0x0", "ETM_CONTROL 0x400", "ETM_TRIG_EVNT 0x406f"))
        << "the control's reset value, the status, the programming bit set, then the groups";
    EXPECT_EQ(writes.back(), "ETM_CONTROL 0x0") << "the programming bit cleared";
    EXPECT_EQ(StatusReads(), 2) << "one poll each way";
}

// Init has to give up when the status does not confirm the programming bit, and must then make no
// registers at all.
TEST_F(EtmRegisterFileTest, AStatusThatNeverFollowsEndsInitAfterFivePolls)
{
    // Clears the programming bit before the status is frozen; otherwise the status could be stuck
    // at the value Init waits for.
    WriteWord(0x000, 0);
    ASSERT_TRUE(etm->SetValue("statusStuck", 1));
    // ETMSR's programming bit stays clear from now on.
    auto file = RegisterFile();
    Mark();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file->Init(EtmConfiguration(1, 0, 1, true), 0x400));
    // Only a lower bound is tested, since a busy machine may take longer. It shows that the polls
    // are spaced out and not made back to back.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
    EXPECT_EQ(StatusReads(), 5);
    EXPECT_THAT(file->Registers(), IsEmpty()) << "no group is made";
    EXPECT_FALSE(file->IsInitialised());
}

// Control and status lie outside the groups that the named operations search, so claim, release
// and clear treat them apart, while a read by name fails.
TEST_F(EtmRegisterFileTest, NamedOperationsFindTheGroupsAndFallBackForControlAndStatus)
{
    auto file = InitialisedRegisterFile();
    Mark();
    // The fallbacks answer true without touching the hardware, as the empty list of writes below
    // confirms.
    EXPECT_TRUE(file->ClaimNamed("ETM_CONTROL", kA));
    EXPECT_TRUE(file->ReleaseNamed("ETM_STATUS", kA));
    EXPECT_TRUE(file->ClearNamed("ETM_CONTROL", kA, 0));
    uint32_t value = 0;
    EXPECT_FALSE(file->ReadNamed("ETM_CONTROL", value)) << "control and status are no group";
    EXPECT_THAT(Writes(), IsEmpty());
    EXPECT_FALSE(file->ClaimNamed("ETM_NONE", kA));
    EXPECT_FALSE(file->ReleaseNamed("ETM_NONE", kA));
    EXPECT_FALSE(file->ClearNamed("ETM_NONE", kA, 0));
    EXPECT_FALSE(file->ReadNamed(nullptr, value));
    EXPECT_FALSE(file->ClaimNamed(nullptr, kA));
    EXPECT_FALSE(file->WriteNamed(nullptr, 0, kA));

    EXPECT_TRUE(file->ClaimNamed("ETM_ADDR_CMP1", kA));
    // A claim by name follows ClaimFree, not Claim: repeating it fails even for the present owner.
    EXPECT_FALSE(file->ClaimNamed("ETM_ADDR_CMP1", kA)) << "the owner's too";
    EXPECT_FALSE(file->ClaimNamed("ETM_ADDR_CMP1", kB));
    EXPECT_TRUE(file->ClaimNamed("ETM_TRACE_ENBL_RGN", kB)) << "shared";
    EXPECT_FALSE(file->ReleaseNamed("ETM_ADDR_CMP1", kB));
    EXPECT_TRUE(file->ReleaseNamed("ETM_ADDR_CMP1", kA));

    // Data-only mode: data traced, no instructions.
    file->RemoveInstructionTraceEvents(3);
    // Data-only mode holds while data events are counted and instruction events are not. The
    // removal just above had nothing to take away and must not drive the count below 0.
    file->AddDataTraceEvents(1);
    EXPECT_EQ(file->GetInstructionTraceEvents(), 0) << "never below 0";
    // Puts bits 0, 1 and 24 in the hardware behind the file's back. Clearing mask 0x1 starts from
    // that value, and in data-only mode bit 24 goes too: 0x1000003 becomes 0x2.
    SetWord(0x024, 0x1000003);
    Mark();
    EXPECT_TRUE(file->ClearNamed("ETM_TRACE_ENBL_RGN", kA, 0x1));
    EXPECT_THAT(Writes(), ElementsAre("ETM_TRACE_ENBL_RGN 0x2")) << "bit 24 cleared with the mask";
    // More are removed than were added, so the count stops at 0.
    file->RemoveDataTraceEvents(5);
    EXPECT_EQ(file->GetDataTraceEvents(), 0);
}

// WriteNamed on both ways to the etmv3 model.
class EtmWriteNamedTest : public EtmMacrocellTest, public ::testing::WithParamInterface<EtmPath> {
protected:
    // The parameter selects by-name or debug-port access; the test body is the same for both.
    EtmWriteNamedTest() : EtmMacrocellTest(GetParam()) {}
};

// The writes build on one another: the control and region values left by one step are the starting
// point of the next, so the steps cannot be reordered.
TEST_P(EtmWriteNamedTest, EveryWriteIsBracketedByTheProgrammingBit)
{
    auto file = InitialisedRegisterFile();
    // The trigger event register is not shared, so WriteNamed succeeds only for the owner that
    // claimed it.
    ASSERT_TRUE(file->ClaimNamed("ETM_TRIG_EVNT", kA));
    Mark();
    EXPECT_TRUE(file->WriteNamed("ETM_TRIG_EVNT", 0x5, kA));
    EXPECT_THAT(Writes(), ElementsAre("ETM_CONTROL 0x400", "ETM_TRIG_EVNT 0x5", "ETM_CONTROL 0x0"));
    EXPECT_EQ(StatusReads(), 2);
    Mark();
    EXPECT_FALSE(file->WriteNamed("ETM_TRIG_EVNT", 0x6, kB)) << "another owner's";
    EXPECT_FALSE(file->WriteNamed("ETM_NONE", 0x6, kA));
    // Two failed calls, two full brackets with nothing between them. A bracket left open would
    // keep the macrocell in programming state.
    EXPECT_THAT(Writes(), ElementsAre("ETM_CONTROL 0x400", "ETM_CONTROL 0x0", "ETM_CONTROL 0x400",
                                      "ETM_CONTROL 0x0"))
        << "the bracket closed either way";

    // Outside data-only mode the control loses bit 20, in the hardware first.
    Mark();
    // Four writes for 0x100010: 0x400 opens the bracket, 0x400 again is the control with bit 20
    // taken out, 0x410 adds the remaining 0x10, and 0x10 closes the bracket.
    EXPECT_TRUE(file->WriteNamed("ETM_CONTROL", 0x100010, kA));
    EXPECT_THAT(Writes(), ElementsAre("ETM_CONTROL 0x400", "ETM_CONTROL 0x400", "ETM_CONTROL 0x410",
                                      "ETM_CONTROL 0x10"));
    // With no instruction events counted, one data event switches the file to data-only mode.
    file->AddDataTraceEvents(1);
    Mark();
    // The control is shared, so 0x20 joins the 0x10 already there; data-only mode adds bit 20 and
    // the open bracket 0x400, giving 0x100430. Closing leaves 0x100030.
    EXPECT_TRUE(file->WriteNamed("ETM_CONTROL", 0x20, kA));
    EXPECT_THAT(Writes(), ElementsAre("ETM_CONTROL 0x410", "ETM_CONTROL 0x100430", "ETM_CONTROL 0x100030"))
        << "data-only mode";
    Mark();
    // In data-only mode the requested 0x3 is dropped and only bit 24 is written.
    EXPECT_TRUE(file->WriteNamed("ETM_TRACE_ENBL_RGN", 0x3, kA));
    EXPECT_THAT(Writes(), ElementsAre("ETM_CONTROL 0x100430", "ETM_TRACE_ENBL_RGN 0x1000000", "ETM_CONTROL 0x100030"))
        << "the region excludes nothing";
    // Ends data-only mode, since instructions are now traced as well. The next write therefore
    // adds its 0x4 to the 0x1000000 left in the register.
    file->AddInstructionTraceEvents(1);
    Mark();
    EXPECT_TRUE(file->WriteNamed("ETM_TRACE_ENBL_RGN", 0x4, kA));
    EXPECT_THAT(Writes(), ElementsAre("ETM_CONTROL 0x100430", "ETM_TRACE_ENBL_RGN 0x1000004", "ETM_CONTROL 0x100030"))
        << "shared: the bits gained";
}

// Both paths have to produce identical expectations, so a difference between them shows as a
// failure of one instance only.
INSTANTIATE_TEST_SUITE_P(ByNameAndThroughTheDebugPort, EtmWriteNamedTest,
                         ::testing::Values(EtmPath::kDebugPort, EtmPath::kByName));

using PtmRegisterFileTest = LumenArmTesting::PtmMacrocellTest;

// The same configuration code means less to a PTM: data comparators and FIFOFULL logic are
// ignored, and the programming bracket does not wait for the status.
TEST_F(PtmRegisterFileTest, ThePtmSetHasItsOwnGroupsAndNeverPollsTheStatus)
{
    auto file = RegisterFile();
    ASSERT_TRUE(file->IsPtm());
    Mark();
    // Asks for one of everything, so the registers absent from the list below are absent because
    // of the PTM set and not because of the configuration.
    ASSERT_TRUE(file->Init(EtmConfiguration(1, 1, 1, true, 1, true), 0x400));
    EXPECT_EQ(Described(*file),
              "REG_PTM_TRIG_EVENT:W:406f REG_PTM_TRACE_EVENT:WS:6f REG_PTM_TRACE_SS_CNTRL:WS REG_PTM_TRACE_CNTRL:WS "
              "REG_PTM_ADDR_VALUE_1:W REG_PTM_ADDR_VALUE_2:W REG_PTM_ADDR_ACCESS_1:W REG_PTM_ADDR_ACCESS_2:W "
              "REG_PTM_CNTR_VALUE_1:R REG_PTM_CNTR_ENABLE_1:W:406f REG_PTM_CNTR_RELOAD_VAL_1:W:406f "
              "REG_PTM_CNTR_RELOAD_EVENT_1:W:406f REG_PTM_SEQ_STATE_TRAN_1:W:406f REG_PTM_SEQ_STATE_TRAN_2:W:406f "
              "REG_PTM_SEQ_STATE_TRAN_3:W:406f REG_PTM_SEQ_STATE_TRAN_4:W:406f REG_PTM_SEQ_STATE_TRAN_5:W:406f "
              "REG_PTM_SEQ_STATE_TRAN_6:W:406f REG_PTM_CURRENT_SEQ_STATE:R REG_PTM_EXT_OUT_EVENT_1:W")
        << "no FIFOFULL, data comparator or view-data registers";
    // The configuration states one data comparator, yet the file reports none.
    EXPECT_EQ(file->GetDataComparators(), 0);
    ASSERT_TRUE(file->ClaimNamed("REG_PTM_TRIG_EVENT", kA));
    Mark();
    EXPECT_TRUE(file->WriteNamed("REG_PTM_TRIG_EVENT", 0x3, kA));
    // Only three writes here, against four for the ETM's 0x100010: bit 20 is kept, so no write is
    // needed to take it out first.
    EXPECT_TRUE(file->WriteNamed("REG_PTM_CNTRL", 0x100000, kA));
    EXPECT_THAT(Writes(), ElementsAre("REG_PTM_CNTRL 0x400", "REG_PTM_TRIG_EVENT 0x3", "REG_PTM_CNTRL 0x0",
                                      "REG_PTM_CNTRL 0x400", "REG_PTM_CNTRL 0x100400", "REG_PTM_CNTRL 0x100000"))
        << "the PTM's control keeps bit 20";
    EXPECT_EQ(StatusReads(), 0);
}

// Ownership of a pin is stricter than Claim on a register: a held pin refuses every claim until
// its owner releases it.
TEST(EmuPinManager, APinIsHeldByOneOwnerAndReleasedOnlyByIt)
{
    CEmuPinMgr pins;
    EXPECT_TRUE(pins.ClaimPin0(kA));
    EXPECT_FALSE(pins.ClaimPin0(kB)) << "a second claim";
    EXPECT_FALSE(pins.ClaimPin0(kA)) << "the owner's too";
    // The pins are tracked separately, so holding pin 0 does not block pin 1.
    EXPECT_TRUE(pins.ClaimPin1(kB)) << "the other pin";
    EXPECT_FALSE(pins.ReleasePin0(kB)) << "not the owner";
    EXPECT_EQ(pins.Pin0Owner(), kA);
    EXPECT_TRUE(pins.ReleasePin0(kA));
    // The release above cleared the owner, so the former owner no longer matches.
    EXPECT_FALSE(pins.ReleasePin0(kA)) << "free";
    EXPECT_FALSE(pins.ReleasePin1(kA));
    EXPECT_TRUE(pins.ReleasePin1(kB));
    // After its release the pin can go to another owner, which shows that nothing of the first
    // claim remains.
    EXPECT_TRUE(pins.ClaimPin0(kB));
}

}  // namespace
