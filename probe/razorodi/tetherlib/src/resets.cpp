#include "resets.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "core_control.h"
#include "gdb_backend.h"
#include "kind0_port.h"
#include "library_state.h"
#include "osal.h"
#include "swd_engine.h"

namespace TetherLib {

namespace {

constexpr uint32_t kAircr = 0xE000ED0C;
constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kDemcr = 0xE000EDFC;
constexpr uint32_t kCoreResetRequest = 0x05FA0001;
constexpr uint32_t kSystemResetRequest = 0x05FA0004;
// DHCSR with the key: debugging and the halt request.
constexpr uint32_t kHaltRequest = 0xA05F0003;
// DEMCR: trace enabled, the reset vector caught.
constexpr uint32_t kTraceAndResetCatch = 0x01000001;
constexpr uint32_t kResetStatus = 1u << 25;

// The part's system control.
constexpr uint32_t kResetCause = 0x400FE0F0;
constexpr uint32_t kAlternateIdentification = 0x400FE800;
constexpr uint32_t kGpioBusSelection = 0x400FE06C;
constexpr uint32_t kGpioClockGating = 0x400FE108;
constexpr uint32_t kPortBClock = 1u << 1;
constexpr uint32_t kPortBPin7 = 0x40005200;  // port B data through pin 7's mask
constexpr uint32_t kPeripheralReset0 = 0x400FE040;
constexpr uint32_t kPeripheralReset1 = 0x400FE044;
constexpr uint32_t kPeripheralReset2 = 0x400FE048;
constexpr uint32_t kPortBReset = 2;
constexpr uint32_t kClockConfiguration = 0x400FE060;
constexpr uint32_t kClockConfiguration2 = 0x400FE070;
constexpr uint32_t kFlashAddress = 0x400FD000;
constexpr uint32_t kFlashControl = 0x400FD008;
constexpr uint32_t kFlashInterruptMask = 0x400FD010;
constexpr uint32_t kFlashInterruptClear = 0x400FD014;
constexpr uint32_t kFlashControl2 = 0x400FD020;
constexpr uint32_t kWriteBufferValid = 0x400FD030;

// The identification words whose system reset is replaced by the
// register-restoring one: class 4 revisions 2.3, 2.4 and 2.5, class 6
// revisions 0.1 and 0.2.
constexpr uint32_t kRestoringResetParts[] = {0x10040203, 0x10060001, 0x10040205, 0x10040204, 0x10060002};

// S_RESET_ST must show at the first DHCSR read or one of the 1000 after
// it. Its clearing, and the flash controller's idle in the
// register-restoring reset, are given 1000 reads too: a part that has not
// got there by then is not going to.
constexpr int kResetShowReads = 1001;
constexpr int kResetEndReads = 1000;
constexpr int kFlashIdleReads = 1000;
constexpr uint32_t kResetSettleMs = 100;
constexpr uint32_t kClockSettleMs = 100;
constexpr uint32_t kResetPinPulseMs = 10;

// Each word written in turn: the first failing write's status.
template <std::size_t Count>
uint32_t WriteEach(const uint32_t (&addresses)[Count], uint32_t value)
{
    for (const uint32_t address : addresses) {
        if (const uint32_t status = WriteWord(address, value); status != TETHER_STATUS_OK) {
            return status;
        }
    }
    return TETHER_STATUS_OK;
}

// Reads the register until its bits under the mask are (shown) set or (not
// shown) clear: 0, the failed read's status, or 4 after that many reads.
uint32_t AwaitBits(uint32_t address, uint32_t mask, bool shown, int reads)
{
    for (int read = 0; read < reads; ++read) {
        uint32_t value = 0;
        if (const uint32_t status = ReadWord(address, &value); status != TETHER_STATUS_OK) {
            return status;
        }
        if (((value & mask) != 0) == shown) {
            return TETHER_STATUS_OK;
        }
    }
    return TETHER_STATUS_TIMEOUT;
}

// The reset seen, then over.
uint32_t AwaitReset()
{
    const uint32_t status = AwaitBits(kDhcsr, kResetStatus, true, kResetShowReads);
    return status != TETHER_STATUS_OK ? status : AwaitBits(kDhcsr, kResetStatus, false, kResetEndReads);
}

// The reset cause acknowledged and the part given time.
uint32_t AcknowledgeReset()
{
    const uint32_t status = WriteWord(kResetCause, 1);
    if (status == TETHER_STATUS_OK) {
        OSALSleepMs(kResetSettleMs);
    }
    return status;
}

// The library's core flags as the reset left the core.
uint32_t ReadCoreState()
{
    uint32_t dhcsr = 0;
    return DebugGetCoreState(&dhcsr);
}

uint32_t CoreResetKind0()
{
    if (!LibraryOpen()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    LibraryLock lock;
    if (WriteWord(kDemcr, kTraceAndResetCatch) != TETHER_STATUS_OK ||
        WriteWord(kAircr, kCoreResetRequest) != TETHER_STATUS_OK) {
        return TETHER_STATUS_FAILED;
    }
    uint32_t status = AwaitReset();
    if (status != TETHER_STATUS_OK) {
        return status == TETHER_STATUS_TIMEOUT ? status : TETHER_STATUS_FAILED;
    }
    if ((status = AcknowledgeReset()) != TETHER_STATUS_OK) {
        return status;
    }
    return ReadCoreState() == TETHER_STATUS_OK ? TETHER_STATUS_OK : TETHER_STATUS_FAILED;
}

uint32_t SystemResetKind0()
{
    if (!LibraryOpen()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    LibraryLock lock;
    uint32_t status = WriteWord(kDhcsr, kHaltRequest);
    if (status == TETHER_STATUS_OK) {
        status = WriteWord(kDemcr, kTraceAndResetCatch);
    }
    uint32_t identification = 0;
    const uint32_t deviceClass = State().deviceClass;
    if (status == TETHER_STATUS_OK && (deviceClass == 4 || deviceClass == 6)) {
        status = ReadWord(kAlternateIdentification, &identification);
    }
    if (status == TETHER_STATUS_OK) {
        status = DebugResetPB7();
    }
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    const bool restoring = std::find(std::begin(kRestoringResetParts), std::end(kRestoringResetParts),
                                     identification) != std::end(kRestoringResetParts);
    status = restoring ? DebugSystemResetC3() : WriteWord(kAircr, kSystemResetRequest);
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    const StickyError sticky = CheckStickyError();
    if (sticky.status != TETHER_STATUS_OK) {
        return sticky.status;
    }
    if (sticky.wasSet) {
        return TETHER_STATUS_ACCESS_FAULT;
    }
    if ((status = AwaitReset()) != TETHER_STATUS_OK || (status = AcknowledgeReset()) != TETHER_STATUS_OK) {
        return status;
    }
    return ReadCoreState();
}

uint32_t ResetPB7Kind0()
{
    if (!LibraryOpen()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    const uint32_t deviceClass = State().deviceClass;
    if (deviceClass != 0 && deviceClass != 1) {
        return TETHER_STATUS_OK;
    }
    LibraryLock lock;
    uint32_t status = WriteWord(kGpioBusSelection, 0);
    uint32_t clockGating = 0;
    if (status == TETHER_STATUS_OK) {
        status = ReadWord(kGpioClockGating, &clockGating);
    }
    if (status != TETHER_STATUS_OK || (clockGating & kPortBClock) == 0) {
        return status;
    }
    if ((status = WriteWord(kPortBPin7, 0x80)) == TETHER_STATUS_OK &&
        (status = WriteWord(kPeripheralReset2, kPortBReset)) == TETHER_STATUS_OK) {
        status = WriteWord(kPeripheralReset2, 0);
    }
    return status;
}

// Reads the register and writes it back changed.
template <typename Change>
uint32_t Modify(uint32_t address, Change change, uint32_t* written = nullptr)
{
    uint32_t value = 0;
    uint32_t status = ReadWord(address, &value);
    if (status == TETHER_STATUS_OK) {
        value = change(value);
        status = WriteWord(address, value);
    }
    if (written != nullptr) {
        *written = value;
    }
    return status;
}

// The steps of the register-restoring reset, each ending with the failing
// access's status.
uint32_t RestoreRegisters()
{
    uint32_t status = DebugHaltCore();
    if (status != TETHER_STATUS_OK ||
        (status = Modify(kClockConfiguration2, [](uint32_t value) { return value | (1u << 14); })) !=
            TETHER_STATUS_OK) {
        return status;
    }
    OSALSleepMs(kClockSettleMs);
    uint32_t clockConfiguration = 0;
    if ((status = WriteWord(kPeripheralReset2, 0x10000)) != TETHER_STATUS_OK ||
        (status = WriteWord(kPeripheralReset0, 0x30000)) != TETHER_STATUS_OK ||
        (status = Modify(
             kClockConfiguration, [](uint32_t value) { return (value & ~(1u << 22)) | (1u << 11); },
             &clockConfiguration)) != TETHER_STATUS_OK ||
        (status = Modify(kClockConfiguration2, [](uint32_t value) { return value | (1u << 11); })) !=
            TETHER_STATUS_OK) {
        return status;
    }
    OSALSleepMs(kClockSettleMs);
    const uint32_t clockWrites[][2] = {
        {kClockConfiguration, (clockConfiguration & 1) | 0x078E3AD0},
        {kClockConfiguration2, 0x07806810},
        {kClockConfiguration, 0x078E3AD1},
        {0x400FE100, 0x40},
        {0x400FE110, 0x40},
        {0x400FE120, 0x40},
        {0x400FE144, 0x07800000},
    };
    for (const auto& write : clockWrites) {
        if ((status = WriteWord(write[0], write[1])) != TETHER_STATUS_OK) {
            return status;
        }
    }
    constexpr uint32_t kClearedRegisters[] = {0x400FE030, 0x400FE054, 0x400FE06C, 0x400FE07C,
                                              0x400FE104, 0x400FE108, 0x400FE114, 0x400FE118,
                                              0x400FE124, 0x400FE128, 0x400FE150, 0x400FE170};
    constexpr uint32_t kPeripheralResets[] = {kPeripheralReset0, kPeripheralReset1, kPeripheralReset2};
    constexpr uint32_t kFlashRegisters[] = {kFlashAddress, kFlashInterruptMask, kWriteBufferValid};
    // Every peripheral reset and released.
    if ((status = WriteEach(kClearedRegisters, 0)) != TETHER_STATUS_OK ||
        (status = WriteEach(kPeripheralResets, 0xFFFFFFFF)) != TETHER_STATUS_OK ||
        (status = WriteEach(kPeripheralResets, 0)) != TETHER_STATUS_OK ||
        (status = WriteWord(0x400FE058, 0xFFFFFFFF)) != TETHER_STATUS_OK ||
        (status = AwaitBits(kFlashControl, 0xFFFF, false, kFlashIdleReads)) != TETHER_STATUS_OK ||
        (status = AwaitBits(kFlashControl2, 0xFFFF, false, kFlashIdleReads)) != TETHER_STATUS_OK ||
        (status = WriteEach(kFlashRegisters, 0)) != TETHER_STATUS_OK ||
        (status = WriteWord(kFlashInterruptClear, 0xFFFFFFFF)) != TETHER_STATUS_OK) {
        return status;
    }
    uint32_t dhcsr = 0;
    if ((status = ReadWord(kDhcsr, &dhcsr)) != TETHER_STATUS_OK ||
        (status = WriteWord(kAircr, kCoreResetRequest)) != TETHER_STATUS_OK) {
        return status;
    }
    OSALSleepMs(kResetSettleMs);
    return TETHER_STATUS_OK;
}

// The reset line of a JTAG board: GPIO pin 2 (nSRST) low, then high again,
// pin 1 an input, pin 3 low and pin 4 high as at the open.
uint32_t PulseResetPin(LibraryState& state)
{
    const FtdiJtagKit::GpioPin held[4] = {{false, false}, {true, false}, {true, false}, {true, true}};
    const FtdiJtagKit::GpioPin released[4] = {{false, false}, {true, true}, {true, false}, {true, true}};
    uint32_t status = state.kit->JTAG_SetGPIOs(state.kitHandle, held);
    if (status == FtdiJtagKit::kKitOk) {
        OSALSleepMs(kResetPinPulseMs);
        status = state.kit->JTAG_SetGPIOs(state.kitHandle, released);
    }
    if (status == FtdiJtagKit::kKitIoError) {
        // The USB link is lost: the library counts as closed.
        state.flags = 0;
        return TETHER_STATUS_NOT_OPEN;
    }
    return status == FtdiJtagKit::kKitOk ? TETHER_STATUS_OK : TETHER_STATUS_FAILED;
}

uint32_t HardwareResetKind0()
{
    LibraryState& state = State();
    if ((state.flags & kFlagDebugInitialised) == 0) {
        return TETHER_STATUS_NOT_OPEN;
    }
    LibraryLock lock;
    uint32_t status = DebugResetPB7();
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    if (state.linkMode == TETHER_MODE_SWD) {
        status = SWDHardwareReset(state.d2xxHandle) == TETHER_STATUS_OK ? TETHER_STATUS_OK : TETHER_STATUS_FAILED;
    } else if (state.kit != nullptr && state.kitHandle != 0) {
        status = PulseResetPin(state);
    } else {
        status = TETHER_STATUS_FAILED;
    }
    if (status == TETHER_STATUS_OK) {
        state.flags &= ~kFlagDebugInitialised;
    }
    return status;
}

}  // namespace

uint32_t DebugCoreReset()
{
    return DispatchByKind([] { return GDBCoreReset(); }, CoreResetKind0);
}

uint32_t DebugSystemReset()
{
    return DispatchByKind([] { return GDBSystemReset(); }, SystemResetKind0);
}

uint32_t DebugHardwareReset()
{
    return DispatchByKind(
        [] {
            const uint32_t status = GDBHardwareReset();
            State().flags &= ~kFlagDebugInitialised;
            return status;
        },
        HardwareResetKind0);
}

uint32_t DebugResetPB7()
{
    return ResetPB7Kind0();
}

uint32_t DebugSystemResetC3()
{
    if (!LibraryOpen()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    LibraryLock lock;
    return RestoreRegisters();
}

}  // namespace TetherLib
