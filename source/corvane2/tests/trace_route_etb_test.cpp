// The routes into the on-chip buffers on the simulated paths of one 8D4A
// device (corvane2_testing/etb_route_paths.h): each route's whole cycle
// through the route base, with its status thread; then the steps on their
// own, without it, for the stop texts, the poll, the reset, the settings
// file, the attributes and the connections that fail part way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "cell_targets.h"
#include "corvane2_testing/etb_route_paths.h"
#include "qx_testing/eventually.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "soc_testing/tbr_route_helpers.h"
#include "target_cortexa15.h"
#include "target_cv2_export_clock.h"
#include "target_xetb.h"
#include "trace_route_cortexa15_tbr.h"
#include "trace_route_mipi_stm_tbr.h"
#include "trace_route_q5_etb.h"
#include "trace_status.h"
#include "trace_testing/trace_status_printer.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using IpTesting::CountingWords;
using IpTesting::TbrModel;
using IpTesting::XetbModel;
using SocTesting::FreeAtids;
using SocTesting::StopOnFull;
using Testing::EtbRoutePaths;

// A route's steps, reached by the tests.
template <typename Route>
class Steps : public Route {
public:
    // Makes a route directly, without the target checks of Construct. The using lines turn the
    // inherited steps into public ones, so a test can call one step at a time and look at the
    // simulated registers in between.
    Steps(Corvane2Device_t* device, const std::string& cpu) : Route(device, cpu) {}
    using Route::_CheckRecordingStatus;
    using Route::_Connect;
    using Route::_DataAvailable;
    using Route::_Disable;
    using Route::_Disconnect;
    using Route::_Enable;
    using Route::_GetTraceAttribute;
    using Route::_Initialize;
    using Route::_ReadData;
    using Route::_Reset;
    using Route::_SaveConfiguration;
    using Route::_SetConfiguration;
    using Route::_SetTraceAttribute;
};

using Q5Steps = Steps<TraceRouteQ5Etb_t>;
using A15Steps = Steps<TraceRouteCortexA15Tbr_t>;
using StmSteps = Steps<TraceRouteMipiStmTbr_t>;

// The samples of words captured from the first on: word 2k the low half.
std::vector<uint64_t> SamplesOf(const std::vector<uint32_t>& words)
{
    // Rounds up, so that an odd last word gets a sample of its own with a zero high half. The
    // words 1, 2, 3 become two samples, 0x0000000200000001 and 0x3.
    std::vector<uint64_t> samples((words.size() + 1) / 2);
    for (size_t index = 0; index < words.size(); ++index) {
        // The word is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined.
        samples[index / 2] |= static_cast<uint64_t>(words[index]) << (index % 2 == 0 ? 0 : 32);
    }
    return samples;
}

// Returns a snapshot. A status thread may change the route's status between two calls, so checks
// that belong together should use one returned copy.
TraceStatus_t StatusOf(TraceRoutePlatform_t& route)
{
    TraceStatus_t status;
    route.GetStatus(status);
    return status;
}

// The step tests pass the same record and error to one route after another, so both carry values
// over within a test. Routes are locals of the test body and are therefore gone before the paths
// they run on.
class EtbRoute : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so the tests can rely
        // on working paths.
        ASSERT_TRUE(paths.Ready());
        // Set before a test makes its route, so that a settings folder configured on the machine
        // does not take part.
        environment.Set("QX_TRACE_SETTINGS_DIR", settingsFolder.Path().string());
    }

    Corvane2Device_t& Device() { return paths.Device(); }
    TargetTbr_t& ArmRouterTarget() { return *dynamic_cast<TargetTbr_t*>(Device().GetTarget("ArmTbr_0", error)); }
    EtbRoutePaths paths;
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder settingsFolder;
    TraceStatus_t record;
    std::string error;
};

// What differs between the routes in their cycle: how they are made, how
// the test captures words into their buffer, whether the buffer captures.
struct CycleCase {
    // Also becomes the last part of the generated test's name, so it may hold only letters, digits
    // and underscores and must differ from row to row.
    const char* name;
    std::function<TraceRoutePlatform_t*(Corvane2Device_t*, std::string&)> construct;
    // Puts the words straight into the simulated buffer; no trace source has to run for them to
    // arrive.
    std::function<void(EtbRoutePaths&, const std::vector<uint32_t>&)> capture;
    // Reads bit 0 of the buffer's control register, the same bit the step tests look at to see a
    // stop.
    std::function<bool(EtbRoutePaths&)> capturing;
};

