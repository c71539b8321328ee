// The server's global breakpoints, sync mode and steps past a breakpoint, one
// group of tests per SMP CPU name of the device data in
// data/sync_mode_devices.txt: "" (lumen's job), "XTRIG" (the CPU database's
// template) and "CORE_A" (the cross-trigger sub-operation over the
// cross-trigger tests' database, its units a simulated processor of
// EmuTgtLink behind the first SMP partner).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "LumenTesting.h"
#include "cpu_roles.h"
#include "cross_trigger_fun.h"
#include "evx_job_manager_factory.h"
#include "evx_job_manager_interface.h"
#include "evx_property_kit_testing/kit_test.h"
#include "host_testing/test_target.h"
#include "lumen_binding.h"
#include "operation_server.h"
#include "property_tree_helpers.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "register_log.h"
#include "setup_services.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using HostTesting::TestTarget;
using ReferenceCounting::Held;
using TargetOperations::CrossTriggerFun;
using TargetOperations::IProperty;
using TargetOperations::OperationServer;
using TargetOperations::SubOperation;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Texts = std::vector<std::string>;

const std::string kData = EVX_SERVER_TEST_DATA;
constexpr const char* kCpuDatabase = "EVXT_evx_sync_cpu_test.xml";
constexpr const char* kCrossTriggerDatabase = "EVXT_evx_cross_trigger_test.xml";
constexpr const char* kProcessor = "SyncModeTest/partner";
// Together with the name "CORE_A" this id picks the CPU's route for the global breakpoint. The
// channels of that group are looked up with 0x89000000 instead.
constexpr std::uint32_t kGlobalBreakpointCpuId = 0x89000203;
// The same kind of id for the CPU's route in sync mode, whose channels are looked up with
// 0x8A000000.
constexpr std::uint32_t kSyncCpuId = 0x8A001502;
constexpr const char* kNoGroup = "The CPU cannot participate in cross triggering for this group";
constexpr const char* kNoSyncMode = "The target device does not support sync mode";
constexpr const char* kNoChannels = "Channels required for sync run or halt are not available";
constexpr const char* kSetFailed = "Set global breakpoint failed";

// The server's calls answer null for success and a text for failure. Turning the answer into a
// string makes the tests compare contents instead of pointers, and an unexpected null prints as
// "(null)".
std::string Text(const char* answer)
{
    return answer != nullptr ? answer : "(null)";
}

// The allowed values show who may use a channel. A property that isn't a string gives an empty
// list, which matches none of the lists the tests expect.
std::vector<std::string> AllowedValues(IProperty* property)
{
    const Held<TargetOperations::IStringProperty> text{CastIString(property)};
    return text != nullptr ? EvxTrace::AllowedTexts(*text) : std::vector<std::string>{};
}

// False means either an unticked flag or a property that isn't boolean, so a false answer proves
// little alone. The tests also see the same property true at another moment.
bool Value(IProperty* property)
{
    const Held<TargetOperations::IBooleanProperty> flag{CastIBoolean(property)};
    return flag != nullptr && flag->GetValue();
}

// The cross-trigger sub-operations the tests' factory makes, over the
// cross-trigger database.
SubOperation* MakeCrossTrigger(std::uint32_t number, TargetOperations::IHostTarget*, OperationServer* server)
{
    // The factory answers null for any other module number, so no other sub-operation can come
    // into being in these tests.
    if (number != TargetOperations::CROSS_TRIGGER_MODULE) {
        return nullptr;
    }
    auto* made = new CrossTriggerFun(server);
    made->SetModuleId(number);
    // The database is asked for by name here and again in OwnChannel. Both must reach the same
    // one, because the tests read there what the sub-operation and the server changed.
    made->InitFromPropertyDatabase(CreatePropertyDBByName(kCrossTriggerDatabase, 0));
    return made;
}

