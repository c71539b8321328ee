// The Cortex-M job hooks: their settings readers, and the jobs through the
// job entry on the Arm debug driver over the simulated v7-M units of the
// cell fixture's debug port, with single driver calls recorded or failed
// through the call table.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "arm_debug_calls.h"
#include "arm_debug_testing/recording_logger.h"
#include "arm_debug_testing/unit_models.h"
#include "corvane3_ids.h"
#include "corvane3_testing/cell_fixture.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "arm_job_log.h"
#include "property_db_trees.h"
#include "target_armv7m.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::AddLocation;
using EvxFrameworkTesting::AddText;
using EvxFrameworkTesting::Choose;
using EvxFrameworkTesting::DatabaseJob;
using EvxFrameworkTesting::ErrorRecorder;
using EvxFrameworkTesting::NewJob;
using EvxFrameworkTesting::SetText;
using EvxFrameworkTesting::Tick;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using Testing::CellFixture;

// The using-declarations sit in the public section, so the test bodies can call these two
// inherited members by name. The inherited constructors let target_ be built just like a plain
// TargetArmV7m_t.
class CortexM : public TargetArmV7m_t {
public:
    using TargetArmV7m_t::TargetArmV7m_t;
    using TargetArmV7m_t::_GetWhatJobCausedHalt;
    using TargetArmV7m_t::_JobGetCounterValue;
};

// The register models in the fixture and Word() both take this page. They have to agree, or a test
// would read a word that the models do not shape.
constexpr uint8_t kPage = 7;
constexpr uint64_t kItmTraceControl = 0xE0000E80;
constexpr uint64_t kDwtControl = 0xE0001000;

// What the recording entries saw; each forwards to the real driver unless
// told to fail.
struct Seen {
    // Filled before the driver is called, so a kind that the driver refuses is listed too.
    static inline std::vector<uint32_t> counterKinds;
    // Filled after the driver call from *id, whatever the call returned. The list therefore has
    // one entry per request, and equals the ids really granted only while those calls succeed.
    static inline std::vector<arm_debug_resource_t> granted;
    static inline std::vector<arm_debug_resource_t> released;
    // With 0, ProgramTimestamps goes through to the driver. Any other value is returned in its
    // place and the driver is not called, so the failing step writes nothing to the unit.
    static inline int timestampResult = 0;

    // The members are static and outlive a fixture object, so a test has to start from empty lists
    // and no forced failure. Otherwise a check such as granted.size() == 1 would count entries of
    // the test before.
    static void Reset()
    {
        counterKinds.clear();
        granted.clear();
        released.clear();
        timestampResult = 0;
    }
    static int AddCounter(int handle, const arm_debug_dwt_counter_config_t* config, arm_debug_resource_t* id)
    {
        counterKinds.push_back(config->type);
        return ARM_DEBUG_V7M_dwt_add_counter(handle, config, id);
    }
    static int AddWatchpoint(int handle, const arm_debug_dwt_watchpoint_config_t* config, arm_debug_resource_t* id)
    {
        const int result = ARM_DEBUG_V7M_dwt_add_watchpoint(handle, config, id);
        granted.push_back(*id);
        return result;
    }
    static int AddTrace(int handle, const arm_debug_dwt_trace_config_t* config, arm_debug_resource_t* id)
    {
        const int result = ARM_DEBUG_V7M_dwt_add_trace(handle, config, id);
        granted.push_back(*id);
        return result;
    }
    static int RemoveWatchpoint(int handle, arm_debug_resource_t id)
    {
        // Recorded before the driver call: the list tells that a release was asked for, not that
        // it succeeded.
        released.push_back(id);
        return ARM_DEBUG_V7M_dwt_remove_watchpoint(handle, id);
    }
    static int RemoveTrace(int handle, arm_debug_resource_t id)
    {
        released.push_back(id);
        return ARM_DEBUG_V7M_dwt_remove_trace(handle, id);
    }
    static int ProgramTimestamps(int handle, const arm_debug_v7m_itm_timestamp_t* timestamps)
    {
        return timestampResult != 0 ? timestampResult : ARM_DEBUG_V7M_itm_ts_program(handle, timestamps);
    }
};

