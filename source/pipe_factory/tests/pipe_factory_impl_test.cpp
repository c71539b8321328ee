/*
 * Checks the older pipe factory with EMUCD and the Vedra driver library under the tests' control:
 * which library the table picks, how it is found and loaded, how channel servers are counted, and
 * what is raised when a step fails. A lookup in DllTable gives a library name, GetLibrary loads it
 * from the LUMEN_BIN folder and keeps it, and the create calls then work through that library. The
 * channel-server count is shared by the factories of the process, so each fixture test has to
 * bring it back to zero.
 */
#include "pipe_factory_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "EMUCDTesting.h"
#include "VedraFileChannelDriverTesting.h"
#include "channel_server.h"
#include "config_manager_testing/test_profile.h"
#include "cpu_descriptor.h"
#include "device_numbers.h"
#include "qx_testing/scoped_environment.h"
#include "raised_error.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"

namespace {

using ConfigManagerTesting::TraceLogCapture;
using PipeFactoryTesting::Raised;
using PipeFactoryTesting::RaisedBy;
using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CChannelServer;
using Qx::Kel::Trace::CpuDescriptor;
using Texts = std::vector<std::string>;

const std::string kBin = QX_BIN_DIR;

// Source and severity are part of the expectation, so an error with the right text but another
// severity fails the comparison.
Raised Fatal(const std::string& text)
{
    return {"Pipe Factory", text, lumenToolsError::Fatal};
}

// Whether one of the lines ends in the message.
bool Logged(const std::vector<std::string>& lines, const std::string& message)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        // The length test has to come first: for a line of 5 characters and a message of 8 the
        // unsigned subtraction would wrap, and compare would throw out_of_range.
        return line.size() >= message.size() &&
               line.compare(line.size() - message.size(), message.size(), message) == 0;
    });
}

// Every test runs with the installation folder set, as after the first
// set-up, and with the program's trace-side log open.
class PipeFactoryImplTest : public ::testing::Test {
protected:
    PipeFactoryImplTest()
    {
        ConfigManagerTesting::TestProfile();
        environment_.Set("LUMEN_BIN", kBin);
        environment_.Unset(Platform::kUnloadableLibrariesVariable);
    }
    // The count outlives the factory objects, so a reference left by one test would shift the
    // numbers in the next; the check names the test that left it.
    ~PipeFactoryImplTest() override { EXPECT_EQ(PipeFactoryImpl::ChannelServerReferences(), 0); }

    QxTesting::ScopedEnvironment environment_;
};

TEST(DllTable, HoldsTheRowsOfEachType)
{
    // Counting into a map also catches a type that has lost its last row or one that is new to the
    // table, since the keys are compared along with the counts.
    std::map<int, int> rows;
    for (const DllTableRow& row : DllTable) {
        ++rows[row.dllType];
    }
    EXPECT_EQ(rows, (std::map<int, int>{{DLL_CHANNEL_SERVER, 12},
                                        {DLL_FILE_CHANNEL_DRIVER, 12},
                                        {DLL_DECODER, 15},
                                        {DLL_DATA_SOURCE, 10},
                                        {DLL_PROGRAM_DATA_SOURCE, 11},
                                        {DLL_DEVICE_CONFIG_MANAGER, 14},
                                        {DLL_ZEL_DATA_SOURCE, 11}}));
}

