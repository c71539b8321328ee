// The GDB back end's handshake and close, the monitor commands (resets,
// recovery), run control, registers, breakpoints and the part's
// identification, each a request to the board's firmware.
#include <cctype>
#include <cstdio>

#include "TetherLib.h"
#include "gdb_backend.h"
#include "gdb_link.h"
#include "library_state.h"

namespace TetherLib {

namespace {

constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kFpCtrl = 0xE0002000;
constexpr uint32_t kDebugEnable = 1u << 0;
constexpr uint32_t kHaltRequest = 1u << 1;
// The part's identification words.
constexpr uint32_t kIdentification0 = 0x400FE000;
constexpr uint32_t kIdentification1 = 0x400FE004;
constexpr uint32_t kAlternateIdentification0 = 0x400FE800;
// The debug port's IDCODE the firmware stands behind.
constexpr uint32_t kFirmwareIdCode = 0x0BA00477;
constexpr uint32_t kLargePageClass = 10;

// Most requests: 3 when they do not go out, 4 without a reply.
constexpr ExchangeStatuses kUsual{TETHER_STATUS_NOT_OPEN, TETHER_STATUS_TIMEOUT};

// A monitor command that must answer "OK".
uint32_t Monitor(const char* command, ExchangeStatuses statuses = kUsual)
{
    return ExchangeExpecting(MonitorPayload(command), {"OK"}, statuses);
}

// A reset's command, then the core's state read again.
uint32_t ResetAndRefresh(const char* command)
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    if (const uint32_t status = Monitor(command); status != TETHER_STATUS_OK) {
        return status;
    }
    uint32_t dhcsr = 0;
    return GDBGetCoreState(&dhcsr);
}

// The class and revision from identification word 0: the alternate word in
// its place for classes 1 and 3 when it is not 0; the class in bits 19:16
// when bit 31 is set, else 23:16.
uint32_t IdentifyClass(uint32_t* deviceClass, uint32_t* revision)
{
    uint32_t word0 = 0;
    if (const uint32_t status = GDBReadMem(kIdentification0, &word0, TETHER_ACCESS_WORD); status != 0) {
        return status;
    }
    const uint32_t rawClass = (word0 >> 16) & 0xFF;
    if (rawClass == 1 || rawClass == 3) {
        uint32_t alternate = 0;
        if (const uint32_t status = GDBReadMem(kAlternateIdentification0, &alternate, TETHER_ACCESS_WORD);
            status != 0) {
            return status;
        }
        word0 = alternate != 0 ? alternate : word0;
    }
    *deviceClass = (word0 & 0x80000000u) != 0 ? (word0 >> 16) & 0xF : (word0 >> 16) & 0xFF;
    *revision = word0 & 0xFFFF;
    return TETHER_STATUS_OK;
}

}  // namespace

uint32_t GDBInit(uint32_t, uint32_t)
{
    if (GdbConnected()) {
        return TETHER_STATUS_OK;
    }
    LibraryState& state = State();
    state.halted = false;
    state.debugEnabled = false;
    // The firmware's features are not needed; its answer shows it is there.
    std::string reply;
    if (const uint32_t status = Exchange("qSupported", 3, reply, {kTheSendStatus, TETHER_STATUS_TIMEOUT});
        status != TETHER_STATUS_OK) {
        return status;
    }
    if (const uint32_t status = ExchangeExpecting("?", {"S00", "X01"}, {kTheSendStatus, TETHER_STATUS_TIMEOUT});
        status != TETHER_STATUS_OK) {
        return status;
    }
    SetGdbConnected(true);
    // The breakpoint unit enabled (KEY and ENABLE); its failure shows later.
    GDBWriteMem(kFpCtrl, 3, TETHER_ACCESS_WORD);
    return TETHER_STATUS_OK;
}

uint32_t GDBClose()
{
    if (GdbConnected()) {
        const ExchangeStatuses statuses{kTheSendStatus, TETHER_STATUS_TIMEOUT};
        for (const char* command : {"set vectorcatch 0", "debug disable"}) {
            if (const uint32_t status = Monitor(command, statuses); status != TETHER_STATUS_OK) {
                GDBCommonClose();
                return status;
            }
        }
    }
    return GDBCommonClose();
}

uint32_t GDBGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision)
{
    if (!GdbConnected()) {
        return TETHER_STATUS_FAILED;
    }
    uint32_t foundClass = 0;
    uint32_t foundRevision = 0;
    if (const uint32_t status = IdentifyClass(&foundClass, &foundRevision); status != TETHER_STATUS_OK) {
        return status;
    }
    uint32_t word1 = 0;
    if (const uint32_t status = GDBReadMem(kIdentification1, &word1, TETHER_ACCESS_WORD); status != 0) {
        return status;
    }
    if (deviceClass != nullptr) {
        *deviceClass = foundClass;
    }
    if (partNumber != nullptr) {
        *partNumber = (word1 >> 16) & 0xFF;
    }
    if (revision != nullptr) {
        *revision = foundRevision;
    }
    return TETHER_STATUS_OK;
}

uint32_t GDBGetDeviceFlashPageSize(uint32_t* pageSize)
{
    if (!GdbConnected()) {
        return TETHER_STATUS_FAILED;
    }
    if (pageSize == nullptr) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    uint32_t deviceClass = 0;
    uint32_t revision = 0;
    if (const uint32_t status = IdentifyClass(&deviceClass, &revision); status != TETHER_STATUS_OK) {
        return status;
    }
    *pageSize = deviceClass == kLargePageClass ? 8192 : 1024;
    return TETHER_STATUS_OK;
}

