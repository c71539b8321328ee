// The browser's commands of the front class over a real WebSocket, against
// the service in this program (WebTesting::ServiceSession on the live vell2
// session): the conversions and replies of the rows,
// the devices, operations and properties, the events of two connections,
// the pre-run handshake, the instances' shutdown, the object-file commands
// on the engine tests' fixture program (web/engine/tests/data/objects), and
// the service without its engine or without its object-file reader. CTest runs each test in a process of its own.
#include <gtest/gtest.h>

#include <json/value.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "command_table_names.h"
#include "LumenTesting.h"
#include "qx_logsink_testing.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "web_db_testing/sqlite_program.h"
#include "web_java_interface.h"
#include "web_testing/json_text.h"
#include "web_testing/service_session.h"

namespace {

using QxTesting::ChildRequire;
using WebServiceTesting::kCommandTable;
using WebTesting::CompactJson;
using WebTesting::ParsedJson;
using WebTesting::ServiceSession;
using WebTesting::WsClient;

// Target name handed to the test hooks FireTargetState and FireJobEvent. The JSON requests and
// expected replies spell the same name out as literal text, so a change here has to be made in
// those strings as well.
constexpr const char* kCpu = "vell2/Armv8a_0";
// Window used where a test expects no event. A shorter one could end before a wrongly sent event
// arrives, and the test would pass without having seen it.
constexpr auto kQuiet = std::chrono::milliseconds(300);
// Upper limit for an event that is expected to come; the size check after each such wait turns a
// missing event into a failure.
constexpr auto kEventWait = std::chrono::seconds(5);

// The one service of the process, built on the first call and not at program start. The tests that
// run in a fresh process depend on this: they set the environment first, and the service is then
// built in the child under those settings.
ServiceSession& Session()
{
    static ServiceSession session;
    return session;
}

// JsonCpp's own text for a value that is no bool.
std::string NotBoolText()
{
    // JsonCpp's asBool throws on a string. Taking the message from the library at run time keeps
    // the expected reply independent of the wording in the JsonCpp in use.
    try {
        static_cast<void>(Json::Value("yes").asBool());
    } catch (const std::exception& failure) {
        return failure.what();
    }
    // Reached when nothing was thrown; the row built from this text then expects an empty message.
    return "";
}

// Sends one command and returns the whole reply as compact text, so that a test can compare it in
// one string. Empty data stands for a command without arguments: it becomes a null Json::Value and
// is not given to the parser. The id comes back in the reply, so a call that leaves it out has to
// expect 1, as in {"data":{"success":1},"response":1}.
std::string Call(WsClient& client, const std::string& command, const std::string& data, unsigned id = 1)
{
    return CompactJson(Session().Call(client, command, data.empty() ? Json::Value() : ParsedJson(data), id));
}

// Works on raw frames, because the order of the two messages is what is being checked: the first
// frame received has to be the event and the second the response with id 9. The empty text shows
// that an empty argument still produces an event, with an empty eventData.
TEST(WebFront, FireEventSendsItsEventBeforeItsResponse)
{
    const auto client = Session().Connect();
    for (const std::string text : {"t", ""}) {
        client->SendText(R"({"command":"webScope.fireEvent","id":9,"data":[")" + text + R"("]})");
        const auto event = client->Receive();
        const auto response = client->Receive();
        // Both frames must have arrived before their payloads are read below; without this check a
        // missing frame would be dereferenced.
        ASSERT_TRUE(event && response);
        EXPECT_EQ(event->payload, R"({"data":{"eventData":")" + text + R"("},"event":"webScope.customEvent"})");
        EXPECT_EQ(response->payload, R"({"data":{},"response":9})");
    }
}

// Sends each request as raw text on one connection and compares the raw reply, so the order of
// members and the escaping count too. A failure carries the request's id under "error", a success
// carries it under "response".
TEST(WebFront, RowsAnswerAsTheTableSays)
{
    // One request and what its reply has to be. A reply that ends in '}' is the complete text; one
    // that ends otherwise is just the beginning, for messages whose tail is not pinned down. The
    // text must not be empty, since its last character is read to tell the two apart.
    struct Case {
        const char* request;
        std::string reply;
    };
    // Must be ready before the table, whose row for "live":"yes" builds its expected message from
    // it.
    const std::string notBool = NotBoolText();
    // The rows also fix the order of the steps. 4294967296 is 2^32, one more than a 32-bit
    // unsigned int holds, so it fails as an id and is echoed unchanged. An empty argument list
    // gives createOperation an empty type instead of a conversion error, and a surplus third
    // argument changes nothing. For readObjectFile with "no" as its last argument the conversion
    // error comes back although handle 999999 is unknown too, so arguments are converted before
    // the operation is looked up.
    const std::vector<Case> cases{
        // The id first, as received when it does not convert; the member is
        // not called.
        {R"({"command":"webScope.getProperties","id":"x","data":[0]})",
         R"({"data":{"message":"Cannot convert \"x\" to unsigned int"},"error":"x"})"},
        {R"({"command":"webScope.getProperties","id":-1})",
         R"({"data":{"message":"Cannot convert -1 to unsigned int"},"error":-1})"},
        {R"({"command":"webScope.shutdown","id":4294967296})",
         R"({"data":{"message":"Cannot convert 4294967296 to unsigned int"},"error":4294967296})"},
        // Arguments.
        {R"({"command":"webScope.setEnableOperation","id":1,"data":[2,"true"]})",
         R"({"data":{"message":"Cannot convert \"true\" to bool"},"error":1})"},
        {R"({"command":"webScope.getProperties","id":2,"data":{"handle":0}})",
         R"({"data":{"message":"in Json::Value::operator[](ArrayIndex)const: requires arrayValue"},"error":2})"},
        {R"({"command":"webScope.createOperation","id":3,"data":[[1],[2]]})",
         R"({"data":{"message":"Cannot convert [2] to string"},"error":3})"},
        {R"({"command":"webScope.setEditorViewLocation","id":3,"data":[[1],"x"]})",
         R"({"data":{"message":"Cannot convert [1] to string"},"error":3})"},
        {R"({"command":"webScope.createOperation","id":4,"data":[]})",
         R"({"data":{"message":"Unrecognized operation type: "},"error":4})"},
        {R"({"command":"webScope.createOperation","id":4,"data":["vell2/Q9x_0","trace","ignored"]})",
         R"({"data":{"message":"Unrecognized operation type: trace"},"error":4})"},
        // The members' own texts.
        {R"({"command":"webScope.getDevices","id":5,"data":[{}]})",
         R"({"data":{"message":"Missing tdf name for non-live session"},"error":5})"},
        {R"({"command":"webScope.getDevices","id":5})",
         R"({"data":{"message":"Missing tdf name for non-live session"},"error":5})"},
        {R"({"command":"webScope.getDevices","id":6,"data":[{"live":"yes"}]})",
         R"({"data":{"message":")" + notBool + R"("},"error":6})"},
        {R"({"command":"webScope.setOperationOptions","id":7,"data":[999999,{}]})",
         R"({"data":{"message":"Failed to set properties: Invalid operation handle"},"error":7})"},
        {R"({"command":"webScope.isTargetConnected","id":8,"data":["nope"]})",
         R"({"data":{"&message":"IsTargetConnected failed: nope"},"error":8})"},
        {R"({"command":"webScope.connectTarget","id":8,"data":["nope"]})",
         R"({"data":{"&message":"ConnectTarget failed: Failed to obtain target adapter for: nope"},"error":8})"},
        {R"({"command":"webScope.disconnectTarget","id":8,"data":["nope"]})",
         R"({"data":{"&message":"DisconnectTarget failed: Failed to obtain target adapter for: nope"},"error":8})"},
        {R"({"command":"webScope.getProperties","id":8,"data":[999999]})",
         R"({"data":{"message":"Failed to get properties in getTraceTest: )"},
        {R"({"command":"webScope.getUseCaseUrls","id":9,"data":[{}]})",
         R"({"data":{"message":"Failed to get use case URLs Missing field 'topLevel' in info"},"error":9})"},
        // The trace rows on a handle that names no operation.
        {R"({"command":"webScope.createTrace","id":20,"data":[999999]})",
         R"({"data":{"message":"CreateTrace failed: Operation not found"},"error":20})"},
        {R"({"command":"webScope.destroyTrace","id":21,"data":[999999]})",
         R"({"data":{"message":"DestroyTrace failed: Operation not found"},"error":21})"},
        {R"({"command":"webScope.startTraceCapture","id":22,"data":[999999]})",
         R"({"data":{"message":"StartTraceCapture failed: Operation not found"},"error":22})"},
        {R"({"command":"webScope.stopTraceCapture","id":23,"data":[999999]})",
         R"({"data":{"message":"StopTraceCapture failed: Operation not found"},"error":23})"},
        {R"({"command":"webScope.readTraceColumnNames","id":24,"data":[999999]})",
         R"({"data":{"message":"ReadColumnNames failed: Operation not found"},"error":24})"},
        {R"({"command":"webScope.readObjectFile","id":25,"data":[999999,true,false]})",
         R"({"data":{"message":"ReadObjectFile failed: Operation not found"},"error":25})"},
        {R"({"command":"webScope.readObjectFile","id":26,"data":[999999,true,"no"]})",
         R"({"data":{"message":"Cannot convert \"no\" to bool"},"error":26})"},
        {R"({"command":"webScope.fetchTraceData","id":27,"data":[999999]})",
         R"({"data":{"message":"GetTraceData failed: Operation not found"},"error":27})"},
        // Execution profiles and the ITM views of blocks.
        {R"({"command":"webScope.setTraceProcessor","id":28,"data":[999999,{}]})",
         R"({"data":{"message":"SetTraceProcessor failed: Operation not found"},"error":28})"},
        {R"({"command":"webScope.computeExecutionProfile","id":29,"data":[999999,"c","s"]})",
         R"({"data":{"message":"ComputeExecutionProfile failed: Operation not found"},"error":29})"},
        {R"({"command":"webScope.readItmTraceData","id":33,"data":[999999]})",
         R"({"data":{"message":"DecodeITMTrace failed: Operation not found"},"error":33})"},
        {R"({"command":"webScope.readItmTraceDataVariableProfiling","id":35,"data":[999999]})",
         R"({"data":{"message":"DecodeItmTraceDataVariableProfiling failed: Operation not found"},"error":35})"},
        {R"({"command":"webScope.readItmTraceExceptionProfiling","id":36,"data":[999999]})",
         R"({"data":{"message":"DecodeItmTraceExceptionProfiling failed: Operation not found"},"error":36})"},
        {R"({"command":"webScope.readItmTraceDataSWMessages","id":37,"data":[999999]})",
         R"({"data":{"message":"DecodeItmTraceDataSWMessages failed: Operation not found"},"error":37})"},
        {R"({"command":"webScope.readItmTraceDataFuncProfiling","id":34,"data":[999999]})",
         R"({"data":{"message":"DecodeITMTraceFuncProfiling failed: Operation not found"},"error":34})"},
        {R"({"command":"webScope.readItmTraceDataLoggingPage","id":38,"data":[999999,0,5]})",
         R"({"data":{"message":"ReadItmTraceDataLoggingPage failed: Operation not found"},"error":38})"},
        {R"({"command":"webScope.readItmTraceDataVariablePage","id":39,"data":[999999,0,5]})",
         R"({"data":{"message":"ReadItmTraceDataVariablePage failed: Operation not found"},"error":39})"},
        {R"({"command":"webScope.readItmTraceDataExceptionPage","id":40,"data":[999999,0,"5"]})",
         R"({"data":{"message":"Cannot convert \"5\" to unsigned int"},"error":40})"},
        // Profile handles that name no open database.
        {R"({"command":"webScope.getProfileHandle","id":59,"data":["/nowhere/app.out"]})",
         R"({"data":{"message":"getProfileHandle failed Failed to get handle"},"error":59})"},
        {R"({"command":"webScope.releaseProfileHandle","id":60,"data":[999999]})",
         R"({"data":{"message":"ReleaseProfileHandle failed"},"error":60})"},
        {R"({"command":"webScope.getProfileData","id":61,"data":[999999,{"type":"executable"}]})",
         R"({"data":{"message":"getProfileData failed:  Failed to get handle"},"error":61})"},
        {R"({"command":"webScope.getProfileRuns","id":62,"data":[999999,{}]})",
         R"({"data":{"message":"getProfileRuns failed:  Failed to get handle"},"error":62})"},
        {R"({"command":"webScope.deleteProfileRun","id":63,"data":[999999,1]})",
         R"({"data":{"message":"getFileProfile failed:  Failed to get handle"},"error":63})"},
        {R"({"command":"webScope.deleteExecutable","id":64,"data":[999999,1]})",
         R"({"data":{"message":"getFileProfile failed:  Failed to get handle"},"error":64})"},
        {R"({"command":"webScope.bufferItmTraceData","id":10,"data":[1]})",
         R"({"data":{"message":"BufferITMTrace not implemented: "},"error":10})"},
        // No Java side in this host.
        {R"({"command":"webScope.setDisassemblyViewAddress","id":11,"data":["0x80000000"]})",
         R"({"data":{"ret":-102},"response":11})"},
        {R"({"command":"webScope.setEditorViewLocation","id":12,"data":["main.c",12]})",
         R"({"data":{"ret":-102},"response":12})"},
        {R"({"command":"webScope.fileDialog","id":13,"data":[{"extensions":["tdf"]}]})",
         R"({"data":{"message":"File Dialog failed"},"error":13})"},
        // The bridge's switches.
        {R"({"command":"webScope.setPreRunTimeout","id":14,"data":[2500]})", R"({"data":{"success":1},"response":14})"},
        {R"({"command":"webScope.enableTraceTableSizeEvent","id":15,"data":[77]})",
         R"({"data":{"success":1},"response":15})"},
        {R"({"command":"webScope.disableTraceTableSizeEvent","id":16,"data":[77]})",
         R"({"data":{"success":1},"response":16})"},
        {R"({"command":"webScope.disableTargetEvents","id":17,"data":["vell2/Armv8a_0"]})",
         R"({"data":{"success":1},"response":17})"},
    };
    // One connection serves the whole table, so a failed command must leave it usable for the rows
    // that follow.
    const auto client = Session().Connect();
    for (const Case& c : cases) {
        const std::string reply = Session().Request(*client, c.request);
        // Chooses between the full and the prefix comparison. The getProperties row for 999999
        // ends in "getTraceTest: " and therefore takes the second branch, where rfind with
        // position 0 matches at the very start or not at all.
        if (c.reply.back() == '}') {
            EXPECT_EQ(reply, c.reply) << c.request;
        } else {
            EXPECT_EQ(reply.rfind(c.reply, 0), 0u) << c.request << " -> " << reply;
        }
    }
}

