#include "debug_port.h"

#include "gdb_backend.h"
#include "library_state.h"
#include "swd_engine.h"

namespace TetherLib {

namespace {

// The router's instructions, and the identity of the supported one: its
// maker's JEDEC code (bit 0 set) in IDCODE bits 11:0, its type in bits 15:4
// of the type register.
constexpr uint32_t kRouterIdCode = 4;
constexpr uint32_t kRouterType = 5;
constexpr uint32_t kRouterConnect = 7;
constexpr uint32_t kRouterAccess = 2;
constexpr uint32_t kRouterBypass = 63;
constexpr uint32_t kRouterMaker = 0x5A9;
constexpr uint32_t kRouterTypeCode = 0x4C3;
constexpr uint8_t kConnectKey = 0x89;
// A write of scan-path register 0x20 + port with 0x002100: the debug TAP at
// that port joins the chain; a write of router register 2 with 0x000007.
constexpr uint32_t kSelectPort = 0xA0002100;
constexpr uint32_t kRouterControl = 0x82000007;
constexpr uint32_t kSelectionCycles = 10;

// What the identity check expects.
constexpr uint32_t kIdCodeMask = 0x0FFFEFFF;
constexpr uint32_t kCortexDebugPort = 0x0BA00477;
constexpr uint32_t kIdrMask = 0x0FFFFFFF;
constexpr uint32_t kAhbAccessPort = 0x04770011;
constexpr uint32_t kRomTableBase = 0xE00FF003;
constexpr uint32_t kRomTableIdentification = 0xB105100D;
constexpr uint32_t kRomIdentificationWords[] = {0xE00FFFFC, 0xE00FFFF8, 0xE00FFFF4, 0xE00FFFF0};

constexpr uint32_t kAccessScanBits = 35;

// The kit of the JTAG link, or null in SWD mode or without a channel.
FtdiJtagKit::JtagKit* JtagLink()
{
    LibraryState& state = State();
    return state.linkMode == TETHER_MODE_JTAG && state.kit != nullptr && state.kitHandle != 0 ? state.kit.get()
                                                                                                : nullptr;
}

bool SwdLink()
{
    return State().linkMode == TETHER_MODE_SWD;
}

// A kit call's status; 4, the USB link lost, closes the library.
uint32_t KitResult(uint32_t status)
{
    if (status == FtdiJtagKit::kKitIoError) {
        State().flags = 0;
    }
    return status;
}

uint32_t JtagWrite(bool instruction, uint32_t bitCount, const uint8_t* data, uint32_t byteCount)
{
    FtdiJtagKit::JtagKit* kit = JtagLink();
    if (kit == nullptr) {
        return TETHER_STATUS_FAILED;
    }
    return KitResult(
        kit->JTAG_Write(State().kitHandle, instruction, bitCount, data, byteCount, FtdiJtagKit::kRunTestIdle));
}

// A 32-bit data-register scan with TDI low: the captured word.
uint32_t JtagReadWord(uint32_t* value)
{
    FtdiJtagKit::JtagKit* kit = JtagLink();
    if (kit == nullptr) {
        return TETHER_STATUS_FAILED;
    }
    uint8_t bytes[4] = {};
    uint32_t count = 0;
    const uint32_t status =
        KitResult(kit->JTAG_Read(State().kitHandle, false, 32, bytes, &count, FtdiJtagKit::kRunTestIdle));
    if (status == FtdiJtagKit::kKitOk) {
        *value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    }
    return status;
}

uint32_t JtagWriteWord(uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return JtagWrite(false, 32, bytes, sizeof bytes);
}

uint32_t ReadIdCode(uint32_t* idCode)
{
    if (SwdLink()) {
        return SWDRead(State().d2xxHandle, kDpIdCode, kSwdDebugPort, idCode) == TETHER_STATUS_OK
                   ? TETHER_STATUS_OK
                   : TETHER_STATUS_FAILED;
    }
    if (DebugLoadIR(kIrIdCode) != FtdiJtagKit::kKitOk || JtagReadWord(idCode) != FtdiJtagKit::kKitOk) {
        return LinkLost() ? TETHER_STATUS_NOT_OPEN : TETHER_STATUS_FAILED;
    }
    return TETHER_STATUS_OK;
}

}  // namespace

AccessScan AccessScanOf(uint32_t registerAddress, bool read, uint32_t value)
{
    const uint64_t bits =
        (static_cast<uint64_t>(value) << 3) | (((registerAddress >> 2) & 3u) << 1) | (read ? 1u : 0u);
    AccessScan bytes{};
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        bytes[index] = static_cast<uint8_t>(bits >> (8 * index));
    }
    return bytes;
}