// Much of what these tests touch is process-wide: the lumen double, the job manager binding, the
// setup state, the sub-operations and the simulated processor. SetUp and TearDown therefore bring
// it back to a known start. A test calls Serve before anything else, as there is no server until
// then.
class SyncModeTest : public EvxPropertyKitTesting::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        environment_.Set("CHIPIDLOOKUP_DATABASE", kData + "/sync_mode_devices.txt");
        environment_.Set(TargetOperations::kCpuRolesVariable, kData + "/evx_cpu_roles_test.ini");
        TargetOperations::ResetJobManagerBinding();
        // The reset has to come before the CPUs are added, since it drops what the double was told
        // earlier.
        LumenTest_Reset();
        // The dummy CPU gets id 31 and the device names get 40, so the CPU id of a submitted job
        // tells which job manager submitted it.
        LumenTest_AddCpu(TargetOperations::kDummyCpuName, 31);
        for (const char* cpu : {"Sync/Plain", "Sync/Xtrig", "Sync/Core"}) {
            LumenTest_AddCpu(cpu, 40);
        }
        // A failed assertion in SetUp keeps the test body from running, so no test goes on without
        // its simulated units.
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kProcessor, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        // The partner passes its accesses on to the simulated processor and also records them.
        // Tests can thus check the calls made and the register values that result.
        partner_.UseAdapter(EmuTgtLinkTesting::Adapter(kProcessor));
        cpuDatabase_ = CreatePropertyDBByName(kCpuDatabase, 0);
        ASSERT_GE(cpuDatabase_, 0) << EvxPropertyKitTest_LastDatabaseError();
    }

    void TearDown() override
    {
        // The server goes first because it holds a plain pointer to the target and works on the
        // databases, which must outlive it.
        server_.reset();
        TargetOperations::ReleaseSubOperations();
        TargetOperations::SetupState& state = TargetOperations::ServerSetupState();
        // The setup state outlives the fixture while the partner is a member of it, so the pointer
        // would dangle after the test if it stayed.
        state.firstSmpPartner = nullptr;
        state.functionTable.clear();
        state.subOperationFactory = nullptr;
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        KitTest::TearDown();
    }

    // The server of the core, made as Create makes it, over the CPU database,
    // with the first SMP partner, the cross-trigger module's record and the
    // factory of its sub-operation; the server before it is gone with the
    // process-wide state it held.
    OperationServer& Serve(std::optional<std::string> core)
    {
        // The old server must be gone before the target is emplaced again below: emplacing
        // destroys the old target, to which that server still points. This matters where one test
        // calls Serve repeatedly.
        server_.reset();
        TargetOperations::SetupState& state = TargetOperations::ServerSetupState();
        state.firstSmpPartner = &partner_;
        // The record and the factory are set afresh on every call, so a test that cleared one of
        // them doesn't affect the next server.
        state.functionTable = {{TargetOperations::CROSS_TRIGGER_MODULE, kCrossTriggerDatabase, "Cross Trigger",
                                "MOD_CROSS_TRIGGER", 0}};
        state.subOperationFactory = &MakeCrossTrigger;
        // An empty optional gives a target without a device name, which is a case of its own.
        target_.emplace(core, 1000);
        // The job manager handed over is the one for the dummy CPU. Any job under a device's own
        // CPU id must come from another manager that the server made itself.
        server_.reset(new OperationServer(&*target_, cpuDatabase_, 0, nullptr,
                                          new TargetOperations::JobManagerInterface(TargetOperations::kDummyCpuName),
                                          -1));
        return *server_;
    }

    // This just looks for the sub-operation and creates nothing, so null shows that the server
    // hasn't needed one yet. CrossTriggerWith is the way to have it made.
    static SubOperation* CrossTrigger() { return TargetOperations::FindSubOperation(TargetOperations::CROSS_TRIGGER_MODULE); }

    // The cross-trigger sub-operation, made now, its channels given those
    // values.
    SubOperation& CrossTriggerWith(const std::vector<std::pair<const char*, const char*>>& channels)
    {
        // Needs a preceding Serve, which supplies both the factory and the server passed here. If
        // the sub-operation exists already, the channels of that one are changed.
        SubOperation* made = TargetOperations::ObtainSubOperation(TargetOperations::CROSS_TRIGGER_MODULE, nullptr,
                                                                  server_.get());
        EXPECT_NE(made, nullptr);
        for (const auto& [name, value] : channels) {
            IProperty* channel = made->GetProperty(name);
            EXPECT_TRUE(Held<TargetOperations::IStringProperty>(CastIString(channel))->SetValue(value));
            // The routes below a channel depend on its value, so they are brought up to date after
            // each change; otherwise they would still belong to the former value.
            EXPECT_TRUE(UpdateSubProperties(made->PropertyDatabase(), channel));
        }
        return *made;
    }

    // The cross-trigger database's own channel of that name and id.
    static IProperty* OwnChannel(const char* name, std::uint32_t id)
    {
        // The property isn't cloned, so what is read is the live state the server works on. The id
        // chooses the view: 0x89000000 or 0x8A000000 for a group's channel, 0 for the
        // cross-trigger settings' own view of the same channel.
        return GetPropertyFromDBByNameEnum_noClone(CreatePropertyDBByName(kCrossTriggerDatabase, 0), name, id);
    }

    static Texts LumenCalls(const char* operation)
    {
        Texts calls;
        for (const std::string& line : LumenTesting::CallLog()) {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test: an operation named later in a line doesn't count.
            if (line.rfind(operation, 0) == 0) {
                calls.push_back(line);
            }
        }
        return calls;
    }

    // Members are destroyed in reverse order, so the server, declared after the partner and the
    // target, would go before them even without TearDown.
    TestTarget partner_{std::string("Vell2/partner")};
    std::optional<TestTarget> target_;
    int cpuDatabase_ = -1;
    Held<OperationServer> server_;
    QxTesting::ScopedEnvironment environment_;
};