// Follows one operation through its life: create, read its properties, write them back, set an
// option, release. The handle from the create reply is used in every later request, so the steps
// cannot be reordered.
TEST(WebFront, ListsTheLiveDevicesAndMakesAnOperationWithItsProperties)
{
    const auto client = Session().Connect();
    const Json::Value devices = Session().Call(*client, "webScope.getDevices", ParsedJson(R"([{"live":true}])"), 1);
    ASSERT_EQ(devices["response"], 1) << CompactJson(devices);
    // Has to stop the test on failure, because element 0 is read right after it.
    ASSERT_EQ(devices["data"]["devices"].size(), 1u);
    EXPECT_EQ(devices["data"]["devices"][0]["name"], "vell2");
    EXPECT_EQ(devices["data"]["devices"][0]["id"].asUInt(), 0x0C302001u);

    EXPECT_EQ(Call(*client, "webScope.isTargetConnected", R"(["vell2/Armv8a_0"])", 2),
              R"({"data":{"connected":true},"response":2})");

    const Json::Value created = Session().Call(*client, "webScope.createOperation",
                                               ParsedJson(R"(["vell2/Q9x_0","EVX"])"), 3);
    // Without this check a failed creation would go on with a handle of 0 taken from a null value,
    // and the later failures would hide the cause.
    ASSERT_TRUE(created["data"].isMember("handle")) << CompactJson(created);
    const unsigned handle = created["data"]["handle"].asUInt();
    const std::string handleText = std::to_string(handle);

    const Json::Value properties =
        Session().Call(*client, "webScope.getProperties", ParsedJson("[" + handleText + "]"), 4);
    // A reference into the reply above, which therefore has to stay alive while cfg is used. If
    // the reply holds no cfg, the const lookup yields a null value, and the array check below
    // reports it.
    const Json::Value& cfg = properties["data"]["cfg"];
    ASSERT_TRUE(cfg.isArray() && cfg.size() > 0) << CompactJson(properties);
    for (const Json::Value& property : cfg) {
        EXPECT_TRUE(property.isObject() && property.isMember("name")) << CompactJson(property);
    }
    // setProperties takes the handle first and the property list second, so the request is
    // [handle, cfg]. The list goes back exactly as received, which checks that what getProperties
    // delivers is accepted as input.
    Json::Value back(Json::arrayValue);
    back.append(handle);
    back.append(cfg);
    EXPECT_EQ(CompactJson(Session().Call(*client, "webScope.setProperties", back, 5)),
              R"({"data":{"handle":)" + handleText + R"(},"response":5})");
    EXPECT_EQ(Call(*client, "webScope.setOperationOptions", "[" + handleText + R"(,{"linesperpage":100}])", 6),
              R"({"data":{"handle":)" + handleText + R"(},"response":6})");
    EXPECT_EQ(Call(*client, "webScope.releaseOperation", "[" + handleText + "]", 7),
              R"({"data":{"success":1},"response":7})");
    // The handle was released one step earlier, so a second release must be an error. The
    // comparison covers the start of the message and leaves the rest open.
    EXPECT_EQ(Call(*client, "webScope.releaseOperation", "[" + handleText + "]", 8).rfind(
                  R"({"data":{"message":"Failed to set enable operation )", 0),
              0u);
}

