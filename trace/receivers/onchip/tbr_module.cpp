/*
 * Drives the trace buffer router through its own registers. Control changes follow one pattern:
 * open the software lock, write the register, then read it back a limited number of times until
 * the bit shows the new state. SetupETB programs the formatter once and re-arms it at each call,
 * Enable works out the buffer depth and trigger count before it starts capture, and Reset goes
 * through Disable so that the buffer is cleared only with capture stopped. A failed handshake
 * throws, while a flush that does not end is only logged.
 */
#include "tbr_module.h"

#include <chrono>
#include <string>
#include <thread>

#include "coresight_bits.h"
#include "onchip_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;
using namespace CoreSightBits;

constexpr uint32_t kCaptureEnable = 0x1;
constexpr uint32_t kBufferReset = 0x4;
constexpr uint32_t kOpCtrlReset = 0x200;
constexpr uint32_t kFormatterEnable = 0x3;
constexpr uint32_t kIdPeriod = 16;
// The sequencer setting the router needs to keep the formatter's frames in
// order.
constexpr uint32_t kSequenceControl = 0x6F0010;
constexpr uint32_t kLargestRamSizeCode = 6;
constexpr uint32_t kWordsOfRamSizeCodeOne = 1024;
constexpr int kHandshakeReads = 5;
constexpr std::chrono::milliseconds kHandshakePause{10};
constexpr int kFlushStatusReads = 100;
// TRGCNT counts groups of four words.
constexpr uint32_t kWordsPerTriggerUnit = 4;
constexpr const char* kFfcrDisable = "DEV_CHAR_FFCRDISABLE";
constexpr const char* kFmtDisable = "DEV_CHAR_FMTDISABLE";

}  // namespace

void TBRModule::Unlock()
{
    uint32_t status = 0;
    ReadRegister("LOCKSTAT", &status, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: LOCKSTAT=0x%x.", status);
    // Nothing is written unless the lock is both present and closed, so a router without a lock or
    // with an open one passes straight through.
    if ((status & kLockPresent) == 0 || (status & kLocked) == 0) {
        return;
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Unlock TBR - Write LOCKACC=0x%0x.", kLockKey);
    WriteRegister("LOCKACC", kLockKey, kAccessSize);
    // The write gives no answer of its own, so the status is read again to learn whether the lock
    // opened.
    ReadRegister("LOCKSTAT", &status, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Check lock - LOCKSTAT=0x%0x.", status);
    if ((status & kLocked) != 0) {
        ThrowOnchipError("ETB receiver: Failed to unlock TBR.", "Failed to unlock TBR.");
    }
}

void TBRModule::Disable()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: Begin TBR Disable()");
    // A closed lock keeps register writes from taking effect, so it is opened before CTRL is
    // written.
    Unlock();
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Disable ETB - Write CTRL=0x%x.", 0u);
    WriteRegister("CTRL", 0, kAccessSize);
    // Counts as set before the first read.
    uint32_t control = kCaptureEnable;
    // At most 5 reads with a pause of 10 ms after each, so a bit that never clears holds the
    // caller for at least 50 ms. The pause also follows the read that finds the bit clear.
    for (int read = 0; read < kHandshakeReads && (control & kCaptureEnable) != 0; ++read) {
        ReadRegister("CTRL", &control, kAccessSize);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Disabling... read back CTRL=0x%x.", control);
        std::this_thread::sleep_for(kHandshakePause);
    }
    if (control == kCaptureEnable) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Failed to disable TBR.");
        // The text has just been logged as a message, so null is passed to keep an error record
        // from being added.
        ThrowOnchipError(nullptr, "Failed to disable TBR.");
    }
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: End TBR Disable()");
}

void TBRModule::Enable()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: Begin TBR Enable()");
    // The size register is read only while the depth is unknown; a depth once found is kept for
    // the later calls.
    if (m_depth == 0) {
        uint32_t code = 0;
        ReadRegister("RAMSZ", &code, kAccessSize);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: RAMSZ=%d.", static_cast<int>(code));
        // Codes 1 to 6 give 1024 to 32768 words, doubling at each step: code 3 gives 1024 << 2 =
        // 4096. The check comes before the shift, so a larger code never sets a depth.
        if (code > kLargestRamSizeCode) {
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Invalid value for RAMSZ=%d.", static_cast<int>(code));
            ThrowOnchipError(nullptr, "Invalid value for RAMSZ");
        }
        // A code of 0 leaves the depth unknown until the next Enable.
        m_depth = code == 0 ? 0 : kWordsOfRamSizeCodeOne << (code - 1);
    }
    ApplyTriggerPosition();
    // From words to the register's units, rounded down: 1026 words become 256 units, and fewer
    // than 4 words become 0, for which TRGCNT is not written.
    triggerCount_ /= kWordsPerTriggerUnit;
    if (triggerCount_ != 0) {
        WriteRegister("TRGCNT", triggerCount_, kAccessSize);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Set Trigger Count - Write TRGCNT=0x%x.", triggerCount_);
    }
    // Done before capture starts, so that words cached from an earlier capture are not delivered
    // as part of the new one.
    EmptyCache();
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Enable TBR - Write CTRL=0x%x.", kCaptureEnable);
    WriteRegister("CTRL", kCaptureEnable, kAccessSize);
    // Starts with the bit clear, so the loop reads CTRL at least once.
    uint32_t control = 0;
    for (int read = 0; read < kHandshakeReads && (control & kCaptureEnable) == 0; ++read) {
        ReadRegister("CTRL", &control, kAccessSize);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Read back CTRL=0x%x.", control);
        std::this_thread::sleep_for(kHandshakePause);
    }
    if (control == 0) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Failed to enable TBR.");
        ThrowOnchipError(nullptr, "Failed to enable TBR.");
    }
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: End TBR Enable()");
}

