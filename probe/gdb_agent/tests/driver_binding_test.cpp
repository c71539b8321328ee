// The debugger-driver binding over the simulated drivers and their variants:
// which missing entry points refuse a driver, the retries of init and
// connect, the parent-first chain, the status translation of KTF_STAT, the
// failure lines, and a Cortex-M core reached through the driver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KtfSimTesting.h"
#include "agent_lines.h"
#include "platform/dynamic_library.h"
#include "pyl_ktf_driver.h"
#include "stand_in_support/call_log.h"

namespace {

using namespace PYL_GDB_AGENT;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::string kCortexDriver = std::string(QX_BIN_DIR) + "/pylh_drivercortexm.dvr";

// Variant("no_resets") gives "ktf_sim_variants/no_resets.dvr" below QX_TESTBIN_DIR.
std::string Variant(const char* name)
{
    return std::string(QX_TESTBIN_DIR) + "/ktf_sim_variants/" + name + ".dvr";
}

// The test controls of the driver file at that path.
class SimControls {
public:
    // The path has to be the one given to the PylKtfDriver under test. The controls work because
    // the loader hands out a single loaded copy per file, so scenario and call log are shared with
    // that driver.
    explicit SimControls(const std::string& path) : library_(Platform::OpenLibrary(path))
    {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_NE(library_, nullptr) << path;
        // Drops scenarios and calls that an earlier test may have left in a library that stayed
        // loaded.
        Reset();
    }
    // The tests declare the controls before the drivers, so this reference to the library is the
    // last of the two to go.
    ~SimControls() { Platform::CloseLibrary(library_); }

    // A line names the core, the setting and its values: "RetryCore init-error -1057 1" lets one
    // init of RetryCore fail with -1057. A refused line fails the test, but the ASSERT leaves only
    // this method and the test goes on.
    void Apply(const char* line) { ASSERT_EQ(Bind<KtfSim_Apply_t>("KtfSim_Apply")(line), 0) << line; }
    std::vector<std::string> Calls() { return StandInSupport::LogLines(Bind<KtfSim_CallLog_t>("KtfSim_CallLog")); }
    void ClearCalls() { Bind<KtfSim_ClearCallLog_t>("KtfSim_ClearCallLog")(); }
    void Reset() { Bind<KtfSim_Reset_t>("KtfSim_Reset")(); }

private:
    // The caller names the type, as it cannot be deduced from the arguments, and it must be the
    // one that belongs to the symbol.
    template <typename Function>
    Function Bind(const char* name)
    {
        return reinterpret_cast<Function>(Platform::FindSymbol(library_, name));
    }

