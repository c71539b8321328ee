// The browser's road of a trace on the simulated vell2: the service in the
// program (and once through the host's stand-in qx_web_host) with the A32
// loop loaded into vell2/Armv8a_0, a trace operation into the on-chip
// buffer, its capture through the installed PipeFactory.so and
// CoresightDecoder.so, and the engine's reading of it into the trace table.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "host_testing/arm_loop.h"
#include "qx_testing/temporary_folder.h"
#include "trace_road.h"
#include "web_testing/host_process.h"
#include "web_testing/service_session.h"

namespace {

using TraceRoad::Browser;
using TraceRoad::kCore;
using TraceRoad::LoadProgram;
using TraceRoad::kLoopRows;
using TraceRoad::RowsOfASecondDecoder;
using TraceRoad::TraceTheLoop;

using WebTraceRoad = TraceRoad::LoopImageTest;

TEST_F(WebTraceRoad, TheBrowserTracesALoadedProgramAndTheEngineReadsItsRows)
{
    WebTesting::ServiceSession session(QX_WEB_TEST_BIN_DIR "/targets/vell2.xml", "", {LoadProgram(image_)});
    const auto client = session.Connect();
    Browser browser(*client);
    std::vector<std::string> decoded;
    const std::vector<unsigned> sizes =
        TraceTheLoop(browser, {{}, [&](unsigned) { decoded = RowsOfASecondDecoder(); }, {}});
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), kLoopRows);
    // The channel the engine read holds the loop's run and the end row.
    EXPECT_EQ(HostTesting::ProgramAddresses(decoded), HostTesting::kA32LoopRun);
    EXPECT_EQ(decoded.size(), kLoopRows);
}

// The command's reply with "data" holding the handle and then the other
// values; its id left out.
std::string Answer(Browser& browser, const std::string& command, unsigned handle, const std::string& rest = "")
{
    const std::string data = "[" + std::to_string(handle) + (rest.empty() ? "" : ",") + rest + "]";
    return TraceRoad::Reply(browser.Call(command, TraceRoad::ParsedJson(data)));
}

std::string Term(const char* address)
{
    return std::string(R"({"term":{"column":"Address","operator":"==","value":")") + address + R"("}})";
}

TEST_F(WebTraceRoad, TheBrowserFiltersAndSearchesTheTracesDatabase)
{
    WebTesting::ServiceSession session(QX_WEB_TEST_BIN_DIR "/targets/vell2.xml", "", {LoadProgram(image_)});
    const auto client = session.Connect();
    Browser browser(*client);
    TraceRoad::RoadHooks hooks;
    hooks.database = Json::objectValue;
    hooks.beforeReading = [&](unsigned handle) {
        EXPECT_EQ(Answer(browser, "webScope.setupColumnProcessing", handle,
                         R"([{"name":"Address","index":0,"format":"hex"},)"
                         R"({"name":"Cycles","index":8,"format":"unsigned"}])"),
                  TraceRoad::kSuccess);
    };
    // The loop's rows 1 to 14: 0x1000, 0x1004, 0x1008 four times, then
    // 0x100C and 0x1010; row 15 the end.
    hooks.afterReading = [&](unsigned handle) {
        const struct {
            const char* command;
            std::string rest;
            std::string reply;
        } steps[] = {
            {"webScope.findInTrace", std::string(R"({"direction":"forward",)") + Term("0x1008").substr(1),
             R"({"data":{"rowNumber":3}})"},
            {"webScope.findInTrace", std::string(R"({"direction":"backward",)") + Term("0x1008").substr(1),
             R"({"data":{"rowNumber":12}})"},
            {"webScope.findInTrace", std::string(R"({"direction":"forward","starting":12,)") + Term("0x1008").substr(1),
             R"({"data":{"rowNumber":0}})"},
            {"webScope.filterTable", R"({"or":[)" + Term("0x1000") + "," + Term("0x1010") + "]}",
             R"({"data":{"rowCount":5}})"},
            // Under the filter the rows are counted in it: the 0x1010 row is its fifth.
            {"webScope.findInTrace", std::string(R"({"direction":"forward",)") + Term("0x1010").substr(1),
             R"({"data":{"rowNumber":5}})"},
            {"webScope.filterTable",
             R"({"and":[)" + Term("0x1000") + R"(,{"term":{"column":"Cycles","operator":">=","value":"0"}}]})",
             R"({"data":{"rowCount":4}})"},
            {"webScope.filterTable", R"({"term":{"column":"Nowhere","operator":"==","value":"1"}})",
             R"({"data":{"message":"Failed to add filter: )"},
            {"webScope.findInTrace", R"({"direction":"sideways"})", R"({"data":{"message":"Failed find operation: )"},
            {"webScope.clearFilter", "", R"({"data":{"rowCount":15}})"},
        };
        for (const auto& step : steps) {
            const std::string reply = Answer(browser, step.command, handle, step.rest);
            if (step.reply.back() == '}') {
                EXPECT_EQ(reply, step.reply) << step.command << " " << step.rest;
            } else {
                EXPECT_EQ(reply.rfind(step.reply, 0), 0u) << step.command << " " << step.rest << " -> " << reply;
            }
        }
        // No ITM database: its views are refused, an empty page is not.
        EXPECT_EQ(Answer(browser, "webScope.readItmTraceDataLoggingPage", handle, "0,0"),
                  R"({"data":{"message":"ReadItmTraceDataLoggingPage failed: Itm Trace database handle is invalid"}})");
        EXPECT_EQ(Answer(browser, "webScope.readItmTraceDataExceptionPage", handle, "15,0"),
                  R"({"data":{"numExceptionRows":0,"numRows":0,"table":{}}})");
        EXPECT_EQ(Answer(browser, "webScope.readItmTraceDataFuncProfiling", handle),
                  R"({"data":{"message":"DecodeITMTraceFuncProfiling failed: Itm Trace database handle is invalid"}})");
    };
    const std::vector<unsigned> sizes = TraceTheLoop(browser, hooks);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), kLoopRows);
}