// Builds a menu database in a folder of its own and points the host interface at that folder, so
// the result does not depend on any menu installed on the machine.
TEST(WebFront, UseCaseUrlsComeFromTheMenuDatabase)
{
    const QxTesting::TemporaryFolder folder;
    // QX_WEB_MENU_FIXTURE has to be a string literal: the compiler joins it with the neighbouring
    // literals into one ".read" command that fills the new database file.
    ProfileDbTesting::RunSqlite3((folder.Path() / "usecasedb.sqlite3").string(),
                                 ".read " QX_WEB_MENU_FIXTURE "\n");
    const auto client = Session().Connect();
    // The folder has to be set before the first request for URLs; the connection itself may
    // already exist.
    WebJavaInterface::getInstance()->setUsecaseDir(folder.Path().string());
    EXPECT_EQ(Call(*client, "webScope.getUseCaseUrls", R"([{"topLevel":"Hot spots"}])", 3),
              R"({"data":{"urlInfo":[{"title":"Hot spots","url":"profile/hot.html"}]},"response":3})");
    // A title without entries is a success with an empty list, not an error.
    EXPECT_EQ(Call(*client, "webScope.getUseCaseUrls", R"([{"topLevel":"Nothing"}])", 4),
              R"({"data":{"urlInfo":[]},"response":4})");
}

