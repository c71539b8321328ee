// The Cortex-R job hooks through the job entry on the Arm debug driver: the
// core's debug unit and its ETMv3.3 unit simulated behind the cell fixture's
// debug port, its PMU by register name on the core's own adapter. Single
// driver calls are recorded or failed through the call table.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "arm_debug_calls.h"
#include "arm_debug_testing/id_register_presets.h"
#include "arm_debug_testing/unit_models.h"
#include "corvane3_ids.h"
#include "corvane3_testing/cell_fixture.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "arm_job_log.h"
#include "target_armv7r.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::AddBoolean;
using EvxFrameworkTesting::AddLocation;
using EvxFrameworkTesting::AddText;
using EvxFrameworkTesting::Choose;
using EvxFrameworkTesting::DatabaseJob;
using EvxFrameworkTesting::ErrorRecorder;
using EvxFrameworkTesting::NewJob;
using EvxFrameworkTesting::Tick;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using Testing::CellFixture;

// Makes the inherited counter read callable from the test bodies; the rest of the target is used
// as it is.
class CortexR : public TargetArmV7r_t {
public:
    using TargetArmV7r_t::TargetArmV7r_t;
    using TargetArmV7r_t::_JobGetCounterValue;
};

constexpr uint8_t kPage = 1;
constexpr uint64_t kCoreBase = 0x9D410000;
// The ETM's registers start 0xC000 above the core's debug unit and are reached on the same page.
// The register addresses below are offsets from this base.
constexpr uint64_t kEtmBase = 0x9D41C000;
constexpr uint64_t kEtmcr = kEtmBase;
constexpr uint64_t kEtmteevr = kEtmBase + 0x020;
constexpr uint64_t kEtmtecr1 = kEtmBase + 0x024;
constexpr uint64_t kEtmcidcvr1 = kEtmBase + 0x1B0;
// These are kinds as etm_acquire_rsc takes them. KindOf gets the same numbers back out of resource
// ids, so the acquired and released lists can be compared with one set of constants.
constexpr uint32_t kTraceEnableKind = 12;
constexpr uint32_t kViewDataKind = 14;

uint32_t KindOf(arm_debug_resource_t id)
{
    // The shift binds tighter than &, so this takes bits 27:22 of the id. Kind 12 is stored as 12
    // << 22 = 0x3000000, and shifting back gives 12. Bits 21:16 below hold the number within the
    // kind, which the exclude test reads.
    return id >> 22 & 0x3F;
}

// What the recording entries saw; each forwards to the real driver unless
// told to fail.
struct Seen {
    // Whole records are copied, because the pointer belongs to the caller and need not be valid
    // once the call has returned.
    static inline std::vector<arm_debug_r5_core_breakpoint_config_t> breakpoints;
    static inline std::vector<arm_debug_r5_core_watchpoint_config_t> watchpoints;
    static inline std::vector<arm_debug_pmu_config_t> counters;
    // Lists the requests in the order they are made, refused ones included.
    static inline std::vector<uint32_t> acquiredKinds;
    static inline std::vector<uint32_t> releasedKinds;
    // Any value but 0 is returned in place of the driver call. The step comes after the job has
    // acquired its ViewData resource, so it makes a job fail late, with resources to give back.
    static inline int viewDataEventResult = 0;
    // A kind the unit refuses as if none were free; 0 none.
    static inline uint32_t refusedKind = 0;