uint32_t GDBGetIDCode(uint32_t* idCode)
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    if (idCode == nullptr) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    *idCode = kFirmwareIdCode;
    return TETHER_STATUS_OK;
}

uint32_t GDBCoreReset()
{
    return ResetAndRefresh("debug creset");
}

uint32_t GDBSystemReset()
{
    return ResetAndRefresh("debug sreset");
}

uint32_t GDBHardwareReset()
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    if (const uint32_t status = Monitor("debug hreset"); status != TETHER_STATUS_OK) {
        return status;
    }
    // The link must be opened again before further use.
    return GDBCommonClose();
}

uint32_t GDBUnlock(uint32_t frequencyHz, uint32_t, const char* entryName, uint32_t, int32_t kind, uint64_t location)
{
    if (GdbConnected()) {
        return TETHER_STATUS_LIBRARY_OPEN;
    }
    if (const uint32_t status = GDBOpen(frequencyHz, 0, entryName, kind, location); status != TETHER_STATUS_OK) {
        return status;
    }
    // The link of the recovery is its own: closed whatever the answer.
    const uint32_t status = Monitor("debug unlock");
    GDBCommonClose();
    return status;
}

uint32_t GDBGetCoreState(uint32_t* dhcsr)
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    uint32_t value = 0;
    if (const uint32_t status = GDBReadMem(kDhcsr, &value, TETHER_ACCESS_WORD); status != TETHER_STATUS_OK) {
        return status;
    }
    LibraryState& state = State();
    state.debugEnabled = (value & kDebugEnable) != 0;
    state.halted = (value & kHaltRequest) != 0;
    if (dhcsr != nullptr) {
        *dhcsr = value;
    }
    return TETHER_STATUS_OK;
}

uint32_t GDBHaltCore()
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    if (State().halted) {
        return TETHER_STATUS_OK;
    }
    // "?" is the board's halt request.
    if (const uint32_t status = ExchangeExpecting("?", {"S00", "X01"}, {TETHER_STATUS_NOT_OPEN, TETHER_STATUS_FAILED});
        status != TETHER_STATUS_OK) {
        return status;
    }
    uint32_t dhcsr = 0;
    return GDBGetCoreState(&dhcsr);
}

uint32_t GDBStartCore()
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    if (!State().halted) {
        return TETHER_STATUS_OK;
    }
    if (const uint32_t status = ExchangeExpecting("c", {"OK"}, kUsual); status != TETHER_STATUS_OK) {
        return status;
    }
    uint32_t dhcsr = 0;
    return GDBGetCoreState(&dhcsr);
}

uint32_t GDBStepCore()
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    if (!State().halted) {
        return TETHER_STATUS_NOT_HALTED;
    }
    if (const uint32_t status = ExchangeExpecting("S", {"S00"}, kUsual); status != TETHER_STATUS_OK) {
        return status;
    }
    uint32_t dhcsr = 0;
    if (const uint32_t status = GDBGetCoreState(&dhcsr); status != TETHER_STATUS_OK) {
        return status;
    }
    return (dhcsr & kHaltRequest) != 0 ? TETHER_STATUS_OK : TETHER_STATUS_NOT_HALTED;
}

uint32_t GDBWriteCoreRegister(int32_t registerNumber, uint32_t value)
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    uint32_t dhcsr = 0;
    if (const uint32_t status = GDBGetCoreState(&dhcsr); status != TETHER_STATUS_OK) {
        return status;
    }
    if (!State().halted) {
        return TETHER_STATUS_NOT_HALTED;
    }
    // The value's bytes from the least significant up.
    const std::string payload = Formatted("P%x=%02x%02x%02x%02x", static_cast<uint32_t>(registerNumber),
                                          value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, value >> 24);
    return ExchangeExpecting(payload, {"OK"}, kUsual);
}

uint32_t GDBReadCoreRegister(int32_t registerNumber, uint32_t* value)
{
    if (!GdbConnected()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    if (value == nullptr) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    if (!State().halted) {
        return TETHER_STATUS_NOT_HALTED;
    }
    std::string reply;
    if (const uint32_t status =
            Exchange(Formatted("p%x", static_cast<uint32_t>(registerNumber)), 8, reply, kUsual);
        status != TETHER_STATUS_OK) {
        return status;
    }
    // Four pairs of hex digits, pair i byte i; anything else leaves the
    // value alone.
    uint32_t read = 0;
    for (std::size_t pair = 0; pair < 4; ++pair) {
        unsigned byte = 0;
        const std::string digits = reply.substr(2 * pair, 2);
        if (digits.size() != 2 || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
            !std::isxdigit(static_cast<unsigned char>(digits[1])) || std::sscanf(digits.c_str(), "%2x", &byte) != 1) {
            return TETHER_STATUS_FAILED;
        }
        read |= static_cast<uint32_t>(byte) << (8 * pair);
    }
    *value = read;
    return TETHER_STATUS_OK;
}

uint32_t GDBSetBreakpoint(uint32_t address)
{
    return GdbConnected() ? ExchangeExpecting(Formatted("Z1,%x", address), {"OK"}, kUsual) : TETHER_STATUS_NOT_OPEN;
}

uint32_t GDBClearBreakpoint(uint32_t address)
{
    return GdbConnected() ? ExchangeExpecting(Formatted("z1,%x", address), {"OK"}, kUsual) : TETHER_STATUS_NOT_OPEN;
}

}  // namespace TetherLib
