// The live session over a target configuration read by the setup manager,
// with the device ids read from simulated TAPs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_numbers.h"
#include "platform/dynamic_library.h"
#include "qx_testing/in_child_process.h"
#include "session_device.h"
#include "session_manager_impl.h"
#include "session_testing/target_configuration.h"
#include "session_wkbxml.h"

namespace {

using namespace SessionTesting;
using EvxTrace::IDevice_t;

class LiveSession : public ::testing::Test {
protected:
    // The live session over these boards; the test fails without one.
    EvxTrace::SessionWkbxml_t* Connect(const std::vector<Board>& boards)
    {
        configuration_ = std::make_unique<TargetConfiguration>(boards);
        std::string error;
        session_ = manager_.ConnectToSession(error);
        EXPECT_NE(session_, nullptr) << error;
        return dynamic_cast<EvxTrace::SessionWkbxml_t*>(session_);
    }

    void TearDown() override { manager_.DisconnectSession(session_); }

    EvxTrace::SessionManagerImpl_t manager_;
    std::unique_ptr<TargetConfiguration> configuration_;
    EvxTrace::ISession_t* session_ = nullptr;
};

std::vector<std::string> Names(const std::vector<IDevice_t*>& devices)
{
    std::vector<std::string> names;
    for (IDevice_t* device : devices) {
        names.push_back(device != nullptr ? device->GetName() : "null");
    }
    return names;
}

TEST_F(LiveSession, DeviceNamesComeFromTheCpuTableElseFromABoardSlashCpuName)
{
    ASSERT_TRUE(SimulateTap("names/tap", {{"TAPSEL_TAPID", 0x1234}}));
    EvxTrace::SessionWkbxml_t* session = Connect({BoardWithTaps("names", {"tap"})});
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->GetNumDevices(), 1);

    const struct {
        const char* cpu;
        const char* device;
    } cases[] = {
        {"names/tap_core", "names"}, {"board/cpu", "board"}, {"a/b/c", ""}, {"cpu", ""}, {"", ""}, {"/cpu", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(session->GetDeviceName(row.cpu), row.device) << row.cpu;
    }

    std::string error;
    EXPECT_EQ(session->GetDevice("board", error), nullptr);
    EXPECT_EQ(error, "Unknown device name: board");
    error.clear();
    EXPECT_EQ(session->GetDeviceForCpu("cpu", error), nullptr);
    EXPECT_EQ(error, "Device not found");
    IDevice_t* device = session->GetDeviceForCpu("names/tap_core", error);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetName(), "names");
    EXPECT_EQ(device->GetDeviceId(), 0x1234u);
    EXPECT_EQ(session->GetDevice("names", error), device) << "created once";
}

TEST_F(LiveSession, GetDevicesFillsCountEntriesCreatingOnlyThose)
{
    ASSERT_TRUE(SimulateTap("fill_a/tap", {{"TAPSEL_TAPID", 0xA}}));
    ASSERT_TRUE(SimulateTap("fill_c/tap", {{"TAPSEL_TAPID", 0xC}}));
    // fill_b's TAP has no adapter: its id cannot be read.
    EvxTrace::SessionWkbxml_t* session = Connect({BoardWithTaps("fill_a", {"tap"}), BoardWithTaps("fill_b", {"tap"}),
                                                  BoardWithTaps("fill_c", {"tap"})});
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->GetNumDevices(), 3);

    std::vector<IDevice_t*> two(2, nullptr);
    session->GetDevices(two.data(), 2);
    EXPECT_EQ(Names(two), (std::vector<std::string>{"fill_a", "null"}));
    EXPECT_TRUE(EmuTgtLinkTesting::AccessLogLines("fill_c/tap").empty()) << "the third device is not created";

    std::vector<IDevice_t*> five(5, reinterpret_cast<IDevice_t*>(&five));
    session->GetDevices(five.data(), 5);
    EXPECT_EQ(Names(five), (std::vector<std::string>{"fill_a", "null", "fill_c", "null", "null"}));
    EXPECT_EQ(five[0], two[0]);
    EXPECT_EQ(five[2]->GetDeviceId(), 0xCu);
    EXPECT_EQ(session->GetNumDevices(), 3) << "the unreadable device stays in the table";

    std::string error;
    EXPECT_EQ(session->GetDevice("fill_b", error), nullptr);
    EXPECT_EQ(error, "No target adapter exists for fill_b/tap") << "tried again on its next use";
}

