// The process's factory and its streams, over pyll_access's simulated probe
// with the manager double in place (the range through the managers
// themselves): the factory's creation, every refusal of CreateStream and
// what it leaves, the parameters the manager gets, the start and stop of
// both triggers, the two-pin report, the core free-run flag and the
// release of what a stream holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PylScanfastTesting.h"
#include "PyllAccessTesting.h"
#include "host_testing/data_stream_host.h"
#include "jm_factory.h"
#include "joulemark_testing/board_file.h"
#include "joulemark_testing/call_logs.h"
#include "joulemark_testing/scoped_manager_factory.h"
#include "last_error.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace Joulemark;
using HostTesting::RecordingCallback;
using HostTesting::RecordingSink;
using JoulemarkTesting::Board;
using JoulemarkTesting::BoardContents;
using JoulemarkTesting::ManagerScript;
using JoulemarkTesting::ScopedManagerFactory;
using KTFCallbacks::IDataStream;
using KTFCallbacks::IDataStreamFactory;
using KTFCallbacks::StreamSettings;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Spelt out here and not taken from the library, so a changed text fails the tests.
constexpr char kInUse[] = "Stream has already been created and is in use.";
constexpr char kTwoPin[] =
    "JM++ (digital state scanning) is NOT supported with 2-pin cJTAG protocol. Please change target configuration "
    "to 4-pin cJTAG protocol.";

// Takes trigger before range, the other way round from StreamSettings; BuildStream does not read
// the two fields left at 0.
StreamSettings Settings(uint32_t captureMode, uint32_t trigger = 0, uint32_t range = 0)
{
    return StreamSettings{captureMode, 0, 0, range, trigger};
}

// How many more of pyl_scanfast's calls are of the first name than of the
// second: what the library left open.
long Unbalanced(const std::string& open, const std::string& close)
{
    // A logged call begins with its name, up to the first space. An open that fails is logged as
    // well, so it leaves a balance of 1 with nothing really open.
    long balance = 0;
    for (const std::string& call : JoulemarkTesting::ScanCalls()) {
        const std::string name = call.substr(0, call.find(' '));
        balance += name == open ? 1 : name == close ? -1 : 0;
    }
    return balance;
}

// Gives each test a reset simulated probe, a clean last error and a default board file, since the
// simulation, the call log and the factory outlive a single test.
class WkbFactory : public ::testing::Test {
protected:
    WkbFactory()
    {
        PyllAccessSim_Reset();
        PylScanfastTest_ClearCallLog();
        ClearLastError();
        WriteBoard(BoardContents());
    }
    ~WkbFactory() override
    {
        // The factory goes first: deleting a live stream closes its port, and those calls must
        // come before the logs are emptied.
        JoulemarkDestroy();
        PyllAccessSim_Reset();
        PylScanfastTest_ClearCallLog();
    }

    void WriteBoard(const BoardContents& contents) { QxTesting::WriteFile(boardPath_, JoulemarkTesting::BoardText(contents)); }

    // Gives the existing factory when there is one, so a board written later changes only what
    // CreateStream reads.
    IDataStreamFactory* Factory()
    {
        IDataStreamFactory* factory = JoulemarkCreate(boardPath_.c_str());
        EXPECT_NE(factory, nullptr);
        return factory;
    }

    IDataStream* Create(const StreamSettings& settings)
    {
        return Factory()->CreateStream(&settings, &sink_, &callback_);
    }

    static JMStream* Stream(IDataStream* stream) { return static_cast<JMStream*>(stream); }

    // Declared before boardPath_, which is built from it. The sink and callback outlive the
    // factory too, because the destructor's body destroys it before any member goes.
    QxTesting::TemporaryFolder folder_;
    const std::string boardPath_ = folder_ / "board.dat";
    RecordingSink sink_;
    RecordingCallback callback_;
};

