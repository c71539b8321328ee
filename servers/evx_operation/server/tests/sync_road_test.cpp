// Sync run end to end, as the debugger host meets it: EVXOperationServer
// loaded by name over the simulated vell2 (EmuTgtLink), the installed CPU
// roles and CPU databases, and the device data of data/sync_road_devices.txt.
// The first Arm core is the first SMP partner, through which the cross-trigger
// units are written; the second is served, takes part as "CORE_A" and asks
// for sync mode and sync run, or runs a cross-trigger job of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "evx_host_testing/host_edit.h"
#include "evx_host_testing/vell2_target.h"
#include "evx_property_kit_testing/kit_test.h"
#include "LumenTesting.h"
#include "SyncSetup.h"
#include "TargetOperationsHost.h"
#include "host_testing/test_target.h"
#include "platform/environment.h"
#include "platform/held_library.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using EvxHostTesting::Vell2Target;
using HostTesting::TestTarget;
using ReferenceCounting::Held;
using TargetOperations::IOperationServer;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Texts = std::vector<std::string>;
using TargetOperations::IOperation6;
using TargetOperations::IProperty;

using GetOperationServerFunction = IOperationServer* (*)(TargetOperations::IHostTarget*, std::uint32_t,
                                                         void (*)(std::uint32_t, TargetOperations::IHostTarget*));

// The processors by their names in the SoC and as the host names them.
constexpr const char* kPartnerProcessor = "Armv8a_0";
constexpr const char* kServedProcessor = "Armv8a_1";
constexpr const char* kPartner = "vell2/Armv8a_0";
constexpr const char* kServed = "vell2/Armv8a_1";

// The processor's memory writes in its access log, "page:address=value".
Texts Writes(const char* processor)
{
    Texts writes;
    for (const std::string& line : EmuTgtLinkTesting::AccessLogLines(processor)) {
        if (line.rfind("WriteMemory", 0) == 0) {
            writes.push_back(line);
        }
    }
    return writes;
}

// The sync road's device data under a fresh user profile, lumen reset; the
// installed CPU databases unless a test names its own.
void UseSyncRoad(QxTesting::ScopedEnvironment& environment, const QxTesting::TemporaryFolder& profile)
{
    environment.Set("USERPROFILE", profile.Path().string());
    environment.Set("QX_TRACE_LOGGING", "1");
    environment.Set("CHIPIDLOOKUP_DATABASE", EVX_SYNC_ROAD_DEVICE_DATA);
    for (const char* name : {"QX_TRACE_DEBUGCLIENT_PID", "QX_TRACE_LOGGING_DIR", "QX_TRACE_DATA_DIR",
                             "QX_TRACE_SETTINGS_DIR", "LUMEN_XMLDB", "QX_EVX_CPU_ROLES"}) {
        Platform::UnsetEnvironmentVariable(name);
    }
    LumenTest_Reset();
}

TEST(SyncRoad, SyncModeAndSyncRunProgramTheUnitsThroughTheFirstPartnerAlone)
{
    const QxTesting::TemporaryFolder profile;
    QxTesting::ScopedEnvironment environment;
    UseSyncRoad(environment, profile);
    const unsigned liveBefore = EvxPropertyKitTest_LiveObjects();
    {
        const Platform::HeldLibrary library("EVXOperationServer", "EVXOperationServer");
        const auto getOperationServer = library.Bind<GetOperationServerFunction>("GetOperationServer");
        const std::unique_ptr<TestTarget> partner = Vell2Target(kPartnerProcessor, 410000, 30);
        const std::unique_ptr<TestTarget> served = Vell2Target(kServedProcessor, 411000, 31);
        EXPECT_EQ(getOperationServer(partner.get(), 1, &TestTarget::Released), nullptr)
            << "the first partner is only remembered";
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kPartner));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kServed));
        Held<IOperationServer> server(getOperationServer(served.get(), 2, &TestTarget::Released));
        ASSERT_TRUE(server);
        Held<SyncSetup::ISyncMode2> sync(
            static_cast<SyncSetup::ISyncMode2*>(server->QueryInterface(ReferenceCounting::ClassID_ISyncMode2)));
        ASSERT_TRUE(sync);

        EXPECT_EQ(sync->SetGlobalBreakpoint(1), nullptr);
        EXPECT_THAT(Writes(kPartner), IsEmpty()) << "sync mode writes nothing";
        EXPECT_EQ(sync->QuerySyncText(), nullptr);

        const Texts writes = Writes(kPartner);
        for (const char* expected : {"page=0 address=0x80010fb0 length=4 data=0xc5acce55",
                                     "page=0 address=0x80010008 length=4 data=0x1",
                                     "page=2 address=0x80011010 length=4 data=0xff",
                                     "page=0 address=0x80010028 length=4 data=0x8",
                                     "page=2 address=0x800110b4 length=4 data=0x8",
                                     "page=0 address=0x80010000 length=4 data=0x1",
                                     "page=2 address=0x80011000 length=4 data=0x1"}) {
            EXPECT_THAT(writes, Contains(HasSubstr(expected)));
        }
        EXPECT_THAT(Writes(kServed), IsEmpty()) << "the served core's own memory is not touched";

        const std::filesystem::path registerLog = profile.Path() / ".QX-trace" / "STM_LOG.txt";
        const std::string text = QxTesting::ReadFile(registerLog);
        EXPECT_EQ(text.rfind("Enable Cross Trigger write start:\n", 0), 0u) << text;
        EXPECT_THAT(text, HasSubstr("Reg CTI_1_CTIOUTEN5, Address= 0x800110b4, Data= 0x00000008"));
        EXPECT_THAT(text, ::testing::EndsWith("Disable Cross Trigger write end:\n"));
    }
    // The last server gave the shared sub-operations back; the kit's own
    // properties go with its reset.
    EvxPropertyKitTest_Reset();
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveBefore) << "nothing of the kit left alive";
    LumenTest_Reset();
}