    // The forced results need clearing as much as the lists: a refusedKind or viewDataEventResult
    // left over from one test would make trace jobs of the next one fail.
    static void Reset()
    {
        breakpoints.clear();
        watchpoints.clear();
        counters.clear();
        acquiredKinds.clear();
        releasedKinds.clear();
        viewDataEventResult = 0;
        refusedKind = 0;
    }
    static int AddBreakpoint(int handle, const arm_debug_r5_core_breakpoint_config_t* config, arm_debug_resource_t* id)
    {
        breakpoints.push_back(*config);
        return ARM_DEBUG_R5_core_add_breakpoint(handle, config, id);
    }
    static int AddWatchpoint(int handle, const arm_debug_r5_core_watchpoint_config_t* config, arm_debug_resource_t* id)
    {
        watchpoints.push_back(*config);
        return ARM_DEBUG_R5_core_add_watchpoint(handle, config, id);
    }
    static int AddCounter(int handle, const arm_debug_pmu_config_t* config, arm_debug_resource_t* id)
    {
        counters.push_back(*config);
        return ARM_DEBUG_pmu_add(handle, config, id);
    }
    static int Acquire(int handle, uint32_t kind, arm_debug_resource_t* id)
    {
        acquiredKinds.push_back(kind);
        // A refusal returns before the driver is reached and writes no id. Nothing was granted, so
        // the job must not release this kind afterwards.
        return kind == refusedKind ? 70 : ARM_DEBUG_etm_acquire_rsc(handle, kind, id);
    }
    static int Release(int handle, arm_debug_resource_t id)
    {
        // The kind is read from the id before the driver gets to release it, and a release that
        // fails is listed as well.
        releasedKinds.push_back(KindOf(id));
        return ARM_DEBUG_etm_release_rsc(handle, id);
    }
    static int ViewDataEvent(int handle, arm_debug_resource_t id, arm_debug_etm_event_t event)
    {
        return viewDataEventResult != 0 ? viewDataEventResult : ARM_DEBUG_etm_set_ViewData_event(handle, id, event);
    }
};

// Entries that are not assigned here keep the defaults of the table, so calls such as setting the
// TraceEnable event run unrecorded.
ArmDebugCalls_t SeeingCalls()
{
    ArmDebugCalls_t calls;
    calls.R5_core_add_breakpoint = &Seen::AddBreakpoint;
    calls.R5_core_add_watchpoint = &Seen::AddWatchpoint;
    calls.pmu_add = &Seen::AddCounter;
    calls.etm_acquire_rsc = &Seen::Acquire;
    calls.etm_release_rsc = &Seen::Release;
    calls.etm_set_ViewData_event = &Seen::ViewDataEvent;
    return calls;
}

// ETMCCR: four address comparator pairs, one context-ID comparator, the
// start/stop block.
constexpr uint32_t kEtmConfiguration = 4u | 1u << 24 | 1u << 26;

// The core's debug unit and the ETM are register models on the debug port, while the PMU is a set
// of named registers on the simulated processor. The models are declared before override_ and
// target_, so they exist when the target is made and are still there when it is destroyed.
class CortexRJobs : public EvxPropertyKitTesting::KitTest {
protected:
    static constexpr const char* kCoreProcessor = "Vell2/Armv7r5f_0";
    static constexpr const char* kDap = CellFixture::kDapProcessor;

    CortexRJobs() : override_(SeeingCalls())
    {
        Seen::Reset();
        // The PMU is reached by register name through the core's own adapter.
        EmuTgtLinkTesting::SimulateProcessor(kCoreProcessor, true, true);
        EmuTgtLinkTesting::Reset(kCoreProcessor);
        cells_.Device().RegisterGlobalComponent(kCoreProcessor, kArmv7rProcessorId, 0, 0, 0);
        // EXPECT is used because the ASSERT macros of gtest return from the function and cannot be
        // used in a constructor. A failure here is reported, but the test body still runs.
        EXPECT_TRUE(ArmDebugTesting::Armv7PmuControl(3).InRegister(kCoreProcessor, "CP15_PERFORMANCE_MONITOR_CONTROL"));
    }