// A refused board must leave no factory behind, and an existing factory must win over whatever
// path comes next.
TEST_F(WkbFactory, IsOneForTheProcessAndOnlyForAProbeThatMeasures)
{
    // Without a factory every export does nothing.
    JoulemarkStart();
    JoulemarkStop();
    JoulemarkCleanup();
    JoulemarkSetCoreFreeRun(1);
    EXPECT_EQ(JoulemarkGetCoreFreeRun(), 0);
    JoulemarkDestroy();

    // With no factory yet, a null path makes none; near the end of the test the same call returns
    // the existing one.
    EXPECT_EQ(JoulemarkCreate(nullptr), nullptr);
    BoardContents other;
    other.driver = "C:\\probe\\bin\\other_io.dll";
    // Each refused creation leaves theFactory null, so the following call checks the newly written
    // board afresh.
    WriteBoard(other);
    EXPECT_EQ(JoulemarkCreate(boardPath_.c_str()), nullptr);
    WriteBoard(Board({"hardware = 41"}));
    EXPECT_EQ(JoulemarkCreate(boardPath_.c_str()), nullptr);

    WriteBoard(BoardContents());
    IDataStreamFactory* factory = Factory();
    // No such file is written, so this passes only if the path goes unread.
    EXPECT_EQ(JoulemarkCreate((folder_ / "elsewhere.dat").c_str()), factory);
    EXPECT_EQ(JoulemarkCreate(nullptr), factory);
    JoulemarkDestroy();
    EXPECT_EQ(Unbalanced("SMG_LoadBoardData", "SMG_UnloadBoardData"), 0);
    EXPECT_EQ(Unbalanced("SMG_open", "SMG_close"), 0);
}

// One way for CreateStream to fail, with the single text it must report and the calls it may leave
// unmatched.
struct RefusalRow {
    const char* what;
    BoardContents board;
    StreamSettings settings;
    ManagerScript script;
    // Faults are set here and not earlier, so that they miss the factory's own probe check.
    std::function<void()> afterCreate;  // once the factory exists
    const char* text;
    long handlesLeft;  // SMG_open calls without their SMG_close: the failed ones
};

// Each row uses one factory twice: first for the failure, then for a plain energy stream that must
// succeed.
TEST_F(WkbFactory, RefusesAStreamItCannotMakeAndStaysReadyForTheNext)
{
    const ManagerScript works;
    // The first member makes the manager's creation fail; the others are what Calibrate, Start,
    // Stop and Cleanup return.
    const ManagerScript refuses{true, 0, 0, 0, 0};
    const auto nothing = [] {};
    // Makes the target digital capable, without which the two-pin report does not apply.
    const std::vector<std::pair<std::string, uint32_t>> bypass{{"bypass", 4}};
    const RefusalRow rows[] = {
        {"capture mode 3", BoardContents(), Settings(3), works, nothing,
         "Capture mode is invalid and not supported by the stack.", 0},
        {"capture mode 7", BoardContents(), Settings(7), works, nothing,
         "Capture mode is invalid and not supported by the stack.", 0},
        {"energy on a state-only target", Board({"hardware = 43"}), Settings(0), works, nothing,
         "Capture mode is not supported by the hardware.", 0},
        {"both on a state-only target", Board({"hardware = 43"}), Settings(2), works, nothing,
         "Capture mode is not supported by the hardware.", 0},
        {"state on an energy-only target", Board({"hardware = 45"}), Settings(1), works, nothing,
         "Capture mode is not supported by the hardware.", 0},
        {"a target that cannot tell", BoardContents(), Settings(0), works, [] { PyllAccessSim_Set("fail", "PYL_Version"); },
         "Capture mode is not supported by the hardware.", 0},
        {"the power settings", [] { BoardContents b; b.voltage = "-1"; return b; }(), Settings(0), works,
         nothing, "Failed to get Debug probe properties.", 0},
        {"the probe's port", BoardContents(), Settings(0), works, [] { PylScanfastTest_FailCall("SMG_open", 16, 1); },
         "Failed to open debug probe port.", 1},
        {"the manager", BoardContents(), Settings(0), refuses, nothing, "Failed to create Joulemark manager.", 0},
        {"the manager, 2-pin in mode 0", Board({}, bypass, "only_two"), Settings(0), refuses, nothing,
         "Failed to create Joulemark manager.", 0},
        {"the manager, 2-pin without a bypass family", Board({}, {}, "only_two"), Settings(2), refuses, nothing,
         "Failed to create Joulemark manager.", 0},
        {"the manager, 4-pin", Board({}, bypass, "four"), Settings(1), refuses, nothing,
         "Failed to create Joulemark manager.", 0},
        {"the calibration", BoardContents(), Settings(0), ManagerScript{false, -5, 0, 0, 0}, nothing,
         "Failed to initialize JMStream.", 0},
    };
    for (const RefusalRow& row : rows) {
        WriteBoard(row.board);
        PylScanfastTest_ClearCallLog();
        IDataStreamFactory* factory = Factory();
        row.afterCreate();
        RecordingCallback callback;
        {
            // Scoped so that the failing script is gone before the working one is installed below.
            ScopedManagerFactory managers(row.script);
            EXPECT_EQ(factory->CreateStream(&row.settings, &sink_, &callback), nullptr) << row.what;
            // The calibration row does make a manager, which the failed construction must delete.
            EXPECT_EQ(managers.Live(), 0) << row.what;
        }
        EXPECT_THAT(callback.Texts(), ElementsAre(row.text)) << row.what;
        EXPECT_EQ(Unbalanced("SMG_LoadBoardData", "SMG_UnloadBoardData"), 0) << row.what;
        // For the port row the single SMG_open failed, so no SMG_close may answer it.
        EXPECT_EQ(Unbalanced("SMG_open", "SMG_close"), row.handlesLeft) << row.what;

        // The factory makes the next stream once the cause is gone.
        WriteBoard(BoardContents());
        // Removes the faults set by afterCreate while keeping the factory.
        PyllAccessSim_Reset();
        PylScanfastTest_ClearCallLog();
        ScopedManagerFactory managers;
        const StreamSettings energy = Settings(0);
        IDataStream* stream = factory->CreateStream(&energy, &sink_, &callback);
        ASSERT_NE(stream, nullptr) << row.what;
        stream->Release();
        // Still the one text, so the second stream started and was released without a report.
        EXPECT_THAT(callback.Texts(), ElementsAre(row.text)) << row.what;
        JoulemarkDestroy();
    }

    // A record or sink that is not there.
    IDataStreamFactory* factory = Factory();
    const StreamSettings energy = Settings(0);
    EXPECT_EQ(factory->CreateStream(nullptr, &sink_, &callback_), nullptr);
    EXPECT_EQ(factory->CreateStream(&energy, nullptr, &callback_), nullptr);
    // With no callback the refusal is silent, which is why three calls give two texts.
    EXPECT_EQ(factory->CreateStream(&energy, nullptr, nullptr), nullptr);
    EXPECT_THAT(callback_.Texts(), ElementsAre("Failed to create Joulemark handle.", "Failed to create Joulemark handle."));
}

