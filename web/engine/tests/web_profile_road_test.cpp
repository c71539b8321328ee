// The browser's road of an execution profile on the simulated vell2: the
// service in the program with the A32 loop loaded into vell2/Armv8a_0 and its
// object description beside the image, a trace of the loop read into the
// profile processor, the run written into the profile database beside the
// image, then queried, checked by the sqlite3 program and deleted through a
// profile handle, which the connection's shutdown closes.
#include <gtest/gtest.h>

#include <json/value.h>

#include <string>
#include <vector>

#include "host_testing/arm_loop.h"
#include "qx_testing/temporary_folder.h"
#include "trace_road.h"
#include "web_db_testing/sqlite_program.h"
#include "web_testing/json_text.h"
#include "web_testing/program_description.h"
#include "web_testing/service_session.h"

namespace {

using TraceRoad::Browser;
using TraceRoad::Reply;
using TraceRoad::kSuccess;
using WebTesting::CompactJson;
using WebTesting::ParsedJson;

Json::Value Arguments(const std::vector<Json::Value>& values)
{
    Json::Value data(Json::arrayValue);
    for (const Json::Value& value : values) {
        data.append(value);
    }
    return data;
}

// The index of the column of that name in the reply of readTraceColumnNames.
int ColumnIndex(const Json::Value& columns, const std::string& name)
{
    for (Json::ArrayIndex index = 0; index < columns.size(); ++index) {
        if (columns[index] == name) {
            return static_cast<int>(index);
        }
    }
    ADD_FAILURE() << "no column " << name;
    return -1;
}

TEST(WebProfileRoad, TheBrowserProfilesALoadedProgramAndQueriesItsRun)
{
    const QxTesting::TemporaryFolder folder;
    const std::string image = folder / "loop.img";
    QxTesting::WriteFile(image, HostTesting::ImageOf(HostTesting::kA32Loop, HostTesting::kA32LoopWords));
    WebTesting::WriteProgramDescription(
        image, WebTesting::ProgramDescription(HostTesting::kA32Loop, HostTesting::kA32LoopWords, "loop",
                                              folder.Path().string()));
    WebTesting::ServiceSession session(QX_WEB_TEST_BIN_DIR "/targets/vell2.xml", "",
                                       {TraceRoad::LoadProgram(image)});
    const auto client = session.Connect();
    Browser browser(*client);

    const auto beforeReading = [&](unsigned handle) {
        const Json::Value columns = browser.Call("webScope.readTraceColumnNames", handle)["data"]["columns"];
        Json::Value processor(Json::objectValue);
        processor["traceProcessor"] = "executionProfile";
        processor["pcColumn"] = ColumnIndex(columns, "Program Address");
        processor["cycleColumn"] = ColumnIndex(columns, "Cycles");
        processor["computeDelta"] = true;
        EXPECT_EQ(Reply(browser.Call("webScope.setTraceProcessor", Arguments({handle, processor}))), kSuccess);
    };
    const auto afterReading = [&](unsigned handle) {
        EXPECT_EQ(Reply(browser.Call("webScope.computeExecutionProfile", Arguments({handle, "c", "s"}))), kSuccess);
        EXPECT_EQ(Reply(browser.Call("webScope.computeExecutionProfile", Arguments({handle, "c", "s"}))),
                  R"({"data":{"message":"ComputeExecutionProfile failed: Profile processor has not been set"}})");
        // The processor took the rows: the views of the blocks are empty.
        EXPECT_EQ(Reply(browser.Call("webScope.readItmTraceDataSWMessages", handle)),
                  R"({"data":{"numRead":0,"table":{"data":[]}}})");
        EXPECT_EQ(Reply(browser.Call("webScope.readItmTraceDataVariableProfiling", handle)),
                  R"({"data":{"numRead":0,"table":{"data":[],"header":["Timestamp"]}}})");
        EXPECT_EQ(Reply(browser.Call("webScope.readItmTraceExceptionProfiling", handle)),
                  R"({"data":{"numRead":0,"table":{"data":[],"exclist":[],"header":["Time","EventType",)"
                  R"("EventInfo"],"timerange":[0,0]}}})");
        const Json::Value rows = browser.Call("webScope.readItmTraceData", handle)["data"];
        EXPECT_EQ(rows["numRead"].asUInt(), 0u);
        EXPECT_EQ(rows["table"]["header"][0], "Program Address");
    };
    const std::vector<unsigned> sizes = TraceRoad::TraceTheLoop(browser, {beforeReading, afterReading, {}});
    ASSERT_FALSE(sizes.empty());

    const Json::Value opened = browser.Call("webScope.getProfileHandle", Arguments({image}));
    ASSERT_TRUE(opened["data"].isMember("handle")) << CompactJson(opened);
    const Json::Value profile = opened["data"]["handle"];

    const Json::Value runs = browser.Call("webScope.getProfileRuns", Arguments({profile, Json::objectValue}));
    ASSERT_EQ(runs["data"]["table"].size(), 1u) << CompactJson(runs);
    const Json::Value& run = runs["data"]["table"][0];
    EXPECT_EQ(run["comments"], "c");
    EXPECT_EQ(run["settings"], "s");
    EXPECT_EQ(run["file_name"], "loop.img");
    EXPECT_EQ(run["sha1"].asString().size(), 40u);

    // Per source line of the loop: its address and how often it ran.
    const Json::Value lines = browser.Call(
        "webScope.getProfileData",
        Arguments({profile, ParsedJson(R"({"type":"line","lines":{"fileids":[1],"functionids":[1],"runids":[)" +
                                       CompactJson(run["id"]) + "]}}")}));
    std::vector<std::string> counts;
    for (const Json::Value& line : lines["data"]["table"]) {
        counts.push_back(line["addr"].asString() + " " + CompactJson(line["sum"]));
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"0x1000 4", "0x1004 4", "0x1008 4", "0x100C 1", "0x1010 1"}))
        << CompactJson(lines);

    // The file beside the image: the instructions of the A32 code 4 bytes
    // apart, and a clean database.
    const std::string database = folder / "loop_profile.sqlite";
    EXPECT_EQ(ProfileDbTesting::RunSqlite3(database, "SELECT printf('%x', address) FROM Instructions ORDER BY 1;"),
              "1000\n1004\n1008\n100c\n1010\n");
    EXPECT_EQ(ProfileDbTesting::RunSqlite3(database, "PRAGMA integrity_check;\nPRAGMA foreign_key_check;"), "ok\n");

    EXPECT_EQ(Reply(browser.Call("webScope.deleteProfileRun", Arguments({profile, run["id"]}))), kSuccess);
    EXPECT_EQ(Reply(browser.Call("webScope.deleteExecutable", Arguments({profile, run["executable_id"]}))),
              kSuccess);
    EXPECT_EQ(ProfileDbTesting::RunSqlite3(database, "SELECT count(*) FROM Runs; SELECT count(*) FROM Executables;"),
              "0\n0\n");

    // The connection's shutdown closes its profile handles.
    EXPECT_EQ(Reply(browser.Call("webScope.shutdown", Json::Value())), R"({"data":{}})");
    const auto other = session.Connect();
    EXPECT_EQ(Reply(session.Call(*other, "webScope.getProfileRuns", Arguments({profile, Json::objectValue}))),
              R"({"data":{"message":"getProfileRuns failed:  Failed to get handle"}})");
}

}  // namespace
