// The engine's operations over the session double's scripted operation
// servers: what creation, the property trees, enabling and release answer
// when a piece is missing or fails, lumen's cleanup and a front instance's
// shutdown over operations of every kind, and the walk over the handles.
// Every test begins and ends with an empty operation table and leaves the
// property kit's object count as it found it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "EvxPropertyKitTesting.h"
#include "LumenTesting.h"
#include "engine_testing.h"
#include "qx_testing/temporary_folder.h"
#include "web_operation.h"
#include "web_session_double.h"
#include "web_testing/json_text.h"

namespace {

using HostTesting::OperationScript;
using HostTesting::ScriptedOperationServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kDoubleBase = QX_WEB_DOUBLE_TREE "/wkb_base/";
constexpr const char* kCpu = "board/cpu0";
// The kind decides what the name given to creation means: 1 and 2 take a CPU name and lead to
// GetEvxOperationServer and GetCaptureOperationServer, while 3 takes the path of a trace data
// file.
constexpr int kEventTriggering = 1;
constexpr int kTrace = 2;
constexpr int kTraceDataFile = 3;

// A script with one flag changed.
OperationScript Scripted(bool OperationScript::*flag, bool value)
{
    OperationScript script;
    script.*flag = value;
    return script;
}

// Starting from -1 makes handle 0 the first candidate, and a negative answer ends the walk. The
// handles are copied out, so a caller can release them while it loops over the result.
std::vector<int> Handles()
{
    std::vector<int> handles;
    for (int handle = WebOperation::NextHandle(-1); handle >= 0; handle = WebOperation::NextHandle(handle)) {
        handles.push_back(handle);
    }
    return handles;
}

class EngineOverDouble : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(engine_, nullptr) << "the engine of the double's tree";
        double_.Reset();
        // The servers of the CPU the tests use, made before any test asks
        // the session.
        Server(kCpu);
        Server(kCpu, kTrace);
        liveBefore_ = EvxPropertyKitTest_LiveObjects();
        // The operation table is reached through static functions and outlives a fixture object,
        // so a handle left by an earlier test in the same process shows here.
        ASSERT_THAT(Handles(), IsEmpty());
    }

    void TearDown() override
    {
        // The double is reset first, so that a piece a test left marked missing, such as the
        // servers, is back before the cleanup runs.
        double_.Reset();
        engine_->Cleanup();
        // The trace data files without a trace that the cleanup keeps.
        for (const int handle : Handles()) {
            WebOperation::ReleaseHandle(handle);
        }
        EXPECT_EQ(double_.Connections(), 0) << "every session given back";
        EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveBefore_) << "property objects left behind";
    }

    ScriptedOperationServer& Server(const std::string& cpu, int kind = kEventTriggering)
    {
        return double_.Server(cpu, kind);
    }

    // CreateOperation under the engine lock: its result, the handle in
    // handle.
    int Create(const std::string& name, int kind, int& handle, int creator = 0)
    {
        // boost::mutex is not recursive, so Create and Made must not be called from code that
        // already holds the engine lock, such as a call passed to Locked.
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        handle = -1;
        return engine_->CreateOperation(creator, name, handle, static_cast<std::uint32_t>(kind));
    }

    // A new operation's handle.
    int Made(const std::string& name, int kind, int creator = 0)
    {
        int handle = -1;
        // An EXPECT, because googletest's ASSERT macros cannot stand in a function that returns a
        // value. After a failed creation the test goes on with the handle as it is.
        EXPECT_EQ(Create(name, kind, handle, creator), 0) << engine_->LastError();
        return handle;
    }

    // The call under the engine lock, and the last error text.
    template <typename Call>
    std::pair<int, std::string> Locked(Call call)
    {
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        // The old text is cleared so that the pair holds what this call wrote. That matters where
        // a call answers 0 and still leaves a text, as a throwing release does.
        engine_->SetLastError("");
        const int result = call(*engine_);
        return {result, engine_->LastError()};
    }

    // The record's trace, as trace creation leaves it.
    static void GiveTrace(int handle, int traceIndex) { WebOperation::FindHandle(handle)->traceIndex = traceIndex; }

    WebLumenTools* const engine_ = EngineTesting::Engine(kDoubleBase);
    const WebEngineTesting::SessionDouble double_{kDoubleBase + "probe/analysis/bin/qx_evxt_session.so"};
    const QxTesting::TemporaryFolder folder_;
    unsigned liveBefore_ = 0;
};

