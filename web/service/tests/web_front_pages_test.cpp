// The browser's page commands over a real WebSocket, against the service in
// this program on the live vell2 session, with the installation tree whose
// PipeFactory.so is the double (build/testbin/web_trace_tree): the output
// columns, pages (also through a trace table database), the graph's and
// recent rows, the gap count and the MTB view, with the shapes the command
// table gives them and their errors.
#include <gtest/gtest.h>

#include <json/value.h>

#include <chrono>
#include <string>
#include <thread>

#include "config_manager_testing/pipe_factory_double.h"
#include "web_testing/json_text.h"
#include "web_testing/service_session.h"

namespace {

using WebTesting::CompactJson;
using WebTesting::ParsedJson;

constexpr const char* kCpu = "vell2/Armv8a_0";
const std::string kTreeBase = QX_TRACE_TREE "/wkb_base/";

class FrontPages : public testing::Test {
protected:
    FrontPages() : session_(QX_WEB_TEST_BIN_DIR "/targets/vell2.xml", kTreeBase), client_(session_.Connect()) {}

    // The reply without its id.
    std::string Call(const std::string& command, const std::string& data)
    {
        Json::Value reply = session_.Call(*client_, command, ParsedJson(data), ++id_);
        EXPECT_EQ((reply.isMember("response") ? reply["response"] : reply["error"]).asUInt(), id_) << CompactJson(reply);
        reply.removeMember("response");
        reply.removeMember("error");
        return CompactJson(reply);
    }

