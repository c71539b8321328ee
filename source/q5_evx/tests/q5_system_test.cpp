// The DSP core's event-triggering system: descriptors and jobs built from the
// unit's resources, whole jobs programmed, disabled and removed, and the halt
// status; nothing stays taken after its job is gone (the numbering of both
// builds: evx_testing/system_cases.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "evx_system.h"
#include "evx_testing/system_fixture.h"
#include "q5_unit.h"

namespace q5_evx {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// This address and the two after it are memory words, set or read with set_memory_word and
// memory_word.
constexpr std::uint64_t kDpEvt = 0x01BC0028;
constexpr std::uint64_t kDpPc = 0x01BC0030;
constexpr std::uint64_t kTrCntl = 0x01BC013C;
// From here to kTbEna the values are numbers of registers inside the unit, reached by indirect
// writes and not by address. 134 is 0x86, the form in which it shows in the access log.
constexpr std::uint32_t kFuncCntl = 134;
constexpr std::uint32_t kCmpiSel = 135;
constexpr std::uint32_t kTbEna = 132;
// Bits 20 to 22 of kFuncCntl; some of them stay set as long as a programmed job uses the state
// machine.
constexpr std::uint32_t kMachineBits = 0x00700000;
constexpr std::uint32_t kNot = 3;
constexpr std::uint32_t kOr = 4;
constexpr std::uint32_t kAnd = 5;

class Q5System : public evx_testing::system_fixture<q5_unit> {
protected:
    std::int32_t state_event(std::int32_t mask)
    {
        const Q5EvxStateEvent event = q5_unit::make_state_event(1, 1);
        std::int32_t id = -1;
        EXPECT_EQ(system.define_state_event(&id, &event, mask), 0);
        return id;
    }

    // in_out goes in as the descriptor to replace, or -1 for none, and comes back as the id of the
    // new expression.
    std::int32_t expression(std::uint32_t operation, std::int32_t left, std::int32_t right, std::int32_t in_out = -1)
    {
        EXPECT_EQ(system.define_expr(&in_out, operation, left, right), 0);
        return in_out;
    }