    Held<IProperty> Job(const char* kind) { return DatabaseJob(database_, kind); }
    // A trace job of the action, with what it traces.
    Held<IProperty> TraceJob(const char* action, bool program, bool dataAddress, bool dataValue)
    {
        Held<IProperty> job = Job("Trace");
        Choose(database_, job.get(), "Actions", action);
        // All three boxes are set, ticked or not, so that the database's defaults do not decide
        // what a test traces.
        Tick(EvxTrace::FindProperty(job.get(), "Program Address"), program);
        Tick(EvxTrace::FindProperty(job.get(), "Data Address"), dataAddress);
        Tick(EvxTrace::FindProperty(job.get(), "Data Value"), dataValue);
        return job;
    }
    // Gives the new job's number or -1. The numbers run on from 0 within a test, since target_ is
    // made anew for each one.
    int32_t Add(IProperty* job) { return target_.AddJob(job, nullptr, false, 0, errors_.Callback()); }
    static uint32_t Word(uint64_t address) { return CellFixture::Word(kPage, address); }

    CellFixture cells_;
    const std::unique_ptr<ArmDebugTesting::ReadOnlyBits> debugId_ =
        ArmDebugTesting::Armv7DebugId(6, 4, 2).InMemory(kDap, kPage, kCoreBase);
    // The mask covers all 32 bits, so writes do not change the word. Its value is 0x4 + 0x1000000
    // + 0x4000000 = 0x5000004.
    const ArmDebugTesting::ReadOnlyBits etmConfiguration_{kDap, kPage, kEtmBase + 0x004, 0xFFFFFFFF,
                                                          kEtmConfiguration};
    const ArmDebugTesting::ReadOnlyBits etmId_{kDap, kPage, kEtmBase + 0x1E4, 0xFFFFFFFF, 0x4114F253};
    const ArmDebugTesting::CoreSightLock etmLock_{kDap, kPage, kEtmBase + 0xFB0, kEtmBase + 0xFB4};
    // Bit 10 of ETMCR is the programming bit, and bit 1 of the status register at offset 0x010
    // follows it. Code that waits for the unit to enter or leave programming can thus see the
    // change; with plain memory the status would not move.
    ArmDebugTesting::StatusFollowsControl programming_{kDap, kPage, kEtmcr, 1u << 10, kEtmBase + 0x010, 1u << 1};
    const ArmDebugTesting::WriteMask etmStatus_{kDap, kPage, kEtmBase + 0x010, 1u << 2};
    ArmDebugCallsOverride_t override_;
    CortexR target_{&cells_.Device(), "Armv7r5f_0"};
    const int database_ = target_.LoadEvxDatabase();
    ErrorRecorder errors_;
};