using Answer = std::pair<int, std::string>;

// The rows break the chain one step later each time, from session manager to session, server,
// operation and the cast to IOperation6, so the codes run from -2 to -6 in that order.
TEST_F(EngineOverDouble, CreationFailsWithTheCodeOfWhatIsMissing)
{
    ScriptedOperationServer& server = Server(kCpu);
    const struct {
        const char* what;
        void (*script)(const WebEngineTesting::SessionDouble&, ScriptedOperationServer&);
        Answer answer;
    } rows[] = {
        {"no session manager", [](auto& session, auto&) { session.SetManagerMissing(true); },
         {-2, "Failed to obtain session manager: board/cpu0"}},
        {"no live session", [](auto& session, auto&) { session.SetSessionMissing(true); },
         {-3, "Failed to obtain session: board/cpu0"}},
        {"no server", [](auto& session, auto&) { session.SetServersMissing(true); },
         {-4, "Failed to obtain operation server: board/cpu0"}},
        {"no operation", [](auto&, auto& made) { made.SetScript(Scripted(&OperationScript::creationFails, true)); },
         {-5, "Failed to obtain operation from operation server"}},
        {"no IOperation6 face", [](auto&, auto& made) { made.SetScript(Scripted(&OperationScript::withoutOperation6, true)); },
         {-6, "Failed to cast operation from operation server"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Without this the manager marked missing by the first row would still be missing in the
        // second, which would answer -2 where -3 is expected.
        double_.Reset();
        row.script(double_, server);
        int handle = -1;
        const Answer answer = Locked([&](WebLumenTools& engine) {
            return engine.CreateOperation(0, kCpu, handle, kEventTriggering);
        });
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(handle, -1);
        EXPECT_THAT(Handles(), IsEmpty());
        EXPECT_EQ(double_.Connections(), 0) << "the session given back";
    }
    // Only the last row gets an operation object. With the cast failed there is no handle through
    // which it could be released later, so creation has to release it before answering -6.
    EXPECT_THAT(server.Journal(), ElementsAre("CreateOperation 1", "Release 1 0")) << "the faceless one released";
}

TEST_F(EngineOverDouble, AServerIsCachedPerCpuAndKindOnceTheSessionHasOne)
{
    ScriptedOperationServer& server = Server(kCpu);
    ScriptedOperationServer& capture = Server(kCpu, kTrace);
    double_.SetServersMissing(true);
    int handle = -1;
    // A failed lookup must not be remembered: the session has a server by the next creation, which
    // would otherwise answer -4 too.
    EXPECT_EQ(Create(kCpu, kEventTriggering, handle), -4);
    double_.SetServersMissing(false);
    Made(kCpu, kEventTriggering);
    Made(kCpu, kEventTriggering);
    Made(kCpu, kTrace);
    // Four creations give four connections but three server lookups. The first lookup fails, the
    // second fills the cache, the third creation finds the server there, and the fourth asks again
    // because its kind differs.
    EXPECT_THAT(double_.Journal(), ElementsAre("ConnectToSession", "GetEvxOperationServer board/cpu0",
                                               "DisconnectSession", "ConnectToSession",
                                               "GetEvxOperationServer board/cpu0", "DisconnectSession",
                                               "ConnectToSession", "DisconnectSession", "ConnectToSession",
                                               "GetCaptureOperationServer board/cpu0", "DisconnectSession"));
    // One reference is left after the cleanup, so the second is the cache's; the two operations
    // made from this server add none.
    EXPECT_EQ(server.References(), 2u);
    EXPECT_EQ(capture.References(), 2u);
    engine_->Cleanup();
    EXPECT_EQ(server.References(), 1u) << "released once";
    EXPECT_EQ(capture.References(), 1u);
    engine_->Cleanup();
    EXPECT_EQ(server.References(), 1u) << "the caches are empty";
}

TEST_F(EngineOverDouble, EnablingAnswersWhatTheHostOperationOrTheFileSays)
{
    ScriptedOperationServer& server = Server(kCpu);
    const int operation = Made(kCpu, kEventTriggering);
    const std::string present = folder_ / "present.tdf";
    QxTesting::WriteFile(present, "tdf");
    const int file = Made(present, kTraceDataFile);
    const std::string missing = folder_ / "missing.tdf";
    // Creating an operation for a file that is not there succeeds; the missing file becomes a
    // failure when the operation is enabled.
    const int missingFile = Made(missing, kTraceDataFile);
    const auto enable = [this](int handle, bool on) {
        return Locked([&](WebLumenTools& engine) { return engine.SetEnableOperation(handle, on); });
    };

    EXPECT_EQ(enable(operation, true), Answer(0, ""));
    EXPECT_EQ(enable(operation, false), Answer(0, ""));
    // The script also governs operations made before it, so the same handle that was enabled above
    // is now refused.
    server.SetScript(Scripted(&OperationScript::enableAnswers, false));
    EXPECT_EQ(enable(operation, true), Answer(-1, "Enable operation failed"));
    EXPECT_THAT(server.Journal("Enable"), ElementsAre("Enable 1 1", "Enable 1 0", "Enable 1 1"));
    EXPECT_EQ(enable(file, true), Answer(0, ""));
    EXPECT_EQ(enable(missingFile, true), Answer(-1, "Cannot open tdf file '" + missing + "'"));
    EXPECT_EQ(enable(99999, true), Answer(-1, "Invalid operation handle"));
}

TEST_F(EngineOverDouble, AnOperationReleasedWithItsTraceKeepsItsHandleUntilTheTraceEnds)
{
    ScriptedOperationServer& server = Server(kCpu, kTrace);
    const int traced = Made(kCpu, kTrace);
    const int untraced = Made(kCpu, kTrace);
    // The trace is given before the release because ReleaseOperation decides by it whether the
    // record stays: traced keeps its handle without a host operation, while untraced loses its
    // handle further down.
    GiveTrace(traced, 0);
    const auto call = [this](int (WebLumenTools::*operation)(int), int handle) {
        return Locked([&](WebLumenTools& engine) { return (engine.*operation)(handle); });
    };

    EXPECT_EQ(call(&WebLumenTools::ReleaseOperation, traced), Answer(0, ""));
    ASSERT_NE(WebOperation::FindHandle(traced), nullptr) << "kept for its trace";
    EXPECT_EQ(WebOperation::FindHandle(traced)->hostOperation, nullptr);
    // Without host operation the calls that need it answer so.
    Json::Value properties = "untouched";
    EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.GetProperties(traced, properties); }),
              Answer(-1, "Null operation"));
    EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.SetProperties(traced, WebTesting::ParsedJson(R"([{"name":"A"}])")); }),
              Answer(-1, "Null operation"));
    EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.SetEnableOperation(traced, true); }),
              Answer(-1, "Null operation"));
    EXPECT_EQ(properties, Json::Value("untouched"));

    // The trace's end frees the handle at once; a reader holding the record
    // keeps it, cancelled.
    const std::shared_ptr<WebOperation> reader = WebOperation::FindShared(traced);
    EXPECT_EQ(call(&WebLumenTools::DestroyTrace, traced), Answer(0, ""));
    EXPECT_EQ(WebOperation::FindHandle(traced), nullptr);
    EXPECT_TRUE(reader->cancelRequested.load());
    EXPECT_EQ(reader->traceIndex, -1);
    EXPECT_EQ(call(&WebLumenTools::DestroyTrace, traced), Answer(-1, "Operation not found"));
    // Two failures to tell apart: the traced handle has left the table, which gives -1, while
    // untraced is still there with trace index -1, which gives -2.
    EXPECT_EQ(call(&WebLumenTools::DestroyTrace, untraced), Answer(-2, "Trace App not found"));
    EXPECT_EQ(call(&WebLumenTools::ReleaseOperation, traced), Answer(-1, "Invalid operation handle"));

    // A release that throws is reported; the handle goes all the same.
    server.SetScript(Scripted(&OperationScript::releaseThrows, true));
    EXPECT_EQ(call(&WebLumenTools::ReleaseOperation, untraced), Answer(0, "Error during release of operation"));
    EXPECT_EQ(WebOperation::FindHandle(untraced), nullptr);
    // Operation 1 is switched off and released once, at ReleaseOperation; ending its trace adds no
    // line. Operation 2 is switched off before the release that throws.
    EXPECT_THAT(server.Journal(), ElementsAre("CreateOperation 1", "CreateOperation 2", "Enable 1 0", "Release 1 0",
                                              "Enable 2 0", "Release 2 0 threw"));
}