AccessCapture CaptureOf(const uint8_t* bytes)
{
    uint64_t bits = 0;
    for (std::size_t index = 0; index < 5; ++index) {
        bits |= static_cast<uint64_t>(bytes[index]) << (8 * index);
    }
    return {static_cast<uint32_t>(bits & 7), static_cast<uint32_t>(bits >> 3)};
}

uint32_t JtagRequest(uint32_t registerAddress, bool read, uint32_t value)
{
    const AccessScan scan = AccessScanOf(registerAddress, read, value);
    return JtagWrite(false, kAccessScanBits, scan.data(), static_cast<uint32_t>(scan.size()));
}

JtagQueue::JtagQueue() : kit_(JtagLink()), status_(TETHER_STATUS_FAILED)
{
    if (kit_ != nullptr) {
        status_ = KitResult(kit_->JTAG_ClearQueue(State().kitHandle));
    }
}

void JtagQueue::Instruction(uint32_t instruction)
{
    const uint8_t code = static_cast<uint8_t>(instruction & 0xF);
    if (status_ == FtdiJtagKit::kKitOk) {
        status_ = KitResult(kit_->JTAG_QueueWrite(State().kitHandle, true, 4, &code, 1, FtdiJtagKit::kRunTestIdle));
    }
}

void JtagQueue::Scan(uint32_t registerAddress, bool read, uint32_t value)
{
    const AccessScan scan = AccessScanOf(registerAddress, read, value);
    if (status_ == FtdiJtagKit::kKitOk) {
        status_ = KitResult(kit_->JTAG_QueueWrite(State().kitHandle, false, kAccessScanBits, scan.data(),
                                                  static_cast<uint32_t>(scan.size()), FtdiJtagKit::kRunTestIdle));
    }
}

void JtagQueue::Exchange(uint32_t registerAddress, bool read, uint32_t value)
{
    const AccessScan scan = AccessScanOf(registerAddress, read, value);
    if (status_ == FtdiJtagKit::kKitOk) {
        status_ = KitResult(kit_->JTAG_QueueWriteRead(State().kitHandle, false, kAccessScanBits, scan.data(),
                                                      static_cast<uint32_t>(scan.size()), FtdiJtagKit::kRunTestIdle));
        ++captures_;
    }
}

void JtagQueue::Capture()
{
    if (status_ == FtdiJtagKit::kKitOk) {
        status_ = KitResult(kit_->JTAG_QueueRead(State().kitHandle, false, kAccessScanBits, FtdiJtagKit::kRunTestIdle));
        ++captures_;
    }
}

void JtagQueue::SelectAccessPort()
{
    Instruction(kIrDpAccess);
    Scan(kDpSelect, false, 0);
    Instruction(kIrApAccess);
}

uint32_t JtagQueue::Run(std::vector<AccessCapture>* captures)
{
    if (status_ != FtdiJtagKit::kKitOk) {
        return status_;
    }
    std::vector<uint8_t> captured(captures_ * sizeof(AccessScan));
    uint32_t count = 0;
    status_ = KitResult(kit_->JTAG_RunQueue(State().kitHandle, captured.data(), &count));
    if (status_ == FtdiJtagKit::kKitOk && captures != nullptr) {
        captures->clear();
        for (std::size_t offset = 0; offset + sizeof(AccessScan) <= count; offset += sizeof(AccessScan)) {
            captures->push_back(CaptureOf(captured.data() + offset));
        }
    }
    return status_;
}

namespace {

// A 35-bit scan repeated while it is answered WAIT, kJtagReadTries times
// at most: 0 with the capture's data once it is OK;
// TETHER_STATUS_BAD_ACKNOWLEDGE for an ack neither OK nor WAIT;
// TETHER_STATUS_TIMEOUT after only WAITs, the value left as it was; or the
// kit's status.
template <typename OneScan>
uint32_t UntilAnswered(OneScan scan, uint32_t* value)
{
    FtdiJtagKit::JtagKit* kit = JtagLink();
    if (kit == nullptr) {
        return TETHER_STATUS_FAILED;
    }
    for (int tries = 0; tries < kJtagReadTries; ++tries) {
        AccessScan captured{};
        uint32_t count = 0;
        const uint32_t status = KitResult(scan(*kit, captured.data(), &count));
        if (status != FtdiJtagKit::kKitOk) {
            return status;
        }
        const AccessCapture capture = CaptureOf(captured.data());
        if (capture.ack == kJtagAckOk) {
            *value = capture.data;
            return TETHER_STATUS_OK;
        }
        if (capture.ack != kJtagAckWait) {
            return TETHER_STATUS_BAD_ACKNOWLEDGE;
        }
    }
    // Still pending: no value came.
    return TETHER_STATUS_TIMEOUT;
}

}  // namespace

