// The supported device of a live session over the test platform library
// qx_evxt_testsoc, which the platform database fixture names for its ids:
// how a device is built or falls back to a legacy device, the name mapping,
// the program files and sources that target events change, and the host
// objects over the platform's per-CPU objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EvxPropertyKit.h"
#include "ImageFetchTesting.h"
#include "SyncSetup.h"
#include "TargetOperationsHost.h"
#include "device_legacy.h"
#include "device_supported.h"
#include "session_manager_impl.h"
#include "session_testing/platform_database.h"
#include "session_testing/target_configuration.h"
#include "session_wkbxml.h"
#include "supported_device_fixture.h"
#include "test_soc_controls.h"

namespace {

using namespace SessionTesting;
using EvxTrace::DeviceSupported_t;
using ReferenceCounting::Held;
using TargetOperations::IOperation;
using TargetOperations::IOperationServer;

auto* const kDatabase =
    static_cast<PlatformDatabase*>(::testing::AddGlobalTestEnvironment(new PlatformDatabase()));

TEST_F(SupportedDevice, IsBuiltForAnIdThePlatformLibraryServesElseALegacyDeviceSaysWhy)
{
    const std::string failed = "Failed to create platform device support: ";
    const struct {
        const char* board;
        uint32_t id;
        bool supported;
        std::string error;  // a prefix of the error text
    } cases[] = {
        {"soc_a", kTestSocIdA, true, ""},
        {"soc_b", kTestSocIdB, true, ""},
        {"old", kUnsupportedId, false, failed + "Device OLD_SOC is not currently supported in platform architecutre"},
        {"unknown", 0x7E5700FF, false, failed + "Device 7e5700ff is not in platform database"},
        {"missing", kMissingLibraryId, false, failed + "Failed to load platform library : "},
        {"no_get_device", kNoGetDeviceId, false, failed + "Function GetDevice not found."},
        {"null_device", kNullDeviceId, false, failed + "Platform library function GetDevice returned a null pointer"},
        {"path", kPathPlatformId, false, failed + "Invalid platform name ../testsoc"},
    };
    std::vector<std::pair<std::string, uint32_t>> boards;
    for (const auto& row : cases) {
        boards.emplace_back(row.board, row.id);
    }
    boards.emplace_back("soc_a_again", kTestSocIdA);
    boards.emplace_back("unknown_again", 0x7E5700FF);
    EvxTrace::SessionWkbxml_t* session = Connect(boards);
    ASSERT_NE(session, nullptr);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.board);
        std::string error;
        EvxTrace::IDevice_t* device = session->GetDevice(row.board, error);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(dynamic_cast<DeviceSupported_t*>(device) != nullptr, row.supported);
        EXPECT_EQ(dynamic_cast<EvxTrace::DeviceLegacy_t*>(device) != nullptr, !row.supported);
        EXPECT_EQ(error.substr(0, row.error.size()), row.error) << error;
        EXPECT_EQ(device->GetDeviceId(), row.id);
    }

    // Ids are looked up once: the database is not asked again.
    ASSERT_EQ(std::remove(kDatabase->File().c_str()), 0);
    std::string error;
    EXPECT_NE(dynamic_cast<DeviceSupported_t*>(session->GetDevice("soc_a_again", error)), nullptr) << error;
    EvxTrace::IDevice_t* unknown = session->GetDevice("unknown_again", error);
    EXPECT_NE(dynamic_cast<EvxTrace::DeviceLegacy_t*>(unknown), nullptr);
    EXPECT_EQ(error, "Failed to create platform device support: ") << "the database is not asked for a reason again";
}

TEST_F(SupportedDevice, MapsNamesThroughTheRegisteredComponentsAndKeepsThePlatformsAnswers)
{
    DeviceSupported_t* device = Device();
    ASSERT_NE(device, nullptr);
    std::string name;
    device->GetLocalName("soc/cpu1", name);
    EXPECT_EQ(name, "ArmCore_1");
    device->GetGlobalName("ArmCore_1", name);
    EXPECT_EQ(name, "soc/cpu1");

    // A second name of the same core: the key that sorts last wins.
    device->RegisterGlobalComponent("soc/z_alias", "", kArmCoreId, 0, 0, 0);
    device->RegisterGlobalComponent("soc/a_alias", "", kArmCoreId, 0, 0, 0);
    device->GetGlobalName("ArmCore_0", name);
    EXPECT_EQ(name, "soc/z_alias");

    // A platform answer is kept and then names the component, an empty one
    // is not.
    device->GetLocalName("DspCluster/Q5x_0", name);
    EXPECT_EQ(name, "Q5x_0");
    device->GetGlobalName("Q5x_0", name);
    EXPECT_EQ(name, "DspCluster/Q5x_0");
    device->GetLocalName("nothing", name);
    EXPECT_EQ(name, "nothing");
    device->GetGlobalName("nothing", name);
    EXPECT_EQ(name, "");

    EvxTrace::CpuInfo_t info;
    std::string error;
    ASSERT_TRUE(device->GetCpuInfo("soc/cpu0", info, error)) << error;
    EXPECT_EQ(info.cpuId, 0xD03u);
}