// Release alone makes room for another stream; neither a second request nor a cleanup does.
TEST_F(WkbFactory, KeepsOneLiveStreamUntilItsRelease)
{
    ScopedManagerFactory managers;
    IDataStream* stream = Create(Settings(0));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Create(Settings(0)), nullptr);
    // A cleaned-up stream is still the live one.
    JoulemarkCleanup();
    EXPECT_EQ(Stream(stream)->State(), StreamState::kCleanedUp);
    // Cleanup has closed the port already, before the stream itself is deleted.
    EXPECT_EQ(Unbalanced("SMG_open", "SMG_close"), 0);
    EXPECT_EQ(Create(Settings(0)), nullptr);
    EXPECT_THAT(callback_.Texts(), ElementsAre(kInUse, kInUse));
    stream->Release();
    IDataStream* next = Create(Settings(0));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(managers.Live(), 1);
    next->Release();
    EXPECT_EQ(managers.Live(), 0);
}

// Checks the parameters as the manager double received them, after BuildStream and Open have each
// filled in their part.
TEST_F(WkbFactory, HandsTheManagerTheHostsSettings)
{
    // The bypass entry makes the target digital capable, and 1.8 in the file must arrive as 1800.
    BoardContents contents = Board({}, {{"bypass", 4}});
    contents.voltage = "1.8";
    WriteBoard(contents);
    const struct {
        StreamSettings settings;
        uint32_t range;
    } cases[] = {
        {Settings(2, 1, 1), 1},
        {Settings(0, 0, 0), 0},
        // Any range above 1 is the low one.
        {Settings(1, 1, 5), 0},
    };
    for (const auto& c : cases) {
        ScopedManagerFactory managers;
        IDataStream* stream = Create(c.settings);
        ASSERT_NE(stream, nullptr);
        const std::optional<JoulemarkManagerParams> params = managers.LastParams();
        ASSERT_TRUE(params);
        EXPECT_EQ(params->range, c.range);
        EXPECT_EQ(params->mode, c.settings.captureMode);
        EXPECT_EQ(params->samplingFrequency, 2000u);
        EXPECT_NE(params->notifier, nullptr);
        EXPECT_EQ(params->trigger, c.settings.trigger);
        // From the scan chain alone, in every mode.
        EXPECT_EQ(params->digitalCapable, 1u);
        EXPECT_EQ(params->supplyVoltage, 1800u);
        EXPECT_EQ(params->probeSuppliesPower, 1);
        stream->Release();
    }
    WriteBoard(BoardContents());
    ScopedManagerFactory managers;
    IDataStream* stream = Create(Settings(0));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(managers.LastParams()->digitalCapable, 0u);
    stream->Release();
    // No connection to the target is made.
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), ::testing::Not(Contains(::testing::HasSubstr("CMAPI"))));
    EXPECT_THAT(JoulemarkTesting::ScanCalls(), ::testing::Not(Contains(::testing::HasSubstr("SMG_acquire"))));
}