// Follows one breakpoint through on, step, failed step and off, then a failed on. The job number
// is the server's memory of the breakpoint: -1 means none.
TEST_F(SyncModeTest, WithoutAnSmpNameTheGlobalBreakpointIsLumensJob)
{
    OperationServer& server = Serve(std::string("Sync/Plain"));
    EXPECT_EQ(server.BeginStepPastBp(), nullptr) << "no global breakpoint: nothing to lift";
    EXPECT_EQ(server.EndStepPastBp(), nullptr);
    EXPECT_THAT(LumenCalls("KillJob"), IsEmpty());

    EXPECT_EQ(server.SetSyncHalt(true, 77), nullptr) << "the group plays no part";
    ASSERT_EQ(LumenTest_JobCount(), 1);
    LumenTesting::SubmittedJob job;
    ASSERT_TRUE(LumenTest_Job(0, &job));
    EXPECT_EQ(job.jobName, "Global Breakpoint");
    // Id 40 belongs to "Sync/Plain". The manager passed to the constructor would have given 31.
    EXPECT_EQ(job.cpuId, 40u) << "the job manager made for the device name";
    EXPECT_EQ(server.GlobalBreakpointJob(), job.jobNumber);

    // Stepping removes the job and keeps its number, then adds it again.
    EXPECT_EQ(server.BeginStepPastBp(), nullptr);
    EXPECT_EQ(server.GlobalBreakpointJob(), job.jobNumber);
    EXPECT_EQ(server.EndStepPastBp(), nullptr);
    // The double counts submissions, not live jobs: the first was removed for the step and still
    // counts, so the job added again is found at index 1.
    EXPECT_EQ(LumenTest_JobCount(), 2);
    LumenTesting::SubmittedJob again;
    ASSERT_TRUE(LumenTest_Job(1, &again));
    EXPECT_EQ(server.GlobalBreakpointJob(), again.jobNumber);

    // A failed removal is the step's text, which sync run hands on without
    // clearing it (no cross-trigger sub-operation to program).
    LumenTest_Fail("KillJob", LumenTesting::kLumenError, "job busy");
    EXPECT_EQ(Text(server.BeginStepPastBp()), "job busy");
    EXPECT_EQ(Text(server.QuerySyncText()), "job busy");
    // An injected failure lasts until it is taken back. Left in place, it would also make the
    // removal in the switch-off below fail.
    LumenTest_Fail("KillJob", LumenTesting::kNoFailure, nullptr);

    EXPECT_EQ(server.SetSyncHalt(false, 1), nullptr);
    EXPECT_EQ(server.GlobalBreakpointJob(), -1);
    // The three removals are the successful step, the step that failed and the switch-off. The
    // failed attempt is logged too, while asking for the sync text removes nothing.
    EXPECT_EQ(LumenCalls("KillJob").size(), 3u);

    LumenTest_Fail("SetGlobalBreakpoint", LumenTesting::kLumenError, "no comparator left");
    EXPECT_EQ(Text(server.SetSyncHalt(true, 1)), "no comparator left");
    EXPECT_FALSE(server.QuerySyncFlag());
    EXPECT_EQ(server.SetSyncRun(), nullptr) << "no sync mode for this name";
}