TEST_F(EngineOverDouble, PropertiesGoToTheHostOperationAndBack)
{
    ScriptedOperationServer& server = Server(kCpu);
    const int operation = Made(kCpu, kEventTriggering);
    const int file = Made(folder_ / "any.tdf", kTraceDataFile);
    const auto get = [this](int handle, Json::Value& properties) {
        return Locked([&](WebLumenTools& engine) { return engine.GetProperties(handle, properties); });
    };
    const auto set = [this](int handle, const std::string& descriptions) {
        return Locked([&](WebLumenTools& engine) { return engine.SetProperties(handle, WebTesting::ParsedJson(descriptions)); });
    };

    // The placeholder shows whether the output is written: an operation without trees leaves it
    // alone, while a trace data file replaces it with an empty object.
    Json::Value properties = "untouched";
    EXPECT_EQ(get(operation, properties), Answer(0, ""));
    EXPECT_EQ(properties, Json::Value("untouched")) << "no trees, nothing written";
    EXPECT_EQ(get(file, properties), Answer(0, ""));
    EXPECT_EQ(properties, Json::Value(Json::objectValue));
    EXPECT_EQ(get(99999, properties), Answer(-2, "Invalid operation handle"));

    const std::string notArray = "Invalid configuration JSON structure - top level is not array or size == 0";
    EXPECT_EQ(set(99999, "[{}]"), Answer(-1, "Invalid operation handle"));
    EXPECT_EQ(set(file, "[]"), Answer(-6, notArray));
    EXPECT_EQ(set(operation, R"({"name":"A"})"), Answer(-6, notArray));
    EXPECT_EQ(set(file, R"([{"name":"A"}])"), Answer(0, ""));

    // A description that is no object hands a null entry on.
    EXPECT_EQ(set(operation, R"([{"name":"A"},5,{"name":"B","type":"Number","value":3}])"), Answer(0, ""));
    EXPECT_EQ(get(operation, properties), Answer(0, ""));
    EXPECT_EQ(WebTesting::CompactJson(properties), R"([{"desc":"","name":"A"},{"desc":"","name":"B","type":"Number","value":3}])");

    // What fails builds nothing that stays behind and hands nothing on.
    const unsigned liveBefore = EvxPropertyKitTest_LiveObjects();
    // C is already built when D is refused, so the failing call has to release C as well.
    EXPECT_EQ(set(operation, R"([{"name":"C"},{"name":"D","type":"Bool","value":1}])"),
              Answer(-7, "Unable to create property for: D"));
    EXPECT_EQ(set(operation, R"([{"name":"E","type":"Number","value":"x"}])"),
              Answer(-7, "Internal error occured during SetProperties"));
    // Here the failure comes after the tree has reached the host: F and its child G are built, the
    // host throws, and the engine still has to release both.
    server.SetScript(Scripted(&OperationScript::setPropertiesThrows, true));
    EXPECT_EQ(set(operation, R"([{"name":"F","sub_properties":[{"name":"G"}]}])"),
              Answer(-7, "An internal error occurred during SetProperties"));
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveBefore);
    // The numbers are the operation and the count of entries handed over, with a dash for the null
    // one. The calls that failed for D and E have no line, as they stopped before the host, and G
    // is not counted because it sits under F.
    EXPECT_THAT(server.Journal("SetProperties"), ElementsAre("SetProperties 1 3 A,-,B", "SetProperties 1 1 F"));

    // Each piece missing on the way to the server.
    server.SetScript({});
    const struct {
        void (WebEngineTesting::SessionDouble::*missing)(bool) const;
        Answer answer;
    } rows[] = {
        {&WebEngineTesting::SessionDouble::SetManagerMissing, {-3, "Unable to obtain session manager"}},
        {&WebEngineTesting::SessionDouble::SetSessionMissing, {-4, "Unable to obtain session"}},
    };
    for (const auto& row : rows) {
        (double_.*row.missing)(true);
        EXPECT_EQ(set(operation, R"([{"name":"A"}])"), row.answer);
        (double_.*row.missing)(false);
    }
    // The cached server has to go first. With it still in the cache the engine would not need to
    // ask the session, and -5 would not be reached.
    engine_->ReleaseOperationServers();
    double_.SetServersMissing(true);
    EXPECT_EQ(set(operation, R"([{"name":"A"}])"), Answer(-5, "Unable to obtain operation server"));
    EXPECT_EQ(double_.Connections(), 0);
}