// The six assigned entries go through Seen; the rest keep what a default-made table holds. Each
// replacement needs the signature of the driver function it stands in for, because it is called in
// that function's place.
ArmDebugCalls_t SeeingCalls()
{
    ArmDebugCalls_t calls;
    calls.V7M_dwt_add_counter = &Seen::AddCounter;
    calls.V7M_dwt_add_watchpoint = &Seen::AddWatchpoint;
    calls.V7M_dwt_add_trace = &Seen::AddTrace;
    calls.V7M_dwt_remove_watchpoint = &Seen::RemoveWatchpoint;
    calls.V7M_dwt_remove_trace = &Seen::RemoveTrace;
    calls.V7M_itm_ts_program = &Seen::ProgramTimestamps;
    return calls;
}

// Members are built in declaration order and destroyed in reverse: cells and register models
// first, then the call table, then the target that uses them, then the database loaded through the
// target. Moving target_ above override_ would build it before the recording entries are in place.
class CortexMJobs : public EvxPropertyKitTesting::KitTest {
protected:
    static constexpr const char* kCoreProcessor = "Vell2/Armv7m3_0";

    CortexMJobs() : override_(SeeingCalls())
    {
        // The constructor body runs after all members are built, so this also drops anything
        // recorded while target_ was made.
        Seen::Reset();
        // The core's own adapter reads its registers by name.
        EmuTgtLinkTesting::SimulateProcessor(kCoreProcessor, true, true);
        EmuTgtLinkTesting::Reset(kCoreProcessor);
        // The name has to be the one simulated above: tests set PC on kCoreProcessor and expect
        // the target to read it back through this component.
        cells_.Device().RegisterGlobalComponent(kCoreProcessor, kArmv7mProcessorId, 0, 0, 0);
    }

    Held<IProperty> Job(const char* kind) { return DatabaseJob(database_, kind); }
    // Returns the job number, counted from 0, or -1 when the job is refused. Reports collect in
    // errors_ over several calls, so a test that counts them per job has to clear the recorder in
    // between.
    int32_t Add(IProperty* job) { return target_.AddJob(job, nullptr, false, 0, errors_.Callback()); }
    static uint32_t Word(uint64_t address) { return CellFixture::Word(kPage, address); }
    Held<IProperty> Breakpoint(uint64_t address)
    {
        Held<IProperty> job = NewJob("Breakpoint");
        AddLocation(job.get(), "Location", address);
        return job;
    }

    CellFixture cells_;
    // Two FPB code comparators, four DWT comparators.
    ArmDebugTesting::ReadOnlyBits fpbControl_{CellFixture::kDapProcessor, kPage, 0xE0002000, 0x7FF0, 0x20};
    // The mask makes the top byte read-only and leaves the low 24 bits writable, so a test can
    // read back an enable such as bit 19. In 0x40000000 the top four bits hold 4, the comparator
    // count, and the four below are 0, which in DWT_CTRL marks no feature as absent.
    ArmDebugTesting::ReadOnlyBits dwtControl_{CellFixture::kDapProcessor, kPage, kDwtControl, 0xFF000000,
                                              0x40000000};
    ArmDebugCallsOverride_t override_;
    CortexM target_{&cells_.Device(), "Armv7m3_0"};
    const int database_ = target_.LoadEvxDatabase();
    ErrorRecorder errors_;
};

