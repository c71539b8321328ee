// A debug library in TetherLib's place for the driver's tests: the 21 entry
// points the driver binds, each journalled as one line of its name and
// arguments (hex for addresses and values) and answering the status a test
// scripts (0 otherwise), over a memory of bytes (zeros where nothing was
// written; DebugGetCoreState reads DHCSR from it) and a file of core
// registers; a step moves the PC (register 15) on by 2. Built once whole and once without DebugUnlock
// (TETHERLIB_DOUBLE_WITHOUT_UNLOCK).
#include <cstdio>
#include <deque>
#include <map>
#include <string>

#include "TetherLib.h"
#include "stand_in_support/call_log.h"
#include "tetherlib_double.h"

namespace {

// The driver's calls and the test's controls work on one shared state. A Debug entry point passes
// through Called, which journals it and takes the next scripted status. Results handed back
// through pointers are filled in whatever that status is, while writes and the step change the
// state only when it is TETHER_STATUS_OK. The TetherDouble functions set up or inspect the same
// state without journalling, so a test's own accesses do not mix with the driver's.
struct Double {
    std::string journal;
    std::map<std::string, std::deque<uint32_t>> scripted;
    std::map<uint32_t, uint8_t> memory;
    std::map<int32_t, uint32_t> registers;
};

// Created on first use and never destroyed, so a call that comes while the program is shutting
// down still finds it.
Double& State()
{
    static Double& state = *new Double;
    return state;
}

// Journals the call before choosing the answer, so a call scripted to fail leaves its line too.
uint32_t Called(const char* name, const std::string& arguments = "")
{
    Double& state = State();
    state.journal += name;
    state.journal += arguments;
    state.journal += '\n';
    // A name not seen before gets an empty queue here, which reads as success. The scripted name
    // must match the function's exactly.
    auto& statuses = state.scripted[name];
    if (statuses.empty()) {
        return TETHER_STATUS_OK;
    }
    const uint32_t status = statuses.front();
    statuses.pop_front();
    return status;
}

// The leading space separates the arguments in the journal line. Digits are lowercase without
// padding, as the tests' expected lines need: 0 gives " 0x0".
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, " 0x%x", value);
    return text;
}

// Takes 64 bits so that both signed and unsigned 32-bit arguments print their own value.
std::string Decimal(int64_t value)
{
    return " " + std::to_string(value);
}

// Turns a size code into a byte count; a code that is neither word nor halfword counts as one
// byte.
uint32_t Bytes(int32_t size)
{
    return size == TETHER_ACCESS_WORD ? 4 : size == TETHER_ACCESS_HALFWORD ? 2 : 1;
}

// Puts bytes together little-endian: 0x70, 0x00, 0x20, 0xE1 give 0xE1200070. The count must not
// exceed 4, the width of the result.
uint32_t Load(uint32_t address, uint32_t count)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Widened before the shift, since a byte promoted to int would overflow when its top bit
        // is moved up by 24. Looking up an absent address adds it as zero.
        value |= uint32_t{State().memory[address + i]} << (8 * i);
    }
    return value;
}

// The reverse of Load: 0xBE00 with a count of 2 stores 0x00, then 0xBE.
void Store(uint32_t address, uint32_t value, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        State().memory[address + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

}  // namespace

QX_EXPORT_C uint32_t DebugOpen(uint32_t frequencyHz, const char* description, uint32_t mode)
{
    // A null description is journalled as (null) in quotes, because adding a null pointer to a
    // string is undefined.
    return Called("DebugOpen", Decimal(frequencyHz) + " \"" + (description ? description : "(null)") + "\"" +
                                   Decimal(mode));
}

QX_EXPORT_C uint32_t DebugClose()
{
    return Called("DebugClose");
}

QX_EXPORT_C uint32_t DebugInit(uint32_t accessCheckMode)
{
    return Called("DebugInit", Decimal(accessCheckMode));
}

// The identity is fixed, so a test can script only the status, not another device.
QX_EXPORT_C uint32_t DebugGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision)
{
    *deviceClass = 5;
    *partNumber = 0x42;
    *revision = 0x101;
    return Called("DebugGetDeviceInformation");
}

QX_EXPORT_C uint32_t DebugGetIDCode(uint32_t* idCode)
{
    *idCode = 0x2BA01477;
    return Called("DebugGetIDCode");
}

QX_EXPORT_C uint32_t DebugCoreReset()
{
    return Called("DebugCoreReset");
}

QX_EXPORT_C uint32_t DebugSystemReset()
{
    return Called("DebugSystemReset");
}

QX_EXPORT_C uint32_t DebugHardwareReset()
{
    return Called("DebugHardwareReset");
}

QX_EXPORT_C uint32_t DebugHaltCore()
{
    return Called("DebugHaltCore");
}

