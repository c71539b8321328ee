#include "fake_back_ends.h"

#include <algorithm>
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

// Logs the GDB back end's call; its status.
uint32_t GdbCall(const std::string& call)
{
    FakeGdbBackEnd& backEnd = GdbBackEnd();
    backEnd.calls.push_back(call);
    return backEnd.status;
}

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
using TetherLibTesting::GdbCall;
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
    TetherLibTesting::FakeKind0Port& port = Kind0Port();
    if (status != 0) {
        return status;
    }
    if (const auto sequence = port.readSequences.find(address); sequence != port.readSequences.end()) {
        const std::size_t last = sequence->second.size() - 1;
        *value = sequence->second[std::min(port.sequenceReads[address]++, last)];
    } else {
        const auto word = port.memory.find(address);
        *value = word != port.memory.end() ? word->second : 0;
    }
    return status;
}

uint32_t DebugWriteMem(uint32_t address, uint32_t value, int32_t size)
{
    return Access("WriteMem " + Hex(address) + " " + Hex(value) + (size == 2 ? "" : " size " + Hex(size)));
}

uint32_t DebugWriteBlock(uint32_t address, const uint8_t*, int32_t count)
{
    return Access("WriteBlock " + Hex(address) + " " + Hex(static_cast<uint32_t>(count)));
}

StickyError CheckStickyError()
{
    return {Access("CheckStickyError"), Kind0Port().stickyError};
}

uint32_t RuzeveveFlashSuspendClear()
{
    Access("FlashSuspendClear");
    return 1;
}

uint32_t GDBOpen(uint32_t frequencyHz, uint32_t mode, const char* entryName, int32_t kind, uint64_t location)
{
    return GdbCall("GDBOpen " + std::to_string(frequencyHz) + " " + std::to_string(mode) + " " + entryName + " " +
                   std::to_string(kind) + " " + std::to_string(location));
}

uint32_t GDBInit(uint32_t accessCheckMode, uint32_t clockHz)
{
    return GdbCall("GDBInit " + std::to_string(accessCheckMode) + " " + std::to_string(clockHz));
}

uint32_t GDBClose()
{
    return GdbCall("GDBClose");
}

uint32_t GDBGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision)
{
    *deviceClass = 3;
    *partNumber = 0xA1;
    *revision = 0x0102;
    return GdbCall("GDBGetDeviceInformation");
}

uint32_t GDBGetDeviceFlashPageSize(uint32_t* pageSize)
{
    *pageSize = 1024;
    return GdbCall("GDBGetDeviceFlashPageSize");
}

uint32_t GDBGetIDCode(uint32_t*)
{
    return GdbCall("GDBGetIDCode");
}

uint32_t GDBCoreReset()
{
    return GdbCall("GDBCoreReset");
}

uint32_t GDBSystemReset()
{
    return GdbCall("GDBSystemReset");
}

uint32_t GDBHardwareReset()
{
    return GdbCall("GDBHardwareReset");
}

uint32_t GDBReadMem(uint32_t address, uint32_t*, int32_t size)
{
    return GdbCall("GDBReadMem " + std::to_string(address) + " " + std::to_string(size));
}

uint32_t GDBWriteMem(uint32_t address, uint32_t value, int32_t size)
{
    return GdbCall("GDBWriteMem " + std::to_string(address) + " " + std::to_string(value) + " " +
                   std::to_string(size));
}

uint32_t GDBWriteBlock(uint32_t address, const uint8_t*, int32_t count)
{
    return GdbCall("GDBWriteBlock " + std::to_string(address) + " " + std::to_string(count));
}

uint32_t GDBReadBlock(uint32_t address, uint8_t*, int32_t count)
{
    return GdbCall("GDBReadBlock " + std::to_string(address) + " " + std::to_string(count));
}

uint32_t GDBHaltCore()
{
    return GdbCall("GDBHaltCore");
}

uint32_t GDBStartCore()
{
    return GdbCall("GDBStartCore");
}

uint32_t GDBStepCore()
{
    return GdbCall("GDBStepCore");
}

uint32_t GDBGetCoreState(uint32_t*)
{
    return GdbCall("GDBGetCoreState");
}

uint32_t GDBWriteCoreRegister(int32_t registerNumber, uint32_t value)
{
    return GdbCall("GDBWriteCoreRegister " + std::to_string(registerNumber) + " " + std::to_string(value));
}

uint32_t GDBReadCoreRegister(int32_t registerNumber, uint32_t*)
{
    return GdbCall("GDBReadCoreRegister " + std::to_string(registerNumber));
}

uint32_t GDBSetBreakpoint(uint32_t address)
{
    return GdbCall("GDBSetBreakpoint " + std::to_string(address));
}

uint32_t GDBClearBreakpoint(uint32_t address)
{
    return GdbCall("GDBClearBreakpoint " + std::to_string(address));
}

uint32_t GDBEraseBlock(uint32_t address, uint32_t length)
{
    return GdbCall("GDBEraseBlock " + std::to_string(address) + " " + std::to_string(length));
}

uint32_t GDBProgramBlock(uint32_t address, const uint8_t*, int32_t count)
{
    return GdbCall("GDBProgramBlock " + std::to_string(address) + " " + std::to_string(count));
}

uint32_t GDBUnlock(uint32_t frequencyHz, uint32_t variant, const char* entryName, uint32_t deviceClass, int32_t kind,
                   uint64_t location)
{
    return GdbCall("GDBUnlock " + std::to_string(frequencyHz) + " " + std::to_string(variant) + " " + entryName + " " +
                   std::to_string(deviceClass) + " " + std::to_string(kind) + " " + std::to_string(location));
}

}  // namespace TetherLib
