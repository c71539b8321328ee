// The vector-DSP core's event-triggering system: where it differs from the
// DSP core's (claims at every program, no enable step, TRC_CNTL, the
// trace-end control, one function-register write per removed job, the
// halt status from DBG_STAT), and that nothing stays taken after its job
// (the numbering of both builds: evx_testing/system_cases.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "evx_system.h"
#include "evx_testing/access_lines.h"
#include "evx_testing/system_fixture.h"
#include "q9_unit.h"

namespace q9_evx {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Pair;

// Runs the whole event-triggering system on a model of the unit: jobs are defined and programmed
// through the system, then the model's registers, access log and write history show what reached
// the hardware. Some tests set status words in the model first and ask job_status() which job
// halted the core. Since the log and the write history only grow, a test takes a mark or a count
// before the step it examines. The last test repeats a full cycle to show that removal gives
// everything back.
constexpr std::uint64_t kTrcCntl = kTraceControlBase + 0x08;
constexpr std::uint64_t kDbgStat = kBreakpointBase + 0x14;
// These three are indexes of indirectly written registers, compared with the first member of each
// indirect_writes() entry; they are not memory offsets like kTrcCntl.
constexpr std::uint32_t kFuncCntl = 0;
constexpr std::uint32_t kCmpiSel = 1;
constexpr std::uint32_t kTbEna = 32;
constexpr std::uint32_t kClaimed = 0x3;  // EVX_OWN after a claim

class Q9System : public evx_testing::system_fixture<q9_unit> {
protected:
    // A job on an event-trace signal of the kind: a trace source.
    std::int32_t trace_job(std::int32_t category, std::int32_t kind)
    {
        const Q5EvxSignalEvent signal{category, 1, 0, 1, 3, 0, kind};
        std::int32_t id = -1;
        EXPECT_EQ(system.define_signal_event(&id, -1, &signal), 0);
        // The event must be defined first, because the action refers to it by the id that the
        // definition returned.
        return programmed(action(3, id));
    }

    // How many claims reached EVX_OWN since the mark.
    long claims(std::size_t mark) const
    {
        const std::vector<std::string> lines = core.access_log(mark);
        // A claim writes 1 to EVX_OWN, which then reads 0x3 (kClaimed), so the count looks for the
        // written value and not the resulting state.
        return std::count(lines.begin(), lines.end(), evx_testing::mem_write_line(q9_unit::page, kUnitBase + 0x04, 1));
    }
};

TEST_F(Q9System, EveryProgramClaimsAndNothingEnables)
{
    std::size_t mark = core.mark();
    const std::int32_t first = halt_job(0x1000);
    EXPECT_EQ(claims(mark), 1);
    EXPECT_EQ(unit.ownership(), kClaimed);
    mark = core.mark();
    halt_job(0x2000);
    EXPECT_EQ(claims(mark), 1) << "claimed again";
    EXPECT_EQ(unit.ownership(), kClaimed) << "no enable step";
    EXPECT_EQ(unit.brken(), 0u);
    EXPECT_THAT(unit.snapshot(), ::testing::Contains(Pair(kFuncCntl, 0x03000000u)));
    EXPECT_THAT(unit.snapshot(), ::testing::Contains(Pair(kCmpiSel, ::testing::_)));

    // One write of the function registers for the whole removed job.
    const std::size_t before = unit.indirect_writes().size();
    ASSERT_EQ(system.remove_job(first), 0);
    std::vector<std::uint32_t> function_writes;
    for (std::size_t write = before; write < unit.indirect_writes().size(); ++write) {
        const std::uint32_t index = unit.indirect_writes()[write].first;
        if (index == kFuncCntl || index == kCmpiSel || index == kTbEna) {
            function_writes.push_back(index);
        }
    }
    // ElementsAre fixes number and order: a write per removed action, or a repeated register,
    // would add entries and fail.
    EXPECT_THAT(function_writes, ElementsAre(kFuncCntl, kCmpiSel, kTbEna));
}

TEST_F(Q9System, TraceSourcesFillTheTraceControlFields)
{
    // Both fields start at zero and every other bit at one (0xC7FFE7FF), so a value found in bits
    // 11-12 or 27-29 was put there by the system.
    unit.set_memory_word(kTrcCntl, 0xFFFFFFFF & ~(0x3u << 11 | 0x7u << 27));
    const std::int32_t job = trace_job(1, 5);
    EXPECT_EQ(system.trace_sources(), 1);
    EXPECT_EQ(unit.memory_word(kTrcCntl) & (0x3u << 11 | 0x7u << 27), 5u << 27) << "one source: 0 in bits 11-12";
    trace_job(2, 5);
    // The field holds the number of sources less one: two sources give 1, and removing one brings
    // it back to 0. The shift binds tighter than the mask.
    EXPECT_EQ(unit.memory_word(kTrcCntl) >> 11 & 0x3u, 1u);
    ASSERT_EQ(system.remove_job(job), 0);
    EXPECT_EQ(system.trace_sources(), 1);
    EXPECT_EQ(unit.memory_word(kTrcCntl) >> 11 & 0x3u, 0u);
}

TEST_F(Q9System, TraceEndControl)
{
    EXPECT_EQ(system.set_tend(), 0);
    EXPECT_EQ(system.clear_tend(), 0);
    EXPECT_EQ(system.reset_indirect_access(), 0);
    // Each of the three calls makes exactly one control write, in call order.
    EXPECT_THAT(unit.control_writes(), ElementsAre(0x00400000u, 0x40000000u, 0x80000000u));
}

TEST_F(Q9System, AnApplicationContextEventGoesToAComparatorWithoutBus)
{
    const Q9EvxAppCtxtEvent context{0x12, 0xFF, 0x3400, 0xFF00};
    std::int32_t id = -1;
    ASSERT_EQ(system.define_appctxt_event(&id, &context), 0);
    const internal_config_descriptor* taken = system.find_descriptor(id);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->resource->get_id(), 6) << "the comparator of block 3";
    // A null id pointer is refused with 17.
    EXPECT_EQ(system.define_appctxt_event(nullptr, &context), 17);
}