// Asks the same question twice, before and after the host has a selection, so the change of answer
// can come from nothing but setFileSelection. The first call has to precede it.
TEST(WebFront, FileDialogAnswersWithTheHostsSelection)
{
    const auto client = Session().Connect();
    const std::string dialog = R"([{"extensions":["csv","tdf"],"names":["CSV","Trace"]}])";
    EXPECT_EQ(Call(*client, "webScope.fileDialog", dialog, 1),
              R"({"data":{"message":"File Dialog failed"},"error":1})");
    WebJavaInterface::getInstance()->setFileSelection("/tmp/run.tdf", "tdf");
    // extensionIndex is the zero-based place of the selected extension in the request's list: with
    // ["csv","tdf"] and the selection "tdf" it is 1.
    EXPECT_EQ(Call(*client, "webScope.fileDialog", dialog, 2),
              R"({"data":{"extensionIndex":1,"filename":"/tmp/run.tdf"},"response":2})");
}

// Both connections are open when the event fires, but just the first has enabled events for the
// target. The second is checked last, after the event has reached the first, so its silence does
// not come from the event not having been sent.
TEST(WebFrontEvents, TargetEventsReachOnlyTheConnectionThatEnabledThem)
{
    const auto a = Session().Connect();
    const auto b = Session().Connect();
    ASSERT_EQ(Call(*a, "webScope.enableTargetEvents", R"(["vell2/Armv8a_0"])"),
              R"({"data":{"success":1},"response":1})");
    // Has to follow the enable call. A result below 1 ends the test here instead of in a
    // five-second wait for an event.
    ASSERT_GE(EmuTgtLinkTesting::FireTargetState(kCpu, 7), 1);
    const auto events = Session().TakeEvents(*a, 1, kEventWait);
    ASSERT_EQ(events.size(), 1u);
    // State 7 is expected to reach the browser as the name "Halt" with the description "Halted",
    // together with the target it belongs to.
    EXPECT_EQ(CompactJson(events[0]),
              R"({"data":{"description":"Halted","eventName":"Halt","target":"vell2/Armv8a_0"},)"
              R"("event":"webScope.targetEvent"})");
    EXPECT_TRUE(Session().TakeEvents(*b, 1, kQuiet).empty());
}

