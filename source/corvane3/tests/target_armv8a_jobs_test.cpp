// The Cortex-A breakpoint, watchpoint and counter hooks through the job
// entry, over a scripted driver call table: what each hook asks of the
// driver and what it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "arm_debug_calls.h"
#include "corvane3_ids.h"
#include "corvane3_testing/cell_fixture.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "target_armv8a.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::AddBoolean;
using EvxFrameworkTesting::AddInteger;
using EvxFrameworkTesting::AddLocation;
using EvxFrameworkTesting::AddText;
using EvxFrameworkTesting::ErrorRecorder;
using EvxFrameworkTesting::NewJob;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using Testing::CellFixture;

// Jobs are built as property trees and handed to AddJob on a target whose driver calls are
// replaced by static stubs. Each add stub copies the request it gets and answers with one settable
// result code, so a test can compare the request, the returned job number and the messages
// collected by the error callback. The stub state is static and outlives a fixture, which is why
// the fixture resets it for each test. This class adds no behaviour: it re-exports base members so
// that tests can call them directly.
class CortexA : public TargetArmV8a_t {
public:
    using TargetArmV8a_t::TargetArmV8a_t;
    using TargetArmV8a_t::_GetWhatJobCausedHalt;
    using TargetArmV8a_t::_IsPreciseBP;
    using TargetArmV8a_t::_JobGetCounterValue;
};

// What the scripted driver saw, and what it answers.
struct Scripted {
    // The call table takes plain function pointers with no context argument, so what the stubs see
    // has to live in static members. The vectors keep call order: index 0 is the first request
    // since Reset.
    static inline std::vector<arm_debug_a5x_core_breakpoint_config_t> breakpoints;
    static inline std::vector<arm_debug_a5x_core_watchpoint_config_t> watchpoints;
    static inline std::vector<arm_debug_pmu_config_t> counters;
    // Shared by the three add stubs. A request is recorded even when this is non-zero, so the
    // vector sizes count attempts, not successes.
    static inline int addResult = 0;
    static inline arm_debug_pmu_counter_status_t status{};

    // Without this, an addResult of 51 left by one test would make the first add of the next one
    // fail.
    static void Reset()
    {
        breakpoints.clear();
        watchpoints.clear();
        counters.clear();
        addResult = 0;
        status = {};
    }
    // The other stubs ignore the handle, so nothing here depends on the value 5.
    static int Open(int* handle, const arm_debug_init_t*)
    {
        *handle = 5;
        return 0;
    }
    static int Close(int) { return 0; }
    // Stands in for all three remove calls. It keeps no record, so releases cannot be checked
    // through Scripted.
    static int Release(int, arm_debug_resource_t) { return 0; }
    // The trace unit is taken by trace.
    static int RefuseEtm(int, uint32_t, arm_debug_resource_t*) { return 70; }
    // Copies the request, so a test can read it after the call has returned. The id follows from
    // the count, 0x101 for the first, and is written even when the answer is a failure.
    static int AddBreakpoint(int, const arm_debug_a5x_core_breakpoint_config_t* config, arm_debug_resource_t* id)
    {
        breakpoints.push_back(*config);
        *id = 0x100 + static_cast<arm_debug_resource_t>(breakpoints.size());
        return addResult;
    }
    // Ids start at 0x201, apart from those of the breakpoints.
    static int AddWatchpoint(int, const arm_debug_a5x_core_watchpoint_config_t* config, arm_debug_resource_t* id)
    {
        watchpoints.push_back(*config);
        *id = 0x200 + static_cast<arm_debug_resource_t>(watchpoints.size());
        return addResult;
    }
    // Ids start at 0x301, so the first few ids of the three kinds never collide.
    static int AddCounter(int, const arm_debug_pmu_config_t* config, arm_debug_resource_t* id)
    {
        counters.push_back(*config);
        *id = 0x300 + static_cast<arm_debug_resource_t>(counters.size());
        return addResult;
    }
    // Answers with the same status whatever counter is asked for; a test sets it before reading.
    static int ReadCounter(int, arm_debug_resource_t, arm_debug_pmu_counter_status_t* read)
    {
        *read = status;
        return 0;
    }
};

