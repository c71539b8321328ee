// The event-triggering server end to end, as the debugger host meets it:
// EVXOperationServer loaded by name with the trace log on, servers for
// targets of the simulated vell2's processors over the installed CPU roles
// and CPU databases, breakpoints set, halted on and removed through the lumen
// stand-in, and the server's set-up from the vell2 device data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EvxPropertyKitTesting.h"
#include "host_road.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace EvxRoadTesting;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

std::vector<std::string> KitCalls()
{
    std::vector<std::string> calls;
    std::istringstream lines(EvxPropertyKitTest_Calls());
    for (std::string line; std::getline(lines, line);) {
        calls.push_back(line);
    }
    return calls;
}

// The database a journal line "Call(<file>, <database>)" names last; -1
// for none.
int DatabaseOf(const std::vector<std::string>& calls, const std::string& start)
{
    for (const std::string& call : calls) {
        if (call.rfind(start, 0) == 0) {
            return std::stoi(call.substr(call.rfind(", ") + 2));
        }
    }
    return -1;
}

// The dated trace log the library names after its first call's date and
// the debug client, this process.
std::filesystem::path DatedTraceLog()
{
    return TraceFolder() / ("qx_trace_log_352027_" + std::to_string(::getpid()) + ".txt");
}

class ServerRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        RoadProfile();
        LumenTest_Reset();
        EvxPropertyKitTest_ClearCalls();
    }

    void TearDown() override { LumenTest_Reset(); }

    QxTesting::ScopedEnvironment environment_;
    const HostLibrary library_;
};

// For a DSP core and the served Arm core (its SMP partner, the first Arm
// core, is only remembered) a breakpoint is set at its "Location", reaches
// lumen as that CPU's "Breakoint", learns of a halt lumen fires, and is
// removed; the last release hands the host's cookie back.
TEST_F(ServerRoad, ABreakpointIsSetHaltedOnAndRemovedOnADspAndAnArmCore)
{
    const struct {
        const char* processor;
        std::uint32_t cpuId;
        std::uint32_t lumenId;
        const char* partner;  // null: none
    } rows[] = {
        {"Q5x_0", 51000, 21, nullptr},
        {"Armv8a_1", 411000, 31, "Armv8a_0"},
    };
    // The library keeps the first partner it was given.
    std::vector<std::unique_ptr<TestTarget>> partners;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.processor);
        LumenTest_Reset();
        if (row.partner != nullptr) {
            partners.push_back(Vell2Target(row.partner, 410000, 30));
            EXPECT_FALSE(library_.ServerFor(*partners.back(), 1)) << "the first partner is only remembered";
        }
        const std::unique_ptr<TestTarget> target = Vell2Target(row.processor, row.cpuId, row.lumenId);
        {
            Held<IOperationServer> server = library_.ServerFor(*target, 77);
            ASSERT_TRUE(server);
            Held<IOperation6> operation = NewOperation(*server);
            ASSERT_TRUE(operation);
            EditTree(*operation, [](IProperty* tree) {
                EXPECT_STREQ(Held<TargetOperations::IStringProperty>(CastIString(tree))->GetValue(), "Breakpoint");
                EXPECT_TRUE(SetLocation(tree, "Location", 0x1000));
            });

            ASSERT_TRUE(operation->Enable(true)) << LastError(*operation);
            ASSERT_EQ(LumenTest_JobCount(), 1);
            const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
            EXPECT_EQ(job.operation, "SetActions");
            EXPECT_EQ(job.jobName, "Breakoint");
            EXPECT_EQ(job.group, "EVX");
            EXPECT_EQ(job.cpuId, row.lumenId);
            EXPECT_EQ(job.descriptor.startAddress, 0x1000u);
            EXPECT_EQ(server->GetNumOperations(), 1u);

            LumenTest_ClearCallLog();
            LumenTest_SetTriggeredJob(row.lumenId, job.jobNumber);
            EXPECT_EQ(LumenTest_FireHalt(row.lumenId), 1);
            EXPECT_TRUE(LumenLogged("GetWhatJobTriggered(" + std::to_string(row.lumenId) + ")"))
                << "the operation asks which job halted";

            LumenTest_ClearCallLog();
            EXPECT_TRUE(operation->Enable(false)) << LastError(*operation);
            EXPECT_TRUE(LumenLogged("KillJob(" + std::to_string(job.jobNumber) + ", 0, 0)"));
            EXPECT_EQ(server->GetNumOperations(), 0u);

            operation.reset();
            EXPECT_THAT(target->ReleasedCookies(), IsEmpty());
        }
        EXPECT_THAT(target->ReleasedCookies(), ElementsAre(77u)) << "the last release";
    }
}

