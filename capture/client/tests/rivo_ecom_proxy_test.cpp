/*
 * Drives the gateway proxy against a scripted fake gateway that logs each request it receives. A
 * test writes the script, starts the proxy, makes calls and then compares the logged bytes, the
 * returned values, the recorded callbacks or the error texts. Script and environment must be in
 * place before the proxy starts, because the gateway is its child process. After each test no
 * child process may be left, so the proxy has to be destroyed within the test body.
 */
#include "rivo_ecom_proxy.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/loopback_peer.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "uSocket.h"

namespace {

using QX_KEL::RIVO::DataClient;
using QX_KEL::RIVO::RegisterAccess;

constexpr uint32_t kChunk = 65536;

// Every child of the test has been ended and reaped.
bool NoChildLeft()
{
    // With WNOHANG a running child gives 0 and an ended one its process id, so only -1 with ECHILD
    // proves that none is left.
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

bool SomethingListensOn(uint32_t port)
{
    QX_KEL::uSocket probe;
    return probe.Connect("127.0.0.1", port) == QX_KEL::uSocket::kSuccess;
}

// Two lowercase digits for each byte, so "$v#00" becomes "2476233030". The loop takes unsigned
// bytes, because a negative char would not shift down to a digit from 0 to 15.
std::string Hex(const std::string& bytes)
{
    std::string text;
    for (unsigned char byte : bytes) {
        text += PYL_GDB_AGENT::HexDigit(byte >> 4);
        text += PYL_GDB_AGENT::HexDigit(byte & 0x0F);
    }
    return text;
}

// The fake gateway with its script, its request log and a base port of the
// test's own.
class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment.Set("COMMON_SCANLIB", QX_FAKE_ECOM_SERVER_DIR);
        environment.Set("FAKE_ECOM_SCRIPT", folder / "script");
        environment.Set("FAKE_ECOM_LOG", folder / "requests");
        basePort = QxTesting::LoopbackPeer::UnusedPorts(8);
        // A base port of 0 means no free ports were found, and the test ends before it starts a
        // gateway.
        ASSERT_NE(basePort, 0u);
    }
    // Runs after the test body's local proxies are destroyed, so a gateway that outlives its proxy
    // fails the test.
    void TearDown() override { EXPECT_TRUE(NoChildLeft()); }

    // Replaces the whole script. The replies are written with their backslashes, and the fake
    // gateway turns them into bytes.
    void Script(const std::string& lines) { QxTesting::WriteFile(folder / "script", lines); }
    std::vector<std::string> Requests() const { return QxTesting::ReadLines(folder / "requests"); }
    // Uses the constructor, which reports a failed start by an exception; Create returns null
    // instead.
    std::unique_ptr<RivoEcomProxy> Start() { return std::make_unique<RivoEcomProxy>(basePort, kChunk); }

    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    uint32_t basePort = 0;
};

// Turns each callback into one line of text, so the order across the three kinds can be compared
// in a single list.
class RecordingCallback : public DataClient::Callback {
public:
    void onData(const unsigned char* bytes, uint32_t length) override
    {
        events.push_back("data " + Hex(std::string(reinterpret_cast<const char*>(bytes), length)));
    }
    void onMessage(int32_t code, const char* first, const char* second) override
    {
        events.push_back("message " + std::to_string(code) + " " + first + " " + second);
    }
    void onStatus(int32_t value) override
    {
        events.push_back("status " + std::to_string(value));
        // Runs after the event is recorded and only if a test has set it, which lets a test call
        // the proxy from inside a callback.
        if (onStatusCall) {
            onStatusCall();
        }
    }
    std::vector<std::string> events;
    std::function<void()> onStatusCall;
};

