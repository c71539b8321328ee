// A capture channel's recording run on the probe stand-in in-process: the
// start and its refusals, the registers the start sequence programs, the
// runs to their end (the stops, the faults, the upload into <file>.bin),
// the collection thread's end, and the status polled during an upload.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "calibration_fixture.h"
#include "capture_failure.h"
#include "capture_run_fixture.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::CaptureBytes;
using CaptureTesting::ChannelUnderTest;
using CaptureTesting::CollectionEnds;
using CaptureTesting::ExpectFailure;
using CaptureTesting::Requests;
using CaptureTesting::StatusOf;
using Lines = std::vector<std::string>;

class CaptureRunTest : public CaptureTesting::CalibrationTest {
protected:
    // An open channel of a clock and a data line, ready to record as after
    // a calibration.
    std::unique_ptr<ChannelUnderTest> ReadyChannel()
    {
        auto channel = OpenChannel(2);
        channel->channelState = 2;
        return channel;
    }

    // One recording of the bytes: started, stopped by the user, uploaded.
    void Record(ChannelUnderTest& channel, const std::string& bytes)
    {
        probe_.SetCaptureBytes(bytes, bytes.size());
        channel.start();
        channel.stop();
        ASSERT_TRUE(CollectionEnds(channel));
    }

    std::string Captured(const std::string& suffix = ".bin") const
    {
        return QxTesting::ReadFile(Base() + suffix);
    }

    // The log's lines that are the start sequence's steps and writes.
    static Lines StartSequence(const Lines& lines)
    {
        static const char* const kKept[] = {"closeChannel()", "openChannel(", "cancel()", "flush()", "start()",
                                            "write 1 0x0800811e", "write 1 0x08008050", "write 1 0x08008010",
                                            "write 1 0x08008040", "write 1 0x08008018"};
        Lines kept;
        for (const std::string& line : lines) {
            if (std::any_of(std::begin(kKept), std::end(kKept),
                            [&](const char* prefix) { return line.rfind(prefix, 0) == 0; })) {
                kept.push_back(line);
            }
        }
        return kept;
    }
};

// With archive 2 the run after the first after a calibration keeps the
// first capture as <file>.2.bin, the next one the second as <file>.1.bin;
// the first start after a calibration renames nothing.
TEST_F(CaptureRunTest, ArchiveKeepsTheEarlierCaptures)
{
    auto channel = ReadyChannel();
    channel->setProperty("archive", "2");
    QxTesting::WriteFile(Base() + ".bin", "before the calibration");
    Record(*channel, "first");
    EXPECT_FALSE(std::filesystem::exists(Base() + ".2.bin"));
    Record(*channel, "second");
    Record(*channel, "third");
    EXPECT_EQ(Captured(".2.bin"), "first");
    EXPECT_EQ(Captured(".1.bin"), "second");
    EXPECT_EQ(Captured(), "third");
    EXPECT_EQ(channel->Get("archive"), "0");
}

// Recording is refused before a calibration and while the previous run
// still uploads (its thread would be started again); while recording a
// start is ignored.
TEST_F(CaptureRunTest, StartIsRefusedOrIgnored)
{
    auto channel = OpenChannel(2);
    ExpectFailure([&] { channel->start(); }, Exception::eSEQUENCE,
                  "cannot start recording until calibration completed");
    channel->channelState = 2;
    // The upload holds on: the data server delivers nothing.
    probe_.SetSilentUpload(true);
    probe_.SetCaptureBytes("x", 40000);
    channel->silentPassLimit = 1000000;
    channel->start();
    std::size_t mark = Mark();
    channel->start();
    const Lines calls = Since(mark);
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                             [](const std::string& line) { return line.rfind("openChannel(", 0) == 0; }));
    EXPECT_EQ(StatusOf(*channel).state, 3);
    mark = Mark();
    channel->stop();
    ASSERT_TRUE(QxTesting::Eventually([&] { return !Requests(Since(mark)).empty(); }));
    ExpectFailure([&] { channel->start(); }, Exception::eSEQUENCE,
                  "cannot start recording while the previous capture is still uploading");
    channel->terminateThread();
    EXPECT_TRUE(StatusOf(*channel).collectionDone);
}