// A route added here goes through the whole cycle test. Each row has to name the buffer its own
// route records into: the A15 and STM rows both use a router, but not the same one.
const CycleCase kCycles[] = {
    {"Q5", [](Corvane2Device_t* device, std::string& error) -> TraceRoutePlatform_t* {
         return TraceRouteQ5Etb_t::Construct(device, "Q5_0", error);
     },
     [](EtbRoutePaths& paths, const std::vector<uint32_t>& words) { paths.Xetb().Fill(words); },
     [](EtbRoutePaths& paths) { return (paths.Xetb().Ctl() & 1) != 0; }},
    {"A15", [](Corvane2Device_t* device, std::string& error) -> TraceRoutePlatform_t* {
         return TraceRouteCortexA15Tbr_t::Construct(device, "Arm7a15_0", error);
     },
     [](EtbRoutePaths& paths, const std::vector<uint32_t>& words) { paths.ArmRouter().Capture(words); },
     [](EtbRoutePaths& paths) { return (paths.ArmRouter().Ctrl() & 1) != 0; }},
    {"STM", [](Corvane2Device_t* device, std::string& error) -> TraceRoutePlatform_t* {
         return TraceRouteMipiStmTbr_t::Construct(device, "SystemStm", error);
     },
     [](EtbRoutePaths& paths, const std::vector<uint32_t>& words) { paths.SystemRouter().Capture(words); },
     [](EtbRoutePaths& paths) { return (paths.SystemRouter().Ctrl() & 1) != 0; }},
};

class EtbRouteCycle : public EtbRoute, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(EtbRouteCycle, RecordsStopsReadsBackAndDisconnects)
{
    const CycleCase& route = GetParam();
    // The route made here is a plain one, not a Steps object, so only its public interface is used
    // and its status thread does the polling.
    const std::unique_ptr<TraceRoutePlatform_t> traced(route.construct(&Device(), error));
    ASSERT_NE(traced, nullptr) << error;

    ASSERT_TRUE(traced->Connect(error)) << error;
    TraceStatus_t status = StatusOf(*traced);
    EXPECT_EQ(status.code, TraceStatusCode::Connected);
    EXPECT_EQ(status.text, "Trace Connected");
    EXPECT_FALSE(status.calibrationRequired);
    EXPECT_FALSE(status.calibrationPending);
    EXPECT_TRUE(status.canStart);
    EXPECT_TRUE(status.idle);
    EXPECT_FALSE(status.canStop);
    // Stands for no recording in progress; a recording starts at 0 and climbs as it is polled.
    EXPECT_EQ(status.progress, -1);

    ASSERT_TRUE(traced->Enable(true, error)) << error;
    EXPECT_TRUE(route.capturing(paths));
    EXPECT_EQ(StatusOf(*traced).code, TraceStatusCode::Recording);
    EXPECT_TRUE(StatusOf(*traced).canStop);
    // The status thread polls the buffer.
    EXPECT_TRUE(QxTesting::Eventually([&] { return StatusOf(*traced).progress >= 10; }));

    // Captured only after the polling has been seen, so the words reach a buffer that is being
    // recorded and watched.
    const std::vector<uint32_t> words = CountingWords(1000);
    route.capture(paths, words);
    ASSERT_TRUE(traced->Disable(error)) << error;
    EXPECT_FALSE(route.capturing(paths));
    // Taken again, because the copy from above still holds the connected state.
    status = StatusOf(*traced);
    EXPECT_EQ(status.code, TraceStatusCode::Stopped);
    EXPECT_TRUE(status.dataAvailable);
    // Two 32-bit words make one 64-bit sample, so 1000 words give 500.
    EXPECT_EQ(traced->DataAvailable(), 500u);
    std::vector<uint64_t> samples(500);
    uint64_t samplesRead = 0;
    ASSERT_TRUE(traced->ReadData(0, samples.size(), samples.data(), samplesRead, error)) << error;
    EXPECT_EQ(samplesRead, 500u);
    // Compares the contents and not only the count, which would also show swapped halves or a
    // wrong start position.
    EXPECT_EQ(samples, SamplesOf(words));

