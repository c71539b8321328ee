// The probe stand-in in-process, through its controls: registers and the
// access log, the capture buffer's delivery, faults, notifications, the
// probe model (the lines' samples through the oversampling FIFOs, the
// frequency counter, the status registers) and the scenario file.
#include "rivo_dataclient_testing.h"

#include <gtest/gtest.h>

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

class RivoDataClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment.Unset("RIVO_SIM_SCENARIO");
        environment.Unset("RIVO_SIM_LOG");
        controls.Reset();
    }

    QxTesting::ScopedEnvironment environment;
    RivoDataClientTesting::Controls controls;
};

// Registers read what was set or written, 0 otherwise; every record and
// call is logged in order, and the count of clients with them.
TEST_F(RivoDataClient, RegistersAndTheAccessLog)
{
    EXPECT_EQ(controls.Create(2), nullptr);
    controls.SetRegister(1, 0x08000030, 0xF080);
    DataClient* client = controls.Create();
    ASSERT_NE(client, nullptr);
    RegisterAccess written{2, 0x10, 7};
    client->write(&written, 1);
    RegisterAccess records[3] = {{1, 0x08000030, 0}, {2, 0x10, 0}, {1, 0x44, 5}};
    client->read(records, 3);
    EXPECT_EQ(records[0].value, 0xF080u);
    EXPECT_EQ(records[1].value, 7u);
    EXPECT_EQ(records[2].value, 0u);
    client->connect("usb:1");
    client->disconnect();
    controls.Destroy(client);
    controls.Destroy(client);
    EXPECT_EQ(controls.AccessLog(),
              (std::vector<std::string>{"createDataClient(2)", "createDataClient(1)", "clients 1", "write(1)",
                                        "write 2 0x00000010 0x00000007", "read(3)", "read 1 0x08000030 0x0000f080",
                                        "read 2 0x00000010 0x00000007", "read 1 0x00000044 0x00000000",
                                        "connect(usb:1)", "disconnect()", "destroyDataClient()", "clients 0",
                                        "destroyDataClient()"}));
}

// status tells the bytes ready; request hands over at most that many, the
// bytes set repeated, in blocks of at most 64 KiB during the call; peek
// fills the buffer from its first number on.
TEST_F(RivoDataClient, CaptureBufferAndPeek)
{
    controls.SetCaptureBytes("abc", 150000);
    DataClient* client = controls.Create();
    RecordingCallback callback;
    DataClient::Channel* channel = client->openChannel(0x1000, 0, &callback);
    uint32_t ready = 0;
    channel->status(&ready);
    EXPECT_EQ(ready, 150000u);
    channel->request(200000);
    ASSERT_EQ(callback.blocks.size(), 3u);
    EXPECT_EQ(callback.blocks[0].size(), 65536u);
    EXPECT_EQ(callback.blocks[1].size(), 65536u);
    EXPECT_EQ(callback.blocks[2].size(), 150000u - 2 * 65536u);
    EXPECT_EQ(callback.blocks[0].substr(0, 4), "abca");
    EXPECT_EQ(callback.blocks[1].substr(0, 4), "bcab");  // 65536 = 3 * 21845 + 1
    channel->status(&ready);
    EXPECT_EQ(ready, 0u);
    unsigned char peeked[4] = {};
    uint32_t length = sizeof peeked;
    channel->peek(0xFE, 0, peeked, &length);
    EXPECT_EQ(std::vector<unsigned char>(peeked, peeked + 4), (std::vector<unsigned char>{0xFE, 0xFF, 0x00, 0x01}));
    client->closeChannel(channel);
    EXPECT_EQ(channel, nullptr);
    controls.Destroy(client);
}

