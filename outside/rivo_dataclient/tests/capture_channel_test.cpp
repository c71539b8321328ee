// The probe stand-in's capture channel in-process: a recording fills the
// channel's buffer from the test's bytes or the data lines' stream, at a
// rate, up to its size or as a ring; the upload, its faults and the
// scenario lines that set them up inside the gateway.
#include "rivo_dataclient_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "qx_testing/eventually.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "recording_callback.h"

namespace {

using QX_KEL::RIVO::DataClient;
using QX_KEL::RIVO::RegisterAccess;
using RivoDataClientTests::RecordingCallback;

class CaptureChannel : public ::testing::Test {
protected:
    CaptureChannel()
    {
        environment.Unset("RIVO_SIM_SCENARIO");
        environment.Unset("RIVO_SIM_LOG");
        controls.Reset();
        client = controls.Create();
    }
    ~CaptureChannel() override { controls.Destroy(client); }

    DataClient::Channel* Open(uint32_t size, bool wrap)
    {
        return client->openChannel(size, wrap ? 1 : 0, &reports);
    }
    static uint32_t Ready(DataClient::Channel* channel)
    {
        uint32_t ready = 0;
        channel->status(&ready);
        return ready;
    }
    uint32_t Read(uint32_t address)
    {
        RegisterAccess record = {1, address, 0};
        client->read(&record, 1);
        return record.value;
    }
    void Write(uint32_t address, uint32_t value)
    {
        RegisterAccess record = {1, address, value};
        client->write(&record, 1);
    }
    // The bytes 0 to 255, repeated.
    static std::string Bytes(uint64_t from, uint64_t count)
    {
        std::string bytes;
        for (uint64_t offset = from; offset < from + count; ++offset) {
            bytes += static_cast<char>(offset & 0xFF);
        }
        return bytes;
    }

