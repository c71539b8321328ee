// The kind-0 back end's access to the target's debug port: the JTAG
// instruction register, the debug-port and access-port registers over JTAG
// (the kit's scans) or SWD (swd_engine.h), the IDCODE, the identity check
// and the JTAG router (kind0_port.h holds what the flows call), the JTAG
// building blocks the memory accesses use, and the sticky error flag
// cleared the link's way. Every operation holds the
// library lock; a kit status of 4 (the USB link lost) clears the library's
// flags: the library counts as closed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ftdi_jtag_kit.h"
#include "kind0_port.h"

namespace TetherLib {

// JTAG-DP instructions.
constexpr uint32_t kIrAbort = 8;
constexpr uint32_t kIrDpAccess = 10;
constexpr uint32_t kIrApAccess = 11;
constexpr uint32_t kIrIdCode = 14;

// Debug-port registers.
constexpr uint32_t kDpIdCode = 0x0;
constexpr uint32_t kDpAbort = 0x0;
constexpr uint32_t kDpControlStatus = 0x4;
constexpr uint32_t kDpSelect = 0x8;
constexpr uint32_t kDpReadBuffer = 0xC;
// Access-port registers (bank and address).
constexpr uint32_t kApControlStatus = 0x00;
constexpr uint32_t kApTransferAddress = 0x04;
constexpr uint32_t kApDataReadWrite = 0x0C;
constexpr uint32_t kApBase = 0xF8;
constexpr uint32_t kApIdentification = 0xFC;

// CTRL/STAT's sticky error flag, and ABORT's bit that clears it.
constexpr uint32_t kStickyError = 0x20;
constexpr uint32_t kStickyErrorClear = 0x4;

// JTAG acknowledgements (a capture's bits 2:0).
constexpr uint32_t kJtagAckOk = 2;
constexpr uint32_t kJtagAckWait = 1;
// Reads of a JTAG transaction's result before giving up.
constexpr int kJtagReadTries = 20;

// The 4-bit IR scan: the kit's status; 1 in SWD mode, nothing sent.
uint32_t DebugLoadIR(uint32_t instruction);
// Access-port register: bank in bits 7:4, address in bits 3:2.
uint32_t DebugWriteAP(uint32_t registerAddress, uint32_t value);
uint32_t DebugReadAP(uint32_t registerAddress, uint32_t* value);
// The export: 0; 1 when the read failed; 3 when the library is not open or
// the link was lost.
uint32_t DebugGetIDCode(uint32_t* idCode);
// The router's 6-bit IR scan: 0, or 1 when it failed.
uint32_t DebugTapselLoadIR(uint32_t instruction);

// JTAG building blocks.
using AccessScan = std::array<uint8_t, 5>;
// A 35-bit DPACC or APACC scan: RnW in bit 0, address bits 3:2 in bits 2:1,
// the data in bits 34:3.
AccessScan AccessScanOf(uint32_t registerAddress, bool read, uint32_t value);
// A capture's ack and data.
struct AccessCapture {
    uint32_t ack;
    uint32_t data;
};
AccessCapture CaptureOf(const uint8_t* bytes);
// The DR scan of a request under the instruction loaded: the kit's status.
uint32_t JtagRequest(uint32_t registerAddress, bool read, uint32_t value);
// Up to kJtagReadTries reads of the last request's result until OK: 0 with
// the value; TETHER_STATUS_BAD_ACKNOWLEDGE for an ack neither OK nor WAIT;
// TETHER_STATUS_TIMEOUT after only WAITs, the value left as it was; or the
// kit's status.
uint32_t JtagReadResult(uint32_t* value);
// The kit's write-and-read scan of a request, repeated as JtagReadResult's
// reads are: its capture's data is the previous transaction's result.
uint32_t JtagExchange(uint32_t registerAddress, bool read, uint32_t value, uint32_t* data);

// The JTAG link's queue: the kit's queue cleared when made, then scans
// added and run in one write and at most one read. After a failing call it
// adds nothing and Run answers that call's status.
class JtagQueue {
public:
    JtagQueue();
    JtagQueue(const JtagQueue&) = delete;
    JtagQueue& operator=(const JtagQueue&) = delete;

    // The 4-bit instruction register.
    void Instruction(uint32_t instruction);
    // A DPACC or APACC scan under the instruction loaded, its capture not
    // kept.
    void Scan(uint32_t registerAddress, bool read, uint32_t value);
    // The same with its capture kept.
    void Exchange(uint32_t registerAddress, bool read, uint32_t value);
    // A capture with TDI low.
    void Capture();
    // DPACC, SELECT = 0, APACC: the access port's first bank selected.
    void SelectAccessPort();
    // The kit's status; the captures in order.
    uint32_t Run(std::vector<AccessCapture>* captures);

private:
    FtdiJtagKit::JtagKit* kit_;
    uint32_t status_;
    std::size_t captures_ = 0;
};

// Clears the sticky error flag, set or not, the link's way: SWD writes
// ABORT; JTAG reads CTRL/STAT and writes the value back.
void ClearStickyError();

}  // namespace TetherLib
