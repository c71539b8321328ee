#include "combined_analysis_module.h"

#include <memory>
#include <string>

#include "HostProcessorNumbers.h"
#include "cti_module.h"
#include "debug_comparators.h"
#include "device_record.h"
#include "trigger_control.h"
#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

using Qx::Kel::Lumen::TargetAdapter;
using Qx::Kel::Trace::DeviceDatabase;

namespace {

// The core kind whose use the system configuration decides.
constexpr int kCoreKindAdvancedMode = 1;
constexpr uint32_t kAdvancedModeBit = 1u << 10;
constexpr const char* kSystemConfiguration = "REG_SYSTEM_TARGET_CONFIG";

constexpr uint32_t kEightDigitsLow = 10000000;
constexpr uint32_t kEightDigitsHigh = 99999999;

bool IsCortexACoreKind(int kind)
{
    return kind == 9 || kind == 12 || kind == 13 || kind == 21;
}

void LogError(const char* text)
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError, "%s", text);
}

}  // namespace

int CoreKind(uint32_t number, int32_t descriptor)
{
    if (number >= kEightDigitsLow && number <= kEightDigitsHigh &&
        number / 100000 == TargetOperations::kArmCoreFamily) {
        return static_cast<int>(number / 1000 % 100);
    }
    if (TargetOperations::DescriptorFamily(static_cast<uint32_t>(descriptor)) == TargetOperations::kArmCoreFamily) {
        return (descriptor >> 10) & 0xEFF;
    }
    return kCoreKindUnknown;
}

CCombinedAnalysisModule::CCombinedAnalysisModule(TargetAdapter* target, DeviceDatabase* devices) : target(target)
{
    target->GetProcessorInfo(&processorInfo);
    if (processorInfo != nullptr) {
        coreKind = CoreKind(processorInfo->GetNumber(), processorInfo->GetDescriptor());
    }
    LocateCti(devices);
    Discover();
    if (ctiBase != 0) {
        auto cti = std::make_unique<CTIModule>(target);
        cti->SetLocation(ctiBase, ctiPage);
        resources.insert(resources.begin(), std::move(cti));
    }
}

// The resources go before the state they refer to; counters only point
// into them.
CCombinedAnalysisModule::~CCombinedAnalysisModule() = default;

void CCombinedAnalysisModule::Discover()
{
    if (coreKind == kCoreKindArm11) {
        if (DiscoverArm11Comparators(target, resources)) {
            resources.push_back(std::make_unique<CTriggerControl>(target, systemState));
        }
    } else if (IsCortexACoreKind(coreKind)) {
        DiscoverCortexAComparators(target, coreKind, resources, systemState);
        countersFirst = false;
    }
}

bool CCombinedAnalysisModule::LocateCti(DeviceDatabase* devices)
{
    ctiBase = 0;
    ctiPage = 0;
    Qx::Kel::Trace::DeviceRecord* record = FindProcessorRecord(processorInfo, devices);
    if (record == nullptr) {
        return false;
    }
    ctiPage = ParseHex(record->GetCharacteristic("DEV_CHAR_LOCAL_CTI_PAGE"));
    const std::string baseText = record->GetCharacteristic("DEV_CHAR_LOCAL_CTI_BASE");
    ctiBase = ParseHex(baseText);
    return !baseText.empty();
}

bool CCombinedAnalysisModule::IsAdvancedModeOn()
{
    if (coreKind != kCoreKindAdvancedMode) {
        return true;
    }
    uint32_t value = 0;
    try {
        uint32_t id = kNoRegisterId;
        if (target->GetRegisterId(kSystemConfiguration, &id) != 0) {
            QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError,
                                                      "lumenarm_api: Get Register ID failed for the name: %s",
                                                      kSystemConfiguration);
            return false;
        }
        if (target->ReadRegister(id, &value) != 0) {
            LogError("lumenarm_api: TARGET_ACCESS_ERR in accessing system configuration");
            return false;
        }
    } catch (...) {
        LogError("lumenarm_api: TARGET_ACCESS_ERR in accessing system configuration information");
        return false;
    }
    return (value & kAdvancedModeBit) != 0;
}

}  // namespace LumenArm