// Each request on the wire: "$", the command, the escaped arguments and
// "#00"; read data comes back escaped; destruction sends "D" and leaves no
// gateway and nothing listening.
TEST_F(ProxyTest, RequestsOnTheWire)
{
    Script(R"(reply ? OK\x00\x00\x00\x00
reply m OK\x01\x00\x00\x00}\x03\x00\x00\x00\x05\x00\x00\x00
reply p OK\x00\x00\x00\x00
)");
    std::unique_ptr<RivoEcomProxy> proxy = Start();
    const uint32_t port = proxy->Port();
    RecordingCallback callback;
    // The values are chosen to need escaping: 0x23 is "#", 0x24 is "$", 0x7d is "}" and 0x2a is
    // "*". Each goes out as 0x7d followed by the byte with bit 0x20 flipped, so 0x23 becomes 7d
    // 03.
    RegisterAccess readRecord{1, 0x23, 0};
    RegisterAccess writeRecord{2, 0x10, 0x24};
    uint32_t value = 0x7d;
    char peekBuffer[2] = {'a', 'b'};
    uint32_t peekLength = 2;
    proxy->Tick();
    proxy->connect("usb:1");
    proxy->disconnect();
    proxy->read(&readRecord, 1);
    proxy->write(&writeRecord, 1);
    DataClient::Channel* channel = proxy->openChannel(0x1000, 1, &callback);
    // The proxy is its own channel, which is why the channel calls below can be made on it
    // directly.
    EXPECT_EQ(channel, static_cast<DataClient::Channel*>(proxy.get()));
    proxy->closeChannel(channel);
    proxy->start();
    // The value passed in is sent with the request, here 0x7d as 7d 5d, and the reply then
    // overwrites it with 0.
    proxy->status(&value);
    // The request carries the offset values, the length and the buffer's present content "ab". The
    // reply announces 0 bytes, so the length comes back as 0.
    proxy->peek(1, 2, peekBuffer, &peekLength);
    proxy->stop();
    proxy->request(0x2a);
    proxy->cancel();
    proxy->flush();
    // Sends the last request, "D", so it must come before the log is read.
    proxy.reset();

    EXPECT_EQ(readRecord.access, 1u);
    EXPECT_EQ(readRecord.address, 0x23u);
    EXPECT_EQ(readRecord.value, 5u);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(peekLength, 0u);
    // The first entry, "$v#00", is sent by the constructor before any call of the test. Numbers
    // are four bytes with the lowest first, and a text follows its length: "usb:1" is 05 00 00 00
    // and five characters.
    const std::vector<std::string> wire = {
        "2476233030",
        "247e233030",
        "2463050000007573623a31233030",
        "2443233030",
        "246d01000000010000007d0300000000000000233030",
        "244d0100000002000000100000007d04000000233030",
        "246f0010000001000000233030",
        "244f233030",
        "2473233030",
        "243f7d5d000000233030",
        "24700100000002000000020000006162233030",
        "2453233030",
        "24727d0a000000233030",
        "2478233030",
        "2466233030",
        "2444233030",
    };
    EXPECT_EQ(Requests(), wire);
    EXPECT_FALSE(SomethingListensOn(port));
}