// The operations of each kind and state lumen's cleanup meets, by creator
// 1; creator 0's live beside them for the shutdown.
class EngineEnds : public EngineOverDouble {
protected:
    void SetUp() override
    {
        EngineOverDouble::SetUp();
        plain = Made(kCpu, kEventTriggering, 1);
        traced = Made(kCpu, kTrace, 1);
        GiveTrace(traced, 3);
        releasedTraced = Made(kCpu, kEventTriggering, 1);
        GiveTrace(releasedTraced, 4);
        // The host operation is let go here while trace 4 keeps the record, so the tests below
        // meet a record with a trace and no host operation.
        Locked([&](WebLumenTools& engine) { return engine.ReleaseOperation(releasedTraced); });
        file = Made(folder_ / "kept.tdf", kTraceDataFile, 1);
        tracedFile = Made(folder_ / "traced.tdf", kTraceDataFile, 1);
        GiveTrace(tracedFile, 5);
        other = Made(kCpu, kEventTriggering, 0);
        // The journals start empty from here, but operations keep their numbers: on the
        // event-triggering server plain is 1, releasedTraced 2 and other 3, and traced is 1 on the
        // trace server.
        Server(kCpu).ClearJournal();
        Server(kCpu, kTrace).ClearJournal();
    }

    int plain = -1, traced = -1, releasedTraced = -1, file = -1, tracedFile = -1, other = -1;
};