// The system-trace CPU chooses the function table from vell2's device data:
// the function root's file of its MOD_CONFIGINFO joins its database and that
// of every later server; the DSP core whose device data names the XTM
// modules' file has it joined to its database, the other DSP core its
// cross-trigger function. Every server is in the dated trace log.
TEST_F(ServerRoad, TheDeviceDataOfVell2SetsUpTheServers)
{
    environment_.Set("CHIPIDLOOKUP_DATABASE", EVX_ROAD_DEVICE_DATA);
    const std::unique_ptr<TestTarget> systemStm = Vell2Target("SystemStm", 7000, 70);
    const std::unique_ptr<TestTarget> q9x = Vell2Target("Q9x_0", 52000, 22);
    const std::unique_ptr<TestTarget> q5x = Vell2Target("Q5x_0", 51000, 21);

    Held<IOperationServer> systemServer = library_.ServerFor(*systemStm, 1);
    ASSERT_TRUE(systemServer);
    EXPECT_THAT(KitCalls(), Contains(StartsWith("AttachPropertyDB(OCPType_vell2.xml, ")))
        << "the device data's function root, not the built-in one";
    EvxPropertyKitTest_ClearCalls();
    Held<IOperationServer> q9xServer = library_.ServerFor(*q9x, 2);
    ASSERT_TRUE(q9xServer);
    const std::vector<std::string> q9xCalls = KitCalls();
    EvxPropertyKitTest_ClearCalls();
    Held<IOperationServer> q5xServer = library_.ServerFor(*q5x, 3);
    ASSERT_TRUE(q5xServer);
    const std::vector<std::string> q5xCalls = KitCalls();

    const int q9xDatabase = DatabaseOf(q9xCalls, "UpdateAllDBsForXTM(EVX_PropertyXTM.xml, ");
    ASSERT_GE(q9xDatabase, 0);
    EXPECT_TRUE(Held<IProperty>(GetPropertyFromDBByEnum(q9xDatabase, 0x80071000)))
        << "the XTM counter joined the database";
    EXPECT_THAT(q9xCalls, Contains(StartsWith("AttachPropertyDB(OCPType_vell2.xml, ")));
    EXPECT_THAT(q5xCalls, Contains(StartsWith("UpdateDBForCTIEx(Cross Trigger, 0x90001000, ")));
    EXPECT_THAT(q5xCalls, ::testing::Not(Contains(StartsWith("UpdateAllDBsForXTM("))));

    for (const char* file : {"EVX_PropertyXTM.xml", "EVX_PropertyCTI.xml"}) {
        EXPECT_GE(CreatePropertyDBByName(file, 0), 0)
            << file << " is installed: " << EvxPropertyKitTest_LastDatabaseError();
    }

    ASSERT_TRUE(std::filesystem::exists(DatedTraceLog())) << DatedTraceLog();
    const std::vector<std::string> lines = QxTesting::ReadLines(DatedTraceLog());
    const std::vector<std::string> deviceData = QxTesting::ReadLines(EVX_ROAD_DEVICE_DATA);
    const auto files = std::count_if(deviceData.begin(), deviceData.end(), [](const std::string& line) {
        return line.rfind("property ubmfunnum.filename ", 0) == 0;
    });
    EXPECT_THAT(lines, Contains(HasSubstr("OperationServer: STM xml files: " + std::to_string(files))));
    for (const char* id : {"7000", "5200", "5100"}) {
        EXPECT_THAT(lines, Contains(HasSubstr(std::string("EVXOperationServer: Creating operation server for CPU ") + id)));
    }
}

}  // namespace