    traced->Disconnect();
    EXPECT_EQ(StatusOf(*traced).code, TraceStatusCode::Disconnected);
}

// The generator turns the row's name into the test's suffix, so a failure shows Q5, A15 or STM and
// not a bare index.
INSTANTIATE_TEST_SUITE_P(EachRoute, EtbRouteCycle, ::testing::ValuesIn(kCycles),
                         [](const ::testing::TestParamInfo<CycleCase>& info) { return info.param.name; });

// The DSP core's route programs the export clock: its slowest when it
// prepares, its fastest when it starts.
TEST_F(EtbRoute, TheDspRouteStartsAtTheFastestExportClock)
{
    Q5Steps route(&Device(), "Q5_0");
    ASSERT_TRUE(route._Connect(record, error)) << error;
    ASSERT_TRUE(route._Initialize(error)) << error;
    // Checked between the two steps, since _Enable writes the same divider again and would hide
    // what _Initialize had set.
    EXPECT_EQ(paths.Pll().Divider(3), 0x8007u);
    ASSERT_TRUE(route._Enable(record, true, error)) << error;
    EXPECT_EQ(paths.Pll().Divider(3), 0x8002u);
    EXPECT_EQ(record.code, TraceStatusCode::Recording);
    EXPECT_EQ(record.text, "Recording trace data.");
    // Starting the recording sets the progress to 0, from where the polls count up.
    EXPECT_EQ(record.progress, 0);
    route._Disconnect(record);
}

TEST_F(EtbRoute, UserStopsNameTheirBytes)
{
    {
        // Each block disconnects and destroys its route before the next is made, so the routes
        // take the shared device one after another.
        A15Steps route(&Device(), "Arm7a15_0");
        ASSERT_TRUE(route._Connect(record, error)) << error;
        // Follows _Connect without _Initialize, which the start does not depend on here.
        ASSERT_TRUE(route._Enable(record, true, error)) << error;
        EXPECT_EQ(record.text, "Recording trace data");
        paths.ArmRouter().Capture(CountingWords(2048));
        ASSERT_TRUE(route._Disable(record, error)) << error;
        EXPECT_EQ(record.code, TraceStatusCode::Stopped);
        EXPECT_EQ(record.subCode, 2);
        // 2048 words of 4 bytes are 8192 bytes, and the same words are 1024 samples. The text
        // counts bytes while _DataAvailable counts samples.
        EXPECT_EQ(record.text, "Receiver stopped due to user request : 8192 bytes of data available");
        EXPECT_TRUE(record.dataAvailable);
        EXPECT_EQ(route._DataAvailable(), 1024u);
        route._Disconnect(record);
    }
    {
        StmSteps route(&Device(), "SystemStm");
        ASSERT_TRUE(route._Connect(record, error)) << error;
        ASSERT_TRUE(route._Enable(record, true, error)) << error;
        paths.SystemRouter().Capture(CountingWords(1000));
        ASSERT_TRUE(route._Disable(record, error)) << error;
        EXPECT_EQ(record.subCode, 2);
        // Each route has its own wording: this one writes "User Request" with capitals and puts a
        // colon after the number. 1000 words give the 4000 bytes.
        EXPECT_EQ(record.text, "Receiver stopped due to User Request: 4000: bytes of data available");
        route._Disconnect(record);
    }
    {
        Q5Steps route(&Device(), "Q5_0");
        ASSERT_TRUE(route._Connect(record, error)) << error;
        ASSERT_TRUE(route._Enable(record, true, error)) << error;
        // Nothing was put into the buffer. The stop still succeeds with the user's reason 2, but
        // the text names no byte count and no data is offered.
        ASSERT_TRUE(route._Disable(record, error)) << error;
        EXPECT_EQ(record.code, TraceStatusCode::Stopped);
        EXPECT_EQ(record.subCode, 2);
        EXPECT_EQ(record.text, "Receiver stopped due to User Request: No data available");
        EXPECT_FALSE(record.dataAvailable);
        EXPECT_EQ(route._DataAvailable(), 0u);
        route._Disconnect(record);
    }
}

