// Memory accesses through the AHB access port. Single ones: CSW 0x23000000
// OR the size (no increment), TAR the address, DRW the data in its byte
// lane, then the sticky error flag looked at; over SWD directly, or queued
// with the answer checked; over JTAG with direct scans, or with the
// debug-port selection and the CTRL/STAT check queued. Blocks: the words
// through the access port's auto-increment, in the checked modes in one
// queued sequence, reads pipelined. After a 7 the sticky error flag is
// clear again.
#include "memory_access.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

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
    ClearStickyError();
    return TETHER_STATUS_ACCESS_FAULT;
}

// SWD: CTRL/STAT read after the access; a failed read or the flag set is
// aborted and gives 7.
uint32_t SwdCheckStatus()
{
    const StickyError sticky = CheckStickyError();
    if (sticky.status != TETHER_STATUS_OK) {
        return SwdAbort();
    }
    return sticky.wasSet ? TETHER_STATUS_ACCESS_FAULT : TETHER_STATUS_OK;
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

// JTAG, direct: CTRL/STAT read after the access; a set sticky error flag
// is cleared.
uint32_t JtagCheckStatus()
{
    const StickyError sticky = CheckStickyError();
    if (sticky.status != TETHER_STATUS_OK) {
        return Failed();
    }
    return sticky.wasSet ? TETHER_STATUS_ACCESS_FAULT : TETHER_STATUS_OK;
}

// JTAG, checked: the debug-port selection, SELECT = 0 and the access-port
// selection, queued and run.
uint32_t JtagQueuedSelect()
{
    JtagQueue queue;
    queue.SelectAccessPort();
    return queue.Run(nullptr);
}

// JTAG, checked: "debug port, CTRL/STAT read request, read", queued and
// run until it is answered OK, at most kJtagReadTries times.
uint32_t JtagQueuedCheckStatus()
{
    for (int tries = 0; tries < kJtagReadTries; ++tries) {
        JtagQueue queue;
        queue.Instruction(kIrDpAccess);
        queue.Scan(kDpControlStatus, true, 0);
        queue.Capture();
        std::vector<AccessCapture> captures;
        if (queue.Run(&captures) != FtdiJtagKit::kKitOk || captures.empty()) {
            return Failed();
        }
        const AccessCapture capture = captures.front();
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

// Blocks: CSW 0x23000012 (words, the address incremented after each),
// which the access port wraps inside its 4 KiB page, so TAR and CSW are set
// again where a block crosses into the next page.
constexpr uint32_t kBlockAccess = 0x23000012;
constexpr uint32_t kPageBytes = 4096;
constexpr int32_t kLargestBlock = 4096;
// Remainders of 16 bytes or fewer go word by word.
constexpr uint32_t kShortestPipelinedRead = 16;

bool Swd()
{
    return State().linkMode == TETHER_MODE_SWD;
}

uint32_t LittleEndianWord(const uint8_t* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void StoreWord(uint8_t* bytes, uint32_t word)
{
    for (int index = 0; index < 4; ++index) {
        bytes[index] = static_cast<uint8_t>(word >> (8 * index));
    }
}

// SELECT = 0, TAR and CSW for a block.
bool SetBlockAddress(uint32_t address)
{
    return DebugWriteDP(kDpSelect, 0) == TETHER_STATUS_OK &&
           DebugWriteAP(kApTransferAddress, address) == TETHER_STATUS_OK &&
           DebugWriteAP(kApControlStatus, kBlockAccess) == TETHER_STATUS_OK;
}

// A block write's failure: 3 when a kit status of 4 closed the library,
// else 1.
uint32_t BlockWriteFailed()
{
    return LinkLost() ? TETHER_STATUS_NOT_OPEN : TETHER_STATUS_FAILED;
}

// The words of a block write to DRW: in the checked modes one queued
// sequence (SWD's queue, the kit's), sent by Send; else each at once.
class BlockWords {
public:
    BlockWords() : swd_(Swd()), checked_(Checked())
    {
        if (swd_) {
            SWDClearCmdSequence();
        } else if (checked_) {
            jtagQueue_ = std::make_unique<JtagQueue>();
        }
    }

    bool Word(uint32_t word)
    {
        if (swd_) {
            return checked_ ? SWDAddWriteCmd(kApDataReadWrite, kSwdAccessPort, word) == 0
                            : SWDWrite(State().d2xxHandle, kApDataReadWrite, kSwdAccessPort, word) == TETHER_STATUS_OK;
        }
        if (checked_) {
            jtagQueue_->Scan(kApDataReadWrite, false, word);
            return true;
        }
        return JtagRequest(kApDataReadWrite, false, word) == FtdiJtagKit::kKitOk;
    }

    // The next page: TAR and CSW again, in the sequence when there is one.
    bool Reload(uint32_t address)
    {
        if (!checked_) {
            return DebugWriteAP(kApTransferAddress, address) == TETHER_STATUS_OK &&
                   DebugWriteAP(kApControlStatus, kBlockAccess) == TETHER_STATUS_OK;
        }
        if (swd_) {
            return SWDAddWriteCmd(kApTransferAddress, kSwdAccessPort, address) == 0 &&
                   SWDAddWriteCmd(kApControlStatus, kSwdAccessPort, kBlockAccess) == 0;
        }
        jtagQueue_->SelectAccessPort();
        jtagQueue_->Scan(kApTransferAddress, false, address);
        jtagQueue_->SelectAccessPort();
        jtagQueue_->Scan(kApControlStatus, false, kBlockAccess);
        return true;
    }

    // Sends a checked mode's sequence, once.
    bool Send()
    {
        if (!checked_ || sent_) {
            return true;
        }
        sent_ = true;
        return swd_ ? SWDExecuteCmdSequence(State().d2xxHandle) == TETHER_STATUS_OK
                    : jtagQueue_->Run(nullptr) == FtdiJtagKit::kKitOk;
    }

private:
    const bool swd_;
    const bool checked_;
    std::unique_ptr<JtagQueue> jtagQueue_;
    bool sent_ = false;
};

uint32_t WriteBlockKind0(uint32_t address, const uint8_t* bytes, uint32_t count)
{
    LibraryLock lock;
    for (; (address & 3) != 0 && count > 0; ++address, ++bytes, --count) {
        if (DebugWriteMem(address, *bytes, TETHER_ACCESS_BYTE) != TETHER_STATUS_OK) {
            return BlockWriteFailed();
        }
    }
    if (!SetBlockAddress(address)) {
        return BlockWriteFailed();
    }
    BlockWords words;
    for (; count >= 4; address += 4, bytes += 4, count -= 4) {
        if (!words.Word(LittleEndianWord(bytes)) || ((address + 4) % kPageBytes == 0 && !words.Reload(address + 4))) {
            return BlockWriteFailed();
        }
    }
    if (count > 0) {
        // The tail goes singly, after the sequence.
        const uint32_t head = count >= 2 ? bytes[0] | (bytes[1] << 8) : bytes[0];
        if (!words.Send() ||
            DebugWriteMem(address, head, count >= 2 ? TETHER_ACCESS_HALFWORD : TETHER_ACCESS_BYTE) != TETHER_STATUS_OK ||
            (count == 3 && DebugWriteMem(address + 2, bytes[2], TETHER_ACCESS_BYTE) != TETHER_STATUS_OK)) {
            return BlockWriteFailed();
        }
    }
    if (!words.Send()) {
        return BlockWriteFailed();
    }
    const StickyError sticky = CheckStickyError();
    if (sticky.status != TETHER_STATUS_OK) {
        return BlockWriteFailed();
    }
    return sticky.wasSet ? TETHER_STATUS_ACCESS_FAULT : TETHER_STATUS_OK;
}

// A link's pipelined reads: each DRW read answers the one before it.
class PipelinedReads {
public:
    virtual ~PipelinedReads() = default;

    // A DRW read at once: the word before it.
    virtual bool Read(uint32_t& word) = 0;
    // The word posted last, without a bus read.
    virtual bool Collect(uint32_t& word) = 0;
    // The same for the checked modes' sequence, then sent at once and its
    // results taken in order (false: not answered OK).
    virtual void QueueRead() = 0;
    virtual void QueueCollect() = 0;
    virtual void QueueReload(uint32_t address) = 0;
    virtual bool Send() = 0;
    virtual bool NextResult(uint32_t& word) = 0;
};

// SWD: RDBUFF holds the posted read's word.
class SwdReads final : public PipelinedReads {
public:
    SwdReads() { SWDClearCmdSequence(); }

    bool Read(uint32_t& word) override { return Transfer(kApDataReadWrite, kSwdAccessPort, word); }
    bool Collect(uint32_t& word) override { return Transfer(kDpReadBuffer, kSwdDebugPort, word); }
    void QueueRead() override { queued_ = queued_ && SWDAddReadCmd(kApDataReadWrite, kSwdAccessPort) == 0; }
    void QueueCollect() override { queued_ = queued_ && SWDAddReadCmd(kDpReadBuffer, kSwdDebugPort) == 0; }
    void QueueReload(uint32_t address) override
    {
        queued_ = queued_ && SWDAddWriteCmd(kApTransferAddress, kSwdAccessPort, address) == 0 &&
                  SWDAddWriteCmd(kApControlStatus, kSwdAccessPort, kBlockAccess) == 0;
    }
    bool Send() override { return queued_ && SWDExecuteCmdSequence(handle_) == TETHER_STATUS_OK; }
    bool NextResult(uint32_t& word) override { return SWDGetCmdSequenceData(handle_, &word) == 1; }

private:
    bool Transfer(uint32_t registerAddress, uint32_t apNotDp, uint32_t& word) const
    {
        return SWDRead(handle_, registerAddress, apNotDp, &word) == TETHER_STATUS_OK;
    }

    const FT_HANDLE handle_ = State().d2xxHandle;
    bool queued_ = true;
};

// JTAG: each scan captures the previous transaction's word; a read
// request of CSW collects the last one.
class JtagReads final : public PipelinedReads {
public:
    bool Read(uint32_t& word) override { return JtagExchange(kApDataReadWrite, true, 0, &word) == TETHER_STATUS_OK; }
    bool Collect(uint32_t& word) override { return JtagExchange(kApControlStatus, true, 0, &word) == TETHER_STATUS_OK; }
    void QueueRead() override { queue_.Exchange(kApDataReadWrite, true, 0); }
    void QueueCollect() override { queue_.Exchange(kApControlStatus, true, 0); }
    void QueueReload(uint32_t address) override
    {
        queue_.SelectAccessPort();
        queue_.Scan(kApTransferAddress, false, address);
        queue_.SelectAccessPort();
        queue_.Scan(kApControlStatus, false, kBlockAccess);
    }
    bool Send() override { return queue_.Run(&captures_) == FtdiJtagKit::kKitOk; }
    bool NextResult(uint32_t& word) override
    {
        if (taken_ == captures_.size()) {
            return false;
        }
        const AccessCapture& capture = captures_[taken_++];
        word = capture.data;
        return capture.ack == kJtagAckOk;
    }

private:
    JtagQueue queue_;
    std::vector<AccessCapture> captures_;
    std::size_t taken_ = 0;
};

// The words of a pipelined block read. Where the block reaches the next
// page, the word posted is collected, TAR and CSW are set, and the DRW
// read that posts the new page's first word answers nothing of the block.
// The last word is collected too, so that no word past the block is read.
struct WordsRead {
    bool failed;      // nothing of the block is delivered
    uint32_t stored;  // words stored from the first on
};

WordsRead ReadWords(uint32_t address, uint32_t words, uint8_t* bytes)
{
    const std::unique_ptr<PipelinedReads> link =
        Swd() ? std::unique_ptr<PipelinedReads>(std::make_unique<SwdReads>()) : std::make_unique<JtagReads>();
    // The first read posts the first word.
    uint32_t word = 0;
    if (!link->Read(word)) {
        return {true, 0};
    }
    const auto store = [bytes](uint32_t index, uint32_t value) { StoreWord(bytes + 4 * index, value); };
    uint32_t stored = 0;
    if (!Checked()) {
        for (uint32_t index = 1; index < words; ++index) {
            const uint32_t next = address + 4 * index;
            if (next % kPageBytes == 0) {
                uint32_t nothing = 0;
                if (!link->Collect(word) || DebugWriteAP(kApTransferAddress, next) != TETHER_STATUS_OK ||
                    DebugWriteAP(kApControlStatus, kBlockAccess) != TETHER_STATUS_OK || !link->Read(nothing)) {
                    return {true, stored};
                }
            } else if (!link->Read(word)) {
                return {true, stored};
            }
            store(stored++, word);
        }
    } else {
        // Which results are not the block's: the one after each reload.
        std::vector<bool> skipped;
        for (uint32_t index = 1; index < words; ++index) {
            const uint32_t next = address + 4 * index;
            if (next % kPageBytes == 0) {
                link->QueueCollect();
                link->QueueReload(next);
                skipped.push_back(false);
                skipped.push_back(true);
            } else {
                skipped.push_back(false);
            }
            link->QueueRead();
        }
        if (!link->Send()) {
            return {true, 0};
        }
        // Up to the first result not answered OK: the words after it would
        // land in its place.
        for (const bool skip : skipped) {
            if (!link->NextResult(word)) {
                return {false, stored};
            }
            if (!skip) {
                store(stored++, word);
            }
        }
    }
    if (!link->Collect(word)) {
        return {true, stored};
    }
    store(stored++, word);
    return {false, stored};
}

uint32_t ReadBlockKind0(uint32_t address, uint8_t* bytes, uint32_t count)
{
    LibraryLock lock;
    const auto readOne = [&](int32_t size, uint32_t length) {
        uint32_t value = 0;
        const uint32_t status = DebugReadMem(address, &value, size);
        if (status == TETHER_STATUS_OK) {
            for (uint32_t index = 0; index < length; ++index) {
                bytes[index] = static_cast<uint8_t>(value >> (8 * index));
            }
            address += length;
            bytes += length;
            count -= length;
        }
        return status;
    };
    while ((address & 3) != 0 && count > 0) {
        if (const uint32_t status = readOne(TETHER_ACCESS_BYTE, 1); status != TETHER_STATUS_OK) {
            return status;
        }
    }
    while (count > kShortestPipelinedRead) {
        const uint32_t delivered = DebugReadBlockR(address, bytes, count);
        if (delivered == 0) {
            // Clean for the next access, whatever the flag says.
            ClearStickyError();
            return LinkLost() ? TETHER_STATUS_NOT_OPEN : TETHER_STATUS_ACCESS_FAULT;
        }
        address += delivered;
        bytes += delivered;
        count -= delivered;
    }
    while (count > 0) {
        const bool word = count >= 4;
        if (const uint32_t status = readOne(word ? TETHER_ACCESS_WORD : TETHER_ACCESS_BYTE, word ? 4 : 1);
            status != TETHER_STATUS_OK) {
            return status;
        }
    }
    return TETHER_STATUS_OK;
}

// A block's arguments: a count from 0 to the largest, bytes for it.
bool BlockArguments(const void* bytes, int32_t count, int32_t largest)
{
    return count >= 0 && count <= largest && (bytes != nullptr || count == 0);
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

// The bytes of the block delivered: all of them, or, when a checked
// sequence stopped at a result that was not OK, the words before it; 0 on
// any other failure or with the sticky error flag set (cleared then).
uint32_t DebugReadBlockR(uint32_t address, uint8_t* bytes, uint32_t count)
{
    LibraryLock lock;
    const uint32_t words = count / 4;
    if (!SetBlockAddress(address)) {
        return 0;
    }
    WordsRead read{false, 0};
    if (words > 0) {
        read = ReadWords(address, words, bytes);
    }
    if (read.failed) {
        return 0;
    }
    const bool whole = read.stored == words;
    for (uint32_t index = 4 * words; whole && index < count; ++index) {
        uint32_t byte = 0;
        if (DebugReadMem(address + index, &byte, TETHER_ACCESS_BYTE) != TETHER_STATUS_OK) {
            return 0;
        }
        bytes[index] = static_cast<uint8_t>(byte);
    }
    const StickyError sticky = CheckStickyError();
    if (sticky.status != TETHER_STATUS_OK || sticky.wasSet) {
        return 0;
    }
    return whole ? count : 4 * read.stored;
}

uint32_t DebugReadBlockCore(uint32_t address, uint8_t* bytes, uint32_t count)
{
    return DispatchByKind([&] { return GDBReadBlock(address, bytes, static_cast<int32_t>(count)); },
                          [&] {
                              if (State().flags == 0) {
                                  return TETHER_STATUS_NOT_OPEN;
                              }
                              return ReadBlockKind0(address, bytes, count);
                          });
}

uint32_t DebugWriteBlock(uint32_t address, const uint8_t* bytes, int32_t count)
{
    return DispatchByKind([&] { return GDBWriteBlock(address, bytes, count); },
                          [&] {
                              if (State().flags == 0) {
                                  return TETHER_STATUS_NOT_OPEN;
                              }
                              if (!BlockArguments(bytes, count, kLargestBlock)) {
                                  return TETHER_STATUS_BAD_ARGUMENT;
                              }
                              return count == 0 ? TETHER_STATUS_OK
                                                : WriteBlockKind0(address, bytes, static_cast<uint32_t>(count));
                          });
}

uint32_t DebugReadBlock(uint32_t address, uint8_t* bytes, int32_t count)
{
    if (!BlockArguments(bytes, count, kLargestBlock)) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    LibraryLock lock;
    return DebugReadBlockCore(address, bytes, static_cast<uint32_t>(count));
}

uint32_t DebugReadLargeBlock(uint32_t address, uint8_t* bytes, int32_t count)
{
    if (!BlockArguments(bytes, count, std::numeric_limits<int32_t>::max())) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    LibraryLock lock;
    uint32_t left = static_cast<uint32_t>(count);
    do {
        const uint32_t piece = std::min<uint32_t>(left, kLargestBlock);
        if (const uint32_t status = DebugReadBlockCore(address, bytes, piece); status != TETHER_STATUS_OK) {
            return status;
        }
        address += piece;
        bytes += piece;
        left -= piece;
    } while (left > 0);
    return TETHER_STATUS_OK;
}

}  // namespace TetherLib