// A transmitter's trigger, seen by the status while recording, is passed on
// as a request that no state takes: the recording goes on.
TEST_F(CaptureRunTest, ATransmitterTriggerLeavesTheRecordingOn)
{
    auto channel = ReadyChannel();
    probe_.SetCaptureBytes("x", 20000);
    channel->start();
    transmitter_.triggered = true;
    const CaptureStatus status = StatusOf(*channel);
    EXPECT_EQ(status.state, 3);
    EXPECT_EQ(status.progress, 1.0);
    EXPECT_FALSE(status.hasError);
    channel->stop();
    ASSERT_TRUE(CollectionEnds(*channel));
    EXPECT_EQ(StatusOf(*channel).state, 6);
}

// The start sequence: the data channel opened anew, the clock and the STM
// decoder off, the errors cleared, the capture started, then the STM
// timeout, control and protocol and the clock line on. In stop mode with
// the initial settings the timeout is its most ticks with both enables and
// the control the most sync ticks with the decoder on.
TEST_F(CaptureRunTest, TheStartSequenceInStopMode)
{
    auto channel = ReadyChannel();
    probe_.SetRegister(1, 0x0800811E, 0x8405);
    // Fewer bytes than the buffer holds: the recording goes on until the end.
    probe_.SetCaptureBytes("x", 1000);
    const std::size_t mark = Mark();
    channel->start();
    EXPECT_EQ(StartSequence(Since(mark)),
              (Lines{"closeChannel()", "openChannel(4194304, 0)", "cancel()", "flush()",
                     "write 1 0x0800811e 0x00000405", "write 1 0x08008050 0x00000000",
                     "write 1 0x08008010 0x0000c000", "start()", "write 1 0x08008040 0x00003fe3",
                     "write 1 0x08008050 0x000000e1", "write 1 0x08008018 0x00000000",
                     "write 1 0x0800811e 0x00008405"}));
    EXPECT_TRUE(std::filesystem::exists(Base() + ".reg.txt"));
    channel->terminateThread();
    EXPECT_EQ(transmitter_.calls.back(), "program none 0");
}

// In wrap mode without a timeout period the timeout converts 2000 data
// words (0x36B ticks at 100 MHz: 87.5 MHz / 200 M words/s), and periodic
// syncs are on.
TEST_F(CaptureRunTest, TheStartSequenceInWrapMode)
{
    auto channel = ReadyChannel();
    channel->setProperty("rivoBufMode", "wrap");
    channel->applyFrequencyChange(100e6);
    probe_.SetCaptureBytes("x", 1000);
    const std::size_t mark = Mark();
    channel->start();
    const Lines sequence = StartSequence(Since(mark));
    ASSERT_EQ(sequence.size(), 12u);
    EXPECT_EQ(sequence[1], "openChannel(4194304, 1)");
    EXPECT_EQ(sequence[8], "write 1 0x08008040 0x00000363");
    EXPECT_EQ(sequence[9], "write 1 0x08008050 0x000000e9");
    channel->terminateThread();
}

// The protocol register: 2 for the target's export, 0 for "pti" and for a
// test capture, whose control also has bit 8.
TEST_F(CaptureRunTest, TheProtocolByChannelType)
{
    const struct {
        const char* type;
        bool testMode;
        const char* protocol;
        const char* control;
    } rows[] = {
        {"pti", false, "write 1 0x08008018 0x00000000", "write 1 0x08008050 0x000000e1"},
        {"tpiu", false, "write 1 0x08008018 0x00000002", "write 1 0x08008050 0x000000e1"},
        {"tpiulite", false, "write 1 0x08008018 0x00000002", "write 1 0x08008050 0x000000e1"},
        {"tpiu", true, "write 1 0x08008018 0x00000000", "write 1 0x08008050 0x000001e1"},
    };
    for (const auto& row : rows) {
        transmitter_.channelType = row.type;
        auto channel = OpenChannel(2);
        const std::size_t mark = Mark();
        channel->beginTransmission(262144, "stop", "f0", true, true, row.testMode);
        const Lines sequence = StartSequence(Since(mark));
        ASSERT_EQ(sequence.size(), 12u) << row.type;
        EXPECT_EQ(sequence[9], row.control) << row.type;
        EXPECT_EQ(sequence[10], row.protocol) << row.type;
    }
}

