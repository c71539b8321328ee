// Initialize of the TPIU transmitters: where the TPIU and the pin
// multiplexer sit comes from the device identifier, which is loaded for the
// time of the call only; then the TPIU is unlocked, its capabilities are read
// and its formatter stopped.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "chip_id_lookup.h"
#include "uDll.h"
#include "xmtr_tpiu.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using namespace TpiuRegister;

constexpr const char* kChipIdLookupLibrary = "ChipIdLookup";
constexpr const char* kPinMuxModule = "MOD_DRMMAP";
// The target name buffer the adapter fills.
constexpr uint32_t kTargetNameSize = 260;

// A device characteristic: hexadecimal digits without a prefix, at most 32
// bits. False for an empty text or one that is no such number.
bool ReadHex(const std::string& text, uint32_t& value)
{
    if (text.empty() || text.size() > 8) {
        return false;
    }
    for (const char digit : text) {
        if (std::isxdigit(static_cast<unsigned char>(digit)) == 0) {
            return false;
        }
    }
    value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

}  // namespace

eResult XmtrTPIUTrace::Initialize(Qx::Kel::Lumen::TargetAdapter* target)
{
    adapter_ = target;
    if (adapter_ == nullptr) {
        ThrowError("No target adapter has been passed down");
    }
    Qx::Kel::Lumen::ProcessorInfo* description = nullptr;
    adapter_->GetDeviceInfo(&description);
    if (description == nullptr) {
        return XMTR_FAILED_SILENT;
    }
    char targetName[kTargetNameSize] = {};
    description->GetName(targetName, kTargetNameSize);
    targetName[kTargetNameSize - 1] = '\0';
    ReadDeviceData(targetName);

    WriteStep(kLockControl, kLockKey, "TPIU_XMTR: Error 1 in Initialize() - %s");
    if (externalControl_ != 0) {
        WriteStep(kExternalControl, externalControl_, "TPIU_XMTR: Error 2 in Initialize() - %s");
    }
    supportedPortSizes_ = ReadStep(kSupportedPortSize, "TPIU_XMTR: Error 3 in Initialize() - %s");
    supportedPatterns_ = ReadStep(kSupportedPattern, "TPIU_XMTR: Error 4 in Initialize() - %s");
    supportedTriggerModes_ = ReadStep(kSupportedTrigMode, "TPIU_XMTR: Error 5 in Initialize() - %s");
    StopFlush();
    return XMTR_OK;
}

void XmtrTPIUTrace::ReadDeviceData(const char* targetName)
{
    QX_KEL::uDll library;
    if (!library.FindAndLoad(kChipIdLookupLibrary)) {
        return;
    }
    const auto create = library.GetFunction<CreateChipIdLookupFunction>(kCreateChipIdLookup);
    const auto destroy = library.GetFunction<DestroyChipIdLookupFunction>(kDestroyChipIdLookup);
    CChipIdLookup* lookup = nullptr;
    try {
        lookup = create != nullptr ? create() : nullptr;
        if (lookup == nullptr) {
            return;
        }
        lookup->SelectDevice(targetName, 0);
        if (ChipIdEntry* device = lookup->FindEntry(targetName)) {
            if (ChipIdEntry* pinMux = device->FindModule(kPinMuxModule)) {
                std::string base = pinMux->GetValueOf("DEV_CHAR_DRMBASE_ADDR_DAP");
                if (base.empty()) {
                    base = pinMux->GetValueOf("DEV_CHAR_DRMBASE_ADDR");
                }
                ReadHex(base, pinMuxBase_);
            }
        }
        std::vector<ChipIdModuleRecord*> records;
        lookup->GetModuleList(records);
        for (ChipIdModuleRecord* record : records) {
            ChipIdEntry* module = record != nullptr && record->GetPresence() != nullptr ? record->GetModuleData() : nullptr;
            if (module == nullptr) {
                continue;
            }
            ReadHex(module->GetValueOf("DEV_CHAR_TPIUBASE"), tpiuBase_);
            uint32_t page = 0;
            if (ReadHex(module->GetValueOf("DEV_CHAR_TPIUPAGE"), page) && page <= 0xFFFF) {
                page_ = static_cast<uint16_t>(page);
            }
            if (!ReadHex(module->GetValueOf("DEV_CHAR_TPIU_EXTCTL_OUT"), externalControl_)) {
                externalControl_ = 0;
            }
        }
    } catch (...) {
        // The identifier is not expected to throw; what it gave before stays.
    }
    if (lookup != nullptr && destroy != nullptr) {
        destroy(lookup, 0);
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