// Unlike target events, these need no enable call. Two sources are tried, a change in the
// simulated processors and a new debug context, and both connections have to receive each of them.
TEST(WebFrontEvents, SessionEventsReachEveryConnection)
{
    const auto a = Session().Connect();
    const auto b = Session().Connect();
    // The handshake can reach the client before the service has set up the
    // connection's front; an answered request shows that it has.
    for (WsClient* client : {a.get(), b.get()}) {
        // The kind of answer does not matter, an error would do as well; a reply that comes out as
        // "null" is what fails.
        ASSERT_NE(Call(*client, "webScope.getUseCaseUrls", R"([{"topLevel":"Nothing"}])"), "null");
    }
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor("vell2/Q9x_1", true, true));
    // Takes the first event off both connections before the next is caused, so that the second
    // round below cannot read a leftover from this one.
    for (WsClient* client : {a.get(), b.get()}) {
        const auto events = Session().TakeEvents(*client, 1, kEventWait);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(CompactJson(events[0]),
                  R"({"data":{"eventName":"DebugSessionUpdated","info":null},"event":"webScope.systemEvent"})");
    }
    // The strings of the context arrive as a JSON array in "info", in the order given here,
    // whereas the event before it carried a null there.
    WebJavaInterface::getInstance()->updateDebugContext({"a", "b"});
    for (WsClient* client : {a.get(), b.get()}) {
        const auto events = Session().TakeEvents(*client, 1, kEventWait);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["data"]["eventName"], "DebugSessionContextChanged");
        EXPECT_EQ(CompactJson(events[0]["data"]["info"]), R"(["a","b"])");
    }
}

// Plays the handshake twice on one connection: once letting the time run out and once answering
// with preRunComplete. The short time-out keeps the first half quick, and the long one in the
// second half leaves room for the answer.
TEST(WebFrontEvents, PreRunTimesOutUnlessTheBrowserAnswers)
{
    const auto client = Session().Connect();
    ASSERT_EQ(Call(*client, "webScope.setPreRunTimeout", "[200]"), R"({"data":{"success":1},"response":1})");
    ASSERT_EQ(Call(*client, "webScope.enableTargetPreRunEvent", R"(["vell2/Armv8a_0"])"),
              R"({"data":{"success":1},"response":1})");

    // Not answered: the time-out follows the pre-run.
    ASSERT_EQ(LumenTest_FireJobEvent(kCpu, 0), 1);
    // Nothing has answered the pre-run, so waiting here lets the time-out expire. Both events are
    // then due, PreRun first and PreRunTimeout after it.
    ASSERT_TRUE(LumenTest_WaitForJobEvents(5000));
    auto events = Session().TakeEvents(*client, 2, kEventWait);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["data"]["eventName"], "PreRun");
    EXPECT_EQ(events[1]["data"]["eventName"], "PreRunTimeout");
    EXPECT_EQ(events[1]["data"]["description"], "PreRun timeout");
    // The answer comes after the time-out, when no pre-run is waiting for it any more, so it is an
    // error and not a late success.
    EXPECT_EQ(Call(*client, "webScope.preRunComplete", "", 2),
              R"({"data":{"message":"RunSetup did not complete"},"error":2})");

    // Answered in time.
    ASSERT_EQ(Call(*client, "webScope.setPreRunTimeout", "[5000]", 3), R"({"data":{"success":1},"response":3})");
    ASSERT_EQ(LumenTest_FireJobEvent(kCpu, 0), 1);
    // Waits for the PreRun event before answering: preRunComplete needs a pre-run in progress, and
    // the event shows that there is one.
    events = Session().TakeEvents(*client, 1, kEventWait);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["data"]["eventName"], "PreRun");
    // Must come before the wait for the job events below. In the opposite order the pre-run would
    // have no answer and would run into its time-out, as in the first half.
    EXPECT_EQ(Call(*client, "webScope.preRunComplete", "", 4), R"({"data":{"success":1},"response":4})");
    ASSERT_TRUE(LumenTest_WaitForJobEvents(5000));
    // No PreRunTimeout may follow an answered pre-run.
    EXPECT_TRUE(Session().TakeEvents(*client, 1, kQuiet).empty());
}