TEST_F(SupportedDevice, AProgramLoadedOnTheAdaptersThreadBecomesTheCpusFileAndRestartsItsSource)
{
    DeviceSupported_t* device = Device();
    ASSERT_NE(device, nullptr);
    QxTesting::TemporaryFolder folder;
    const std::string first = folder / "first.out";
    const std::string second = folder / "second.out";
    QxTesting::WriteFile(first, "1");
    QxTesting::WriteFile(second, "2");

    device->SetProgramFile("soc/cpu0", first);
    std::string error;
    ASSERT_NE(device->GetProgramDataSource("soc/cpu0", error), nullptr) << error;
    EXPECT_EQ(ImageFetchTesting::LiveFileNames(), std::vector<std::string>{first});

    // A host thread reads while the events arrive.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            device->GetProgramFile("soc/cpu0");
        }
    });
    EXPECT_EQ(EmuTgtLinkTesting::FireProgramLoaded("soc/cpu0", second.c_str()), 1);
    EXPECT_EQ(EmuTgtLinkTesting::FireProgramLoaded("soc/cpu1", nullptr), 1);
    EXPECT_EQ(EmuTgtLinkTesting::FireProgramLoaded(nullptr, first.c_str()), 1);
    done = true;
    reader.join();

    EXPECT_EQ(device->GetProgramFile("soc/cpu0"), second);
    EXPECT_EQ(device->GetProgramFile("soc/cpu1"), "");
    EXPECT_EQ(ImageFetchTesting::LiveFileNames(), std::vector<std::string>{second}) << "reset, then the new file";
}

TEST_F(SupportedDevice, OperationServersAreNewForEachRequestAndListOnlyTheirOwnEnabledOperations)
{
    DeviceSupported_t* device = Device();
    ASSERT_NE(device, nullptr);
    std::string error;
    Held<IOperationServer> first(device->GetEvxOperationServer("soc/cpu0", error));
    Held<IOperationServer> second(device->GetEvxOperationServer("soc/cpu0", error));
    ASSERT_NE(first, nullptr) << error;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_STREQ(first->GetServerName(), "EVX");
    Held<IOperationServer> capture(device->GetCaptureOperationServer("soc/cpu0", error));
    ASSERT_NE(capture, nullptr);
    EXPECT_STREQ(capture->GetServerName(), "Trace");

    Held<IOperation> enabled(first->CreateOperation());
    Held<IOperation> refused(first->CreateOperation());
    Held<IOperation> disabled(first->CreateOperation());
    ASSERT_NE(enabled, nullptr);
    EXPECT_TRUE(enabled->Enable(true));
    EXPECT_TRUE(disabled->Enable(true));
    EXPECT_TRUE(disabled->Enable(false));
    TestSocTesting::Script("enable", "false");
    EXPECT_FALSE(refused->Enable(true));
    EXPECT_EQ(first->GetNumOperations(), 1u) << "only successful enables count";
    EXPECT_EQ(second->GetNumOperations(), 0u);
    IOperation* listed[1] = {};
    first->GetOperations(listed);
    EXPECT_EQ(listed[0], enabled.get());
    Held<IOperation> listedHeld(listed[0]);

    // The halting set is collected on request and reused while it is full.
    TestSocTesting::Script("caused_halt", "true");
    EXPECT_EQ(first->GetNumHaltingOperations(), 1u);
    TestSocTesting::Script("caused_halt", "false");
    IOperation* halting[1] = {};
    first->GetHaltingOperations(halting);
    EXPECT_EQ(halting[0], enabled.get());
    Held<IOperation> haltingHeld(halting[0]);
    EXPECT_EQ(first->GetNumHaltingOperations(), 0u);

    // The 32-bit precise address is the low half of the platform's.
    TestSocTesting::Script("precise_address", "0x123456789");
    uint32_t address = 0;
    EXPECT_TRUE(enabled->IsPrecisePCBreak(&address));
    EXPECT_EQ(address, 0x23456789u);

    // Once its server is gone an operation answers neutrally.
    const auto deletedBefore = TestSocTesting::Calls().size();
    first.reset();
    EXPECT_FALSE(enabled->Enable(true));
    EXPECT_EQ(enabled->GetNumProperties(), 0u);
    EXPECT_EQ(enabled->GetLastError(), nullptr);
    address = 7;
    EXPECT_FALSE(enabled->IsPrecisePCBreak(&address));
    EXPECT_EQ(address, 7u);
    EXPECT_EQ(enabled->Clone(), nullptr);
    EXPECT_GT(TestSocTesting::Calls().size(), deletedBefore) << "its platform operations went with the server";
    const auto callsBefore = TestSocTesting::Calls();
    enabled.reset();
    listedHeld.reset();
    haltingHeld.reset();
    EXPECT_EQ(TestSocTesting::Calls(), callsBefore) << "a detached operation deletes nothing";
}

