// The trace application and the service's channel-event handler against the
// PipeFactory double (loaded by full path, as the engine loads the
// installation's): the channel-event table, the configuration text, the
// handler's lock, the process-wide set-up, the instance table, the receiver
// names, the clock, the columns, the reads and ReleaseAll.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "trace_app.h"
#include "web_lumen_tools_notification.h"
#include "web_scope_event_handler.h"

namespace {

using ConfigManagerTesting::PipeFactoryDouble;
using ConfigManagerTesting::TraceLogCapture;

// The macro is a string literal joined to the slash, so the folder handed to TraceInit is a full
// path that ends in a separator.
const std::string kFolder = QX_PIPE_FACTORY_DOUBLE_DIR "/";
constexpr const char* kCpu = "vell2/Armv8a_0";

struct RecordingSink : WebLumenToolsNotificationIF {
    // Table sizes play no part in these tests; the override is there only because the interface
    // asks for it.
    void OnTraceTableSize(unsigned, unsigned, bool, unsigned) override {}
    void OnTargetEvent(const std::string& target, const std::string& name, const std::string& text) override
    {
        // Joined into one string so that a test can compare target, name and text, and the order
        // of events, in a single check.
        events.push_back(target + " " + name + " " + text);
    }
    std::vector<std::string> events;
};

// Looks for part of a line, for trace log messages that carry other text around the part of
// interest. LogHas below wants the whole line instead and is used for the double's call log.
bool Contains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

bool LogHas(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

class TraceAppTest : public testing::Test {
protected:
    void SetUp() override
    {
        ConfigManagerTesting::TestProfile();
        // The set-up is process-wide, while the sink belongs to this one test. A failed ASSERT in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(CTraceApp::TraceInit(kFolder, &sink));
    }
    // Runs before the members are destroyed, so the instances and the factory are given back while
    // the double and the sink still exist.
    void TearDown() override { ReleaseEverything(); }

    // Every instance and the factory given back, then the double reset: a
    // reset deletes the factory the trace application would still hold.
    static void ReleaseEverything()
    {
        // The slots are emptied first because ReleaseAll alone keeps instances that have a
        // finished decoder, as ReleaseAllKeepsCompletedInstances shows. Slots that were never used
        // are passed too.
        for (int handle = 0; handle < CTraceApp::kInstanceSlots; ++handle) {
            CTraceApp::DestroyInstance(handle);
        }
        CTraceApp::ReleaseAll();
    }
    // Lets one test run several set-ups in turn. CPUs, receivers and settings have to be given to
    // the double again afterwards.
    void Fresh() const
    {
        ReleaseEverything();
        pipe.Reset();
    }

    // An instance with the live decoder of kCpu, traced by receiver "ETB".
    std::shared_ptr<CTraceApp> LiveInstance(const std::string& outFile = "")
    {
        // CPU and receiver have to be known to the double before FillCPUInfoFromChannelServer
        // looks them up, and that call has to come before CreateDecoder.
        pipe.AddCpu(kCpu, outFile);
        pipe.AddReceiver("ETB");
        const std::shared_ptr<CTraceApp> app = CTraceApp::GetInstance(CTraceApp::CreateInstance());
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(app->FillCPUInfoFromChannelServer(kCpu));
        // An empty string means success; anything else is the text of the error.
        EXPECT_EQ(app->CreateDecoder(kCpu), "");
        return app;
    }

    PipeFactoryDouble pipe;
    RecordingSink sink;
};

TEST(WebScopeEventHandlerTest, ChannelCodesAndTheConfigurationText)
{
    ConfigManagerTesting::TestProfile();
    RecordingSink sink;
    WebScopeEventHandler handler(&sink);
    const std::vector<std::pair<int, const char*>> named = {
        {6, "traceChannelRecording"},          {7, "traceChannelReading"},
        {8, "traceChannelStoppedFull"},        {9, "traceChannelStoppedTrigger"},
        {10, "traceChannelStoppedError"},      {11, "traceChannelStoppedUserRequest"},
        {17, "traceChannelStoppedTraceTrigger"}};
    std::vector<std::string> expected;
    const TraceLogCapture log;
    // Runs past both ends of the named codes and through the gap from 12 to 16, so codes without a
    // name are shown to send nothing.
    for (int code = 0; code <= 20; ++code) {
        EvxTrace::channel_status_t status;
        status.code = code;
        status.text = "status " + std::to_string(code);
        handler.OnChannelEvent(kCpu, status);
        // Builds the expected events in calling order: code 6 adds "vell2/Armv8a_0
        // traceChannelRecording status 6", while code 12 adds nothing.
        for (const auto& entry : named) {
            if (entry.first == code) {
                expected.push_back(std::string(kCpu) + " " + entry.second + " " + status.text);
            }
        }
    }
    EXPECT_EQ(sink.events, expected);
    // Code 12 has no name and sends no event, yet its arrival is still logged.
    EXPECT_TRUE(Contains(log.Messages(), "M CTRACE: Entering OnChannelEvent() for CPU 'vell2/Armv8a_0': status 12"));

    // Starts with a text of its own so that a call that did not write to it would be noticed.
    std::string path = "left";
    handler.RequestFile("a/settings.txt", 0, path);
    EXPECT_EQ(path, "a/settings.txt");
    handler.OnConfigText("", 1, path);
    EXPECT_EQ(path, "");
    EXPECT_EQ(handler.ConfigText(), "");

    // Operation lines only at level 3: the profile's level is 1.
    handler.OnTraceOperationStart(kCpu, 4, "upload");
    EXPECT_FALSE(Contains(log.Messages(), "OnTraceOperationStart"));
    // Without a sink, even code 6, which otherwise sends an event, has to be dropped quietly. The
    // check is that the call returns.
    WebScopeEventHandler quiet(nullptr);
    EvxTrace::channel_status_t recording;
    recording.code = 6;
    quiet.OnChannelEvent(kCpu, recording);
}

TEST(WebScopeEventHandlerTest, AnUnlockByAnotherThreadFailsAndKeepsTheLock)
{
    ConfigManagerTesting::TestProfile();
    RecordingSink sink;
    WebScopeEventHandler handler(&sink);
    const TraceLogCapture log;
    handler.Lock();
    // Joined at once, so the refused unlock is over and logged before the next line looks for it.
    // The lock still belongs to the main thread.
    std::thread([&] { handler.Unlock(); }).join();
    EXPECT_TRUE(Contains(log.Messages(), "FAILED to remove lock owned by thread"));
    // Atomic because the main thread reads it while the other thread may be writing it.
    std::atomic<bool> entered{false};
    std::thread other([&] {
        handler.Lock();
        entered = true;
        handler.Unlock();
    });
    // Gives the other thread time to get past a lock that was wrongly let go. While the lock
    // holds, the thread waits in Lock and the flag stays false, however long this takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    handler.Unlock();
    // After the join the other thread has finished, so the flag has its final value.
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST_F(TraceAppTest, ChannelEventsReachTheEngineThroughTheChannelServer)
{
    ASSERT_NE(CTraceApp::getChannelServer(), nullptr);
    pipe.QueueChannelEvent(kCpu, 9);
    pipe.QueueChannelEvent(kCpu, 12);
    // The events are delivered separately from the queueing, so the sink may be read only after
    // this wait. Code 12 is queued last and must have added nothing by then.
    ASSERT_TRUE(pipe.WaitForDeliveries());
    EXPECT_EQ(sink.events, (std::vector<std::string>{std::string(kCpu) + " traceChannelStoppedTrigger Stopped Trigger"}));
}

TEST_F(TraceAppTest, SlotsFromZeroTheFirstFreeOneAndTraceInitAgain)
{
    EXPECT_EQ(CTraceApp::CreateInstance(), 0);
    EXPECT_EQ(CTraceApp::CreateInstance(), 1);
    EXPECT_EQ(CTraceApp::CreateInstance(), 2);
    // Leaves a gap below slot 2, which is still in use. The next CreateInstance has to fill the
    // gap and return 1, not 3.
    CTraceApp::DestroyInstance(1);
    EXPECT_EQ(CTraceApp::GetInstance(1), nullptr);
    EXPECT_EQ(CTraceApp::CreateInstance(), 1);
    // A second set-up keeps the library and the table.
    ASSERT_TRUE(CTraceApp::TraceInit(kFolder, &sink));
    EXPECT_NE(CTraceApp::GetInstance(2), nullptr);
    for (int i = 3; i < CTraceApp::kInstanceSlots; ++i) {
        ASSERT_EQ(CTraceApp::CreateInstance(), i);
    }
    // A full table is reported by -1, not by an exception.
    EXPECT_EQ(CTraceApp::CreateInstance(), -1);
    // An instance outlives its slot while held.
    const std::shared_ptr<CTraceApp> held = CTraceApp::GetInstance(5);
    // Clears the table's reference only. The object lives on through held, and its slot number is
    // free for a new instance all the same.
    CTraceApp::DestroyInstance(5);
    EXPECT_NE(held, nullptr);
    EXPECT_EQ(CTraceApp::CreateInstance(), 5);
}

TEST_F(TraceAppTest, ReceiverNamesMatchExactly)
{
    pipe.AddCpu(kCpu, "");
    pipe.AddReceiver("DSTREAM-ST");
    pipe.AddReceiver("ETB");
    // Made directly and not through CreateInstance, so it takes up no slot and Fresh does not
    // destroy it.
    CTraceApp app;
    std::string receiver;
    EXPECT_TRUE(app.GetReceiverName(kCpu, receiver));
    EXPECT_EQ(receiver, "DSTREAM-ST");
    // One name is shorter than kCpu and the other has one more character, so neither a prefix nor
    // a longer match may count.
    EXPECT_FALSE(app.GetReceiverName("vell2/Armv8a", receiver));
    EXPECT_FALSE(app.GetReceiverName("vell2/Armv8a_01", receiver));
    // The argument is overwritten even when nothing matches: it now holds the last receiver added.
    // Callers have to go by the return value, not by the text.
    EXPECT_EQ(receiver, "ETB");

    Fresh();
    pipe.AddCpu(kCpu, "");
    // A CPU that no receiver traces is not an error: the call succeeds and the name becomes
    // "None".
    ASSERT_TRUE(app.FillCPUInfoFromChannelServer(kCpu));
    EXPECT_EQ(app.m_receiverName, "None");
    EXPECT_STREQ(app.m_cpuInfo->name, kCpu);
}

TEST_F(TraceAppTest, ALiveDecoderWithAndWithoutProgramFile)
{
    const std::shared_ptr<CTraceApp> without = LiveInstance();
    EXPECT_TRUE(without->m_decoderReady);
    const std::vector<std::string> calls = pipe.CallLog();
    // The empty output file of the CPU reaches the decoder as a null pointer, not as an empty
    // string.
    EXPECT_TRUE(LogHas(calls, "CreateDecoder vell2/Armv8a_0 ETB null"));
    EXPECT_TRUE(LogHas(calls, "SetDeviceConfigEvents"));
    EXPECT_TRUE(LogHas(calls, "LoadConfigurationLive"));
    EXPECT_EQ(without->StartRecording(), "");
    EXPECT_EQ(without->StopRecording(), "");
    // Asks for the log again, since calls is a copy taken before the recording started.
    EXPECT_TRUE(LogHas(pipe.CallLog(), "StartRecording vell2/Armv8a_0 0"));
    EXPECT_TRUE(LogHas(pipe.CallLog(), "StopRecording vell2/Armv8a_0"));

    pipe.SetThrowing("StartRecording");
    EXPECT_EQ(without->StartRecording(), "StartRecording failed");
    // With false the double's exception yields no text of its own, so the fixed "Unexpected
    // exception" is returned. In both cases the exception stays inside the call.
    pipe.SetThrowing("StopRecording", false);
    EXPECT_EQ(without->StopRecording(), "Unexpected exception");

    Fresh();
    const std::shared_ptr<CTraceApp> with = LiveInstance("/tmp/loop.out");
    EXPECT_TRUE(LogHas(pipe.CallLog(), "CreateDecoder vell2/Armv8a_0 ETB /tmp/loop.out"));

    // A failing look-up ends the decoder again, not ready.
    Fresh();
    pipe.AddCpu(kCpu, "");
    // The look-up comes after the decoder is made, so CreateDecoder has to undo its own work: the
    // log shows DestroyDecoder and no decoder remains.
    pipe.SetThrowing("LookupDeviceConfigManager");
    CTraceApp app;
    ASSERT_TRUE(app.FillCPUInfoFromChannelServer(kCpu));
    EXPECT_EQ(app.CreateDecoder(kCpu), "LookupDeviceConfigManager failed");
    EXPECT_FALSE(app.m_decoderReady);
    EXPECT_FALSE(app.HasDecoder());
    EXPECT_TRUE(LogHas(pipe.CallLog(), "DestroyDecoder"));
}

TEST_F(TraceAppTest, TheClockByTraceKindAndValueKind)
{
    struct Case {
        int traceKind;
        const char* key;
        std::uint32_t valueKind;
        const char* text;
        std::uint32_t number;
        bool nullManager;
        double clock;
    };
    // The trace kind decides which key is read: 1 takes "STM_RIVO_target_clock_hz" and 2 takes
    // "Timing Clock Frequency". Value kind 2 uses the number and 6 parses the text, "2.5e7" giving
    // 25000000. A wrong key, value kind 5, trace kind 0 or a null manager leaves 0.
    const Case cases[] = {
        {1, "STM_RIVO_target_clock_hz", 2, "", 150000000, false, 150000000.0},
        {2, "Timing Clock Frequency", 6, "2.5e7", 0, false, 25000000.0},
        {2, "Timing Clock Frequency", 5, "", 1, false, 0.0},
        {1, "Timing Clock Frequency", 2, "", 7, false, 0.0},
        {0, "STM_RIVO_target_clock_hz", 2, "", 9, false, 0.0},
        {1, "STM_RIVO_target_clock_hz", 2, "", 9, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " kind " + std::to_string(c.traceKind));
        Fresh();
        // Everything is set before LiveInstance, because the clock is read while the decoder is
        // being created.
        pipe.SetTraceKind(kCpu, c.traceKind);
        pipe.SetConfigValue(c.key, c.valueKind, c.text, c.number);
        pipe.SetNullConfigManager(c.nullManager);
        const std::shared_ptr<CTraceApp> app = LiveInstance();
        EXPECT_DOUBLE_EQ(app->m_clockFrequency, c.clock);
        // A clock that cannot be found is no failure; the decoder is ready in every row.
        EXPECT_TRUE(app->m_decoderReady);
    }
}

TEST_F(TraceAppTest, ColumnsTheirOffsetsSizesFlagsAndTimeStamp)
{
    pipe.AddColumn("Address", 1, 32, false);
    pipe.AddColumn("Text", 2, 0, true);
    pipe.AddColumn("Cycles", 59, 64, false);
    pipe.AddColumn("Flag", 3, 1, false);
    pipe.AddColumn("Stamp", 81, 40, false);
    // Four more columns make nine, one more than the valid bits of a single byte can cover.
    for (int i = 0; i < 4; ++i) {
        pipe.AddColumn(("c" + std::to_string(i)).c_str(), 4, 16, false);
    }
    const std::shared_ptr<CTraceApp> app = LiveInstance();
    // SetupColumns writes through bare pointers, so the count has to match the nine elements of
    // each buffer before it is called.
    ASSERT_EQ(app->DecoderColumnCount(), 9u);
    std::vector<std::string> names;
    std::vector<int> sizes(9);
    std::vector<std::uint8_t> texts(9);
    std::vector<std::uint32_t> offsets(9);
    std::vector<int> kinds(9);
    ASSERT_TRUE(app->SetupColumns(names, sizes.data(), texts.data(), offsets.data(), kinds.data()));
    EXPECT_EQ(names, (std::vector<std::string>{"Address", "Text", "Cycles", "Flag", "Stamp", "c0", "c1", "c2", "c3"}));
    // Bits are rounded up to 1, 2, 4 or 8 bytes, so 40 bits take 8, and a text column takes 6.
    // Each offset is the sum of the sizes before it: 0, 4, 4 + 6 = 10, 10 + 8 = 18, up to 33 + 2 =
    // 35 in total.
    EXPECT_EQ(sizes, (std::vector<int>{4, 6, 8, 1, 8, 2, 2, 2, 2}));
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0, 4, 10, 18, 19, 27, 29, 31, 33}));
    EXPECT_EQ(texts, (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(kinds[2], 59);
    EXPECT_EQ(app->m_totalColumnBytes, 35u);
    // The later 8-byte time-stamp kind wins.
    EXPECT_EQ(app->m_timeStampColumn, 4u);
    EXPECT_EQ(app->m_columns[1].bitSize, 48u);
    EXPECT_EQ(app->m_columns[3].valueMask, 1u);
    // A full 64-bit column needs all bits set; shifting a 64-bit one by 64 to get there would be
    // undefined in C++.
    EXPECT_EQ(app->m_columns[2].valueMask, ~std::uint64_t{0});
    // Column 8 is the first in the second valid byte, with bit 1, while column 7 has the top bit,
    // 0x80, of the first.
    EXPECT_EQ(app->m_columns[8].validByte, 1u);
    EXPECT_EQ(app->m_columns[8].validBit, 1u);
    EXPECT_EQ(app->m_columns[7].validBit, 0x80u);
    EXPECT_EQ(app->m_columns[0].sizeText, "Size = 4");
}

TEST_F(TraceAppTest, ReadsTheirBuffersAndAThrowingSeekRead)
{
    pipe.AddColumn("Index", 1, 32, false);
    pipe.AddColumn("Text", 2, 0, true);
    const std::shared_ptr<CTraceApp> app = LiveInstance();
    std::vector<std::string> names;
    int sizes[2];
    std::uint8_t texts[2];
    std::uint32_t offsets[2];
    int kinds[2];
    app->SetupColumns(names, sizes, texts, offsets, kinds);
    // Each line is a row and "|" separates its columns. The second row leaves out column 1 and
    // gives its index in hexadecimal.
    pipe.SetRows("0=7|1=first\n0=0x10\n");
    // A row takes 4 + 6 = 10 bytes and there is room for four. Two columns need one valid byte per
    // row.
    std::vector<std::uint8_t> data(10 * 4);
    std::vector<std::uint8_t> valid(4);
    std::vector<Qx::Kel::Trace::TracePosition> positions(4);
    const Qx::Kel::Trace::TracePosition start{};

    // A null position buffer is refused before the decoder is asked, so the double counts no
    // SeekRead.
    EXPECT_EQ(app->DecodeTraceData(0, 0, start, 4, data.data(), valid.data(), nullptr), 0u);
    EXPECT_EQ(pipe.SeekReads(), 0);

    ASSERT_EQ(app->DecodeTraceData(0, 0, start, 4, data.data(), valid.data(), positions.data()), 2u);
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(data[10], 0x10);
    // 3 is bits 0 and 1, both columns present; the second row has no text and so only bit 0.
    EXPECT_EQ(valid[0], 3);
    EXPECT_EQ(valid[1], 1);
    EXPECT_EQ(app->GetStrings(), "first");
    EXPECT_EQ(app->DecodeTraceData(3, 0, start, 4, data.data(), valid.data(), positions.data()), 0u);

    for (int kind : {0, 1}) {
        const TraceLogCapture log;
        // Aims at the very next SeekRead by counting those already made. Kind 0 fails with a text
        // that is logged, kind 1 without one.
        pipe.FailSeekRead(pipe.SeekReads() + 1, kind);
        EXPECT_EQ(app->DecodeTraceData(0, 0, start, 4, data.data(), valid.data(), positions.data()), 0u);
        const std::vector<std::string> lines = log.Messages();
        EXPECT_TRUE(Contains(lines, kind == 0 ? "SeekRead error: the double's seek-read failed" : "Error: SeekRead failed"));
        // The closing lines are logged after a failure as well, so the exception must not skip the
        // end of the call.
        EXPECT_TRUE(Contains(lines, ": Returned from SeekRead()."));
        EXPECT_TRUE(Contains(lines, ": DecodeTraceData(): Done."));
    }

    CTraceApp empty;
    EXPECT_EQ(empty.DecodeTraceData(0, 0, start, 4, data.data(), valid.data(), positions.data()), 0u);
}

TEST_F(TraceAppTest, ReleaseAllKeepsCompletedInstances)
{
    pipe.AddCpu(kCpu, "");
    const int done = CTraceApp::CreateInstance();
    const std::shared_ptr<CTraceApp> app = CTraceApp::GetInstance(done);
    ASSERT_TRUE(app->FillCPUInfoFromChannelServer(kCpu));
    ASSERT_EQ(app->CreateDecoder(kCpu), "");
    const int unfinished = CTraceApp::CreateInstance();
    // Makes sure a channel server is there, so that the zero users below show a real release.
    ASSERT_NE(CTraceApp::getChannelServer(), nullptr);
    CTraceApp::ReleaseAll();
    EXPECT_EQ(CTraceApp::GetInstance(done), app);
    EXPECT_EQ(CTraceApp::GetInstance(unfinished), nullptr);
    EXPECT_EQ(pipe.ServerUsers(), 0);
    // The factory goes although a finished instance stays. TearDown then destroys that instance
    // and calls ReleaseAll once more, so both have to work after the factory is gone.
    EXPECT_FALSE(pipe.FactoryAlive());
}

TEST_F(TraceAppTest, StandAloneWithoutAChannelServer)
{
    // Takes effect although TraceInit has already run, since the channel server is created only
    // when first needed.
    pipe.SetThrowing("CreateChannelServer");
    const TraceLogCapture log;
    CTraceApp app;
    EXPECT_FALSE(app.FillCPUInfoFromChannelServer(kCpu));
    const std::vector<std::string> lines = log.Messages();
    EXPECT_TRUE(Contains(lines, "Operating in stand-alone mode."));
    EXPECT_TRUE(Contains(lines, ": Channel Server does not exist!"));
}

}  // namespace