TEST_F(LiveSession, DeviceIdsAreReadFromTheTapsInListOrder)
{
    const uint32_t vell2Revised = EvxTrace::Corvane3::kVell2DeviceId | 0x10000000;
    ASSERT_TRUE(SimulateTap("router/second", {{"TAPSEL_TAPID", 0x2B80002F}}));
    ASSERT_TRUE(SimulateTap("cfgap/tap", {{"CFGAP_IDCODE", 0x4BA00477}, {"DEVICE_ID", 0x1}}));
    ASSERT_TRUE(SimulateTap("known/tap", {{"DEVICE_ID", vell2Revised}}));
    ASSERT_TRUE(SimulateTap("unknown/tap", {{"DEVICE_ID", 0x0ABCD001}}));
    ASSERT_TRUE(SimulateTap("tapsel_fails/tap", {{"TAPSEL_TAPID", 0x1}}));
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault("tapsel_fails/tap", kEmuTgtLinkFaultRegister, 0, "TAPSEL_TAPID", 5));
    ASSERT_TRUE(SimulateTap("device_id_fails/tap", {{"DEVICE_ID", EvxTrace::Corvane3::kVell1DeviceId}}));
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault("device_id_fails/tap", kEmuTgtLinkFaultRegister, 0, "DEVICE_ID", 5));
    ASSERT_TRUE(SimulateTap("no_id/tap", {{"STATUS", 1}}));
    ASSERT_TRUE(SimulateTap("fallback/second", {{"DEVICE_ID", EvxTrace::Corvane3::kVell1DeviceId}}));

    const struct {
        Board board;
        bool found;
        uint32_t id;
        std::string error;
    } cases[] = {
        {BoardWithTaps("router", {"first", "second"}, kRouterProcessorId), true, 0x2B80002F,
         "No target adapter exists for router/first"},
        {BoardWithTaps("cfgap", {"tap"}), true, 0x4BA00477, ""},
        {BoardWithTaps("known", {"tap"}), true, vell2Revised, ""},
        {BoardWithTaps("unknown", {"tap"}), true, EvxTrace::kUnknownDeviceId, ""},
        {BoardWithTaps("tapsel_fails", {"tap"}), false, 7, "Failed to read TAPSEL_TAPID"},
        {BoardWithTaps("device_id_fails", {"tap"}), false, 7, "Failed to read DEVICE_ID"},
        {BoardWithTaps("no_id", {"tap"}), false, 7, "Unable to determine type of TAP"},
        {BoardWithTaps("fallback", {"first", "second"}), true, EvxTrace::Corvane3::kVell1DeviceId,
         "No target adapter exists for fallback/first"},
        {BoardWithTaps("no_adapter", {"tap"}), false, 7, "No target adapter exists for no_adapter/tap"},
    };
    std::vector<Board> boards;
    for (const auto& row : cases) {
        boards.push_back(row.board);
    }
    EvxTrace::SessionWkbxml_t* session = Connect(boards);
    ASSERT_NE(session, nullptr);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.board.name);
        uint32_t id = 7;
        std::string error;
        EXPECT_EQ(session->GetDeviceId(row.board.name, id, error), row.found);
        EXPECT_EQ(id, row.id);
        EXPECT_EQ(error, row.error);
    }

    uint32_t id = 7;
    std::string error;
    EXPECT_FALSE(session->GetDeviceId("none", id, error));
    EXPECT_EQ(error, "Device not found");
}

TEST_F(LiveSession, TheIdIsReadFromTheTargetOnEveryCall)
{
    ASSERT_TRUE(SimulateTap("reread/tap", {{"TAPSEL_TAPID", 0x1}}));
    EvxTrace::SessionWkbxml_t* session = Connect({BoardWithTaps("reread", {"tap"})});
    ASSERT_NE(session, nullptr);
    uint32_t id = 0;
    std::string error;
    ASSERT_TRUE(session->GetDeviceId("reread", id, error));
    EXPECT_EQ(id, 0x1u);
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister("reread/tap", "TAPSEL_TAPID", 0x2));
    ASSERT_TRUE(session->GetDeviceId("reread", id, error));
    EXPECT_EQ(id, 0x2u);
}