    QxTesting::ScopedEnvironment environment;
    RivoDataClientTesting::Controls controls;
    RecordingCallback reports;
    DataClient* client = nullptr;
};

// A stop-mode buffer fills up to its size; the channel call that finds it
// full notifies onStatus(0), once a recording; the upload takes the bytes in
// order, in blocks of at most 64 KiB.
TEST_F(CaptureChannel, AStopModeBufferStopsFillingWhenFull)
{
    controls.SetCaptureBytes(Bytes(0, 256), 300000);
    DataClient::Channel* channel = Open(262144, false);
    channel->start();
    EXPECT_EQ(Ready(channel), 262144u);
    EXPECT_EQ(reports.events, (std::vector<std::string>{"status 0"}));
    EXPECT_EQ(Ready(channel), 262144u);
    channel->request(300000);
    EXPECT_EQ(reports.events.size(), 1u);
    EXPECT_EQ(reports.blocks.size(), 4u);
    EXPECT_TRUE(reports.Data() == Bytes(0, 262144));
    EXPECT_EQ(Ready(channel), 0u);
    EXPECT_EQ(Read(0x0800100A) & 0x1000, 0u);
}

// A wrap-mode buffer keeps the newest bytes and sets bit 12 of the capture
// status; the next recording starts it clear.
TEST_F(CaptureChannel, AWrapModeBufferOverwritesTheOldestBytes)
{
    controls.SetCaptureBytes(Bytes(0, 256), 10000);
    DataClient::Channel* channel = Open(4096, true);
    channel->start();
    EXPECT_EQ(Ready(channel), 4096u);
    EXPECT_TRUE(reports.events.empty());
    EXPECT_EQ(Read(0x0800100A), 0x1000u);
    channel->stop();
    channel->request(4096);
    EXPECT_TRUE(reports.Data() == Bytes(10000 - 4096, 4096));

    controls.SetCaptureBytes(Bytes(0, 256), 1000);
    channel->start();
    EXPECT_EQ(Read(0x0800100A), 0u);
    EXPECT_EQ(Ready(channel), 1000u);
}

// At a rate the buffer holds no more than the time since the start allows,
// and in the end all the source's bytes.
TEST_F(CaptureChannel, TheFillFollowsTheRate)
{
    constexpr double kRate = 200000;
    controls.SetCaptureBytes("ab", 20000);
    controls.SetCaptureRate(kRate);
    DataClient::Channel* channel = Open(262144, false);
    const auto started = std::chrono::steady_clock::now();
    channel->start();
    const uint32_t early = Ready(channel);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LE(early, kRate * seconds + 1);
    EXPECT_TRUE(QxTesting::Eventually([&] { return Ready(channel) == 20000u; }));
}

// Without test bytes a recording takes the data lines' stream: a bit of
// each line in use at every clock edge, from bit 0 of the first byte on.
TEST_F(CaptureChannel, WithoutTestBytesTheDataLinesStreamIsRecorded)
{
    const struct {
        const char* what;
        const char* bits;  // of each line enabled, or of line 1
        std::vector<uint32_t> enabledLines;
        unsigned char byte;
    } rows[] = {
        // Both lines 1 0 1 0 ...: 1 1 0 0 in each byte's bit pairs.
        {"two lines", "10", {1, 2}, 0x33},
        {"four lines", "10", {1, 2, 3, 4}, 0x0F},
        // Line 1 alone, no line enabled: its bits 0 1 1 0.
        {"test bits of line 1", "0110", {}, 0x66},
    };
    for (const auto& row : rows) {
        controls.Reset();
        reports.blocks.clear();
        reports.events.clear();
        ASSERT_TRUE(controls.SetDataBits(1, row.bits));
        controls.SetExportClock(100e6);
        for (uint32_t line : row.enabledLines) {
            ASSERT_TRUE(controls.SetDataBits(line, row.bits));
            Write(0x08008100 + 2 * (line - 1), 0x8000);
        }
        DataClient::Channel* channel = Open(1024, false);
        channel->start();
        EXPECT_EQ(Ready(channel), 1024u) << row.what;
        // What the lines carried while recording, whatever follows.
        ASSERT_TRUE(controls.SetDataBits(1, "1"));
        channel->request(1024);
        EXPECT_EQ(reports.Data(), std::string(1024, static_cast<char>(row.byte))) << row.what;
        client->closeChannel(channel);
    }
}

// Filled at a rate, piece by piece, the stream goes on where each piece
// ended: line 1's bits 0 1 1, a period that no byte holds whole.
TEST_F(CaptureChannel, AStreamFilledAtARateGoesOnFromPieceToPiece)
{
    ASSERT_TRUE(controls.SetDataBits(1, "011"));
    controls.SetExportClock(100e6);
    controls.SetCaptureRate(20000);
    DataClient::Channel* channel = Open(1024, false);
    channel->start();
    ASSERT_TRUE(QxTesting::Eventually([&] { return Ready(channel) == 1024u; }));
    channel->request(1024);
    std::string expected;
    for (uint32_t index = 0; index < 1024; ++index) {
        unsigned char byte = 0;
        for (uint32_t bit = 0; bit < 8; ++bit) {
            byte = static_cast<unsigned char>(byte | ((index * 8 + bit) % 3 != 0 ? 1 : 0) << bit);
        }
        expected += static_cast<char>(byte);
    }
    EXPECT_TRUE(reports.Data() == expected);
}

// A silent upload delivers nothing once the recording stopped, while the
// bytes stay ready.
TEST_F(CaptureChannel, ASilentUploadDeliversNothingAfterTheStop)
{
    controls.SetCaptureBytes("x", 1000);
    controls.SetSilentUpload(true);
    DataClient::Channel* channel = Open(262144, false);
    channel->start();
    channel->request(10);
    EXPECT_EQ(reports.Data().size(), 10u);
    channel->stop();
    channel->request(990);
    EXPECT_EQ(reports.Data().size(), 10u);
    EXPECT_EQ(Ready(channel), 990u);
    channel->cancel();
    EXPECT_EQ(controls.AccessLog().back(), "cancel()");
}

// Each recording sets the error registers a test gave as it starts; a
// notification of kind "data" hands over zero bytes during its call.
TEST_F(CaptureChannel, RecordingErrorsAndDataNotifications)
{
    controls.SetRecordingErrors(0x8000, 0x4000);
    DataClient::Channel* channel = Open(262144, false);
    EXPECT_EQ(Read(0x08008010), 0u);
    channel->start();
    EXPECT_EQ(Read(0x08008010), 0x8000u);
    EXPECT_EQ(Read(0x08008020), 0x4000u);
    Write(0x08008020, 0x800F);
    EXPECT_EQ(Read(0x08008020), 0u);

    ASSERT_TRUE(controls.Notify("status", false, "data", 100));
    Ready(channel);
    EXPECT_EQ(reports.Data(), std::string(100, '\0'));
    EXPECT_EQ(controls.AccessLog().back(), "onData 100");
}

// The words of a capture, little-endian.
std::vector<uint16_t> Words(const std::string& bytes)
{
    std::vector<uint16_t> words;
    for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
        words.push_back(static_cast<uint16_t>(static_cast<unsigned char>(bytes[index]) |
                                              static_cast<unsigned char>(bytes[index + 1]) << 8));
    }
    return words;
}

