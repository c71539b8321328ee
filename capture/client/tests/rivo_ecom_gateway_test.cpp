// The gateway proxy against the real gateway program in build/bin and the
// probe stand-in it loads: the calls of a capture from end to end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "qx_testing/loopback_peer.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "rivo_ecom_proxy.h"
#include "uSocket.h"

namespace {

using QX_KEL::RIVO::DataClient;
using QX_KEL::RIVO::RegisterAccess;

// Keeps each delivered block as a separate string, so the test can check the block sizes as well
// as the joined bytes. Messages and status values are ignored.
class BlockCallback : public DataClient::Callback {
public:
    void onData(const unsigned char* bytes, uint32_t length) override
    {
        blocks.emplace_back(reinterpret_cast<const char*>(bytes), length);
    }
    void onMessage(int32_t, const char*, const char*) override {}
    void onStatus(int32_t) override {}
    std::vector<std::string> blocks;
};

// The proxy starts the gateway, checks its version and carries register
// accesses, a peek and a request of 150,000 bytes (three blocks of at most
// 64 KiB); destroying it leaves no gateway behind.
TEST(ProxyWithGateway, CaptureCallsEndToEnd)
{
    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    // The environment has to be complete before the proxy is created, because the gateway starts
    // as a child process and takes its variables from there.
    environment.Set("COMMON_SCANLIB", QX_BIN_DIR);
    environment.Set("RIVO_SIM_SCENARIO", folder / "scenario");
    environment.Set("RIVO_SIM_LOG", folder / "log");
    // Presets one register of access 1 and makes 150,000 bytes ready, repeating the four bytes 00
    // 01 02 03.
    QxTesting::WriteFile(folder / "scenario", "register 1 0x08000032 0x02fa\ncapture_bytes 150000 00010203\n");
    const uint32_t basePort = QxTesting::LoopbackPeer::UnusedPorts(8);
    std::unique_ptr<RivoEcomProxy> proxy(RivoEcomProxy::Create(basePort, 65536));
    ASSERT_NE(proxy, nullptr);
    // Kept because the port is probed after the proxy is gone.
    const uint32_t port = proxy->Port();

    RegisterAccess written[2] = {{1, 0x08000010, 0x0301}, {2, 0x01C40044, 1}};
    proxy->write(written, 2);
    // One register written just before, one preset by the scenario, and one that nobody set: it
    // reads 0, which must replace the 9 passed in.
    RegisterAccess read[3] = {{1, 0x08000010, 0}, {1, 0x08000032, 0}, {2, 0x01C70404, 9}};
    proxy->read(read, 3);
    EXPECT_EQ(read[0].value, 0x0301u);
    EXPECT_EQ(read[1].value, 0x02FAu);
    EXPECT_EQ(read[2].value, 0u);

    BlockCallback callback;
    DataClient::Channel* channel = proxy->openChannel(0x40000, 0, &callback);
    channel->start();
    std::string peeked(16, '.');
    uint32_t length = 16;
    channel->peek(0x10, 0, peeked.data(), &length);
    EXPECT_EQ(length, 16u);
    // The peek starts at 0x10 and each byte equals its own address.
    EXPECT_EQ(peeked, std::string("\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f"));
    uint32_t ready = 0;
    channel->status(&ready);
    EXPECT_EQ(ready, 150000u);
    channel->request(150000);
    // 150,000 bytes are two full blocks of 65,536 and a rest of 18,928.
    ASSERT_EQ(callback.blocks.size(), 3u);
    EXPECT_EQ(callback.blocks[0].size(), 65536u);
    EXPECT_EQ(callback.blocks[1].size(), 65536u);
    EXPECT_EQ(callback.blocks[2].size(), 18928u);
    std::string delivered;
    for (const std::string& block : callback.blocks) {
        delivered += block;
    }
    std::string expected;
    while (expected.size() < 150000) {
        // The explicit length is needed because the text begins with a zero byte, which would
        // otherwise end it at once.
        expected += std::string("\x00\x01\x02\x03", 4);
    }
    EXPECT_TRUE(delivered == expected.substr(0, 150000));
    channel->stop();
    proxy->closeChannel(channel);
    // Destroyed here rather than at the end of the test, since the checks below look at what
    // remains afterwards.
    proxy.reset();

    // ECHILD means there is no child at all, neither running nor ended and waiting to be reaped.
    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD) << "a gateway is left";
    QX_KEL::uSocket probe;
    EXPECT_NE(probe.Connect("127.0.0.1", port), QX_KEL::uSocket::kSuccess);
    const std::vector<std::string> expectedCalls = {
        "createDataClient(1)", "clients 1",   "write(2)",
        "write 1 0x08000010 0x00000301", "write 2 0x01c40044 0x00000001", "read(3)",
        "read 1 0x08000010 0x00000301", "read 1 0x08000032 0x000002fa", "read 2 0x01c70404 0x00000000",
        "openChannel(262144, 0)", "start()", "peek(16, 0, 16)", "status()", "request(150000)", "stop()",
        "closeChannel()"};
    const std::vector<std::string> calls = QxTesting::ReadLines(folder / "log");
    // Guards the range taken below. Only the start of the log is compared, so further lines after
    // closeChannel() are accepted.
    ASSERT_GE(calls.size(), expectedCalls.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expectedCalls.size()), expectedCalls);
}

}  // namespace