TEST(DllTable, ALookupTakesTheFirstRowThatScoresThree)
{
    using namespace EvxTrace;
    // The family argument also takes a subfamily, as for system trace and Cortex-M. Receiver names
    // match by exact case: "ETB" finds a DSP decoder and "etb" finds none. A null receiver is not
    // the same as an unlisted one: for the DSP family's config manager null gives
    // SigprocDeviceConfigManager, while "SWO Trace" gives no row.
    const struct {
        int type;
        std::uint32_t family;
        const char* receiver;
        const char* library;  // null: no row
    } cases[] = {
        {DLL_CHANNEL_SERVER, 0, nullptr, "EMUCD"},
        {DLL_FILE_CHANNEL_DRIVER, 0, nullptr, "VedraFileChannelDriver"},
        {DLL_DECODER, 0, "Vanta Trace", "DspStreamDecoder"},
        {DLL_DECODER, CPU_FAMILY_DSP, "ETB", "DspStreamDecoder"},
        {DLL_DECODER, CPU_FAMILY_ARM, "PYLH V2 Trace", "CortexDecoder"},
        {DLL_DECODER, CPU_SUBFAMILY_SYSTRACE, "PYLH Trace Pod", "SysStreamDecoder"},
        {DLL_DECODER, CPU_SUBFAMILY_CORTEX_M, "SWO Trace", "ItmStreamReader"},
        {DLL_DECODER, CPU_FAMILY_MTB, "MTB", "MtbStreamReader"},
        {DLL_DECODER, CPU_FAMILY_DSP, "etb", nullptr},
        {DLL_DATA_SOURCE, CPU_FAMILY_ARM, "PYLH V2 Trace", nullptr},
        {DLL_DATA_SOURCE, CPU_SUBFAMILY_CORTEX_M, "ETB", nullptr},
        {DLL_ZEL_DATA_SOURCE, CPU_SUBFAMILY_CORTEX_M, "ETB", "ZelDataSource"},
        {DLL_DATA_SOURCE, CPU_FAMILY_MTB, "MTB", "MtbStreamDataSource"},
        {DLL_PROGRAM_DATA_SOURCE, CPU_FAMILY_ARM, "MTB", "CoffProgramSource"},
        {DLL_DEVICE_CONFIG_MANAGER, CPU_FAMILY_DSP, nullptr, "SigprocDeviceConfigManager"},
        {DLL_DEVICE_CONFIG_MANAGER, CPU_FAMILY_ARM, nullptr, "CortexDeviceConfigManager"},
        {DLL_DEVICE_CONFIG_MANAGER, CPU_FAMILY_ARM, "MTB", "MtbStreamDeviceConfigManager"},
        {DLL_DEVICE_CONFIG_MANAGER, CPU_SUBFAMILY_SYSTRACE, nullptr, "SystraceDeviceConfigManager"},
        {DLL_DEVICE_CONFIG_MANAGER, CPU_SUBFAMILY_CORTEX_M, nullptr, "CortexDeviceConfigManager"},
        {DLL_DEVICE_CONFIG_MANAGER, CPU_FAMILY_MTB, nullptr, "CortexDeviceConfigManager"},
        {DLL_DEVICE_CONFIG_MANAGER, CPU_FAMILY_DSP, "SWO Trace", nullptr},
        {8, 0, nullptr, nullptr},
    };
    for (const auto& entry : cases) {
        const DllTableRow* row = FindDllTableRow(entry.type, entry.family, entry.receiver);
        // EXPECT_STREQ compares the text and takes null on either side, so "no row" matches only
        // an expected null.
        EXPECT_STREQ(row != nullptr ? row->library : nullptr, entry.library)
            << "type " << entry.type << ", family " << entry.family << ", "
            << (entry.receiver != nullptr ? entry.receiver : "no receiver");
    }
}