// The refusal comes before anything is submitted, so the job count stays at zero.
TEST_F(SyncModeTest, WithoutADeviceNameTheGlobalBreakpointFails)
{
    OperationServer& server = Serve(std::nullopt);
    EXPECT_EQ(Text(server.SetSyncHalt(true, 1)), kSetFailed);
    EXPECT_EQ(LumenTest_JobCount(), 0);
}

// In this form the flag in the CPU database and the lumen job change together, so both are checked
// after each call.
TEST_F(SyncModeTest, TheXtrigFormSwitchesTheDatabasesTemplateAndAddsTheJob)
{
    OperationServer& server = Serve(std::string("Sync/Xtrig"));
    // The pointer is to the database's own property and stays valid throughout, so one lookup
    // shows each later change. The cast to the concrete class is needed for the lock state.
    auto* flag = dynamic_cast<TargetOperations::Property*>(GetPropertyFromDB_noClone(cpuDatabase_, "Global Breakpoint"));
    ASSERT_NE(flag, nullptr);
    // Here the group does count: 5 is refused and 1 accepted, whereas a CPU without an SMP name
    // took even 77.
    EXPECT_EQ(Text(server.SetSyncHalt(true, 5)), kNoGroup);
    EXPECT_EQ(server.ClearSyncRun(), nullptr) << "nothing to rearm";

    EXPECT_EQ(server.SetSyncHalt(true, 1), nullptr);
    EXPECT_TRUE(Value(flag));
    // While the breakpoint is on, the flag is locked as well as ticked; switching off must undo
    // both.
    EXPECT_TRUE(flag->IsLocked());
    const std::int32_t job = server.GlobalBreakpointJob();
    EXPECT_GT(job, 0);

    EXPECT_EQ(server.BeginStepPastBp(), nullptr);
    EXPECT_FALSE(Value(flag));
    EXPECT_EQ(server.GlobalBreakpointJob(), job) << "kept for the end of the step";
    EXPECT_EQ(server.EndStepPastBp(), nullptr);
    EXPECT_TRUE(Value(flag));

    EXPECT_EQ(server.ClearSyncRun(), nullptr) << "off and on again";
    EXPECT_TRUE(Value(flag));
    // One job each from switching on, the end of the step and the rearming. The earlier call
    // without a breakpoint added none.
    EXPECT_EQ(LumenTest_JobCount(), 3);

    EXPECT_EQ(server.SetSyncHalt(false, 1), nullptr);
    EXPECT_FALSE(Value(flag));
    EXPECT_FALSE(flag->IsLocked());
    EXPECT_EQ(server.GlobalBreakpointJob(), -1);
    // The removals come from the start of the step, the off half of the rearming and the final
    // switch-off.
    EXPECT_EQ(LumenCalls("KillJob").size(), 3u);
    EXPECT_EQ(server.SetGlobalBreakpoint(1), nullptr) << "no sync mode for XTRIG";
    EXPECT_FALSE(server.QuerySyncFlag());
}

