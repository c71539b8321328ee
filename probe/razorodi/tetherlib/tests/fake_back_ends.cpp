#include "fake_back_ends.h"

#include <cstdio>

#include "gdb_backend.h"
#include "kind0_port.h"

namespace TetherLibTesting {

FakeKind0Port& Kind0Port()
{
    static FakeKind0Port port;
    return port;
}

FakeGdbBackEnd& GdbBackEnd()
{
    static FakeGdbBackEnd backEnd;
    return backEnd;
}

namespace {

std::string Hex(uint32_t value)
{
    char text[12];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Logs the access; its status.
uint32_t Access(const std::string& call)
{
    FakeKind0Port& port = Kind0Port();
    port.calls.push_back(call);
    return port.failing.count(call) != 0 ? port.accessFailure : 0;
}

}  // namespace

}  // namespace TetherLibTesting

namespace TetherLib {

using TetherLibTesting::Access;
using TetherLibTesting::Hex;
using TetherLibTesting::Kind0Port;

uint32_t DebugWriteDP(uint32_t registerAddress, uint32_t value)
{
    return Access("WriteDP " + Hex(registerAddress) + " " + Hex(value));
}

uint32_t DebugReadDP(uint32_t registerAddress, uint32_t* value)
{
    const uint32_t status = Access("ReadDP " + Hex(registerAddress));
    TetherLibTesting::FakeKind0Port& port = Kind0Port();
    if (status == 0 && registerAddress == 0x4) {
        const std::size_t last = port.controlStatus.size() - 1;
        *value = port.controlStatus[std::min(port.controlStatusReads++, last)];
    }
    return status;
}

bool DebugTapselConnect(uint32_t port)
{
    return Access("TapselConnect " + Hex(port)) == 0;
}

uint32_t DebugCheckIdentity()
{
    Access("CheckIdentity");
    return Kind0Port().identityStatus;
}

uint32_t DebugReadMem(uint32_t address, uint32_t* value, int32_t size)
{
    const uint32_t status = Access("ReadMem " + Hex(address) + (size == 2 ? "" : " size " + Hex(size)));
    if (status == 0) {
        const auto word = Kind0Port().memory.find(address);
        *value = word != Kind0Port().memory.end() ? word->second : 0;
    }
    return status;
}

uint32_t DebugWriteMem(uint32_t address, uint32_t value, int32_t size)
{
    return Access("WriteMem " + Hex(address) + " " + Hex(value) + (size == 2 ? "" : " size " + Hex(size)));
}

uint32_t RuzeveveFlashSuspendClear()
{
    Access("FlashSuspendClear");
    return 1;
}

uint32_t GDBOpen(uint32_t frequencyHz, uint32_t mode, const char* entryName, int32_t kind, uint64_t location)
{
    auto& backEnd = TetherLibTesting::GdbBackEnd();
    backEnd.calls.push_back("GDBOpen " + std::to_string(frequencyHz) + " " + std::to_string(mode) + " " + entryName +
                            " " + std::to_string(kind) + " " + std::to_string(location));
    return backEnd.status;
}

uint32_t GDBInit(uint32_t accessCheckMode, uint32_t clockHz)
{
    auto& backEnd = TetherLibTesting::GdbBackEnd();
    backEnd.calls.push_back("GDBInit " + std::to_string(accessCheckMode) + " " + std::to_string(clockHz));
    return backEnd.status;
}

uint32_t GDBClose()
{
    auto& backEnd = TetherLibTesting::GdbBackEnd();
    backEnd.calls.push_back("GDBClose");
    return backEnd.status;
}

uint32_t GDBGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision)
{
    auto& backEnd = TetherLibTesting::GdbBackEnd();
    backEnd.calls.push_back("GDBGetDeviceInformation");
    *deviceClass = 3;
    *partNumber = 0xA1;
    *revision = 0x0102;
    return backEnd.status;
}

}  // namespace TetherLib