// The readers are called directly and no job is added, so the driver and the simulated units take
// no part. Each reader fills a record that the caller passes in.
TEST_F(CortexMJobs, TheReadersTurnTheSettingsIntoTheDriversRecords)
{
    ASSERT_GE(database_, 0) << EvxPropertyKitTest_LastDatabaseError();
    // A reader's error text, or "" when it read without one.
    auto errorOf = [](const auto& read) -> std::string {
        try {
            read();
        } catch (const std::runtime_error& error) {
            // Other exception types are not caught here and would fail the test, so a reader has
            // to signal a bad setting with a std::runtime_error.
            return error.what();
        }
        return "";
    };
    const std::string unsupported = "Internal Error : unsupported setting associated with ";

    // The new job has no PC Size, so the first read shows the fallback of 32. The same record is
    // then read again with 16 Bit and has to change to 16.
    Held<IProperty> breakpoint = NewJob("Breakpoint");
    arm_debug_fpb_breakpoint_config_t fpb{};
    target_.ReadBreakpointSettings(breakpoint.get(), fpb);
    EXPECT_EQ(fpb.size, 32u) << "without a PC Size";
    AddText(breakpoint.get(), "PC Size", "16 Bit");
    target_.ReadBreakpointSettings(breakpoint.get(), fpb);
    EXPECT_EQ(fpb.size, 16u);

    Held<IProperty> watchpoint = Job("Watchpoint");
    arm_debug_dwt_watchpoint_config_t dwt{};
    // Any gives access type 3. The action and the size stay as the database has them and must pass
    // the reader, or errorOf would return a text.
    Choose(database_, watchpoint.get(), "Memory", "Any");
    EXPECT_EQ(errorOf([&] { target_.ReadWatchpointSettings(watchpoint.get(), dwt); }), "");
    EXPECT_EQ(dwt.access_type, 3);
    EXPECT_EQ(dwt.type, 2);
    // Later settings are left bad on purpose, which proves the order of the checks. Row one has
    // three refused texts, row two repairs the memory and row three the action as well. An empty
    // action is accepted, an empty memory is not.
    const struct {
        const char* memory;
        const char* action;
        const char* size;
        const char* error;
    } watchpoints[] = {
        // Memory is checked first, then the action, then the size.
        {"", "Emit", "4 bit", "ACCESS_TYPE_NAME"},
        {"Read", "Emit", "4 bit", "ACTION_TYPE_NAME"},
        {"Read", "", "4 bit", "REFERENCE_SIZE_NAME"},
    };
    for (const auto& row : watchpoints) {
        Held<IProperty> job = NewJob("Watchpoint");
        AddText(job.get(), "Memory", row.memory);
        AddText(job.get(), "Action Type", row.action);
        AddText(job.get(), "Data Size", row.size);
        EXPECT_EQ(errorOf([&] { target_.ReadWatchpointSettings(job.get(), dwt); }), unsupported + row.error);
    }

    Held<IProperty> trace = Job("Trace DWT Event");
    arm_debug_dwt_trace_config_t sampling{};
    Choose(database_, trace.get(), "Clock or PC Sample", "Clock Event");
    Choose(database_, trace.get(), "Clock Interval", "256 Cycles");
    // This text selects sync tap 3. The table below uses the same words but ends in Cycles, which
    // the reader refuses, so the spelling has to match the database.
    Choose(database_, trace.get(), "Sync Packet", "Every 0x10000000 Cycle");
    target_.ReadEventTraceSettings(trace.get(), sampling);
    EXPECT_EQ(sampling.sampling, 1);
    EXPECT_EQ(sampling.period, 256);
    EXPECT_EQ(sampling.sync_tap, 3);
    // The interval is still in the tree, but not read while sampling is off.
    SetText(EvxTrace::FindProperty(trace.get(), "Clock or PC Sample"), "Disabled");
    // The record still holds 1 and 256 from the read before. Finding 0 in both shows that the
    // reader writes the period even when sampling is off, rather than leaving an old one behind.
    target_.ReadEventTraceSettings(trace.get(), sampling);
    EXPECT_EQ(sampling.sampling, 0);
    EXPECT_EQ(sampling.period, 0);
    // The second row has both texts wrong and reports the sampling one, so that setting is checked
    // before the sync packet.
    const struct {
        const char* sample;
        const char* sync;
        const char* error;
    } traces[] = {
        {"Disabled", "Every 0x10000000 Cycles", "SYNC_PACKET_NAME"},
        {"Sampled", "Every 0x10000000 Cycles", "CLOCK_OR_PC_SAMPLE_NAME"},
    };
    for (const auto& row : traces) {
        Held<IProperty> job = NewJob("Trace DWT Event");
        AddText(job.get(), "Clock or PC Sample", row.sample);
        AddText(job.get(), "Sync Packet", row.sync);
        EXPECT_EQ(errorOf([&] { target_.ReadEventTraceSettings(job.get(), sampling); }), unsupported + row.error);
    }

    arm_debug_v7m_itm_timestamp_t timestamps{};
    // Divide by 16 becomes prescaler code 2. Every 8192 Cycles is code 2 as well, but the reader
    // gives 0 for it until Global Timestamp Enable is ticked.
    Choose(database_, trace.get(), "Local Timestamp Prescaler", "Divide by 16");
    Choose(database_, trace.get(), "Global Timestamp Frequency", "Every 8192 Cycles");
    target_.ReadTimestampSettings(trace.get(), timestamps);
    EXPECT_EQ(timestamps.prescaler, 2u);
    EXPECT_EQ(timestamps.frequency, 0u) << "the global timestamp is off";
    EXPECT_TRUE(timestamps.local_timestamps);
    Tick(EvxTrace::FindProperty(trace.get(), "Global Timestamp Enable"));
    target_.ReadTimestampSettings(trace.get(), timestamps);
    EXPECT_EQ(timestamps.frequency, 2u);
}