// A buffer that stopped by itself: the Cortex-A15 route tells the causes
// apart, the DSP and STM routes call every stop the end of all trace.
TEST_F(EtbRoute, ThePollNamesWhyCaptureStopped)
{
    constexpr uint32_t kTriggered = 0x2;
    const struct {
        const char* name;
        uint32_t stat;
        // The subCode expected in the record. It is a number of the route and not the buffer's
        // status bit: bit 0x2 set gives 3 here, a clear status gives 5.
        int32_t reason;
        const char* text;
    } a15Cases[] = {
        {"end", 0, 5, "Receiver stopped due to End All Trace: 400 bytes of data available"},
        {"trigger", kTriggered, 3, "Receiver stopped due to Trace Trigger: 400 bytes of data available"},
    };
    for (const auto& testCase : a15Cases) {
        A15Steps route(&Device(), "Arm7a15_0");
        ASSERT_TRUE(route._Connect(record, error)) << error;
        ASSERT_TRUE(route._Enable(record, true, error)) << error;
        paths.ArmRouter().Capture(CountingWords(100));
        // Set while capture is still on, so that the status bit is in place when the poll first
        // sees the buffer stopped.
        paths.ArmRouter().SetStat(testCase.stat);
        // Clears the control register in the model itself. To the route it looks as if the buffer
        // had stopped on its own, since _Disable was not called.
        paths.ArmRouter().SetWord(TbrModel::kCtrl, 0);
        // Called by hand in place of the status thread, which makes the moment of the poll
        // certain. This one call takes the record from Recording to Stopped and fills in the
        // reason and the text.
        route._CheckRecordingStatus(record);
        EXPECT_EQ(record.code, TraceStatusCode::Stopped) << testCase.name;
        EXPECT_EQ(record.subCode, testCase.reason) << testCase.name;
        EXPECT_EQ(record.text, testCase.text) << testCase.name;
        route._Disconnect(record);
    }
    {
        StmSteps route(&Device(), "SystemStm");
        ASSERT_TRUE(route._Connect(record, error)) << error;
        ASSERT_TRUE(route._Enable(record, true, error)) << error;
        paths.SystemRouter().Capture(CountingWords(100));
        // The same trigger bit as in the A15 case. Here it does not change the text, and the
        // reason 3 goes with "End All Trace", so a subCode can be read only together with its
        // route.
        paths.SystemRouter().SetStat(kTriggered);
        paths.SystemRouter().SetWord(TbrModel::kCtrl, 0);
        route._CheckRecordingStatus(record);
        EXPECT_EQ(record.subCode, 3);
        EXPECT_EQ(record.text, "Receiver stopped due to End All Trace: 400: bytes of data available");
        route._Disconnect(record);
    }
    {
        Q5Steps route(&Device(), "Q5_0");
        ASSERT_TRUE(route._Connect(record, error)) << error;
        ASSERT_TRUE(route._Enable(record, true, error)) << error;
        route._CheckRecordingStatus(record);
        EXPECT_EQ(record.code, TraceStatusCode::Recording);
        // One poll of a running buffer adds 5 to the 0 set at the start.
        EXPECT_EQ(record.progress, 5);
        // Close enough to the end that a plain step would pass 100: 98 + 5 is 103, but the poll
        // holds the progress at 99 while recording goes on.
        record.progress = 98;
        route._CheckRecordingStatus(record);
        EXPECT_EQ(record.progress, 99);
        // An odd number of words counts the padded last sample.
        paths.Xetb().Fill(CountingWords(7));
        paths.Xetb().SetWord(XetbModel::kCtl, 0);
        route._CheckRecordingStatus(record);
        EXPECT_EQ(record.code, TraceStatusCode::Stopped);
        EXPECT_EQ(record.subCode, 3);
        // Seven words are 28 bytes and (7 + 1) / 2 = 4 samples. The byte count leaves out the
        // padding half that the sample count includes.
        EXPECT_EQ(record.text, "Receiver stopped due to End All Trace: 28: bytes of data available");
        EXPECT_EQ(route._DataAvailable(), 4u);
        route._Disconnect(record);
    }
}