// Call sequences around CreateStream and the manager calls they must lead to, in full and in
// order.
struct TriggerRow {
    const char* what;
    uint32_t trigger;
    std::vector<std::string> before;  // the host's calls before CreateStream
    std::vector<std::string> after;   // and after it
    std::vector<std::string> managerCalls;
};

// Plays the named exports; a word other than start or stop means cleanup.
void HostCalls(const std::vector<std::string>& calls)
{
    for (const std::string& call : calls) {
        if (call == "start") {
            JoulemarkStart();
        } else if (call == "stop") {
            JoulemarkStop();
        } else {
            JoulemarkCleanup();
        }
    }
}

// A start or stop before creation sets runRequest_, while the state checks in JMStream swallow
// repeated calls after it. A trigger 0 stream ignores both exports.
TEST_F(WkbFactory, StartsAndStopsAsItsTriggerSays)
{
    const TriggerRow rows[] = {
        {"trigger 0 starts at once and the host's calls leave it", 0, {"stop"}, {"start", "stop", "start"},
         {"Calibrate", "Start"}},
        {"trigger 1 after a start starts at once", 1, {"start"}, {}, {"Calibrate", "Start"}},
        {"trigger 1 after a stop waits for the next start", 1, {"start", "stop"}, {}, {"Calibrate"}},
        {"trigger 1 runs as the host says", 1, {}, {"start", "stop", "start"}, {"Calibrate", "Start", "Stop", "Start"}},
        {"a started stream starts once, a stopped one stops once", 1, {}, {"start", "start", "stop", "stop"},
         {"Calibrate", "Start", "Stop"}},
        {"a cleaned-up stream neither starts nor stops", 1, {}, {"start", "cleanup", "start", "stop"},
         {"Calibrate", "Start", "Stop", "Cleanup", "deleted"}},
    };
    for (const TriggerRow& row : rows) {
        ScopedManagerFactory managers;
        // The exports do nothing without a factory, so the calls in before need it to exist.
        Factory();
        HostCalls(row.before);
        IDataStream* stream = Create(Settings(0, row.trigger));
        ASSERT_NE(stream, nullptr) << row.what;
        HostCalls(row.after);
        // The entry "deleted" is the manager's destruction; in the cleanup row it comes before the
        // stream's own end.
        EXPECT_THAT(managers.Calls(), ElementsAreArray(row.managerCalls)) << row.what;
        EXPECT_THAT(callback_.Texts(), IsEmpty()) << row.what;
        // Also forgets the last request, which would otherwise carry over into the next row.
        JoulemarkDestroy();
        EXPECT_EQ(managers.Live(), 0) << row.what;
    }
}

// Failures are reported but do not cut the release short: both scripts give the same calls.
TEST_F(WkbFactory, ReleasesWhatAStreamHoldsWithItsReports)
{
    const struct {
        const char* what;
        ManagerScript script;
        std::vector<std::string> texts;
    } cases[] = {
        {"every step works", ManagerScript(), {}},
        {"every step fails", ManagerScript{false, 0, -12, -13, -14},
         {"Failed to start JMStream.", "Failed to stop JMStream", "Failed to cleanup joulemark."}},
    };
    for (const auto& c : cases) {
        ScopedManagerFactory managers(c.script);
        RecordingCallback callback;
        const StreamSettings energy = Settings(0);
        IDataStream* stream = Factory()->CreateStream(&energy, &sink_, &callback);
        ASSERT_NE(stream, nullptr) << c.what;
        // Reached by trigger 0 during creation, and held even when the manager's Start failed.
        EXPECT_EQ(Stream(stream)->State(), StreamState::kStarted) << c.what;
        stream->Release();
        EXPECT_THAT(managers.Calls(), ElementsAre("Calibrate", "Start", "Stop", "Cleanup", "deleted")) << c.what;
        EXPECT_THAT(callback.Texts(), ElementsAreArray(c.texts)) << c.what;
        EXPECT_EQ(Unbalanced("SMG_LoadBoardData", "SMG_UnloadBoardData"), 0) << c.what;
        EXPECT_EQ(Unbalanced("SMG_open", "SMG_close"), 0) << c.what;
    }

    // The factory's end deletes a live stream without a report.
    ScopedManagerFactory managers;
    ASSERT_NE(Create(Settings(0)), nullptr);
    // Takes the destructor's path: no Stop and no Cleanup, only the manager's deletion.
    JoulemarkDestroy();
    EXPECT_THAT(managers.Calls(), ElementsAre("Calibrate", "Start", "deleted"));
    EXPECT_EQ(Unbalanced("SMG_open", "SMG_close"), 0);
    EXPECT_EQ(Unbalanced("SMG_LoadBoardData", "SMG_UnloadBoardData"), 0);
}