uint32_t JtagReadResult(uint32_t* value)
{
    return UntilAnswered(
        [](FtdiJtagKit::JtagKit& kit, uint8_t* captured, uint32_t* count) {
            return kit.JTAG_Read(State().kitHandle, false, kAccessScanBits, captured, count, FtdiJtagKit::kRunTestIdle);
        },
        value);
}

uint32_t JtagExchange(uint32_t registerAddress, bool read, uint32_t value, uint32_t* data)
{
    const AccessScan scan = AccessScanOf(registerAddress, read, value);
    return UntilAnswered(
        [&scan](FtdiJtagKit::JtagKit& kit, uint8_t* captured, uint32_t* count) {
            return kit.JTAG_WriteRead(State().kitHandle, false, kAccessScanBits, scan.data(),
                                      static_cast<uint32_t>(scan.size()), captured, count, FtdiJtagKit::kRunTestIdle);
        },
        data);
}

namespace {

// The flag cleared the link's way: SWD writes ABORT; the JTAG-DP clears a
// sticky flag written back with 1.
void ClearStickyErrorOf(uint32_t controlStatus)
{
    if (SwdLink()) {
        SWDWrite(State().d2xxHandle, kDpAbort, kSwdDebugPort, kStickyErrorClear);
    } else {
        DebugWriteDP(kDpControlStatus, controlStatus);
    }
}

}  // namespace

StickyError CheckStickyError()
{
    LibraryLock lock;
    uint32_t controlStatus = 0;
    StickyError result{DebugReadDP(kDpControlStatus, &controlStatus), false};
    if (result.status == TETHER_STATUS_OK && (controlStatus & kStickyError) != 0) {
        result.wasSet = true;
        ClearStickyErrorOf(controlStatus);
    }
    return result;
}

void ClearStickyError()
{
    LibraryLock lock;
    uint32_t controlStatus = 0;
    // Over JTAG only a value read goes back: a guessed one would withdraw
    // the power-up requests.
    if (SwdLink() || DebugReadDP(kDpControlStatus, &controlStatus) == TETHER_STATUS_OK) {
        ClearStickyErrorOf(controlStatus);
    }
}

uint32_t DebugLoadIR(uint32_t instruction)
{
    LibraryLock lock;
    const uint8_t code = static_cast<uint8_t>(instruction & 0xF);
    return JtagWrite(true, 4, &code, 1);
}

uint32_t DebugTapselLoadIR(uint32_t instruction)
{
    LibraryLock lock;
    const uint8_t code = static_cast<uint8_t>(instruction & 0x3F);
    return JtagWrite(true, 6, &code, 1) == FtdiJtagKit::kKitOk ? TETHER_STATUS_OK : TETHER_STATUS_FAILED;
}

uint32_t DebugWriteDP(uint32_t registerAddress, uint32_t value)
{
    LibraryLock lock;
    if (SwdLink()) {
        return SWDWrite(State().d2xxHandle, registerAddress, kSwdDebugPort, value);
    }
    // The acknowledgement of a write is not looked at: a failed one shows
    // in the sticky error flag.
    const uint32_t status = DebugLoadIR(kIrDpAccess);
    return status != FtdiJtagKit::kKitOk ? status : JtagRequest(registerAddress, false, value);
}

uint32_t DebugReadDP(uint32_t registerAddress, uint32_t* value)
{
    LibraryLock lock;
    if (SwdLink()) {
        return SWDRead(State().d2xxHandle, registerAddress, kSwdDebugPort, value);
    }
    uint32_t status = DebugLoadIR(kIrDpAccess);
    if (status == FtdiJtagKit::kKitOk) {
        status = JtagRequest(registerAddress, true, 0);
    }
    return status != FtdiJtagKit::kKitOk ? status : JtagReadResult(value);
}

uint32_t DebugWriteAP(uint32_t registerAddress, uint32_t value)
{
    LibraryLock lock;
    uint32_t status = DebugWriteDP(kDpSelect, registerAddress & 0xF0);
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    if (SwdLink()) {
        return SWDWrite(State().d2xxHandle, registerAddress & 0xF, kSwdAccessPort, value);
    }
    status = DebugLoadIR(kIrApAccess);
    return status != FtdiJtagKit::kKitOk ? status : JtagRequest(registerAddress, false, value);
}