// A router that stops on full is stopped by the Cortex-A15 route's poll; a
// circular one that wrapped goes on.
TEST_F(EtbRoute, TheCortexA15PollStopsAFullBufferAndShowsAWrap)
{
    A15Steps route(&Device(), "Arm7a15_0");
    ASSERT_TRUE(route._Connect(record, error)) << error;
    ASSERT_TRUE(route._Enable(record, true, error)) << error;
    // Ten words more than the buffer holds, so the write position passes the end and the oldest
    // words are overwritten.
    paths.ArmRouter().Capture(CountingWords(paths.ArmRouter().Size() + 10));
    route._CheckRecordingStatus(record);
    EXPECT_EQ(record.code, TraceStatusCode::Recording);
    EXPECT_EQ(record.text, "Recording trace data - buffer has wrapped");
    EXPECT_TRUE(record.bufferWrapped);
    // Ends the circular run before the mode is changed; the next _Enable then starts a run with
    // the new one.
    ASSERT_TRUE(route._Disable(record, error)) << error;

    StopOnFull(ArmRouterTarget());
    ASSERT_TRUE(route._Enable(record, true, error)) << error;
    // Exactly the buffer's size: enough to fill it, with no word over that could be taken for a
    // wrap.
    const uint32_t size = paths.ArmRouter().Size();
    paths.ArmRouter().Capture(CountingWords(size));
    // No _Disable follows in this part. The cleared control bit, the Stopped code and the reason 6
    // all come from this one poll.
    route._CheckRecordingStatus(record);
    EXPECT_EQ(paths.ArmRouter().Ctrl() & 1, 0u) << "the poll stops the route";
    EXPECT_EQ(record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(record.subCode, 6);
    EXPECT_EQ(record.text,
              "Receiver stopped due to Buffer Full: " + std::to_string(size * 4) + " bytes of data available");
    route._Disconnect(record);
}

// The reset only rewinds the buffer: the words stay.
TEST_F(EtbRoute, TheResetOnlyRewinds)
{
    {
        A15Steps route(&Device(), "Arm7a15_0");
        ASSERT_TRUE(route._Connect(record, error)) << error;
        ASSERT_TRUE(route._Enable(record, true, error)) << error;
        paths.ArmRouter().Capture(CountingWords(100));
        ASSERT_TRUE(route._Disable(record, error)) << error;
        // The result is the same for both values of the option: the write pointer goes back to 0
        // and the RAM is left alone.
        for (const bool option : {false, true}) {
            ASSERT_TRUE(route._Reset(record, option, error)) << error;
            EXPECT_EQ(paths.ArmRouter().Word(TbrModel::kRamWPtr), 0u);
            // CountingWords starts at 1, so a 1 in the first place is the captured word. A reset
            // that cleared the RAM would leave 0.
            EXPECT_EQ(paths.ArmRouter().RamWord(0), 1u);
        }
        route._Disconnect(record);
    }
    {
        Q5Steps route(&Device(), "Q5_0");
        ASSERT_TRUE(route._Connect(record, error)) << error;
        ASSERT_TRUE(route._Enable(record, true, error)) << error;
        paths.Xetb().Fill(CountingWords(100));
        ASSERT_TRUE(route._Disable(record, error)) << error;
        ASSERT_TRUE(route._Reset(record, false, error)) << error;
        EXPECT_EQ(paths.Xetb().Word(XetbModel::kRwp), 0u);
        // Same check on the DSP core's buffer, which has its own register model: the pointer is 0
        // again and the first word is still there.
        EXPECT_EQ(paths.Xetb().Ram().at(0), 1u);
        route._Disconnect(record);
    }
}

// The sink answers first, then the CPU target, then the STM route itself.
TEST_F(EtbRoute, AttributesComeFromTheSinkTheSourceAndTheStmRoute)
{
    StmSteps route(&Device(), "SystemStm");
    ASSERT_TRUE(route._Connect(record, error)) << error;
    std::string value;
    // An arbitrary start value. The route answers with the text alone, and the check below fails
    // if it begins to write the type too.
    int32_t type = 7;
    ASSERT_TRUE(route._GetTraceAttribute("STM_ATB_Id", value, type, error)) << error;
    // The ATB id that the connection took, as decimal text. It is the first one the router gives
    // out, as in the test of two routes on one router.
    EXPECT_EQ(value, "16");
    EXPECT_EQ(type, 7) << "left as it was";
    EXPECT_FALSE(route._GetTraceAttribute("Nothing", value, type, error));
    EXPECT_EQ(error, "Unknown attribute");
    // The router takes every attribute, and keeps none.
    EXPECT_TRUE(route._SetTraceAttribute("STM_ATB_Id", "3", error));
    ASSERT_TRUE(route._GetTraceAttribute("STM_ATB_Id", value, type, error)) << error;
    EXPECT_EQ(value, "16");
    route._Disconnect(record);

    // This route is not connected. The attribute belongs to the STM route, so here neither the
    // sink nor the source knows it.
    A15Steps a15(&Device(), "Arm7a15_0");
    EXPECT_FALSE(a15._GetTraceAttribute("STM_ATB_Id", value, type, error));
    EXPECT_EQ(error, "Unknown attribute");
}

// The settings file holds the DSP core's and the buffer's settings, without
// a header line, and is read back into both.
TEST_F(EtbRoute, TheSettingsFileHoldsTheSourcesAndTheSinksSettings)
{
    // Saving and loading work on the settings of the targets, so the route is not connected in
    // this test.
    Q5Steps route(&Device(), "Q5_0");
    const std::string file = (settingsFolder.Path() / "TraceCntrl-Q5_0-ETB.xml").string();
    ASSERT_TRUE(route._SaveConfiguration(file, error)) << error;
    std::ifstream written(file);
    std::string firstLine;
    std::getline(written, firstLine);
    // Searching backwards from position 0 can match only at the very start, so this says that the
    // line begins with "<".
    EXPECT_EQ(firstLine.rfind("<", 0), 0u) << firstLine;
    QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
    settings.SetPath(file.c_str());
    settings.Read();
    // One variable from each side: the export frame size belongs to the core, the buffer type to
    // the sink. Both stand in the same section of one file.
    EXPECT_FALSE(settings.GetVariable("DSP_EXPORTFRAMESIZE", "CHANNEL-SETUP").value.empty());
    EXPECT_FALSE(settings.GetVariable("ETBTYPE", "CHANNEL-SETUP").value.empty());

    // Changes the file behind the route's back, so the value found further down can have come only
    // through _SetConfiguration.
    settings.SetVariable("CIRCULARBUFFER", "Stop on buffer full", "CHANNEL-SETUP");
    settings.Write();
    ASSERT_TRUE(route._SetConfiguration(file, error)) << error;
    QX_KEL::uConfig read(QX_KEL::uConfig::kXml);
    // Asks the buffer's target and not the route, to show that the loaded setting arrived where
    // the next recording takes it from.
    Device().GetTarget("Q5_QXETB_0", error)->GetTraceConfig()->GetTraceConfiguration(read);
    EXPECT_EQ(read.GetVariable("CIRCULARBUFFER", "CHANNEL-SETUP").value, "Stop on buffer full");

    // Emptied first, so that the text checked below comes from the failed load. The folder
    // "missing" is not created, so the file cannot be opened.
    error.clear();
    EXPECT_FALSE(route._SetConfiguration((settingsFolder.Path() / "missing" / "x.xml").string(), error));
    EXPECT_FALSE(error.empty());
}

// A connection that fails part way takes no ATB id and leaves no cell
// connected.
TEST_F(EtbRoute, AFailedConnectionGivesBackWhatItTook)
{
    for (const char* cell : {"ArmAtbRep_0", "ArmTbr_0"}) {
        // Paths of its own for each cell, so that ids, connections and faults of one pass do not
        // reach the next.
        EtbRoutePaths fresh;
        ASSERT_TRUE(fresh.Ready());
        // The cell's lock access fails, and with it the cell's connection.
        const uint64_t base = fresh.Device().GetComponentEntryByName(cell).baseAddress;
        // The fault is bound to one address, the cell's base plus 0xFB0, so the other cells of the
        // path still connect. That leaves the route with connections it has to undo.
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(Testing::ArmFixture::kDapProcessor, kEmuTgtLinkFaultAddress,
                                                   base + 0xFB0, nullptr, 5));
        A15Steps route(&fresh.Device(), "Arm7a15_0");
        const char* testCase = cell;
        EXPECT_FALSE(route._Connect(record, error)) << testCase;
        auto* router = dynamic_cast<TargetTbr_t*>(fresh.Device().GetTarget("ArmTbr_0", error));
        // The whole pool of the router is free again, so an id taken before the failure was
        // returned.
        EXPECT_EQ(FreeAtids(*router), 32u) << testCase;
        auto* funnel = dynamic_cast<TargetCsTf_t*>(fresh.Device().GetTarget("ArmCstf_0", error));
        // Used as a probe: a funnel that is not connected refuses to enable a port. Success would
        // mean that the route had left it connected.
        EXPECT_NE(funnel->EnablePort(1), 0) << testCase << ": the funnel stays connected";
        SocCommon::TbrCaptureState_t state;
        // The same kind of probe for the router, which gives no capture state while it is not
        // connected.
        EXPECT_FALSE(router->GetCaptureState(&state, error)) << testCase << ": the router stays connected";
    }

    // Every ATB id taken: nothing else is connected.
    TargetTbr_t& router = ArmRouterTarget();
    // As many as the router has, so the route's own request for an id must fail.
    std::vector<uint32_t> taken(32);
    for (uint32_t& atid : taken) {
        ASSERT_TRUE(router.AllocateAtid(&atid, error)) << error;
    }
    A15Steps route(&Device(), "Arm7a15_0");
    EXPECT_FALSE(route._Connect(record, error));
    auto* funnel = dynamic_cast<TargetCsTf_t*>(Device().GetTarget("ArmCstf_0", error));
    EXPECT_NE(funnel->EnablePort(1), 0);
    for (const uint32_t atid : taken) {
        // The test took these ids itself, so it gives them back itself; the failed route does not
        // own them.
        router.ReleaseAtid(atid);
    }
}