// Two connections with one operation, owned by the first. Shutting down the second must leave that
// operation alone; shutting down the first must release it.
TEST(WebFrontInstances, ShutdownReleasesOnlyItsOwnInstancesOperations)
{
    const auto a = Session().Connect();
    const auto b = Session().Connect();
    const Json::Value created = Session().Call(*a, "webScope.createOperation", ParsedJson(R"(["vell2/Q9x_0","EVX"])"));
    ASSERT_TRUE(created["data"].isMember("handle")) << CompactJson(created);
    // Already the complete argument list, such as "[5]" for handle 5, so the calls below pass it
    // without adding brackets.
    const std::string handle = "[" + std::to_string(created["data"]["handle"].asUInt()) + "]";

    EXPECT_EQ(Call(*b, "webScope.shutdown", "", 2), R"({"data":{},"response":2})");
    // Shutdown may be repeated; the second call has nothing left to do and answers the same as the
    // first.
    EXPECT_EQ(Call(*b, "webScope.shutdown", "", 3), R"({"data":{},"response":3})");
    // A still gets its property list after B's two shutdowns, which shows that its operation
    // survived them.
    EXPECT_TRUE(Session().Call(*a, "webScope.getProperties", ParsedJson(handle), 4)["data"]["cfg"].isArray());

    // After its shutdown, B's bridge is gone.
    EXPECT_EQ(Call(*b, "webScope.enableTargetEvents", R"(["vell2/Armv8a_0"])", 5),
              R"({"data":{"message":"Failed to enable target event for: vell2/Armv8a_0 - )"
              R"(Event handler not available"},"error":5})");
    EXPECT_EQ(Call(*b, "webScope.preRunComplete", "", 6),
              R"({"data":{"message":"RunSetup did not complete"},"error":6})");
    EXPECT_EQ(Call(*b, "webScope.setPreRunTimeout", "[10]", 7),
              R"({"data":{"message":"Event handler not available"},"error":7})");

    // A's shutdown releases its operation; a second releases nothing.
    EXPECT_EQ(Call(*a, "webScope.shutdown", "", 8), R"({"data":{},"response":8})");
    // The error is the one an already released handle gives, so the operation went away with A's
    // shutdown and not through a release request.
    EXPECT_EQ(Call(*a, "webScope.releaseOperation", handle, 9).rfind(
                  R"({"data":{"message":"Failed to set enable operation )", 0),
              0u);
}

// A failure to build one connection's front must not spread: the new connection is closed with a
// reason, while the one opened before keeps working.
TEST(WebFrontNoBridge, AFrontWhoseBridgeCannotBeMadeEndsOnlyItsConnection)
{
    // A's answer tells that its front, and with it the engine, is made.
    const auto a = Session().Connect();
    ASSERT_EQ(Call(*a, "webScope.setPreRunTimeout", "[100]"), R"({"data":{"success":1},"response":1})");
    QxTesting::ScopedEnvironment environment;
    // Set after A has its answer. Set any earlier, it could also hit the loading that A's own
    // front depends on, and the test would have no working connection to compare with.
    environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "lumen");
    WsClient b(Session().Port());
    const auto closure = b.WaitClosed();
    // Stops the test if the connection was not closed in time; the code and reason below are read
    // from this value.
    ASSERT_TRUE(closure.has_value());
    // 1011 is the WebSocket close code for a server that met an unexpected condition. The reason
    // carries the load error, of which the fixed beginning is compared.
    EXPECT_EQ(closure->code, 1011);
    EXPECT_EQ(closure->reason.rfind("Unable to load lumenTools library: ", 0), 0u) << closure->reason;
    // The same command as before B's failure, with a new id, to show that A's front and its bridge
    // still answer.
    EXPECT_EQ(Call(*a, "webScope.setPreRunTimeout", "[100]", 2), R"({"data":{"success":1},"response":2})");
}