// Replies in the order of the script, each parsed from its own "$" whatever
// the reply before it was.
TEST_F(ProxyTest, RepliesAndTheirErrors)
{
    struct Case {
        bool channelOpen;
        const char* body;  // as the script gives it
        const char* error; // "" for success
        uint32_t value;
    };
    // Each status call takes the next reply, so the order of rows matters. Rows without a channel
    // come first, because the channel stays open once a row has opened it. The damaged records
    // announce more than they hold: 100 bytes with 4 present, 0xffffffff with 10, or a status
    // value cut to 2 bytes.
    const Case cases[] = {
        {false, R"(E09)", "internal rsp error", 0},
        {false, R"(err:busy)", ":busy", 0},
        {false, R"(err)", "internal rsp exception", 0},
        {false, R"()", "invalid rsp response", 0},
        {false, R"(OK\x01)", "invalid rsp response data", 0},
        {false, R"(cb\x62\x1e\x00\x00\x01\x00\x00\x00A$OK\x02\x00\x00\x00)", "invalid rsp callback response", 0},
        {false, R"(OK\x01\x00\x00\x00x)", "invald rsp final response", 0},
        {false, R"(OK\x07\x00\x00\x00)", "", 7},
        {true, R"(cb\x99\x00\x00\x00$OK\x02\x00\x00\x00)", "invalid rsp callback response", 0},
        {true, R"(cb\x62\x1e\x00\x00\x64\x00\x00\x00abcd$OK\x02\x00\x00\x00)", "invalid rsp callback response", 0},
        {true, R"(cb\x62\x1e\x00\x00\xff\xff\xff\xff0123456789$OK\x02\x00\x00\x00)", "invalid rsp callback response", 0},
        {true, R"(cb\x64\x1e\x00\x00\x01\x00$OK\x02\x00\x00\x00)", "invalid rsp callback response", 0},
        {true, R"(OK}\x03\x00\x00\x00)", "", '#'},
    };
    std::string script;
    for (const Case& c : cases) {
        script += std::string("reply ? ") + c.body + "\n";
    }
    Script(script);
    std::unique_ptr<RivoEcomProxy> proxy = Start();
    RecordingCallback callback;
    bool channelOpen = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        if (c.channelOpen && !channelOpen) {
            proxy->openChannel(64, 0, &callback);
            channelOpen = true;
        }
        uint32_t value = 0;
        try {
            proxy->status(&value);
            // Reached only if status returned, so a row that expects an error fails here.
            EXPECT_STREQ("", c.error);
            EXPECT_EQ(value, c.value);
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    // A damaged record must be refused before any part of it is delivered.
    EXPECT_TRUE(callback.events.empty());
}

// Records before the body reach the callback in order, with escaped bytes
// decoded; a "#" and its two characters arriving apart make one reply.
TEST_F(ProxyTest, CallbackRecordsAndASplitReply)
{
    // The record numbers 0x1e62, 0x1e63 and 0x1e64 lead to onData, onMessage and onStatus. Lengths
    // count decoded bytes: the data record says 4 but takes 5 on the wire, since "}" and 03 stand
    // for 0x23. In the message, fe ff ff ff is -2, followed by the two texts with their lengths.
    Script(R"(reply s cb\x62\x1e\x00\x00\x04\x00\x00\x00\x01}\x03\x03\x04$cb\x63\x1e\x00\x00\xfe\xff\xff\xff\x02\x00\x00\x00hi\x03\x00\x00\x00abc$cb\x64\x1e\x00\x00\x03\x00\x00\x00$OK
split
reply ? OK\x05\x00\x00\x00
)");
    std::unique_ptr<RivoEcomProxy> proxy = Start();
    RecordingCallback callback;
    proxy->openChannel(64, 0, &callback);
    proxy->start();
    // Checked straight after start returns, so the callbacks must have run within that call.
    EXPECT_EQ(callback.events, (std::vector<std::string>{"data 01230304", "message -2 hi abc", "status 3"}));
    uint32_t value = 0;
    proxy->status(&value);
    EXPECT_EQ(value, 5u);
}

// A second open is refused without a request; close sends "O" only while a
// channel is open.
TEST_F(ProxyTest, ChannelRegistration)
{
    std::unique_ptr<RivoEcomProxy> proxy = Start();
    RecordingCallback callback;
    DataClient::Channel* channel = proxy->openChannel(64, 0, &callback);
    // Counted after the first open, so any request from the refused second open would show as a
    // difference.
    const std::size_t sent = Requests().size();
    try {
        proxy->openChannel(64, 0, &callback);
        ADD_FAILURE() << "a second open succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "internal channel open error");
    }
    EXPECT_EQ(Requests().size(), sent);
    proxy->closeChannel(channel);
    // The first close sends "O" and ends the registration; the second finds no open channel and
    // sends nothing, hence exactly one more request.
    proxy->closeChannel(channel);
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), sent + 1);
    EXPECT_EQ(requests.back(), "244f233030");
}