// The DSP route whose buffer does not connect leaves the export clock
// disconnected; the STM route whose router does not connect gives its ATB
// id back.
TEST_F(EtbRoute, TheDspAndStmRoutesGiveBackWhatTheirConnectionTook)
{
    // With this identification register at zero the buffer is not accepted, and the connection
    // breaks off after the export clock has been taken.
    paths.Xetb().SetWord(XetbModel::kPid0, 0);
    Q5Steps dsp(&Device(), "Q5_0");
    EXPECT_FALSE(dsp._Connect(record, error));
    auto* clock = dynamic_cast<TargetCV2ExportClock_t*>(Device().GetTarget("PLL", error));
    ASSERT_NE(clock, nullptr) << error;
    // The clock refuses the divide factor while it is not connected, so false shows that the route
    // let go of it.
    EXPECT_FALSE(clock->SetMinimumDivideFactor(error)) << "the export clock stays connected";

    const uint64_t base = Device().GetComponentEntryByName(EtbRoutePaths::kSystemRouter).baseAddress;
    // Aims at the system router only, which the DSP route above does not use.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(Testing::ArmFixture::kDapProcessor, kEmuTgtLinkFaultAddress,
                                               base + 0xFB0, nullptr, 5));
    StmSteps stm(&Device(), "SystemStm");
    EXPECT_FALSE(stm._Connect(record, error));
    auto* router = dynamic_cast<TargetTbr_t*>(Device().GetTarget(EtbRoutePaths::kSystemRouter, error));
    ASSERT_NE(router, nullptr) << error;
    EXPECT_EQ(FreeAtids(*router), 32u);
}

