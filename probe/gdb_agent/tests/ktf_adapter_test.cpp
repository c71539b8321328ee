// The target adapter over the simulated drivers and tgtaccess, on a
// temporary package root of links into the build: the register maps, the
// driver file names, the chains of drivers and target adapters and their
// release, the construction failures, run state and the connect report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KtfSimTesting.h"
#include "SimTarget.h"
#include "TgtAccessTesting.h"
#include "adapter/cpu_support.h"
#include "adapter/gdb_ktf_adapter.h"
#include "adapter_fixtures.h"
#include "agent_lines.h"
#include "board_database.h"
#include "gdb_agent_system.h"
#include "gdb_display.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "proc_ids.h"
#include "pyl_ktf_driver.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "stand_in_support/call_log.h"

namespace {

using namespace PYL_GDB_AGENT;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using QxTesting::ChildRequire;
using namespace AdapterTesting;

std::string ConstructionError(BoardDatabase& board, const char* name)
{
    try {
        GdbKtfAdapter adapter(name, &board, "VELL1");
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "";
}

TEST(KtfAdapter, RegisterMapsOfTheCoreKinds)
{
    struct Row {
        uint32_t procId;
        uint32_t number;
        uint32_t driverId;
        uint32_t size;
    };
    const Row rows[] = {
        {PROC_ID_CORTEX_MXX, 0, 0x200, 4},       {PROC_ID_CORTEX_A9, 15, 0x20F, 4},
        {PROC_ID_CORTEX_A8, 16, kNoDriverRegister, 12}, {PROC_ID_CORTEX_RXX, 22, kNoDriverRegister, 12},
        {PROC_ID_CORTEX_A15, 23, kNoDriverRegister, 12}, {PROC_ID_CORTEX_MXX, 24, kNoDriverRegister, 4},
        {PROC_ID_CORTEX_MXX, 25, 0x210, 4},      {PROC_ID_QDSP_QJA, 0, 0x09, 4},
        {PROC_ID_QDSP_QJA, 32, kNoDriverRegister, 4}, {PROC_ID_QDSP_QJA, 33, 0x00, 4},
        {PROC_ID_QDSP_Q3A, 107, 0x7B, 4},        {PROC_ID_QDSP_QHA, 108, 0x7B, 4},
        {PROC_ID_QDSP_QJD, 99, 0x1CD, 4},        {PROC_ID_QDSP_QHC, 100, 0x1CC, 4},
        {PROC_ID_QDSP_Q3B, 99, kNoDriverRegister, 4}, {PROC_ID_QDSP_Q5XX, 100, kNoDriverRegister, 4},
        {PROC_ID_QDSP_Q3PLUS, 99, kNoDriverRegister, 4}, {PROC_ID_QDSP_QJB, 112, 0x1CA, 4},
        {PROC_ID_QDSP_QJC, 126, kNoDriverRegister, 4},
    };
    for (const Row& row : rows) {
        const std::unique_ptr<CpuSupport> map = CpuSupport::ForProcessor(row.procId);
        ASSERT_NE(map, nullptr) << ProcessorTypeName(row.procId);
        const bool arm = Ktf::DriverIdFamily(row.procId) == Ktf::kFamilyArm;
        EXPECT_EQ(map->RegisterCount(), arm ? 26u : 127u);
        EXPECT_EQ(map->BlockSize(), arm ? 64u : 508u);
        EXPECT_EQ(map->PcRegister(), arm ? 15u : 33u);
        EXPECT_EQ(map->DriverId(row.number), row.driverId) << ProcessorTypeName(row.procId) << " " << row.number;
        EXPECT_EQ(map->Size(row.number), row.size) << ProcessorTypeName(row.procId) << " " << row.number;
    }
    EXPECT_EQ(CpuSupport::ForProcessor(PROC_ID_ARM9XX), nullptr);
    EXPECT_EQ(CpuSupport::ForProcessor(PROC_ID_CS_DAP), nullptr);
    EXPECT_EQ(MaskToSize(0x11223344, 1), 0x44u);
    EXPECT_EQ(MaskToSize(0x11223344, 2), 0x3344u);
    EXPECT_EQ(MaskToSize(0x11223344, 3), 0x223344u);
    EXPECT_EQ(MaskToSize(0x11223344, 4), 0x11223344u);
    EXPECT_EQ(MaskToSize(0x11223344, 12), 0x11223344u);
}

TEST(KtfAdapter, DriverFileNamesFromTheConnectionAndTheCpuPart)
{
    const std::pair<uint32_t, const char*> parts[] = {
        {PROC_ID_CORTEX_MXX, "cortexm"},   {PROC_ID_CORTEX_A8, "cortexa"},   {PROC_ID_CORTEX_A9, "cortexa9"},
        {PROC_ID_CORTEX_A15, "cortexa15"}, {PROC_ID_CORTEX_RXX, "cortexr"},  {PROC_ID_ARM7XX, "arm7"},
        {PROC_ID_ARM9XX, "arm9"},          {PROC_ID_ARM11XX, "arm11"},       {PROC_ID_CS_STM, "csstm"},
        {PROC_ID_CS_DAP, "cs_dap"},        {PROC_ID_CS_DAP_PC, "dap_pc"},    {PROC_ID_TAPSEL_B, "tapsel_b"},
        {PROC_ID_TAPSEL_C, "tapsel_c"},    {PROC_ID_TAPSEL_C_EASY, "tapsel_c"}, {PROC_ID_TAPSEL_D, "tapsel_d"},
        {PROC_ID_TAPSEL_D_EASY, "tapsel_d"}, {PROC_ID_QDSP_Q2XX, "q2x"},     {PROC_ID_QDSP_QFXX, "q2x"},
        {PROC_ID_QDSP_QGXX, "qgx"},        {PROC_ID_QDSP_Q1XX, "q1x"},       {PROC_ID_QDSP_Q1PLUS, "q1xp"},
        {PROC_ID_QDSP_Q3A, "q3x_11"},      {PROC_ID_QDSP_Q3PLUS, "q3x_plus"}, {PROC_ID_QDSP_Q3B, "q3x_plus"},
        {PROC_ID_QDSP_Q5XX, "q3x_plus"},   {PROC_ID_QDSP_QJD, "q3x_plus"},   {PROC_ID_QDSP_QHA, "q4x"},
        {PROC_ID_QDSP_QHB, "q4x"},         {PROC_ID_QDSP_QHC, "q4x"},        {PROC_ID_QDSP_QJA, "q4x"},
        {PROC_ID_QDSP_QJB, "q4x"},         {PROC_ID_QDSP_QJC, "q4x"},
    };
    for (const auto& [procId, part] : parts) {
        EXPECT_EQ(DriverFilePath("/pkg/", ConnectionKind::ECOM_PYLHV2U, procId),
                  std::string("/pkg/probe/drivers/pylh_driver") + part + ".dvr");
    }
    const std::pair<ConnectionKind, const char*> families[] = {
        {ConnectionKind::ECOM_OTHER, "pylh_driver"}, {ConnectionKind::ECOM_PYLHV2E, "pylh_driver"},
        {ConnectionKind::ECOM_PYLNXX, "pylh_driver"}, {ConnectionKind::POD_OTHER, "pylk_driver"},
        {ConnectionKind::POD_SERDES, "pylk_driver"}, {ConnectionKind::POD_PYLL, "pylk_driver"},
        {ConnectionKind::POD_SERDES_V3, "pylk_driver"}, {ConnectionKind::FERNLO, ""}, {ConnectionKind::NONE, ""},
    };
    for (const auto& [kind, family] : families) {
        EXPECT_EQ(DriverFamilyPart(kind), family);
    }
    EXPECT_EQ(DriverFilePath("../..", ConnectionKind::POD_PYLL, PROC_ID_CORTEX_MXX),
              "../../probe/drivers/pylk_drivercortexm.dvr");
    EXPECT_EQ(DriverFilePath("/pkg/", ConnectionKind::FERNLO, PROC_ID_CORTEX_MXX), "");
    EXPECT_EQ(DriverFilePath("/pkg/", ConnectionKind::ECOM_OTHER, PROC_ID_IME), "");
}

TEST(KtfAdapter, ChainsFromTheRootAndTheirReleaseInCreationOrder)
{
    LinkedPackage root;
    QxTesting::TemporaryFolder logFolder;
    const std::string log = logFolder / "ktf.log";
    Platform::SetEnvironmentVariable("QX_KTF_SIM_LOG", log);
    DriverControls tapsel("pylh_drivertapsel_c.dvr");
    DriverControls dap("pylh_drivercs_dap.dvr");
    DriverControls core("pylh_drivercortexm.dvr");
    TgtAccessControls tgtaccess;
    BoardDatabase board = LoadBoard(root);
    const std::string drivers = root.Path("probe/drivers/");
    {
        GdbKtfAdapter adapter("Core", &board, "VELL1");
        std::vector<std::string> paths;
        for (const PylKtfDriver* driver : adapter.drivers()) {
            paths.push_back(driver->driverPath());
        }
        EXPECT_THAT(paths, ElementsAre(drivers + "pylh_drivertapsel_c.dvr", drivers + "pylh_drivercs_dap.dvr",
                                       drivers + "pylh_drivercortexm.dvr"));
        EXPECT_STREQ(adapter.GetName(), "Core");
        const std::string tail = " " + board.boardPath + " 0 ";
        EXPECT_THAT(tgtaccess.Calls(),
                    ElementsAre("CreateTargetAdapter 1 " + drivers + "pylh_drivertapsel_c.dvr vell1/tapsel" + tail + "0",
                                "CreateTargetAdapter 2 " + drivers + "pylh_drivercs_dap.dvr vell1/dap" + tail + "1",
                                "CreateTargetAdapter 3 " + drivers + "pylh_drivercortexm.dvr vell1/Core" + tail + "2",
                                "CreateTargetAdapter 4 " + drivers + "pylh_drivertapsel_c.dvr vell1/tapsel" + tail + "0",
                                "CreateTargetAdapter 5 " + drivers + "pylh_drivertapsel_c.dvr vell1/tapsel" + tail + "0",
                                "CreateTargetAdapter 6 " + drivers + "pylh_drivercs_dap.dvr vell1/dap" + tail + "5"));
        ASSERT_EQ(adapter.Connect(), kAdapterOk);
        EXPECT_EQ(adapter.Disconnect(), kAdapterOk);
    }
    const std::vector<std::string> calls = tgtaccess.Calls();
    EXPECT_THAT(std::vector<std::string>(calls.begin() + 6, calls.end()),
                ElementsAre("DeleteTargetAdapter 1", "DeleteTargetAdapter 2", "DeleteTargetAdapter 3",
                            "DeleteTargetAdapter 4", "DeleteTargetAdapter 5", "DeleteTargetAdapter 6"));
    std::vector<std::string> lifeCycle;
    for (const std::string& line : QxTesting::ReadLines(log)) {
        for (const char* call : {" KTF_INIT_EX", " KTF_CONNECT", " KTF_DISCONNECT", " KTF_QUIT"}) {
            if (line.find(call) != std::string::npos) {
                lifeCycle.push_back(line.substr(0, line.find(' ')) + call);
            }
        }
    }
    EXPECT_THAT(lifeCycle, ElementsAre("tapsel KTF_INIT_EX", "dap KTF_INIT_EX", "Core KTF_INIT_EX",
                                       "tapsel KTF_CONNECT", "dap KTF_CONNECT", "Core KTF_CONNECT",
                                       "Core KTF_DISCONNECT", "dap KTF_DISCONNECT", "tapsel KTF_DISCONNECT",
                                       "tapsel KTF_QUIT", "dap KTF_QUIT", "Core KTF_QUIT"));
    Platform::UnsetEnvironmentVariable("QX_KTF_SIM_LOG");
}

TEST(KtfAdapter, ConstructionFailuresGiveTheirTexts)
{
    {
        LinkedPackage root(kBin + "tgtaccess.so", "TgtAccess.so");
        BoardDatabase board = LoadBoard(root);
        EXPECT_EQ(ConstructionError(board, "Core"), "") << "the second spelling alone loads";
    }
    {
        LinkedPackage root;
        BoardDatabase board = LoadBoard(root);
        Platform::SetEnvironmentVariable(Platform::kUnloadableLibrariesVariable, "tgtaccess,TgtAccess");
        EXPECT_EQ(ConstructionError(board, "Core"), "Unable to load target adapter");
        Platform::UnsetEnvironmentVariable(Platform::kUnloadableLibrariesVariable);
    }
    {
        LinkedPackage root(std::string(QX_TESTBIN_DIR) + "/tgtaccess_without_create/tgtaccess.so");
        BoardDatabase board = LoadBoard(root);
        EXPECT_EQ(ConstructionError(board, "Core"), "Unable to create driver");
    }
    TgtAccessControls tgtaccess;
    {
        LinkedPackage root;
        BoardDatabase board = LoadBoard(root, "# a fernlo board\n");
        EXPECT_EQ(ConstructionError(board, "Fernlo"), "Unable to create driver");
        tgtaccess.Fail("CreateTargetAdapter", 1);
        BoardDatabase chain = LoadBoard(root);
        EXPECT_EQ(ConstructionError(chain, "Core"), "Unable to create driver");
        tgtaccess.Fail("CreateTargetAdapter", 0);
    }
    {
        LinkedPackage root;
        root.Link("probe/drivers/pylh_driverarm9.dvr", kBin + "pylh_drivercortexm.dvr");
        BoardDatabase board = LoadBoard(root);
        AgentTesting::CapturedLines lines;
        EXPECT_EQ(ConstructionError(board, "Old"), "Unable to create cpu support");
        EXPECT_THAT(lines.Lines(), ElementsAre("Unsupported device: ARM9XX"));
    }
    const std::vector<std::string> calls = tgtaccess.Calls();
    const auto created = std::count_if(calls.begin(), calls.end(), [](const std::string& line) {
        return line.rfind("CreateTargetAdapter", 0) == 0 && line.rfind("CreateTargetAdapter 0", 0) != 0;
    });
    const auto deleted = std::count_if(calls.begin(), calls.end(),
                                       [](const std::string& line) { return line.rfind("DeleteTargetAdapter", 0) == 0; });
    EXPECT_EQ(created, deleted) << "a failed construction releases what it made";
}

TEST(KtfAdapter, RegistersOfACortexMCoreInBothByteOrders)
{
    LinkedPackage root;
    DriverControls core("pylh_drivercortexm.dvr");
    BoardDatabase board = LoadBoard(root);
    SimTarget* target = SimTarget_Get("vell1/Core");
    SimTarget_Reset(target);
    for (const bool bigEndian : {false, true}) {
        if (bigEndian) {
            core.Apply("Core big-endian");
        }
        GdbKtfAdapter adapter("Core", &board, "VELL1");
        ASSERT_EQ(adapter.Connect(), kAdapterOk);
        EXPECT_EQ(adapter.bigEndian(), bigEndian);
        EXPECT_EQ(adapter.GetRegisterBlockSize(), 64u);
        EXPECT_EQ(adapter.GetPcRegister(), 15u);
        SimTarget_SetCoreRegister(target, 1, 0x11223344);
        uint8_t bytes[12];
        std::fill(bytes, bytes + 12, 0xEE);
        ASSERT_EQ(adapter.ReadRegister(1, bytes), kAdapterOk);
        EXPECT_THAT(std::vector<uint8_t>(bytes, bytes + 4),
                    bigEndian ? ElementsAre(0x11, 0x22, 0x33, 0x44) : ElementsAre(0x44, 0x33, 0x22, 0x11));
        for (const uint32_t fpa : {16u, 23u}) {
            std::fill(bytes, bytes + 12, 0xEE);
            ASSERT_EQ(adapter.ReadRegister(fpa, bytes), kAdapterOk);
            EXPECT_THAT(std::vector<uint8_t>(bytes, bytes + 12), ::testing::Each(0)) << fpa;
            EXPECT_EQ(adapter.GetRegisterSize(fpa), 12u);
        }
        EXPECT_EQ(adapter.ReadRegister(26, bytes), kAdapterNoDriver);
        EXPECT_EQ(adapter.GetRegisterSize(26), kNoSuchRegister);
        const uint8_t value[4] = {0x01, 0x02, 0x03, 0x04};
        ASSERT_EQ(adapter.WriteRegister(2, value), kAdapterOk);
        EXPECT_EQ(SimTarget_GetCoreRegister(target, 2), bigEndian ? 0x01020304u : 0x04030201u);
    }
}

TEST(KtfAdapter, RegisterBlocksOfADsp)
{
    ConnectedAdapter connected("Dsp", "pylh_driverq4x.dvr");
    DriverControls& dsp = connected.driver;
    GdbKtfAdapter& adapter = *connected.adapter;
    EXPECT_EQ(adapter.GetRegisterBlockSize(), 508u);
    EXPECT_EQ(adapter.GetPcRegister(), 33u);
    std::vector<uint8_t> block(508);
    for (uint32_t index = 0; index < block.size(); ++index) {
        block[index] = static_cast<uint8_t>(index / 4);
    }
    dsp.ClearCalls();
    ASSERT_EQ(adapter.WriteRegisters(block.data()), kAdapterOk);
    std::vector<std::string> writes;
    for (const std::string& line : dsp.Calls()) {
        writes.push_back(line);
    }
    // 127 registers less the 8 the driver does not provide; register n's
    // value is its own offset's bytes.
    ASSERT_EQ(writes.size(), 119u);
    EXPECT_EQ(writes.front(), "KTF_WRITEREG 9");
    EXPECT_EQ(writes[32], "KTF_WRITEREG 0");
    uint8_t pc[4];
    ASSERT_EQ(adapter.ReadRegister(33, pc), kAdapterOk);
    EXPECT_THAT(std::vector<uint8_t>(pc, pc + 4), ElementsAre(33, 33, 33, 33));
    dsp.Apply("Dsp fail KTF_READREG -7");
    std::vector<uint8_t> values(508, 0xEE);
    std::vector<uint8_t> valid(508, 0xEE);
    ASSERT_EQ(adapter.ReadRegisters(values.data(), valid.data()), kAdapterOk);
    EXPECT_THAT(valid, ::testing::Each(0));
    EXPECT_THAT(values, ::testing::Each(0xEE));
}

TEST(KtfAdapter, RegisterReadsWithOneFailingRead)
{
    ConnectedAdapter connected("Core", "pylh_drivercortexm.dvr");
    DriverControls& core = connected.driver;
    GdbKtfAdapter& adapter = *connected.adapter;
    core.Apply("Core fail KTF_READREG -9");
    std::vector<uint8_t> values(64, 0xEE);
    std::vector<uint8_t> valid(64, 0xEE);
    ASSERT_EQ(adapter.ReadRegisters(values.data(), valid.data()), kAdapterOk);
    EXPECT_THAT(valid, ::testing::Each(0));
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(adapter.ReadRegister(0, bytes), kAdapterFailed);
    EXPECT_THAT(bytes, ElementsAre(0xEE, 0xEE, 0xEE, 0xEE));
}

TEST(KtfAdapter, MemoryOneDriverCallPerRequest)
{
    ConnectedAdapter connected("Core", "pylh_drivercortexm.dvr");
    DriverControls& core = connected.driver;
    GdbKtfAdapter& adapter = *connected.adapter;
    core.ClearCalls();
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(adapter.WriteMemory(0x20000101, data, 5, 7), kAdapterOk);
    EXPECT_EQ(adapter.WriteMemory(0x20000101, data, 0, 0), kAdapterOk);
    uint8_t back[5] = {};
    ASSERT_EQ(adapter.ReadMemory(0x120000101ull, back, 5, 0), kAdapterOk);
    EXPECT_THAT(back, ElementsAre(1, 2, 3, 4, 5));
    EXPECT_THAT(core.Calls(), ElementsAre("KTF_WRITEMEM_BLK 536871169 5", "KTF_READMEM_BLK 536871169 5"));
    core.Apply("Core fail KTF_READMEM_BLK -3");
    uint8_t untouched[2] = {0xEE, 0xEE};
    EXPECT_EQ(adapter.ReadMemory(0x20000101, untouched, 2, 0), kAdapterFailed);
    EXPECT_THAT(untouched, ElementsAre(0xEE, 0xEE));
}

TEST(KtfAdapter, StateFromTheDriversExecutionWord)
{
    ConnectedAdapter connected("Core", "pylh_drivercortexm.dvr");
    DriverControls& core = connected.driver;
    GdbKtfAdapter& adapter = *connected.adapter;
    uint32_t state = 99;
    uint32_t signal = 99;
    ASSERT_EQ(adapter.GetState(&state, &signal), kAdapterOk);
    EXPECT_EQ(state, kStateHalted) << "a connect halts the core";
    EXPECT_EQ(signal, kTrapSignal);
    const std::pair<uint32_t, uint32_t> rows[] = {{0, kStateUnknown}, {1, kStateRunning}, {2, kStateLowPower},
                                                  {3, kStateRunningFree}, {6, kStateHalted}};
    for (const auto& [execution, expected] : rows) {
        core.Apply("Core execution " + std::to_string(execution));
        state = 99;
        signal = 99;
        ASSERT_EQ(adapter.GetState(&state, &signal), kAdapterOk);
        EXPECT_EQ(state, expected) << execution;
        EXPECT_EQ(signal, expected == kStateHalted ? kTrapSignal : 99u) << execution;
    }
    core.Apply("Core fail KTF_STAT_EX2 -4");
    state = 99;
    signal = 99;
    EXPECT_EQ(adapter.GetState(&state, &signal), kAdapterFailed);
    EXPECT_EQ(state, 99u);
    EXPECT_EQ(signal, 99u);
    SimTarget* target = SimTarget_Get("vell1/Core");
    EXPECT_EQ(adapter.Continue(), kAdapterOk);
    EXPECT_EQ(SimTarget_IsHalted(target), 0);
    EXPECT_EQ(adapter.Halt(), kAdapterOk);
    EXPECT_EQ(SimTarget_IsHalted(target), 1);
    EXPECT_EQ(adapter.Step(), kAdapterOk);
    EXPECT_EQ(adapter.Continue(), kAdapterOk);
    EXPECT_EQ(adapter.Reset(), kAdapterOk);
    EXPECT_EQ(SimTarget_IsHalted(target), 1) << "halted at the reset vector";
}

TEST(KtfAdapter, ConnectReportsTheProcessorStatusAndCapabilities)
{
    QxTesting::InFreshProcess([] {
        displayVerbosity = 2;  // level 4: every line of the report
        LinkedPackage root;
        DriverControls core("pylh_drivercortexm.dvr");
        BoardDatabase board = LoadBoard(root);
        {
            core.Apply("Core caps 0x1A 0 0xff");
            core.Apply("Core status 4 257 512 768 1024 0 0 0");
            GdbKtfAdapter adapter("Core", &board, "VELL1");
            AgentTesting::CapturedLines lines;
            ChildRequire(adapter.Connect() == kAdapterOk, "connects");
            const std::vector<std::string> expected = {
                "Core - Processor type =CORTEX_MXX (Little endian)",
                "Core - Target device is connected",
                "Core - Target device halted because of user request",
                "Core - Target device is in secure mode",
                "Core - Target device is powered down",
                "Core - Reset is currently asserted on target device",
                "Core - General Capabilities=0x1a",
                "Core - Simulation Capabilities=0xff",
            };
            // The report, before the choice of hardware breakpoint support.
            const std::vector<std::string> shown = lines.Lines();
            ChildRequire(shown.size() >= expected.size() &&
                             std::equal(expected.begin(), expected.end(), shown.begin()),
                         "the report: " + testing::PrintToString(shown));
        }
        {
            core.Apply("Core status 4 256 514 769 1024 1281 0 0");
            core.Apply("Core proc-id " + std::to_string(Ktf::DriverId(Ktf::kFamilyArm, 9, 0, 0)));
            core.Apply("Core big-endian");
            GdbKtfAdapter adapter("Core", &board, "VELL1");
            AgentTesting::CapturedLines lines;
            ChildRequire(adapter.Connect() == kAdapterOk, "connects");
            ChildRequire(adapter.procId() == PROC_ID_CORTEX_A9, "the driver's id");
            const std::vector<std::string> shown = lines.Lines();
            ChildRequire(shown.size() >= 2 && shown[0] == "Core - Processor type =CORTEX_A8 (Big endian)" &&
                             shown[1] == "Core - Emulator lost communications with target board",
                         "an error word alone: " + testing::PrintToString(shown));
            ChildRequire(std::count_if(shown.begin(), shown.end(), [](const std::string& line) {
                             return line.rfind("Core - ", 0) == 0 && line.find("Capabilities") == std::string::npos;
                         }) == 2,
                         "no other status line");
        }
        TgtAccessControls tgtaccess;
        tgtaccess.Fail("Connect", -2);
        GdbKtfAdapter adapter("Core", &board, "VELL1");
        ChildRequire(adapter.Connect() == kAdapterFailed, "the target adapter's connect decides");
    });
}

}  // namespace