// Only the entries assigned here are scripted; the others keep what a default-constructed table
// holds.
ArmDebugCalls_t ScriptedCalls()
{
    ArmDebugCalls_t calls;
    calls.open = &Scripted::Open;
    calls.close = &Scripted::Close;
    calls.A53_core_add_breakpoint = &Scripted::AddBreakpoint;
    calls.A53_core_remove_breakpoint = &Scripted::Release;
    calls.A53_core_add_watchpoint = &Scripted::AddWatchpoint;
    calls.A53_core_remove_watchpoint = &Scripted::Release;
    calls.pmu_add = &Scripted::AddCounter;
    calls.pmu_remove = &Scripted::Release;
    calls.pmu_read_counter = &Scripted::ReadCounter;
    calls.etm_acquire_rsc = &Scripted::RefuseEtm;
    return calls;
}

class CortexAJobs : public EvxPropertyKitTesting::KitTest {
protected:
    static constexpr const char* kCoreProcessor = "Vell2/Armv8a_0";

    // The body runs after all members are built, so the processor is registered when target_
    // already exists.
    CortexAJobs() : override_(ScriptedCalls())
    {
        Scripted::Reset();
        EmuTgtLinkTesting::SimulateProcessor(kCoreProcessor, true, true);
        EmuTgtLinkTesting::Reset(kCoreProcessor);
        cells_.Device().RegisterGlobalComponent(kCoreProcessor, kArmv8aProcessorId, 0, 0, 0);
    }

    // Every setting is given explicitly. Both matches are off, so no context or virtual machine ID
    // is supplied.
    static Held<IProperty> Breakpoint(uint64_t address)
    {
        Held<IProperty> job = NewJob("Breakpoint");
        AddLocation(job.get(), "Location", address);
        AddText(job.get(), "Access Mode", "Any");
        AddText(job.get(), "Security Mode", "Both");
        AddBoolean(job.get(), "Match Context", false);
        AddBoolean(job.get(), "Match VM", false);
        AddBoolean(job.get(), "Imprecise", false);
        return job;
    }
    // Match VM is on, so the ID 9 has to reach the request. The memory, mode and address are
    // fixed; only width and security vary.
    static Held<IProperty> Watchpoint(const char* width, const char* security)
    {
        Held<IProperty> job = NewJob("Watchpoint");
        AddLocation(job.get(), "Location", 0x80000000);
        AddText(job.get(), "Memory", "Read");
        AddText(job.get(), "Access Width", width);
        AddText(job.get(), "Access Mode", "Higher Mode");
        AddText(job.get(), "Security Mode", security);
        AddBoolean(job.get(), "Match Context", false);
        AddBoolean(job.get(), "Match VM", true);
        AddInteger(job.get(), "Virtual Machine ID", 9);
        return job;
    }
    int32_t Add(IProperty* job) { return target_.AddJob(job, nullptr, false, 0, errors_.Callback()); }

    // The order matters: target_ takes the device from cells_, and it is built after and destroyed
    // before override_, so the stubs are in place for its whole life.
    CellFixture cells_;
    ArmDebugCallsOverride_t override_;
    CortexA target_{&cells_.Device(), "Armv8a_0"};
    ErrorRecorder errors_;
};

// 0x1000 lies in the Thumb range and gives 16 bits; 0x2000 is one past its end and gives 32.
// 0x100001000 has 0x1000 as its low 32 bits, so a lookup that cut the address to 32 bits would
// wrongly give 16.
TEST_F(CortexAJobs, ABreakpointTakesItsSizeFromTheCodeAtItsAddress)
{
    ASSERT_TRUE(EmuTgtLinkTesting::AddThumbRange(kCoreProcessor, 0x1000, 0x1FFF));
    const struct {
        uint64_t address;
        uint8_t size;
    } rows[] = {{0x1000, 16}, {0x2000, 32}, {0x100001000ull, 32}};
    for (const auto& row : rows) {
        Held<IProperty> job = Breakpoint(row.address);
        arm_debug_a5x_core_breakpoint_config_t request{};
        // Starts as true, so the check for false shows that the call wrote it.
        bool imprecise = true;
        target_.ReadBreakpointSettings(job.get(), request, imprecise);
        EXPECT_EQ(request.size, row.size) << std::hex << row.address;
        EXPECT_EQ(request.address_match, 1u);
        EXPECT_EQ(request.privilege, 7u);
        EXPECT_FALSE(imprecise);
    }
}