TEST_F(CortexRJobs, BreakpointsAndWatchpointsTakeTheirKindModeAndContextFromTheSettings)
{
    ASSERT_GE(database_, 0) << EvxPropertyKitTest_LastDatabaseError();
    // With no location and no context ID there is nothing to stop on. The job has to be refused
    // before the driver is called and must not use up number 0.
    Held<IProperty> neither = NewJob("Breakpoint");
    AddText(neither.get(), "Access Mode", "Any");
    EXPECT_EQ(Add(neither.get()), -1);
    EXPECT_TRUE(Seen::breakpoints.empty()) << "no driver call";
    ASSERT_EQ(errors_.Messages().size(), 1u);
    EXPECT_EQ(errors_.Messages()[0].rfind("Internal error : invalid HWBP request", 0), 0u) << errors_.Messages()[0];

    // A context breakpoint runs as a hardware breakpoint.
    Held<IProperty> context = Job("Context Breakpoint");
    // This job has no address to match, so the driver's record is type 0 with address and mask 0.
    // Privilege 3 combines the 1 and 2 that Privileged and User give further down.
    ASSERT_TRUE(EvxTrace::SetIntegerValue(EvxTrace::FindProperty(context.get(), "Context ID"), 0x42));
    ASSERT_EQ(Add(context.get()), 0) << ::testing::PrintToString(errors_.Messages());
    ASSERT_EQ(Seen::breakpoints.size(), 1u);
    EXPECT_EQ(Seen::breakpoints[0].type, 0u);
    EXPECT_EQ(Seen::breakpoints[0].address, 0u);
    EXPECT_EQ(Seen::breakpoints[0].ins_add_mask, 0u);
    EXPECT_EQ(Seen::breakpoints[0].context_id, 0x42u);
    EXPECT_EQ(Seen::breakpoints[0].privilege, 3u);

    Held<IProperty> masked = Job("Breakpoint");
    // A range of 16 bytes becomes the mask 16 - 1 = 0xF over the low address bits. The type
    // changes from 0 to 1, as this job matches an address rather than a context.
    Choose(database_, masked.get(), "Range Mask", "16 Bytes");
    Choose(database_, masked.get(), "Access Mode", "Privileged");
    ASSERT_EQ(Add(masked.get()), 1);
    EXPECT_EQ(Seen::breakpoints[1].type, 1u);
    EXPECT_EQ(Seen::breakpoints[1].ins_add_mask, 0xFu);
    EXPECT_EQ(Seen::breakpoints[1].privilege, 1u);

    Held<IProperty> watchpoint = Job("Watchpoint");
    Choose(database_, watchpoint.get(), "Memory", "Any");
    Choose(database_, watchpoint.get(), "Access Width", "16 Bit");
    Choose(database_, watchpoint.get(), "Access Mode", "User");
    ASSERT_EQ(Add(watchpoint.get()), 2);
    ASSERT_EQ(Seen::watchpoints.size(), 1u);
    EXPECT_EQ(Seen::watchpoints[0].type, 3u);
    EXPECT_EQ(Seen::watchpoints[0].load_store, 3u);
    EXPECT_EQ(Seen::watchpoints[0].size, 16u);
    EXPECT_EQ(Seen::watchpoints[0].privilege, 2u);

    // Each row spoils one of three settings that are otherwise accepted, so the message has to
    // come from that one. The watchpoint list stays at one entry afterwards, because the bad text
    // stops the job before the driver is called.
    const struct {
        const char* setting;
        const char* value;
        const char* error;
    } refused[] = {
        {"Memory", "Fetch", "Internal error : invalid access_type encoding"},
        {"Access Width", "64 Bit", "Internal error : invalid access_size encoding"},
        {"Access Mode", "Secure", "Internal error : invalid access_mode encoding"},
    };
    for (const auto& row : refused) {
        Held<IProperty> job = NewJob("Watchpoint");
        AddText(job.get(), "Memory", "Read");
        AddText(job.get(), "Access Width", "8 Bit");
        AddText(job.get(), "Access Mode", "Any");
        EvxFrameworkTesting::SetText(EvxTrace::FindProperty(job.get(), row.setting), row.value);
        errors_.Clear();
        EXPECT_EQ(Add(job.get()), -1) << row.setting;
        ASSERT_EQ(errors_.Reports().size(), 1u) << row.setting;
        EXPECT_EQ(errors_.Reports()[0].message.rfind(row.error, 0), 0u) << errors_.Reports()[0].message;
    }
    EXPECT_EQ(Seen::watchpoints.size(), 1u);
    Held<IProperty> next = Job("Breakpoint");
    EXPECT_EQ(Add(next.get()), 3) << "failed jobs take no number";
}