void TBRModule::IsETBEnable(bool& enabled)
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: Begin TBR IsETBEnable()");
    uint32_t control = 0;
    ReadRegister("CTRL", &control, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Check TBR Enable - CTRL=0x%x.", control);
    // Only the capture bit decides; other bits set in CTRL do not count as enabled.
    enabled = (control & kCaptureEnable) != 0;
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: End TBR IsETBEnable()");
}

void TBRModule::SetupETB()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: Begin TBR SetupETB()");
    uint32_t value = 0;
    // This block runs until it has once come to its end: setupDone_ is set as its last step, so an
    // exception on the way makes the next call start it afresh.
    if (!setupDone_) {
        ReadRegister("RAMSZ", &value, kAccessSize);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: RAMSZ=0x%x.", value);
        Unlock();
        Disable();
        value = kOpCtrlReset;
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Set OPCTRL to reset value - Write OPCTRL=0x%0x.", value);
        WriteRegister("OPCTRL", value, kAccessSize);
        // Without module data the answer is an empty string, which is not "1", so both formatter
        // features stay on unless the device definition turns them off explicitly.
        const auto characteristic = [this](const char* name) {
            return moduleData_ != nullptr ? moduleData_->GetValueOf(name) : std::string();
        };
        if (characteristic(kFfcrDisable) != "1") {
            value |= kStopOnFlush;
        }
        if (characteristic(kFmtDisable) != "1") {
            value |= kFormatterEnable;
        }
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Initialize TBR OPCTRL - Write OPCTRL=0x%x.", value);
        // The bits are added to the reset value: with stop on flush disabled and formatting
        // allowed, 0x200 becomes 0x203.
        WriteRegister("OPCTRL", value, kAccessSize);
        triggerCount_ = 0;
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Clear trigger count - Write TRGCNT=0x%x.", 0u);
        WriteRegister("TRGCNT", 0, kAccessSize);
        setupDone_ = true;
    }
    // Every setup re-arms the stop on flush.
    ReadRegister("OPCTRL", &value, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Read back OPCTRL - OPCTRL=0x%x.", value);
    // The bit is taken away and set again in two writes, with the rest of OPCTRL unchanged. Where
    // the device definition disables stop on flush the bit normally reads clear, and nothing is
    // written.
    if ((value & kStopOnFlush) != 0) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Clear flush - Write OPCTRL=0x%x.", value & ~kStopOnFlush);
        WriteRegister("OPCTRL", value & ~kStopOnFlush, kAccessSize);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Apply flush - Write OPCTRL=0x%x.", value);
        WriteRegister("OPCTRL", value, kAccessSize);
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Set period - Write IDPERIOD=0x%x.", kIdPeriod);
    WriteRegister("IDPERIOD", kIdPeriod, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Set sequence control(workaround) - Write SEQCNTL=0x%x.",
                    kSequenceControl);
    WriteRegister("SEQCNTL", kSequenceControl, kAccessSize);
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: End TBR SetupETB()");
}

void TBRModule::Reset()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: Start TBR Reset()");
    // Capture has to be stopped before the buffer is reset; if Disable throws, the reset is not
    // written.
    Disable();
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Reset TBR - Write CTRL=0x%x.", kBufferReset);
    // The value leaves the capture bit clear, so the router stays stopped until the next Enable.
    WriteRegister("CTRL", kBufferReset, kAccessSize);
    cachedCount_ = 0;
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: End TBR Reset()");
}

void TBRModule::SetCircularMode(bool circular)
{
    // Circular capture needs no register write here; asking for stop when full is refused with an
    // error and not ignored.
    if (!circular) {
        ThrowOnchipError(nullptr, "TBR can only be setup in circular buffer mode.");
    }
}

bool TBRModule::BlockReadable()
{
    ChipIdRegister* readPointer = FindRegister("RAMRPTR");
    // A read pointer missing from the device definition gives false, the same as a memory-mapped
    // one.
    return readPointer != nullptr && !readPointer->IsMemoryMapped();
}

void TBRModule::Flush()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: Start TBR Flush()");
    FlushRouter(kManualFlush);
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: End TBR Flush()");
}

void TBRModule::FlushRouter(uint32_t bits)
{
    uint32_t control = 0;
    ReadRegister("OPCTRL", &control, kAccessSize);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Read OPCTRL - OPCTRL=0x%x", control);
    // The bits are added to the value just read, so the formatter settings made by SetupETB
    // survive: 0x203 with the manual flush bit 0x40 becomes 0x243.
    control |= bits;
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Flush TBR - Write OPCTRL=0x%x", control);
    WriteRegister("OPCTRL", control, kAccessSize);
    // The result goes only to the log. The function returns normally in both cases, so a caller
    // cannot tell from it whether the flush ended.
    if (!FlushEnded("OPSTAT", kFlushStatusReads, "ETB receiver: Read OPSTAT - OPSTAT=0x%x")) {
        LogOnchipRecord(1, uLogger::kError, "ETB receiver TBR FlushFmtr Failed. FlInProg Bit in FFSR remains high.");
    } else {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver TBR FlushFmtr success");
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