    // A job that halts on a comparator event in one machine's state.
    std::int32_t state_job(std::uint32_t address, std::int32_t mask, std::int32_t number)
    {
        // Built from the inside out: two events, their AND, the action on it, then a programmed
        // job, whose number is returned. C++ leaves open which of the two events is defined first,
        // so no test may count on their ids.
        return programmed(action(number, expression(kAnd, bus_event(address), state_event(mask))));
    }
};

TEST_F(Q5System, BadInputLeavesNothingBehind)
{
    const Q5EvxBusCmpEvent event = q5_unit::program_event(0x1000);
    const Q5EvxStateEvent state = q5_unit::make_state_event(1, 1);
    const Q5EvxCounterEvent counting{0, 1, 0, 5};
    // Starts at 9 so that the 0 at the end of the test is known to have been written.
    std::uint32_t index = 9;
    EXPECT_EQ(system.define_buscmp_event(nullptr, &event), 17);
    EXPECT_EQ(system.define_state_event(nullptr, &state, 1), 17);
    EXPECT_EQ(system.define_counter_event(nullptr, &counting, &index), 17);
    EXPECT_EQ(system.define_expr(nullptr, 1, -1, -1), 17);
    EXPECT_EQ(system.define_action(nullptr, kHalt, -1), 17);
    EXPECT_EQ(system.add_job(nullptr), 2);
    // Neither descriptor 42 nor job 0 exists at this point.
    EXPECT_EQ(system.define_job(42, 0), 27);
    EXPECT_EQ(system.destroy_descriptor(42), 17);

    Q5EvxBusCmpEvent no_bus = event;
    no_bus.bus = 7;
    std::int32_t id = 0;
    EXPECT_EQ(system.define_buscmp_event(&id, &no_bus), 22);
    // id was 0 before the call, so a failed define overwrites the caller's variable with -1.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(system.define_action(&id, 999, -1), 24);
    EXPECT_EQ(system.pooled(), 0u);
    EXPECT_THAT(system.descriptors(), IsEmpty());
    // Ids start at 1, so getting 1 here shows that the refused calls used none up.
    EXPECT_EQ(bus_event(0x1000), 1) << "a failed define changes no counter";
    // Counter 0 is still to be had: the earlier call with a null id did not keep it.
    EXPECT_EQ(system.define_counter_event(&id, &counting, &index), 0);
    EXPECT_EQ(index, 0u);
}

TEST_F(Q5System, ExpressionOperandsAndReplacement)
{
    std::int32_t id = -1;
    EXPECT_EQ(system.define_expr(&id, 1, -1, -1), 0) << "always true needs no operand";
    const std::int32_t state = state_event(1);
    EXPECT_EQ(system.define_expr(&id, kNot, state, 99), 0) << "NOT needs only the left";
    EXPECT_EQ(system.define_expr(&id, kNot, 99, state), 7);
    EXPECT_EQ(system.define_expr(&id, kOr, state, 99), 7);
    EXPECT_EQ(system.define_expr(&id, kAnd, 99, state), 7);

    // The block joins its two comparators; the left, passed as the in/out
    // id, is replaced.
    const std::int32_t low = bus_event(0x1000);
    const std::int32_t high = bus_event(0x2000);
    // low is both an operand and the in/out id. The result gets a new number above high, low's
    // descriptor goes, and high, an operand only, stays.
    const std::int32_t range = expression(kOr, low, high, low);
    EXPECT_GT(range, high);
    EXPECT_EQ(system.find_descriptor(low), nullptr);
    EXPECT_NE(system.find_descriptor(high), nullptr);
    EXPECT_NE(system.find_descriptor(range), nullptr);
}

TEST_F(Q5System, ASecondSignalOnOneGeneratorInvalidatesTheFirst)
{
    Q5EvxSignalEvent signal{0, 1, 0, 1, 3, 1, 0};
    std::int32_t first = -1;
    ASSERT_EQ(system.define_signal_event(&first, -1, &signal), 0);
    signal.signal = 4;
    std::int32_t second = -1;
    // The second argument was -1 for the first event; naming that event now drops its descriptor
    // although the call succeeds, so a caller must go on with the new id.
    ASSERT_EQ(system.define_signal_event(&second, first, &signal), 0);
    EXPECT_EQ(system.find_descriptor(first), nullptr);
    ASSERT_NE(system.find_descriptor(second), nullptr);
    EXPECT_EQ(system.find_descriptor(second)->resource->get_id(), 4);
}

TEST_F(Q5System, AnActionWithoutArgumentLeavesNoPlaceholder)
{
    // Without an argument the action still needs a condition. Id 1 and a single descriptor show
    // that no helper descriptor was numbered or left in the list.
    const std::int32_t taken = action(kHalt, -1);
    EXPECT_EQ(taken, 1);
    ASSERT_EQ(system.descriptors().size(), 1u);
    EXPECT_EQ(system.descriptors().front()->id, taken);
}

TEST_F(Q5System, DestroyingADescriptorKeepsItsResources)
{
    const std::int32_t event = bus_event(0x1000);
    // Taken before the descriptor is destroyed, since afterwards the id finds nothing.
    const evx_resource_base* comparator = system.find_descriptor(event)->resource;
    EXPECT_EQ(system.destroy_descriptor(event), 0);
    EXPECT_EQ(system.find_descriptor(event), nullptr);
    // Destroying gives back the descriptor but not the comparator, which stays allocated until a
    // later program drops what no job holds.
    EXPECT_EQ(comparator->get_state(), evx_common::resource_allocated);
}

TEST_F(Q5System, AJobWithoutDescriptorsStillReachesTheUnit)
{
    // An empty job still runs the full sequence: the unit is claimed and enabled, reset once, and
    // its three control registers are written with 0, kTbEna last.
    EXPECT_EQ(system.program_job(new_job()), 0);
    EXPECT_EQ(unit.ownership(), 2u) << "enabled";
    EXPECT_EQ(unit.brken() & 0x2u, 0x2u);
    EXPECT_EQ(unit.resets(), 1);
    EXPECT_THAT(unit.indirect_writes(), ElementsAre(Pair(kFuncCntl, 0u), Pair(kCmpiSel, 0u), Pair(kTbEna, 0u)));
    EXPECT_EQ(unit.memory_word(kTrCntl), 0u);
}

TEST_F(Q5System, RemovingTheOnlyJobResetsTheNextProgram)
{
    const std::int32_t job = halt_job(0x1000);
    EXPECT_EQ(system.remove_job(job), 0);
    EXPECT_EQ(unit.ownership(), 0u) << "released";
    // The removal releases the unit without a reset; the next program does it, which makes the
    // count 2.
    EXPECT_EQ(unit.resets(), 1);

    const std::size_t mark = core.mark();
    // The position of the first indirect write that the next program will add.
    const std::size_t before = unit.indirect_writes().size();
    EXPECT_EQ(system.program_job(new_job()), 0);
    EXPECT_EQ(unit.resets(), 2);
    EXPECT_EQ(unit.indirect_writes().at(before).first, kFuncCntl);
    // The reset reaches IAR_ADD before the first indirect write.
    const std::vector<std::string> lines = core.access_log(mark);
    // Both start at the number of lines, meaning not found, and keep the first match. If the reset
    // were missing, its value could not be below the other and the final check would fail.
    std::size_t reset = lines.size();
    std::size_t first_select = lines.size();
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (lines[line].find("0x80000000") != std::string::npos && reset == lines.size()) {
            reset = line;
        }
        // 0x86 is kFuncCntl, the first unit register that a program selects.
        if (lines[line].find("0x86") != std::string::npos && first_select == lines.size()) {
            first_select = line;
        }
    }
    EXPECT_LT(reset, first_select);
}

