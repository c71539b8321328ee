// Feeds arbitrary bytes to the gateway's packet loop as its peer would send
// them: the server object with the data-client stand-in of either interface
// loaded, answering each packet it finds, in reads of a chosen size, until
// the bytes are used up or a packet ends the loop; then the data client
// unloads. Whatever the bytes, every packet gets an answer or is passed
// over, and nothing hangs. The simulated probe starts each input afresh and
// records at most 64 KiB of given bytes, at once, so that a channel opened
// with a buffer of gigabytes costs no more than a small one.
//
// The first byte chooses the interface (bit 0: 2 when set, else 1) and the
// read size (1 to 32768 bytes: 2 to the power of bits 1 to 4); the rest is
// what the peer sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gdb_packet_buffer.h"
#include "pyl_ecom_server.h"
#include "rivo_dataclient_testing.h"
#include "scripted_io.h"

namespace {

// Packets answered at the most: an input holds far fewer.
constexpr int kMostCommands = 100000;
constexpr std::uint64_t kCaptureBytes = 65536;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int interfaceId = (bytes[0] & 1) != 0 ? 2 : 1;
    const std::uint32_t readSize = 1u << (bytes[0] >> 1 & 0xF);
    static const RivoDataClientTesting::Controls& probe = *new RivoDataClientTesting::Controls;
    probe.Reset();
    probe.SetCaptureBytes(std::string("\x23\x24\x2a\x7d\x00\xff", 6), kCaptureBytes);
    GatewayTesting::ScriptedIo io;
    io.incoming.assign(reinterpret_cast<const char*>(bytes + 1), size - 1);
    PylEcomServer server(&io, interfaceId, false, readSize);
    if (server.LoadDataClient() != 0) {
        __builtin_trap();  // the stand-ins are built beside the fuzzer
    }
    PYL_GDB_AGENT::GdbPacketBuffer receive(readSize + 1);
    PYL_GDB_AGENT::GdbPacketBuffer reply(readSize + 1);
    for (int command = 0; command < kMostCommands && !server.Exiting(); ++command) {
        std::uint32_t end = 0;
        if (io.incoming.empty() && !receive.HoldsWholePacket(&end)) {
            break;
        }
        server.ReceiveCommand(receive, reply);
    }
    server.UnloadDataClient();
    return 0;
}