// A fault throws its text from its operation after the call is logged; a
// notification comes during its operation or from a thread after it.
TEST_F(RivoDataClient, FaultsAndNotifications)
{
    EXPECT_FALSE(controls.Fail("launch", "x"));
    EXPECT_FALSE(controls.Notify("start", false, "signal", 1));
    ASSERT_TRUE(controls.Fail("start", "busy"));
    ASSERT_TRUE(controls.Notify("start", false, "status", 5));
    ASSERT_TRUE(controls.Notify("stop", true, "message", 3, "a", "b"));
    DataClient* client = controls.Create();
    RecordingCallback callback;
    DataClient::Channel* channel = client->openChannel(64, 0, &callback);
    try {
        channel->start();
        ADD_FAILURE() << "start succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "busy");
    }
    EXPECT_EQ(callback.events, (std::vector<std::string>{"status 5"}));
    channel->stop();
    ASSERT_TRUE(QxTesting::Eventually([&] { return callback.made.load(); }));
    EXPECT_TRUE(callback.fromOtherThread);
    channel->flush();
    EXPECT_EQ(callback.events, (std::vector<std::string>{"status 5", "message 3 a b"}));
    ASSERT_TRUE(controls.Fail("start", nullptr));
    channel->start();
    controls.Destroy(client);
}

// The clock registers start at 50 MHz, 21 and 3, also after a reset, and
// take what SetClock or the scenario line "clock" gives.
TEST_F(RivoDataClient, ClockRegisters)
{
    QxTesting::TemporaryFolder folder;
    const auto clock = [this] {
        DataClient* client = controls.Create();
        RegisterAccess records[3] = {{1, 0x08000030, 0}, {1, 0x08000032, 0}, {1, 0x08000034, 0}};
        client->read(records, 3);
        controls.Destroy(client);
        return std::vector<uint32_t>{records[0].value, records[1].value, records[2].value};
    };
    EXPECT_EQ(clock(), (std::vector<uint32_t>{0xF080, 0x02FA, 0x1503}));
    controls.SetClock(100000000, 16, 2);
    EXPECT_EQ(clock(), (std::vector<uint32_t>{0xE100, 0x05F5, 0x1002}));
    controls.Reset();
    EXPECT_EQ(clock(), (std::vector<uint32_t>{0xF080, 0x02FA, 0x1503}));

    environment.Set("RIVO_SIM_SCENARIO", folder / "scenario");
    QxTesting::WriteFile(folder / "scenario", "clock 0x12345678 0x20 0x04\n");
    EXPECT_EQ(clock(), (std::vector<uint32_t>{0x5678, 0x1234, 0x2004}));
    QxTesting::WriteFile(folder / "scenario", "clock 100 256 1\n");
    EXPECT_EQ(controls.Create(), nullptr);
    EXPECT_EQ(controls.AccessLog().back(),
              "scenario " + (folder / "scenario") + " line 1: clock <hz> <multiplier> <divider> expected");
}

// A fault throws the kind asked for: the data client's own exception or
// another.
TEST_F(RivoDataClient, FaultKinds)
{
    EXPECT_FALSE(controls.FailAs("connect", "logic_error", "x"));
    EXPECT_FALSE(controls.FailAs("launch", "runtime_error", "x"));
    DataClient* client = controls.Create();
    ASSERT_TRUE(controls.FailAs("connect", "DataClient::Exception", "no probe at usb:1"));
    try {
        client->connect("usb:1");
        ADD_FAILURE() << "connect succeeded";
    } catch (const DataClient::Exception& error) {
        EXPECT_STREQ(error.what(), "no probe at usb:1");
    }
    ASSERT_TRUE(controls.FailAs("connect", "runtime_error", "busy"));
    try {
        client->connect("usb:1");
        ADD_FAILURE() << "connect succeeded";
    } catch (const DataClient::Exception&) {
        ADD_FAILURE() << "the data client's exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "busy");
    }
    ASSERT_TRUE(controls.FailAs("connect", "runtime_error", nullptr));
    client->connect("usb:1");
    controls.Destroy(client);
}