// The text added to the first job has no encoded event value, so the job is refused before a
// counter is asked for. Events from the database have one: the default selects the cycle counter
// as type 0, and Data Read an event counter as type 1 with event 0x06.
TEST_F(CortexRJobs, AnEventCountsOnThePmuWhenItCarriesThePmuMark)
{
    Held<IProperty> unmarked = NewJob("Count Event");
    AddText(unmarked.get(), "Event to Count", "Anything");
    EXPECT_EQ(Add(unmarked.get()), -1);
    ASSERT_EQ(errors_.Messages().size(), 1u);
    EXPECT_EQ(errors_.Messages()[0].rfind("Internal error : Event enum is not properly encoded", 0), 0u);
    EXPECT_TRUE(Seen::counters.empty());

    Held<IProperty> cycles = Job("Count Event");
    ASSERT_EQ(Add(cycles.get()), 0) << ::testing::PrintToString(errors_.Messages());
    Held<IProperty> reads = Job("Count Event");
    Choose(database_, reads.get(), "Event to Count", "Data Read");
    ASSERT_EQ(Add(reads.get()), 1) << ::testing::PrintToString(errors_.Messages());
    ASSERT_EQ(Seen::counters.size(), 2u);
    EXPECT_EQ(Seen::counters[0].type, 0u) << "bit 16: the cycle counter";
    EXPECT_EQ(Seen::counters[1].type, 1u);
    EXPECT_EQ(Seen::counters[1].event, 0x06u);

    uint64_t count = 5;
    uint8_t overflow = 5;
    EXPECT_EQ(target_._JobGetCounterValue(1, &count, &overflow, errors_.Callback()), 0);
    EXPECT_EQ(target_.JobCounters().at(1).count, count);
    // Removal drops the job's counter record, so a later read with the same number has to fail
    // instead of returning an old count.
    target_.RemoveJob(1, false, errors_.Callback());
    EXPECT_EQ(target_.JobCounters().count(1), 0u);
    EXPECT_EQ(target_._JobGetCounterValue(1, &count, &overflow, errors_.Callback()), -1);
    // The report on the unmarked job is still in the recorder, so the newest one is taken from the
    // back.
    EXPECT_EQ(errors_.Messages().back().rfind("Internal Error: Unable to identify assigned counter", 0), 0u);
}

// Three unticked boxes are valid settings that ask for nothing, and give a quiet -1. A box that is
// missing from the tree is an error and is reported by name, not read as unticked. Both checks
// come before the first acquisition, so there is nothing to give back.
TEST_F(CortexRJobs, ATraceJobThatTracesNothingTouchesNoResource)
{
    Held<IProperty> nothing = TraceJob("Trace On", false, false, false);
    EXPECT_EQ(Add(nothing.get()), -1);
    EXPECT_TRUE(Seen::acquiredKinds.empty());
    EXPECT_TRUE(errors_.Reports().empty());

    Held<IProperty> unsure = NewJob("Trace");
    AddText(unsure.get(), "Actions", "Trace On");
    AddBoolean(unsure.get(), "Program Address", true);
    EXPECT_EQ(Add(unsure.get()), -1);
    ASSERT_EQ(errors_.Messages().size(), 1u);
    EXPECT_EQ(errors_.Messages()[0].rfind("Internal error : Invalid Trace Setting (What To Trace[Data Address])", 0),
              0u);
    EXPECT_TRUE(Seen::acquiredKinds.empty());
}

TEST_F(CortexRJobs, TraceOnWithDataValuesAloneTracesDataOnly)
{
    Held<IProperty> values = TraceJob("Trace On", false, false, true);
    ASSERT_EQ(Add(values.get()), 0) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(Seen::acquiredKinds, (std::vector<uint32_t>{kTraceEnableKind, kViewDataKind}));
    // ETMTEEVR: function 0 (A alone) of A 0x5F (start/stop), B 0x6F.
    EXPECT_EQ(Word(kEtmteevr), 0x37DFu);
    // ETMCR: data access bits 3:2 = 0b01 (data values), data-only mode bit 20.
    const uint32_t control = Word(kEtmcr);
    EXPECT_EQ(control >> 2 & 3u, 1u);
    EXPECT_EQ(control & 1u << 20, 1u << 20);

    // The first job is still in place. The second traces the program alone, so it takes no
    // ViewData resource and has to clear the data access bits and the data-only bit that the first
    // job set; with data-only left on, its program trace would not appear.
    Seen::acquiredKinds.clear();
    Held<IProperty> program = TraceJob("Trace On", true, false, false);
    ASSERT_EQ(Add(program.get()), 1);
    EXPECT_EQ(Seen::acquiredKinds, std::vector<uint32_t>{kTraceEnableKind});
    EXPECT_EQ(Word(kEtmcr) >> 2 & 3u, 0u);
    EXPECT_EQ(Word(kEtmcr) & 1u << 20, 0u);
}