TEST_F(EngineEnds, LumensCleanupReleasesEachHostOperationOnceAndEveryServer)
{
    ASSERT_EQ(LumenTest_RunCleanup(), 1) << "the engine is lumen's one callback";
    // The cleanup does not go by creator: other, made by creator 0, is gone with the rest. So is
    // tracedFile, because it has a trace.
    EXPECT_EQ(Handles(), std::vector<int>{file}) << "a trace data file without a trace stays";
    // Operation 2 is absent because it was released in SetUp; a line for it would mean a second
    // release.
    EXPECT_THAT(Server(kCpu).Journal(),
                ElementsAre("Enable 1 0", "Release 1 0", "Enable 3 0", "Release 3 0"));
    EXPECT_THAT(Server(kCpu, kTrace).Journal(), ElementsAre("Enable 1 0", "Release 1 0"));
    EXPECT_EQ(Server(kCpu).References(), 1u);
    EXPECT_EQ(Server(kCpu, kTrace).References(), 1u);
}

TEST_F(EngineEnds, AShutdownEndsTheOperationsOfItsCreatorAlone)
{
    {
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        engine_->Shutdown(1);
    }
    // file belongs to creator 1 and stays all the same, as it does in the cleanup; other stays
    // because its creator is 0.
    EXPECT_EQ(Handles(), (std::vector<int>{file, other}));
    EXPECT_NE(WebOperation::FindHandle(other)->hostOperation, nullptr);
    EXPECT_THAT(Server(kCpu).Journal(), ElementsAre("Enable 1 0", "Release 1 0"));
    EXPECT_THAT(Server(kCpu, kTrace).Journal(), ElementsAre("Enable 1 0", "Release 1 0"));
}

TEST_F(EngineOverDouble, TheWalkOverTheHandlesGoesOnPastHandlesItsCallbackReleased)
{
    std::vector<int> made;
    for (const char* name : {"a.tdf", "b.tdf", "c.tdf", "d.tdf", "e.tdf"}) {
        made.push_back(Made(folder_ / name, kTraceDataFile));
    }
    std::vector<int> visited;
    engine_->ForEachOperationHandle([&](int handle) {
        visited.push_back(handle);
        WebOperation::ReleaseHandle(handle);
        // At b the callback also releases c, the handle the walk would come to next. A walk that
        // had fetched its successor beforehand would visit a dead handle; the expected one looks
        // past the gap and goes on to d.
        if (handle == made[1]) {
            WebOperation::ReleaseHandle(made[2]);
        }
    });
    EXPECT_EQ(visited, (std::vector<int>{made[0], made[1], made[3], made[4]}));
    EXPECT_THAT(Handles(), IsEmpty());
}

}  // namespace
