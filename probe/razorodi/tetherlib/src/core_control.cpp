// Halt, run and step through DHCSR, and the core's registers through DCRSR
// and DCRDR, with the DHCSR poll they share. Every access is a word
// DebugReadMem or DebugWriteMem.
#include "core_control.h"

#include "gdb_backend.h"
#include "kind0_port.h"
#include "library_state.h"
#include "osal.h"

namespace TetherLib {

namespace {

constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kDcrsr = 0xE000EDF4;
constexpr uint32_t kDcrdr = 0xE000EDF8;
constexpr uint32_t kDemcr = 0xE000EDFC;

// DHCSR: writes carry the key.
constexpr uint32_t kKey = 0xA05F0000;
constexpr uint32_t kDebugEnable = 1u << 0;
constexpr uint32_t kHaltRequest = 1u << 1;
constexpr uint32_t kStepRequest = 1u << 2;
constexpr uint32_t kRegisterReady = 1u << 16;
constexpr uint32_t kHaltedStatus = 1u << 17;
constexpr uint32_t kRetiredStatus = 1u << 24;
constexpr uint32_t kResetStatus = 1u << 25;
// What a halt keeps (all but C_DEBUGEN), a run (C_DEBUGEN, C_MASKINTS and
// bits 4 and 5) and a step (all but C_HALT).
constexpr uint32_t kKeptByHalt = 0x3E;
constexpr uint32_t kKeptByRun = 0x39;
constexpr uint32_t kKeptByStep = 0x3D;

// DEMCR: trace enabled, the reset vector caught.
constexpr uint32_t kTraceAndResetCatch = 0x01000001;
// DCRSR: a write to the register.
constexpr uint32_t kRegisterWrite = 0x10000;
constexpr int32_t kLastRegisterNumber = 0x7F;

constexpr int kPollReads = 1001;
constexpr uint32_t kRunSettleMs = 100;

// DHCSR read into the library's flags.
uint32_t ReadCoreState(uint32_t* dhcsr)
{
    uint32_t value = 0;
    const uint32_t status = ReadWord(kDhcsr, &value);
    if (status == TETHER_STATUS_OK) {
        State().halted = (value & kHaltRequest) != 0;
        State().debugEnabled = (value & kDebugEnable) != 0;
        if (dhcsr != nullptr) {
            *dhcsr = value;
        }
    }
    return status;
}

uint32_t PollDhcsr(uint32_t awaited)
{
    for (int reads = 0; reads < kPollReads; ++reads) {
        uint32_t value = 0;
        if (const uint32_t status = ReadWord(kDhcsr, &value); status != TETHER_STATUS_OK) {
            return status;
        }
        if ((value & awaited) != 0) {
            return TETHER_STATUS_OK;
        }
    }
    return TETHER_STATUS_TIMEOUT;
}

// The poll's status, the flags read afresh after it, also when it gave up:
// the next call starts from the core as it was found.
uint32_t PollThenRefresh(uint32_t awaited)
{
    const uint32_t status = PollDhcsr(awaited);
    if (LinkLost()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    ReadCoreState(nullptr);
    return status;
}

bool KnownRegister(int32_t registerNumber)
{
    return registerNumber >= 0 && registerNumber <= kLastRegisterNumber;
}

uint32_t HaltKind0()
{
    if (State().halted) {
        return TETHER_STATUS_OK;
    }
    LibraryLock lock;
    // Debugging off first, the other control bits kept, then debugging and
    // the halt request at once.
    uint32_t dhcsr = 0;
    if (ReadCoreState(&dhcsr) == TETHER_STATUS_OK && (dhcsr & kDebugEnable) != 0 &&
        ReadWord(kDhcsr, &dhcsr) == TETHER_STATUS_OK) {
        WriteWord(kDhcsr, (dhcsr & kKeptByHalt) | kKey);
    }
    ReadCoreState(nullptr);
    WriteWord(kDhcsr, kKey | kDebugEnable | kHaltRequest);
    if (LinkLost()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    const StickyError sticky = CheckStickyError();
    if (sticky.status != TETHER_STATUS_OK) {
        return LinkLost() ? TETHER_STATUS_NOT_OPEN : sticky.status;
    }
    if (sticky.wasSet) {
        return TETHER_STATUS_ACCESS_FAULT;
    }
    return PollThenRefresh(kDebugEnable | kHaltRequest | kHaltedStatus);
}

uint32_t StartKind0()
{
    if (!State().halted) {
        return TETHER_STATUS_OK;
    }
    LibraryLock lock;
    // Only a plain failure of the DEMCR accesses stops the run.
    uint32_t demcr = 0;
    if (ReadWord(kDemcr, &demcr) == TETHER_STATUS_FAILED ||
        WriteWord(kDemcr, demcr | kTraceAndResetCatch) == TETHER_STATUS_FAILED) {
        return TETHER_STATUS_FAILED;
    }
    uint32_t dhcsr = 0;
    uint32_t status = ReadWord(kDhcsr, &dhcsr);
    if (status == TETHER_STATUS_OK) {
        status = WriteWord(kDhcsr, (dhcsr & kKeptByRun) | kKey);
    }
    if (status != TETHER_STATUS_OK) {
        return LinkLost() ? TETHER_STATUS_NOT_OPEN : status;
    }
    OSALSleepMs(kRunSettleMs);
    return PollThenRefresh(kRetiredStatus | kResetStatus);
}

uint32_t StepKind0()
{
    if (!State().halted) {
        return TETHER_STATUS_NOT_HALTED;
    }
    LibraryLock lock;
    uint32_t dhcsr = 0;
    uint32_t status = ReadWord(kDhcsr, &dhcsr);
    if (status == TETHER_STATUS_OK) {
        status = WriteWord(kDhcsr, (dhcsr & kKeptByStep) | kStepRequest | kKey);
    }
    if (status == TETHER_STATUS_OK) {
        status = PollThenRefresh(kHaltedStatus);
    }
    if (status != TETHER_STATUS_OK) {
        return LinkLost() ? TETHER_STATUS_NOT_OPEN : status;
    }
    return State().halted ? TETHER_STATUS_OK : TETHER_STATUS_NOT_HALTED;
}

uint32_t WriteRegisterKind0(int32_t registerNumber, uint32_t value)
{
    LibraryLock lock;
    // The state afresh: a core that stopped by itself takes the write.
    if (const uint32_t status = ReadCoreState(nullptr); status != TETHER_STATUS_OK) {
        return status;
    }
    if (!State().halted) {
        return TETHER_STATUS_NOT_HALTED;
    }
    uint32_t status = WriteWord(kDcrdr, value);
    if (status == TETHER_STATUS_OK) {
        status = WriteWord(kDcrsr, static_cast<uint32_t>(registerNumber) | kRegisterWrite);
    }
    return status != TETHER_STATUS_OK ? status : PollDhcsr(kRegisterReady);
}

uint32_t ReadRegisterKind0(int32_t registerNumber, uint32_t* value)
{
    if (!State().halted) {
        return TETHER_STATUS_NOT_HALTED;
    }
    LibraryLock lock;
    uint32_t status = WriteWord(kDcrsr, static_cast<uint32_t>(registerNumber));
    if (status == TETHER_STATUS_OK) {
        status = PollDhcsr(kRegisterReady);
    }
    return status != TETHER_STATUS_OK ? status : ReadWord(kDcrdr, value);
}

}  // namespace

uint32_t DebugGetCoreState(uint32_t* dhcsr)
{
    return DispatchByKind([&] { return GDBGetCoreState(dhcsr); },
                          [&] {
                              if (!LibraryOpen()) {
                                  return TETHER_STATUS_NOT_OPEN;
                              }
                              if (dhcsr == nullptr) {
                                  return TETHER_STATUS_BAD_ARGUMENT;
                              }
                              LibraryLock lock;
                              return ReadCoreState(dhcsr);
                          });
}

uint32_t DebugHaltCore()
{
    return DispatchByKind([] { return GDBHaltCore(); },
                          [] { return LibraryOpen() ? HaltKind0() : TETHER_STATUS_NOT_OPEN; });
}

uint32_t DebugStartCore()
{
    return DispatchByKind([] { return GDBStartCore(); },
                          [] { return LibraryOpen() ? StartKind0() : TETHER_STATUS_NOT_OPEN; });
}

uint32_t DebugStepCore()
{
    return DispatchByKind([] { return GDBStepCore(); },
                          [] { return LibraryOpen() ? StepKind0() : TETHER_STATUS_NOT_OPEN; });
}

uint32_t DebugWriteCoreRegister(int32_t registerNumber, uint32_t value)
{
    return DispatchByKind([&] { return GDBWriteCoreRegister(registerNumber, value); },
                          [&] {
                              if (!LibraryOpen()) {
                                  return TETHER_STATUS_NOT_OPEN;
                              }
                              return KnownRegister(registerNumber) ? WriteRegisterKind0(registerNumber, value)
                                                                   : TETHER_STATUS_BAD_ARGUMENT;
                          });
}

uint32_t DebugReadCoreRegister(int32_t registerNumber, uint32_t* value)
{
    return DispatchByKind([&] { return GDBReadCoreRegister(registerNumber, value); },
                          [&] {
                              if (!LibraryOpen()) {
                                  return TETHER_STATUS_NOT_OPEN;
                              }
                              return KnownRegister(registerNumber) && value != nullptr
                                         ? ReadRegisterKind0(registerNumber, value)
                                         : TETHER_STATUS_BAD_ARGUMENT;
                          });
}

}  // namespace TetherLib
