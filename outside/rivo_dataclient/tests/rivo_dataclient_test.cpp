// The probe stand-in in-process, through its controls: registers and the
// access log, the capture buffer's delivery, faults, notifications and the
// scenario file.
#include "rivo_dataclient_testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/eventually.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using QX_KEL::RIVO::DataClient;
using QX_KEL::RIVO::RegisterAccess;

class RecordingCallback : public DataClient::Callback {
public:
    void onData(const unsigned char* bytes, uint32_t length) override
    {
        blocks.emplace_back(reinterpret_cast<const char*>(bytes), length);
    }
    void onMessage(int32_t code, const char* first, const char* second) override
    {
        events.push_back("message " + std::to_string(code) + " " + first + " " + second);
        fromOtherThread = std::this_thread::get_id() != caller;
        made = true;
    }
    void onStatus(int32_t value) override { events.push_back("status " + std::to_string(value)); }

    std::vector<std::string> blocks;
    std::vector<std::string> events;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> made{false};
    std::atomic<bool> fromOtherThread{false};
};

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

}  // namespace
