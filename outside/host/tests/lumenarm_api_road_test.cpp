// The user's road to the Arm CPUs' debug resources: the live session of the
// simulated vell2 board from the installation's target configuration, as
// user_road connects it; lumenarm_api loaded by name from the installation,
// every export bound; a system over the Cortex-R core's adapter from the
// installed EmuTgtLink and the installed ChipIdLookup's device database. A
// breakpoint job and a watchpoint job are programmed, hit and released
// through the exports as the debugger's event-triggering framework calls
// them, and read back from the core's access log; a trigger job is
// programmed on the core's ETM, which the device database places on the
// SoC's debug access port, and read back from the port's access log. On the
// Cortex-M core a breakpoint goes to its Flash Patch and Breakpoint unit and
// a software-message trace job writes the ITM ports it names into the
// profile's settings folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkTesting.h"
#include "arm_debug_testing/id_register_presets.h"
#include "chip_id_lookup.h"
#include "debug_resource_api_testing/lumenarm_api_library.h"
#include "host_testing/installation.h"
#include "host_testing/job_tree_builder.h"
#include "platform/environment.h"
#include "platform/held_library.h"
#include "session.h"
#include "session_manager.h"
#include "session_testing/session_library.h"

namespace {

using HostTesting::JobTreeBuilder;

constexpr const char* kCore = "vell2/Armv7r5f_0";
constexpr const char* kDebugPort = "vell2/CsDap_0";
constexpr uint32_t kEtmBase = 0x9D41C000;
constexpr int kSystem = 1;
constexpr int kBreakpointJob = 21;
constexpr int kWatchpointJob = 22;
constexpr int kTriggerJob = 23;
constexpr const char* kCortexMCore = "vell2/Armv7m3_0";
constexpr int kCortexMSystem = 2;
constexpr int kFpbJob = 24;
constexpr int kItmJob = 25;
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

// IF <input> == address (in any privilege) THEN the action.
const JobTreeNode* AddressJob(JobTreeBuilder& tree, uint32_t input, uint64_t address, JobTreeAction action,
                              uint32_t qualifier = 0)
{
    JobTreeNode& comparison =
        tree.Comparison(eOperatorEqual, input | kAnyPrivilege, address, eInputParamAddress);
    comparison.qualifier = qualifier;
    JobTreeNode& root = tree.Root();
    root.left = &tree.If(&comparison, &tree.Action(action, {}));
    return &root;
}

const JobTreeNode* HaltJob(JobTreeBuilder& tree, uint32_t input, uint64_t address, uint32_t qualifier = 0)
{
    return AddressJob(tree, input, address, eActionHaltCPU, qualifier);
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

// The live session of vell2, the Cortex-R core's debug unit (four
// breakpoints, two of them context-capable, and four watchpoints), the
// device database and a system of the core made through the exports.
class LumenArmApiRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = SessionTesting::BindSessionManager();
        ASSERT_NE(manager, nullptr);
        std::string connectError;
        live = manager->ConnectToSession(connectError);
        ASSERT_NE(live, nullptr) << connectError;
        ASSERT_TRUE(ArmDebugTesting::Armv7DebugId(4, 4, 2).InRegister(kCore, "REG_DIDR"));
        Qx::Kel::Lumen::TargetAdapter* core = EmuTgtLinkTesting::Adapter(kCore);
        ASSERT_NE(core, nullptr);
        ASSERT_NE(devices.get(), nullptr);
        ASSERT_EQ(api.CreateSystem(kSystem, core, devices.get(), &error), 0) << error;
    }

    void TearDown() override
    {
        EXPECT_EQ(api.ReleaseSystem(kSystem, nullptr), 0);
        if (live != nullptr) {
            manager->DisconnectSession(live);
        }
    }