    Platform::LibraryHandle library_;
};

// The emulator, the 7 and the board path come back in the expected log and failure lines, so
// changing them here changes those too. A parent has to outlive the driver made from it.
PylKtfDriver MakeDriver(const std::string& path, const char* cpu, PylKtfDriver* parent = nullptr)
{
    return PylKtfDriver(path.c_str(), "vell1", cpu, "/boards/vell1.dat", 7, parent, 0);
}

TEST(DriverBinding, MissingEntryPointsAreJudgedByTheirRule)
{
    AgentTesting::CapturedLines lines;
    {
        PylKtfDriver driver = MakeDriver(Variant("no_minor_id"), "Core");
        EXPECT_TRUE(driver.Load());
        EXPECT_THAT(lines.Lines(), IsEmpty());
    }
    {
        PylKtfDriver driver = MakeDriver(Variant("no_resets"), "Core");
        EXPECT_TRUE(driver.Load());
        // The line is compared character for character, the "%s" included. A missing KTF_RESET
        // only warns, and Load still succeeds.
        EXPECT_THAT(lines.Lines(), ElementsAre("Warning! Function %s() not found in KTF_RESETnot found in " +
                                               Variant("no_resets")));
        // Each block clears what it caused, so that the next one can compare the whole list.
        lines.Clear();
    }
    {
        PylKtfDriver driver = MakeDriver(Variant("no_errstr"), "Core");
        EXPECT_FALSE(driver.Load());
        EXPECT_THAT(lines.Lines(),
                    ElementsAre("Error! Required function KTF_GETERRSTR_EX3not found in " + Variant("no_errstr")));
        lines.Clear();
    }
    {
        // An empty path is turned down before any loader is asked, hence one line and not the two
        // of the absent file below.
        PylKtfDriver driver = MakeDriver("", "Core");
        EXPECT_FALSE(driver.Load());
        EXPECT_THAT(lines.Lines(), ElementsAre("Attempt to load NULL driver"));
        lines.Clear();
    }
    {
        const std::string absent = std::string(QX_BIN_DIR) + "/pylh_driverabsent.dvr";
        PylKtfDriver driver = MakeDriver(absent, "Core");
        EXPECT_FALSE(driver.Load());
        ASSERT_EQ(lines.Lines().size(), 2u);
        EXPECT_EQ(lines.Lines()[0], "Failed to load driver: " + absent);
        // The rest of this line may be the loader's own wording, so only its start is compared.
        EXPECT_THAT(lines.Lines()[1], StartsWith("failed to load " + absent));
        lines.Clear();
    }
}

TEST(DriverBinding, TheDebugInterfaceBoardsDriverIsRefused)
{
    AgentTesting::CapturedLines lines;
    const std::string path = std::string(QX_BIN_DIR) + "/razorodi_emu.dvr";
    PylKtfDriver driver = MakeDriver(path, "Core");
    EXPECT_FALSE(driver.Load());
    // The search goes on after the first missing function, so both required ones are named. They
    // are the two that driver_shim.cpp adds. KTF_SETERRRESPONSE merely warns, and the shim can do
    // without it.
    EXPECT_THAT(lines.Lines(), ElementsAre("Error! Required function KTF_GETERRSTR_EX3not found in " + path,
                                           "Error! Required function KTF_GET_EXT_CAPABILITIESnot found in " + path,
                                           "Warning! Function %s() not found in KTF_SETERRRESPONSEnot found in " +
                                               path));
}

TEST(DriverBinding, InitAndConnectAreRetriedForTheirCodes)
{
    SimControls sim(kCortexDriver);
    AgentTesting::CapturedLines lines;
    sim.Apply("RetryCore init-error -1057 1");
    sim.Apply("RetryCore connect-error -263 1");
    PylKtfDriver driver = MakeDriver(kCortexDriver, "RetryCore");
    ASSERT_TRUE(driver.Load());
    // Connecting before Init is refused by the binding itself: the call log below starts with
    // KTF_INIT_EX.
    EXPECT_EQ(driver.Connect(), -1);
    EXPECT_THAT(lines.Lines(), ElementsAre("Attempt to call connect before initialize"));
    lines.Clear();
    EXPECT_EQ(driver.Init(), 0);
    EXPECT_EQ(driver.Connect(), 0);
    // Already connected, so this succeeds without reaching the driver. The two KTF_CONNECT in the
    // log are the refused one and its retry.
    EXPECT_EQ(driver.Connect(), 0);
    // Init is simply called again after -1057, while after -263 a KTF_SETERRRESPONSE comes before
    // the second connect.
    EXPECT_THAT(sim.Calls(), ElementsAre("KTF_INIT_EX vell1/RetryCore 7", "KTF_INIT_EX vell1/RetryCore 7",
                                         "KTF_CONNECT", "KTF_SETERRRESPONSE 0 -1040", "KTF_CONNECT"));
    // A failure that a retry has cured is not shown.
    EXPECT_THAT(lines.Lines(), IsEmpty());
    driver.Quit();

    // A code without a retry fails at once, in the two-line form.
    sim.Apply("StuckCore init-error -5 2");
    PylKtfDriver stuck = MakeDriver(kCortexDriver, "StuckCore");
    ASSERT_TRUE(stuck.Load());
    EXPECT_EQ(stuck.Init(), -1);
    // The first line gives the call with its arguments and its result, which is -1 and not the
    // scenario's -5; the second is the driver's text. With a retry, the scenario's count of 2
    // would have produced another failure.
    EXPECT_THAT(lines.Lines(), ElementsAre("FAILED! KTF_INIT_EX(emu=vell1/StuckCore,addr=7,cfg=/boards/vell1.dat)=-1",
                                           "init refused as the scenario asks"));
}

TEST(DriverBinding, AChainComesUpFromItsRootAndDownFromItsLeaf)
{
    SimControls sim(kCortexDriver);
    PylKtfDriver root = MakeDriver(kCortexDriver, "ChainDap");
    PylKtfDriver leaf = MakeDriver(kCortexDriver, "ChainCore", &root);
    // Each driver is loaded on its own, but Init, Connect and Quit are called on the leaf alone
    // and carry the root along.
    ASSERT_TRUE(root.Load());
    ASSERT_TRUE(leaf.Load());
    EXPECT_EQ(leaf.Init(), 0);
    EXPECT_EQ(leaf.Connect(), 0);
    EXPECT_TRUE(root.IsConnected());
    leaf.Quit();
    EXPECT_FALSE(root.IsInitialized());
    // The log names the core only for KTF_INIT_EX, so the order of the two is visible there. For
    // the other calls the pairs show that both drivers took part, with both disconnected before
    // either quits.
    EXPECT_THAT(sim.Calls(), ElementsAre("KTF_INIT_EX vell1/ChainDap 7", "KTF_INIT_EX vell1/ChainCore 7",
                                         "KTF_CONNECT", "KTF_CONNECT", "KTF_DISCONNECT", "KTF_DISCONNECT",
                                         "KTF_QUIT", "KTF_QUIT"));
}

TEST(DriverBinding, PlainStatusCodesBecomeTheEightWords)
{
    SimControls sim(Variant("stat_only"));
    AgentTesting::CapturedLines lines;
    PylKtfDriver driver = MakeDriver(Variant("stat_only"), "StatCore");
    ASSERT_TRUE(driver.Load());
    ASSERT_EQ(driver.Init(), 0);
    sim.Apply("StatCore stat-code 9");
    Ktf::TargetStatus status{};
    ASSERT_EQ(driver.GetStatus(&status), 0);
    // All eight words are compared: code 9 fills execution, power and connection, and the rest
    // have to be 0.
    EXPECT_THAT((std::vector<uint32_t>{status.execution, status.power, status.reset, status.security,
                                       status.connection, status.error, status.nonDebuggable, status.spare}),
                ElementsAre(3, 256, 0, 0, 1024, 0, 0, 0));
    EXPECT_THAT(lines.Lines(), IsEmpty());

    sim.Apply("StatCore stat-code 16");
    // The 77 cannot come from the translation, so the 0 below proves that the words are
    // overwritten for a failing code too. GetStatus still returns 0 for code 16; only the lines
    // shown tell of it.
    status.execution = 77;
    ASSERT_EQ(driver.GetStatus(&status), 0);
    EXPECT_THAT((std::vector<uint32_t>{status.execution, status.power, status.connection, status.error}),
                ElementsAre(0, 0, 0, 0));
    ASSERT_EQ(lines.Lines().size(), 2u);
    EXPECT_THAT(lines.Lines()[0], ::testing::MatchesRegex("FAILED! KTF_STAT\\(hpid=0x[0-9a-f]+\\)=16"));
    driver.Quit();
}

TEST(DriverBinding, BreakpointsFallBackToThePlainForms)
{
    SimControls sim(Variant("setbp_only"));
    PylKtfDriver driver = MakeDriver(Variant("setbp_only"), "BpCore");
    ASSERT_TRUE(driver.Load());
    ASSERT_EQ(driver.Init(), 0);
    ASSERT_EQ(driver.Connect(), 0);
    // Removes the calls of Init and Connect, so that the list below holds the breakpoint calls
    // alone.
    sim.ClearCalls();
    EXPECT_EQ(driver.SetBreakpoint(0x100, 1), 0);
    EXPECT_EQ(driver.ClearBreakpoint(0x100, 1), 0);
    // The log writes the address in decimal, 0x100 as 256.
    EXPECT_THAT(sim.Calls(), ElementsAre("KTF_SETBP 256 1", "KTF_CLEARBP 256 1"));
    driver.Quit();
}

TEST(DriverBinding, FailedCallsShowTheCallAndTheDriversText)
{
    SimControls sim(kCortexDriver);
    AgentTesting::CapturedLines lines;
    PylKtfDriver driver = MakeDriver(kCortexDriver, "FailCore");
    ASSERT_TRUE(driver.Load());
    ASSERT_EQ(driver.Init(), 0);
    ASSERT_EQ(driver.Connect(), 0);
    sim.Apply("FailCore fail KTF_WRITEMEM_BLK -1");
    sim.Apply("FailCore fail KTF_READMEM_BLK -1");
    sim.Apply("FailCore fail KTF_READREG -2");
    std::vector<uint32_t> elements(16, 0xAB);
    uint32_t value = 0;
    EXPECT_EQ(driver.WriteMemory(0x20000000, 0, 16, 0, 0, 0, 0, elements.data()), -1);
    EXPECT_EQ(driver.ReadMemory(0x20000010, 0, 16, 0, 0, 0, 0, elements.data()), -1);
    EXPECT_EQ(driver.ReadRegister(0x20F, &value), -2);
    const std::vector<std::string> shown = lines.Lines();
    // Three failed calls make two lines each, so the even indices hold the calls and the odd ones
    // the driver's texts.
    ASSERT_EQ(shown.size(), 6u);
    // The count is shown in hexadecimal, 16 as 10, and the result -1 as ffffffff.
    EXPECT_THAT(shown[0], ::testing::MatchesRegex(
                              "FAILED! KTF_WRITEMEM_BLK\\(hpid=0x[0-9a-f]+,addr=0x20000000,count=10\\)=ffffffff"));
    EXPECT_EQ(shown[1], "KTF_WRITEMEM_BLK failed as the scenario asks");
    EXPECT_THAT(shown[2], ::testing::MatchesRegex(
                              "FAILED! KTF_READEMEM_BLK\\(hpid=0x[0-9a-f]+,addr=20000010,count=10\\)=ffffffff"));
    // Here both numbers are decimal: register 0x20F is 527, and the result stays -2.
    EXPECT_THAT(shown[4], ::testing::MatchesRegex("FAILED! KTF_READREG\\(hpid=0x[0-9a-f]+,regNo=527\\)=-2"));
    driver.Quit();
}

TEST(DriverBinding, ACortexMCoreIsReachedThroughTheDriver)
{
    SimControls sim(kCortexDriver);
    PylKtfDriver driver = MakeDriver(kCortexDriver, "MemCore");
    ASSERT_TRUE(driver.Load());
    ASSERT_EQ(driver.Init(), 0);
    ASSERT_EQ(driver.Connect(), 0);
    ASSERT_EQ(driver.Halt(), 0);
    Ktf::TargetStatus status{};
    ASSERT_EQ(driver.GetStatus(&status), 0);
    EXPECT_EQ(status.execution, 4u);
    EXPECT_EQ(status.connection, 1024u);

    const std::vector<uint32_t> written = {0x11, 0x22, 0x33, 0x44};
    ASSERT_EQ(driver.WriteMemory(0x20000100, 0, 4, 0, 0, 0, 0, written.data()), 0);
    std::vector<uint32_t> read(4, 0);
    ASSERT_EQ(driver.ReadMemory(0x20000100, 0, 4, 0, 0, 0, 0, read.data()), 0);
    EXPECT_EQ(read, written);

    // The register ids are 0x200 plus the number of the register: 0x201 is r1, and 0x20F further
    // down is r15, the PC.
    const uint32_t r1 = 0xCAFEF00D;
    ASSERT_EQ(driver.WriteRegister(0x201, &r1), 0);
    uint32_t value = 0;
    ASSERT_EQ(driver.ReadRegister(0x201, &value), 0);
    EXPECT_EQ(value, r1);

    uint32_t general = 0, emulation = 0, simulation = 0;
    EXPECT_EQ(driver.GetCapabilities(&general, &emulation, &simulation), 0);
    EXPECT_NE(general, 0u);
    // Starts at 7 so that the 0 expected below must have been written by the call.
    uint8_t bigEndian = 7;
    EXPECT_EQ(driver.GetTargetProperty(&bigEndian), 0);
    EXPECT_EQ(bigEndian, 0);
    EXPECT_EQ(driver.GetHardwareBreakpointKinds(), 1);
    EXPECT_EQ(driver.entryPoints().getProcId(driver.handle()), Ktf::DriverId(Ktf::kFamilyArm, 14, 0, 0));

    // A BKPT at the PC: running until it, then halted at a software
    // breakpoint.
    const std::vector<uint32_t> breakpoint = {0x00, 0xBE};
    // Every 32-bit element carries one byte of memory, so this writes two bytes. 0x00 and 0xBE,
    // low byte first, form the halfword 0xBE00, which is BKPT 0.
    ASSERT_EQ(driver.WriteMemory(0x20000200, 0, 2, 0, 0, 0, 0, breakpoint.data()), 0);
    const uint32_t pc = 0x20000200;
    ASSERT_EQ(driver.WriteRegister(0x20F, &pc), 0);
    ASSERT_EQ(driver.Run(nullptr), 0);
    // The target may still be running at the first poll, so up to ten are allowed. The status
    // still says 4 from the halt above, so at least one poll is made.
    for (int poll = 0; poll < 10 && status.execution != 5; ++poll) {
        ASSERT_EQ(driver.GetStatus(&status), 0);
    }
    EXPECT_EQ(status.execution, 5u);
    driver.Quit();
}

}  // namespace