// Four precise breakpoints taken, the halt goes to a comparator.
TEST_F(Q5System, TheHaltOnOneAddressExample)
{
    const std::int32_t job = new_job();
    for (int taken = 0; taken < 4; ++taken) {
        // Count 0 fits each of the four breakpoints, so the loop also uses up the one with a
        // counter, and the fifth request is refused with 18.
        ASSERT_EQ(system.set_precise_bp(0x4000 + taken, 0, 9), 0);
    }
    EXPECT_EQ(system.set_precise_bp(0x1000, 0, job), 18);

    // As the core target fills a program-address point.
    const Q5EvxBusCmpEvent point{2, 2, 0x1000, 2, 4, 0, 0, 0, 0, 0, 0};
    // One variable carries the chain: it is the event, 1, then the action built on it, 2, and the
    // action is what gets bound to the job.
    std::int32_t id = -1;
    ASSERT_EQ(system.define_buscmp_event(&id, &point), 0);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(system.define_action(&id, kHalt, id), 0);
    EXPECT_EQ(id, 2);
    ASSERT_EQ(system.define_job(id, job), 0);
    ASSERT_EQ(system.program_job(job), 0);

    const std::map<std::uint32_t, std::uint32_t> image = unit.snapshot();
    EXPECT_THAT(image, Contains(Pair(0u, 0x051F0FA0u)));
    // Register 1 holds the address that the comparator watches.
    EXPECT_THAT(image, Contains(Pair(1u, 0x1000u)));
    EXPECT_THAT(image, Contains(Pair(320u, 0x1u)));
    EXPECT_THAT(image, Contains(Pair(321u, 0xAAAAu)));
    // The two halt bits; a halt job sets them in the function control word.
    EXPECT_THAT(image, Contains(Pair(kFuncCntl, 0x03000000u)));
    EXPECT_THAT(image, Contains(Pair(kCmpiSel, 0x2u)));
    EXPECT_THAT(image, Contains(Pair(kTbEna, 0x1u)));
    EXPECT_EQ(unit.ownership(), 2u);
    // 0xF0 are the enable bits of the four precise breakpoints and 0x02 is the bit that
    // programming a job sets for the unit.
    EXPECT_EQ(unit.brken(), 0xF2u);
}