// Runs to their end, one a row: how the recording goes and stops, the final
// state and error text, what <file>.bin holds (null: not looked at), the
// upload's requests and whether what was outstanding was cancelled.
TEST_F(CaptureRunTest, RunsToTheirEnd)
{
    using Setup = std::function<void(RivoDataClientTesting::Controls&, ChannelUnderTest&)>;
    const auto none = [](RivoDataClientTesting::Controls&, ChannelUnderTest&) {};
    const auto bytes = [](uint64_t count) {
        return [count](RivoDataClientTesting::Controls& probe, ChannelUnderTest&) {
            probe.SetCaptureBytes(CaptureBytes(0, 251), count);
        };
    };
    const auto untilStopped = [](RivoDataClientTesting::Controls&, ChannelUnderTest& channel) {
        ASSERT_TRUE(QxTesting::Eventually([&] { return StatusOf(channel).state != 3; }));
    };
    const std::string lostData =
        "software error : data received from rivo before host storage was ready : 100 bytes of data lost";
    const struct {
        const char* what;
        Setup setup;
        Setup recording;  // after the start
        bool userStop;
        int32_t state;
        std::string errorText;
        std::optional<std::string> file;
        std::vector<uint32_t> requests;
        bool cancelled;
    } rows[] = {
        {"user stop with 40000 bytes ready", bytes(40000), none, true, 6, "", CaptureBytes(0, 40000),
         {32768, 7232}, false},
        {"the tail of fewer than 16384 bytes", bytes(10000), none, true, 6, "", CaptureBytes(0, 10000), {10000},
         false},
        {"the buffer full", 
         [](RivoDataClientTesting::Controls& probe, ChannelUnderTest& channel) {
             channel.setProperty("rivoBufSize", "262144");
             probe.SetCaptureBytes(CaptureBytes(0, 251), 300000);
         },
         untilStopped, false, 5, "", CaptureBytes(0, 262144), {262144}, false},
        {"onStatus(1) ignored",
         [](RivoDataClientTesting::Controls& probe, ChannelUnderTest&) {
             probe.SetCaptureBytes(CaptureBytes(0, 251), 20000);
             probe.Notify("status", false, "status", 1);
         },
         none, true, 6, "", CaptureBytes(0, 20000), {16384, 3616}, false},
        {"a data server message",
         [](RivoDataClientTesting::Controls& probe, ChannelUnderTest&) {
             probe.SetCaptureBytes("x", 20000);
             probe.Notify("status", false, "message", 7, "no link", "");
         },
         untilStopped, false, 4, "data server error (7) : no link", "", {}, true},
        {"data before a request",
         [](RivoDataClientTesting::Controls& probe, ChannelUnderTest&) {
             probe.SetCaptureBytes("x", 20000);
             probe.Notify("status", false, "data", 100);
         },
         untilStopped, false, 4, lostData, "", {}, true},
        {"a second error keeps the first text; a stop leaves state 4",
         [](RivoDataClientTesting::Controls& probe, ChannelUnderTest&) {
             probe.SetCaptureBytes("x", 20000);
             probe.Notify("status", false, "message", 3, "first", "second");
             probe.Notify("status", false, "data", 100);
         },
         untilStopped, true, 4, "data server error (3) : first : second", "", {}, true},
        {"the trigger file", bytes(20000),
         [this](RivoDataClientTesting::Controls&, ChannelUnderTest&) {
             QxTesting::WriteFile(Base() + ".trg.txt", "");
         },
         false, 6, "", CaptureBytes(0, 20000), {16384, 3616}, false},
        {"a receiver error", 
         [](RivoDataClientTesting::Controls& probe, ChannelUnderTest&) {
             probe.SetCaptureBytes("x", 20000);
             probe.SetRecordingErrors(0, 0x4000);
         },
         untilStopped, false, 4, "rivo receiver error 16384", "", {}, true},
        {"a capture file that cannot be opened",
         [this](RivoDataClientTesting::Controls& probe, ChannelUnderTest&) {
             probe.SetCaptureBytes("x", 20000);
             ::mkdir((Base() + ".bin").c_str(), 0700);
         },
         none, false, 4, "failed to open " + Base() + ".bin", std::nullopt, {}, false},
        {"a capture file that cannot be written",
         [this](RivoDataClientTesting::Controls& probe, ChannelUnderTest&) {
             probe.SetCaptureBytes(CaptureBytes(0, 251), 40000);
             std::filesystem::create_symlink("/dev/full", Base() + ".bin");
         },
         none, true, 4, "failed to write " + Base() + ".bin", std::nullopt, {32768}, true},
        {"a data server that delivers nothing",
         [](RivoDataClientTesting::Controls& probe, ChannelUnderTest& channel) {
             probe.SetCaptureBytes("x", 40000);
             probe.SetSilentUpload(true);
             channel.silentPassLimit = 5;
         },
         none, true, 4, "no data received from rivo", "", {32768}, true},
        {"a wrapped buffer",
         [](RivoDataClientTesting::Controls& probe, ChannelUnderTest& channel) {
             channel.setProperty("rivoBufMode", "wrap");
             channel.setProperty("rivoBufSize", "262144");
             probe.SetCaptureBytes(CaptureBytes(0, 251), 300000);
         },
         none, true, 6, "", CaptureBytes(300000 - 262144, 262144), {262144}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        probe_.Reset();
        auto channel = ReadyChannel();
        row.setup(probe_, *channel);
        const std::size_t mark = Mark();
        channel->start();
        row.recording(probe_, *channel);
        if (row.userStop) {
            channel->stop();
        }
        ASSERT_TRUE(CollectionEnds(*channel));
        const CaptureStatus status = StatusOf(*channel);
        EXPECT_EQ(status.state, row.state);
        EXPECT_EQ(status.hasError, !row.errorText.empty());
        EXPECT_EQ(status.errorText, row.errorText);
        if (row.file) {
            const std::string captured = Captured();
            EXPECT_EQ(captured.size(), row.file->size());
            EXPECT_TRUE(captured == *row.file);
            EXPECT_EQ(status.bytesWritten, row.file->size());
        }
        const Lines calls = Since(mark);
        EXPECT_EQ(Requests(calls), row.requests);
        const auto started = std::find(calls.begin(), calls.end(), "start()");
        EXPECT_EQ(std::find(started, calls.end(), "cancel()") != calls.end(), row.cancelled);
        EXPECT_EQ(channel->Get("rivoBufHasWrapped"), std::string(row.what) == "a wrapped buffer" ? "true" : "false");
        channel.reset();
        std::remove((Base() + ".bin").c_str());
        ::rmdir((Base() + ".bin").c_str());
    }
}

// Ending the thread: at once without one; applySettings ends a run's
// thread, and while the probe records it still refuses.
TEST_F(CaptureRunTest, TheThreadEndsWithoutStoppingTheProbe)
{
    auto channel = ReadyChannel();
    channel->terminateThread();
    EXPECT_FALSE(StatusOf(*channel).collectionDone);

    probe_.SetCaptureBytes("x", 40000);
    probe_.SetSilentUpload(true);
    channel->silentPassLimit = 1000000;
    channel->start();
    ExpectFailure([&] { channel->applySettings(); }, Exception::eSEQUENCE,
                  "cannot apply settings while recording, stop recording first");
    EXPECT_TRUE(StatusOf(*channel).collectionDone);
    EXPECT_EQ(StatusOf(*channel).state, 3);

    channel->stop();
    channel->start();
    const std::size_t mark = Mark();
    channel->stop();
    ASSERT_TRUE(QxTesting::Eventually([&] { return !Requests(Since(mark)).empty(); }));
    EXPECT_FALSE(StatusOf(*channel).collectionDone);
    channel->applySettings();
    const CaptureStatus status = StatusOf(*channel);
    EXPECT_TRUE(status.collectionDone);
    EXPECT_EQ(status.state, 6);
    EXPECT_FALSE(status.hasError);
}

// The status polled from another thread during a 64 MiB upload: the bytes
// written only grow, and the poll never waits for the upload (run under
// ThreadSanitizer).
TEST_F(CaptureRunTest, StatusPolledDuringALargeUpload)
{
    constexpr uint32_t kBytes = 64u << 20;
    auto channel = ReadyChannel();
    // Room for more than the capture: the buffer does not fill, the user stops.
    channel->setProperty("rivoBufSize", std::to_string(2 * kBytes).c_str());
    probe_.SetCaptureBytes(CaptureBytes(0, 251), kBytes);
    channel->start();
    std::atomic<bool> done{false};
    std::atomic<int> polls{0};
    std::atomic<bool> shrank{false};
    std::thread poller([&] {
        uint32_t written = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            const CaptureStatus status = StatusOf(*channel);
            shrank = shrank || status.bytesWritten < written;
            written = status.bytesWritten;
            ++polls;
            if (status.collectionDone) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        done = true;
    });
    channel->stop();
    poller.join();
    ASSERT_TRUE(done);
    const CaptureStatus status = StatusOf(*channel);
    EXPECT_TRUE(status.collectionDone);
    EXPECT_EQ(status.state, 6);
    EXPECT_EQ(status.bytesWritten, kBytes);
    EXPECT_FALSE(shrank);
    EXPECT_GT(polls.load(), 1);
    struct stat file {};
    ASSERT_EQ(::stat((Base() + ".bin").c_str(), &file), 0);
    EXPECT_EQ(file.st_size, static_cast<off_t>(kBytes));
}

}  // namespace