    EvxTrace::ISessionManager_t* manager = nullptr;
    EvxTrace::ISession_t* live = nullptr;
    const DeviceDatabase devices;
    const DebugResourceApiTesting::LumenArmApiLibrary api;
    char* error = nullptr;
    JobTreeBuilder tree;
    std::vector<int> blocking;
};

TEST_F(LumenArmApiRoad, ABreakpointAndAWatchpointOnVell2sCortexRCore)
{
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
}

// The memory words written through the debug access port since the tail was
// made, each "<offset from the ETM's base>=<value>", and whether every write
// went to page 1.
struct PortWrites {
    std::vector<std::string> words;
    bool allOnPageOne = true;
};

PortWrites EtmWritesSince(const EmuTgtLinkTesting::AccessLogTail& tail)
{
    PortWrites writes;
    const std::vector<std::string> lines = tail.Lines();
    for (const auto& [address, value] : EmuTgtLinkTesting::WrittenWords(lines)) {
        char word[48];
        std::snprintf(word, sizeof word, "0x%03llx=0x%x", static_cast<unsigned long long>(address - kEtmBase), value);
        writes.words.push_back(word);
    }
    for (const std::string& line : lines) {
        if (line.rfind("WriteMemory ", 0) == 0 && line.find(" page=1 ") == std::string::npos) {
            writes.allOnPageOne = false;
        }
    }
    return writes;
}

TEST_F(LumenArmApiRoad, ATriggerOnTheEtmOfVell2sCortexRCoreThroughTheDebugAccessPort)
{
    const EmuTgtLinkTesting::AccessLogTail programming(kDebugPort);
    EXPECT_EQ(api.ProgramLUMENUNIT(AddressJob(tree, eInputProgramAddressBus, 0x1000, eActionTriggerTransmitter),
                                   kSystem, kTriggerJob, &blocking, &error),
              0)
        << error;
    // Each register written within the programming bracket of ETMCR (0x000,
    // bit 10): the trigger event (0x008: single comparator 1, function A),
    // comparator 1's value (0x040) and its access type (0x080: an
    // instruction executed, word size).
    const PortWrites writes = EtmWritesSince(programming);
    const std::vector<std::string> expected = {"0x000=0x400", "0x008=0x0",    "0x000=0x0",
                                               "0x000=0x400", "0x040=0x1000", "0x000=0x0",
                                               "0x000=0x400", "0x080=0x19",   "0x000=0x0"};
    EXPECT_TRUE(std::search(writes.words.begin(), writes.words.end(), expected.begin(), expected.end()) !=
                writes.words.end())
        << ::testing::PrintToString(writes.words);
    EXPECT_TRUE(writes.allOnPageOne);

    const EmuTgtLinkTesting::AccessLogTail release(kDebugPort);
    EXPECT_EQ(api.ReleaseLumenTools(kSystem, kTriggerJob, &error), 0);
    EXPECT_THAT(EtmWritesSince(release).words, ::testing::Contains("0x008=0x406f")) << "the trigger never again";
}

// A system of the Cortex-M core (processor number 11214000: core kind 14),
// released at the end of the test.
class CortexMSystem {
public:
    CortexMSystem(const DebugResourceApiTesting::LumenArmApiLibrary& api, Qx::Kel::Trace::CChipIdLookup* devices)
        : api_(api)
    {
        char* error = nullptr;
        created = api_.CreateSystem(kCortexMSystem, EmuTgtLinkTesting::Adapter(kCortexMCore), devices, &error) == 0;
    }
    ~CortexMSystem()
    {
        if (created) {
            api_.ReleaseSystem(kCortexMSystem, nullptr);
        }
    }
    CortexMSystem(const CortexMSystem&) = delete;
    CortexMSystem& operator=(const CortexMSystem&) = delete;

    bool created = false;

private:
    const DebugResourceApiTesting::LumenArmApiLibrary& api_;
};