void SetText(IProperty* tree, const char* name, const char* text)
{
    const Held<TargetOperations::IStringProperty> property(
        CastIString(EvxPropertyKitTesting::FindNamed(tree, name)));
    ASSERT_TRUE(property) << name;
    EXPECT_TRUE(property->SetValue(text));
}

// A cross-trigger job of the served core, over the test's CPU database whose
// system-trace job offers the device's function "Cross Trigger": its unit
// route reaches the units through the first partner, as the sync run does.
TEST(SyncRoad, ACrossTriggerJobWritesItsUnitRouteThroughTheFirstPartner)
{
    const QxTesting::TemporaryFolder profile;
    QxTesting::ScopedEnvironment environment;
    UseSyncRoad(environment, profile);
    environment.Set("LUMEN_XMLDB", EVX_SYNC_ROAD_CPU_DATABASES);
    const unsigned liveBefore = EvxPropertyKitTest_LiveObjects();
    {
        const Platform::HeldLibrary library("EVXOperationServer", "EVXOperationServer");
        const auto getOperationServer = library.Bind<GetOperationServerFunction>("GetOperationServer");
        const std::unique_ptr<TestTarget> partner = Vell2Target(kPartnerProcessor, 410000, 30);
        const std::unique_ptr<TestTarget> served = Vell2Target(kServedProcessor, 411000, 31);
        EXPECT_EQ(getOperationServer(partner.get(), 1, &TestTarget::Released), nullptr);
        Held<IOperationServer> server(getOperationServer(served.get(), 2, &TestTarget::Released));
        ASSERT_TRUE(server);
        const Held<IOperation6> job = EvxHostTesting::NewOperation(*server);
        ASSERT_TRUE(job);
        EvxHostTesting::EditCopy(*job, [](IProperty* tree) { SetText(tree, "Type", "System Trace"); });
        EvxHostTesting::EditCopy(*job, [](IProperty* tree) { SetText(tree, "Channel 2", "Unit Routes"); });
        EvxHostTesting::EditCopy(*job, [](IProperty* tree) {
            const Held<TargetOperations::IBooleanProperty> route(
                CastIBoolean(EvxPropertyKitTesting::FindNamed(tree, "Unit 2 In 3 Out 0")));
            ASSERT_TRUE(route);
            EXPECT_TRUE(route->SetValue(true));
        });
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kPartner));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kServed));

        ASSERT_TRUE(job->Enable(true)) << job->GetLastError(nullptr);
        const Texts writes = Writes(kPartner);
        for (const char* expected : {"page=2 address=0x8001102c length=4 data=0x4",
                                     "page=2 address=0x800110a0 length=4 data=0x4",
                                     "page=2 address=0x80011000 length=4 data=0x1"}) {
            EXPECT_THAT(writes, Contains(HasSubstr(expected))) << "channel 2: input 3 and output 0 of unit 2";
        }
        EXPECT_THAT(writes, Not(Contains(HasSubstr("address=0x80010000 length=4 data=0x1"))))
            << "the first unit has no gate";
        EXPECT_THAT(Writes(kServed), IsEmpty());

        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kPartner));
        ASSERT_TRUE(job->Enable(false)) << job->GetLastError(nullptr);
        EXPECT_THAT(Writes(kPartner), Contains(HasSubstr("page=2 address=0x80011000 length=4 data=0x0")));
        EXPECT_THAT(Writes(kPartner), Not(Contains(HasSubstr("address=0x800110a0"))))
            << "a disable keeps the gates";
    }
    EvxPropertyKitTest_Reset();
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveBefore) << "nothing of the kit left alive";
    LumenTest_Reset();
}

}  // namespace