// While a pattern source is set, a recording takes framed packets of it: a
// sync marker, the cycle's words going on across packets, the data trailer;
// the faults change the next such recording only.
TEST_F(CaptureChannel, VerificationCapturesArePatternPackets)
{
    const struct {
        const char* name;
        const char* fault;
        uint32_t packet;
        bool generator;  // else the target's pattern
    } kCases[] = {
        {"target ramp0", "none", 0, false},
        {"generator ramp1", "none", 0, true},
        {"a corrupted word", "corrupt_word", 1, false},
        {"idle packets", "idle", 0, false},
        {"no data", "no_data", 0, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        controls.Reset();
        if (row.generator) {
            Write(0x08000010, 0x720);
        } else {
            ASSERT_TRUE(controls.SetTargetPattern("ramp0", 2));
        }
        ASSERT_TRUE(controls.SetVerificationFault(row.fault, row.packet));
        RecordingCallback seen;
        DataClient::Channel* channel = client->openChannel(2048, 0, &seen);
        channel->start();
        const uint32_t ready = Ready(channel);
        channel->request(ready);
        client->closeChannel(channel);
        const std::vector<uint16_t> words = Words(seen.Data());
        if (std::string(row.fault) == "no_data") {
            EXPECT_EQ(ready, 0u);
            continue;
        }
        ASSERT_EQ(words.size(), 1024u);
        const std::vector<uint16_t> cycle =
            row.generator ? std::vector<uint16_t>{0x6C6C} : std::vector<uint16_t>{0x1B1B};
        for (std::size_t packet = 0; packet < 4; ++packet) {
            const uint16_t* words0 = words.data() + 256 * packet;
            EXPECT_EQ(words0[255], 0x08FF);
            const bool idle = std::string(row.fault) == "idle";
            EXPECT_EQ(words0[5], idle ? 0 : 0x0FF0);
            for (std::size_t word = 7; word < 255; ++word) {
                const bool corrupted = std::string(row.fault) == "corrupt_word" && packet == 1 && word == 128;
                const uint16_t expected = idle ? 0 : cycle[0] ^ (corrupted ? 0x0100 : 0);
                ASSERT_EQ(words0[word], expected) << packet << " " << word;
            }
        }
        // The next recording is a clean one.
        if (!row.generator) {
            ASSERT_TRUE(controls.SetTargetPattern("ramp0", 4));
            channel = client->openChannel(512, 0, &seen);
            seen.blocks.clear();
            channel->start();
            channel->request(Ready(channel));
            client->closeChannel(channel);
            const std::vector<uint16_t> clean = Words(seen.Data());
            ASSERT_EQ(clean.size(), 256u);
            EXPECT_EQ(std::vector<uint16_t>(clean.begin() + 7, clean.begin() + 11),
                      (std::vector<uint16_t>{0x0123, 0x4567, 0x89AB, 0xCDEF}));
        }
    }
    EXPECT_FALSE(controls.SetTargetPattern("ramp0", 3));
    EXPECT_FALSE(controls.SetTargetPattern("walk", 2));
    EXPECT_FALSE(controls.SetVerificationFault("late", 0));
}

// The scenario lines of the capture channel.
TEST_F(CaptureChannel, ScenarioLines)
{
    QxTesting::TemporaryFolder folder;
    environment.Set("RIVO_SIM_SCENARIO", folder / "scenario");
    QxTesting::WriteFile(folder / "scenario",
                         "capture_bytes 5000 61\ncapture_rate 0\nsilent_upload\nrecording_errors 0 0x4000\n"
                         "notify start data 3\ntarget_pattern f0 1 2\nverification_fault corrupt_word 3\n");
    DataClient* gateway = controls.Create();
    ASSERT_NE(gateway, nullptr);
    RecordingCallback seen;
    DataClient::Channel* channel = gateway->openChannel(4096, 0, &seen);
    channel->start();
    EXPECT_EQ(seen.Data(), std::string(3, '\0'));
    uint32_t ready = 0;
    channel->status(&ready);
    EXPECT_EQ(ready, 4096u);
    channel->stop();
    channel->request(4096);
    EXPECT_EQ(seen.Data().size(), 3u);
    EXPECT_EQ(Read(0x08008020), 0x4000u);
    const std::vector<std::string> log = controls.AccessLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "pattern capture f0 1"), 1);
    controls.Destroy(gateway);

    const struct {
        const char* line;
        const char* fault;
    } rows[] = {
        {"capture_rate fast", "capture_rate <bytes per second> expected"},
        {"target_pattern ramp0 3", "target_pattern <name> <pins> [<count>] expected"},
        {"verification_fault late", "verification_fault none|corrupt_word <packet>|idle|no_data expected"},
        {"capture_rate -1", "capture_rate <bytes per second> expected"},
        {"recording_errors 1", "recording_errors <error status> <line errors> expected"},
        {"notify status data x",
         "notify <operation> [thread] status <value> | message <code> <first> <second> | data <length> expected"},
    };
    for (const auto& row : rows) {
        QxTesting::WriteFile(folder / "scenario", std::string(row.line) + "\n");
        EXPECT_EQ(controls.Create(), nullptr) << row.line;
        EXPECT_EQ(controls.AccessLog().back(), "scenario " + (folder / "scenario") + " line 1: " + row.fault);
    }
}

}  // namespace