// The Cortex-A15 core's trace that does not stop still lets the router stop.
TEST_F(EtbRoute, ACortexA15ThatDoesNotStopStillStopsTheRouter)
{
    A15Steps route(&Device(), "Arm7a15_0");
    ASSERT_TRUE(route._Connect(record, error)) << error;
    ASSERT_TRUE(route._Enable(record, true, error)) << error;
    paths.ArmRouter().Capture(CountingWords(10));
    // Injected after _Enable, so the core's trace starts normally and only the attempt to stop it
    // meets the fault.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(Testing::ArmFixture::kDapProcessor, kEmuTgtLinkFaultAddress,
                                               Testing::ArmFixture::kEtmcr, nullptr, 5));
    // The call reports the core's failure, yet the record is filled as after a normal user stop
    // and the 10 words can be read as 5 samples.
    EXPECT_FALSE(route._Disable(record, error));
    EXPECT_EQ(paths.ArmRouter().Ctrl() & 1, 0u);
    EXPECT_EQ(record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(record.subCode, 2);
    EXPECT_EQ(route._DataAvailable(), 5u);
    // Takes the fault away before the route and the fixture are torn down, so that it does not
    // reach later accesses.
    EmuTgtLinkTesting::Reset(Testing::ArmFixture::kDapProcessor);
}