TEST_F(CortexAJobs, ARefusedBreakpointSuggestsTheImpreciseOptionOnlyWhenNoUnitIsFree)
{
    // 65 is the result that brings the advice about the imprecise option; 51, below, gets the
    // plain failure text.
    Scripted::addResult = 65;
    Held<IProperty> job = Breakpoint(0x2000);
    EXPECT_EQ(Add(job.get()), -1);
    Scripted::addResult = 51;
    EXPECT_EQ(Add(job.get()), -1);
    ASSERT_EQ(errors_.Messages().size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the message may vary.
    EXPECT_EQ(errors_.Messages()[0].rfind("Add breakpoint failed as there are no more HWBP resources available. "
                                          "Imprecise breakpoint (uses ETM and CTI) can be used instead by setting "
                                          "the 'Imprecise' option in the Breakpoint Properties to 'true'.",
                                          0),
              0u)
        << errors_.Messages()[0];
    // The reported code is the driver's result on a base of 22000: 22000 + 65 = 22065.
    EXPECT_NE(errors_.Messages()[0].find("[22065]"), std::string::npos) << errors_.Messages()[0];
    EXPECT_EQ(errors_.Messages()[1].rfind("Add breakpoint failed", 0), 0u);
    EXPECT_EQ(errors_.Messages()[1].find("HWBP"), std::string::npos);

    Scripted::addResult = 0;
    EXPECT_EQ(Add(job.get()), 0) << "failed jobs take no number";
    EXPECT_TRUE(target_._IsPreciseBP(0, nullptr));

    // An imprecise breakpoint needs the trace unit.
    errors_.Clear();
    Held<IProperty> imprecise = Breakpoint(0x2000);
    EvxFrameworkTesting::Tick(EvxTrace::FindProperty(imprecise.get(), "Imprecise"));
    EXPECT_EQ(Add(imprecise.get()), -1);
    ASSERT_EQ(errors_.Reports().size(), 1u);
    // 21999, not 22070: the 70 that RefuseEtm returns is not passed on as the code.
    EXPECT_EQ(errors_.Reports()[0].code, 22000 - 1);
    EXPECT_EQ(errors_.Reports()[0].message.rfind(
                  "Cannot set imprecise Hardware breakpoint. ETM is in use by Trace.", 0),
              0u)
        << errors_.Reports()[0].message;
    // The three are the attempts answered 65, 51 and 0 above; a fourth would mean the imprecise
    // job had asked for a breakpoint unit.
    EXPECT_EQ(Scripted::breakpoints.size(), 3u) << "no breakpoint unit asked";
    EXPECT_TRUE(target_.ImpreciseBreakpoints().empty());

    // A settings error is logged, not reported.
    errors_.Clear();
    Held<IProperty> secure = Breakpoint(0x2000);
    // The security text is replaced by one the settings reader does not accept, so the add fails
    // with no message for the caller.
    EvxFrameworkTesting::SetText(EvxTrace::FindProperty(secure.get(), "Security Mode"), "Realm");
    EXPECT_EQ(Add(secure.get()), -1);
    EXPECT_TRUE(errors_.Reports().empty());
}

TEST_F(CortexAJobs, AWatchpointTakesItsWidthSecurityAndVirtualMachine)
{
    Held<IProperty> wide = Watchpoint("64 Bit", "Secure");
    ASSERT_EQ(Add(wide.get()), 0) << ::testing::PrintToString(errors_.Messages());
    ASSERT_EQ(Scripted::watchpoints.size(), 1u);
    // The width goes through as a number of bits, while the texts become codes: Secure is 2,
    // Higher Mode is 5 and Read is 1.
    EXPECT_EQ(Scripted::watchpoints[0].size, 64u);
    EXPECT_EQ(Scripted::watchpoints[0].security, 2u);
    EXPECT_EQ(Scripted::watchpoints[0].privilege, 5u);
    EXPECT_EQ(Scripted::watchpoints[0].load_store, 1u);
    EXPECT_EQ(Scripted::watchpoints[0].vmid_match, 1u);
    EXPECT_EQ(Scripted::watchpoints[0].vmid, 9u);

    // The database's mask choices carry the number of low bits ignored.
    const int database = target_.LoadEvxDatabase();
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    Held<IProperty> masked = EvxFrameworkTesting::DatabaseJob(database, "Watchpoint");
    EvxFrameworkTesting::Choose(database, masked.get(), "Location Mask", "16 Bytes");
    ASSERT_EQ(Add(masked.get()), 1) << ::testing::PrintToString(errors_.Messages());
    // 16 bytes are 2 to the power 4, so four low address bits are ignored.
    EXPECT_EQ(Scripted::watchpoints[1].mask, 4u);
    // The test chose only the mask; this size and the privilege below come from the database's job
    // as it stands.
    EXPECT_EQ(Scripted::watchpoints[1].size, 32u);
    EXPECT_EQ(Scripted::watchpoints[1].privilege, 7u);

    Scripted::addResult = 51;
    EXPECT_EQ(Add(wide.get()), -1);
    ASSERT_EQ(errors_.Messages().size(), 1u);
    EXPECT_EQ(errors_.Messages()[0].rfind("Add watchpoint failed", 0), 0u);
}

TEST_F(CortexAJobs, CountersCountCyclesOrEventsAndReadTheirWidestCount)
{
    const int database = target_.LoadEvxDatabase();
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    // Left unchanged, the database's job counts cycles; only the second job is given an event.
    Held<IProperty> cycles = EvxFrameworkTesting::DatabaseJob(database, "Count Event");
    Held<IProperty> event = EvxFrameworkTesting::DatabaseJob(database, "Count Event");
    EvxFrameworkTesting::Choose(database, event.get(), "Event to Count", "Data Read");
    ASSERT_EQ(Add(cycles.get()), 0) << ::testing::PrintToString(errors_.Messages());
    ASSERT_EQ(Add(event.get()), 1) << ::testing::PrintToString(errors_.Messages());
    ASSERT_EQ(Scripted::counters.size(), 2u);
    EXPECT_EQ(Scripted::counters[0].type, 0u) << "bit 16: the cycle counter";
    EXPECT_EQ(Scripted::counters[1].type, 1u);
    EXPECT_EQ(Scripted::counters[1].event, 0x06u);

    const struct {
        uint8_t is64bit;
        uint64_t expected;
    } rows[] = {{1, 0x100000005ull}, {0, 5}};
    for (const auto& row : rows) {
        // The wide count is 2^32 + 5 and the narrow one is 5. Reading the narrow field, or cutting
        // the wide one to 32 bits, would fail the first row.
        Scripted::status = {1, row.is64bit, 5, 0x100000005ull};
        uint64_t count = 0;
        uint8_t overflow = 0;
        EXPECT_EQ(target_._JobGetCounterValue(0, &count, &overflow, errors_.Callback()), 0);
        EXPECT_EQ(count, row.expected);
        EXPECT_EQ(overflow, 1u);
    }

    Scripted::addResult = 51;
    EXPECT_EQ(Add(cycles.get()), -1);
    ASSERT_EQ(errors_.Messages().size(), 1u);
    EXPECT_EQ(errors_.Messages()[0].rfind("_JobProfileCycles::ARM_DEBUG_pmu_add", 0), 0u);
}

TEST_F(CortexAJobs, RemovingAJobWithoutRecordsReportsIt)
{
    // Job 7 was never added. The call's result is not used, so the error callback is where the
    // failure shows.
    target_.RemoveJob(7, false, errors_.Callback());
    ASSERT_EQ(errors_.Reports().size(), 1u);
    EXPECT_EQ(errors_.Reports()[0].message.rfind(
                  "Internal Error: Unable to locate resources associated with specified job", 0),
              0u);
    EXPECT_EQ(target_._GetWhatJobCausedHalt(nullptr), -1) << "no imprecise breakpoint: nothing to do";
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