    WebTesting::ServiceSession session_;
    ConfigManagerTesting::PipeFactoryDouble pipe_;
    std::unique_ptr<WebTesting::WsClient> client_;
    unsigned id_ = 0;
};

TEST_F(FrontPages, TheRowsOfATracesPages)
{
    pipe_.AddCpu(kCpu, "");
    pipe_.AddReceiver("ETB");
    pipe_.AddColumn("Index", 1, 16, false);
    pipe_.AddColumn("Trace Status", 2, 0, true);
    pipe_.SetRows("0=0\n0=1|1=Overflow\n0=2\n0=3\n0=4\n");

    const std::string created = Call("webScope.createOperation", R"(["vell2/Armv8a_0","Trace"])");
    const std::string handle = std::to_string(ParsedJson(created)["data"]["handle"].asUInt());
    const auto with = [&](const std::string& rest) { return "[" + handle + rest + "]"; };
    const std::string notCreated = R"({"data":{"message":"Failed to read trace data: Trace operation not created"}})";

    // Before a trace, and before its reading.
    EXPECT_EQ(Call("webScope.getNumberOfGaps", "[987654]"),
              R"({"data":{"message":"Failed to read trace data: Operation not found"}})");
    EXPECT_EQ(Call("webScope.getNumberOfGaps", with("")), notCreated);
    EXPECT_EQ(Call("webScope.getReducedGraphData", with(",2")), notCreated);
    EXPECT_EQ(Call("webScope.readTraceDataPage", with(",0,2")),
              R"({"data":{"message":"ReadTraceData failed: Trace operation not created"}})");
    EXPECT_EQ(Call("webScope.readMtbTraceData", with("")),
              R"({"data":{"message":"DecodeMTBTrace failed: Trace operation not created"}})");
    ASSERT_EQ(Call("webScope.createTrace", with("")), R"({"data":{"success":1}})");
    EXPECT_EQ(Call("webScope.getNumberOfGaps", with("")),
              R"({"data":{"message":"Failed to read trace data: Trace data reading not done"}})");
    EXPECT_EQ(Call("webScope.getMostRecentTraceData", with(",2")),
              R"({"data":{"message":"Failed to read trace data: Trace data reading not done"}})");

    EXPECT_EQ(Call("webScope.setupColumnProcessing", with(R"(,{"name":"x"})")),
              R"({"data":{"message":"Column setup failed: Column info parameter is not a JSON array"}})");
    EXPECT_EQ(Call("webScope.setupColumnProcessing", with(R"(,[{"name":"x","format":"binary"}])")),
              R"({"data":{"message":"Column setup failed: Illegal format specified 'binary'"}})");
    EXPECT_EQ(Call("webScope.setupColumnProcessing",
                   with(R"(,[{"name":"n","index":0,"format":"unsigned"},{"name":"s","index":1,"format":"hex"}])")),
              R"({"data":{"success":1}})");

    // The first page starts the reading.
    EXPECT_EQ(Call("webScope.readTraceDataPage", with(",0,2")), R"({"data":{"numRows":0,"traceData":[]}})");
    std::string gaps;
    for (int i = 0; i < 100; ++i) {
        gaps = Call("webScope.getNumberOfGaps", with(""));
        if (gaps.find("numRead") != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(gaps, R"({"data":{"numRead":0}})");
    EXPECT_EQ(Call("webScope.readTraceDataPage", with(",0,2")),
              R"({"data":{"numRows":2,"traceData":[["0",null],["1","Overflow"]]}})");
    EXPECT_EQ(Call("webScope.readTraceDataPage", with(",2,2")),
              R"({"data":{"numRows":1,"traceData":[["4",null]]}})");
    EXPECT_EQ(Call("webScope.getReducedGraphData", with(",3")),
              R"({"data":{"numRead":0,"table":[["0",null],["2",null],["4",null]]}})");
    EXPECT_EQ(Call("webScope.getMostRecentTraceData", with(",2")),
              R"({"data":{"numRead":0,"table":[["3",null],["4",null]]}})");
    // The page and both selections went over the overflow row.
    EXPECT_EQ(Call("webScope.getNumberOfGaps", with("")), R"({"data":{"numRead":3}})");

    // The same rows through a trace table database.
    const std::string second = std::to_string(
        ParsedJson(Call("webScope.createOperation", R"(["vell2/Armv8a_0","Trace"])"))["data"]["handle"].asUInt());
    EXPECT_EQ(Call("webScope.createTraceDb", "[" + second + R"(,{}])"), R"({"data":{"success":1}})");
    EXPECT_EQ(Call("webScope.createTraceDb", "[" + second + R"(,{"traceType":"Itm"}])"),
              R"({"data":{"message":"CreateTrace failed: Trace already exists for operation"}})");
    EXPECT_EQ(Call("webScope.setupColumnProcessing",
                   "[" + second + R"(,[{"name":"n","index":0,"format":"hex"},{"name":"s","index":1,"format":"hex"}]])"),
              R"({"data":{"success":1}})");
    EXPECT_EQ(Call("webScope.fetchTraceData", "[" + second + "]"), R"({"data":{"success":1}})");
    for (int i = 0; i < 100 && Call("webScope.getNumberOfGaps", "[" + second + "]").find("numRead") == std::string::npos;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(Call("webScope.readTraceDataPage", "[" + second + ",1,2]"),
              R"({"data":{"numRows":2,"traceData":[["0002",null],["0003",null]]}})");

    EXPECT_EQ(Call("webScope.readMtbTraceData", with("")),
              R"({"data":{"numRead":5,"table":{"code":[[{"addr":"","lno":""},{"addr":"","lno":""},)"
              R"({"addr":"","lno":""},{"addr":"","lno":""},{"addr":"","lno":""}]],"data":[],)"
              R"("header":["Index","Trace Status"]}}})");
}

TEST_F(FrontPages, APageWaitingForItsRowsLeavesTheOtherConnectionsServed)
{
    pipe_.AddCpu(kCpu, "");
    pipe_.AddReceiver("ETB");
    pipe_.AddColumn("Index", 1, 16, false);
    pipe_.GenerateRows(10);
    const std::string handle = std::to_string(
        ParsedJson(Call("webScope.createOperation", R"(["vell2/Armv8a_0","Trace"])"))["data"]["handle"].asUInt());
    ASSERT_EQ(Call("webScope.createTrace", "[" + handle + "]"), R"({"data":{"success":1}})");
    ASSERT_EQ(Call("webScope.startTraceCapture", "[" + handle + "]"), R"({"data":{"success":1}})");
    ASSERT_NE(Call("webScope.readTraceColumnNames", "[" + handle + "]").find("Index"), std::string::npos);
    ASSERT_EQ(Call("webScope.fetchTraceData", "[" + handle + "]"), R"({"data":{"success":1}})");

    // Another connection asks for rows the running capture has not given yet.
    const std::unique_ptr<WebTesting::WsClient> waiter = session_.Connect();
    waiter->SendText(R"({"command":"webScope.readTraceDataPage","id":1,"data":[)" + handle + ",0,100]}");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(waiter->Receive(std::chrono::milliseconds(0)).has_value());

    // This connection still stops the capture, which ends the reading and
    // the wait with the rows there are.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Call("webScope.stopTraceCapture", "[" + handle + "]"), R"({"data":{"success":1}})");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    const auto reply = waiter->Receive(std::chrono::seconds(5));
    ASSERT_TRUE(reply.has_value());
    const Json::Value page = ParsedJson(reply->payload);
    EXPECT_EQ(page["response"].asUInt(), 1u) << reply->payload;
    EXPECT_EQ(page["data"]["numRows"].asUInt(), 10u) << reply->payload;
}

}  // namespace
