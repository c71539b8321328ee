// The host opens the live session: it loads qx_evxt_session by name, binds
// EVXT_GetSessionManager and lists the devices of a two-board target
// configuration with the ids their TAPs report, and drives an operation of a
// CPU whose device the test platform library serves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReferenceCounting.h"
#include "TargetOperationsHost.h"
#include "platform/dynamic_library.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/platform_database.h"
#include "session_testing/target_configuration.h"

namespace {

using namespace SessionTesting;

const auto* const kDatabase = ::testing::AddGlobalTestEnvironment(new PlatformDatabase());

EvxTrace::ISessionManager_t* BindSessionManager()
{
    Platform::LibraryHandle library = Platform::OpenLibrary("qx_evxt_session");
    const auto getSessionManager =
        reinterpret_cast<EvxTrace::EVXT_GetSessionManager_t>(Platform::FindSymbol(library, "EVXT_GetSessionManager"));
    return getSessionManager != nullptr ? getSessionManager() : nullptr;
}

TEST(HostSession, ListsTheDevicesOfTheLiveSessionWithTheirIds)
{
    ASSERT_TRUE(SimulateTap("main_board/jtag_router", {{"TAPSEL_TAPID", 0x2B80002F}}));
    ASSERT_TRUE(SimulateTap("aux_board/soc_tap", {{"DEVICE_ID", 0x0C302001}}));
    TargetConfiguration configuration({BoardWithTaps("main_board", {"jtag_router"}, kRouterProcessorId),
                                       BoardWithTaps("aux_board", {"soc_tap"})});

    Platform::LibraryHandle library = Platform::OpenLibrary("qx_evxt_session");
    ASSERT_NE(library, nullptr) << Platform::LastLibraryErrorText();
    const auto getSessionManager =
        reinterpret_cast<EvxTrace::EVXT_GetSessionManager_t>(Platform::FindSymbol(library, "EVXT_GetSessionManager"));
    ASSERT_NE(getSessionManager, nullptr);
    EvxTrace::ISessionManager_t* manager = getSessionManager();
    ASSERT_NE(manager, nullptr);

    std::string error;
    EvxTrace::ISession_t* session = manager->ConnectToSession(error);
    ASSERT_NE(session, nullptr) << error;
    ASSERT_EQ(session->GetNumDevices(), 2);
    EvxTrace::IDevice_t* devices[2] = {};
    session->GetDevices(devices, 2);
    std::vector<std::pair<std::string, uint32_t>> listed;
    for (EvxTrace::IDevice_t* device : devices) {
        ASSERT_NE(device, nullptr);
        listed.emplace_back(device->GetName(), device->GetDeviceId());
    }
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, uint32_t>>{{"aux_board", 0x0C302001},
                                                                     {"main_board", 0x2B80002F}}));
    EXPECT_EQ(session->GetDeviceForCpu("main_board/jtag_router_core", error), devices[1]);

    manager->DisconnectSession(session);
    EXPECT_FALSE(manager->HasLiveSession());
}

TEST(HostSession, EnablesAnOperationOnACpuOfASupportedDevice)
{
    constexpr uint32_t kArmCoreId = 0x41000400;
    ASSERT_TRUE(SimulateTap("soc/tap", {{"TAPSEL_TAPID", kTestSocIdA}}));
    ASSERT_TRUE(SimulateTap("other/tap", {{"TAPSEL_TAPID", 0x12345678}}));
    TargetConfiguration configuration(
        {Board{"soc", {{"tap", kTapProcessorId, ""}, {"cpu0", kArmCoreId, "tap"}}}, BoardWithTaps("other", {"tap"})});
    EvxTrace::ISessionManager_t* manager = BindSessionManager();
    ASSERT_NE(manager, nullptr);
    std::string error;
    EvxTrace::ISession_t* session = manager->ConnectToSession(error);
    ASSERT_NE(session, nullptr) << error;

    {
        ReferenceCounting::Held<TargetOperations::IOperationServer> server(
            session->GetEvxOperationServer("soc/cpu0", error));
        ASSERT_NE(server, nullptr) << error;
        ReferenceCounting::Held<TargetOperations::IOperation> operation(server->CreateOperation());
        ASSERT_NE(operation, nullptr);
        EXPECT_TRUE(operation->Enable(true));
        ASSERT_EQ(server->GetNumOperations(), 1u);
        TargetOperations::IOperation* listed[1] = {};
        server->GetOperations(listed);
        EXPECT_EQ(listed[0], operation.get());
        listed[0]->Release();
    }

    EvxTrace::IDevice_t* other = session->GetDevice("other", error);
    ASSERT_NE(other, nullptr) << error;
    EXPECT_EQ(other->GetName(), "other");
    EXPECT_EQ(other->GetDeviceId(), 0x12345678u);
    EXPECT_EQ(session->GetEvxOperationServer("other/tap_core", error), nullptr) << "an unknown id serves nothing";

    manager->DisconnectSession(session);
    EXPECT_FALSE(manager->HasLiveSession());
}

}  // namespace