TEST_F(LumenArmApiRoad, ABreakpointAndItmPortsOnVell2sCortexMCore)
{
    // Two code comparators (NUM_CODE) and one DWT comparator (NUMCOMP), and
    // 16-bit code at 0x1000..0x1FFF.
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCortexMCore, "FP_CTRL", 2u << 4));
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCortexMCore, "DWT_CTRL", 1u << 28));
    ASSERT_TRUE(EmuTgtLinkTesting::AddThumbRange(kCortexMCore, 0x1000, 0x1FFF));
    const CortexMSystem system(api, devices.get());
    ASSERT_TRUE(system.created);

    const EmuTgtLinkTesting::AccessLogTail programming(kCortexMCore);
    EXPECT_EQ(api.ProgramLUMENUNIT(HaltJob(tree, eInputProgramAddressBus, 0x1002), kCortexMSystem, kFpbJob,
                                   &blocking, &error),
              0)
        << error;
    // FP_COMP0: REPLACE 2 (the upper halfword of 16-bit code), the word's
    // address and ENABLE; FP_CTRL: ENABLE and KEY.
    EXPECT_THAT(programming.RegisterWrites(),
                ::testing::IsSupersetOf({std::make_pair(std::string("FP_COMP0"), 0x80001001u),
                                         std::make_pair(std::string("FP_CTRL"), 3u)}));
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCortexMCore, "PC", 0x1002));
    EXPECT_EQ(api.GetStopCpuJobNumber(kCortexMSystem, &error), kFpbJob);
    EXPECT_EQ(api.ReleaseLumenTools(kCortexMSystem, kFpbJob, &error), 0);

    // The unit compares addresses up to 0x1FFFFFFF, for real and in test mode.
    JobTreeBuilder highest;
    EXPECT_EQ(api.ProgramLUMENUNITInTestMode(HaltJob(highest, eInputProgramAddressBus, 0x1FFFFFFF), kCortexMSystem,
                                             kFpbJob, &error),
              0);
    for (const bool testMode : {true, false}) {
        SCOPED_TRACE(testMode ? "test mode" : "programming");
        JobTreeBuilder beyond;
        const JobTreeNode* job = HaltJob(beyond, eInputProgramAddressBus, 0x20000000);
        error = nullptr;
        const int result = testMode ? api.ProgramLUMENUNITInTestMode(job, kCortexMSystem, kFpbJob, &error)
                                    : api.ProgramLUMENUNIT(job, kCortexMSystem, kFpbJob, &blocking, &error);
        EXPECT_EQ(result, -1);
        EXPECT_STREQ(error, "Address exceeds the allowed range");
    }
    // Nothing of the refused jobs is left: the breakpoint is there again.
    JobTreeBuilder again;
    EXPECT_EQ(api.ProgramLUMENUNIT(HaltJob(again, eInputProgramAddressBus, 0x1004), kCortexMSystem, kFpbJob,
                                   &blocking, &error),
              0)
        << error;
    EXPECT_EQ(api.ReleaseLumenTools(kCortexMSystem, kFpbJob, &error), 0);

    // Stimulus ports 0 and 31.
    const std::optional<std::string> settings = Platform::GetEnvironmentVariable("QX_TRACE_SETTINGS_DIR");
    ASSERT_TRUE(settings.has_value() && !settings->empty());
    JobTreeBuilder ports;
    JobTreeNode& root = ports.Root();
    root.right = &ports.Action(eActionStartTrace, {10200, 10231});
    EXPECT_EQ(api.ProgramLUMENUNIT(&root, kCortexMSystem, kItmJob, &blocking, &error), 0) << error;
    std::ifstream file(std::filesystem::path(*settings) / "TraceCntrl-itm.ini");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines.front(), "ITMChannelType_0=1");
    EXPECT_EQ(lines[1], "ITMChannelType_1=0");
    EXPECT_EQ(lines.back(), "ITMChannelType_31=1");
    EXPECT_EQ(api.ReleaseLumenTools(kCortexMSystem, kItmJob, &error), 0);
}

}  // namespace
