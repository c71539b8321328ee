// A server's life: the cross-triggering groups and CPU ids its constructor
// reads, its interfaces, the system-profiling SoC's use cases, and what the
// last server to go gives back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "config_manager_testing/config_manager_library.h"
#include "cpu_descriptor.h"
#include "platform/dynamic_library.h"
#include "qx_testing/temporary_folder.h"
#include "server_fixture.h"
#include "systrace_device_config_manager.h"

namespace {

using namespace EvxServerTesting;
using TargetOperations::ChannelGroupRecord;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// "group: channel channel".
Texts Groups(const std::vector<ChannelGroupRecord>& records)
{
    // Each record becomes one comparable text: group 1 with channels 1 and 2 gives "1: 1 2", and
    // group 2 without channels gives "2:".
    Texts texts;
    for (const ChannelGroupRecord& record : records) {
        std::string text = std::to_string(record.group) + ":";
        for (std::int32_t channel : record.channels) {
            text += " " + std::to_string(channel);
        }
        texts.push_back(text);
    }
    return texts;
}

using ServerLifecycle = ServerTest;

TEST_F(ServerLifecycle, TheConstructorReadsTheCrossTriggeringModule)
{
    // Two kinds of nothing are told apart here. A target that has an identification object but no
    // module found gets one group 0 without channels in each list, shown as "0:", while a target
    // without the object gets empty lists.
    const struct {
        const char* what;
        std::optional<std::string> device;  // none: no identification object
        Texts globalBreakpointGroups;
        Texts syncGroups;
        const char* smpCpuName;
        std::uint32_t globalBreakpointCpuId;
        std::uint32_t syncCpuId;
    } rows[] = {
        {"XTRIG module", std::string("Soc/Xtrig"), {"1: 1 2", "2:", "3:"}, {"4: 3 4", "5: 0", "6:"}, "XTRIG", 0x1a,
         0x2b},
        {"the device's module extension", std::string("Soc/Cluster"), {"7: 0 1 2"}, {"8: 9"}, "", 0, 0},
        {"no module", std::string("Soc/NoModule"), {"0:"}, {"0:"}, "", 0, 0},
        {"no device", std::string("Soc/Unknown"), {"0:"}, {"0:"}, "", 0, 0},
        {"no identification object", std::nullopt, {}, {}, "", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Target and server are made afresh for each row, and the server, declared later, is
        // released before its target.
        TestTarget target(row.device, 1000);
        Held<IOperationServer> face = Create(target);
        ASSERT_TRUE(face);
        const OperationServer& server = Server(face);
        EXPECT_EQ(Groups(server.GlobalBreakpointGroups()), row.globalBreakpointGroups);
        EXPECT_EQ(Groups(server.SyncGroups()), row.syncGroups);
        EXPECT_EQ(server.SmpCpuName(), row.smpCpuName);
        EXPECT_EQ(server.GlobalBreakpointCpuId(), row.globalBreakpointCpuId);
        EXPECT_EQ(server.SyncCpuId(), row.syncCpuId);
    }
}

TEST_F(ServerLifecycle, WithoutTheDeviceIdentifierEachListHoldsOneEmptyGroup)
{
    // The same device gives three groups in each list when the identifier loads. The variable has
    // to be set before Create, since the constructor does the lookup.
    environment_.Set(Platform::kUnloadableLibrariesVariable, "ChipIdLookup");
    TestTarget target(std::string("Soc/Xtrig"), 1000);
    Held<IOperationServer> face = Create(target);
    ASSERT_TRUE(face);
    EXPECT_THAT(Groups(Server(face).GlobalBreakpointGroups()), ElementsAre("0:"));
    EXPECT_THAT(Groups(Server(face).SyncGroups()), ElementsAre("0:"));
}

TEST_F(ServerLifecycle, TheCoreKindComesFromTheRawCpuIdsBlock)
{
    // The device name is the same in every row, so only the CPU id can make the difference: 64000
    // gives kind 1, 65000 gives kind 2, and 1000 gives 0.
    const std::pair<std::uint32_t, std::int32_t> rows[] = {{64000, 1}, {65000, 2}, {1000, 0}};
    for (const auto& [cpuId, kind] : rows) {
        SCOPED_TRACE(cpuId);
        TestTarget target(std::string("Soc/Other"), cpuId);
        Held<IOperationServer> face = Create(target);
        ASSERT_TRUE(face);
        EXPECT_EQ(Server(face).CoreKind(), kind);
    }
}

TEST_F(ServerLifecycle, TheServerAnswersItsInterfacesAndTheGroupSlots)
{
    TestTarget target(std::string("Soc/Xtrig"), 1000);
    Held<IOperationServer> face = Create(target);
    ASSERT_TRUE(face);
    OperationServer& server = Server(face);
    // The server has several base interfaces, each possibly at its own address, so the expected
    // pointer is cast to the exact interface before it becomes a void pointer. Ids 11 and 17 share
    // one face, as do 12 and 16; unknown ids give null.
    const struct {
        int id;
        void* face;
    } rows[] = {
        {3, static_cast<IOperationServer*>(&server)},
        {7, static_cast<ReferenceCounting::IReferenceCount*>(&server)},
        {11, static_cast<SyncSetup::IStepPastBp*>(&server)},
        {17, static_cast<SyncSetup::IStepPastBp*>(&server)},
        {12, static_cast<SyncSetup::ISyncMode*>(&server)},
        {16, static_cast<SyncSetup::ISyncMode*>(&server)},
        {18, static_cast<SyncSetup::ISyncMode2*>(&server)},
        {1, nullptr},
        {8, nullptr},
        {19, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(server.QueryInterface(static_cast<ReferenceCounting::_ClassID>(row.id)), row.face);
        // A successful query adds a reference, taking the count from 1 to 2, and the caller must
        // release it. A null answer adds none, which the check after the loop confirms with a
        // count of 1.
        if (row.face != nullptr) {
            EXPECT_EQ(EvxPropertyKitTesting::References(&server), 2u);
            server.Release();
        }
    }
    EXPECT_EQ(EvxPropertyKitTesting::References(&server), 1u);

    // GetSyncGroup numbers the global breakpoint groups (1, 2, 3) and GetSyncRunGroup the sync
    // groups (4, 5, 6), despite the names. Index 1 of the latter is therefore 5, and index 3 is
    // past the end of both and gives 0xFFFFFFFF.
    auto* sync = static_cast<SyncSetup::ISyncMode2*>(&server);
    EXPECT_EQ(sync->GetNumSyncGroups(), 3u);
    EXPECT_EQ(sync->GetSyncGroup(0), 1u);
    EXPECT_EQ(sync->GetSyncGroup(2), 3u);
    EXPECT_EQ(sync->GetSyncGroup(3), 0xFFFFFFFFu);
    EXPECT_EQ(server.GetNumSyncRunGroups(), 3u);
    EXPECT_EQ(server.GetSyncRunGroup(1), 5u);
    EXPECT_EQ(server.GetSyncRunGroup(3), 0xFFFFFFFFu);
    // The XTRIG form over a database without a "Global Breakpoint" template:
    // no global breakpoint is set, and there is nothing to run or step.
    for (const char* text : {sync->SetSyncHalt(true, 1), sync->SetSyncRun(), sync->QuerySyncText(),
                             sync->ClearSyncRun(), sync->SetGlobalBreakpoint(1), server.BeginStepPastBp(),
                             server.EndStepPastBp()}) {
        // The calls in the braced list run from left to right before the loop starts. Null means
        // that the call has no message to report.
        EXPECT_EQ(text, nullptr);
    }
    EXPECT_EQ(server.GlobalBreakpointJob(), -1);
    EXPECT_FALSE(sync->QuerySyncFlag());
    EXPECT_EQ(face->GetNumOperations(), 0u);
    EXPECT_EQ(face->GetNumHaltingOperations(), 0u);
}

TEST_F(ServerLifecycle, TheLastServerToGoGivesTheProcessWideStateBack)
{
    // This is a reference to state shared by every server in the process, so the checks below see
    // each change without fetching it again.
    TargetOperations::SetupState& state = TargetOperations::ServerSetupState();
    TestTarget partner(std::string("Soc/Smp_1"), 3211);
    TestTarget systemProfiling(std::string("Soc/SystemProfiling"), 8800);
    TestTarget dsp(std::string("Soc/Xtrig"), 1000);
    // The SMP partner gets no server, yet it is remembered in firstSmpPartner and so must be
    // forgotten with the rest at the end.
    ASSERT_FALSE(Create(partner));
    Held<IOperationServer> first = Create(systemProfiling, 1);
    Held<IOperationServer> second = Create(dsp, 2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(state.liveServers, 2u);
    // The slot is filled by hand so that there is an entry for the last server to clear.
    state.sqsetDriverTargets[19] = &dsp;
    const std::size_t functions = state.functionTable.size();
    ASSERT_NE(functions, 0u) << "the built-in functions";
    ASSERT_NE(state.chipIdLookup, nullptr);
    // Calls made while the servers were created are dropped, so the next list holds only what
    // releasing the first server causes.
    EvxPropertyKitTest_ClearCalls();

    // With another server alive, the first one gives back only what is its own: its cookie and its
    // property database. All the shared entries checked below have to survive, because the second
    // server may still use them.
    first.reset();
    EXPECT_THAT(systemProfiling.ReleasedCookies(), ElementsAre(1u));
    EXPECT_THAT(KitCalls(), ElementsAre(::testing::StartsWith("ReleasePropertyDB(")));
    EXPECT_EQ(state.firstSmpPartner, &partner);
    EXPECT_EQ(state.systemProfilingTarget, &systemProfiling);
    EXPECT_EQ(state.sqsetDriverTargets[19], &dsp);
    EXPECT_EQ(state.functionTable.size(), functions);
    EXPECT_THAT(ChipIdLookupCalls(), Not(Contains("TmpDestroyChipIdLookup")));

    // Now the live count falls from 1 to 0, and the shared targets, function table and chip id
    // lookup go with it.
    second.reset();
    EXPECT_THAT(dsp.ReleasedCookies(), ElementsAre(2u));
    EXPECT_EQ(state.liveServers, 0u);
    EXPECT_EQ(state.firstSmpPartner, nullptr);
    EXPECT_EQ(state.systemProfilingTarget, nullptr);
    EXPECT_EQ(state.sqsetDriverTargets[19], nullptr);
    EXPECT_THAT(state.functionTable, IsEmpty());
    EXPECT_EQ(state.chipIdLookup, nullptr);
    EXPECT_FALSE(state.chipIdLookupDll.IsLoaded());
    const Texts calls = ChipIdLookupCalls();
    // The calls were not cleared in between, so a count of one covers both releases: the lookup
    // object is destroyed once, by the last server.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "TmpDestroyChipIdLookup"), 1);

    // The next server loads the identifier again.
    Held<IOperationServer> later = Create(dsp, 3);
    ASSERT_TRUE(later);
    EXPECT_NE(state.chipIdLookup, nullptr);
}

TEST_F(ServerLifecycle, ASystemProfilingTargetCompletesEveryLaterDatabase)
{
    const QxTesting::TraceLogCapture log;
    TargetOperations::SetupState& state = TargetOperations::ServerSetupState();
    TestTarget systemProfiling(std::string("Soc/SystemProfiling"), 8800);
    TestTarget dsp(std::string("Soc/Xtrig"), 1000);
    // This server must stay held to the end. If it went, each row's server would be the last one
    // when released and would clear the remembered system-profiling target that the rows depend
    // on.
    Held<IOperationServer> first = Create(systemProfiling);
    ASSERT_TRUE(first);
    EXPECT_THAT(KitCalls(), Contains(::testing::StartsWith("AttachPropertyDB(OCPType_Pike.xml, ")))
        << "the root of the built-in functions";

    // The attached file is taken from the root function's record. Without such a record, or when
    // its file name is empty, the name falls back to OCPType_9100.xml.
    const struct {
        const char* what;
        TargetOperations::FunctionRecord record;
        const char* file;
    } rows[] = {
        {"the root function's file", {TargetOperations::kFunctionRoot, "OCPType_test.xml", "Functions", "", 0},
         "OCPType_test.xml"},
        {"no root function", {0x80000001, "EVX_PropertyOCP.xml", "OCP Event Detection", "", 0}, "OCPType_9100.xml"},
        {"a root function without a file", {TargetOperations::kFunctionRoot, "", "Functions", "", 0},
         "OCPType_9100.xml"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The table is shared and the first server has already filled it with the built-in
        // functions, so it is replaced outright for each row.
        state.functionTable = {row.record};
        EvxPropertyKitTest_ClearCalls();
        Held<IOperationServer> later = Create(dsp);
        ASSERT_TRUE(later);
        const Texts calls = KitCalls();
        // Making a server takes two kit calls here and the attachment is the second. The check is
        // fatal because the next line indexes the list.
        ASSERT_EQ(calls.size(), 2u) << ::testing::PrintToString(calls);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the call begins with this text.
        EXPECT_EQ(calls[1].rfind(std::string("AttachPropertyDB(") + row.file + ", ", 0), 0u) << calls[1];
    }

    // A failed attachment costs the server the extra properties but not its life: the error is
    // caught and logged, and Create still returns a server.
    EvxPropertyKitTest_ThrowNext("AttachPropertyDB", "refused");
    Held<IOperationServer> attachFailed = Create(dsp);
    EXPECT_TRUE(attachFailed) << "made all the same";
    EXPECT_THAT(LogRecords(log), Contains("EVXOperationServer: Failed to attach OCP properties to properties database"));
}

// A settings file of the system-profiling CPU holding a bus-watch and a
// statistics use case, written and read back by the configuration manager's
// own library.
class SystemTraceUseCases : public ServerTest {
protected:
    static constexpr const char* kCpu = "Soc/SystemProfiling";

    void SetUp() override
    {
        ServerTest::SetUp();
        // The library publishes the profile's folders on its first call; the
        // test's folder is named after that.
        library_.Destroy(Manager());
        // From here on, managers read and write the test's own folder, so the settings file is
        // private to each test.
        environment_.Set("QX_TRACE_SETTINGS_DIR", settings_.Path().string());
        Qx::Kel::Trace::SystraceDeviceConfigManager* manager = Manager();
        BWUsecaseInfo* busWatch = manager->GetBusWatchUsecases()->GetTemplate();
        busWatch->SetName("BWT_0");
        manager->GetBusWatchUsecases()->Add(busWatch);
        UsecaseInfo* statistics = manager->GetStatisticsUsecases()->GetTemplate();
        statistics->SetName("SC_0");
        manager->GetStatisticsUsecases()->Add(statistics);
        // The use cases exist only in this manager until they are saved; the counts read later
        // come from other manager objects.
        manager->SaveLiveConfiguration();
        library_.Destroy(manager);
        // This guards the tests themselves: if the file had never held the two use cases, finding
        // none after a server is made would prove nothing.
        ASSERT_EQ(UseCases(), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
    }

    // The bus-watch and statistics use cases the file holds.
    std::pair<std::uint32_t, std::uint32_t> UseCases()
    {
        // A new manager is created for each reading, so the counts reflect what the file holds and
        // not what an earlier manager had in memory.
        Qx::Kel::Trace::SystraceDeviceConfigManager* manager = Manager();
        const std::pair<std::uint32_t, std::uint32_t> counts{manager->GetBusWatchUsecases()->GetCount(),
                                                             manager->GetStatisticsUsecases()->GetCount()};
        library_.Destroy(manager);
        return counts;
    }

    // Each call creates another manager for the same CPU name, and the caller has to hand it back
    // through library_.Destroy.
    Qx::Kel::Trace::SystraceDeviceConfigManager* Manager()
    {
        return dynamic_cast<Qx::Kel::Trace::SystraceDeviceConfigManager*>(library_.Create(&cpu_.name));
    }

    QxTesting::TemporaryFolder settings_;
    Qx::Kel::Trace::CpuDescriptor cpu_{kCpu};
    ConfigManagerTesting::ConfigManagerLibrary library_{"SystraceDeviceConfigManager"};
};

TEST_F(SystemTraceUseCases, TheSystemProfilingServerClearsThem)
{
    TestTarget target(std::string(kCpu), 8800);
    Held<IOperationServer> server = Create(target);
    ASSERT_TRUE(server);
    // The server is still held here, so the clearing is shown to happen when it is made, not when
    // it goes.
    EXPECT_EQ(UseCases(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}

TEST_F(SystemTraceUseCases, WithoutTheManagersLibraryNothingIsWritten)
{
    // The file is named after the CPU with the slash turned into a dash. Its time is taken after
    // SetUp has written it and before any server exists.
    const auto before = std::filesystem::last_write_time(settings_ / "Soc-SystemProfiling-STMCfg.txt.dcm");
    environment_.Set(Platform::kUnloadableLibrariesVariable, "SystraceDeviceConfigManager");
    TestTarget target(std::string(kCpu), 8800);
    Held<IOperationServer> server = Create(target);
    ASSERT_TRUE(server);
    // The library is blocked only while the server is made, and the block is lifted before the
    // test reads the file through a manager again.
    environment_.Unset(Platform::kUnloadableLibrariesVariable);
    EXPECT_EQ(UseCases(), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
    // Equal counts could also come from a rewrite with the same content; the unchanged time rules
    // that out.
    EXPECT_EQ(std::filesystem::last_write_time(settings_ / "Soc-SystemProfiling-STMCfg.txt.dcm"), before);
}

}  // namespace