uint32_t DebugReadAP(uint32_t registerAddress, uint32_t* value)
{
    LibraryLock lock;
    uint32_t status = DebugWriteDP(kDpSelect, registerAddress & 0xF0);
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    if (SwdLink()) {
        // The first read posts the access, the second delivers it.
        uint32_t posted = 0;
        status = SWDRead(State().d2xxHandle, registerAddress & 0xF, kSwdAccessPort, &posted);
        return status != TETHER_STATUS_OK ? status
                                          : SWDRead(State().d2xxHandle, registerAddress & 0xF, kSwdAccessPort, value);
    }
    status = DebugLoadIR(kIrApAccess);
    if (status == FtdiJtagKit::kKitOk) {
        status = JtagRequest(registerAddress, true, 0);
    }
    return status != FtdiJtagKit::kKitOk ? status : JtagReadResult(value);
}

uint32_t DebugGetIDCode(uint32_t* idCode)
{
    return DispatchByKind([&] { return GDBGetIDCode(idCode); },
                          [&] {
                              if (idCode == nullptr) {
                                  return TETHER_STATUS_BAD_ARGUMENT;
                              }
                              if (State().flags == 0) {
                                  return TETHER_STATUS_NOT_OPEN;
                              }
                              LibraryLock lock;
                              return ReadIdCode(idCode);
                          });
}

uint32_t DebugCheckIdentity()
{
    LibraryLock lock;
    LibraryState& state = State();
    state.accessPortIdr = state.romTableBase = state.romTableIdentification = 0;
    uint32_t idCode = 0;
    if (ReadIdCode(&idCode) != TETHER_STATUS_OK) {
        return TETHER_STATUS_FAILED;
    }
    // Any revision (bits 31:28) of the Cortex-M3/M4 debug port, SW-DP or
    // JTAG-DP (bit 12).
    if ((idCode & kIdCodeMask) != kCortexDebugPort) {
        return TETHER_STATUS_WRONG_PORT;
    }
    if (DebugReadAP(kApIdentification, &state.accessPortIdr) != TETHER_STATUS_OK) {
        return TETHER_STATUS_FAILED;
    }
    if ((state.accessPortIdr & kIdrMask) != kAhbAccessPort) {
        return TETHER_STATUS_WRONG_PORT;
    }
    if (DebugReadAP(kApBase, &state.romTableBase) != TETHER_STATUS_OK) {
        return TETHER_STATUS_FAILED;
    }
    if (state.romTableBase != kRomTableBase) {
        return TETHER_STATUS_WRONG_ROM_TABLE;
    }
    uint32_t identification = 0;
    for (const uint32_t address : kRomIdentificationWords) {
        uint32_t word = 0;
        if (const uint32_t status = DebugReadMem(address, &word, TETHER_ACCESS_WORD); status != TETHER_STATUS_OK) {
            return status;
        }
        identification = (identification << 8) | word;
    }
    state.romTableIdentification = identification;
    return identification == kRomTableIdentification ? TETHER_STATUS_OK : TETHER_STATUS_WRONG_ROM_TABLE;
}

bool DebugTapselConnect(uint32_t port)
{
    LibraryLock lock;
    if (JtagLink() == nullptr) {
        return false;
    }
    uint32_t value = 0;
    if (DebugTapselLoadIR(kRouterIdCode) != TETHER_STATUS_OK || JtagReadWord(&value) != FtdiJtagKit::kKitOk ||
        (value & 0xFFF) != kRouterMaker) {
        return false;
    }
    if (DebugTapselLoadIR(kRouterType) != TETHER_STATUS_OK || JtagReadWord(&value) != FtdiJtagKit::kKitOk ||
        ((value >> 4) & 0xFFF) != kRouterTypeCode) {
        return false;
    }
    // From here on the scans' statuses are not looked at.
    DebugTapselLoadIR(kRouterConnect);
    JtagWrite(false, 8, &kConnectKey, 1);
    DebugTapselLoadIR(kRouterAccess);
    JtagWriteWord(((port & 0xF) << 24) | kSelectPort);
    DebugTapselLoadIR(kRouterBypass);
    if (FtdiJtagKit::JtagKit* kit = JtagLink()) {
        KitResult(kit->JTAG_ClockPulses(State().kitHandle, kSelectionCycles));
    }
    DebugTapselLoadIR(kRouterAccess);
    JtagWriteWord(kRouterControl);
    DebugTapselLoadIR(kRouterBypass);
    if (FtdiJtagKit::JtagKit* kit = JtagLink()) {
        KitResult(kit->JTAG_ClockPulses(State().kitHandle, kSelectionCycles));
    }
    return true;
}

}  // namespace TetherLib
