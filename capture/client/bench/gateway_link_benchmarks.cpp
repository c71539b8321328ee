// The gateway link's costs beside their floors, in one run: the "?" round
// trip through the proxy and the fake gateway beside a bare loopback
// ping-pong of the same request and reply bytes over QX_KEL::uSocket, and
// escaping plus unescaping 64 KiB of random bytes through the packet buffer
// beside a memcpy of them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gdb_packet_buffer.h"
#include "loopback_exchange.h"
#include "rivo_ecom_proxy.h"
#include "uSocket.h"

namespace {

using GatewayBench::FreePort;
using GatewayBench::ReceiveAll;
using GatewayBench::SendAll;

// Both arrays hold zero bytes, so their lengths come from sizeof less the terminator; strlen would
// stop at the first zero. That gives 9 bytes for the request (2 + 4 + 3) and 10 for the reply (3 +
// 4 + 3).
constexpr char kRequest[] = "$?\0\0\0\0#00";
constexpr char kReply[] = "$OK\x05\0\0\0#00";
constexpr uint32_t kRequestBytes = sizeof kRequest - 1;
constexpr uint32_t kReplyBytes = sizeof kReply - 1;
constexpr uint32_t kBinaryBytes = 64 * 1024;

void ProxyStatusRoundTrip(benchmark::State& state)
{
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / ("gateway_link_benchmarks_" + std::to_string(::getpid()));
    // The doubled backslashes put the text \x05 in the script, not the byte itself. The temporary
    // stream closes at the end of the statement, so the file is complete before the proxy is
    // created.
    std::ofstream(script) << "reply ? OK\\x05\\x00\\x00\\x00\n";
    ::setenv("COMMON_SCANLIB", QX_FAKE_ECOM_SERVER_DIR, 1);
    ::setenv("FAKE_ECOM_SCRIPT", script.c_str(), 1);
    std::unique_ptr<RivoEcomProxy> proxy(RivoEcomProxy::Create(FreePort(), 65536));
    if (!proxy) {
        state.SkipWithError("the fake gateway did not start");
        return;
    }
    uint32_t value = 0;
    for (auto _ : state) {
        proxy->status(&value);
        benchmark::DoNotOptimize(value);
    }
    // The proxy goes first, so the script stays in place for as long as the proxy exists.
    proxy.reset();
    std::filesystem::remove(script);
}

void RawPingPong(benchmark::State& state)
{
    QX_KEL::uSocket server;
    if (server.Listen(0, "127.0.0.1") != QX_KEL::uSocket::kSuccess) {
        state.SkipWithError("no listening socket");
        return;
    }
    // The peer answers by byte count alone and never looks at the request. Its loop ends when a
    // receive or send fails, which is how closing the client stops the thread.
    std::thread peer([&server] {
        std::unique_ptr<QX_KEL::uSocket> connection = server.AcceptClient();
        char request[kRequestBytes];
        while (connection && ReceiveAll(*connection, request, kRequestBytes) &&
               SendAll(*connection, kReply, kReplyBytes)) {
        }
    });
    QX_KEL::uSocket client;
    const bool connected = client.Connect("127.0.0.1", server.GetLocalPort()) == QX_KEL::uSocket::kSuccess;
    char reply[kReplyBytes];
    for (auto _ : state) {
        // A failed connect is reported here rather than by an early return, so the close and join
        // below still run.
        if (!connected || !SendAll(client, kRequest, kRequestBytes) || !ReceiveAll(client, reply, kReplyBytes)) {
            state.SkipWithError("the loopback peer failed");
            break;
        }
    }
    // Close has to come before join: the peer is blocked in ReceiveAll until the connection ends.
    client.Close();
    peer.join();
}

const std::vector<uint8_t>& RandomBytes()
{
    // Built once from a fixed seed, so both benchmarks work on identical bytes in every run.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> random(kBinaryBytes);
        std::mt19937 generator(20261218);
        for (uint8_t& byte : random) {
            byte = static_cast<uint8_t>(generator());
        }
        return random;
    }();
    return bytes;
}

void PutAndGetBinary(benchmark::State& state)
{
    const std::vector<uint8_t>& input = RandomBytes();
    std::vector<uint8_t> output(kBinaryBytes);
    // Sized for the worst case, in which every byte is escaped into two: 2 * 65536 + 1 = 131073.
    PYL_GDB_AGENT::GdbPacketBuffer buffer(2 * kBinaryBytes + 1);
    for (auto _ : state) {
        buffer.Clear();
        buffer.PutBinary(input.data(), kBinaryBytes);
        uint32_t count = 0;
        buffer.GetBinary(output.data(), kBinaryBytes, &count);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBinaryBytes);
}

void Memcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& input = RandomBytes();
    std::vector<uint8_t> output(kBinaryBytes);
    for (auto _ : state) {
        std::memcpy(output.data(), input.data(), kBinaryBytes);
        benchmark::DoNotOptimize(output.data());
        // Together with DoNotOptimize this makes the copied bytes count as observed; otherwise the
        // compiler could drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBinaryBytes);
}

}  // namespace

// The two round trips wait on another thread or process, which CPU time would leave out, so they
// are measured in real time. The two buffer benchmarks stay on the calling thread and keep the
// default.
BENCHMARK(RawPingPong)->UseRealTime();
BENCHMARK(ProxyStatusRoundTrip)->UseRealTime();
BENCHMARK(Memcpy);
BENCHMARK(PutAndGetBinary);
