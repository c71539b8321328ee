// The user's road to the vision accelerator's debug resources: the live
// session of the simulated vell2 board from the installation's target
// configuration, as user_road connects it; OrlaApi loaded by name from the
// installation, every export bound; a system over Vision_0's adapter from the
// installed EmuTgtLink. A breakpoint, a data-qualified watchpoint and global
// breakpoints are programmed through the exports as the debugger's
// event-triggering framework calls them, read back from Vision_0's access
// log, hit and released; another debugger's claim refuses a job.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkModels.h"
#include "EmuTgtLinkTesting.h"
#include "debug_resource_api_testing/orla_api_library.h"
#include "host_testing/installation.h"
#include "host_testing/job_tree_builder.h"
#include "session.h"
#include "session_manager.h"
#include "session_testing/session_library.h"

namespace {

using HostTesting::JobTreeBuilder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The same path goes to every EmuTgtLinkTesting call below, so the adapter, the model lookup, the
// register reads and the access logs all concern one core.
constexpr const char* kVision = "vell2/Vision_0";
constexpr int kSystem = 2;
// The caller picks the job numbers, and a job is later queried and released by its number.
// kGlobalJob + 1 and + 2 (34 and 35) are used too, so a new constant must avoid them.
constexpr int kBreakpointJob = 31;
constexpr int kWatchpointJob = 32;
constexpr int kGlobalJob = 33;

// Registered during static initialization, so the installation is set up before the test body
// runs. googletest owns the object and deletes it.
const auto* const kInstallation = ::testing::AddGlobalTestEnvironment(
    new HostTesting::Installation(QX_BIN_DIR, {{"WKB_CONNECTION_FILE", QX_BIN_DIR "/targets/vell2.xml"}}));

// IF <condition> THEN HaltCPU.
const JobTreeNode* HaltJob(JobTreeBuilder& tree, JobTreeNode& condition)
{
    JobTreeNode& root = tree.Root();
    // Nodes are linked by address, so the condition must outlive the ProgramLUMENUNIT call. The IF
    // hangs from sub, whereas the bare action of GlobalBreakpointsJob hangs from right.
    root.sub = &tree.If(&condition, &tree.Action(eActionHaltCPU, {}));
    return &root;
}

const JobTreeNode* GlobalBreakpointsJob(JobTreeBuilder& tree)
{
    JobTreeNode& root = tree.Root();
    root.right = &tree.Action(eActionEnableGlobalBreakpoints, {});
    return &root;
}

uint64_t Register(const char* name)
{
    uint64_t value = 0;
    // A failed read is a nonfatal failure and the test goes on, so a later comparison may work on
    // the initial 0.
    EXPECT_TRUE(EmuTgtLinkTesting::GetRegister(kVision, name, &value)) << name;
    return value;
}

// The steps build on one another: each job is programmed while the earlier ones still hold their
// units, and nothing is released until the end.
TEST(OrlaApiRoad, BreakpointsWatchpointsAndGlobalBreakpointsOnVell2sVisionAccelerator)
{
    EvxTrace::ISessionManager_t* manager = SessionTesting::BindSessionManager();
    ASSERT_NE(manager, nullptr);
    std::string connectError;
    EvxTrace::ISession_t* live = manager->ConnectToSession(connectError);
    ASSERT_NE(live, nullptr) << connectError;

    Qx::Kel::Lumen::TargetAdapter* vision = EmuTgtLinkTesting::Adapter(kVision);
    ASSERT_NE(vision, nullptr);
    // The test plays the hardware's part through this model: it reports the hit and changes the
    // owner with SetModelValue.
    const int logic = EmuTgtLinkTesting::FindModel(kVision, 1, 0);
    ASSERT_GT(logic, 0) << "the board's vision-debug logic";
    const DebugResourceApiTesting::OrlaApiLibrary api;
    char* error = nullptr;
    ASSERT_EQ(api.CreateSystem(kSystem, vision, nullptr, &error), 0) << error;

    JobTreeBuilder tree;
    JobTreeNode& address = tree.Comparison(eOperatorEqual, eInputProgramAddressBus, 0x1000);
    address.hasMask = 1;
    address.mask = 0xFFFFFFFC;
    // The tail is taken right before the call, so that it lists this job's accesses and not those
    // of the system's creation.
    const EmuTgtLinkTesting::AccessLogTail breakpoint(kVision);
    EXPECT_EQ(api.ProgramLUMENUNIT(HaltJob(tree, address), kSystem, kBreakpointJob, nullptr, &error), 0) << error;
    // The match is exact and ordered: ownership is read and claimed before any unit is touched,
    // and DBG_CNTL is written last, once the unit is complete.
    EXPECT_THAT(breakpoint.RegisterAccesses(),
                ElementsAre("read DBG_CNTL", "read DBG_OWN", "write DBG_OWN 0x1", "write DBG_HWBP_0_CNTL 0x3",
                            "write DBG_HWBP_0_ADDR 0x1000", "write DBG_HWBP_0_AMASK 0xfffffffc", "write DBG_CNTL 0x10"));

    // The core halts at the address.
    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "breakpointHit", 0));
    EXPECT_EQ(api.DSPHaltRefresh(kSystem, &error), 0);
    EXPECT_EQ(error, nullptr);
    // The halt comes back as 31, the number given when programming, not as a hardware unit.
    EXPECT_EQ(api.GetStopCpuJobNumber(kSystem, &error), kBreakpointJob);
    EXPECT_TRUE(api.IsPreciseHWBP(kSystem, kBreakpointJob, &error));

    JobTreeNode& written = tree.Comparison(eOperatorEqual, eInputWriteAddressBus, 0x2000);
    written.dataSize = 32;
    const EmuTgtLinkTesting::AccessLogTail watchpoint(kVision);
    EXPECT_EQ(api.ProgramLUMENUNIT(
                  HaltJob(tree, tree.And(&written, &tree.Comparison(eOperatorEqual, eInputWriteDataBus, 0x55))),
                  kSystem, kWatchpointJob, nullptr, &error),
              0)
        << error;
    // Only two writes are pinned here, in no order: address and data conditions joined by And
    // share watchpoint unit 0.
    const std::vector<std::string> watchpointAccesses = watchpoint.RegisterAccesses();
    EXPECT_THAT(watchpointAccesses, ::testing::Contains("write DBG_HWWP_0_CNTL 0x106b"));
    EXPECT_THAT(watchpointAccesses, ::testing::Contains("write DBG_HWWP_0_DATA 0x55"));

    // Earlier jobs already have bits in DBG_CNTL, and this job must add its own without dropping
    // them: 0x10, for example, would become 0x10030.
    const uint64_t before = Register("DBG_CNTL");
    EXPECT_EQ(api.ProgramLUMENUNIT(GlobalBreakpointsJob(tree), kSystem, kGlobalJob, nullptr, &error), 0) << error;
    EXPECT_EQ(Register("DBG_CNTL"), before | 0x10020);
    EXPECT_EQ(Register("EMU_INPUT_TRIG_EN_REG"), 1u);
    // The first global job still holds the resource, so the same job under another number is
    // turned down.
    EXPECT_EQ(api.ProgramLUMENUNIT(GlobalBreakpointsJob(tree), kSystem, kGlobalJob + 1, nullptr, &error), -1);
    EXPECT_STREQ(error, "This task cannot be accomplished with the existing EVX resources.");

    // Another debugger holds the logic.
    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "owner", 2));
    const EmuTgtLinkTesting::AccessLogTail refused(kVision);
    JobTreeNode& another = tree.Comparison(eOperatorEqual, eInputProgramAddressBus, 0x3000);
    EXPECT_EQ(api.ProgramLUMENUNIT(HaltJob(tree, another), kSystem, kGlobalJob + 2, nullptr, &error), -1);
    EXPECT_STREQ(error, "Programming HW failed.");
    EXPECT_THAT(refused.RegisterAccesses(), ElementsAre("read DBG_CNTL", "read DBG_OWN")) << "no unit written";
    // Owner 1 is the value the first job wrote to DBG_OWN. Without restoring it, the releases
    // would run against a foreign claim.
    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "owner", 1));

    const EmuTgtLinkTesting::AccessLogTail release(kVision);
    // Jobs 34 and 35 were refused and hold nothing, so they are not released.
    for (const int job : {kBreakpointJob, kWatchpointJob, kGlobalJob}) {
        EXPECT_EQ(api.ReleaseLumenTools(kSystem, job, &error), 0) << job;
    }
    EXPECT_THAT(release.RegisterAccesses(), ::testing::Contains("write DBG_HWBP_0_CNTL 0x0"));
    EXPECT_EQ(Register("DBG_HWWP_0_CNTL"), 0u);
    EXPECT_EQ(Register("EMU_INPUT_TRIG_EN_REG"), 0u);
    // The mask ignores all other bits of the register. A leftover 0x10030 would come through it
    // whole and fail the check.
    EXPECT_EQ(Register("DBG_CNTL") & 0xF0030, 0u) << "the halt, global breakpoint and channel bits cleared";

    EXPECT_EQ(api.ReleaseSystem(kSystem, nullptr), 0);
    manager->DisconnectSession(live);
}

}  // namespace