// A claim shows in the allowed values of the two views of a channel. Free, both views allow "CTI
// TOP" and "CTI TOP X". Claimed, the group's view keeps "CTI TOP" and the other keeps "CTI TOP X".
// Given back, the two are swapped.
TEST_F(SyncModeTest, AGlobalBreakpointClaimsAFreeChannelOfItsGroup)
{
    OperationServer& server = Serve(std::string("Sync/Core"));
    EXPECT_EQ(server.SetSyncHalt(true, 1), nullptr);
    SubOperation* crossTrigger = CrossTrigger();
    ASSERT_NE(crossTrigger, nullptr);
    // The group's channels are 1 and 2, both free: the first is claimed.
    EXPECT_THAT(AllowedValues(OwnChannel("Channel 1", 0x89000000)), ElementsAre("CTI TOP"));
    EXPECT_THAT(AllowedValues(OwnChannel("Channel 1", 0)), ElementsAre("CTI TOP X"));
    EXPECT_THAT(AllowedValues(OwnChannel("Channel 2", 0x89000000)), ElementsAre("CTI TOP", "CTI TOP X"));
    EXPECT_TRUE(Value(OwnChannel("CORE_A", kGlobalBreakpointCpuId))) << "the CPU's route in the database";
    EXPECT_TRUE(crossTrigger->IsActive());
    // Zero marks a breakpoint that is on through the cross-trigger units, with no lumen job behind
    // it. It must be told apart from -1, which means none.
    EXPECT_EQ(server.GlobalBreakpointJob(), 0);
    EXPECT_THAT(partner_.Calls(), Contains(HasSubstr("WriteMemory(")))
        << "the units are cleaned up and programmed";

    // The partner's calls pile up over the whole test, so a step is judged by how far the count
    // grows.
    const std::size_t before = partner_.Calls().size();
    EXPECT_EQ(server.ClearSyncRun(), nullptr);
    // The exact difference matters: any further write, such as programming the units again, would
    // break it.
    EXPECT_EQ(partner_.Calls().size(), before + 6) << "the clean-up: the memory map and acknowledge pair per unit";

    // Off with channel 1 showing unit routes: found claimed, its CPU route
    // cleared and, no other route being ticked, the channel given back.
    CrossTriggerWith({{"Channel 1", "Unit Routes"}});
    EXPECT_EQ(server.SetSyncHalt(false, 1), nullptr);
    EXPECT_FALSE(Value(OwnChannel("CORE_A", kGlobalBreakpointCpuId)));
    EXPECT_THAT(AllowedValues(OwnChannel("Channel 1", 0x89000000)), ElementsAre("CTI TOP X")) << "given back";
    EXPECT_THAT(AllowedValues(OwnChannel("Channel 1", 0)), ElementsAre("CTI TOP"));
    EXPECT_FALSE(crossTrigger->IsActive());
    EXPECT_EQ(server.GlobalBreakpointJob(), -1);
}

// Reuse goes before claiming. Channel 2 already shows unit routes, so the server takes it although
// channel 1 comes first and is free, and neither channel's allowed values are narrowed.
TEST_F(SyncModeTest, AChannelTheGroupHasClaimedAlreadyIsReused)
{
    Serve(std::string("Sync/Core"));
    CrossTriggerWith({{"Channel 2", "Unit Routes"}});
    EXPECT_EQ(server_->SetSyncHalt(true, 1), nullptr);
    EXPECT_THAT(AllowedValues(OwnChannel("Channel 1", 0x89000000)), ElementsAre("CTI TOP", "CTI TOP X"))
        << "channel 1 is free, but channel 2 is the group's already";
    EXPECT_THAT(AllowedValues(OwnChannel("Channel 2", 0x89000000)), ElementsAre("CTI TOP", "CTI TOP X"));
    EXPECT_EQ(server_->GlobalBreakpointJob(), 0);
}