TEST_F(SupportedDevice, ACpuWithoutPlatformObjectsGetsNoHostObjects)
{
    DeviceSupported_t* device = Device();
    ASSERT_NE(device, nullptr);
    TestSocTesting::Script("no_objects", "ArmCore_1");
    std::string error;
    EXPECT_EQ(device->GetEvxOperationServer("soc/cpu1", error), nullptr);
    EXPECT_EQ(error, "EVX not supported for soc/cpu1: Not Supported");
    EXPECT_EQ(device->GetCaptureOperationServer("soc/cpu1", error), nullptr);
    EXPECT_EQ(error, "Trace not supported for CPU soc/cpu1: Not Supported");
    EXPECT_EQ(device->GetSyncMode("soc/cpu1", error), nullptr);
    EXPECT_EQ(device->GetStepPastBp("soc/cpu1", error), nullptr);
    EXPECT_EQ(device->GetOperationServerDevice("soc/cpu0", 1, error), nullptr);
    EXPECT_EQ(error, "Requested interface is not an operation server");

    // A missing object is asked for again.
    TestSocTesting::Script("no_objects", "");
    Held<SyncSetup::ISyncMode> syncMode(device->GetSyncMode("soc/cpu1", error));
    EXPECT_NE(syncMode, nullptr);
}

TEST_F(SupportedDevice, ServersBuildTheKitsPropertiesByName)
{
    DeviceSupported_t* device = Device();
    ASSERT_NE(device, nullptr);
    std::string error;
    Held<IOperationServer> server(device->GetEvxOperationServer("soc/cpu0", error));
    ASSERT_NE(server, nullptr) << error;

    using Built = Held<TargetOperations::IAttachableProperty>;
    auto property = [](const Built& built) { return dynamic_cast<TargetOperations::IProperty*>(built.get()); };
    unsigned page = 0;
    Built location2(server->CreateLocationProperty2("Wide", 0x123456789ULL, 3));
    ASSERT_NE(location2, nullptr);
    EXPECT_EQ(Held<TargetOperations::ILocationProperty2>(CastILocation2(property(location2)))->GetValue(&page),
              0x123456789ULL);
    EXPECT_EQ(page, 3u);
    Built location(server->CreateLocationProperty("Narrow", 0x1234, 2));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(Held<TargetOperations::ILocationProperty>(CastILocation(property(location)))->GetValue(&page), 0x1234u);
    EXPECT_EQ(page, 2u);
    Built text(server->CreateStringProperty("Text", "value"));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(Held<TargetOperations::IStringProperty>(CastIString(property(text)))->GetValue(), "value");
    Built integer(server->CreateIntegerProperty("Count", 42));
    ASSERT_NE(integer, nullptr);
    EXPECT_EQ(Held<TargetOperations::IIntegerProperty>(CastIInteger(property(integer)))->GetValue(), 42u);
    Built flag(server->CreateBooleanProperty("Flag", true));
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(Held<TargetOperations::IBooleanProperty>(CastIBoolean(property(flag)))->GetValue());
    Built plain(server->CreateProperty("Group"));
    ASSERT_NE(plain, nullptr);
    for (const auto* built : {&location2, &location, &text, &integer, &flag, &plain}) {
        EXPECT_NE(property(*built), nullptr);
    }
    EXPECT_STREQ(property(plain)->GetName(), "Group");
}