// Both Cortex-A15 cores trace into one router: each route gets its own ATB
// id, both record, and the two are stopped from two threads while their
// status threads poll the router; each then reads the router's words.
TEST_F(EtbRoute, TwoRoutesShareOneRouter)
{
    // Made through Construct and driven by the public calls, because this test needs the status
    // threads that the single steps leave out.
    std::unique_ptr<TraceRoutePlatform_t> routes[] = {
        std::unique_ptr<TraceRoutePlatform_t>(TraceRouteCortexA15Tbr_t::Construct(&Device(), "Arm7a15_0", error)),
        std::unique_ptr<TraceRoutePlatform_t>(
            TraceRouteCortexA15Tbr_t::Construct(&Device(), EtbRoutePaths::kSecondA15, error)),
    };
    for (auto& route : routes) {
        ASSERT_NE(route, nullptr) << error;
        ASSERT_TRUE(route->Connect(error)) << error;
    }
    // The router gives out ids from 16 upwards in the order of the connections: 16 to the first
    // core, 17 to the second.
    uint32_t atid = 16;
    for (const char* core : {"Arm7a15_0", EtbRoutePaths::kSecondA15}) {
        auto* a15 = dynamic_cast<TargetCortexA15_t*>(Device().GetTarget(core, error));
        ASSERT_NE(a15, nullptr) << error;
        EXPECT_EQ(a15->GetAtid(), atid++) << core;
    }
    // Two of the 32 are in use.
    EXPECT_EQ(FreeAtids(ArmRouterTarget()), 30u);
    for (auto& route : routes) {
        ASSERT_TRUE(route->Enable(true, error)) << error;
    }
    const std::vector<uint32_t> words = CountingWords(1000);
    paths.ArmRouter().Capture(words);

    // Each thread writes only the places of its own index, and the test reads them after both
    // joins, so no lock is needed.
    bool stopped[2] = {false, false};
    std::string errors[2];
    std::thread first([&] { stopped[0] = routes[0]->Disable(errors[0]); });
    std::thread second([&] { stopped[1] = routes[1]->Disable(errors[1]); });
    first.join();
    second.join();
    for (int index = 0; index < 2; ++index) {
        EXPECT_TRUE(stopped[index]) << errors[index];
        TraceRoutePlatform_t& route = *routes[index];
        // Waited for and not read once, since each route's status thread is still at work beside
        // the test.
        EXPECT_TRUE(QxTesting::Eventually([&] { return StatusOf(route).code == TraceStatusCode::Stopped; }));
        ASSERT_EQ(route.DataAvailable(), 500u) << index;
        std::vector<uint64_t> samples(500);
        uint64_t samplesRead = 0;
        // Reading does not use the words up: both routes get the same 500 samples from the shared
        // buffer.
        ASSERT_TRUE(route.ReadData(0, samples.size(), samples.data(), samplesRead, error)) << error;
        EXPECT_EQ(samples, SamplesOf(words)) << index;
    }
    EXPECT_EQ(paths.ArmRouter().Ctrl() & 1, 0u);
    for (auto& route : routes) {
        route->Disconnect();
    }
    // Both ids are back only after the second route has disconnected too.
    EXPECT_EQ(FreeAtids(ArmRouterTarget()), 32u);
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
