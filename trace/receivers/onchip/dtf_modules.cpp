/*
 * Drives three kinds of data trace formatter through one interface of enable, disable, flush and
 * NOP discard, with MakeDTFModule choosing the class from a type text. The plain formatter
 * negotiates ownership and remembers its control value, so its flush needs no register read. The
 * VELL5 kind changes one bit of a shared system register by read, modify and write. The ADTF kind
 * opens a lock and claims the cell before it programs DTFCR, and its flush and discard depend on a
 * cell version cached from ID.
 */
#include "dtf_modules.h"

#include <strings.h>

#include <exception>
#include <optional>

#include "coresight_bits.h"
#include "lumenToolsError.h"
#include "onchip_log.h"
#include "uString.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;
using namespace CoreSightBits;

// DTFCR of the formatter.
constexpr uint32_t kOwnershipRequest = 0x1;
// The same bit as the request: written it asks for ownership, read back it reports it.
constexpr uint32_t kOwned = 0x1;
constexpr uint32_t kTakeOwnership = 0x2;
// Bits 1 to 3, so the enabling write repeats kTakeOwnership (0x2) and leaves bit 0 out.
constexpr uint32_t kOwnedAndEnabled = 0xE;
constexpr uint32_t kDtfFlush = 0x10;
constexpr int kOwnershipReads = 5;

// IP_SYS_CNTL of the VELL5 formatter.
constexpr uint32_t kVell5Enable = 0x100;
constexpr uint32_t kVell5Flush = 0x400;

// DTFCR of the ADTF.
constexpr uint32_t kAdtfEnable = 0x1;
constexpr uint32_t kAdtfDiscard = 0x2;
// kAdtfEnable and kAdtfDiscard together, so enabling the ADTF also sets its discard bit.
constexpr uint32_t kAdtfEnableBits = 0x3;
constexpr uint32_t kAdtfNop = 0x10;
constexpr uint32_t kAdtfReset = 0x40;
constexpr uint32_t kAdtfFlush = 0x80;
// ID bits 7..4: the version of the cell.
constexpr uint32_t kVersionMask = 0xF0;
constexpr uint32_t kSecondVersion = 0x20;
constexpr const char* kAtbIdCharacteristic = "DEV_CHAR_ATB_ID";

}  // namespace

