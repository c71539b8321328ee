/*
 * Drives an on-chip trace buffer through named registers: capture is started and stopped by a
 * polled handshake on CTL, then the captured words are copied into a cache and handed to the
 * caller. Enable comes first, because it fetches m_depth, on which the trigger count, sample count
 * and cache size rest. Capture must be stopped before ReadBuffer, which takes the word count and
 * the position of the oldest word from the status and write pointer registers. While cacheValid_
 * holds, status and words are served from memory. Handshake timeouts in Enable and Disable throw,
 * whereas a failed transfer yields zero words.
 */
#include "etb_module.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "coresight_bits.h"
#include "device_numbers.h"
#include "id_layouts.h"
#include "lumenToolsError.h"
#include "onchip_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;

constexpr uint32_t kCaptureEnable = 0x1;
constexpr uint32_t kBufferFull = 0x1;
// Each read is followed by the pause, even the one that succeeds, so a handshake sleeps between 10
// ms (one read) and 50 ms (all five).
constexpr int kHandshakeReads = 5;
constexpr std::chrono::milliseconds kHandshakePause{10};
constexpr uint32_t kBeforeTriggerCount = 8;
constexpr uint32_t kAfterTriggerMargin = 100;
constexpr int kCoreSightEtbModuleType = 2;
// The end marker is looked for in the last bytes of the capture only.
constexpr uint32_t kEndMarkerScanBytes = 48;
constexpr uint8_t kEndMarker = 0x01;

}  // namespace

ETBModule::~ETBModule()
{
    // Only logs; the unique_ptr frees the cache memory.
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: releasing cache if valid %d 0x%lx.", cacheValid_ ? 1 : 0,
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(cache_.get())));
}

void ETBModule::Enable()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: In ETBModule::Enable()");
    // Zero stands for a depth not read yet, so RDP is read again at each Enable until it gives a
    // nonzero value.
    if (m_depth == 0) {
        ReadRegister("RDP", &m_depth, kAccessSize);
    }
    // Has to follow the depth read, since "After" and "About" are computed from m_depth.
    ApplyTriggerPosition();
    if (triggerCount_ != 0) {
        WriteRegister("TRG", triggerCount_, kAccessSize);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write TRG=0x%x. (In Enable)", triggerCount_);
    }
    // Done before capture starts, so that ReadStatus and ReadBuffer go back to the hardware
    // instead of serving the previous capture.
    EmptyCache();
    WriteRegister("CTL", kCaptureEnable, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write CTL=0x%x.", kCaptureEnable);
    uint32_t control = 0;
    for (int read = 0; read < kHandshakeReads && control == 0; ++read) {
        ReadRegister("CTL", &control, kAccessSize);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Read back CTL=0x%x.", control);
        std::this_thread::sleep_for(kHandshakePause);
    }
    if (control == 0) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Unable to enable ETB.");
        ThrowOnchipError(nullptr, "Unable to enable ETB.");
    }
}

// With a depth of 1024 words, "Before" gives 8, "After" gives 1024 - 100 = 924 and "About" gives
// 512. An empty or unknown position leaves triggerCount_ as it was.
void ETBModule::ApplyTriggerPosition()
{
    if (!triggerPosition_.empty()) {
        if (triggerPosition_ == "Before") {
            triggerCount_ = kBeforeTriggerCount;
        } else if (triggerPosition_ == "After") {
            // A buffer too small for the margin keeps no words after the
            // trigger.
            triggerCount_ = m_depth > kAfterTriggerMargin ? m_depth - kAfterTriggerMargin : 0;
        } else if (triggerPosition_ == "About") {
            triggerCount_ = m_depth / 2;
        }
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver trigger: m_depth=0x%x.", m_depth);
    }
}

void ETBModule::EmptyCache()
{
    // The allocation is kept for the next capture; only the flag, the words and the count are
    // reset.
    cacheValid_ = false;
    if (cache_ != nullptr && m_depth != 0) {
        std::fill_n(cache_.get(), m_depth, 0u);
    }
    cachedCount_ = 0;
}

// Does not throw on a timeout: the caller judges from the returned value whether capture stopped.
uint32_t ETBModule::StopCapture(const char* readBackFormat)
{
    WriteRegister("CTL", 0, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write CTL=0x%x.", 0u);
    // Counts as set before the first read.
    uint32_t control = kCaptureEnable;
    for (int read = 0; read < kHandshakeReads && (control & kCaptureEnable) != 0; ++read) {
        ReadRegister("CTL", &control, kAccessSize);
        LogOnchipRecord(1, uLogger::kMessage, readBackFormat, control);
        std::this_thread::sleep_for(kHandshakePause);
    }
    return control;
}

void ETBModule::Disable()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: In ETBModule::Disable()");
    if (StopCapture("ETB receiver: Disabling... read back CTL=0x%x.") == kCaptureEnable) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Unable to disable ETB.");
        ThrowOnchipError(nullptr, "Unable to disable ETB.");
    }
}