// The order of the steps matters: a factory that has loaded a library answers from its list and no
// longer looks at LUMEN_BIN, so the failing loads have to come before the first one that succeeds.
TEST_F(PipeFactoryImplTest, GetLibraryLoadsFromTheInstallationFolderOnceAndRaisesWhatFails)
{
    PipeFactoryImpl factory;
    EXPECT_EQ(RaisedBy([&] {
                  QX_KEL::uDll* library = nullptr;
                  factory.GetLibrary(DLL_DECODER, EvxTrace::CPU_FAMILY_DSP, "etb", &library);
              }),
              Fatal("Unknown DLL type. Bad installation"));

    QxTesting::TemporaryFolder folder;
    // An ordinary file where a folder is expected, which makes the path itself the reason for the
    // failure.
    const std::string notAFolder = folder / "file";
    QxTesting::WriteFile(notAFolder, "");
    environment_.Set("LUMEN_BIN", notAFolder);
    QX_KEL::uDll* library = nullptr;
    EXPECT_EQ(RaisedBy([&] { factory.GetLibrary(DLL_CHANNEL_SERVER, 0, nullptr, &library); }),
              Fatal("Cannot load library: EMUCD\nPath: " + notAFolder + " is not a folder"));
    EXPECT_EQ(library, nullptr);

    // With EMUCD barred from loading, the error text shows which path was tried: the full path
    // when the folder holds the library, the bare file name when it does not.
    environment_.Set(Platform::kUnloadableLibrariesVariable, "EMUCD");
    environment_.Set("LUMEN_BIN", kBin);
    EXPECT_EQ(RaisedBy([&] { factory.GetLibrary(DLL_CHANNEL_SERVER, 0, nullptr, &library); }),
              Fatal("Cannot load library: EMUCD\nPath: " + kBin + "/EMUCD.so"));
    environment_.Set("LUMEN_BIN", folder.Path().string());
    EXPECT_EQ(RaisedBy([&] { factory.GetLibrary(DLL_CHANNEL_SERVER, 0, nullptr, &library); }),
              Fatal("Cannot load library: EMUCD\nPath: EMUCD.so"))
        << "a folder without the library leaves the search to the loader";

    // Beside LUMEN_BIN the library is loaded by its path.
    environment_.Unset(Platform::kUnloadableLibrariesVariable);
    // This folder is not the usual one, so the module path read back proves that LUMEN_BIN decided
    // which EMUCD was loaded.
    environment_.Set("LUMEN_BIN", QX_EMUCD_WITHOUT_CONNECT_DIR);
    factory.GetLibrary(DLL_CHANNEL_SERVER, 0, nullptr, &library);
    ASSERT_NE(library, nullptr);
    std::string path;
    EXPECT_EQ(library->GetModulePath(path), std::string(QX_EMUCD_WITHOUT_CONNECT_DIR) + "/EMUCD.so");

    const TraceLogCapture log;
    // The same value made the load fail earlier in this test; now it does no harm, because the
    // library is found in the list before the folder is looked at.
    environment_.Set("LUMEN_BIN", notAFolder);
    QX_KEL::uDll* again = nullptr;
    factory.GetLibrary(DLL_CHANNEL_SERVER, 0, nullptr, &again);
    EXPECT_EQ(again, library);
    EXPECT_TRUE(Logged(log.Lines(), "Pipe Factory: EMUCD found in list."));
}

// One step of a channel-server sequence and what the factory is left with.
struct ServerStep {
    // kConnect is a create with the connect flag set and kForcedDestroy a destroy with the force
    // flag set. kDestroyForeign passes a server that the factory did not hand out.
    enum Kind { kCreate, kConnect, kDestroy, kForcedDestroy, kDestroyForeign } kind;
    // The process-wide count expected once the step is done.
    std::int32_t references;
    bool hasServer;
};