// Without a manager the host still gets a stream object, so that later calls can repeat the
// reason.
TEST_F(WkbFactory, RepeatsTheTwoPinReportWithoutAManager)
{
    // Two pins and a bypass entry are needed together; with either missing the creation fails, as
    // the refusal rows show.
    WriteBoard(Board({}, {{"bypass", 4}}, "only_two"));
    ScopedManagerFactory managers(ManagerScript{true, 0, 0, 0, 0});
    // Trigger 1 with no earlier request, so the creation itself starts nothing and adds no second
    // text.
    IDataStream* stream = Create(Settings(2, 1));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Stream(stream)->State(), StreamState::kIncomplete);
    EXPECT_EQ(LastErrorRecord().message, kTwoPin);
    JoulemarkStart();
    JoulemarkStop();
    // One text from the creation, one from the start and one from the stop.
    EXPECT_THAT(callback_.Texts(), ElementsAre(kTwoPin, kTwoPin, kTwoPin));
    // A stream without a manager is live: it is the one the host holds.
    EXPECT_EQ(Create(Settings(2, 1)), nullptr);
    // The port and board data were opened before the manager was refused, so even this stream has
    // them to give back.
    stream->Release();
    EXPECT_EQ(Unbalanced("SMG_open", "SMG_close"), 0);
    EXPECT_EQ(Unbalanced("SMG_LoadBoardData", "SMG_UnloadBoardData"), 0);
}

// The flag reads 0 without a live stream, and start, stop and cleanup each clear it.
TEST_F(WkbFactory, KeepsTheCoreFreeRunFlagWhileAStreamLives)
{
    ScopedManagerFactory managers;
    Factory();
    // No stream yet, so 0 is stored instead of 1; the new stream below therefore begins with 0
    // too.
    JoulemarkSetCoreFreeRun(1);
    EXPECT_EQ(JoulemarkGetCoreFreeRun(), 0);
    IDataStream* stream = Create(Settings(0, 1));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(JoulemarkGetCoreFreeRun(), 0);
    // Cleanup comes last because the stream cannot start after it; it stays live, so the flag can
    // be set once more below.
    for (const auto clears : {&JoulemarkStart, &JoulemarkStop, &JoulemarkCleanup}) {
        JoulemarkSetCoreFreeRun(1);
        EXPECT_EQ(JoulemarkGetCoreFreeRun(), 1);
        clears();
        EXPECT_EQ(JoulemarkGetCoreFreeRun(), 0);
    }
    JoulemarkSetCoreFreeRun(1);
    stream->Release();
    EXPECT_EQ(JoulemarkGetCoreFreeRun(), 0);
}

// Through the managers themselves: the probe's set-up shows the range.
TEST_F(WkbFactory, MeasuresAnyRangeAboveOneInTheLowRange)
{
    // Hardware 33 takes the range from the parameters.
    WriteBoard(Board({"hardware = 33"}));
    for (const auto& [range, setup] :
         std::vector<std::pair<uint32_t, std::string>>{{0, "JM_Setup_Range 0"}, {1, "JM_Setup_Range 1"},
                                                        {5, "JM_Setup_Range 0"}}) {
        PyllAccessSim_Reset();
        IDataStream* stream = Create(Settings(0, 1, range));
        ASSERT_NE(stream, nullptr) << range;
        EXPECT_THAT(JoulemarkTesting::ProbeCalls(), Contains(setup)) << range;
        stream->Release();
    }
    EXPECT_THAT(callback_.Texts(), IsEmpty());
}

}  // namespace