// Checks that a service whose engine cannot be loaded still accepts connections and replies to
// each command, with an error where the engine is needed and normally for shutdown.
TEST(WebFrontNoEngine, AnswersWithoutItsEngine)
{
    QxTesting::ScopedEnvironment environment;
    // Has to be in place before the child process starts and builds its service; a library that is
    // already loaded would not be affected.
    environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "lumen");
    // The checks inside use ChildRequire because a failed EXPECT in another process would be
    // recorded there and would not reach this test's result.
    QxTesting::InFreshProcess([] {
        const auto client = Session().Connect();
        // Starts after the connection is made and before the call, so the record of the call falls
        // inside the recording.
        const QxLogSinkTesting::RecordingScope recording;
        ChildRequire(Call(*client, "webScope.getDevices", R"([{"live":true}])") ==
                         R"({"data":{"message":"Failed WebLumenTools initialization"},"error":1})",
                     "getDevices without engine");
        bool logged = false;
        for (const auto& record : QxLogSinkTesting::Records()) {
            // The text is matched in two pieces because an address, which differs from run to run,
            // stands between "WebScope (0x" and the closing bracket. The flag stays set once a
            // record matches, so other records before or after it do no harm.
            logged = logged || (record.category == 42 && record.level == 3 && record.kind == 0 &&
                                record.text.rfind("WebScope (0x", 0) == 0 &&
                                record.text.find(") Calling GetDevices()") != std::string::npos);
        }
        ChildRequire(logged, "the call's log record");
        ChildRequire(Call(*client, "webScope.fileDialog", R"([{"extensions":["tdf"]}])", 2) ==
                         R"({"data":{"message":"File Dialog failed"},"error":2})",
                     "fileDialog without engine");
        // Shutdown has to succeed even though there is no engine to release anything from.
        ChildRequire(Call(*client, "webScope.shutdown", "", 3) == R"({"data":{},"response":3})",
                     "shutdown without engine");
    });
}

// QX_OBJECT_FIXTURE must be a string literal, as the compiler joins it with the file name.
const std::string kProgram = QX_OBJECT_FIXTURE "/app.out";

// The handle of the fixture program; 0 when the reply has none.
unsigned Handle(WsClient& client)
{
    // The path is added as a JSON value and not pasted into text, so characters such as
    // backslashes are escaped correctly.
    Json::Value data(Json::arrayValue);
    data.append(kProgram);
    // An error reply has a "message" but no "handle", so the default of 0 is returned. Callers
    // therefore treat 0 as failure.
    return Session().Call(client, "webScope.getOutFileHandle", data)["data"].get("handle", 0).asUInt();
}

// Runs the life of an object-file handle: look up symbols, fail on an unknown symbol, handle and
// file, release, then open the same file again.
TEST(WebFrontObjectFiles, HandlesSymbolValuesAndTheirFailures)
{
    const auto client = Session().Connect();
    const unsigned handle = Handle(*client);
    ASSERT_NE(handle, 0u);
    const std::string h = std::to_string(handle);
    const std::string missing = QX_OBJECT_FIXTURE "/missing.out";
    // The order matters: the row that releases the real handle comes last, since the symbol rows
    // need it. The value of "limit" is 0xFFFFFFFF00001234, which exceeds both a signed 64-bit
    // integer and the exact range of a double, so it proves that values travel as full unsigned
    // 64-bit numbers. Releasing the unknown handle 987654 is no error; it is echoed under
    // "success" just as a known one is.
    const struct {
        const char* command;
        std::string data;
        std::string reply;
    } rows[] = {
        {"webScope.getSymbolValue", "[" + h + R"(,"limit"])", R"({"data":{"value":18446744069414588980},"response":2})"},
        {"webScope.getSymbolValue", "[" + h + R"(,"main"])", R"({"data":{"value":4096},"response":2})"},
        {"webScope.getSymbolValue", "[" + h + R"(,"absent"])",
         R"({"data":{"message":"No value for symbol 'absent'"},"error":2})"},
        {"webScope.getSymbolValue", R"([987654,"limit"])",
         R"({"data":{"message":"Failed to get out file info object"},"error":2})"},
        {"webScope.getOutFileHandle", "[\"" + missing + "\"]",
         R"({"data":{"message":"Failed to get out file handle for file ')" + missing + R"('"},"error":2})"},
        {"webScope.releaseOutFileHandle", "[987654]", R"({"data":{"success":987654},"response":2})"},
        {"webScope.releaseOutFileHandle", "[" + h + "]", R"({"data":{"success":)" + h + R"(},"response":2})"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Call(*client, row.command, row.data, 2), row.reply) << row.command << " " << row.data;
    }
    // Released once by its only user, the object is kept for reuse.
    EXPECT_EQ(Handle(*client), handle);
    // The list is expected to hold one command more than kCommandTable has rows, so a row added to
    // the table needs its command registered too.
    EXPECT_EQ(Session().Call(*client, "listCommands")["data"]["commands"].size(), kCommandTable.size() + 1);
}