// The scenario file is applied at each createDataClient; a bad line makes
// none and is logged, and the log also goes to the file RIVO_SIM_LOG names.
TEST_F(RivoDataClient, ScenarioFileAndLogFile)
{
    QxTesting::TemporaryFolder folder;
    environment.Set("RIVO_SIM_SCENARIO", folder / "scenario");
    environment.Set("RIVO_SIM_LOG", folder / "log");
    QxTesting::WriteFile(folder / "scenario", "# probe at 50 MHz\nregister 1 0x08000030 0xf080\n\nfail connect no probe\n");
    DataClient* client = controls.Create();
    ASSERT_NE(client, nullptr);
    RegisterAccess record{1, 0x08000030, 0};
    client->read(&record, 1);
    EXPECT_EQ(record.value, 0xF080u);
    EXPECT_THROW(client->connect("usb:1"), std::runtime_error);
    controls.Destroy(client);
    EXPECT_EQ(QxTesting::ReadLines(folder / "log"), controls.AccessLog());

    QxTesting::WriteFile(folder / "scenario", "register 1 0x10\n");
    EXPECT_EQ(controls.Create(), nullptr);
    const std::vector<std::string> log = controls.AccessLog();
    EXPECT_EQ(log.back(), "scenario " + (folder / "scenario") +
                              " line 1: register <access> <address> <value> expected");
}