// Each row spoils one condition after the server is made, and expects the matching text. A missing
// module record and a missing sub-operation give different texts, which keeps the two causes
// apart.
TEST_F(SyncModeTest, TheFailuresOfTheCrossTriggerWay)
{
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::function<const char*(OperationServer&)> call;
        const char* text;
    } rows[] = {
        {"a group the CPU is not in", [] {},
         [](OperationServer& server) { return server.SetSyncHalt(true, 4); }, kNoGroup},
        {"no module record", [] { TargetOperations::ServerSetupState().functionTable.clear(); },
         [](OperationServer& server) { return server.SetSyncHalt(true, 1); }, kSetFailed},
        {"no cross-trigger sub-operation (halt)",
         [] { TargetOperations::ServerSetupState().subOperationFactory = nullptr; },
         [](OperationServer& server) { return server.SetSyncHalt(true, 1); }, kNoSyncMode},
        {"no cross-trigger sub-operation (sync mode)",
         [] { TargetOperations::ServerSetupState().subOperationFactory = nullptr; },
         [](OperationServer& server) { return server.SetGlobalBreakpoint(1); }, kNoSyncMode},
        {"every channel of the group in other use",
         [this] {
             // Both channels of the breakpoint's group are taken, and neither shows unit routes,
             // the kind a global breakpoint could reuse.
             CrossTriggerWith({{"Channel 1", "Cross-Unit Routes"}, {"Channel 2", "Trigger Groups"}});
         },
         [](OperationServer& server) { return server.SetSyncHalt(true, 1); }, kNoChannels},
        {"every sync channel in other use",
         [this] {
             // Unit routes on channel 2 would suit a global breakpoint but not sync mode, which
             // needs cross-unit routes. Channel 3 is taken as well, so nothing is left.
             CrossTriggerWith({{"Channel 2", "Unit Routes"}, {"Channel 3", "Trigger Groups"}});
         },
         [](OperationServer& server) { return server.SetGlobalBreakpoint(1); }, kNoChannels},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        OperationServer& server = Serve(std::string("Sync/Core"));
        // The arrangement has to follow Serve, because Serve fills in the very record and factory
        // that some rows take away.
        row.arrange();
        EXPECT_EQ(Text(row.call(server)), row.text);
        // A failed attempt must not be remembered as a breakpoint, or later steps would try to
        // lift it.
        EXPECT_EQ(server.GlobalBreakpointJob(), -1);
    }
}

TEST_F(SyncModeTest, SyncModeClaimsAFreeCrossUnitChannelAndSyncRunProgramsTheUnits)
{
    OperationServer& server = Serve(std::string("Sync/Core"));
    // The sync group's channels are 2 and 3; channel 3 in other use.
    CrossTriggerWith({{"Channel 3", "Trigger Groups"}});
    const struct {
        // Flag 1 selects the set code and flag 2 the clear code, and the choice is kept as the
        // module id of the one sub-operation.
        unsigned flag;
        std::uint32_t code;
    } rows[] = {{1, TargetOperations::SYNC_SET_CODE}, {2, TargetOperations::SYNC_CLEAR_CODE}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flag);
        EXPECT_EQ(server.SetGlobalBreakpoint(row.flag), nullptr);
        ASSERT_NE(CrossTrigger(), nullptr);
        EXPECT_EQ(CrossTrigger()->GetModuleId(), row.code);
    }
    // Channel 3 holds cross-unit routes in the database and would have been reused. Since it was
    // given another use above, the server has to claim channel 2.
    EXPECT_THAT(AllowedValues(OwnChannel("Channel 2", 0x8A000000)), ElementsAre("CTI TOP"))
        << "the sync group's first free channel";
    EXPECT_THAT(AllowedValues(OwnChannel("Channel 2", 0)), ElementsAre("CTI TOP X"));
    EXPECT_TRUE(Value(OwnChannel("CORE_A", kSyncCpuId)));
    EXPECT_TRUE(CrossTrigger()->IsActive());
    EXPECT_TRUE(partner_.Calls().empty()) << "sync mode programs nothing";
    // Sync mode isn't a global breakpoint, so the job number stays at none.
    EXPECT_EQ(server.GlobalBreakpointJob(), -1);

    EXPECT_EQ(server.SetSyncRun(), nullptr);
    // The loop ended with flag 2 and so with the clear code; sync run puts the set code back
    // before it programs the units.
    EXPECT_EQ(CrossTrigger()->GetModuleId(), TargetOperations::SYNC_SET_CODE);
    EXPECT_EQ(server.QuerySyncText(), nullptr);
    EXPECT_THAT(partner_.Calls(), Contains(HasSubstr("WriteMemory("))) << "sync run programs the units";

    partner_.SetOutcome("ModifyMemoryMap", TestTarget::Outcome::kFail);
    // Asking for the sync text reaches the target again instead of repeating a stored answer,
    // which is why a failure set after a successful run shows up here.
    EXPECT_EQ(Text(server.QuerySyncText()), "Modify memory failed");
    partner_.SetOutcome("ModifyMemoryMap", TestTarget::Outcome::kAnswer);
}

