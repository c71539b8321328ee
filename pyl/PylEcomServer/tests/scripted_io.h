// A link that delivers the bytes it is given on the next reads and takes
// whatever is written; once they are all read, it is a quiet peer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "gdb_io.h"

namespace GatewayTesting {

class ScriptedIo : public PYL_GDB_AGENT::IGdbIo {
public:
    std::string incoming;
    std::string written;

    uint32_t Open() override { return PYL_GDB_AGENT::kGdbIoOk; }
    uint32_t Close() override { return PYL_GDB_AGENT::kGdbIoOk; }
    uint32_t Accept(int32_t) override { return PYL_GDB_AGENT::kGdbIoOk; }
    std::string GetPeerName() override { return "scripted"; }
    void Disconnect() override {}
    uint32_t Read(void* buffer, uint32_t size, uint32_t* count) override
    {
        *count = static_cast<uint32_t>(std::min<std::size_t>(size, incoming.size()));
        std::memcpy(buffer, incoming.data(), *count);
        incoming.erase(0, *count);
        return PYL_GDB_AGENT::kGdbIoOk;
    }
    uint32_t WaitReadable(int32_t) override
    {
        return incoming.empty() ? PYL_GDB_AGENT::kGdbIoTimeout : PYL_GDB_AGENT::kGdbIoOk;
    }
    uint32_t Write(const void* buffer, uint32_t length, uint32_t* count) override
    {
        written.append(static_cast<const char*>(buffer), length);
        *count = length;
        return PYL_GDB_AGENT::kGdbIoOk;
    }
    uint32_t IsConnected() override { return PYL_GDB_AGENT::kGdbIoOk; }
    uint32_t Connect(const char*) override { return PYL_GDB_AGENT::kGdbIoOk; }
};

}  // namespace GatewayTesting
