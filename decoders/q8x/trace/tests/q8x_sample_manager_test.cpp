// The vector-DSP sample manager on its own: its settings, its set-up
// errors, the pipeline it runs and the pages it feeds through it.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "cpu_info.h"
#include "decoder_records.h"
#include "decoder_testing/byte_map_program_source.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp_record_writer.h"
#include "decoder_testing/trace_log_capture.h"
#include "lumenToolsError.h"
#include "q8x_sample_manager.h"
#include "q8x_trace_testing/loop_program.h"

namespace {

using namespace Qx::Kel::Trace;
using DecoderTesting::ByteMapProgramSource;
using DecoderTesting::MapConfigManager;
using DecoderTesting::ScriptedDataSource;
using DecoderTesting::StpRecordWriter;

// Numeric properties carry their value in the number member and leave the text empty; the tests
// hand settings to the configuration manager in this form.
TracePropertyValue Number(std::uint32_t value)
{
    return TracePropertyValue{TracePropertyValue::kNumber, "", value};
}

// Turns the outcome of a call into a number the tests can compare: 0 if nothing was thrown, 25 for
// a lumenToolsError with exactly the corrupt-data text, -1 for a lumenToolsError with another
// text. The 25 is chosen here from the text, not read from the error. Exceptions of other types
// pass through and fail the test.
int ErrorCodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        return std::string(error.GetErrorText()) == "Corrupted data found" ? 25 : -1;
    }
    return 0;
}

// A manager set up as the framework sets it up: program data, Init, then
// the configuration manager.
class ManagerSetup {
public:
    // The image is filled before Configure hands its address to the manager, so the loop program
    // is there as soon as the pipeline can ask for it.
    ManagerSetup() { image_.Map(q8xtesting::kLoopStart, q8xtesting::LoopProgramBytes()); }

    // Tests put trace properties and chip entries in place before this call, since several of them
    // check the manager or the data source right after it. Without the image the manager gets a
    // null program data source, which is the case where Start has to fail.
    void Configure(bool withImage = true)
    {
        cpu_.cpuName = "Q8x_0";
        cpu_.chipIdLookup = &lookup_;
        manager_.SetProgramData(nullptr, withImage ? &image_ : nullptr);
        manager_.Init(nullptr, nullptr, &source_, nullptr, nullptr, &cpu_, 0);
        manager_.SetDeviceConfigManager(&config_);
    }

    ChipIdLookupTesting::ChipIdDatabase lookup_;
    CpuInfo cpu_;
    ScriptedDataSource source_;
    MapConfigManager config_;
    ByteMapProgramSource image_;
    // Declared last, so destroyed first: the manager has been given the addresses of the members
    // above, and they must still exist while its destructor stops a running pipeline.
    Q8xSampleManager manager_;
};

// Trace modes 2 and 4 give 4 and 6, one more when the encoding mode is 2; trace mode 3 gives 2.
// The other trace modes in the table, and a missing one, give 0 even with encoding mode 2. A
// missing encoding mode counts as one that is not 2, so {2, {}} is expected to give 4.
TEST(Q8xSampleManagerSettings, ProtocolModeFromTraceAndEncodingMode)
{
    struct Case {
        std::optional<std::uint32_t> traceMode;
        std::optional<std::uint32_t> encodingMode;
        int protocolMode;
    };
    const Case cases[] = {
        {2, 2, 5}, {2, 0, 4}, {2, 3, 4}, {4, 2, 7}, {4, 1, 6}, {3, 2, 2},
        {5, 2, 0}, {1, 2, 0}, {0, 0, 0}, {{}, 2, 0}, {2, {}, 4}, {{}, {}, 0},
    };
    for (const Case& c : cases) {
        ManagerSetup setup;
        // An empty optional leaves the property unset, which is a different case from setting it
        // to 0. A new setup for each row keeps one row's properties out of the next.
        if (c.traceMode) setup.config_.SetTraceProperty("Trace Mode", Number(*c.traceMode));
        if (c.encodingMode) setup.config_.SetTraceProperty("Encoding Mode", Number(*c.encodingMode));
        setup.Configure();
        // The 99 in the failure message stands for a property that was not set; no row uses it as
        // a value.
        EXPECT_EQ(setup.manager_.ProtocolMode(), c.protocolMode)
            << c.traceMode.value_or(99) << "/" << c.encodingMode.value_or(99);
    }
}

