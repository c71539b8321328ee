/*
 * Answers a host's SWD requests and JTAG scans, turning them into accesses to the debug port's own
 * registers or, through the access port, to the part's bus. An SWD write takes two calls,
 * SwdRequest and then SwdWriteData; a JTAG transfer is JtagCapture, which answers for the transfer
 * before it, and then JtagUpdate, which carries this one out. Both protocols share SELECT,
 * CTRL/STAT, the AP registers, the sticky flags and the injected acks. A failed bus access sets
 * the sticky error, and AP transfers are refused until the host clears it.
 */
#include "debug_access_port.h"

#include "SimTarget.h"

namespace SimTargetModel {

namespace {

// DP registers by byte address.
constexpr uint32_t kDpIdCode = 0x0;  // IDCODE on read (SW-DP), ABORT on write
constexpr uint32_t kDpControlStatus = 0x4;
constexpr uint32_t kDpSelect = 0x8;  // RESEND on an SW-DP read
constexpr uint32_t kDpReadBuffer = 0xC;

// CTRL/STAT.
constexpr uint32_t kSystemPowerUpRequest = 1u << 30;
constexpr uint32_t kDebugPowerUpRequest = 1u << 28;
constexpr uint32_t kDebugResetRequest = 1u << 26;
constexpr uint32_t kStickyCompare = 0x10;
constexpr uint32_t kStickyError = 0x20;
constexpr uint32_t kReadOk = 0x40;
// What the host cannot write: the acknowledgements and the flags.
constexpr uint32_t kControlStatusReadOnly = 0xA8000000u | 0xF2u;

// ABORT.
constexpr uint32_t kStickyCompareClear = 1u << 1;
constexpr uint32_t kStickyErrorClear = 1u << 2;

// MEM-AP registers (bank and address).
constexpr uint32_t kApCsw = 0x00;
constexpr uint32_t kApTar = 0x04;
constexpr uint32_t kApDrw = 0x0C;
constexpr uint32_t kApBase = 0xF8;
constexpr uint32_t kApIdr = 0xFC;
constexpr uint32_t kCswDeviceEnabled = 0x40;
constexpr uint32_t kPageMask = 0xFFF;

// JTAG-DP acknowledgements.
constexpr uint32_t kJtagOkFault = 2;
constexpr uint32_t kJtagWait = 1;

uint32_t JtagAck(uint32_t swdAck)
{
    // Injected acks use the SWD numbering; WAIT needs its own code here because 2 means OK/FAULT
    // on JTAG.
    return swdAck == SIM_TARGET_ACK_WAIT ? kJtagWait : swdAck;
}

}  // namespace

void DebugAccessPort::Reset()
{
    controlStatus_ = 0;
    stickyError_ = stickyCompare_ = readOk_ = false;
    select_ = wireControl_ = readBuffer_ = lastRead_ = 0;
    writePending_ = writeToAp_ = false;
    writeAddress_ = 0;
    jtagResult_ = 0;
    dropUpdate_ = false;
    csw_ = tar_ = 0;
    injectedAck_ = injectSkip_ = injectCount_ = 0;
}

void DebugAccessPort::InjectAck(uint32_t ack, uint32_t skip, uint32_t count)
{
    injectedAck_ = ack;
    injectSkip_ = skip;
    injectCount_ = count;
}

// Runs once for each SWD request and each DPACC or APACC capture, so the counts cover DP and AP
// transfers alike. With skip 2 and count 3, the first two transfers are carried out, the next
// three get the injected ack and the sixth is carried out again.
uint32_t DebugAccessPort::TakeInjectedAck()
{
    if (injectCount_ == 0) {
        return 0;
    }
    if (injectSkip_ > 0) {
        --injectSkip_;
        return 0;
    }
    --injectCount_;
    // An injected OK uses up one count but lets the transfer through, since 0 means that nothing
    // was injected.
    return injectedAck_ == SIM_TARGET_ACK_OK ? 0 : injectedAck_;
}

uint32_t DebugAccessPort::ControlStatus() const
{
    // The acknowledgements are worked out at each read, one bit above their requests: after a
    // write of 0x50000000 the host reads 0xF0000000, plus the flags in the low byte.
    uint32_t value = controlStatus_;
    // Both power domains answer their requests at once.
    value |= (value & kSystemPowerUpRequest) << 1;
    value |= (value & kDebugPowerUpRequest) << 1;
    value |= (value & kDebugResetRequest) << 1;
    value |= stickyCompare_ ? kStickyCompare : 0;
    value |= stickyError_ ? kStickyError : 0;
    value |= readOk_ ? kReadOk : 0;
    return value;
}

uint32_t DebugAccessPort::ReadDp(uint32_t address, Protocol protocol)
{
    switch (address) {
    case kDpIdCode:
        return protocol == Protocol::kSwd ? options_.idcodeSwd : 0;
    case kDpControlStatus:
        // SELECT bit 0 swaps in the wire control register on SWD only; JTAG gets CTRL/STAT
        // whatever that bit holds.
        return protocol == Protocol::kSwd && (select_ & 1) != 0 ? wireControl_ : ControlStatus();
    case kDpSelect:
        return protocol == Protocol::kSwd ? lastRead_ : select_;
    default:
        // RDBUFF: the posted read's result on SWD, read as zero on JTAG,
        // whose scans capture the result themselves.
        return protocol == Protocol::kSwd ? readBuffer_ : 0;
    }
}

void DebugAccessPort::WriteDp(uint32_t address, uint32_t value, Protocol protocol)
{
    switch (address) {
    case kDpIdCode:
        if (protocol == Protocol::kSwd) {
            Abort(value);
        }
        return;
    case kDpControlStatus:
        if (protocol == Protocol::kSwd && (select_ & 1) != 0) {
            wireControl_ = value;
            return;
        }
        controlStatus_ = value & ~kControlStatusReadOnly;
        // The JTAG-DP clears a sticky flag written with 1; the SW-DP clears
        // them through ABORT only.
        if (protocol == Protocol::kJtag) {
            stickyError_ = stickyError_ && (value & kStickyError) == 0;
            stickyCompare_ = stickyCompare_ && (value & kStickyCompare) == 0;
        }
        return;
    case kDpSelect:
        select_ = value;
        return;
    default:
        return;
    }
}

void DebugAccessPort::Abort(uint32_t value)
{
    if ((value & kStickyErrorClear) != 0) {
        stickyError_ = false;
    }
    if ((value & kStickyCompareClear) != 0) {
        stickyCompare_ = false;
    }
}

// Moves one item at TAR, its size taken from CSW bits 2:0 (codes 0, 1 and 2 for 1, 2 and 4 bytes).
// Another code fails without touching the bus. A failure sets the sticky error, leaves TAR where
// it was and makes a read give 0.
bool DebugAccessPort::DataReadWrite(bool read, uint32_t& value)
{
    static constexpr uint32_t kSizeBytes[] = {1, 2, 4};
    const uint32_t sizeCode = csw_ & 7;
    const uint32_t address = tar_;
    bool done = sizeCode < 3;
    if (done) {
        const uint32_t size = kSizeBytes[sizeCode];
        // A byte travels in the lane of its address, a halfword in its half.
        const uint32_t lane = size == 4 ? 0 : 8 * (address & (size == 1 ? 3 : 2));
        // The word mask is written out because shifting a 32-bit 1 by 32 is undefined.
        const uint32_t mask = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
        if (read) {
            uint32_t data = 0;
            done = bus_.Read(address, size, data);
            // A halfword 0xABCD read at 0x20000002 has lane 16 and reaches the host as 0xABCD0000;
            // a write shifts it back down.
            value = data << lane;
        } else {
            done = bus_.Write(address, size, (value >> lane) & mask);
        }
        // Single or packed increment, wrapping inside the 4 KiB page.
        if (done && ((csw_ >> 4) & 3) != 0) {
            // With word size, TAR 0x20000FFC goes on to 0x20000000 and not to 0x20001000, so a
            // host must write TAR again at each 4 KiB boundary.
            tar_ = (tar_ & ~kPageMask) | ((tar_ + size) & kPageMask);
        }
    }
    if (!done) {
        stickyError_ = true;
        if (read) {
            value = 0;
        }
    }
    return done;
}

bool DebugAccessPort::ReadAp(uint32_t address, uint32_t& value)
{
    // Set first, so that an absent access port or an unlisted register reads 0 and still counts as
    // a success.
    value = 0;
    // Only access port 0 exists.
    if ((select_ >> 24) != 0) {
        return true;
    }
    switch (address) {
    case kApCsw:
        value = csw_ | kCswDeviceEnabled;
        return true;
    case kApTar:
        value = tar_;
        return true;
    case kApDrw:
        return DataReadWrite(true, value);
    case kApBase:
        value = options_.apBase;
        return true;
    case kApIdr:
        value = options_.apIdr;
        return true;
    default:
        return true;
    }
}

void DebugAccessPort::WriteAp(uint32_t address, uint32_t value)
{
    if ((select_ >> 24) != 0) {
        return;
    }
    switch (address) {
    case kApCsw:
        // The enabled bit is status: it is dropped here and put back by ReadAp, so the host cannot
        // clear it.
        csw_ = value & ~kCswDeviceEnabled;
        return;
    case kApTar:
        tar_ = value;
        return;
    case kApDrw:
        // The result is not passed on: a failed write shows only as the sticky error, which the
        // next AP request runs into.
        DataReadWrite(false, value);
        return;
    default:
        return;
    }
}

// Bit 1 of the request picks AP over DP, bit 2 read over write, and bits 3 and 4 are address bits
// 2 and 3, so 0x9F is an AP read at 0xC. A read is finished here; a write is only noted until
// SwdWriteData brings its data.
uint32_t DebugAccessPort::SwdRequest(uint8_t request, uint32_t& data)
{
    const bool toAp = (request & 0x02) != 0;
    const bool read = (request & 0x04) != 0;
    const uint32_t address = ((request >> 3) & 3u) << 2;
    // A write whose data never came is forgotten at the next request, even when that one gets an
    // injected ack.
    writePending_ = false;
    data = 0;
    if (const uint32_t injected = TakeInjectedAck(); injected != 0) {
        return injected;
    }
    // DP requests still go through, so the host can read CTRL/STAT and clear the flag through
    // ABORT.
    if (toAp && stickyError_) {
        return SIM_TARGET_ACK_FAULT;
    }
    if (!read) {
        writePending_ = true;
        writeToAp_ = toAp;
        writeAddress_ = address;
        return SIM_TARGET_ACK_OK;
    }
    if (toAp) {
        // Posted: this read answers the previous one's result.
        data = readBuffer_;
        // Has to follow the copy above, as it overwrites the buffer. Reads of A, B and C in a row
        // answer older data, A and B; RDBUFF then gives C without starting another access.
        readOk_ = ReadAp(ApRegister(address), readBuffer_);
    } else {
        data = ReadDp(address, Protocol::kSwd);
    }
    lastRead_ = data;
    return SIM_TARGET_ACK_OK;
}

void DebugAccessPort::SwdWriteData(uint32_t data)
{
    // Data that follows a refused request or a read has no write to belong to.
    if (!writePending_) {
        return;
    }
    writePending_ = false;
    if (writeToAp_) {
        WriteAp(ApRegister(writeAddress_), data);
    } else {
        WriteDp(writeAddress_, data, Protocol::kSwd);
    }
}

// A DPACC or APACC scan holds 35 bits, the data in 34:3 and the ack in 2:0, hence the 64-bit
// value. The data comes from the last read carried out; writes leave it unchanged.
uint64_t DebugAccessPort::JtagCapture(uint32_t instruction)
{
    switch (instruction) {
    case SIM_TARGET_IR_IDCODE:
        return options_.idcodeJtag;
    case SIM_TARGET_IR_DPACC:
    case SIM_TARGET_IR_APACC: {
        const uint64_t previous = static_cast<uint64_t>(jtagResult_) << 3;
        if (const uint32_t injected = TakeInjectedAck(); injected != 0) {
            // The host is told that the transfer was not taken, so the update of this same scan
            // must do nothing.
            dropUpdate_ = true;
            return previous | (JtagAck(injected) & 7);
        }
        // With the sticky error set the AP takes no transfer; the JTAG-DP
        // has no FAULT answer.
        dropUpdate_ = instruction == SIM_TARGET_IR_APACC && stickyError_;
        return previous | kJtagOkFault;
    }
    default:
        return 0;
    }
}

void DebugAccessPort::JtagUpdate(uint32_t instruction, uint64_t value)
{
    const uint32_t data = static_cast<uint32_t>(value >> 3);
    // Handled ahead of the drop check, so an abort can clear the sticky error while AP transfers
    // are being refused.
    if (instruction == SIM_TARGET_IR_ABORT) {
        Abort(data);
        return;
    }
    if (instruction != SIM_TARGET_IR_DPACC && instruction != SIM_TARGET_IR_APACC) {
        return;
    }
    if (dropUpdate_) {
        dropUpdate_ = false;
        return;
    }
    // Bit 0 is read, bits 2:1 are address bits 3:2 and the data lies above them: a value of 7 is a
    // read at 0xC.
    const bool read = (value & 1) != 0;
    const uint32_t address = static_cast<uint32_t>((value >> 1) & 3) << 2;
    if (instruction == SIM_TARGET_IR_DPACC) {
        if (read) {
            jtagResult_ = ReadDp(address, Protocol::kJtag);
        } else {
            WriteDp(address, data, Protocol::kJtag);
        }
    } else if (read) {
        // The access happens now, but its result goes out with the next capture.
        readOk_ = ReadAp(ApRegister(address), jtagResult_);
    } else {
        WriteAp(ApRegister(address), data);
    }
}

}  // namespace SimTargetModel
