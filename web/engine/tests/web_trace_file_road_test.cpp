// A trace of the simulated vell2 saved as a trace data file and reopened, in
// the program through ServiceSession with the A32 loop loaded into
// vell2/Armv8a_0: the saves through "saveAs" and "saveToTdf" with the real
// PipeFactory.so and CoresightDecoder.so, their use-case section, the saved
// capture's session and its file trace, whose page is the live page and
// whose file gives the live rows; the rows as comma-separated text; the
// saves that are refused.
#include <gtest/gtest.h>

#include <json/value.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_testing/arm_loop.h"
#include "qx_testing/temporary_folder.h"
#include "trace_road.h"
#include "web_testing/service_session.h"

namespace {

using TraceRoad::Browser;
using TraceRoad::CompactJson;
using TraceRoad::kCore;
using TraceRoad::kLoopRows;
using TraceRoad::kSuccess;
using TraceRoad::LoadProgram;
using TraceRoad::ParsedJson;
using TraceRoad::Reply;
using TraceRoad::RowsOfASecondDecoder;
using TraceRoad::TraceTheLoop;

// The members stand in name order and without blanks because the text is compared as it is:
// getTdfUseCaseInfo answers in compact JSON, where jsoncpp writes an object's members sorted by
// name. A member added here out of order would make that comparison fail.
constexpr const char* kUseCases =
    R"({"coreName":"vell2/Armv8a_0","coreType":"Armv8a","deviceId":1,"useCases":["Program Flow","Code Coverage"]})";

// Builds the positional arguments of a browser call. Handles, texts and parsed objects each turn
// into a Json::Value on their way into the list, and their order in the braces is the order of the
// call's parameters.
Json::Value Data(std::initializer_list<Json::Value> elements)
{
    Json::Value data(Json::arrayValue);
    for (const Json::Value& element : elements) {
        data.append(element);
    }
    return data;
}

// The paths are built from the base class's folder_, which is constructed before these members.
// Nothing creates the files up front, so a test can also check that a refused save left none.
class WebTraceFileRoad : public TraceRoad::LoopImageTest {
protected:
    const std::string saved_ = folder_ / "capture.tdf";
    const std::string csv_ = folder_ / "capture.csv";
    const std::string again_ = folder_ / "again.tdf";
};

TEST_F(WebTraceFileRoad, ASavedCaptureReopensAsAFileTraceWithTheLiveRows)
{
    WebTesting::ServiceSession session(QX_WEB_TEST_BIN_DIR "/targets/vell2.xml", "", {LoadProgram(image_)});
    const auto client = session.Connect();
    Browser browser(*client);
    // The hook fills these by reference while the live trace is there. They are compared only
    // after TraceTheLoop has returned, so they have to live outside the hook.
    std::vector<std::string> live;
    std::vector<std::string> fromFile;
    Json::Value livePage;
    TraceRoad::RoadHooks hooks;
    hooks.afterReading = [&](unsigned handle) {
        // Both ways of saving are used on the same live trace, each with a file of its own.
        // "saveAs" takes the format before the path, "saveToTdf" goes without it.
        EXPECT_EQ(Reply(browser.Call("webScope.saveAs", Data({handle, "tdf", saved_, ParsedJson(kUseCases)}))),
                  kSuccess);
        EXPECT_EQ(Reply(browser.Call("webScope.saveToTdf", Data({handle, again_, ParsedJson(kUseCases)}))),
                  kSuccess);
        EXPECT_EQ(Reply(browser.Call("webScope.saveAs", Data({handle, "xls", folder_ / "a.xls", Json::Value()}))),
                  R"({"data":{"message":"Unsupported file format 'xls'"}})");
        // A trace without database has none to copy.
        EXPECT_EQ(Reply(browser.Call("webScope.saveAs", Data({handle, "sqlite", folder_ / "a.sqlite", Json::Value()}))),
                  "{\"data\":{\"message\":\"Failed to write sqlite file '" + folder_ / "a.sqlite" + "'\"}}");
        // A save the use-case section refuses leaves no file.
        EXPECT_EQ(Reply(browser.Call("webScope.saveAs",
                                     Data({handle, "tdf", folder_ / "refused.tdf", ParsedJson(R"({"deviceId":1})")}))),
                  "{\"data\":{\"message\":\"Failed to write tdf file '" + folder_ / "refused.tdf" + "'\"}}");
        EXPECT_FALSE(std::filesystem::exists(folder_ / "refused.tdf"));
        // Page 0 of up to 100 rows takes in the whole loop, which the check of numRows below
        // confirms. It is the reference for the pages of both reopened files.
        livePage = browser.Call("webScope.readTraceDataPage", Data({handle, 0u, 100u}))["data"];
        EXPECT_EQ(Reply(browser.Call("webScope.saveAs", Data({handle, "csv", csv_, Json::Value()}))), kSuccess);
        // The rows are decoded twice apart from the browser's pages: without an argument from the
        // live trace, with a path from the saved file.
        live = RowsOfASecondDecoder();
        fromFile = RowsOfASecondDecoder(saved_);
    };
    const std::vector<unsigned> sizes = TraceTheLoop(browser, hooks);
    // Taking back() of an empty vector is undefined, so the test ends here when no size arrived.
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), kLoopRows);
    // The count is pinned first; otherwise two lists that both came out short could still compare
    // equal.
    ASSERT_EQ(live.size(), kLoopRows);
    EXPECT_EQ(fromFile, live);
    EXPECT_EQ(livePage["numRows"].asUInt(), kLoopRows) << CompactJson(livePage);
    // A line a row, as many as the page.
    EXPECT_EQ(QxTesting::ReadLines(csv_).size(), kLoopRows);

    for (const std::string& file : {saved_, again_}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Reply(browser.Call("webScope.getTdfUseCaseInfo", Data({file}))),
                  std::string(R"({"data":{"sectionInfo":)") + kUseCases + "}}");
        const Json::Value devices =
            browser.Call("webScope.getDevices", Data({ParsedJson(R"({"live":false})")}))["data"];
        EXPECT_EQ(CompactJson(devices), R"({"message":"Missing tdf name for non-live session"})");
        Json::Value session(Json::objectValue);
        session["live"] = false;
        session["tdf"] = file;
        const Json::Value listed = browser.Call("webScope.getDevices", Data({session}));
        EXPECT_EQ(listed["data"]["devices"][0]["name"], "vell2") << CompactJson(listed);

        // The file's path takes the place of the core's name, and "TDF" the place of "Trace". From
        // here on the calls work on the handle as they do for a live trace.
        const Json::Value created = browser.Call("webScope.createOperation", Data({file, "TDF"}));
        ASSERT_TRUE(created["data"].isMember("handle")) << CompactJson(created);
        const unsigned handle = created["data"]["handle"].asUInt();
        EXPECT_EQ(Reply(browser.Call("webScope.createTrace", Data({handle}))), kSuccess);
        // The size event is switched on before the fetch, so that the final event cannot pass
        // unseen.
        EXPECT_EQ(Reply(browser.Call("webScope.enableTraceTableSizeEvent", Data({handle}))), kSuccess);
        const Json::Value columns = browser.Call("webScope.readTraceColumnNames", Data({handle}));
        EXPECT_EQ(columns["data"]["columns"][0], "Program Address") << CompactJson(columns);
        EXPECT_EQ(Reply(browser.Call("webScope.fetchTraceData", Data({handle}))), kSuccess);
        // The handle is compared too, because both files are reopened over the same connection and
        // an event of the other one must not end the wait.
        const auto finalSize = [handle](const Json::Value& event) {
            return event["event"] == "webScope.traceTableSizeEvent" && event["data"]["handle"].asUInt() == handle &&
                   event["data"]["isFinal"].asBool();
        };
        // Stays 0 when no final event arrives, which then fails the comparison below. Sizes
        // reported on the way are passed over.
        unsigned size = 0;
        for (const Json::Value& event : browser.EventsUntil(finalSize)) {
            if (finalSize(event)) {
                size = event["data"]["size"].asUInt();
            }
        }
        EXPECT_EQ(size, kLoopRows);
        // Compares the whole data object as text, so the number of rows, their order and the
        // wording of each cell have to agree with the live page.
        EXPECT_EQ(CompactJson(browser.Call("webScope.readTraceDataPage", Data({handle, 0u, 100u}))["data"]),
                  CompactJson(livePage));
        EXPECT_EQ(Reply(browser.Call("webScope.destroyTrace", Data({handle}))), kSuccess);
    }
}