// Without properties the manager reports 1024 and 0. With them, the values have to arrive in the
// stages that Start creates, not just in the manager's own getters. Trace mode 2 without an
// encoding mode is why the decoder is expected to have protocol mode 4.
TEST(Q8xSampleManagerSettings, SyncFrequencyAndEventGeneratorsReachTheStages)
{
    ManagerSetup defaults;
    defaults.Configure();
    EXPECT_EQ(defaults.manager_.SyncFrequency(), 1024u);
    EXPECT_EQ(defaults.manager_.EventGeneratorCount(), 0u);

    ManagerSetup setup;
    setup.config_.SetTraceProperty("Sync Frequency", Number(256));
    setup.config_.SetTraceProperty("Number of XEG", Number(3));
    setup.config_.SetTraceProperty("Trace Mode", Number(2));
    setup.Configure();
    ASSERT_TRUE(setup.manager_.Start(false));
    // Ends the test before the pointer is used below; after a failed Start the unpacker is null.
    ASSERT_NE(setup.manager_.Unpacker(), nullptr);
    EXPECT_EQ(setup.manager_.Unpacker()->SyncFrequency(), 256u);
    EXPECT_EQ(setup.manager_.TraceDecoder()->EventGenerators(), 3);
    EXPECT_EQ(setup.manager_.TraceDecoder()->ProtocolMode(), 4);
    setup.manager_.Stop();
}

// The ID text is read as hexadecimal: "1a" becomes 26. Only the first number counts in "1a 2b",
// and text that is no number, or no entry at all, gives 0. Comparing the whole call list also
// checks that set-up calls the source exactly once.
TEST(Q8xSampleManagerSettings, DataSourceGetsEightBitsAndTheTraceId)
{
    struct Case {
        const char* atbId;  // null: no entry for the CPU
        const char* init;
    };
    for (const Case& c : {Case{"1a", "Init 8 26"}, Case{"zz", "Init 8 0"}, Case{"1a 2b", "Init 8 26"},
                          Case{nullptr, "Init 8 0"}}) {
        ManagerSetup setup;
        // The device name has to equal the CPU name that Configure assigns, or the lookup would
        // find no entry and the ID would be 0.
        if (c.atbId != nullptr) setup.lookup_.AddDevice("Q8x_0").SetCharacteristic("DEV_CHAR_ATB_ID", c.atbId);
        setup.Configure();
        EXPECT_EQ(setup.source_.Calls(), std::vector<std::string>{c.init}) << (c.atbId ? c.atbId : "none");
    }
}

// The image's byte order takes precedence over the property of the same name. If the decorator
// passed the request on, the 5 stored in the configuration manager would come back; for an image
// byte order of 0 it answers 1.
TEST(Q8xSampleManagerSettings, ByteOrderOfTheImageReachesTheDecorator)
{
    ManagerSetup setup;
    setup.image_.SetEndianness(0);
    setup.config_.SetTraceProperty("TargetEndianity", Number(5));
    setup.Configure();
    TracePropertyValue value;
    // ConfigManager() returns a pointer to const, and the cast is what allows GetProperty to be
    // called through it.
    ASSERT_TRUE(const_cast<DCMWithEndianDecorator*>(setup.manager_.ConfigManager())->GetProperty("TargetEndianity",
                                                                                                   value));
    EXPECT_EQ(value.number, 1u);
}

// The parameter can be asked for before Init, on a manager without source or CPU.
TEST(Q8xSampleManager, DecoderTypeSixOnlyForItsExactName)
{
    Q8xSampleManager manager;
    TracePropertyValue value;
    ASSERT_TRUE(manager.GetParameter("Decoder_Type", value));
    EXPECT_EQ(value.kind, 2u);
    EXPECT_EQ(value.number, 6u);
    EXPECT_EQ(value.text, "Decoder_Type");
    // The same value object is passed again on purpose: a name that differs only in case must fail
    // and also replace the earlier result with kind 0 and "NONE".
    EXPECT_FALSE(manager.GetParameter("decoder_type", value));
    EXPECT_EQ(value.kind, 0u);
    EXPECT_EQ(value.text, "NONE");
}

