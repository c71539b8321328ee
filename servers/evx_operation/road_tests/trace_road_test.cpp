// An event trace end to end, as the debugger host meets it: EVXOperationServer
// loaded by name, a server for the simulated vell2's Q5x_0 over a table of
// CPU databases that gives the core the trace jobs' tests' database, a
// "Trace" operation of the "System" events A and B of the group G enabled
// and disabled through the lumen stand-in, the event bits in the CPU's trace
// configuration file as a fresh DSP configuration manager reads them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "trace_property_value.h"
#include "config_manager_testing/config_manager_library.h"
#include "host_road.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace EvxRoadTesting;
using ::testing::ElementsAre;

constexpr const char* kCpu = "vell2/Q5x_0";
constexpr std::uint32_t kLumenId = 21;

// An event code word of lumen: the event number, the event bit + 1 and the
// category.
constexpr std::uint32_t EventWord(std::uint32_t number, std::uint32_t bitField, std::uint32_t category)
{
    return number | bitField << 16 | category << 20;
}

constexpr std::uint32_t kSystemCategory = 3;
constexpr std::uint32_t kProgramAddress = 60;
constexpr std::uint32_t kTimeStamp = 59;

// The text of the trace property as a fresh manager of the CPU reads it
// from the CPU's trace configuration file.
std::string ReadBack(const char* key)
{
    const ConfigManagerTesting::ConfigManagerLibrary library("SigprocDeviceConfigManager");
    const char* cpuName = kCpu;
    Qx::Kel::Trace::CDeviceConfigManager* manager = library.Create(&cpuName);
    EXPECT_NE(manager, nullptr);
    TracePropertyValue value;
    if (manager != nullptr) {
        EXPECT_TRUE(manager->GetProperty(key, value)) << key;
        library.Destroy(manager);
    }
    return value.text;
}

TEST(TraceRoad, AnEventTraceOfTwoSystemEventsReachesLumenAndTheTraceConfigurationFile)
{
    RoadProfile();
    LumenTest_Reset();
    const QxTesting::TemporaryFolder databases;
    {
        std::ofstream table(databases / "cpu_databases.txt");
        table << "5100 EVXT_evx_trace_jobs_test.xml q5x_core\n";
    }
    QxTesting::ScopedEnvironment environment;
    environment.Set("LUMEN_XMLDB", databases.Path().string());
    const HostLibrary library;
    const std::unique_ptr<TestTarget> target = Vell2Target("Q5x_0", 51000, kLumenId);
    Held<IOperationServer> server = library.ServerFor(*target, 5);
    ASSERT_TRUE(server);
    Held<IOperation6> operation = NewOperation(*server);
    ASSERT_TRUE(operation);
    EditTree(*operation, [](IProperty* tree) {
        EXPECT_STREQ(Held<TargetOperations::IStringProperty>(CastIString(tree))->GetValue(), "Trace");
        EXPECT_TRUE(SetText(tree, "Trace Type", "Event"));
        EXPECT_TRUE(SetText(tree, "Actions", "Trace On"));
        EXPECT_TRUE(SetText(tree, "Global Category", "System"));
        for (const char* event : {"A", "B"}) {
            EXPECT_TRUE(EvxTrace::SetBooleanValue(EvxTrace::FindProperty(tree, event), true)) << event;
        }
    });

    ASSERT_TRUE(operation->Enable(true)) << LastError(*operation);
    ASSERT_EQ(LumenTest_JobCount(), 1);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.operation, "TraceOnOff");
    EXPECT_EQ(job.jobName, "Event Trace On");
    EXPECT_EQ(job.group, "EVX");
    EXPECT_EQ(job.cpuId, kLumenId);
    EXPECT_EQ(job.jobType, 5);
    EXPECT_THAT(job.codes, ElementsAre(EventWord(5, 1, kSystemCategory), EventWord(7, 1, kSystemCategory),
                                       kProgramAddress, kTimeStamp));
    EXPECT_EQ(server->GetNumOperations(), 1u);

    const std::filesystem::path file = TraceFolder() / "settings" / "vell2-Q5x_0-TCfg.txt";
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(ReadBack("Event Bit0"), "G:(A|B)");
    EXPECT_EQ(ReadBack("Event Bit1"), "");

    LumenTest_ClearCallLog();
    EXPECT_TRUE(operation->Enable(false)) << LastError(*operation);
    EXPECT_TRUE(LumenLogged("KillJob(" + std::to_string(job.jobNumber) + ", 0, 0)")) << "the job removed";
    EXPECT_EQ(server->GetNumOperations(), 0u);

    operation.reset();
    server.reset();
    EXPECT_THAT(target->ReleasedCookies(), ElementsAre(5u));
    LumenTest_Reset();
}

}  // namespace
