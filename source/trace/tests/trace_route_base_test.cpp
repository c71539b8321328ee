/*
 * Tests the behaviour that the route base adds around a route's steps, using a scripted route
 * whose steps succeed, fail or throw on demand. A test drives the public calls such as Connect,
 * Enable and Disable, then compares two traces: the steps logged in the shared call log and the
 * status records that reached the listener. A connected route also has a status thread, which
 * polls while recording and advances the progress during preparation. Tests that depend on it
 * therefore wait with Eventually, or sleep to show that nothing more happens. Later groups cover
 * attributes, data, the settings file name, module lists and destruction.
 */
#include "trace_route_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fake_target.h"
#include "qx_testing/eventually.h"
#include "qx_testing/temporary_folder.h"
#include "route_test_fixture.h"

namespace EvxTrace {
namespace RouteTesting {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using QxTesting::Eventually;

// A record as "code text", "code text progress" when it has one.
std::string Show(const TraceStatus_t& record)
{
    std::string shown = std::to_string(record.code) + " " + record.text;
    // A negative progress means that the record has none; 0 is a real value and is shown, as in "4
    // Configuring Trace 0".
    if (record.progress >= 0) {
        shown += " " + std::to_string(record.progress);
    }
    return shown;
}

std::vector<std::string> Show(const std::vector<TraceStatus_t>& records)
{
    std::vector<std::string> shown;
    for (const TraceStatus_t& record : records) {
        shown.push_back(Show(record));
    }
    return shown;
}

// ---------------------------------------------------------------------------
// Connection

using Connection = RouteFixture;

TEST_F(Connection, FirstConnectPublishesCpuAddedThenWhatTheStepLeft)
{
    std::string error;
    ASSERT_TRUE(Route().Connect(error)) << error;
    EXPECT_TRUE(Route().IsConnected());
    // The base publishes "CPU Added" before it runs _Connect and a second record after the step
    // succeeded, so a listener sees two changes for one connect.
    const std::vector<TraceStatus_t> published = Published();
    ASSERT_THAT(Show(published), ElementsAre("1 Tracing CPU Added", "3 Trace Connected"));
    EXPECT_TRUE(published[0].initializePending);
    EXPECT_EQ(listener.Changes()[0].cpuName, "Core_0");
    EXPECT_EQ(listener.Changes()[0].receiverName, "ETB");
}

TEST_F(Connection, ConnectionsAreCountedAndTheLastEndsTheStatusThread)
{
    std::string error;
    ASSERT_TRUE(Route().Connect(error));
    ASSERT_TRUE(Route().Connect(error));
    ASSERT_TRUE(Route().Enable(true, error));
    EXPECT_EQ(steps->Count("_Connect"), 1) << "the second connection is only counted";

    Route().Disconnect();
    EXPECT_TRUE(Route().IsConnected());
    // Clearing after the first Disconnect makes the polls counted next prove that the thread
    // outlived it, and makes the later counts of _Disable and _Disconnect belong to the last
    // Disconnect.
    steps->Clear();
    EXPECT_TRUE(Eventually([&] { return steps->Count("_CheckRecordingStatus") >= 2; }))
        << "the status thread polls while recording";

    Route().Disconnect();
    EXPECT_FALSE(Route().IsConnected());
    const std::vector<TraceStatus_t> published = PublishedHere();
    ASSERT_GE(published.size(), 2u);
    // The last Disconnect stops a running capture before it drops the connection, so the disabled
    // record comes before the disconnected one. Both keep the progress of 100 that the start had
    // reached.
    EXPECT_EQ(Show(published[published.size() - 2]), "7 Trace disabled 100");
    EXPECT_EQ(Show(published.back()), "10 Trace disconnected 100");
    EXPECT_TRUE(published.back().initializePending);
    EXPECT_EQ(steps->Count("_Disable"), 1);
    EXPECT_EQ(steps->Count("_Disconnect"), 1);

    const int polls = steps->Count("_CheckRecordingStatus");
    // Several polls would fit into this pause if the thread were still alive, so an unchanged
    // count shows that it has ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(steps->Count("_CheckRecordingStatus"), polls) << "the status thread is gone";
}

TEST_F(Connection, DisconnectWithoutConnectionDoesNothing)
{
    Route().Disconnect();
    EXPECT_THAT(Published(), IsEmpty());
    // The one logged call is the creation of the route on first use; the Disconnect itself ran no
    // step.
    EXPECT_THAT(steps->Calls(), ElementsAre("device CreateTraceRoute Core_0"));
}

TEST_F(Connection, FailedConnectStaysAtCpuAddedWithoutStatusThread)
{
    Route().Edit([](RouteScript& script) { script.failing = {"_Connect"}; });
    std::string error;
    EXPECT_FALSE(Route().Connect(error));
    EXPECT_EQ(error, "_Connect failed");
    EXPECT_FALSE(Route().IsConnected());
    EXPECT_THAT(Show(Published()), ElementsAre("1 Tracing CPU Added"));

    // A record that a status thread would poll: none does.
    TraceStatus_t recording;
    recording.code = TraceStatusCode::Recording;
    // Allowed because the failed connect left the route unconnected. A recording state is what
    // makes a status thread poll, so the missing polls show that no thread was started.
    Route().PublishUnconnected(recording);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(steps->Count("_CheckRecordingStatus"), 0);

    // The failed connect was not counted, so there is nothing to end and _Disconnect must not run.
    Route().Disconnect();
    EXPECT_EQ(steps->Count("_Disconnect"), 0);
}

// ---------------------------------------------------------------------------
// Start and stop

using Capture = RouteFixture;

TEST_F(Capture, EnableConfiguresInitializesRecordsAndSavesTheSettings)
{
    std::string error;
    ASSERT_TRUE(Route().Connect(error));
    // The number of records that the connect published; they are cut off the front below so that
    // just those of the start are compared.
    const size_t connected = Published().size();
    steps->Clear();

    ASSERT_TRUE(Route().Enable(false, error)) << error;
    std::vector<TraceStatus_t> published = PublishedHere();
    published.erase(published.begin(), published.begin() + static_cast<std::ptrdiff_t>(connected));
    // The two spaces in the last record are right: its text ends with a space and Show puts
    // another before the progress.
    ASSERT_THAT(Show(published), ElementsAre("4 Configuring Trace 0", "4 Configuring Trace 100",
                                             "8 Recording trace data  100"));
    // The pending flag goes from true to false between the two configuring records, because
    // _Initialize succeeded in between. The next start sees it cleared and skips the preparation.
    EXPECT_TRUE(published[0].initializePending);
    EXPECT_FALSE(published[1].initializePending);
    EXPECT_THAT(StepsHere(), ElementsAre("_Initialize", "_Enable 0",
                                            "_SaveConfiguration /route-settings/TraceCntrl-Core_0-ETB.xml"));
    EXPECT_TRUE(Route().IsRecording());

    // A start while recording runs again, without the preparation.
    steps->Clear();
    ASSERT_TRUE(Route().Enable(true, error));
    // Without a preparation the progress is 0, where the first start ended at 100.
    EXPECT_EQ(Show(PublishedHere().back()), "8 Recording trace data  0");
    EXPECT_EQ(steps->Count("_Initialize"), 0);
    EXPECT_EQ(steps->Count("_Enable 1"), 1);
}

TEST_F(Capture, FailingStartStepsSetTheErrorStatus)
{
    for (const char* step : {"_Initialize", "_Enable"}) {
        SCOPED_TRACE(step);
        // Each failing step gets a route of its own, so the second case does not begin with the
        // error state of the first.
        ScriptedTraceRoute_t& route = Route(step == std::string("_Initialize") ? "Core_0" : "Core_1");
        route.Edit([&](RouteScript& script) { script.failing = {step}; });
        std::string error;
        ASSERT_TRUE(route.Connect(error));
        EXPECT_FALSE(route.Enable(true, error));
        EXPECT_EQ(error, std::string(step) + " failed");
        TraceStatus_t record;
        route.GetStatus(record);
        EXPECT_EQ(record.code, TraceStatusCode::Error);
        EXPECT_EQ(record.subCode, 0);
        EXPECT_EQ(record.text, error);
        // A failed start does not end the connection; the caller can try again or must still
        // disconnect.
        EXPECT_TRUE(route.IsConnected());
    }
    EXPECT_EQ(steps->Count("_SaveConfiguration /route-settings/TraceCntrl-Core_0-ETB.xml"), 0);
}

TEST_F(Capture, FailedSavingLeavesItsTextButRecords)
{
    Route().Edit([](RouteScript& script) { script.failing = {"_SaveConfiguration"}; });
    std::string error;
    ASSERT_TRUE(Route().Connect(error));
    // Saving the settings is the last step and its failure does not undo the start: the call
    // returns true with an error text set. Callers must go by the return value, not by whether the
    // text is empty.
    EXPECT_TRUE(Route().Enable(true, error));
    EXPECT_EQ(error, "_SaveConfiguration failed");
    EXPECT_TRUE(Route().IsRecording());
}

TEST_F(Capture, NotConnectedRefusesWithoutPublishing)
{
    std::string error = "untouched";
    EXPECT_FALSE(Route().Reset(true, error));
    // Reset is the one of the three calls that refuses without giving a reason; Enable and Disable
    // each set a text of their own.
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(Route().Enable(true, error));
    EXPECT_EQ(error, "Route is not connected");
    EXPECT_FALSE(Route().Disable(error));
    EXPECT_EQ(error, "Trace is not connected");
    EXPECT_THAT(Published(), IsEmpty());
    TraceStatus_t record;
    EXPECT_TRUE(Route().GetStatus(record));
    // The initial record has no progress, so Show prints no number. GetStatus succeeds even though
    // nothing was ever connected or published.
    EXPECT_EQ(Show(record), "10 Trace not connected");
    EXPECT_TRUE(record.initializePending && record.calibrationRequired && record.calibrationPending);
}

TEST_F(Capture, DisableReportsTheBytesAndWhetherTheyAreStillBeingRead)
{
    // samples, dataAvailable left by _Disable -> code, text
    const std::tuple<uint64_t, bool, int32_t, const char*> cases[] = {
        {0, false, 7, "Stopped due to user request - 0 bytes of data available"},
        {0, true, 7, "Stopped due to user request - 0 bytes of data available"},
        {4, false, 9, "Stopped due to user request - 32 bytes of data available"},
        {4, true, 7, "Stopped due to user request - 32 bytes of data available"},
    };
    StartRecording();
    for (const auto& [samples, dataAvailable, code, text] : cases) {
        SCOPED_TRACE(text + std::string(dataAvailable ? " with data" : " without data"));
        // A lambda captures variables, not structured bindings (C++17).
        Route().Edit([&, samples = samples, dataAvailable = dataAvailable](RouteScript& script) {
            script.samples = samples;
            script.dataAvailableAfterDisable = dataAvailable;
        });
        std::string error;
        // Each row needs a new start, because Disable on a route that is not recording runs no
        // step and publishes nothing.
        ASSERT_TRUE(Route().Enable(true, error));
        ASSERT_TRUE(Route().Disable(error)) << error;
        const TraceStatus_t stopped = PublishedHere().back();
        // A sample counts as 8 bytes, so 4 samples give 32 bytes. If _Disable leaves dataAvailable
        // false although there are bytes, the code is 9, still being read; with the flag set, or
        // with no bytes at all, it is 7.
        EXPECT_EQ(stopped.code, code);
        EXPECT_EQ(stopped.text, text);
        EXPECT_EQ(stopped.subCode, 2) << "as the step left it";
        EXPECT_EQ(stopped.dataAvailable, dataAvailable);
    }
}

TEST_F(Capture, DisableWhenNotRecordingChangesNothing)
{
    std::string error;
    ASSERT_TRUE(Route().Connect(error));
    const size_t before = Published().size();
    // Stopping a connected route that is not recording counts as success, while the same call on
    // an unconnected route is refused.
    EXPECT_TRUE(Route().Disable(error));
    EXPECT_EQ(Published().size(), before);
    EXPECT_EQ(steps->Count("_Disable"), 0);
}

TEST_F(Capture, FailingDisableSetsTheErrorStatus)
{
    StartRecording();
    Route().Edit([](RouteScript& script) { script.failing = {"_Disable"}; });
    std::string error;
    EXPECT_FALSE(Route().Disable(error));
    // The error record takes the step's text and code 12 but keeps the progress of 100 from the
    // start.
    EXPECT_EQ(Show(PublishedHere().back()), "12 _Disable failed 100");
}

TEST_F(Capture, ResetAndCalibrateRunTheirStepsOnACopy)
{
    StartRecording();
    std::string error;
    EXPECT_TRUE(Route().Reset(true, error));
    EXPECT_THAT(StepsHere(), ElementsAre("_Reset 1"));
    Route().Edit([](RouteScript& script) { script.failing = {"_Reset"}; });
    EXPECT_FALSE(Route().Reset(false, error));
    // A failed _Reset puts the route into the error state in the same way as a failed start or
    // stop.
    EXPECT_EQ(Show(PublishedHere().back()), "12 _Reset failed 100");

    // Calibration runs while the record asks for it, connected or not.
    Route().DisconnectAll();
    steps->Clear();
    EXPECT_TRUE(Route().Calibrate(error));
    // _Calibrate sets the code and clears the pending flag but leaves the text alone, so the
    // record joins the new code 7 with the text and progress of the disconnect before it.
    EXPECT_EQ(Show(PublishedHere().back()), "7 Trace disconnected 100");
    EXPECT_FALSE(PublishedHere().back().calibrationPending);
    // The first run cleared calibrationPending, so this call succeeds without running the step.
    EXPECT_TRUE(Route().Calibrate(error));
    EXPECT_THAT(steps->Calls(), ElementsAre("_Calibrate")) << "nothing pending the second time";
}

TEST_F(Capture, ProgressMovesWhileASlowPreparationHoldsTheRouteMutex)
{
    // Remembered to tell the records published by this thread from those of the status thread.
    const std::thread::id testThread = std::this_thread::get_id();
    bool reachedLimit = false;
    bool stayedAtLimit = false;
    Route().Edit([&](RouteScript& script) {
        // Runs on this thread inside Enable, so the captured locals are still alive and the flags
        // need no lock. The flags are checked after Enable has returned.
        script.duringInitialize = [&](const auto& publish) {
            // Near the end, so that the test is short.
            TraceStatus_t record;
            // The status can be read here although the route mutex is held; the listener's records
            // and the status thread's progress must not depend on that mutex either, or the waits
            // below would not end well.
            Route().GetStatus(record);
            record.progress = 88;
            publish(record);
            reachedLimit = Eventually([&] { return Published().back().progress == 99; });
            const size_t atLimit = Published().size();
            // The thread holds at 99 until the start itself sets 100. Half a second without a new
            // record shows that reaching the limit is published once, not at every tick.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            stayedAtLimit = Published().size() == atLimit;
        };
    });
    std::string error;
    ASSERT_TRUE(Route().Connect(error));
    ASSERT_TRUE(Route().Enable(true, error));
    EXPECT_TRUE(reachedLimit);
    EXPECT_TRUE(stayedAtLimit) << "99 is not published again";

    // The status thread's progress up to its first 99 (after the start's 100
    // it may publish 99 once more before the recording record).
    std::vector<int32_t> progress;
    for (const RecordingListener_t::Change& change : listener.Changes()) {
        if (change.thread != testThread) {
            progress.push_back(change.status.progress);
            if (change.status.progress == 99) {
                break;
            }
        }
    }
    // Guards the end() - 3 below, which would be invalid on a shorter list.
    ASSERT_GE(progress.size(), 3u);
    // From 88 the thread counts 89 and 90 and then goes straight to 99. Just the last three are
    // compared, because it may already have moved the progress before 88 was published.
    EXPECT_THAT(std::vector<int32_t>(progress.end() - 3, progress.end()), ElementsAre(89, 90, 99))
        << "from the status thread";
    EXPECT_EQ(Show(Published().back()), "8 Recording trace data  100");
}

TEST_F(Capture, StoredReadingWithDataCountsAsStoppedAtTheNextPublication)
{
    TraceStatus_t reading;
    reading.code = TraceStatusCode::Reading;
    reading.dataAvailable = true;
    Route().PublishUnconnected(reading);
    ASSERT_EQ(Published().size(), 1u);

    // A copy that differs only in its code, so nothing but the change from Reading to Stopped
    // could cause a publication.
    TraceStatus_t stopped = reading;
    stopped.code = TraceStatusCode::Stopped;
    Route().PublishUnconnected(stopped);
    // The stored Reading record has data available, so it is taken as Stopped before the two are
    // compared. They are then equal and the listener hears nothing, yet GetStatus gives the new
    // code.
    EXPECT_EQ(Published().size(), 1u) << "the change alone is not published";
    TraceStatus_t record;
    Route().GetStatus(record);
    EXPECT_EQ(record.code, TraceStatusCode::Stopped);
}

TEST_F(Capture, StepExceptionsAreTheStepsFailures)
{
    ScriptedTraceRoute_t& route = Route();
    route.Edit([](RouteScript& script) { script.throwing = {"_Connect"}; });
    std::string error;
    EXPECT_FALSE(route.Connect(error));
    // The text of a std::exception becomes the error text of the call, and the call fails as if
    // the step had returned false.
    EXPECT_EQ(error, "_Connect threw");

    // Assigning the sets replaces the old names, so _Connect now works while four other steps
    // throw and _Initialize throws an int.
    route.Edit([](RouteScript& script) {
        script.throwing = {"_CheckRecordingStatus", "_Disable", "_Disconnect", "_DataAvailable"};
        script.throwingOther = {"_Initialize"};
    });
    ASSERT_TRUE(route.Connect(error));
    EXPECT_FALSE(route.Enable(true, error));
    // What was thrown is an int and carries no text, so the base supplies a fixed one.
    EXPECT_EQ(error, "Unknown exception");
    // The failure record keeps the progress the status thread had reached
    // while _Initialize ran, so only its code and text are fixed.
    const TraceStatus_t failure = PublishedHere().back();
    EXPECT_EQ(std::to_string(failure.code) + " " + failure.text, "12 Unknown exception");

    // The four steps in throwing go on throwing; only _Initialize works again, which lets the
    // route start out of its error state.
    route.Edit([](RouteScript& script) { script.throwingOther.clear(); });
    ASSERT_TRUE(route.Enable(true, error));
    EXPECT_TRUE(Eventually([&] { return steps->Count("_CheckRecordingStatus") >= 2; }))
        << "the status thread goes on polling";
    // DataAvailable has no way to report an error, so an exception in its step turns into a count
    // of 0.
    EXPECT_EQ(route.DataAvailable(), 0u);
    EXPECT_FALSE(route.Disable(error));
    EXPECT_EQ(error, "_Disable threw");

    ASSERT_TRUE(route.Enable(true, error));
    route.Disconnect();
    // Neither _Disable nor _Disconnect may keep the route connected by throwing. The progress is 0
    // because this start, following a completed preparation, did not prepare again.
    EXPECT_EQ(Show(PublishedHere().back()), "10 Trace disconnected 0");
}

// ---------------------------------------------------------------------------
// Data, decoder information, attributes

using Attributes = RouteFixture;

TEST_F(Attributes, RouteFirstThenTheBaseAnswersExactNames)
{
    StartRecording();
    // The status thread's poll reports the wrap, as a capture's would.
    Route().Edit([](RouteScript& script) {
        // Five samples of 8 bytes make the "40" expected for BufferSampleSize.
        script.samples = 5;
        // The base can answer this name too, so getting "route's" shows that the route's own
        // answer wins.
        script.attributes["ETMIsBufferWrapped"] = {"route's", 2};
        script.checkRecordingStatus = [](TraceStatus_t& record) { record.bufferWrapped = true; };
    });
    // The wrap flag arrives with the next poll of the status thread, so the base's answers are not
    // asked for until it is stored.
    ASSERT_TRUE(Eventually([&] {
        TraceStatus_t record;
        Route().GetStatus(record);
        return record.bufferWrapped;
    }));

    // name -> answered, value, type
    const std::tuple<const char*, bool, const char*, int32_t> cases[] = {
        {"ETMIsBufferWrapped", true, "route's", 2},
        {"Buffer Wrapped", true, "1", 0},
        {"STM_Buffer_Wrapped", true, "1", 0},
        {"BufferSampleSize", true, "40", 2},
        {"Timing Clock Frequency", true, "0.0", 6},
        {"buffersamplesize", false, "", -1},
        {"Nobody's Attribute", false, "", -1},
    };
    for (const auto& [name, answered, value, type] : cases) {
        SCOPED_TRACE(name);
        std::string shown;
        // The markers -1 and the empty text show that an unanswered name leaves both outputs
        // alone. Names must match in case: "buffersamplesize" is not answered, although
        // "BufferSampleSize" is.
        int32_t shownType = -1;
        std::string error;
        EXPECT_EQ(Route().GetTraceAttribute(name, shown, shownType, error), answered);
        EXPECT_EQ(shown, value);
        EXPECT_EQ(shownType, type);
        EXPECT_EQ(steps->Count(std::string("_GetTraceAttribute ") + name), 1) << "the route is asked first";
    }

    std::string error;
    // Accepted because the script lists this name. "Buffer Wrapped" is answered by the base when
    // read, but setting it is refused after the route was asked.
    EXPECT_TRUE(Route().SetTraceAttribute("ETMIsBufferWrapped", "0", error));
    EXPECT_FALSE(Route().SetTraceAttribute("Buffer Wrapped", "0", error)) << "the base sets nothing";
    EXPECT_EQ(steps->Count("_SetTraceAttribute Buffer Wrapped=0"), 1);
}

TEST_F(Attributes, DataAndDecoderInformationComeFromTheSteps)
{
    Route().Edit([](RouteScript& script) { script.samples = 3; });
    // The route was never connected here: sample counts, reading and decoder information do not
    // need a connection.
    EXPECT_EQ(Route().DataAvailable(), 3u);

    uint64_t buffer[2] = {};
    // Starts at a value that neither read can produce, so both the 2 and the later 0 must have
    // been written by the calls.
    uint64_t read = 99;
    std::string error;
    EXPECT_TRUE(Route().ReadData(7, 2, buffer, read, error));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(buffer[1], 8u);
    // The null buffer is caught before the step runs, as the missing "_ReadData 0 2" in the log
    // shows, so a route's _ReadData can rely on getting a buffer.
    EXPECT_FALSE(Route().ReadData(0, 2, nullptr, read, error)) << "a missing buffer is refused";
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(error, "No buffer to read trace data into");
    EXPECT_EQ(steps->Count("_ReadData 0 2"), 0);

    int32_t dataType = 0;
    int32_t dataFormat = 0;
    std::string decoder;
    EXPECT_TRUE(Route().GetDspStreamDecoderInfo(dataType, dataFormat, decoder, error));
    EXPECT_EQ(std::tie(dataType, dataFormat, decoder), std::make_tuple(4, 2, std::string("Q8xDecoder")));

    EXPECT_TRUE(Route().SetConfiguration("/elsewhere/settings.xml", error));
    EXPECT_EQ(steps->Count("_SetConfiguration /elsewhere/settings.xml"), 1);
}

// ---------------------------------------------------------------------------
// Settings file, modules, construction

using RouteBase = RouteFixture;

TEST_F(RouteBase, SettingsFileNameJoinsFolderCpuAndReceiver)
{
    ScriptedTraceRoute_t route(device.get(), "Soc/Core", "ETB", steps);
    // The slash in the CPU name becomes a dash; kept as it is, it would name a subfolder instead
    // of being part of the file name.
    EXPECT_EQ(route.GetSettingsFileName(), "/route-settings/TraceCntrl-Soc-Core-ETB.xml");

    // Without the folder variable: the user's trace settings folder, never the
    // file system's root.
    const QxTesting::TemporaryFolder profile;
    environment.Unset("QX_TRACE_SETTINGS_DIR");
    environment.Set("USERPROFILE", profile.Path().string());
    // The same route object gives the new path, so the environment is read at each call and not
    // remembered from construction.
    EXPECT_EQ(route.GetSettingsFileName(), profile / ".QX-trace/settings/TraceCntrl-Soc-Core-ETB.xml");
}

TEST_F(RouteBase, ModulesOfEachKind)
{
    TestSoc::FakeTarget_t sourceTarget(device.get(), "Source", {}, steps);
    TestSoc::FakeTarget_t sinkTarget(device.get(), "Sink", {}, steps);
    TestSoc::FakeTarget_t pins(device.get(), "Pins", {}, steps);
    TestSoc::FakeTarget_t other(device.get(), "Other", {}, steps);
    // The list holds a null and repeats the source target, to show what GetModules drops and what
    // it keeps.
    Route().SetTargets(&sourceTarget, &sinkTarget, nullptr, &pins, {&other, nullptr, &sourceTarget});

    const auto modules = [&](int32_t kind) {
        // Starts with a null entry, so an empty result proves that GetModules clears the caller's
        // list, for unknown kinds as well.
        std::vector<TraceModule_t*> list{nullptr};
        Route().GetModules(kind, list);
        return list;
    };
    EXPECT_THAT(modules(1), ElementsAre(&sourceTarget));
    EXPECT_THAT(modules(2), ElementsAre(&sinkTarget));
    EXPECT_THAT(modules(3), IsEmpty()) << "no auxiliary target";
    // Null entries are skipped, the order is kept, and a target that is also the source is not
    // filtered out.
    EXPECT_THAT(modules(4), ElementsAre(&other, &sourceTarget));
    EXPECT_THAT(modules(5), ElementsAre(&pins));
    EXPECT_THAT(modules(0), IsEmpty());
    EXPECT_THAT(modules(6), IsEmpty());
}

TEST_F(RouteBase, WithoutDeviceNoRoute)
{
    // Caught by hand because the text is checked too. The failure is added only if construction
    // succeeds.
    try {
        ScriptedTraceRoute_t route(nullptr, "Core_0", "ETB", steps);
        ADD_FAILURE() << "made";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "NULL device");
    }
}

TEST_F(RouteBase, DestroyingAConnectedRouteDisconnectsItThroughItsSteps)
{
    StartRecording();
    std::string error;
    // A second connection, so that a single Disconnect during destruction would not be enough to
    // end it.
    ASSERT_TRUE(Route().Connect(error));
    // Destroying the device destroys its routes. The step log and the listener outlive it, so the
    // steps and records of the shutdown can still be checked.
    device.reset();
    EXPECT_THAT(StepsHere(), ElementsAre("_Disable", "_Disconnect"));
    const std::vector<TraceStatus_t> published = Published();
    ASSERT_GE(published.size(), 2u);
    EXPECT_THAT(Show(std::vector<TraceStatus_t>(published.end() - 2, published.end())),
                ElementsAre("7 Trace disabled 100", "10 Trace disconnected 100"));
}

TEST_F(RouteBase, ADeletedRouteLeavesTheDevicesMap)
{
    std::string error;
    ASSERT_TRUE(Route().Connect(error));
    ASSERT_TRUE(Route().Connect(error));
    delete &Route();
    // Two connections were open but _Disconnect ran once: the destructor drops the whole count in
    // one go.
    EXPECT_EQ(steps->Count("_Disconnect"), 1);
    // No start ever ran, so the record has no progress and Show prints none.
    EXPECT_EQ(Show(Published().back()), "10 Trace disconnected");
    // Asking again must create a new route; a stale map entry would hand out the deleted one.
    Route();
    EXPECT_EQ(steps->Count("device CreateTraceRoute Core_0"), 2) << "made anew";
}

TEST_F(RouteBase, ARouteLeftConnectedOnlyLosesItsStatusThread)
{
    std::string error;
    ASSERT_TRUE(Route().Connect(error));
    Route().Edit([](RouteScript& script) { script.disconnectAllOnDestruction = false; });
    const size_t published = Published().size();
    // Also removes the log entry of the first creation, which is why the creation after the delete
    // is counted as 1.
    steps->Clear();
    delete &Route();
    // With DisconnectAll left out, the base destructor still ends the status thread but must not
    // call steps, since the overrides are already gone by then.
    EXPECT_THAT(steps->Calls(), IsEmpty()) << "no step of a route that is gone";
    EXPECT_EQ(Published().size(), published);
    Route();
    EXPECT_EQ(steps->Count("device CreateTraceRoute Core_0"), 1) << "its map entry was cleared";
}

}  // namespace
}  // namespace RouteTesting
}  // namespace EvxTrace