// Opens the profile database that belongs to a program file and checks the replies for an empty
// one, then the release and what stays on disk.
TEST(WebFrontProfiles, AProfileHandleAnswersWithItsDatabasesTexts)
{
    const QxTesting::TemporaryFolder folder;
    const std::string program = folder / "app.out";
    // The content is no real executable. The file has to exist, but nothing in it is needed to
    // obtain a handle.
    QxTesting::WriteFile(program, "a program");
    const auto client = Session().Connect();
    const std::string opened = Call(*client, "webScope.getProfileHandle", "[\"" + program + "\"]", 2);
    const Json::Value handle = ParsedJson(opened)["data"]["handle"];
    // Stops here with the full reply as message if no handle came back, because every request
    // below is built from it.
    ASSERT_TRUE(handle.isUInt()) << opened;
    const std::string h = CompactJson(handle);
    // The same file answers the same handle.
    EXPECT_EQ(Call(*client, "webScope.getProfileHandle", "[\"" + program + "\"]", 2), opened);
    // The release rows stand at the end because the others need the handle. It was requested twice
    // above, yet the first release succeeds and the second fails, so requests for the same file
    // are not counted. Deleting run 7 from a database without runs still answers success.
    const struct {
        const char* command;
        std::string data;
        std::string reply;
    } rows[] = {
        {"webScope.getProfileData", "[" + h + ",{}]",
         R"({"data":{"message":"getProfileData failed: criteria missing 'type'"},"error":2})"},
        {"webScope.getProfileData", "[" + h + R"(,{"type":"executable"}])", R"({"data":{"table":[]},"response":2})"},
        {"webScope.getProfileRuns", "[" + h + ",{}]", R"({"data":{"table":[]},"response":2})"},
        {"webScope.deleteProfileRun", "[" + h + ",7]", R"({"data":{"success":1},"response":2})"},
        {"webScope.releaseProfileHandle", "[" + h + "]", R"({"data":{"success":)" + h + R"(},"response":2})"},
        {"webScope.releaseProfileHandle", "[" + h + "]",
         R"({"data":{"message":"ReleaseProfileHandle failed"},"error":2})"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Call(*client, row.command, row.data, 2), row.reply) << row.command << " " << row.data;
    }
    // The database lies beside the program, with app.out giving app_profile.sqlite, and it stays
    // there after the handle is released.
    EXPECT_TRUE(std::filesystem::exists(folder / "app_profile.sqlite"));
}

// Separates two failures of the three filter and search commands: a valid operation that has no
// database, and a handle that names no operation.
TEST(WebFrontFilters, AnUnknownHandleAndAnOperationWithoutDatabaseAreAnswered)
{
    const auto client = Session().Connect();
    // A handle is given although the saved file is not there, so creation does not depend on
    // opening it. That makes it a simple way to get an operation without a database.
    const Json::Value created =
        Session().Call(*client, "webScope.createOperation", ParsedJson(R"(["/nowhere/saved.tdf","TDF"])"));
    ASSERT_TRUE(created["data"]["handle"].isUInt()) << CompactJson(created);
    const std::string h = CompactJson(created["data"]["handle"]);
    // The list is a temporary that the range-for keeps alive for the whole loop, so the references
    // bound to its pairs stay valid.
    for (const auto& [command, data] : std::vector<std::pair<std::string, std::string>>{
             {"webScope.filterTable", "[" + h + R"(,{"term":{}}])"},
             {"webScope.clearFilter", "[" + h + "]"},
             {"webScope.findInTrace", "[" + h + R"(,{"direction":"forward"}])"}}) {
        EXPECT_EQ(Call(*client, command, data, 5), R"({"data":{"message":"Operation has no database"},"error":5})")
            << command;
        // The request leaves out the filter argument as well, and still the unknown handle is what
        // gets reported.
        EXPECT_EQ(Call(*client, command, "[999999]", 6), R"({"data":{"message":"Cannot find operation"},"error":6})")
            << command;
    }
    // The failed commands must not have damaged the operation; it can still be released normally.
    EXPECT_EQ(Call(*client, "webScope.releaseOperation", "[" + h + "]", 7), R"({"data":{"success":1},"response":7})");
}

// Blocks the object-file reader in place of the engine library. Handles still work, but symbol
// values and the engine do not.
TEST(WebFrontObjectFiles, WithoutTheReaderHandlesStillAnswer)
{
    QxTesting::ScopedEnvironment environment;
    // As with the engine, this has to be set before the child builds its service.
    environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "qx_objread");
    QxTesting::InFreshProcess([] {
        const auto client = Session().Connect();
        // The command list has the same length as with the reader, so the commands stay registered
        // and fail individually when called.
        ChildRequire(Session().Call(*client, "listCommands")["data"]["commands"].size() == kCommandTable.size() + 1,
                     "listCommands");
        // Giving out a handle does not need the reader; what needs it is the symbol lookup that
        // follows.
        const unsigned handle = Handle(*client);
        ChildRequire(handle != 0, "a handle without the reader");
        // The symbol "limit" has a value when the reader is present. Here the reply is the one for
        // an unknown symbol, not one about the handle.
        ChildRequire(Call(*client, "webScope.getSymbolValue", "[" + std::to_string(handle) + R"(,"limit"])", 2) ==
                         R"({"data":{"message":"No value for symbol 'limit'"},"error":2})",
                     "no symbols without the reader");
        // The engine does not start without the reader either, so getDevices gives the same error
        // as when the engine library itself cannot be loaded.
        ChildRequire(Call(*client, "webScope.getDevices", R"([{"live":true}])", 3) ==
                         R"({"data":{"message":"Failed WebLumenTools initialization"},"error":3})",
                     "no engine without the reader");
    });
}

}  // namespace