TEST(Q8xSampleManager, MissingSourceCpuOrManagerIsCorruptDataAfterALogLine)
{
    // The capture is in place before the first failing call. Four failures with two lines each
    // make up the 8 lines expected at the end.
    const DecoderTesting::TraceLogCapture log;
    ScriptedDataSource source;
    CpuInfo cpu;
    MapConfigManager config;
    Q8xSampleManager noSource;
    EXPECT_EQ(ErrorCodeOf([&] { noSource.Init(nullptr, nullptr, nullptr, nullptr, nullptr, &cpu, 0); }), 25);
    Q8xSampleManager noCpu;
    EXPECT_EQ(ErrorCodeOf([&] { noCpu.Init(nullptr, nullptr, &source, nullptr, nullptr, nullptr, 0); }), 25);
    // A valid configuration manager is refused here because Init got no CPU, so the error comes
    // from the earlier step and not from this argument.
    EXPECT_EQ(ErrorCodeOf([&] { noCpu.SetDeviceConfigManager(&config); }), 25);
    Q8xSampleManager noManager;
    noManager.Init(nullptr, nullptr, &source, nullptr, nullptr, &cpu, 0);
    // The opposite case: Init succeeded, and the null argument alone causes the error.
    EXPECT_EQ(ErrorCodeOf([&] { noManager.SetDeviceConfigManager(nullptr); }), 25);
    // An error line, then the error's own record, for each.
    EXPECT_GE(log.Lines().size(), 8u);
}

// Records of one read as the data sources write them.
std::vector<std::uint8_t> ReadOf(std::uint32_t position, const std::vector<std::uint8_t>& bytes, bool endOfData)
{
    StpRecordWriter records;
    records.Position(position).Data(bytes);
    // End makes this the last read of the trace, after which the feeding test finds the pipeline
    // no longer running. More leaves the trace open for a further read.
    if (endOfData) {
        records.End();
    } else {
        records.More();
    }
    return records.buffer();
}

// The trace is cut at byte 1024 and fed as two reads, the second with position 1024 so that it
// continues the first. The counts are checked straight after each Feed, without waiting, because
// Feed returns only once the page's samples are in the array.
TEST(Q8xSampleManagerFeeding, EachPagesSamplesAreInTheArrayWhenFeedReturns)
{
    ManagerSetup setup;
    setup.Configure();
    const std::vector<std::uint8_t> trace = q8xtesting::LoopTrace(2048, 8);
    ASSERT_TRUE(setup.manager_.Start(true));
    const std::vector<std::uint8_t> first(trace.begin(), trace.begin() + 1024);
    const std::vector<std::uint8_t> rest(trace.begin() + 1024, trace.end());
    std::vector<std::uint8_t> read = ReadOf(0, first, false);
    setup.manager_.Feed(read.data(), static_cast<std::uint32_t>(read.size()));
    // A reference to the manager's own array, so the samples of the second Feed show up through it
    // too. Nothing is handed out with Advance here, and index 0 stays the first sample.
    const q8x::SampleArray_t& samples = setup.manager_.Samples();
    // Also guards the accesses below: index 0 has to hold the start mark and index 1 the first
    // decoded sample.
    ASSERT_GT(samples.Count(), 10u);
    EXPECT_EQ(samples.At(0).traceStatus, kStatusStartOfTrace);
    EXPECT_EQ(samples.At(1).programAddress, q8xtesting::kLoopStart);
    const std::uint64_t afterFirst = samples.Count();

    read = ReadOf(1024, rest, true);
    setup.manager_.Feed(read.data(), static_cast<std::uint32_t>(read.size()));
    EXPECT_FALSE(setup.manager_.PipelineRunning());
    ASSERT_GT(samples.Count(), afterFirst);
    const q8x::Sample_t& last = samples.At(samples.Count() - 1);
    // The end of the data adds a closing mark after the decoded samples. Like other marks it has
    // position 0, not the position of the last page.
    EXPECT_EQ(last.traceStatus, kStatusEndOfTrace);
    EXPECT_EQ(last.position.sampleNumber, 0u);
}

TEST(Q8xSampleManagerLifecycle, NoProgramDataSourceNoPipeline)
{
    // Covers set-up, the refused Start and the Feed after it, which together may log one line
    // only.
    const DecoderTesting::TraceLogCapture log;
    ManagerSetup setup;
    setup.Configure(false);
    EXPECT_FALSE(setup.manager_.Start(true));
    EXPECT_FALSE(setup.manager_.PipelineRunning());
    EXPECT_EQ(setup.manager_.Unpacker(), nullptr);
    // A page fed now is not sent: nothing would acknowledge it.
    const std::vector<std::uint8_t> read = ReadOf(0, {1, 2, 3}, false);
    setup.manager_.Feed(read.data(), static_cast<std::uint32_t>(read.size()));
    EXPECT_EQ(log.Lines().size(), 1u);
}