TEST_F(SupportedDevice, SyncModeAndStepTextsAreNullOnSuccessAndShareOneBuffer)
{
    DeviceSupported_t* device = Device();
    ASSERT_NE(device, nullptr);
    std::string error;
    Held<SyncSetup::ISyncMode> first(device->GetSyncMode("soc/cpu0", error));
    Held<SyncSetup::ISyncMode> second(device->GetSyncMode("soc/cpu1", error));
    Held<SyncSetup::IStepPastBp> step(device->GetStepPastBp("soc/cpu0", error));
    ASSERT_NE(first, nullptr) << error;
    ASSERT_NE(second, nullptr);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(first->SetSyncRun(), nullptr);
    EXPECT_EQ(first->GetNumSyncGroups(), 4u);
    EXPECT_EQ(step->BeginStepPastBp(), nullptr);

    TestSocTesting::Script("sync_text", "first failure");
    const char* text = first->ClearSyncRun();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "first failure");
    TestSocTesting::Script("sync_text", "second");
    EXPECT_STREQ(second->SetSyncHalt(true, 1), "second");
    EXPECT_STREQ(text, "second") << "one buffer a thread: the first text ends with the next";

    auto* global = dynamic_cast<SyncSetup::ISyncMode2*>(first.get());
    ASSERT_NE(global, nullptr);
    TestSocTesting::Script("sync_text", "");
    EXPECT_EQ(global->SetGlobalBreakpoint(2), nullptr);
    EXPECT_THAT(TestSocTesting::Calls(),
                ::testing::IsSupersetOf({"sync ArmCore_0 ConfigureSyncRun", "sync ArmCore_0 DeconfigureSyncRun",
                                         "sync ArmCore_1 SetSyncHalt 1 1", "sync ArmCore_0 ConfigureSyncRunRoutes 1",
                                         "step ArmCore_0 PrepareStepPastBp"}));
}

// Two hosts' threads: an answer lasts until its own thread's next call,
// whatever the other thread asks meanwhile. ThreadSanitizer checks the
// concurrent part.
TEST_F(SupportedDevice, SyncModeAndStepTextsAreEachThreadsOwn)
{
    DeviceSupported_t* device = Device();
    ASSERT_NE(device, nullptr);
    std::string error;
    Held<SyncSetup::ISyncMode> first(device->GetSyncMode("soc/cpu0", error));
    Held<SyncSetup::ISyncMode> second(device->GetSyncMode("soc/cpu1", error));
    Held<SyncSetup::IStepPastBp> step(device->GetStepPastBp("soc/cpu1", error));
    ASSERT_NE(first, nullptr) << error;
    ASSERT_NE(second, nullptr);
    ASSERT_NE(step, nullptr);

    TestSocTesting::Script("sync_text", "first host's failure");
    const char* text = first->ClearSyncRun();
    ASSERT_NE(text, nullptr);
    TestSocTesting::Script("sync_text", "");
    TestSocTesting::Script("step_text", "second host's failure");
    std::thread([&] {
        EXPECT_STREQ(step->BeginStepPastBp(), "second host's failure");
        EXPECT_EQ(second->SetSyncHalt(true, 1), nullptr);
    }).join();
    EXPECT_STREQ(text, "first host's failure");

    TestSocTesting::Script("sync_text", "busy");
    std::atomic<int> wrongTexts{0};
    const auto host = [&wrongTexts](SyncSetup::ISyncMode* mode) {
        for (int call = 0; call < 200; ++call) {
            const char* answer = mode->SetSyncRun();
            if (answer == nullptr || std::string(answer) != "busy") {
                ++wrongTexts;
            }
        }
    };
    std::thread firstHost(host, first.get());
    std::thread secondHost(host, second.get());
    firstHost.join();
    secondHost.join();
    EXPECT_EQ(wrongTexts.load(), 0);
}

TEST_F(SupportedDevice, HostObjectsKeepTheSessionAfterTheManagersDisconnect)
{
    DeviceSupported_t* device = Device();
    ASSERT_NE(device, nullptr);
    std::string error;
    Held<IOperationServer> server(device->GetEvxOperationServer("soc/cpu0", error));
    Held<SyncSetup::ISyncMode> syncMode(device->GetSyncMode("soc/cpu0", error));
    Held<SyncSetup::IStepPastBp> step(device->GetStepPastBp("soc/cpu0", error));
    ASSERT_NE(server, nullptr) << error;
    manager_.DisconnectSession(session_);
    session_ = nullptr;

    EXPECT_TRUE(manager_.HasLiveSession());
    Held<IOperation> operation(server->CreateOperation());
    EXPECT_NE(operation, nullptr) << "the device is still there";
    server.reset();
    syncMode.reset();
    EXPECT_TRUE(manager_.HasLiveSession());
    step.reset();
    EXPECT_FALSE(manager_.HasLiveSession()) << "the last object ended the session";
}

}  // namespace