TEST_F(CortexRJobs, ARangeEndsPastItsLastAccessAndAtTheTopOfMemory)
{
    // The end location names the last access, while the comparator takes the address after it.
    // 0x1FFC + 4 and 0x1FFE + 2 both give 0x2000, and an empty width counts as 32 bits. In the
    // third row 0xFFFFFFFE + 1 gives 0xFFFFFFFF, the highest address that 32 bits can hold.
    const struct {
        uint64_t start;
        uint64_t end;
        const char* width;
        uint64_t programmedEnd;
        // The size code is 3 for 32 bits and 1 for 16 bits. The row at the top of memory also
        // expects 3, although its width is 8 Bit.
        uint32_t size;
    } rows[] = {
        {0x1000, 0x1FFC, "32 Bit", 0x2000, 3},
        {0x1000, 0x1FFE, "16 Bit", 0x2000, 1},
        {0xFFFFFF00, 0xFFFFFFFE, "8 Bit", 0xFFFFFFFF, 3},
        {0x1000, 0x1FFC, "", 0x2000, 3},
    };
    for (const auto& row : rows) {
        Held<IProperty> job = NewJob("Trace");
        AddLocation(job.get(), "Start Location", row.start);
        AddLocation(job.get(), "End Location", row.end);
        AddText(job.get(), "Access Width", row.width);
        arm_debug_etm_rangeaddrcompare_t range{};
        target_.ReadDataTraceRangeSettings(job.get(), range);
        EXPECT_EQ(range.start_address, row.start);
        EXPECT_EQ(range.end_address, row.programmedEnd) << row.width;
        EXPECT_EQ(range.size, row.size) << row.width;
        // These trees have no setting for the kind of access, so 1 is what the reader gives by
        // itself.
        EXPECT_EQ(range.access_type, 1u);
    }
    Held<IProperty> loads = NewJob("Trace");
    AddText(loads.get(), "Access Width", "64 Bit");
    arm_debug_etm_addrcompare_t point{};
    // std::invalid_argument is a logic_error, so a handler for std::runtime_error would not catch
    // it. Code that calls this reader has to allow for that type.
    EXPECT_THROW(target_.ReadDataTraceSettings(loads.get(), point), std::invalid_argument);
}

TEST_F(CortexRJobs, AFailedTraceJobGivesBackWhatItTookInTheOrderARemovalDoes)
{
    // One list serves for both the failed job and the removed one, so a change to the order on one
    // path but not the other shows up here. Kind 2 is what this range job releases ahead of the
    // two enables.
    const std::vector<uint32_t> recordingOrder{2, kTraceEnableKind, kViewDataKind};
    // The result 51 stops the job at the ViewData event, when it already holds all three
    // resources. Tracing the data address is what brings the job to this step.
    Seen::viewDataEventResult = 51;
    Held<IProperty> failing = TraceJob("Trace in Range", true, true, false);
    EXPECT_EQ(Add(failing.get()), -1);
    EXPECT_EQ(Seen::releasedKinds, recordingOrder);
    EXPECT_TRUE(errors_.Reports().empty()) << "the driver logs its failures";
    EXPECT_TRUE(target_.JobResources().empty());

    // A trace job that reached the driver logs its number, -1 too, as does
    // the include job that ran it.
    EXPECT_EQ(Testing::JobNumbersLogged(target_, [&] { Add(failing.get()); }),
              (std::vector<std::string>{"my_jobid = -1", "my_jobid = -1"}));

    Seen::viewDataEventResult = 0;
    // The failing job was added twice, so the list holds two rounds of releases by now. It is
    // emptied to leave those of the removal alone.
    Seen::releasedKinds.clear();
    Held<IProperty> range = TraceJob("Trace in Range", true, true, false);
    ASSERT_EQ(Add(range.get()), 0) << "the failed job took no number";
    target_.RemoveJob(0, false, errors_.Callback());
    EXPECT_EQ(Seen::releasedKinds, recordingOrder);
}