void ETBModule::IsETBEnable(bool& enabled)
{
    uint32_t control = 0;
    ReadRegister("CTL", &control, kAccessSize);
    enabled = (control & kCaptureEnable) != 0;
}

void ETBModule::SetupETB()
{
    // Later calls return at once, so they cannot clear a trigger count that Enable has programmed
    // since.
    if (setupDone_) {
        return;
    }
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: In ETBModule::SetupETB()");
    triggerCount_ = 0;
    WriteRegister("TRG", 0, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write TRG=0x%x.", 0u);
    setupDone_ = true;
}

void ETBModule::Reset()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: In ETBModule::Reset()");
    // When capture does not stop, RWP is left untouched and no error is raised.
    if ((StopCapture("ETB receiver: Read back CTL=0x%x.") & kCaptureEnable) != 0) {
        return;
    }
    // Starting from 0 lets GetSamplesCount take RWP as the number of words written while the
    // buffer is not full.
    WriteRegister("RWP", 0, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Reset - Write RWP=0x%x.", 0u);
    cachedCount_ = 0;
}

void ETBModule::SetCircularMode(bool circular)
{
    if (!circular) {
        ThrowOnchipError(nullptr, "ETB can only be setup in circular buffer mode.");
    }
}

void ETBModule::ReadStatus(uint32_t& status)
{
    status = 0;
    // The cached words belong to the status last read, so that value is given without touching the
    // register.
    if (cacheValid_) {
        status = lastStatus_;
        return;
    }
    ReadRegister(bufferRegisters_.status, &status, kAccessSize);
    // Logged only when the value changes, which keeps repeated polling from filling the log.
    if (status != lastStatus_) {
        LogOnchipRecord(1, uLogger::kMessage, bufferRegisters_.statusFormat, status);
    }
    lastStatus_ = status;
}

// A nonzero cachedCount_ is answered without register access. Otherwise the count is 0 while
// capture runs, the whole depth once the buffer is full, and else the write pointer: RWP = 0x40
// means 64 words.
void ETBModule::GetSamplesCount(uint32_t& count)
{
    count = 0;
    if (cachedCount_ != 0) {
        count = cachedCount_;
        return;
    }
    uint32_t status = 0;
    ReadStatus(status);
    bool enabled = false;
    IsETBEnable(enabled);
    if (enabled) {
        return;
    }
    if ((status & kBufferFull) != 0) {
        count = m_depth;
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Get samples count (buffer full) =0x%x.", count);
    } else {
        ReadRegister(bufferRegisters_.writePointer, &count, kAccessSize);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Get samples count (buffer not full) =0x%x.", count);
    }
}

void ETBModule::GetDepth(uint32_t& depth)
{
    depth = m_depth;
}

void ETBModule::SetTriggerPosition(const char* position)
{
    // Null is stored as an empty position. The text is not checked here; it is first compared in
    // ApplyTriggerPosition.
    triggerPosition_ = position != nullptr ? position : "";
}

bool ETBModule::FlushEnded(const char* statusRegister, int maxReads, const char* readFormat)
{
    // Starts as in progress so that the first read takes place; with maxReads of 0 the result is
    // therefore false.
    uint32_t status = CoreSightBits::kFlushInProgress;
    for (int read = 0; read < maxReads && (status & CoreSightBits::kFlushInProgress) != 0; ++read) {
        ReadRegister(statusRegister, &status, kAccessSize);
        if (readFormat != nullptr) {
            LogOnchipRecord(1, uLogger::kMessage, readFormat, status);
        }
    }
    return (status & CoreSightBits::kFlushInProgress) == 0;
}

bool ETBModule::IsArmCpu()
{
    Lumen::ProcessorInfo* description = nullptr;
    adapter_->GetDeviceInfo(&description);
    // Without a device description the id word is 0, and its family field is compared like any
    // other.
    const uint32_t idWord = description != nullptr ? description->GetId() : 0;
    return QX_KEL::ProcessorId::kFamily.Get(idWord) == EvxTrace::CPU_FAMILY_ARM;
}

// A missing or memory-mapped read pointer register rules out the block transfer, and TransferWords
// then reads word by word.
bool ETBModule::BlockReadable()
{
    int deviceType = 0;
    GetDeviceType(deviceType);
    ChipIdRegister* readPointer = FindRegister(bufferRegisters_.readPointer);
    const bool byName = readPointer != nullptr && !readPointer->IsMemoryMapped();
    return byName && (deviceType == 1 || deviceType == 2) && IsArmCpu();
}

void ETBModule::TransferWords(uint32_t p, uint32_t n)
{
    const BufferRegisters& names = bufferRegisters_;
    const bool blockReadable = BlockReadable();
    // Both paths start from this position, so the pointer is set before either begins.
    WriteRegister(names.readPointer, p, kAccessSize);
    if (blockReadable) {
        ReadMemoryBlock(cache_.get(), 0, n, names.readPointer);
        return;
    }
    // The loop relies on each data read advancing the hardware read pointer; p mirrors it to find
    // the wrap. With depth 1024, p = 1000 and n = 1024, 24 words are read up to the end, the
    // pointer is rewritten to 0, and the other 1000 follow.
    for (uint32_t index = 0; index < n; ++index) {
        ReadRegister(names.readData, &cache_[index], kAccessSize);
        // A write pointer past the depth wraps as the end does.
        if (++p >= m_depth) {
            p = 0;
            WriteRegister(names.readPointer, 0, kAccessSize);
        }
    }
    ReadRegister(names.readPointer, &p, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, names.afterReadFormat, p);
}

// Walks back from the last byte over zeros; the first nonzero byte decides and ends the search,
// whether it is the marker or not. For n = 4 all 16 bytes are in range, while from n = 12 on the
// limit is 48.
void ETBModule::RepairEndMarker(uint32_t n)
{
    const uint32_t scanned = std::min(kEndMarkerScanBytes, 4 * n);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(cache_.get());
    for (uint32_t back = 1; back <= scanned; ++back) {
        uint8_t& byte = bytes[4 * n - back];
        if (byte == 0) {
            continue;
        }
        if (byte == kEndMarker) {
            byte = 0;
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Replace the last 0x1 in the buffer");
        } else {
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Do not find the 0x1 that we anticipated.");
        }
        return;
    }
}

uint32_t ETBModule::BeginRead(uint32_t* destination, uint32_t count, uint32_t& returned, uint32_t& status)
{
    if (count == 0 || destination == nullptr) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Invalid buffer to fill in trace cpunt=0x%x  buffer=0x%lx.",
                        count, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(destination)));
        ThrowOnchipError(nullptr, "Invalid buffer to fill in trace");
    }
    status = 0;
    ReadStatus(status);
    returned = 0;
    bool enabled = false;
    IsETBEnable(enabled);
    if (enabled) {
        ThrowOnchipError(nullptr, "Cannot read trace buffer. Trace capture is still enable.");
    }
    // Clears the remembered count so that GetSamplesCount works it out again from the status and
    // the write pointer.
    cachedCount_ = 0;
    uint32_t n = 0;
    GetSamplesCount(n);
    // Never more words than the cache holds.
    return std::min(n, m_depth);
}

