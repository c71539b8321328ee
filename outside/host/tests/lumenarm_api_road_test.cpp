// The user's road to the Arm CPUs' debug resources: the live session of the
// simulated vell2 board from the installation's target configuration, as
// user_road connects it; lumenarm_api loaded by name from the installation,
// every export bound; a system over the Cortex-R core's adapter from the
// installed EmuTgtLink and the installed ChipIdLookup's device database. A
// breakpoint job and a watchpoint job are programmed, hit and released
// through the exports as the debugger's event-triggering framework calls
// them, and read back from the core's access log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkTesting.h"
#include "arm_debug_testing/id_register_presets.h"
#include "chip_id_lookup.h"
#include "debug_resource_api_testing/lumenarm_api_library.h"
#include "host_testing/installation.h"
#include "host_testing/job_tree_builder.h"
#include "platform/held_library.h"
#include "session.h"
#include "session_manager.h"
#include "session_testing/session_library.h"

namespace {

using HostTesting::JobTreeBuilder;

constexpr const char* kCore = "vell2/Armv7r5f_0";
constexpr int kSystem = 1;
constexpr int kBreakpointJob = 21;
constexpr int kWatchpointJob = 22;
// inputCode bits 17..16: the privilege the comparison matches in.
constexpr uint32_t kAnyPrivilege = 3u << 16;

// The installation, the board of vell2's target configuration and the
// road's device database.
const auto* const kInstallation = ::testing::AddGlobalTestEnvironment(new HostTesting::Installation(
    QX_BIN_DIR, {{"WKB_CONNECTION_FILE", QX_BIN_DIR "/targets/vell2.xml"},
                 {"CHIPIDLOOKUP_DATABASE", QX_HOST_TEST_DATA "/lumenarm_vell2_devices.txt"}}));

// The host's device database, made and destroyed by the installed library.
class DeviceDatabase {
public:
    DeviceDatabase()
        : library_("ChipIdLookup", "ChipIdLookup"),
          database_(library_.Bind<Qx::Kel::Trace::CreateChipIdLookupFunction>(Qx::Kel::Trace::kCreateChipIdLookup)())
    {
    }
    ~DeviceDatabase()
    {
        library_.Bind<Qx::Kel::Trace::DestroyChipIdLookupFunction>(Qx::Kel::Trace::kDestroyChipIdLookup)(database_, 0);
    }
    DeviceDatabase(const DeviceDatabase&) = delete;
    DeviceDatabase& operator=(const DeviceDatabase&) = delete;

    Qx::Kel::Trace::CChipIdLookup* get() const { return database_; }

private:
    const Platform::HeldLibrary library_;
    Qx::Kel::Trace::CChipIdLookup* const database_;
};

// IF <input> == address (in any privilege) THEN HaltCPU.
const JobTreeNode* HaltJob(JobTreeBuilder& tree, uint32_t input, uint64_t address, uint32_t qualifier = 0)
{
    JobTreeNode& comparison =
        tree.Comparison(eOperatorEqual, input | kAnyPrivilege, address, eInputParamAddress);
    comparison.qualifier = qualifier;
    JobTreeNode& root = tree.Root();
    root.left = &tree.If(&comparison, &tree.Action(eActionHaltCPU, {}));
    return &root;
}

// The bracket calls and register writes of the core's access-log lines since
// the tail was made, as EmuTgtLinkTesting::BracketsAndRegisterWrites shows
// them.
class CoreLog {
public:
    std::vector<std::string> BracketsAndWrites() const
    {
        return EmuTgtLinkTesting::BracketsAndRegisterWrites(tail_.Lines());
    }

    // Whether they hold these, one after the other.
    bool Holds(const std::vector<std::string>& run) const
    {
        const std::vector<std::string> shown = BracketsAndWrites();
        return std::search(shown.begin(), shown.end(), run.begin(), run.end()) != shown.end();
    }

private:
    const EmuTgtLinkTesting::AccessLogTail tail_{kCore};
};

TEST(LumenArmApiRoad, ABreakpointAndAWatchpointOnVell2sCortexRCore)
{
    EvxTrace::ISessionManager_t* manager = SessionTesting::BindSessionManager();
    ASSERT_NE(manager, nullptr);
    std::string connectError;
    EvxTrace::ISession_t* live = manager->ConnectToSession(connectError);
    ASSERT_NE(live, nullptr) << connectError;

    // The core's debug unit: four breakpoints, two of them context-capable,
    // and four watchpoints.
    ASSERT_TRUE(ArmDebugTesting::Armv7DebugId(4, 4, 2).InRegister(kCore, "REG_DIDR"));
    Qx::Kel::Lumen::TargetAdapter* core = EmuTgtLinkTesting::Adapter(kCore);
    ASSERT_NE(core, nullptr);
    const DeviceDatabase devices;
    ASSERT_NE(devices.get(), nullptr);
    const DebugResourceApiTesting::LumenArmApiLibrary api;

    char* error = nullptr;
    ASSERT_EQ(api.CreateSystem(kSystem, core, devices.get(), &error), 0) << error;

    JobTreeBuilder tree;
    std::vector<int> blocking;
    const CoreLog programming;
    EXPECT_EQ(api.ProgramLUMENUNIT(HaltJob(tree, eInputProgramAddressBus, 0x1000), kSystem, kBreakpointJob,
                                   &blocking, nullptr),
              0);
    EXPECT_TRUE(programming.Holds({"HostOperation12", "BPWP_BP_ADDR0 0x1000", "BPWP_BP_CNTL0 0x1e7",
                                   "HostOperation13"}))
        << ::testing::PrintToString(programming.BracketsAndWrites());
    EXPECT_TRUE(blocking.empty());

    // The core halts at the address.
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCore, "PC", 0x1000));
    EXPECT_EQ(api.DSPHaltRefresh(kSystem, &error), 0);
    EXPECT_EQ(api.GetStopCpuJobNumber(kSystem, &error), kBreakpointJob);
    EXPECT_TRUE(api.IsPreciseHWBP(kSystem, kBreakpointJob, &error));

    const CoreLog release;
    EXPECT_EQ(api.ReleaseLumenTools(kSystem, kBreakpointJob, &error), 0);
    EXPECT_TRUE(release.Holds({"BPWP_BP_CNTL0 0x0"})) << ::testing::PrintToString(release.BracketsAndWrites());

    const CoreLog watchpoint;
    EXPECT_EQ(api.ProgramLUMENUNIT(HaltJob(tree, eInputWriteAddressBus, 0x2000, 32), kSystem, kWatchpointJob,
                                   &blocking, &error),
              0)
        << error;
    EXPECT_TRUE(watchpoint.Holds({"HostOperation12", "BPWP_WP_ADDR0 0x2000", "BPWP_WP_CNTL0 0x1f7",
                                  "HostOperation13"}))
        << ::testing::PrintToString(watchpoint.BracketsAndWrites());
    EXPECT_EQ(api.ReleaseLumenTools(kSystem, kWatchpointJob, &error), 0);

    EXPECT_EQ(api.ReleaseSystem(kSystem, nullptr), 0);
    manager->DisconnectSession(live);
}

}  // namespace