// The exclude job shares the enable that job 0 programmed and adds its own range on top. Writing
// the enable event again could undo what the earlier job set up, so ETMTEEVR must read the same as
// after a single Trace On.
TEST_F(CortexRJobs, AnExcludeJobNarrowsTheTraceAnEarlierJobEnabled)
{
    Held<IProperty> on = TraceJob("Trace On", true, false, false);
    ASSERT_EQ(Add(on.get()), 0);
    Held<IProperty> exclude = TraceJob("Don't Trace in Range", true, false, false);
    ASSERT_EQ(Add(exclude.get()), 1) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(Word(kEtmteevr), 0x37DFu) << "the first job's enable stays";
    // ETMTECR1: exclude (bit 24) the job's range pair p (bit p - 1).
    const uint32_t pair = target_.JobResources().at(1).at(0) >> 16 & 0x3F;
    // The pair number is counted from 1. A 0 would make the shift below negative, which is
    // undefined, so the test stops here instead.
    ASSERT_GE(pair, 1u);
    // For pair 1 this is 0x1000000 + 0x1 = 0x1000001. The register is masked with it before the
    // compare, so bits of other ranges may be set as well.
    const uint32_t excluded = 1u << 24 | 1u << (pair - 1);
    EXPECT_EQ(Word(kEtmtecr1) & excluded, excluded);

}

TEST_F(CortexRJobs, AContextMatchLinksAContextComparatorReleasedWithTheJob)
{
    Held<IProperty> start = TraceJob("Start Trace", true, false, false);
    Tick(EvxTrace::FindProperty(start.get(), "Match Context"));
    // Context ID is looked up below Match Context, so the sub-properties are updated after the box
    // is ticked and before the value is set.
    ASSERT_TRUE(UpdateSubProperties(database_, EvxTrace::FindProperty(start.get(), "Match Context")));
    ASSERT_TRUE(EvxTrace::SetIntegerValue(EvxTrace::FindProperty(start.get(), "Context ID"), 0x42));
    ASSERT_EQ(Add(start.get()), 0) << ::testing::PrintToString(errors_.Messages());
    // The job takes TraceEnable first, then kind 1 for its address, then kind 7 for the context.
    // The value 0x42 must end up in the first context comparator, and the removal gives the three
    // back in reverse order.
    EXPECT_EQ(Seen::acquiredKinds, (std::vector<uint32_t>{kTraceEnableKind, 1, 7}));
    EXPECT_EQ(Word(kEtmcidcvr1), 0x42u);
    target_.RemoveJob(0, false, errors_.Callback());
    EXPECT_EQ(Seen::releasedKinds, (std::vector<uint32_t>{7, 1, kTraceEnableKind}));
    EXPECT_TRUE(errors_.Reports().empty());

    // A context comparator refused fails the job like any acquisition, and
    // gives back what the job took.
    Seen::refusedKind = 7;
    Seen::releasedKinds.clear();
    Held<IProperty> stop = TraceJob("End Trace", true, false, false);
    Tick(EvxTrace::FindProperty(stop.get(), "Match Context"));
    EXPECT_EQ(Add(stop.get()), -1);
    // Kind 7 was refused and so is absent from the list; the two resources taken before it come
    // back in reverse, 1 and then 12.
    EXPECT_EQ(Seen::releasedKinds, (std::vector<uint32_t>{1, kTraceEnableKind}));
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