void ETBModule::DeliverCached(uint32_t* destination, uint32_t n, uint32_t count, uint32_t& returned,
                              const char* countFormat)
{
    // Copying starts at the first cached word on every call: with n = 1024 and count = 256, a
    // repeated call delivers the same 256 words, not the next ones.
    const uint32_t m = std::min(n, count);
    std::copy_n(cache_.get(), m, destination);
    returned = m;
    LogOnchipRecord(1, uLogger::kMessage, countFormat, static_cast<int>(m));
}

void ETBModule::ReadBuffer(uint32_t* destination, uint32_t count, uint32_t& returned)
{
    uint32_t status = 0;
    const uint32_t n = BeginRead(destination, count, returned, status);
    uint32_t p = 0;
    // In a full circular buffer the next word to be overwritten is the oldest, so reading starts
    // at the write pointer. Otherwise the data starts at 0.
    if ((status & kBufferFull) != 0) {
        ReadRegister(bufferRegisters_.writePointer, &p, kAccessSize);
    }
    LogOnchipRecord(2, uLogger::kMessage, "ETB receiver: Initail read %s=0x%x.", bufferRegisters_.writePointer, p);
    if (!cacheValid_) {
        if (cache_ == nullptr) {
            cache_ = std::make_unique<uint32_t[]>(m_depth);
        }
        try {
            TransferWords(p, n);
            // Set only after the whole transfer has returned, so a partly filled cache is never
            // marked valid.
            cacheValid_ = true;
            cachedCount_ = n;
        } catch (const Lumen::lumenToolsErrorIF&) {
            cacheValid_ = false;
            cachedCount_ = 0;
        } catch (const std::exception&) {
            cacheValid_ = false;
            cachedCount_ = 0;
        }
    }
    int moduleType = 0;
    GetModuleType(moduleType);
    if (moduleType == kCoreSightEtbModuleType && n > 0) {
        RepairEndMarker(n);
    }
    // After a failed transfer returned is still the 0 set by BeginRead, and the destination has
    // not been written.
    if (!cacheValid_) {
        return;
    }
    DeliverCached(destination, n, count, returned, "ETB receiver: ETB read retCount %d ");
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
