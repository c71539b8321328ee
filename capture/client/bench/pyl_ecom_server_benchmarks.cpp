// The data-server gateway's costs beside their floor, in one run: the "v"
// round trip of a raw-frame client, and through the gateway proxy a read of
// 1000 register records, a peek of 64 KiB and a request of 64 MiB that comes
// back as 1024 data records of 64 KiB, all against pyl_ecom_server and the
// probe stand-in of build/bin; each beside a bare loopback exchange over
// QX_KEL::uSocket of the same request and reply bytes (RawEcho_...).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gdb_packet_buffer.h"
#include "loopback_exchange.h"
#include "rivo_ecom_proxy.h"
#include "uEnvironment.h"
#include "uSocket.h"

namespace {

constexpr uint32_t kChunk = 65536;
constexpr uint32_t kRecords = 1000;
constexpr uint32_t kPeekBytes = 64 * 1024;
// Divided by kBlockBytes this gives the 1024 records of the raw reply, so it has to stay a
// multiple of it.
constexpr uint32_t kRequestBytes = 64 * 1024 * 1024;
constexpr uint32_t kBlockBytes = 64 * 1024;
// The capture stand-in's bytes, repeated: no byte the link escapes.
constexpr const char* kCaptureHex = "0001020304050607";

using GatewayBench::FreePort;

bool ReceiveAll(QX_KEL::uSocket& socket, std::string& buffer, std::size_t count)
{
    // Resizing to the exact count lets callers compare the whole string with the expected reply. A
    // string reused across iterations keeps its capacity, so later rounds don't allocate.
    buffer.resize(count);
    return GatewayBench::ReceiveAll(socket, buffer.data(), static_cast<uint32_t>(count));
}

bool SendAll(QX_KEL::uSocket& socket, const std::string& bytes)
{
    return GatewayBench::SendAll(socket, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string Word(uint32_t value)
{
    // Lowest byte first, whatever the host's byte order: 1000 (0x3E8) becomes E8 03 00 00. The
    // braces build the string from a list of characters, so zero bytes are kept and the length is
    // always 4.
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 24)};
}

// The bytes escaped as the packet buffer puts them on the wire.
std::string Escaped(const std::string& bytes)
{
    // Room for every byte to become two. The wire length is known only after PutBinary, so the
    // result is sized from Length() and then copied out by index.
    PYL_GDB_AGENT::GdbPacketBuffer buffer(static_cast<uint32_t>(2 * bytes.size() + 1));
    buffer.PutBinary(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::string wire(buffer.Length(), '\0');
    for (uint32_t index = 0; index < buffer.Length(); ++index) {
        uint8_t byte = 0;
        buffer.PeekChar(index, &byte);
        wire[index] = static_cast<char>(byte);
    }
    return wire;
}

std::vector<QX_KEL::RIVO::RegisterAccess> Records()
{
    std::vector<QX_KEL::RIVO::RegisterAccess> records(kRecords);
    for (uint32_t index = 0; index < kRecords; ++index) {
        // Addresses step by 2, from 0x08000000 to 0x080007CE for the last of the 1000 records.
        records[index] = {1, 0x08000000 + 2 * index, 0};
    }
    return records;
}

std::string RecordBytes()
{
    std::string bytes;
    for (const QX_KEL::RIVO::RegisterAccess& record : Records()) {
        // Written field by field, so the bytes don't depend on the struct's layout in memory: 12
        // per record, 12000 in all.
        bytes += Word(record.access) + Word(record.address) + Word(record.value);
    }
    return bytes;
}

std::string PeekBytes()
{
    std::string bytes(kPeekBytes, '\0');
    for (uint32_t index = 0; index < kPeekBytes; ++index) {
        // Counts 0 to 255 over and over, 256 times. Every byte value occurs, so the escaped form
        // includes whatever the link has to escape, unlike the capture bytes above.
        bytes[index] = static_cast<char>(index & 0xFF);
    }
    return bytes;
}

// The gateway proxy over the gateway of build/bin, its probe stand-in set up
// by a scenario file of its own.
class GatewayProxy {
public:
    GatewayProxy()
        : scenario_(std::filesystem::temp_directory_path() /
                    ("pyl_ecom_server_benchmarks_" + std::to_string(::getpid())))
    {
        // The count is 2^40 bytes, enough for 16384 requests of 64 MiB. The file and the
        // environment have to be ready before Create.
        std::ofstream(scenario_) << "capture_bytes 0x10000000000 " << kCaptureHex << "\n";
        ::setenv("COMMON_SCANLIB", QX_BIN_DIR, 1);
        ::setenv("RIVO_SIM_SCENARIO", scenario_.c_str(), 1);
        ::unsetenv("RIVO_SIM_LOG");
        // Null when the gateway could not be started; each benchmark checks for that before using
        // it.
        proxy.reset(RivoEcomProxy::Create(FreePort(), kChunk));
    }
    ~GatewayProxy()
    {
        // Reset by hand because members are destroyed only after this body, and the scenario file
        // would then be removed while the proxy still existed.
        proxy.reset();
        std::filesystem::remove(scenario_);
    }

    std::unique_ptr<RivoEcomProxy> proxy;

private:
    std::filesystem::path scenario_;
};

class CountingCallback : public QX_KEL::RIVO::DataClient::Callback {
public:
    // Adds up lengths without reading the data, so the callback adds next to nothing to the
    // measured transfer.
    void onData(const unsigned char*, uint32_t length) override { bytes += length; }
    void onMessage(int32_t, const char*, const char*) override {}
    void onStatus(int32_t) override {}
    uint64_t bytes = 0;
};

void GatewayVersionRoundTrip(benchmark::State& state)
{
    const uint32_t port = FreePort();
    const unsigned pid = QX_KEL::uEnvironment::StartProcess("pyl_ecom_server", ("1 " + std::to_string(port)).c_str(),
                                                            true, QX_BIN_DIR);
    QX_KEL::uSocket client;
    bool connected = false;
    // The new process may not be listening yet, so the connect is retried up to 100 times with 20
    // ms between tries, about two seconds of waiting. A pid of 0 skips the loop, and the failure
    // is reported by the first iteration.
    for (int attempt = 0; attempt < 100 && pid != 0 && !connected; ++attempt) {
        connected = client.Connect("127.0.0.1", port) == QX_KEL::uSocket::kSuccess;
        if (!connected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const std::string request = "$v#00";
    // Ten bytes: "$OK", then 01 00 00 00, then "#00". The loop compares all of them, so a wrong
    // answer stops the benchmark just as a lost connection does.
    const std::string reply = "$OK" + Word(1) + "#00";
    std::string received;
    for (auto _ : state) {
        if (!connected || !SendAll(client, request) || !ReceiveAll(client, received, reply.size()) ||
            received != reply) {
            state.SkipWithError("the gateway did not answer");
            break;
        }
    }
    // Sent without waiting for an answer and with the result ignored. This cleanup is also reached
    // after a failed iteration, since the loop breaks rather than returns.
    SendAll(client, "$D#00");
    client.Close();
    QX_KEL::uEnvironment::TerminateProcessById(pid);
}

void ProxyReadRecords(benchmark::State& state)
{
    GatewayProxy gateway;
    if (!gateway.proxy) {
        state.SkipWithError("the gateway did not start");
        return;
    }
    std::vector<QX_KEL::RIVO::RegisterAccess> records = Records();
    for (auto _ : state) {
        gateway.proxy->read(records.data(), static_cast<int32_t>(records.size()));
        benchmark::DoNotOptimize(records.data());
    }
    // Counts the 12000 record bytes once per call, the same payload RawEcho_ReadRecords reports,
    // so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * 12);
}

// The proxy's channel over a gateway that started, else null with the
// benchmark skipped.
QX_KEL::RIVO::DataClient::Channel* OpenChannel(GatewayProxy& gateway, CountingCallback& callback,
                                               benchmark::State& state)
{
    if (!gateway.proxy) {
        state.SkipWithError("the gateway did not start");
        return nullptr;
    }
    return gateway.proxy->openChannel(0x40000, 0, &callback);
}

void ProxyPeek(benchmark::State& state)
{
    GatewayProxy gateway;
    CountingCallback callback;
    QX_KEL::RIVO::DataClient::Channel* channel = OpenChannel(gateway, callback, state);
    if (channel == nullptr) {
        return;
    }
    std::string buffer(kPeekBytes, '\0');
    for (auto _ : state) {
        // Passed by address and checked after the call, so it is set to the full size again for
        // each peek.
        uint32_t length = kPeekBytes;
        channel->peek(0, 0, buffer.data(), &length);
        if (length != kPeekBytes) {
            state.SkipWithError("a short peek");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPeekBytes);
}

void ProxyRequest(benchmark::State& state)
{
    GatewayProxy gateway;
    CountingCallback callback;
    QX_KEL::RIVO::DataClient::Channel* channel = OpenChannel(gateway, callback, state);
    if (channel == nullptr) {
        return;
    }
    for (auto _ : state) {
        channel->request(kRequestBytes);
    }
    // The callback's count runs over the whole benchmark, so it is compared with the total: 3
    // iterations must have delivered 201326592 bytes. This relies on request() having delivered
    // everything by the time it returns.
    if (callback.bytes != static_cast<uint64_t>(state.iterations()) * kRequestBytes) {
        state.SkipWithError("bytes went missing");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRequestBytes);
}

// A peer that answers each request of its size with the reply, over
// loopback, as the gateway would put both on the wire.
void RawEcho(benchmark::State& state, const std::string& request, const std::string& reply, int64_t payloadBytes)
{
    QX_KEL::uSocket server;
    if (server.Listen(0, "127.0.0.1") != QX_KEL::uSocket::kSuccess) {
        state.SkipWithError("no listening socket");
        return;
    }
    std::thread peer([&server, &request, &reply] {
        std::unique_ptr<QX_KEL::uSocket> connection = server.AcceptClient();
        std::string received;
        // The request is read in full before the reply is sent, and the client likewise sends in
        // full before it reads. The two sides therefore never block each other with large sends in
        // both directions.
        while (connection && ReceiveAll(*connection, received, request.size()) && SendAll(*connection, reply)) {
        }
    });
    QX_KEL::uSocket client;
    const bool connected = client.Connect("127.0.0.1", server.GetLocalPort()) == QX_KEL::uSocket::kSuccess;
    std::string received;
    for (auto _ : state) {
        if (!connected || !SendAll(client, request) || !ReceiveAll(client, received, reply.size())) {
            state.SkipWithError("the loopback peer failed");
            break;
        }
    }
    client.Close();
    // The thread holds references to request and reply, so it must end before this function
    // returns; closing the client above is what ends its loop.
    peer.join();
    // The payload is passed in rather than taken from the string sizes, which also include framing
    // and escapes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * payloadBytes);
}

void RawEcho_Version(benchmark::State& state)
{
    // With a payload of 0 the byte rate says nothing here; the time per round trip is the result.
    RawEcho(state, "$v#00", "$OK" + Word(1) + "#00", 0);
}

void RawEcho_ReadRecords(benchmark::State& state)
{
    const std::string records = Escaped(RecordBytes());
    // The records travel both ways: after the record count in the request, and again after "OK" in
    // the reply.
    RawEcho(state, "$m" + Escaped(Word(kRecords)) + records + "#00", "$OK" + records + "#00", kRecords * 12);
}

void RawEcho_Peek(benchmark::State& state)
{
    // Two zero words and the length match the arguments of ProxyPeek's call, followed by 64 KiB of
    // zeros like its initial buffer. The request is thus about as large as the reply.
    const std::string request = "$p" + Escaped(Word(0) + Word(0) + Word(kPeekBytes) + std::string(kPeekBytes, '\0')) + "#00";
    RawEcho(state, request, "$OK" + Escaped(Word(kPeekBytes) + PeekBytes()) + "#00", kPeekBytes);
}

void RawEcho_Request(benchmark::State& state)
{
    std::string block;
    while (block.size() < kBlockBytes) {
        // The explicit length of 8 is needed because the literal starts with a zero byte and would
        // otherwise give an empty string. 8192 rounds fill the block exactly.
        block += std::string("\x00\x01\x02\x03\x04\x05\x06\x07", 8);
    }
    // The closing "$" opens whatever follows, the next record or the final "OK#00"; the first
    // record's "$" is the one reply starts with.
    const std::string record = "cb" + Escaped(Word(7778) + Word(kBlockBytes) + block) + "$";
    std::string reply = "$";
    // The 8 spare bytes cover the leading "$" and the five of "OK#00", so the reply of over 64 MiB
    // is never reallocated while it grows.
    reply.reserve(kRequestBytes / kBlockBytes * record.size() + 8);
    for (uint32_t index = 0; index < kRequestBytes / kBlockBytes; ++index) {
        reply += record;
    }
    reply += "OK#00";
    RawEcho(state, "$r" + Escaped(Word(kRequestBytes)) + "#00", reply, kRequestBytes);
}

}  // namespace

// Each floor is registered just before its gateway counterpart, so the pairs stand together in the
// results. Real time is used because the work is done largely in the peer thread or the gateway
// process.
BENCHMARK(RawEcho_Version)->UseRealTime();
BENCHMARK(GatewayVersionRoundTrip)->UseRealTime();
BENCHMARK(RawEcho_ReadRecords)->UseRealTime();
BENCHMARK(ProxyReadRecords)->UseRealTime();
BENCHMARK(RawEcho_Peek)->UseRealTime();
BENCHMARK(ProxyPeek)->UseRealTime();
BENCHMARK(RawEcho_Request)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ProxyRequest)->UseRealTime()->Unit(benchmark::kMillisecond);
