// The common base of the configuration managers against the PipeFactory
// double, which this program finds first on its library path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_server.h"
#include "common_manager.h"
#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "pipe_factory.h"
#include "platform/dynamic_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using ConfigManagerTesting::CommonManager;
using ConfigManagerTesting::PipeFactoryDouble;
using ConfigManagerTesting::ScriptedEvents;
using ConfigManagerTesting::TraceLogCapture;
using Qx::Kel::Trace::CpuDescriptor;
using Texts = std::vector<std::string>;
using ::testing::ElementsAre;

class CommonBase : public ::testing::Test {
protected:
    CommonBase() { ConfigManagerTesting::TestProfile(); }

    std::string File(const std::string& name, std::int64_t time = 1000) const
    {
        const std::string path = folder_ / name;
        QxTesting::WriteFile(path, name);
        ConfigManagerTesting::SetModificationTime(path, time);
        return path;
    }

    CpuDescriptor cpu_{"DSP_0", 0x1234, 0, 0, 0, 0, 0, 3};
    QxTesting::TemporaryFolder folder_;
    PipeFactoryDouble pipeFactory_;
};

TEST_F(CommonBase, CpuInfoComesFromTheCreatorsRecord)
{
    CommonManager manager(cpu_);
    std::uint32_t id = 0;
    std::uint32_t revision = 0;
    std::string name = "old";
    EXPECT_TRUE(manager.GetCpuInfo(&id, &revision, name));
    EXPECT_EQ(id, 0x1234u);
    EXPECT_EQ(revision, 3u);
    EXPECT_EQ(name, "DSP_0");
}

TEST_F(CommonBase, TheRecordTheChannelServerFillsIsTheManagersCpu)
{
    pipeFactory_.SetCpuInfo("Board/DSP_1", 0x5678, 9);
    Platform::LibraryHandle library = Platform::OpenLibrary("PipeFactory");
    const auto create = reinterpret_cast<Qx::Kel::Trace::CreatePipeFactoryFunction>(
        Platform::FindSymbol(library, Qx::Kel::Trace::kCreatePipeFactory));
    ASSERT_NE(create, nullptr);
    Qx::Kel::Trace::CChannelServer* server = nullptr;
    create()->CreateChannelServer(&server, false);
    ASSERT_NE(server, nullptr);
    CpuDescriptor record;
    server->GetTracingCpuInfo("Board/DSP_1", &record);
    CommonManager manager(record);
    std::uint32_t id = 0;
    std::uint32_t revision = 0;
    std::string name;
    EXPECT_TRUE(manager.GetCpuInfo(&id, &revision, name));
    EXPECT_EQ(id, 0x5678u);
    EXPECT_EQ(revision, 9u);
    EXPECT_EQ(name, "Board/DSP_1");
    Platform::CloseLibrary(library);
}

TEST_F(CommonBase, ALiveSystemWithoutAChannelServerYetIsAttachedLaterWithTheSameFactory)
{
    pipeFactory_.SetServerExists(false);
    TraceLogCapture log;
    {
        CommonManager manager(cpu_);
        EXPECT_FALSE(manager.LoadConfigurationLive());
        EXPECT_FALSE(manager.IsLive());
        pipeFactory_.SetServerExists(true);
        EXPECT_TRUE(manager.LoadConfigurationLive());
        EXPECT_TRUE(manager.IsLive());
        EXPECT_TRUE(manager.LoadConfigurationLive());
        EXPECT_EQ(pipeFactory_.ServerUsers(), 1);
    }
    EXPECT_EQ(pipeFactory_.CallLog(),
              (Texts{"CreatePipeFactory", "CreateChannelServer connect-only", "CreateChannelServer connect-only",
                     "DestroyChannelServer unforced", "DestroyPipeFactory"}));
    EXPECT_EQ(pipeFactory_.ServerUsers(), 0);
    EXPECT_FALSE(pipeFactory_.FactoryAlive());
    EXPECT_EQ(log.Messages(),
              (Texts{"M DCM: Loading factory DLL - PipeFactory ", "M STM DCM: Creating Pipe factory",
                     "M stm DCM: Done -creating/Connecting Channel Server ", "M DCM: Loading factory DLL - PipeFactory ",
                     "M stm DCM: Done -creating/Connecting Channel Server ", "M DCM: Destroying Channel Server "}));
}