TEST_F(Q5System, AnUnboundEventGivesItsComparatorBackAtTheNextProgram)
{
    bus_event(0x1000);
    // Programming any job, even an empty one, first drops the descriptors that no job is bound to
    // and returns their resources.
    EXPECT_EQ(system.program_job(new_job()), 0);
    EXPECT_THAT(system.descriptors(), IsEmpty());
    EXPECT_EQ(system.pooled(), 0u);
    for (std::uint32_t event = 0; event < 6; ++event) {
        EXPECT_GT(bus_event(0x2000 + 4 * event), 0) << "comparator " << event;
    }
}

TEST_F(Q5System, AnEventCopiedByABoundActionKeepsItsComparator)
{
    const std::int32_t event = bus_event(0x1000);
    const evx_resource_base* comparator = system.find_descriptor(event)->resource;
    const std::int32_t job = new_job();
    ASSERT_EQ(system.define_job(action(kHalt, event), job), 0);
    ASSERT_EQ(system.program_job(job), 0);
    EXPECT_EQ(system.find_descriptor(event), nullptr) << "dropped, unbound";
    // The bound action carries its own copy of the event, so the comparator is still in use
    // although the event's descriptor is gone. Freeing it with the descriptor would let another
    // event overwrite a live halt.
    EXPECT_EQ(comparator->get_state(), evx_common::resource_programmed);
    EXPECT_THAT(unit.snapshot(), Contains(Pair(1u, 0x1000u)));
}

TEST_F(Q5System, RemovingEveryJobFreesEveryResource)
{
    // A mix of holders: a halt, a state change, a counting precise breakpoint and an event that
    // belongs to no job, which has to be cleared as well.
    halt_job(0x1000);
    state_job(0x2000, 1, 5);
    ASSERT_EQ(system.set_precise_bp(0x3000, 2, new_job()), 0);
    bus_event(0x4000);  // never bound
    EXPECT_EQ(system.remove_all_jobs(), 0);
    expect_everything_free();
    EXPECT_EQ(unit.ownership(), 0u);
}

// Two jobs, each a state chain (machines 1 and 2 of the shared state
// machine) and an output trigger on the one kind-2 builder they share:
// removing one keeps the other's bits in the unit.
TEST_F(Q5System, RemovingOneOfTwoSharingJobsKeepsTheOthersWords)
{
    const auto sharing_job = [this](std::uint32_t address, std::int32_t mask, std::int32_t state_action,
                                    std::int32_t trigger) {
        // Both actions are bound to the same job before it is programmed once, so removing the job
        // has to give back the resources of both.
        const std::int32_t job = new_job();
        EXPECT_EQ(system.define_job(action(state_action, expression(kAnd, bus_event(address), state_event(mask))), job),
                  0);
        EXPECT_EQ(system.define_job(action(trigger, bus_event(address + 0x100)), job), 0);
        EXPECT_EQ(system.program_job(job), 0);
        return job;
    };
    const std::int32_t first = sharing_job(0x1000, 1, 5, 3);
    const std::int32_t second = sharing_job(0x2000, 4, 8, 4);
    constexpr std::uint32_t kKind2Builder0 = 1u << 26;
    constexpr std::uint32_t kKind1Builder1 = 1u << 29;
    // Other bits may be set here as well, since the first job also has a builder of its own.
    ASSERT_EQ(unit.unit_register(kTbEna) & (kKind2Builder0 | kKind1Builder1), kKind2Builder0 | kKind1Builder1);

    ASSERT_EQ(system.remove_job(first), 0);
    EXPECT_NE(unit.unit_register(kFuncCntl) & kMachineBits, 0u);
    // An exact comparison this time: bit 26 stays because the second job uses that builder too,
    // bit 29 is the second job's own, and whatever served the first job alone is cleared.
    EXPECT_EQ(unit.unit_register(kTbEna), kKind2Builder0 | kKind1Builder1);
    // The system keeps its own copy of the function control word, which must agree with the unit
    // after a removal or the next write would bring back old bits.
    EXPECT_EQ(system.func_cntl(), unit.unit_register(kFuncCntl));

    ASSERT_EQ(system.remove_job(second), 0);
    EXPECT_EQ(unit.unit_register(kFuncCntl), 0u);
    EXPECT_EQ(unit.unit_register(kTbEna), 0u);
    expect_everything_free();
}