// A refusal must not disturb the numbering: the next accepted job is 0 and the one after it 1. The
// reported code 22002 is in line with the forced driver result 61, which another test sees
// reported as 22061.
TEST_F(CortexMJobs, ABreakpointOutsideTheCodeRegionIsRefusedAndReported)
{
    EXPECT_EQ(Add(Breakpoint(0x20000000).get()), -1);
    ASSERT_EQ(errors_.Reports().size(), 1u);
    EXPECT_EQ(errors_.Reports()[0].code, 22002);
    EXPECT_EQ(errors_.Reports()[0].message,
              "_JobHardwareBreakpoint::ARM_DEBUG_V7M_fpb_add_breakpoint: Bad parameter passed to IP driver[22002]");
    EXPECT_EQ(Add(Breakpoint(0x1000).get()), 0) << "the refused job took no number";

    // The number is logged when the job is made, not after a refusal.
    auto numbersLogged = [&](uint64_t address) {
        // The lambda adds the job while the log is captured and drops the returned number, so the
        // log lines are the result that is checked.
        return Testing::JobNumbersLogged(target_, [&] { Add(Breakpoint(address).get()); });
    };
    EXPECT_EQ(numbersLogged(0x20000000), std::vector<std::string>{});
    EXPECT_EQ(numbersLogged(0x1002), std::vector<std::string>{"my_jobid = 1"});
}

TEST_F(CortexMJobs, AWatchpointThatEmitsItmPacketsProgramsTheTimestampsWithDwtForwarding)
{
    // This job keeps the database's settings and leaves ITM_TCR at 0, so the value read after the
    // second job comes from that job alone.
    Held<IProperty> halting = Job("Watchpoint");
    ASSERT_EQ(Add(halting.get()), 0);
    EXPECT_EQ(Word(kItmTraceControl), 0u) << "an empty action programs no ITM";

    Held<IProperty> emitting = Job("Watchpoint");
    Choose(database_, emitting.get(), "Action Type", "Emit ITM Packet: Data Value");
    Choose(database_, emitting.get(), "Local Timestamp Prescaler", "Divide by 64");
    Tick(EvxTrace::FindProperty(emitting.get(), "Global Timestamp Enable"));
    // The expected word works out as 3 << 10 = 0xC00 for this choice, 3 << 8 = 0x300 for Divide by
    // 64, 0x8 for DWT forwarding and 0x2 for the timestamps, together 0xF0A. The whole register is
    // compared, so one more bit set, such as bit 0, would fail the test.
    Choose(database_, emitting.get(), "Global Timestamp Frequency", "After Every Packet");
    ASSERT_EQ(Add(emitting.get()), 1) << ::testing::PrintToString(errors_.Messages());
    // ITM_TCR: GTSFREQ bits 11:10, TSPrescale bits 9:8, DWTENA bit 3, TSENA
    // bit 1.
    EXPECT_EQ(Word(kItmTraceControl), 3u << 10 | 3u << 8 | 1u << 3 | 1u << 1);
    EXPECT_TRUE(errors_.Reports().empty());
}