TEST_F(WebTraceFileRoad, AHandleWithoutTraceIsRefusedBeforeItsFormat)
{
    WebTesting::ServiceSession session(QX_WEB_TEST_BIN_DIR "/targets/vell2.xml", "", {LoadProgram(image_)});
    const auto client = session.Connect();
    Browser browser(*client);
    // An operation is created but createTrace is not called, so the handle is known and has no
    // trace to save.
    const Json::Value created = browser.Call("webScope.createOperation", Data({kCore, "Trace"}));
    const unsigned handle = created["data"]["handle"].asUInt();
    const char* invalid = R"({"data":{"message":"Invalid operation handle"}})";
    // With a trace, "xls" is answered by "Unsupported file format 'xls'", as the test above shows.
    // Getting the handle's message for both formats proves that the handle is checked first.
    for (const char* format : {"tdf", "xls"}) {
        EXPECT_EQ(Reply(browser.Call("webScope.saveAs", Data({handle, format, saved_, ParsedJson(kUseCases)}))),
                  invalid)
            << format;
    }
    EXPECT_EQ(Reply(browser.Call("webScope.saveToTdf", Data({handle, saved_, ParsedJson(kUseCases)}))), invalid);
    // A handle that was not created gets the same answer as one without a trace.
    EXPECT_EQ(Reply(browser.Call("webScope.saveToTdf", Data({4000u, saved_, ParsedJson(kUseCases)}))), invalid);
    // The refused saves made no file, so the same path serves next as the missing file for
    // getTdfUseCaseInfo.
    EXPECT_FALSE(std::filesystem::exists(saved_));
    EXPECT_EQ(Reply(browser.Call("webScope.getTdfUseCaseInfo", Data({saved_}))),
              "{\"data\":{\"message\":\"Failed to get TDF usecase info from file: '" + saved_ + "'\"}}");
    // The refusals leave the operation itself alone: it can still be released.
    EXPECT_EQ(Reply(browser.Call("webScope.releaseOperation", Data({handle}))), kSuccess);
}

}  // namespace
