/*
 * Runs the capture buffer through its registers and reads it out by way of a cache. SetupETB does
 * its work once, SetCircularMode and Flush change single control bits and keep the others, and
 * ReadBuffer fills the cache through TransferPairedWords before it delivers from it. While the
 * cache is valid, a further call does not move the buffer again.
 */
#include "qxetb_module.h"

#include <exception>
#include <memory>

#include "coresight_bits.h"
#include "lumenToolsError.h"
#include "onchip_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;
using namespace CoreSightBits;

constexpr uint32_t kStopWhenFull = 0x2;
constexpr uint32_t kBufferFull = 0x1;
constexpr int kFlushStatusReads = 10;

}  // namespace

QXETBModule::~QXETBModule()
{
    setupDone_ = false;
}

void QXETBModule::SetupETB()
{
    if (setupDone_) {
        return;
    }
    uint32_t value = 0;
    ReadRegister("RDP", &value, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: ID is: 0x%x.", value);
    WriteRegister("TRG", 0, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "QX ETB receiver: QX Write TRG=0x%x.", 0u);
    // Set last, so a register access that throws leaves the setup to be done again at the next
    // call.
    setupDone_ = true;
}

void QXETBModule::SetCircularMode(bool circular)
{
    uint32_t control = 0;
    ReadRegister("QXETB_CNTL", &control, kAccessSize);
    // The other bits are kept: from 0x1, stop when full writes 0x3 and circular mode writes 0x1.
    control = circular ? control & ~kStopWhenFull : control | kStopWhenFull;
    WriteRegister("QXETB_CNTL", control, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "QX ETB receiver: Enable Circular Buffer: 0x%x", control);
}

void QXETBModule::Flush()
{
    uint32_t control = 0;
    ReadRegister("FFCR", &control, kAccessSize);
    // Stop on flush is in place before the manual flush starts. Both writes build on the one value
    // read, so the other FFCR bits stay as they were.
    WriteRegister("FFCR", control | kStopOnFlush, kAccessSize);
    WriteRegister("FFCR", control | kStopOnFlush | kManualFlush, kAccessSize);
    if (!FlushEnded("FFSR", kFlushStatusReads, nullptr)) {
        LogOnchipRecord(1, uLogger::kError, "QX ETB receiver FlushFmtr Faile. FlInProg Bit in FFSR remains high.");
    } else {
        LogOnchipRecord(1, uLogger::kMessage, "QX ETB receiver FlushFmtr success");
    }
}

bool QXETBModule::TransferPairedWords(uint32_t p, uint32_t n)
{
    int deviceType = 0;
    GetDeviceType(deviceType);
    ChipIdRegister* readPointer = FindRegister("RRP");
    const bool byName = readPointer != nullptr && !readPointer->IsMemoryMapped();
    // The buffer hands out words in pairs: from an odd pointer the read
    // starts at the even word before it, whose first word is dropped. With
    // no words to read there is nothing to pair.
    const bool paired = (p & 1) != 0 && n != 0;
    uint32_t first = 0;
    if (paired) {
        // With p = 5 and n = 8, RRP is set to 4; the first read takes word 4 and the second
        // overwrites it with word 5 in cache_[0]. The other seven words then go from pointer 6
        // into cache_[1] to cache_[7].
        WriteRegister("RRP", p - 1, kAccessSize);
        ReadRegister("RRD", &cache_[0], kAccessSize);
        ReadRegister("RRD", &cache_[0], kAccessSize);
        ++p;
        first = 1;
    }
    WriteRegister("RRP", p, kAccessSize);
    if (byName && (deviceType == 1 || deviceType == 3)) {
        try {
            // Only a failure of this transfer becomes false; the register accesses outside the try
            // let their exceptions through to the caller of ReadBuffer.
            ReadMemoryBlock(&cache_[first], 0, n - first, "RRP");
        } catch (const Lumen::lumenToolsErrorIF&) {
            LogOnchipRecord(1, uLogger::kError, "QX ETB receiver ReadMemory() failed. No valid data retrieved.");
            return false;
        } catch (const std::exception&) {
            LogOnchipRecord(1, uLogger::kError, "QX ETB receiver ReadMemory() failed. No valid data retrieved.");
            return false;
        }
        return true;
    }
    // The hardware wraps the read pointer at the end of the buffer itself.
    for (uint32_t index = first; index < n; ++index) {
        ReadRegister("RRD", &cache_[index], kAccessSize);
    }
    ReadRegister("RRP", &p, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "QXETB receiver: After Reading buffer ETB RRP =0x%x.", p);
    return true;
}

void QXETBModule::ReadBuffer(uint32_t* destination, uint32_t count, uint32_t& returned)
{
    uint32_t status = 0;
    const uint32_t n = BeginRead(destination, count, returned, status);
    uint32_t p = 0;
    // A buffer that is not full is read from word 0. In a full one the write pointer stands on the
    // oldest word, so the read starts there.
    if ((status & kBufferFull) != 0) {
        ReadRegister("RWP", &p, kAccessSize);
    }
    LogOnchipRecord(3, uLogger::kMessage, "QXETB receiver: Initail read RWP=0x%x.", p);
    if (!cacheValid_) {
        if (cache_ == nullptr) {
            // Room for a whole buffer, allocated at the first read and used again by later ones.
            cache_ = std::make_unique<uint32_t[]>(m_depth);
        }
        cacheValid_ = TransferPairedWords(p, n);
        cachedCount_ = cacheValid_ ? n : 0;
    }
    if (!cacheValid_) {
        return;
    }
    DeliverCached(destination, n, count, returned, "QXETB receiver: ETB read retCount %d ");
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
