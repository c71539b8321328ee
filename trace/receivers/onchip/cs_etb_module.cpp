/*
 * Prepares a CoreSight trace buffer for capture and flushes its formatter, reaching the registers
 * by name. Setup has a part that runs once, guarded by setupDone_, and a part that runs at every
 * call and toggles the stop bit in FFCR. Flush hands its bit to FlushFmtr, which sets it and polls
 * FFSR. A lock that stays shut throws, while a flush that stays busy lets the caller go on.
 */
#include "cs_etb_module.h"

#include <string>

#include "coresight_bits.h"
#include "onchip_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;
using namespace CoreSightBits;

constexpr int kFlushStatusReads = 10;
constexpr const char* kFfcrDisable = "DEV_CHAR_FFCRDISABLE";

}  // namespace

CSETBModule::~CSETBModule()
{
    setupDone_ = false;
}

void CSETBModule::SetupETB()
{
    // setupDone_ is set at the end of this block, so a throw on the way leaves it false and the
    // next call starts again from the lock.
    if (!setupDone_) {
        uint32_t value = 0;
        ReadRegister("RDP", &value, kAccessSize);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: ID is: 0x%x.", value);
        ReadRegister("LOCK_STATUS", &value, kAccessSize);
        // Status 3 (present and locked) gets the key, 1 (present, already open) gets no write, and
        // 0 goes to the branch below.
        if ((value & kLockPresent) != 0 && (value & kLocked) != 0) {
            WriteRegister("LOCK", kLockKey, kAccessSize);
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write to Lock Access Register to unlock device.");
            ReadRegister("LOCK_STATUS", &value, kAccessSize);
            if ((value & kLocked) != 0) {
                ThrowOnchipError("ETB receiver: Unlock CSETB fail.", "Cannot unlock CoreSight ETB.");
            }
        } else if ((value & kLockPresent) == 0) {
            WriteRegister("LOCK", value, kAccessSize);
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: CS Write LOCK=0x%x.", value);
        }
        const std::string ffcrDisable = moduleData_ != nullptr ? moduleData_->GetValueOf(kFfcrDisable) : std::string();
        value = 0;
        // Without module data the text is empty, so the stop is programmed; just the exact text
        // "1" turns it off.
        if (ffcrDisable != "1") {
            ReadRegister("FFCR", &value, kAccessSize);
            value |= kStopOnFlush;
            WriteRegister("FFCR", value, kAccessSize);
        } else {
            WriteRegister("FFCR", 0, kAccessSize);
        }
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: In Setup() CS Write FFCR=0x%x.", value);
        triggerCount_ = 0;
        WriteRegister("TRG", 0, kAccessSize);
        setupDone_ = true;
    }
    // Every setup re-arms the stop on flush.
    uint32_t control = 0;
    ReadRegister("FFCR", &control, kAccessSize);
    // FFCR 0x1002 is written as 0x2 and then as 0x1002; with the stop bit clear nothing is
    // written.
    if ((control & kStopOnFlush) != 0) {
        WriteRegister("FFCR", control & ~kStopOnFlush, kAccessSize);
        WriteRegister("FFCR", control, kAccessSize);
    }
}

void CSETBModule::SetCircularMode(bool circular)
{
    if (!circular) {
        ThrowOnchipError(nullptr, "CoreSight ETB can only be setup in circular buffer mode.");
    }
}

void CSETBModule::Flush()
{
    FlushFmtr(kManualFlush);
}

void CSETBModule::FlushFmtr(uint32_t bits)
{
    uint32_t control = 0;
    ReadRegister("FFCR", &control, kAccessSize);
    // The OR keeps the stop bit from setup: 0x1000 with 0x40 becomes 0x1040.
    WriteRegister("FFCR", control | bits, kAccessSize);
    if (!FlushEnded("FFSR", kFlushStatusReads, nullptr)) {
        LogOnchipRecord(1, uLogger::kError, "CS ETB receiver FlushFmtr Faile. FlInProg Bit in FFSR remains high.");
    } else {
        LogOnchipRecord(1, uLogger::kMessage, "CS ETB receiver FlushFmtr success");
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