TEST_F(Q5System, HaltBitsStayUntilEveryJobIsDisabled)
{
    const std::int32_t halting = halt_job(0x1000);
    state_job(0x2000, 1, 5);
    ASSERT_EQ(system.remove_job(halting), 0);
    // No remaining job halts, yet the bits stay: removing one job does not clear them while
    // another is left, but disabling all jobs does.
    EXPECT_EQ(unit.unit_register(kFuncCntl) & 0x03000000u, 0x03000000u);
    ASSERT_EQ(system.disable_all_jobs(), 0);
    EXPECT_EQ(unit.unit_register(kFuncCntl), 0u);
    EXPECT_EQ(unit.ownership(), 0u);
}

TEST_F(Q5System, DisableThenEnableReproducesTheImage)
{
    halt_job(0x1000);
    const Q5EvxCounterEvent counting{0, 1, 0, 5};
    std::int32_t counter = -1;
    std::uint32_t index = 0;
    ASSERT_EQ(system.define_counter_event(&counter, &counting, &index), 0);
    programmed(action(3, counter));
    state_job(0x2000, 1, 5);
    ASSERT_EQ(system.set_precise_bp(0x3000, 0, new_job()), 0);
    // The state is saved from three places, the unit's registers, the CPU register BRKEN and a
    // memory word, because a program writes to each of them.
    const std::map<std::uint32_t, std::uint32_t> image = unit.snapshot();
    const std::uint32_t enables = unit.brken();
    const std::uint32_t trace = unit.memory_word(kTrCntl);

    ASSERT_EQ(system.disable_all_jobs(), 0);
    EXPECT_EQ(unit.ownership(), 0u);
    // Shows that the image was really cleared in between, so the comparison after enabling is not
    // met by leftovers.
    EXPECT_EQ(unit.unit_register(kTbEna), 0u);
    ASSERT_EQ(system.enable_all_jobs(), 0);
    EXPECT_EQ(unit.snapshot(), image);
    EXPECT_EQ(unit.brken(), enables);
    EXPECT_EQ(unit.memory_word(kTrCntl), trace);
    EXPECT_EQ(unit.ownership(), 2u);
}

TEST_F(Q5System, PreciseBreakpointsByCount)
{
    const std::int32_t job = new_job();
    EXPECT_TRUE(system.has_precise_bp(true));
    ASSERT_EQ(system.set_precise_bp(0x1000, 0, job), 0);
    EXPECT_TRUE(system.has_precise_bp(true)) << "count 0 leaves the counter breakpoint";
    const std::vector<const evx_resource_base*> resources = system.resources();
    // The list ends with the four precise breakpoints in order, so size() - 3 is number 1.
    // Requests without a count go there first, as number 0 is the only one able to count.
    EXPECT_EQ(resources.at(resources.size() - 3)->get_state(), evx_common::resource_programmed)
        << "breakpoint 1, the first without a counter";
    EXPECT_TRUE(system.is_precise_bp(job));
    EXPECT_FALSE(system.is_precise_bp(job + 1));

    ASSERT_EQ(system.set_precise_bp(0x2000, 1, job), 0);
    EXPECT_FALSE(system.has_precise_bp(true));
    // The register holds the hits to skip, one less than the count: count 1 gives 0 and count 3
    // gives 2.
    EXPECT_EQ(unit.cpu_register("HWBP0_CNT"), 0u) << "skip 0";
    // Breakpoints without a counter are still free, but a count of 2 cannot use them.
    EXPECT_EQ(system.set_precise_bp(0x3000, 2, job), 18);
    EXPECT_EQ(system.remove_job(job), 0);
    EXPECT_FALSE(system.is_precise_bp(job));
    EXPECT_TRUE(system.has_precise_bp(true));
}

