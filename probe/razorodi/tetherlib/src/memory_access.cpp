// Single memory accesses through the AHB access port: CSW 0x23000000 OR the
// size (no increment), TAR the address, DRW the data in its byte lane, then
// the sticky error flag looked at. Over SWD directly, or queued with the
// answer checked; over JTAG with direct scans, or with the debug-port
// selection and the CTRL/STAT check queued. After a 7 the sticky error flag
// is clear again.
#include "debug_port.h"
#include "gdb_backend.h"
#include "library_state.h"
#include "swd_engine.h"

namespace TetherLib {

namespace {

constexpr uint32_t kSingleAccess = 0x23000000;

// A byte travels in bits (address AND 3) x 8 upwards, a halfword in bits
// (address AND 2) x 8 upwards, a word as it is.
uint32_t LaneShift(uint32_t address, int32_t size)
{
    switch (size) {
    case TETHER_ACCESS_BYTE:
        return 8 * (address & 3);
    case TETHER_ACCESS_HALFWORD:
        return 8 * (address & 2);
    default:
        return 0;
    }
}

uint32_t SizeMask(int32_t size)
{
    switch (size) {
    case TETHER_ACCESS_BYTE:
        return 0xFF;
    case TETHER_ACCESS_HALFWORD:
        return 0xFFFF;
    default:
        return 0xFFFFFFFF;
    }
}

bool KnownSize(int32_t size)
{
    return size == TETHER_ACCESS_BYTE || size == TETHER_ACCESS_HALFWORD || size == TETHER_ACCESS_WORD;
}

uint32_t ControlWordOf(int32_t size)
{
    return kSingleAccess | static_cast<uint32_t>(size);
}

bool Checked()
{
    return State().accessCheckMode != 0;
}

// A failed access: 3 when a kit status of 4 closed the library, else 7.
uint32_t Failed()
{
    return LinkLost() ? TETHER_STATUS_NOT_OPEN : TETHER_STATUS_ACCESS_FAULT;
}

// SWD: ABORT clears the sticky error flag.
uint32_t SwdAbort()
{
    SWDWrite(State().d2xxHandle, kDpAbort, kSwdDebugPort, kStickyErrorClear);
    return TETHER_STATUS_ACCESS_FAULT;
}

// SWD: CTRL/STAT read after the access; a failed read or the flag set is
// aborted and gives 7.
uint32_t SwdCheckStatus()
{
    uint32_t controlStatus = 0;
    if (SWDRead(State().d2xxHandle, kDpControlStatus, kSwdDebugPort, &controlStatus) != TETHER_STATUS_OK ||
        (controlStatus & kStickyError) != 0) {
        return SwdAbort();
    }
    return TETHER_STATUS_OK;
}

// SWD: SELECT = 0, TAR and CSW.
bool SwdAddress(FT_HANDLE handle, uint32_t address, int32_t size)
{
    return SWDWrite(handle, kDpSelect, kSwdDebugPort, 0) == TETHER_STATUS_OK &&
           SWDWrite(handle, kApTransferAddress, kSwdAccessPort, address) == TETHER_STATUS_OK &&
           SWDWrite(handle, kApControlStatus, kSwdAccessPort, ControlWordOf(size)) == TETHER_STATUS_OK;
}

uint32_t SwdReadMem(uint32_t address, uint32_t* value, int32_t size)
{
    const FT_HANDLE handle = State().d2xxHandle;
    if (!SwdAddress(handle, address, size)) {
        return TETHER_STATUS_ACCESS_FAULT;
    }
    // The DRW read posts the bus read (its answer is an earlier read's);
    // RDBUFF then delivers it without a second bus read, which would cost a
    // read-sensitive register its next value. A refused one leaves the
    // sticky error flag set: it is cleared before the 7.
    uint32_t word = 0;
    if (SWDRead(handle, kApDataReadWrite, kSwdAccessPort, &word) != TETHER_STATUS_OK ||
        SWDRead(handle, kDpReadBuffer, kSwdDebugPort, &word) != TETHER_STATUS_OK) {
        return SwdAbort();
    }
    *value = (word >> LaneShift(address, size)) & SizeMask(size);
    return SwdCheckStatus();
}

uint32_t SwdWriteMem(uint32_t address, uint32_t data, int32_t size)
{
    const FT_HANDLE handle = State().d2xxHandle;
    if (!Checked()) {
        if (!SwdAddress(handle, address, size) ||
            SWDWrite(handle, kApDataReadWrite, kSwdAccessPort, data) != TETHER_STATUS_OK) {
            return TETHER_STATUS_ACCESS_FAULT;
        }
        return SwdCheckStatus();
    }
    // One USB write and one read: the four writes and the CTRL/STAT read.
    SWDClearCmdSequence();
    const bool queued = SWDAddWriteCmd(kDpSelect, kSwdDebugPort, 0) == 0 &&
                        SWDAddWriteCmd(kApTransferAddress, kSwdAccessPort, address) == 0 &&
                        SWDAddWriteCmd(kApControlStatus, kSwdAccessPort, ControlWordOf(size)) == 0 &&
                        SWDAddWriteCmd(kApDataReadWrite, kSwdAccessPort, data) == 0 &&
                        SWDAddReadCmd(kDpControlStatus, kSwdDebugPort) == 0;
    if (!queued || SWDExecuteCmdSequence(handle) != TETHER_STATUS_OK) {
        return TETHER_STATUS_ACCESS_FAULT;
    }
    uint32_t controlStatus = 0;
    if (SWDGetCmdSequenceData(handle, &controlStatus) != 1) {
        return TETHER_STATUS_ACCESS_FAULT;
    }
    return (controlStatus & kStickyError) != 0 ? SwdAbort() : TETHER_STATUS_OK;
}

// JTAG: a sticky error flag in CTRL/STAT is cleared by writing the value
// back.
uint32_t JtagClearSticky(uint32_t controlStatus)
{
    DebugWriteDP(kDpControlStatus, controlStatus);
    return TETHER_STATUS_ACCESS_FAULT;
}

// JTAG, direct: CTRL/STAT read after the access.
uint32_t JtagCheckStatus()
{
    uint32_t controlStatus = 0;
    if (DebugReadDP(kDpControlStatus, &controlStatus) != TETHER_STATUS_OK) {
        return Failed();
    }
    return (controlStatus & kStickyError) != 0 ? JtagClearSticky(controlStatus) : TETHER_STATUS_OK;
}

// JTAG, checked: the debug-port selection, SELECT = 0 and the access-port
// selection, queued and run.
uint32_t JtagQueuedSelect()
{
    const uint8_t debugPort = kIrDpAccess;
    const uint8_t accessPort = kIrApAccess;
    const AccessScan select = AccessScanOf(kDpSelect, false, 0);
    return JtagRunQueue({{true, 4, &debugPort, false}, {false, 35, select.data(), false}, {true, 4, &accessPort, false}},
                        nullptr);
}

// JTAG, checked: "debug port, CTRL/STAT read request, read", queued and
// run until it is answered OK, at most kJtagReadTries times.
uint32_t JtagQueuedCheckStatus()
{
    const uint8_t debugPort = kIrDpAccess;
    const AccessScan request = AccessScanOf(kDpControlStatus, true, 0);
    for (int tries = 0; tries < kJtagReadTries; ++tries) {
        AccessScan captured{};
        if (JtagRunQueue({{true, 4, &debugPort, false}, {false, 35, request.data(), false}, {false, 35, nullptr, true}},
                         captured.data()) != FtdiJtagKit::kKitOk) {
            return Failed();
        }
        const AccessCapture capture = CaptureOf(captured.data());
        if (capture.ack == kJtagAckOk) {
            return (capture.data & kStickyError) != 0 ? JtagClearSticky(capture.data) : TETHER_STATUS_OK;
        }
        if (capture.ack != kJtagAckWait) {
            return TETHER_STATUS_BAD_ACKNOWLEDGE;
        }
    }
    // Still pending: whether the access failed is not known.
    return TETHER_STATUS_TIMEOUT;
}

// JTAG: the access port selected, TAR and CSW written.
uint32_t JtagAddress(uint32_t address, int32_t size)
{
    if (Checked()) {
        if (JtagQueuedSelect() != FtdiJtagKit::kKitOk) {
            return Failed();
        }
    } else if (DebugWriteDP(kDpSelect, 0) != TETHER_STATUS_OK || DebugLoadIR(kIrApAccess) != FtdiJtagKit::kKitOk) {
        return Failed();
    }
    if (JtagRequest(kApTransferAddress, false, address) != FtdiJtagKit::kKitOk ||
        JtagRequest(kApControlStatus, false, ControlWordOf(size)) != FtdiJtagKit::kKitOk) {
        return Failed();
    }
    return TETHER_STATUS_OK;
}

uint32_t JtagReadMem(uint32_t address, uint32_t* value, int32_t size)
{
    uint32_t status = JtagAddress(address, size);
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    if (JtagRequest(kApDataReadWrite, true, 0) != FtdiJtagKit::kKitOk) {
        return Failed();
    }
    // A refusal (neither OK nor WAIT) or only WAITs say so; a failed scan
    // is a failed access.
    uint32_t word = 0;
    status = JtagReadResult(&word);
    if (status != TETHER_STATUS_OK) {
        const bool answered = status == TETHER_STATUS_BAD_ACKNOWLEDGE || status == TETHER_STATUS_TIMEOUT;
        return answered && !LinkLost() ? status : Failed();
    }
    *value = (word >> LaneShift(address, size)) & SizeMask(size);
    return Checked() ? JtagQueuedCheckStatus() : JtagCheckStatus();
}

uint32_t JtagWriteMem(uint32_t address, uint32_t data, int32_t size)
{
    const uint32_t status = JtagAddress(address, size);
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    if (JtagRequest(kApDataReadWrite, false, data) != FtdiJtagKit::kKitOk) {
        return Failed();
    }
    return Checked() ? JtagQueuedCheckStatus() : JtagCheckStatus();
}

}  // namespace

uint32_t DebugReadMem(uint32_t address, uint32_t* value, int32_t size)
{
    return DispatchByKind([&] { return GDBReadMem(address, value, size); },
                          [&] {
                              if (State().flags == 0) {
                                  return TETHER_STATUS_NOT_OPEN;
                              }
                              if (value == nullptr || !KnownSize(size)) {
                                  return TETHER_STATUS_BAD_ARGUMENT;
                              }
                              LibraryLock lock;
                              return State().linkMode == TETHER_MODE_SWD ? SwdReadMem(address, value, size)
                                                                         : JtagReadMem(address, value, size);
                          });
}

uint32_t DebugWriteMem(uint32_t address, uint32_t value, int32_t size)
{
    return DispatchByKind([&] { return GDBWriteMem(address, value, size); },
                          [&] {
                              if (State().flags == 0) {
                                  return TETHER_STATUS_NOT_OPEN;
                              }
                              if (!KnownSize(size)) {
                                  return TETHER_STATUS_BAD_ARGUMENT;
                              }
                              LibraryLock lock;
                              const uint32_t data = (value & SizeMask(size)) << LaneShift(address, size);
                              return State().linkMode == TETHER_MODE_SWD ? SwdWriteMem(address, data, size)
                                                                         : JtagWriteMem(address, data, size);
                          });
}

}  // namespace TetherLib