TEST_F(WebTraceRoad, AnItmDatabaseOfTheLoopsRowsAnswersItsViews)
{
    WebTesting::ServiceSession session(QX_WEB_TEST_BIN_DIR "/targets/vell2.xml", "", {LoadProgram(image_)});
    const auto client = session.Connect();
    Browser browser(*client);
    TraceRoad::RoadHooks hooks;
    hooks.database = TraceRoad::ParsedJson(R"({"traceType":"Itm"})");
    hooks.beforeReading = [&](unsigned handle) {
        EXPECT_EQ(Answer(browser, "webScope.setupColumnProcessing", handle,
                         R"([{"name":"Address","index":0,"format":"hex"}])"),
                  TraceRoad::kSuccess);
    };
    hooks.afterReading = [&](unsigned handle) {
        // The loop's rows hold no program-counter samples.
        const Json::Value profile = browser.Call("webScope.readItmTraceDataFuncProfiling", handle);
        EXPECT_TRUE(profile["data"]["table"].isMember("header")) << TraceRoad::CompactJson(profile);
        EXPECT_TRUE(profile["data"].isMember("numRead")) << TraceRoad::CompactJson(profile);
        // Without the ITM columns the database has no view statements: a
        // page of rows fails, one past its rows is empty.
        EXPECT_EQ(Answer(browser, "webScope.readItmTraceDataVariablePage", handle, "0,0"),
                  R"({"data":{"message":"ReadItmTraceDataVariablePage failed: Itm Trace database read failed"}})");
        EXPECT_EQ(Answer(browser, "webScope.readItmTraceDataLoggingPage", handle, std::to_string(kLoopRows) + ",0"),
                  R"({"data":{"numLoggingRows":0,"numRows":0,"table":{}}})");
    };
    const std::vector<unsigned> sizes = TraceTheLoop(browser, hooks);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), kLoopRows);
}

TEST_F(WebTraceRoad, TheSameRoadThroughTheHostsStandIn)
{
    WebTesting::HostProcess host({"--load-program", LoadProgram(image_)});
    WebTesting::WsClient client(host.Port());
    ASSERT_TRUE(client.IsOpen());
    Browser browser(client);
    const std::vector<unsigned> sizes = TraceTheLoop(browser);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), kLoopRows);
    EXPECT_EQ(host.Stop(SIGTERM), 0);
}

TEST_F(WebTraceRoad, TheHostsStandInEndsCleanlyHoldingATraceDatabaseAProfileAndARunningCapture)
{
    WebTesting::HostProcess host({"--load-program", LoadProgram(image_)});
    WebTesting::WsClient client(host.Port());
    ASSERT_TRUE(client.IsOpen());
    Browser browser(client);
    // A trace whose rows went into its database, left as it is.
    unsigned held = 0;
    TraceRoad::RoadHooks hooks;
    hooks.database = Json::Value(Json::objectValue);
    hooks.afterReading = [&](unsigned handle) { held = handle; };
    hooks.keepTrace = true;
    ASSERT_FALSE(TraceTheLoop(browser, hooks).empty());
    // A profile handle of the program, left open.
    Json::Value image(Json::arrayValue);
    image.append(image_);
    const Json::Value opened = browser.Call("webScope.getProfileHandle", image);
    ASSERT_TRUE(opened["data"].isMember("handle")) << WebTesting::CompactJson(opened);
    // The trace's capture running again.
    EXPECT_EQ(TraceRoad::Reply(browser.Call("webScope.startTraceCapture", held)), TraceRoad::kSuccess);

    EXPECT_EQ(host.Stop(SIGTERM), 0);
}

}  // namespace