TEST_F(CommonBase, FailuresToReachTheLiveSystem)
{
    const struct {
        const char* name;
        std::function<void(PipeFactoryDouble&, QxTesting::ScopedEnvironment&)> arrange;
        Texts calls;
        Texts log;
    } cases[] = {
        {"library unloadable",
         [](PipeFactoryDouble&, QxTesting::ScopedEnvironment& environment) {
             environment.Set(Platform::kUnloadableLibrariesVariable, "PipeFactory");
         },
         {},
         {"M DCM: Loading factory DLL - PipeFactory ", "M DCM: Loading factory DLL - PipeFactory "}},
        {"null factory, asked again", [](PipeFactoryDouble& pipeFactory, QxTesting::ScopedEnvironment&) {
             pipeFactory.SetNullFactory(true);
         },
         {"CreatePipeFactory", "CreatePipeFactory"},
         {"M DCM: Loading factory DLL - PipeFactory ", "M STM DCM: Creating Pipe factory",
          "M DCM: Loading factory DLL - PipeFactory ", "M STM DCM: Creating Pipe factory"}},
        {"throwing factory", [](PipeFactoryDouble& pipeFactory, QxTesting::ScopedEnvironment&) {
             pipeFactory.SetThrowing("CreatePipeFactory", false);
         },
         {"CreatePipeFactory", "CreatePipeFactory"},
         {"M DCM: Loading factory DLL - PipeFactory ", "M STM DCM: Creating Pipe factory",
          "E STM DCM: Exception in creating pipe factory object ", "M DCM: Loading factory DLL - PipeFactory ",
          "M STM DCM: Creating Pipe factory", "E STM DCM: Exception in creating pipe factory object "}},
        {"throwing server, the factory kept", [](PipeFactoryDouble& pipeFactory, QxTesting::ScopedEnvironment&) {
             pipeFactory.SetThrowing("CreateChannelServer");
         },
         // A factory without a channel server is not handed back.
         {"CreatePipeFactory", "CreateChannelServer connect-only", "CreateChannelServer connect-only"},
         {"M DCM: Loading factory DLL - PipeFactory ", "M STM DCM: Creating Pipe factory",
          "E STM DCM: Exception in creating Channel Server ", "M DCM: Loading factory DLL - PipeFactory ",
          "E STM DCM: Exception in creating Channel Server "}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        PipeFactoryDouble pipeFactory;
        QxTesting::ScopedEnvironment environment;
        row.arrange(pipeFactory, environment);
        TraceLogCapture log;
        {
            CommonManager manager(cpu_);
            EXPECT_FALSE(manager.LoadConfigurationLive());
            EXPECT_FALSE(manager.LoadConfigurationLive());
            EXPECT_FALSE(manager.IsLive());
        }
        EXPECT_EQ(pipeFactory.CallLog(), row.calls);
        EXPECT_EQ(log.Messages(), row.log);
    }
}

TEST(CommonBaseInAFreshProcess, APipeFactoryWithoutItsFactoryExport)
{
    QxTesting::ScopedEnvironment environment;
    environment.Set("LD_LIBRARY_PATH", std::string(QX_PIPE_FACTORY_WITHOUT_FACTORY_DIR) + ":" + QX_BIN_DIR);
    QxTesting::InFreshProcess([] {
        ConfigManagerTesting::TestProfile();
        TraceLogCapture log;
        const CpuDescriptor cpu{"DSP_0"};
        CommonManager manager(cpu);
        QxTesting::ChildRequire(!manager.LoadConfigurationLive(), "no channel server");
        QxTesting::ChildRequire(log.Messages() == Texts{"M DCM: Loading factory DLL - PipeFactory ",
                                                        "E STM DCM: Cannot get Pipe Facotry Dll "},
                                "the missing export is logged");
    });
}

TEST_F(CommonBase, OutFilesOfTheLiveSystemByTolerantName)
{
    pipeFactory_.AddCpu("Core0/cpu9", File("nine.out", 1111));
    pipeFactory_.AddCpu("Board/DSP_0", File("dsp.out", 2222));
    pipeFactory_.AddCpu("Idle", "");
    const std::string answered = File("answer.out", 3333);
    const struct {
        const char* wanted;
        bool withHandler;
        bool found;
        std::string path;
        Texts requests;
    } cases[] = {
        {"Board/DSP_0", false, true, folder_ / "dsp.out", {}},
        {"DSP_0", false, true, folder_ / "dsp.out", {}},
        {"xyz9", false, true, folder_ / "nine.out", {}},
        {"", false, true, folder_ / "nine.out", {}},
        {"Idle", false, true, "", {}},
        {"Q", false, false, "unchanged", {}},
        {"Q", true, true, answered, {"Application for Q (0)"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.wanted);
        CommonManager manager(cpu_);
        ASSERT_TRUE(manager.LoadConfigurationLive());
        ScriptedEvents events({answered});
        if (row.withHandler) {
            manager.SetDeviceConfigEvents(&events);
        }
        std::string path = "unchanged";
        EXPECT_EQ(manager.GetOutFile(row.wanted, path), row.found);
        EXPECT_EQ(path, row.path);
        EXPECT_EQ(events.requests, row.requests);
        EXPECT_EQ(manager.CpuNames().size(), row.withHandler ? 4u : 3u);
    }
}

TEST_F(CommonBase, AnUnknownCpuWithoutALiveSystemIsAskedOfTheHandler)
{
    CommonManager manager(cpu_);
    std::string path;
    EXPECT_FALSE(manager.GetOutFile("DSP_1", path));
    EXPECT_TRUE(manager.CpuNames().empty());
    ScriptedEvents noFile({""});
    manager.SetDeviceConfigEvents(&noFile);
    EXPECT_FALSE(manager.GetOutFile("DSP_1", path));
    EXPECT_TRUE(manager.CpuNames().empty());
    const std::string file = File("dsp1.out", 4444);
    ScriptedEvents answering({file});
    manager.SetDeviceConfigEvents(&answering);
    EXPECT_TRUE(manager.GetOutFile("DSP_1", path));
    EXPECT_EQ(path, file);
    ASSERT_EQ(manager.OutFiles().size(), 1u);
    EXPECT_EQ(manager.OutFiles()[0]->modificationTime, 4444);
    // Known now: the handler is not asked again.
    EXPECT_TRUE(manager.GetOutFile("DSP_1", path));
    EXPECT_THAT(answering.requests, ElementsAre("Application for DSP_1 (0)"));
}

TEST_F(CommonBase, ARefreshEndsAtAnErrorObjectAndKeepsWhatItUpdated)
{
    const std::string first = File("first.out", 10);
    pipeFactory_.AddCpu("A", first);
    pipeFactory_.AddCpu("B", File("second.out", 20));
    CommonManager manager(cpu_);
    EXPECT_FALSE(manager.RefreshFromLiveSystem());
    ASSERT_TRUE(manager.LoadConfigurationLive());
    EXPECT_TRUE(manager.RefreshFromLiveSystem());
    EXPECT_EQ(manager.CpuNames(), (Texts{"A", "B"}));
    EXPECT_EQ(manager.OutFiles()[1]->modificationTime, 20);
    ConfigManagerTesting::SetModificationTime(first, 11);
    pipeFactory_.SetThrowing("GetOutFile");
    EXPECT_FALSE(manager.RefreshFromLiveSystem());
    pipeFactory_.SetThrowing("GetAttachedCores");
    EXPECT_FALSE(manager.RefreshFromLiveSystem());
    EXPECT_EQ(manager.CpuNames(), (Texts{"A", "B"}));
    EXPECT_EQ(manager.OutFiles()[0]->modificationTime, 10);
}

TEST_F(CommonBase, AProgramFileNotBuiltYetHasTimeZero)
{
    pipeFactory_.AddCpu("A", folder_ / "missing.out");
    CommonManager manager(cpu_);
    ASSERT_TRUE(manager.LoadConfigurationLive());
    ASSERT_TRUE(manager.RefreshFromLiveSystem());
    EXPECT_EQ(manager.OutFiles()[0]->path, folder_ / "missing.out");
    EXPECT_EQ(manager.OutFiles()[0]->modificationTime, 0);
}

}  // namespace