// The oversampling FIFOs of the model, filled by the trigger sequence.
class ProbeModel : public RivoDataClient {
protected:
    void SetUp() override
    {
        RivoDataClient::SetUp();
        client = controls.Create();
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override { controls.Destroy(client); }

    uint32_t Read(uint32_t address)
    {
        RegisterAccess record{1, address, 0};
        client->read(&record, 1);
        return record.value;
    }
    void Write(uint32_t address, uint32_t value)
    {
        RegisterAccess record{1, address, value};
        client->write(&record, 1);
    }
    void Trigger()
    {
        RegisterAccess records[3] = {{1, 0x08008206, 0x001F}, {1, 0x08008206, 0x801F}, {1, 0x08008206, 0}};
        client->write(records, 3);
    }
    // The first words of a line's FIFO, taken.
    std::vector<uint32_t> Words(uint32_t line, int count)
    {
        std::vector<uint32_t> words;
        for (int index = 0; index < count; ++index) {
            words.push_back(Read(0x0800820E + 8 * line));
        }
        return words;
    }

    DataClient* client = nullptr;
};

// A trigger fills every FIFO with 512 words (full shows count 0); each read
// takes a word, an empty FIFO reads 0. At 100 MHz the probe takes 14 samples
// a clock period: the clock is 7 samples low, 7 high, from sample 0.
TEST_F(ProbeModel, TheTriggerFillsTheFifosWithTheLinesSamples)
{
    EXPECT_EQ(Read(0x0800820C), 0u);
    controls.SetExportClock(100e6);
    RegisterAccess sync[3] = {{1, 0x08008206, 0}, {1, 0x08008206, 0x0800}, {1, 0x08008206, 0}};
    client->write(sync, 3);
    EXPECT_EQ(Read(0x0800820C), 0u);
    Trigger();
    EXPECT_EQ(Read(0x0800820C), 0x200u);
    EXPECT_EQ(Read(0x0800820C + 8 * 7), 0x200u);
    // Samples 0 to 6 low, 7 to 13 high, 14 to 20 low, 21 to 27 high.
    EXPECT_EQ(Words(0, 2), (std::vector<uint32_t>{0x3F80, 0x0FE0}));
    EXPECT_EQ(Read(0x0800820C), 510u);
    Words(0, 510);
    EXPECT_EQ(Read(0x0800820C), 0u);
    EXPECT_EQ(Words(0, 1), (std::vector<uint32_t>{0}));

    // A skew of 2 samples and a stretch of 1: high up to 2 (the level before
    // the capture), from 9 to 16 and from 23 to 30; the delay of register A
    // holds it back 3 more.
    ASSERT_TRUE(controls.SetLineSignal(0, 2, 1));
    Trigger();
    EXPECT_EQ(Words(0, 2), (std::vector<uint32_t>{0xFE07, 0x7F81}));
    Write(0x0800811E, 0x8003);
    Trigger();
    EXPECT_EQ(Words(0, 2), (std::vector<uint32_t>{0xF03F, 0xFC0F}));
    // A stretch of -2: high from 7 to 11 and from 21 to 25.
    ASSERT_TRUE(controls.SetLineSignal(0, 0, -2));
    Write(0x0800811E, 0);
    Trigger();
    EXPECT_EQ(Words(0, 2), (std::vector<uint32_t>{0x0F80, 0x03E0}));
    EXPECT_FALSE(controls.SetLineSignal(8, 0, 0));

    // Without a clock every line is constant.
    controls.SetExportClock(0);
    Trigger();
    EXPECT_EQ(Words(0, 1), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Words(1, 1), (std::vector<uint32_t>{0}));
}

// The data lines change midway between the clock's edges, at samples
// 7k + 3 at 100 MHz, carrying the generator's pattern when it runs, else
// the test's bits, else one pseudo-random stream on every line.
TEST_F(ProbeModel, TheDataLinesCarryTheGeneratorsPatternTheTestsBitsOrPseudoRandomBits)
{
    controls.SetExportClock(100e6);
    // The first 32 samples of bits -1 to 4: bit k lasts from sample 7k + 3
    // to 7k + 9.
    const auto samples = [](const std::vector<int>& bits) {
        uint32_t low = 0;
        uint32_t high = 0;
        for (uint32_t sample = 0; sample < 32; ++sample) {
            const int bit = bits[(sample + 4) / 7];
            (sample < 16 ? low : high) |= static_cast<uint32_t>(bit) << (sample % 16);
        }
        return std::vector<uint32_t>{low, high};
    };
    ASSERT_TRUE(controls.SetDataBits(2, "0110"));
    Trigger();
    const std::vector<uint32_t> random1 = Words(1, 2);
    EXPECT_EQ(Words(2, 2), samples({0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(Words(3, 2), random1);
    EXPECT_NE(random1, (std::vector<uint32_t>{0, 0}));

    // "f0" on 4 pins (0x0F0F, a step of all four pins each 4 bits): every
    // pin toggles; a line past the width is 0.
    Write(0x08000010, 0x0530);
    Trigger();
    for (uint32_t line = 1; line <= 4; ++line) {
        EXPECT_EQ(Words(line, 2), samples({0, 1, 0, 1, 0, 1})) << line;
    }
    EXPECT_EQ(Words(5, 2), (std::vector<uint32_t>{0, 0}));
    // "ramp1" on 2 pins (0x6C6C, 8 steps a word): pin 0 takes the even
    // bits, 0 1 0 1 ..., pin 1 the odd ones, 0 1 1 0 ...
    Write(0x08000010, 0x0720);
    Trigger();
    EXPECT_EQ(Words(1, 2), samples({1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(Words(2, 2), samples({0, 0, 1, 1, 0, 0}));

    Write(0x08000010, 0);
    ASSERT_TRUE(controls.SetDataBits(2, ""));
    Trigger();
    EXPECT_EQ(Words(2, 2), random1);
    EXPECT_FALSE(controls.SetDataBits(2, "012"));
    EXPECT_FALSE(controls.SetDataBits(9, "01"));
}

// A FIFO that never fills holds half its words, never full; a stuck one
// holds 100 words whose count never drops.
TEST_F(ProbeModel, FifoFaults)
{
    controls.SetExportClock(100e6);
    ASSERT_TRUE(controls.SetOvsFault(1, "never_fills"));
    ASSERT_TRUE(controls.SetOvsFault(2, "stuck"));
    EXPECT_FALSE(controls.SetOvsFault(2, "slow"));
    EXPECT_EQ(Read(0x08008214 + 8), 100u);
    Trigger();
    EXPECT_EQ(Read(0x08008214), 256u);
    EXPECT_EQ(Read(0x0800821C), 100u);
    Words(2, 5);
    EXPECT_EQ(Read(0x0800821C), 100u);
    ASSERT_TRUE(controls.SetOvsFault(2, "none"));
    EXPECT_EQ(Read(0x0800821C), 0u);
}

// Count registers read round(f * 8 * cpi * D / (F * M)), latched with the
// low half; a jitter is +x % and -x % in turn.
TEST_F(ProbeModel, TheFrequencyCounter)
{
    controls.SetExportClock(100e6);
    Write(0x080080E4, 0x4240);
    Write(0x080080E6, 0x0F);
    // 100 MHz * 8 * 1000000 * 3 / (50 MHz * 21) = 2285714.3
    EXPECT_EQ(Read(0x080080F4), 2285714u & 0xFFFF);
    EXPECT_EQ(Read(0x080080F6), 2285714u >> 16);
    EXPECT_EQ(Read(0x080080F0), 0u);
    controls.SetFrequencyJitter(1);
    EXPECT_EQ(Read(0x080080F4), 2308571u & 0xFFFF);
    EXPECT_EQ(Read(0x080080F6), 2308571u >> 16);
    EXPECT_EQ(Read(0x080080F4), 2262857u & 0xFFFF);
    EXPECT_EQ(Read(0x080080F4), 2308571u & 0xFFFF);
}

// The error registers read what a test set until written; the link status
// is idle unless a test sets it otherwise.
TEST_F(ProbeModel, StatusRegisters)
{
    controls.SetRegister(1, 0x08008012, 0x8000);
    controls.SetRegister(1, 0x08008022, 0x4000);
    EXPECT_EQ(Read(0x08008012), 0x8000u);
    Write(0x08008012, 0xC000);
    Write(0x08008022, 0x800F);
    EXPECT_EQ(Read(0x08008012), 0u);
    EXPECT_EQ(Read(0x08008022), 0u);
    EXPECT_EQ(Read(0x08008060), 0x80u);
    EXPECT_EQ(Read(0x08008066), 0x80u);
    controls.SetRegister(1, 0x08008060, 0);
    EXPECT_EQ(Read(0x08008060), 0u);
    controls.Reset();
    EXPECT_EQ(Read(0x08008060), 0x80u);
}

// Inside the gateway the scenario file sets the model up.
TEST_F(RivoDataClient, ScenarioLinesOfTheProbeModel)
{
    QxTesting::TemporaryFolder folder;
    environment.Set("RIVO_SIM_SCENARIO", folder / "scenario");
    QxTesting::WriteFile(folder / "scenario",
                         "export_clock 1e8\njitter 0\nline_signal 0 2 1\ndata_bits 1 01\novs_fault 3 stuck\n");
    DataClient* client = controls.Create();
    ASSERT_NE(client, nullptr);
    RegisterAccess trigger[3] = {{1, 0x08008206, 0x001F}, {1, 0x08008206, 0x801F}, {1, 0x08008206, 0}};
    client->write(trigger, 3);
    RegisterAccess words[4] = {{1, 0x0800820E, 0}, {1, 0x08008216, 0}, {1, 0x08008224, 0}, {1, 0x08008226, 0}};
    client->read(words, 4);
    EXPECT_EQ(words[0].value, 0xFE07u);
    // Bits 0 1 0 1 ... from sample 3 on, the bit before 1.
    EXPECT_EQ(words[1].value, 0xFC07u);
    EXPECT_EQ(words[2].value, 100u);
    controls.Destroy(client);

    const struct {
        const char* line;
        const char* fault;
    } rows[] = {
        {"export_clock fast", "export_clock <hz> expected"},
        {"jitter", "jitter <percent> expected"},
        {"line_signal 8 0 0", "line_signal <line> <skew> <stretch> expected"},
        {"line_signal 1 x 0", "line_signal <line> <skew> <stretch> expected"},
        {"data_bits 1 0a", "data_bits <line> [<bits>] expected"},
        {"ovs_fault 1 slow", "ovs_fault <line> none|never_fills|stuck expected"},
    };
    for (const auto& row : rows) {
        QxTesting::WriteFile(folder / "scenario", std::string(row.line) + "\n");
        EXPECT_EQ(controls.Create(), nullptr) << row.line;
        EXPECT_EQ(controls.AccessLog().back(), "scenario " + (folder / "scenario") + " line 1: " + row.fault);
    }
}

}  // namespace