// A peek reply longer than the caller's buffer fills the buffer only; one
// shorter than it announces fails.
TEST_F(ProxyTest, PeekNeverWritesPastTheBuffer)
{
    Script(R"(reply p OK\x06\x00\x00\x00abcdef
reply p OK\x06\x00\x00\x00ab
)");
    std::unique_ptr<RivoEcomProxy> proxy = Start();
    // Four dots and the terminator, of which the peek may use only three. The fourth dot must
    // survive, giving "abc.".
    char buffer[5] = "....";
    uint32_t length = 3;
    proxy->peek(0, 0, buffer, &length);
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(buffer, "abc.");
    // This reply announces 6 bytes and brings 2. That is an error even though the 2 bytes would
    // fit.
    length = 4;
    try {
        proxy->peek(0, 0, buffer, &length);
        ADD_FAILURE() << "a short peek succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "invalid rsp response data");
    }
}

// A callback may call the proxy on its own thread; threads that exchange at
// once take turns.
TEST_F(ProxyTest, ReentrantCallbacksAndConcurrentThreads)
{
    Script(R"(reply s cb\x64\x1e\x00\x00\x01\x00\x00\x00$OK
reply ? OK\x09\x00\x00\x00
)");
    std::unique_ptr<RivoEcomProxy> proxy = Start();
    RecordingCallback callback;
    uint32_t inner = 0;
    // The inner call happens while start is still reading its reply, so the exchange must let the
    // same thread in again and keep the outer reply intact.
    callback.onStatusCall = [&] { proxy->status(&inner); };
    proxy->openChannel(64, 0, &callback);
    proxy->start();
    EXPECT_EQ(inner, 9u);

    constexpr int kRounds = 50;
    // Each thread counts in its own element, so the counters need no lock. They are read only
    // after both threads are joined.
    int failures[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int& failed : failures) {
        threads.emplace_back([&proxy, &failed] {
            for (int round = 0; round < kRounds; ++round) {
                uint32_t value = 0;
                // Caught inside the thread, because an exception that leaves a thread's function
                // ends the whole program.
                try {
                    proxy->status(&value);
                    // The script has one reply for "?", which the fake gateway must repeat for
                    // every round. A mixed-up exchange would show as another value or an
                    // exception.
                    failed += value == 9 ? 0 : 1;
                } catch (const std::exception&) {
                    ++failed;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures[0] + failures[1], 0);
}

// Only a gateway that runs, answers and speaks version 1 is kept.
TEST_F(ProxyTest, GatewayStartAndPortChoice)
{
    // With a port given, the fake gateway exits only on that port, so the proxy has to move on to
    // the next one.
    Script("exit -3 " + std::to_string(basePort) + "\n");
    {
        std::unique_ptr<RivoEcomProxy> proxy = Start();
        EXPECT_EQ(proxy->Port(), basePort + 1);
    }
    EXPECT_TRUE(NoChildLeft());

    struct Case {
        const char* script;
        const char* error;
    };
    // A wrong version is reported as such, while a gateway that exits on whatever port it is given
    // ends in the general start error.
    const Case cases[] = {
        {"version 2\n", "ecom version mismatch"},
        {"exit -3\n", "failed to start server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Script(c.script);
        try {
            Start();
            ADD_FAILURE() << "the proxy started";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        // No destructor runs for an object whose constructor threw, so the constructor itself has
        // to end and reap the gateway it started.
        EXPECT_TRUE(NoChildLeft());
        EXPECT_EQ(RivoEcomProxy::Create(basePort, kChunk), nullptr);
        EXPECT_TRUE(NoChildLeft());
    }
    // Destroying a null proxy must do nothing, so the result of a failed Create can be passed on
    // unchecked.
    RivoEcomProxy::Destroy(nullptr);
}

}  // namespace
