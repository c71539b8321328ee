// A peer's bytes into the remote-protocol server over a scripted byte stream
// and a recording target: the first byte sets the chunk size the bytes
// arrive in, the rest is what the peer sends until it closes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gdb_display.h"
#include "rsp_fakes.h"
#include "server/gdb_rsp_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t chunk = 1 + data[0] % 64;
    std::vector<std::string> chunks;
    for (std::size_t at = 1; at < size; at += chunk) {
        chunks.emplace_back(reinterpret_cast<const char*>(data + at), std::min(chunk, size - at));
    }
    AgentTesting::ScriptedIo io(chunks);
    AgentTesting::RecordingAdapter adapter;
    PYL_GDB_AGENT::GdbRspServer server(io, adapter);
    server.Run();
    return 0;
}