TEST_F(LiveSession, ProbeSettingsAndCpusComeFromTheConfiguration)
{
    ASSERT_TRUE(SimulateTap("probe/tap", {{"TAPSEL_TAPID", 0x1}}));
    Board board = BoardWithTaps("probe", {"tap"});
    board.processors.push_back({"loose", kCoreProcessorId, ""});
    EvxTrace::SessionWkbxml_t* session = Connect({board});
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->GetDeviceName("probe/loose"), "probe");
    std::string driver = "unchanged", port = "unchanged", mode = "unchanged";
    EXPECT_TRUE(session->GetProbeConnection("probe", driver, port));
    EXPECT_TRUE(session->GetDebugInterface("probe", mode));
    EXPECT_EQ(mode, "JTAG");
    EXPECT_FALSE(session->GetProbeConnection("none", driver, port));
    EXPECT_TRUE(session->IsLive());
    EXPECT_EQ(session->GetSessionFile(), configuration_->File());
}

TEST(LiveSessionConnect, FailuresLeaveNoSession)
{
    const struct {
        const char* what;
        std::vector<Board> boards;
        bool removeFile;
        std::string error;
    } cases[] = {
        {"missing file", {BoardWithTaps("gone", {"tap"})}, true, "The connection file %s could not be opened"},
        {"board without processors", {Board{"empty", {}}}, false, "No processors found"},
        {"no boards", {}, false, "No processors found"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        TargetConfiguration configuration(row.boards);
        if (row.removeFile) {
            std::remove(configuration.File().c_str());
        }
        EvxTrace::SessionManagerImpl_t manager;
        std::string error;
        EXPECT_EQ(manager.ConnectToSession(error), nullptr);
        std::string expected = row.error;
        if (expected.find("%s") != std::string::npos) {
            expected.replace(expected.find("%s"), 2, configuration.File());
        }
        EXPECT_EQ(error, expected);
        EXPECT_FALSE(manager.HasLiveSession());
    }
}

TEST(LiveSessionConnect, AnUnreadableConfigurationIsNamedWithItsLineAndAGoodOneConnectsAfter)
{
    TargetConfiguration configuration({BoardWithTaps("again", {"tap"})});
    const std::string good = ConfigurationXml({BoardWithTaps("again", {"tap"})});
    QxTesting::WriteFile(configuration.File(),
                         "<configuration>\n  <board name='again' soc='vell9'/>\n</configuration>\n");
    EvxTrace::SessionManagerImpl_t manager;
    std::string error;
    EXPECT_EQ(manager.ConnectToSession(error), nullptr);
    EXPECT_EQ(error, "Setup Manager: Failure to load connection info: configuration \"" + configuration.File() +
                         "\": line 2: board \"again\" names an unknown SoC \"vell9\"");
    EXPECT_FALSE(manager.HasLiveSession());

    QxTesting::WriteFile(configuration.File(), good);
    ASSERT_TRUE(SimulateTap("again/tap", {{"TAPSEL_TAPID", 0x1234}}));
    EvxTrace::ISession_t* session = manager.ConnectToSession(error);
    EXPECT_NE(session, nullptr) << error;
    manager.DisconnectSession(session);
}

TEST(LiveSessionConnect, WithoutTheSetupManagerLibraryTheConnectFindsNoProcessors)
{
    // The library that this process has loaded stays loaded, so a new
    // process starts without it.
    QxTesting::InFreshProcess([] {
        TargetConfiguration configuration({BoardWithTaps("nolib", {"tap"})});
        configuration.Environment().Set(Platform::kUnloadableLibrariesVariable, "qx_evxt_setup_manager");
        EvxTrace::SessionManagerImpl_t manager;
        std::string error;
        QxTesting::ChildRequire(manager.ConnectToSession(error) == nullptr, "no session");
        QxTesting::ChildRequire(error == "No processors found", error);
    });
}

}  // namespace