void DTFModule::Enable()
{
    WriteRegister("DTFCR", kOwnershipRequest, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write DTFCR=0x%x.", kOwnershipRequest);
    uint32_t control = 0;
    // control starts at 0, so at least one read is made, and the loop ends at the first value with
    // bit 0 set. There is no delay between the reads beyond the accesses and the logging.
    for (int read = 0; read < kOwnershipReads && (control & kOwned) == 0; ++read) {
        ReadRegister("DTFCR", &control, accessSize_);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Check ownership read DTFCR=0x%x.", control);
    }
    if ((control & kOwned) == 0) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: DTF cannot be owned.");
        ThrowOnchipError(nullptr, "DTF ownership failed.");
    }
    WriteRegister("DTFCR", kTakeOwnership, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Take DTF ownership- Write DTFCR=0x%x.", kTakeOwnership);
    WriteRegister("DTFCR", kOwnedAndEnabled, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Enable- Write DTFCR=0x%x.", kOwnedAndEnabled);
    // The value read back is kept, not the 0xE written, because Flush builds its write on what the
    // register reports.
    ReadRegister("DTFCR", &lastControl_, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Enable - Read back DTFCR=0x%x.", lastControl_);
}

void DTFModule::Disable()
{
    // The whole register is cleared, but lastControl_ keeps the value of the last Enable.
    WriteRegister("DTFCR", 0, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write DTFCR=0x%x.", 0u);
}

void DTFModule::Flush()
{
    // No register read here: a kept value of 0xE is written as 0x1E. The flush bit stays in
    // lastControl_ until the next Enable reads the register into it again.
    lastControl_ |= kDtfFlush;
    WriteRegister("DTFCR", lastControl_, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Flush Write DTFCR=0x%x.", lastControl_);
}

uint32_t VELL5DTFModule::UpdateSystemControl(uint32_t set, uint32_t clear)
{
    // A 2-byte read fills only the low half.
    uint32_t control = 0;
    ReadRegister("IP_SYS_CNTL", &control, accessSize_);
    // Bits are cleared after they are set, so a bit in both masks ends up clear. The other bits of
    // the register are kept: 0x0003 with set 0x100 is written as 0x0103.
    control = (control | set) & ~clear;
    WriteRegister("IP_SYS_CNTL", control, accessSize_);
    return control;
}

void VELL5DTFModule::Enable()
{
    const uint32_t control = UpdateSystemControl(kVell5Enable, 0);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write IP_SYS_CNTL for enable VELL5 DTF=0x%x.", control);
}

void VELL5DTFModule::Disable()
{
    const uint32_t control = UpdateSystemControl(0, kVell5Enable);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write IP_SYS_CNTL for disable VELL5 DTF=0x%x.", control);
}

void VELL5DTFModule::Flush()
{
    // The enable bit survives the flush write: 0x100 becomes 0x500.
    const uint32_t control = UpdateSystemControl(kVell5Flush, 0);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write IP_SYS_CNTL for flush VELL5 DTF=0x%x.", control);
}

// Runs at every Enable, so a changed characteristic takes effect at the next one. Without an
// identifier, a matching device or a text, atbId_ keeps its value, at first the default 0x60.
void RADTFModule::RefreshAtbId()
{
    if (identifier_ == nullptr) {
        return;
    }
    std::string text;
    try {
        ChipIdEntry* device = identifier_->FindEntry(cpuName_);
        if (device != nullptr) {
            text = device->GetCharacteristic(kAtbIdCharacteristic);
        }
    } catch (const std::exception& error) {
        // The identifier's failure leaves the id as it was.
        LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Device identifier failed: %s", error.what());
        return;
    }
    if (text.empty()) {
        return;
    }
    // A text that is no hexadecimal number leaves the id as it was.
    if (const std::optional<uint32_t> id = QX_KEL::uString::ToWholeNumber<uint32_t>(text.c_str(), 16)) {
        // The text is read in base 16, so "60" gives 0x60 and not 60.
        atbId_ = *id;
    }
}

void RADTFModule::Enable()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: Begin ADTF Enable()");
    uint32_t status = 0;
    ReadRegister("LOCK_STATUS", &status, accessSize_);
    // The key is written just for status 3 in the low two bits, present and locked. A cell with no
    // lock, or with its lock already open, goes straight to the claim.
    if ((status & kLockPresent) != 0 && (status & kLocked) != 0) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Unlock ADTF - Write LOCK=0x%x.", kLockKey);
        WriteRegister("LOCK", kLockKey, accessSize_);
        ReadRegister("LOCK_STATUS", &status, accessSize_);
        // The status read after the key decides. A throw here comes before the claim, the id and
        // DTFCR are written, so a cell that stays locked is not left half programmed by this call.
        if ((status & kLocked) != 0) {
            ThrowOnchipError("ETB receiver: Unlock ADTF Module fail.",
                             "Cannot unlock ADTF Module. Please check for connection.");
        }
    }
    WriteRegister("TAGSET", 1, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Claim ADTF - Write TAGSET=0x%x.", 1u);
    // Must come before the ATBID write, which takes whatever atbId_ holds.
    RefreshAtbId();
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Set the ATDF ATB ID - Write ATBID=0x%x.", atbId_);
    // This write alone may fail without ending Enable; the same error from the other register
    // accesses here goes on to the caller.
    try {
        WriteRegister("ATBID", atbId_, accessSize_);
    } catch (const Lumen::lumenToolsErrorIF&) {
        // The formatter keeps the id it has; tracing goes on.
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write to ATBID failed.");
    }
    uint32_t control = 0;
    ReadRegister("DTFCR", &control, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: DTFCR=0x%x.", control);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Reset DTFCR - Write DTFCR=0x%x.", control | kAdtfReset);
    WriteRegister("DTFCR", control | kAdtfReset, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Enable DTFCR - Write DTFCR=0x%x.", control | kAdtfEnableBits);
    // Built from the value read before the reset, so the reset bit is not carried over: a DTFCR of
    // 0 is written as 0x40 and then as 0x3.
    WriteRegister("DTFCR", control | kAdtfEnableBits, accessSize_);
    ReadRegister("DTFCR", &control, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: DTFCR=0x%x.", control);
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: End ADTF Enable()");
}

void RADTFModule::Disable()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver:  Begin ADTF Disable()");
    WriteRegister("LOCK", 0, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Write LOCK=0x%x.", 0u);
    WriteRegister("TAGCLR", 1, accessSize_);
    uint32_t control = 0;
    ReadRegister("DTFCR", &control, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: DTFCR=0x%x.", control);
    // Just bit 0 is taken out, so the discard bit that Enable set stays in the value: 0x3 becomes
    // 0x2.
    control &= ~kAdtfEnable;
    WriteRegister("DTFCR", control, accessSize_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Disable ADTF = Write DTFCR=0x%x.", control);
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver:  End ADTF Disable()");
}

bool RADTFModule::SecondVersion()
{
    // 0 stands for an ID not read yet, so a cell whose ID reads 0 is asked again at the next call.
    // Flush and DISCARD_NOP share the cached value.
    if (cellId_ == 0) {
        ReadRegister("ID", &cellId_, accessSize_);
    }
    // An ID ending in 0x25 gives 0x20 and matches; one ending in 0x15 gives 0x10 and does not.
    return (cellId_ & kVersionMask) == kSecondVersion;
}

void RADTFModule::Flush()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver:  Begin ADTF Flush()");
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: In Flush ADTF Before with ID=0x%x.", cellId_);
    const bool secondVersion = SecondVersion();
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: In Flush ADTF After with ID=0x%x.", cellId_);
    if (secondVersion) {
        uint32_t control = 0;
        ReadRegister("DTFCR", &control, accessSize_);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: DTFCR=0x%x.", control);
        WriteRegister("DTFCR", control | kAdtfFlush, accessSize_);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Enable Flush ADTF - Write DTFCR=0x%x.",
                        control | kAdtfFlush);
        // Both writes come from the one read above, so the pulse leaves the other bits alone: 0x3
        // is written as 0x83 and then as 0x3.
        WriteRegister("DTFCR", control & ~kAdtfFlush, accessSize_);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Disable Flush ADTF - Write DTFCR=0x%x.",
                        control & ~kAdtfFlush);
    }
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver:  End ADTF Flush()");
}

void RADTFModule::DISCARD_NOP(bool discard)
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver:  Start ADTF DISCARD_NOP()");
    if (SecondVersion()) {
        uint32_t control = 0;
        ReadRegister("DTFCR", &control, accessSize_);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: DTFCR=0x%x.", control);
        // The NOP bit is set in both cases; the argument decides bit 1 alone. From 0x3, discard
        // gives 0x13 and no discard gives 0x11.
        control = (discard ? control | kAdtfDiscard : control & ~kAdtfDiscard) | kAdtfNop;
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver : Discard Nop - Write DTFCR=0x%x.", control);
        WriteRegister("DTFCR", control, accessSize_);
    } else {
        LogOnchipRecord(1, uLogger::kWarning, "ETB receiver DISCARD_NOP() is not support by ADTFv1");
    }
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver:  End ADTF DISCARD_NOP()");
}

// The whole text is compared, so the order of the tests does not matter and "DTF" does not catch
// "RADTF". The caller owns the module and must expect null.
std::unique_ptr<DTFModule> MakeDTFModule(const std::string& type)
{
    if (strcasecmp(type.c_str(), "DTF") == 0) {
        return std::make_unique<DTFModule>();
    }
    if (strcasecmp(type.c_str(), "VELL5DTF") == 0) {
        return std::make_unique<VELL5DTFModule>();
    }
    if (strcasecmp(type.c_str(), "RADTF") == 0) {
        return std::make_unique<RADTFModule>();
    }
    return nullptr;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