TEST_F(Q9System, JobStatusOfAPreciseHalt)
{
    const std::int32_t job = new_job();
    ASSERT_EQ(system.set_precise_bp(0x100000000ull, 0, job), 0);  // breakpoint 2
    ASSERT_EQ(system.set_precise_bp(0x200000000ull, 0, new_job()), 0);  // breakpoint 3
    // Breakpoint 3's control register lies at 0x80 * 3 + 0x100 = 0x280 from the base. Bit 3 is
    // clear in 0x23 and set in breakpoint 2's 0x2B, so only breakpoint 2 counts as hit and its job
    // is the one reported.
    unit.set_memory_word(kBreakpointBase + 0x80 * 3 + 0x100, 0x23);  // not armed: no hit
    unit.set_memory_word(kBreakpointBase + 0x80 * 2 + 0x100, 0x23 | 0x8);
    unit.set_memory_word(kDbgStat, 1u << 9);
    unit.set_cpu_register("PC", 0x100000000ull);
    const std::size_t mark = core.mark();
    Q9EvxJobStatus status{};
    EXPECT_EQ(system.job_status(&status), 0);
    EXPECT_EQ(status.status, 2);
    EXPECT_EQ(status.job, job);
    EXPECT_EQ(status.pc, 0x100000000ull);
    EXPECT_FALSE(core.access_log(mark).empty());
    EXPECT_EQ(unit.memory_word(kBreakpointBase + 0x80 * 2 + 0x100) & 0x8u, 0x8u) << "re-armed";

    // Breakpoint 2 still has bit 3 set here, yet no halt is reported: DBG_STAT decides first
    // whether there is one.
    unit.set_memory_word(kDbgStat, 0);
    status = {};
    EXPECT_EQ(system.job_status(&status), 0);
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.job, -1);
}

TEST_F(Q9System, JobStatusOfAUnitHaltTakesBothProgramCounterWords)
{
    const std::int32_t job = halt_job(0x1000);
    unit.set_memory_word(kDbgStat, 1u << 14);
    unit.set_memory_word(kUnitBase + 0x10, 1u);  // comparator 0
    unit.set_memory_word(kUnitBase + 0x14, 0x1000);
    unit.set_memory_word(kUnitBase + 0x18, 0x2);
    const int resets = unit.resets();
    Q9EvxJobStatus status{};
    EXPECT_EQ(system.job_status(&status), 0);
    EXPECT_EQ(status.status, 2);
    EXPECT_EQ(status.job, job);
    // The word at 0x18 is the upper half: 0x2 << 32 | 0x1000. The CPU's PC register is not set in
    // this test.
    EXPECT_EQ(status.pc, 0x200001000ull);
    // Reading the status of a unit halt also resets the unit, exactly once, so the query is not
    // free of side effects.
    EXPECT_EQ(unit.resets(), resets + 1);
}

TEST_F(Q9System, RepeatedJobsLeaveNothingTaken)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::int32_t halting = halt_job(0x1000);
        const std::int32_t tracing = trace_job(1, 2);
        // This event is tied to no action or job, so no single remove_job() call names it;
        // remove_all_jobs() has to free it.
        const Q9EvxBusCmpEvent unbound = q9_unit::program_event(0x3000);
        std::int32_t id = -1;
        ASSERT_EQ(system.define_buscmp_event(&id, &unbound), 0);
        ASSERT_EQ(system.set_precise_bp(0x4000, 2, halting), 0);
        EXPECT_EQ(system.remove_job(tracing), 0);
        EXPECT_EQ(system.remove_all_jobs(), 0);
        // Checked in every round, since a resource left taken in one round would be missing in the
        // next.
        EXPECT_THAT(resource_states(), Each(evx_common::resource_free));
        EXPECT_EQ(system.pooled(), 0u);
        EXPECT_EQ(unit.ownership(), 0u);
    }
}

}  // namespace
}  // namespace q9_evx