// Only journalled: DHCSR in memory stays as it was, and a test that needs a running core writes
// that word itself.
QX_EXPORT_C uint32_t DebugStartCore()
{
    return Called("DebugStartCore");
}

QX_EXPORT_C uint32_t DebugGetCoreState(uint32_t* dhcsr)
{
    *dhcsr = Load(0xE000EDF0, 4);
    return Called("DebugGetCoreState");
}

// No instruction is fetched or executed. The PC moves by 2 even where a 4-byte instruction would
// lie, and a failed step leaves it in place.
QX_EXPORT_C uint32_t DebugStepCore()
{
    const uint32_t status = Called("DebugStepCore");
    if (status == TETHER_STATUS_OK) {
        State().registers[15] += 2;
    }
    return status;
}

QX_EXPORT_C uint32_t DebugWriteCoreRegister(int32_t registerNumber, uint32_t value)
{
    const uint32_t status = Called("DebugWriteCoreRegister", Decimal(registerNumber) + Hex(value));
    if (status == TETHER_STATUS_OK) {
        State().registers[registerNumber] = value;
    }
    return status;
}

// A register nobody has set reads as 0.
QX_EXPORT_C uint32_t DebugReadCoreRegister(int32_t registerNumber, uint32_t* value)
{
    *value = State().registers[registerNumber];
    return Called("DebugReadCoreRegister", Decimal(registerNumber));
}

QX_EXPORT_C uint32_t DebugSetBreakpoint(uint32_t address)
{
    return Called("DebugSetBreakpoint", Hex(address));
}

QX_EXPORT_C uint32_t DebugClearBreakpoint(uint32_t address)
{
    return Called("DebugClearBreakpoint", Hex(address));
}

QX_EXPORT_C uint32_t DebugWriteMem(uint32_t address, uint32_t value, int32_t size)
{
    const uint32_t status = Called("DebugWriteMem", Hex(address) + Hex(value) + Decimal(size));
    if (status == TETHER_STATUS_OK) {
        Store(address, value, Bytes(size));
    }
    return status;
}

// A byte or halfword comes back with the upper bits zero.
QX_EXPORT_C uint32_t DebugReadMem(uint32_t address, uint32_t* value, int32_t size)
{
    *value = Load(address, Bytes(size));
    return Called("DebugReadMem", Hex(address) + Decimal(size));
}

// The count is journalled but not limited here; a test that wants a block refused scripts the
// status.
QX_EXPORT_C uint32_t DebugWriteBlock(uint32_t address, const uint8_t* bytes, int32_t count)
{
    const uint32_t status = Called("DebugWriteBlock", Hex(address) + Decimal(count));
    if (status == TETHER_STATUS_OK) {
        for (int32_t i = 0; i < count; ++i) {
            State().memory[address + static_cast<uint32_t>(i)] = bytes[i];
        }
    }
    return status;
}

QX_EXPORT_C uint32_t DebugReadBlock(uint32_t address, uint8_t* bytes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        bytes[i] = State().memory[address + static_cast<uint32_t>(i)];
    }
    return Called("DebugReadBlock", Hex(address) + Decimal(count));
}

#ifndef TETHERLIB_DOUBLE_WITHOUT_UNLOCK
// Left out of one build, so the driver can be tried against a library that does not export this
// symbol.
QX_EXPORT_C uint32_t DebugUnlock(uint32_t frequencyHz, uint32_t variant, uint32_t index, uint32_t deviceClass)
{
    return Called("DebugUnlock", Decimal(frequencyHz) + Decimal(variant) + Decimal(index) + Decimal(deviceClass));
}
#endif

// Drops memory, registers, journal and scripted answers not yet used, so nothing carries over into
// the next test.
QX_EXPORT_C void TetherDouble_Reset()
{
    State() = Double{};
}

// Appends behind answers already waiting. With status 7 and count 2, the next two calls of the
// function fail and the third succeeds again.
QX_EXPORT_C void TetherDouble_Answer(const char* function, uint32_t status, uint32_t count)
{
    auto& statuses = State().scripted[function];
    statuses.insert(statuses.end(), count, status);
}

QX_EXPORT_C void TetherDouble_SetWord(uint32_t address, uint32_t value)
{
    Store(address, value, 4);
}

QX_EXPORT_C uint32_t TetherDouble_Byte(uint32_t address)
{
    return Load(address, 1);
}

QX_EXPORT_C void TetherDouble_SetRegister(int32_t selector, uint32_t value)
{
    State().registers[selector] = value;
}

QX_EXPORT_C uint32_t TetherDouble_Journal(char* buffer, uint32_t capacity)
{
    return StandInSupport::CopyLog(State().journal, buffer, capacity);
}

// Empties the journal alone; memory, registers and scripted answers stay, so setup lines can be
// dropped without undoing the setup.
QX_EXPORT_C void TetherDouble_ClearJournal()
{
    State().journal.clear();
}