// Start's argument alternates, and every third round feeds a page. The fed rounds 0, 3, 6 up to 18
// include both values of the argument; the other rounds stop a pipeline that was given nothing.
TEST(Q8xSampleManagerLifecycle, StopAndStartAgainAndAgain)
{
    ManagerSetup setup;
    setup.Configure();
    const auto began = std::chrono::steady_clock::now();
    const std::vector<std::uint8_t> read = ReadOf(0, q8xtesting::LoopTrace(512, 4), false);
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(setup.manager_.Start(round % 2 == 0));
        if (round % 3 == 0) {
            setup.manager_.Feed(read.data(), static_cast<std::uint32_t>(read.size()));
            EXPECT_GT(setup.manager_.Samples().Count(), 1u);
        }
        setup.manager_.Stop();
        EXPECT_FALSE(setup.manager_.PipelineRunning());
    }
    // Checked after all 20 rounds, so it catches stops that take about a second each on average,
    // such as a thread that is only left behind after a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
}

TEST(Q8xSampleManagerLifecycle, DestroyedWhileDecoding)
{
    const auto began = std::chrono::steady_clock::now();
    const std::vector<std::uint8_t> trace = q8xtesting::LoopTrace(4096, 8);
    for (int round = 0; round < 5; ++round) {
        ManagerSetup setup;
        setup.Configure();
        ASSERT_TRUE(setup.manager_.Start(true));
        // Rounds 1 and 3 have decoded a page when the manager is destroyed; rounds 0, 2 and 4
        // destroy it straight after Start. Stop is not called in either case.
        if (round % 2 == 1) {
            const std::vector<std::uint8_t> read = ReadOf(0, trace, false);
            setup.manager_.Feed(read.data(), static_cast<std::uint32_t>(read.size()));
        }
        // The destructor stops the running pipeline, Start page in flight or not.
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
}

// A program image that takes its time over every read.
class SlowImage : public ByteMapProgramSource {
public:
    bool ReadProgramMemory(uint64_t address, uint32_t byteCount, uint32_t a, uint32_t b, uint32_t* status,
                           uint64_t* loadAddress, uint32_t* bytesRead, uint8_t* buffer) override
    {
        // The delay passes on the wall clock but uses no CPU time, which is the difference the
        // waiting test measures. The result is still the one of the mapped image.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return ByteMapProgramSource::ReadProgramMemory(address, byteCount, a, b, status, loadAddress, bytesRead,
                                                       buffer);
    }
};

// Counts the calling thread only, so work done on the pipeline's threads does not show. Both
// readings of a difference must be taken on the same thread. A time of 1 s and 500000000 ns gives
// 1.5.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Repeats the steps of Configure by hand, because Configure would pass the setup's own fast image
// instead of the slow one.
TEST(Q8xSampleManagerLifecycle, WaitingForAPageCostsTheHostThreadNoTime)
{
    ManagerSetup setup;
    SlowImage image;
    image.Map(q8xtesting::kLoopStart, q8xtesting::LoopProgramBytes());
    setup.cpu_.cpuName = "Q8x_0";
    setup.manager_.SetProgramData(nullptr, &image);
    setup.manager_.Init(nullptr, nullptr, &setup.source_, nullptr, nullptr, &setup.cpu_, 0);
    setup.manager_.SetDeviceConfigManager(&setup.config_);
    ASSERT_TRUE(setup.manager_.Start(true));
    const std::vector<std::uint8_t> read = ReadOf(0, q8xtesting::LoopTrace(1, 1), false);
    // The CPU clock is read before the wall clock here and after it below, so the CPU interval
    // encloses the whole wait and cannot miss any of it.
    const double cpuBefore = ThreadCpuSeconds();
    const auto began = std::chrono::steady_clock::now();
    setup.manager_.Feed(read.data(), static_cast<std::uint32_t>(read.size()));
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - began;
    const double cpuUsed = ThreadCpuSeconds() - cpuBefore;
    // Shows that Feed really had to wait, for at least two of the 100 ms reads; without a real
    // wait the next check would say little.
    EXPECT_GE(waited.count(), 0.2);
    // A wait of 0.3 s allows less than 0.03 s of CPU time. A loop polling for the page would use
    // nearly the whole wait and fail.
    EXPECT_LT(cpuUsed, waited.count() / 10) << "waited " << waited.count() << " s";
    // Needed before the end of the scope: image is declared after setup and so is destroyed first,
    // while the manager still has its address.
    setup.manager_.Stop();
}

}  // namespace