TEST_F(Q5System, JobStatusOfAPreciseHalt)
{
    ASSERT_EQ(system.set_precise_bp(0x1000, 3, new_job()), 0);
    const std::int32_t job = new_job();
    // The second job exists but got no breakpoint, so the status below has to name job 0.
    ASSERT_EQ(system.set_precise_bp(0x2000, 3, job), 18);
    // The state after the last hit is set by hand: the counter has run down, bit 21 of DBGSTAT
    // reports a precise halt, and the position from bit 18 up is 0, which means breakpoint 0.
    unit.set_cpu_register("HWBP0_CNT", 0);
    unit.set_cpu_register("DBGSTAT", 1u << 21);
    unit.set_cpu_register("PC", 0x1000);
    Q5EvxJobStatus status{};
    EXPECT_EQ(system.job_status(&status), 0);
    EXPECT_EQ(status.status, 2);
    EXPECT_EQ(status.job, 0);
    EXPECT_EQ(status.pc, 0x1000u);
    // Asking for the status writes the count back, so the call changes the target and is more than
    // a read.
    EXPECT_EQ(unit.cpu_register("HWBP0_CNT"), 2u) << "re-armed";

    // Shifts bind tighter than the OR, so this is bit 21 together with position 5. Breakpoints 0
    // to 3 exist, and the halt is reported as none.
    unit.set_cpu_register("DBGSTAT", 1u << 21 | 5u << 18);
    status = {};
    EXPECT_EQ(system.job_status(&status), 0);
    EXPECT_EQ(status.status, 0) << "position 5 names no breakpoint";
}

TEST_F(Q5System, JobStatusOfAUnitHalt)
{
    halt_job(0x1000);
    // The first job holds comparator 0 and this one comparator 1, so the status has to tell them
    // apart by the event word.
    const std::int32_t job = halt_job(0x2000);
    const int resets = unit.resets();
    // Bit 14 marks a halt by the unit. The address is then taken from kDpPc, not from the CPU's PC
    // register as for a precise halt.
    unit.set_cpu_register("DBGSTAT", 1u << 14);
    unit.set_memory_word(kDpPc, 0x2000);
    unit.set_memory_word(kDpEvt, 1u << 1);  // comparator 1
    Q5EvxJobStatus status{};
    EXPECT_EQ(system.job_status(&status), 0);
    EXPECT_EQ(status.status, 2);
    EXPECT_EQ(status.job, job);
    EXPECT_EQ(status.pc, 0x2000u);
    // Reporting a unit halt also resets the unit once.
    EXPECT_EQ(unit.resets(), resets + 1);

    unit.set_cpu_register("DBGSTAT", 0);
    status = {};
    EXPECT_EQ(system.job_status(&status), 0);
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(system.job_status(nullptr), 25);
}

TEST_F(Q5System, CountersBeyondTheTwoAreRefused)
{
    std::uint32_t readout[2] = {9, 9};
    EXPECT_EQ(system.read_counter(0, readout), 0);
    // Counters are numbered 0 and 1, so 2 is the first index out of range, while counter 0 can be
    // read without having been defined.
    EXPECT_EQ(system.read_counter(2, readout), 2);
}

TEST_F(Q5System, RepeatedJobsLeaveNothingTaken)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::int32_t halting = halt_job(0x1000 + 16 * static_cast<std::uint32_t>(round));
        // The mask alternates between 1 and 4, so successive rounds use different parts of the
        // state machine.
        const std::int32_t staged = state_job(0x2000, round % 2 == 0 ? 1 : 4, 5);
        bus_event(0x3000);  // never bound: dropped with the next program
        std::int32_t range = bus_event(0x4000);
        // The expression takes the place of its left operand, so range holds the new id and the
        // old one must not be used again.
        range = expression(kOr, range, bus_event(0x5000), range);
        const std::int32_t ranged = programmed(action(3, range));
        // The jobs are removed in another order than they were made, with the oldest last, so
        // freeing must not depend on the order.
        EXPECT_EQ(system.remove_job(staged), 0);
        EXPECT_EQ(system.remove_job(ranged), 0);
        EXPECT_EQ(system.remove_job(halting), 0);
        expect_everything_free();
    }
}

}  // namespace
}  // namespace q5_evx