TEST_F(SyncModeTest, SyncRunOnTheGroupsCrossUnitChannelProgramsTheSyncCpusRoute)
{
    const QxTesting::TraceLogCapture log;
    const QxTesting::TemporaryFolder folder;
    // The register log is written to the folder this variable names, so it is set before the
    // server does any work.
    environment_.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    OperationServer& server = Serve(std::string("Sync/Core"));
    // Channel 3 holds cross-unit routes: the sync group's channel, reused;
    // its route named CORE_A (input 2 of unit 0 to output 5 of unit 1) is
    // the sync CPU's.
    EXPECT_EQ(server.SetGlobalBreakpoint(1), nullptr);
    EXPECT_THAT(AllowedValues(OwnChannel("Channel 2", 0x8A000000)), ElementsAre("CTI TOP", "CTI TOP X"))
        << "nothing claimed";
    EXPECT_TRUE(partner_.Calls().empty());
    // Up to here nothing was sent to the partner, so the register values and the log text below
    // come from this call alone.
    EXPECT_EQ(server.QuerySyncText(), nullptr);
    // The second unit is at page 2.
    const auto word = [](std::uint32_t address) {
        // Starting from zero means a failed peek can't pass for one of the expected values, which
        // are all nonzero.
        std::uint32_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::Peek(kProcessor, address >= 0x80011000 ? 2 : 0, address, &value));
        return value;
    };
    // The registers are four bytes apart, so input 2 is at 0x20 + 2 * 4 = 0x28. Each channel has
    // one bit, and channel 3 is 1 << 3 = 0x8.
    EXPECT_EQ(word(0x80010000 + 0x020 + 8), 0x8u) << "CTI_0_CTIINEN_2: channel 3";
    // Output 5 is at 0xA0 + 5 * 4 = 0xB4, giving 0x800110B4, the address the log text must show as
    // well.
    EXPECT_EQ(word(0x80011000 + 0x0A0 + 20), 0x8u) << "CTI_1_CTIOUTEN5: channel 3";
    EXPECT_EQ(word(0x80010000), 1u);
    EXPECT_EQ(word(0x80011000), 1u);
    EXPECT_EQ(word(0x80010000 + 0xFB0), 0xC5ACCE55u);
    const std::string text = QxTesting::ReadFile(folder.Path() / RegisterLog::kFileName);
    EXPECT_EQ(text.rfind("Enable Cross Trigger write start:\n", 0), 0u) << text;
    EXPECT_THAT(text, HasSubstr("Reg CTI_1_CTIOUTEN5, Address= 0x800110b4, Data= 0x00000008"));
    EXPECT_THAT(text, ::testing::EndsWith("Disable Cross Trigger write end:\n"));
}

// The calls of the units stand in for the job removal of the other forms: the start and the end of
// a step must each reach the partner while the job number stays 0.
TEST_F(SyncModeTest, SteppingPastABreakpointDisablesAndEnablesTheUnits)
{
    OperationServer& server = Serve(std::string("Sync/Core"));
    EXPECT_EQ(server.BeginStepPastBp(), nullptr);
    EXPECT_TRUE(partner_.Calls().empty()) << "no global breakpoint: nothing to do";
    ASSERT_EQ(server.SetSyncHalt(true, 1), nullptr);
    std::size_t before = partner_.Calls().size();
    EXPECT_EQ(server.BeginStepPastBp(), nullptr);
    EXPECT_GT(partner_.Calls().size(), before);
    EXPECT_EQ(server.GlobalBreakpointJob(), 0);
    // The count is taken again, so calls from the start of the step can't satisfy the check for
    // its end.
    before = partner_.Calls().size();
    EXPECT_EQ(server.EndStepPastBp(), nullptr);
    EXPECT_GT(partner_.Calls().size(), before);
    partner_.SetOutcome("ModifyMemoryMap", TestTarget::Outcome::kFail);
    // A failure at the target comes back as the step's own text, even though an earlier step over
    // the same breakpoint succeeded.
    EXPECT_EQ(Text(server.BeginStepPastBp()), "Modify memory failed");
    EXPECT_FALSE(server.QuerySyncFlag());
}

}  // namespace