// Only the create that finds no server goes to EMUCD; later ones add a reference. In "forced at 3"
// three creates count 1, 2, 3 with a single CreateChannelServer call, and the forced destroy goes
// straight to 0 and destroys the server, where a plain destroy would have left 2.
TEST_F(PipeFactoryImplTest, ChannelServersAreCountedForTheProcess)
{
    using Step = ServerStep;
    const struct {
        const char* what;
        std::vector<ServerStep> steps;
        // The complete EMUCD log in order, so a surplus call fails the entry as much as a missing
        // one.
        Texts emucdCalls;
    } cases[] = {
        {"create, create, destroy, destroy",
         {{Step::kCreate, 1, true}, {Step::kCreate, 2, true}, {Step::kDestroy, 1, true}, {Step::kDestroy, 0, false}},
         {"CreateChannelServer", "DestroyChannelServer"}},
        {"forced at 3",
         {{Step::kCreate, 1, true}, {Step::kCreate, 2, true}, {Step::kCreate, 3, true},
          {Step::kForcedDestroy, 0, false}},
         {"CreateChannelServer", "DestroyChannelServer"}},
        {"a foreign pointer",
         {{Step::kCreate, 1, true}, {Step::kDestroyForeign, 1, true}, {Step::kDestroy, 0, false}},
         {"CreateChannelServer", "DestroyChannelServer"}},
        {"connect with a server",
         {{Step::kCreate, 1, true}, {Step::kConnect, 2, true}, {Step::kForcedDestroy, 0, false}},
         {"CreateChannelServer", "DestroyChannelServer"}},
        {"connect first", {{Step::kConnect, 1, true}, {Step::kDestroy, 0, false}},
         {"ConnectChannelServer", "DestroyChannelServer"}},
        {"destroy at 0", {{Step::kDestroy, 0, false}}, {}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Made anew for each entry, because the log is compared with the calls of that entry
        // alone.
        const EMUCDTesting::Controls emucd;
        PipeFactoryImpl factory;
        CChannelServer* server = nullptr;
        for (const ServerStep& step : entry.steps) {
            CChannelServer* handed = nullptr;
            switch (step.kind) {
            case Step::kCreate:
            case Step::kConnect:
                factory.CreateChannelServer(&handed, step.kind == Step::kConnect);
                ASSERT_NE(handed, nullptr);
                // As long as references remain, each create or connect must hand out the same
                // server.
                EXPECT_TRUE(server == nullptr || handed == server);
                server = handed;
                break;
            case Step::kDestroy:
            case Step::kForcedDestroy:
                factory.DestroyChannelServer(server, step.kind == Step::kForcedDestroy);
                break;
            case Step::kDestroyForeign: {
                CChannelServer foreign;
                // The force flag is set on purpose: even a forced destroy must leave the count and
                // the factory's own server alone when the pointer is not its own.
                factory.DestroyChannelServer(&foreign, true);
                break;
            }
            }
            EXPECT_EQ(PipeFactoryImpl::ChannelServerReferences(), step.references);
            // Gone: a later create may hand out another one.
            if (!step.hasServer) {
                server = nullptr;
            }
        }
        EXPECT_EQ(emucd.CallLog(), entry.emucdCalls);
    }
}

// Each factory's lock guards only its own server; the count they share is
// still exact when two factories count on two threads at once
// (ThreadSanitizer checks it too).
TEST_F(PipeFactoryImplTest, FactoriesOnTwoThreadsCountTheProcessWideReferencesTogether)
{
    const EMUCDTesting::Controls emucd;
    PipeFactoryImpl factories[2];
    CChannelServer* servers[2] = {};
    for (int i = 0; i < 2; ++i) {
        // Each factory gets its server before the threads start, so the threads only add and drop
        // references. This first reference is held to the end, which keeps the servers from being
        // destroyed in the middle of the run.
        factories[i].CreateChannelServer(&servers[i], false);
        ASSERT_NE(servers[i], nullptr);
    }
    constexpr int kCalls = 2000;
    const auto onTwoThreads = [&](const std::function<void(PipeFactoryImpl&, CChannelServer*)>& call) {
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            // The index is captured by value, since the loop changes it while the threads run. The
            // rest can be captured by reference because the threads are joined before this
            // function returns.
            threads.emplace_back([&, i] {
                for (int n = 0; n < kCalls; ++n) {
                    call(factories[i], servers[i]);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    };
    onTwoThreads([](PipeFactoryImpl& factory, CChannelServer*) {
        CChannelServer* handed = nullptr;
        factory.CreateChannelServer(&handed, false);
    });
    // The two first references plus 2000 from each thread make 4002; an increment lost between the
    // threads would leave less.
    EXPECT_EQ(PipeFactoryImpl::ChannelServerReferences(), 2 + 2 * kCalls);
    onTwoThreads([](PipeFactoryImpl& factory, CChannelServer* server) { factory.DestroyChannelServer(server, false); });
    EXPECT_EQ(PipeFactoryImpl::ChannelServerReferences(), 2);
    factories[0].DestroyChannelServer(servers[0], false);
    // Each server goes back to the factory that handed it out, as a factory ignores a server that
    // is not its own.
    factories[1].DestroyChannelServer(servers[1], false);
    EXPECT_EQ(PipeFactoryImpl::ChannelServerReferences(), 0);
}

// The log shows the count one below zero, yet the count read afterwards is 0 and EMUCD has not
// been called, so surplus destroys don't build up a debt that later creates would have to pay off.
TEST_F(PipeFactoryImplTest, ADestroyAtZeroLogsMinusOneAndStaysAtZero)
{
    const EMUCDTesting::Controls emucd;
    PipeFactoryImpl factory;
    const TraceLogCapture log;
    factory.DestroyChannelServer(nullptr, false);
    EXPECT_TRUE(Logged(log.Lines(), "Pipe Factory: DestroyChannelServer m_CSRefCount=-1."));
    EXPECT_EQ(PipeFactoryImpl::ChannelServerReferences(), 0);
    EXPECT_EQ(emucd.CallLog(), Texts{});
}

TEST_F(PipeFactoryImplTest, AFailedChannelServerLeavesServerAndCountAsTheyWere)
{
    // The same EMUCD error comes out differently by route: a connect passes it on with severity
    // Error, while a create raises its text as Fatal under the factory's name.
    const struct {
        const char* what;
        bool connect;
        std::function<void(const EMUCDTesting::Controls&)> arrange;
        // Null keeps the LUMEN_BIN that is already set.
        const char* lumenBin;
        Raised raised;
    } cases[] = {
        {"missing entry point", true, [](const EMUCDTesting::Controls&) {}, QX_EMUCD_WITHOUT_CONNECT_DIR,
         Fatal("No channel server interface available.")},
        {"null result", false, [](const EMUCDTesting::Controls& emucd) { emucd.SetNullServer(true); }, nullptr,
         Fatal("Channel server creation failed.")},
        {"error on connect", true, [](const EMUCDTesting::Controls& emucd) { emucd.SetServerError(true); }, nullptr,
         {"Pipe Factory", "EMUCD: the channel server cannot be made", lumenToolsError::Error}},
        {"error on create", false, [](const EMUCDTesting::Controls& emucd) { emucd.SetServerError(true); }, nullptr,
         Fatal("EMUCD: the channel server cannot be made")},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        const EMUCDTesting::Controls emucd;
        if (entry.lumenBin != nullptr) {
            // Has to be set before the factory first needs EMUCD, because the library it loads
            // then is the one it keeps.
            environment_.Set("LUMEN_BIN", entry.lumenBin);
        }
        PipeFactoryImpl factory;
        entry.arrange(emucd);
        const TraceLogCapture log;
        CChannelServer* server = nullptr;
        EXPECT_EQ(RaisedBy([&] { factory.CreateChannelServer(&server, entry.connect); }), entry.raised);
        EXPECT_TRUE(Logged(log.Lines(), "Pipe Factory: " + entry.raised.text));
        // The caller's pointer is not written on failure, so it still holds the null it started
        // with.
        EXPECT_EQ(server, nullptr);
        EXPECT_EQ(PipeFactoryImpl::ChannelServerReferences(), 0);
        // The lock is free again and nothing was kept: a working EMUCD serves.
        environment_.Set("LUMEN_BIN", kBin);
        emucd.SetNullServer(false);
        emucd.SetServerError(false);
        // A new factory is needed here: the first one has its EMUCD listed already, and in the
        // "missing entry point" case that is the library without the connect function.
        PipeFactoryImpl next;
        next.CreateChannelServer(&server, false);
        EXPECT_NE(server, nullptr);
        // Brings the shared count back to 0 for the next entry and for the check in the fixture's
        // destructor.
        next.DestroyChannelServer(server, false);
    }
}

TEST_F(PipeFactoryImplTest, FileChannelDriversComeFromTheirLibraryMadeWithAnEmptyText)
{
    const VedraFileChannelDriverTesting::Controls vedra;
    PipeFactoryImpl factory;
    CChannelDriver* driver = nullptr;
    factory.CreateFileChannelDriver(&driver);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(vedra.CreatedWith(driver), "\"\"");
    Qx::Kel::Trace::TraceAttribute attribute{};
    // A call on the driver itself: its error arrives under the driver's own name and as
    // Information, not as a fatal error of the factory.
    EXPECT_EQ(RaisedBy([&] { driver->GetAttribute("DUMMY", attribute); }),
              (Raised{"Vedra file channel driver", "Vedra file channel driver doesn't support",
                      lumenToolsError::Information}));
    factory.DestroyFileChannelDriver(driver);
    EXPECT_EQ(vedra.LiveDrivers(), 0);

    // The first flag ends in the factory's own message, the second and third in the text of the
    // library's refusal, which the factory raises as Fatal. The flags are set one at a time so
    // that each message has one cause.
    vedra.SetFailures(true, false, false);
    EXPECT_EQ(RaisedBy([&] { factory.CreateFileChannelDriver(&driver); }),
              Fatal("File channel driver creation failed."));
    vedra.SetFailures(false, true, false);
    EXPECT_EQ(RaisedBy([&] { factory.CreateFileChannelDriver(&driver); }),
              Fatal("VedraFileChannelDriver: CreateChannelDriver refused"));
    vedra.SetFailures(false, false, false);
    // The driver is made with the failures off, so that there is one for the refused destroy to
    // act on.
    factory.CreateFileChannelDriver(&driver);
    vedra.SetFailures(false, false, true);
    EXPECT_EQ(RaisedBy([&] { factory.DestroyFileChannelDriver(driver); }),
              Fatal("VedraFileChannelDriver: DestroyChannelDriver refused"));
    // The refusal leaves the driver in being, so the count stays at 1.
    EXPECT_EQ(vedra.LiveDrivers(), 1);
}

TEST_F(PipeFactoryImplTest, CpusAreClassifiedByFamilyAndSubfamily)
{
    using namespace EvxTrace;
    PipeFactoryImpl factory;
    // The subfamily counts only within the Arm family. Arm with the system-trace subfamily is stm
    // and not arm, while the DSP family with that same subfamily stays dsp. No CPU is of more than
    // one kind, and a null record is of none.
    const struct {
        const char* what;
        bool null;
        std::uint32_t family;
        std::uint32_t subfamily;
        // arm, stm, itm, dsp
        std::vector<bool> kinds;
    } cases[] = {
        {"no CPU", true, 0, 0, {false, false, false, false}},
        {"system trace", false, CPU_FAMILY_ARM, CPU_SUBFAMILY_SYSTRACE, {false, true, false, false}},
        {"Cortex-M", false, CPU_FAMILY_ARM, CPU_SUBFAMILY_CORTEX_M, {false, false, true, false}},
        {"other Arm", false, CPU_FAMILY_ARM, 1, {true, false, false, false}},
        {"DSP", false, CPU_FAMILY_DSP, 1, {false, false, false, true}},
        {"system-trace subfamily outside the Arm family", false, CPU_FAMILY_DSP, CPU_SUBFAMILY_SYSTRACE,
         {false, false, false, true}},
    };
    for (const auto& entry : cases) {
        CpuDescriptor cpu;
        cpu.family = entry.family;
        cpu.subfamily = entry.subfamily;
        CpuDescriptor* record = entry.null ? nullptr : &cpu;
        // Asked in the order arm, stm, itm, dsp, which the expected lists follow.
        const std::vector<bool> kinds = {
            factory.IsArmTrace(record, "ETB", nullptr), factory.IsStmTrace(record, "ETB", nullptr),
            factory.IsItmTrace(record, "ETB", nullptr), factory.IsDspTrace(record, "ETB", nullptr)};
        EXPECT_EQ(kinds, entry.kinds)
            << entry.what;
    }
}

TEST_F(PipeFactoryImplTest, ConstructionReusesTheEnvironmentAndDestructionNamesListedManagers)
{
    class WithManager : public PipeFactoryImpl {
    public:
        // Puts an entry in the list without building a decoder. Null is enough, as the
        // destructor's message gives the number of entries left, here 1.
        WithManager() { m_configManagers.push_back(nullptr); }
    };
    // Opened before the factory exists, because the line about reuse is written during
    // construction. The inner block ends before the lines are read, so those of the destructor are
    // among them.
    const TraceLogCapture log;
    {
        WithManager factory;
        QX_KEL::uDll* library = nullptr;
        factory.GetLibrary(DLL_CHANNEL_SERVER, 0, nullptr, &library);
    }
    const std::vector<std::string> lines = log.Lines();
    EXPECT_TRUE(Logged(lines, "Pipe Factory: Reusing environment from previous session."));
    EXPECT_TRUE(Logged(lines, "Pipe Factory: ~PipeFactoryImpl"));
    EXPECT_TRUE(Logged(lines, "Pipe Factory: Error mismatch between create/destroy decoder calls (1)"));
}

}  // namespace