TEST_F(CortexMJobs, AnEventJobCountsWithTheDwtCounterOfItsEvent)
{
    Held<IProperty> sleep = Job("Count Event");
    Choose(database_, sleep.get(), "Event to Count", "Sleep");
    ASSERT_EQ(Add(sleep.get()), 0);
    // Sleep maps to counter kind 4 in the driver's record. The enable bit checked next shows that
    // the request also reached the unit.
    EXPECT_EQ(Seen::counterKinds, std::vector<uint32_t>{4});
    // DWT_CTRL SLEEPEVTENA, bit 19.
    EXPECT_EQ(Word(kDwtControl) & (1u << 19), 1u << 19);

    // The tree is used through a plain pointer taken from trees, so trees has to stay in scope
    // until the last use of that pointer.
    Testing::PropertyDbTrees trees(Testing::kArmCoreJobTrees);
    IProperty* unknown = trees.Tree("Unsupported DWT Event");
    const auto records = Testing::RecordJobLog(target_, PLATFORM_LOG_ERROR, [&] { Add(unknown); });
    EXPECT_EQ(ArmDebugTesting::MessagesAt(records, PLATFORM_LOG_ERROR),
              std::vector<std::string>{
                  "Internal error encountered in TargetArmV7m_t::_JobProfileEvent : Unsupported event enum."});
    // Added a second time because the lambda above drops the result. The caller sees just the -1,
    // and the single recorded kind, that of the sleep job, shows that the driver was not asked for
    // a counter.
    EXPECT_EQ(Add(unknown), -1);
    EXPECT_TRUE(errors_.Reports().empty()) << "only logged";
    EXPECT_EQ(Seen::counterKinds.size(), 1u);
}

// Both jobs sit at 0x800, so the PC cannot tell them apart and the higher number, 1, is returned.
// At 0x802 neither address matches and the result is -1.
TEST_F(CortexMJobs, TheHighestJobAtTheCoresPcCausedTheHalt)
{
    // One FPB comparator each.
    ASSERT_EQ(Add(Breakpoint(0x800).get()), 0);
    ASSERT_EQ(Add(Breakpoint(0x800).get()), 1);
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCoreProcessor, "PC", 0x800));
    EXPECT_EQ(target_._GetWhatJobCausedHalt(errors_.Callback()), 1);
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCoreProcessor, "PC", 0x802));
    EXPECT_EQ(target_._GetWhatJobCausedHalt(errors_.Callback()), -1);
}

TEST_F(CortexMJobs, APcThatCannotBeReadNamesNoJob)
{
    // Address 0 is the telling choice: if a failed read were taken as a PC of 0, job 0 would match
    // and be named.
    ASSERT_EQ(Add(Breakpoint(0).get()), 0);
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCoreProcessor, kEmuTgtLinkFaultRegister, 0, "PC", 5));
    EXPECT_EQ(target_._GetWhatJobCausedHalt(errors_.Callback()), -1);

    // Without the core's adapter there is nothing to read the PC with.
    CellFixture bare(false);
    CortexM unconnected(&bare.Device(), "Armv7m3_0");
    // A null error callback is passed, so this path has to return its -1 without one.
    EXPECT_EQ(unconnected._GetWhatJobCausedHalt(nullptr), -1);
}

// Each job takes its DWT resource first and programs the ITM timestamps second, where the forced
// 61 stops it. It then has to release that resource and leave no entry in JobResources, or every
// failed job would use up a comparator.
TEST_F(CortexMJobs, AFailedItmStepGivesBackTheDwtResourceItFollows)
{
    Seen::timestampResult = 61;
    const struct {
        const char* kind;
        const char* action;
        const char* report;
    } rows[] = {
        {"Watchpoint", "Emit ITM Packet: PC + Data Value", "_JobHardwareWatchpoint::ARM_DEBUG_V7M_itm_program"},
        {"Trace DWT Event", nullptr, "_JobEventTrace::ARM_DEBUG_V7M_itm_program"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        // The lists grow from row to row, so they are cleared to let each row compare one grant
        // with one release.
        Seen::granted.clear();
        Seen::released.clear();
        errors_.Clear();
        Held<IProperty> job = Job(row.kind);
        // A null action keeps the database's settings, which already bring the trace job to the
        // timestamp step. The watchpoint needs an emitting action, since its default programs no
        // ITM.
        if (row.action != nullptr) {
            Choose(database_, job.get(), "Action Type", row.action);
        }
        EXPECT_EQ(Add(job.get()), -1);
        ASSERT_EQ(Seen::granted.size(), 1u);
        EXPECT_EQ(Seen::released, Seen::granted);
        ASSERT_EQ(errors_.Reports().size(), 1u);
        EXPECT_EQ(errors_.Reports()[0].code, 22061);
        // rfind with start 0 can match at the beginning only, so this is a prefix check that
        // leaves the driver's own error text open.
        EXPECT_EQ(errors_.Reports()[0].message.rfind(std::string(row.report) + ": ", 0), 0u)
            << errors_.Reports()[0].message;
    }
    EXPECT_TRUE(target_.JobResources().empty());
}

TEST_F(CortexMJobs, ACounterIsReadForItsJobOnly)
{
    Held<IProperty> cycles = Job("Count Event");
    ASSERT_EQ(Add(cycles.get()), 0);
    ASSERT_EQ(Add(Breakpoint(0x400).get()), 1);
    // The values 77 and 9 are marks. Job 1 is a breakpoint without a counter, and its refused read
    // must leave both outputs as they were; the read for job 0 then overwrites overflow with 0.
    uint64_t count = 77;
    uint8_t overflow = 9;
    EXPECT_EQ(target_._JobGetCounterValue(1, &count, &overflow, errors_.Callback()), -1);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(overflow, 9u);
    ASSERT_EQ(errors_.Messages().size(), 1u);
    EXPECT_EQ(errors_.Messages()[0].rfind("Internal Error: Unable to identify assigned counter", 0), 0u);

    EXPECT_EQ(target_._JobGetCounterValue(0, &count, &overflow, errors_.Callback()), 0);
    EXPECT_EQ(overflow, 0u);
    // The count handed out is also kept in the job's record, and at(0) would throw if the job had
    // none.
    EXPECT_EQ(target_.JobCounters().at(0).count, count);
}

TEST_F(CortexMJobs, AnEventTraceJobKeepsThePortFlagsItSetsAndRemovesItsRequest)
{
    Held<IProperty> trace = Job("Trace DWT Event");
    // One port is unticked and another ticked, so the flags read back as 0 for ITMChannelType_0
    // and 1 for ITMChannelType_31. ITMChannelType_1 shows the database's own setting.
    Tick(target_.PropertyFindById(trace.get(), 10200), false);
    Tick(target_.PropertyFindById(trace.get(), 10231));
    ASSERT_EQ(Add(trace.get()), 0) << ::testing::PrintToString(errors_.Messages());
    std::string value;
    int32_t kind = 0;
    std::string error;
    const struct {
        const char* name;
        const char* value;
    } ports[] = {{"ITMChannelType_0", "0"}, {"ITMChannelType_1", "0"}, {"ITMChannelType_31", "1"}};
    for (const auto& port : ports) {
        ASSERT_TRUE(target_.GetTraceAttribute(port.name, value, kind, error)) << port.name;
        EXPECT_EQ(value, port.value) << port.name;
    }
    // A tree without the ports keeps the flags.
    Held<IProperty> bare = NewJob("Trace DWT Event");
    ASSERT_EQ(Add(bare.get()), 1) << ::testing::PrintToString(errors_.Messages());
    ASSERT_TRUE(target_.GetTraceAttribute("ITMChannelType_31", value, kind, error));
    EXPECT_EQ(value, "1");

    target_.RemoveJob(0, false, errors_.Callback());
    // Job 1 is still in place, so the release list has to hold the first job's id and nothing
    // else.
    EXPECT_EQ(Seen::released, std::vector<arm_debug_resource_t>{Seen::granted[0]});
    EXPECT_TRUE(errors_.Reports().empty());
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
