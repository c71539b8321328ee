#include "xmtr_operation.h"

#include <optional>
#include <utility>

#include "EvxPropertyKit.h"
#include "cs_stm_operation.h"
#include "evx_job_manager_interface.h"
#include "property_tree_helpers.h"
#include "setup_services.h"
#include "systrace_device_config_manager.h"
#include "systrace_usecases.h"
#include "uLogLine.h"
#include "uLogManager.h"

namespace TargetOperations {

namespace {

using QX_KEL::uLogger;
using ReferenceCounting::Held;

constexpr std::uint32_t kXmtrKind = 0x8000000F;
constexpr std::uint32_t kWidth = 4;
constexpr const char* kWriteFailed = "Memory write failed";
constexpr const char* kReadFailed = "Memory read failed";

// CoreSight lock access: the key unlocks a component's other registers.
constexpr std::uint32_t kLockAccess = 0xFB0;
constexpr std::uint32_t kUnlockKey = 0xC5ACCE55;

// TPIU registers, from its base.
constexpr std::uint32_t kTpiuTriggerCounter = 0x104;
constexpr std::uint32_t kTpiuTriggerMultiplier = 0x108;
constexpr std::uint32_t kTpiuFormatFlushControl = 0x304;
constexpr std::uint32_t kTpiuFormatSyncCounter = 0x308;

// STM registers, from the base address.
constexpr std::uint32_t kSwmCtrl0 = 0x24;
constexpr std::uint32_t kSwmCtrl1 = 0x28;
constexpr std::uint32_t kSwmCtrl2 = 0x2C;
constexpr std::uint32_t kSwmCtrl3 = 0x30;
constexpr std::uint32_t kSwmCtrl4 = 0x34;
constexpr std::uint32_t kHwmCtrl = 0x38;
constexpr std::uint32_t kPtiConfig = 0x3C;
constexpr std::uint32_t kPitCountd = 0x40;
constexpr std::uint32_t kAtbConfig = 0x44;
constexpr std::uint32_t kAtbId = 0x4C;
constexpr std::uint32_t kStmUnlock = 0xFB0;

// SWMCTRL0: bit 31 enables the STM, bit 30 holds it for programming, bit
// 17 is set with the enable.
constexpr std::uint32_t kSwmEnable = 1u << 31;
constexpr std::uint32_t kSwmProgramming = 1u << 30;
constexpr std::uint32_t kSwmFinal = 0x80020000;

// The database's properties.
constexpr std::uint32_t kFunnelControlId = 0x800e0000;
constexpr std::uint32_t kAtbKeyId = 0x800c0000;
constexpr std::uint32_t kStpKeyId = 0x800d0000;
constexpr std::uint32_t kFunnelPortId = 0x800f0000;
constexpr std::uint32_t kCsStmIdOffset = 0x100;
constexpr std::uint32_t kPortCount = 20;
constexpr std::uint32_t kFunnelPorts = 32;

// The tree's properties.
constexpr std::uint32_t kLmStmRoute = 0x800a0001;
constexpr std::uint32_t kCsStmSelected = 0x800a0002;
constexpr std::uint32_t kStopOnTrigger = 0x80010000;
constexpr std::uint32_t kStopOnFlush = 0x80010001;
constexpr std::uint32_t kContinuousFormatting = 0x80010002;
constexpr std::uint32_t kTriggerCounter = 0x80010003;
constexpr std::uint32_t kTriggerMultiplierBits = 0x80030001;
constexpr std::uint32_t kTriggerMultiplierCount = 5;
constexpr std::uint32_t kFormatSyncCounter = 0x80030000;
constexpr std::uint32_t kSwMasterGroup = 0x08050000;
constexpr std::uint32_t kSwMaster = 0x80410000;
constexpr std::uint32_t kEncodedMasterHigh = 0x8041;
constexpr std::uint32_t kHwMasterGroup = 0x08060000;
constexpr std::uint32_t kHwMaster = 0x80420080;
constexpr std::uint32_t kMasterCount = 128;
constexpr std::uint32_t kMasterGroupCount = 4;
constexpr std::uint32_t kLtsDivider = 0x804A0000;
constexpr std::uint32_t kMasterRepeat = 0x80480000;
constexpr std::uint32_t kC8Repeat = 0x80490000;
constexpr std::uint32_t kOptionBit14 = 0x80460000;
constexpr std::uint32_t kOptionBit15 = 0x80460001;
constexpr std::uint32_t kPitCountdValue = 0x80700000;
constexpr std::uint32_t kMaxAtbId = 255;

void LogError(const char* format, const char* text)
{
    QX_KEL::LogLineAt(1, uLogger::kError, format, text);
}

void LogError(const char* text)
{
    QX_KEL::LogLineAt(1, uLogger::kError, "%s", text);
}

// The only sub-property, with one reference; null for none or several.
IProperty* OnlySubProperty(IProperty* property)
{
    if (property->GetNumSubProperties() != 1) {
        return nullptr;
    }
    IProperty* only = nullptr;
    property->GetSubProperties(&only);
    return only;
}

}  // namespace

XMTROperation::XMTROperation() = default;

XMTROperation::XMTROperation(const XMTROperation& other)
    : SubOperation(other),
      stmPorts_(other.stmPorts_),
      csStmPorts_(other.csStmPorts_),
      funnelControlAddress_(other.funnelControlAddress_),
      tpiuBaseAddress_(other.tpiuBaseAddress_),
      stmAtbId_(other.stmAtbId_),
      stmStpVersion_(other.stmStpVersion_)
{
}

XMTROperation::~XMTROperation()
{
    for (const auto& entry : csStmOperations_) {
        entry.second->Release();
    }
}

IOperation* XMTROperation::Clone()
{
    return MakeOrNull<XMTROperation>(*this);
}

void XMTROperation::InitFromPropertyDatabase(std::int32_t database)
{
    propertyDb_ = database;
    TakeRootFromDatabase(database);
    adapter_ = nullptr;
    active_ = false;
    baseAddress_ = 0;
    tpiuBaseAddress_ = 0;
    stmAtbId_ = 0;
    stmStpVersion_ = 1;
    GetLocationFromDatabase("Base Address", &baseAddress_, nullptr);
    GetLocationFromDatabase("TPIU Base Address", &tpiuBaseAddress_, nullptr);
    funnelControlAddress_ = static_cast<std::uint32_t>(GetIntegerFromDatabase(database, kFunnelControlId));
    if (funnelControlAddress_ == 0) {
        return;
    }
    for (auto [table, offset] : {std::pair{&stmPorts_, 0u}, std::pair{&csStmPorts_, kCsStmIdOffset}}) {
        for (std::uint32_t i = 0; i < kPortCount; ++i) {
            std::optional<std::string> atbIdKey = GetStringFromDatabase(database, kAtbKeyId + offset + i);
            if (!atbIdKey) {
                break;
            }
            FunnelPortRecord record;
            record.atbIdKey = std::move(*atbIdKey);
            record.stpVersionKey = GetStringFromDatabase(database, kStpKeyId + offset + i).value_or("");
            record.funnelPort =
                static_cast<std::uint32_t>(GetIntegerFromDatabase(database, kFunnelPortId + offset + i));
            (*table)[i] = record;
        }
    }
}

bool XMTROperation::Program(bool enable, IProperty* root, std::string& error)
{
    if (rootProperty_ == nullptr || jobManager_ == nullptr || server_ == nullptr) {
        return false;
    }
    if (tpiuBaseAddress_ != 0 && !ProgramTPIU(rootProperty_)) {
        return false;
    }
    Qx::Kel::Trace::CChipIdLookup* identifier = GetChipIdLookup();
    if (Present(kLmStmRoute)) {
        const auto port = stmPorts_.find(0);
        if (port != stmPorts_.end() && !SwitchFunnel(identifier, port->second)) {
            error = "Failed to set trace funnel for using LM_STM port";
            LogError("XMTROperation: EnableFunnel() failed - %s", error.c_str());
            return false;
        }
        return ProgramStm(true, error);
    }
    for (std::uint32_t i = 0; i < kPortCount; ++i) {
        if (!Present(kCsStmSelected + i)) {
            continue;
        }
        const auto known = csStmOperations_.find(i);
        CS_STMOperation* stm = known != csStmOperations_.end() ? known->second : CreateCsStmOperation();
        if (stm == nullptr) {
            LogError("XMTROperation: Enable() failed for creating CS_STM operation");
            return false;
        }
        // Kept from here on, also when its port cannot be switched.
        csStmOperations_[i] = stm;
        const auto port = csStmPorts_.find(i);
        if (port != csStmPorts_.end() && !SwitchFunnel(identifier, port->second)) {
            error = "Failed to set trace funnel for using CS_STM port";
            LogError("XMTROperation: EnableFunnel() failed - %s", error.c_str());
            return false;
        }
        if (stm->InitialXmtrCore(enable, root, stmAtbId_, error)) {
            SaveStmSettings();
            return true;
        }
    }
    return ProgramStm(false, error);
}

bool XMTROperation::IsEnabled(std::uint32_t moduleCode)
{
    return moduleCode == kXmtrKind && active_;
}

std::string XMTROperation::GetRegisterName(std::uint32_t address)
{
    static const struct {
        std::uint32_t offset;
        const char* name;
    } kStmNames[] = {
        {kSwmCtrl0, "SWMCTRL0"},   {kSwmCtrl1, "SWMCTRL1"},     {kSwmCtrl2, "SWMCTRL2"},
        {kSwmCtrl3, "SWMCTRL3"},   {kSwmCtrl4, "SWMCTRL4"},     {kHwmCtrl, "HWMCTRL"},
        {kPtiConfig, "PTI_CONFIG"}, {kPitCountd, "PIT_COUNTD"}, {kAtbConfig, "ATB_CONFIG"},
        {kAtbId, "ATB_ID"},         {kStmUnlock, "STM_UNLOCK_REG"},
    };
    for (const auto& entry : kStmNames) {
        if (address == baseAddress_ + entry.offset) {
            return entry.name;
        }
    }
    if (address == funnelControlAddress_) {
        return "CS_TF_DEBUGSS";
    }
    if (address == funnelControlAddress_ + kLockAccess) {
        return "CS_TF_UNLOCK";
    }
    static const struct {
        std::uint32_t offset;
        const char* name;
    } kTpiuNames[] = {
        {kTpiuTriggerCounter, "TPIU_TRIG_COUNTER"},
        {kTpiuTriggerMultiplier, "TPIU_TRIG_MULTIPLIER"},
        {kTpiuFormatFlushControl, "TPIU_FORMAT_FLUSH_CNTL"},
        {kTpiuFormatSyncCounter, "TPIU_FORMAT_SYNC_COUNTER"},
    };
    for (const auto& entry : kTpiuNames) {
        if (address == tpiuBaseAddress_ + entry.offset) {
            return entry.name;
        }
    }
    return "Unknown register";
}

void XMTROperation::SetMasterList(const std::vector<std::uint32_t>& masters)
{
    UpdateHWEnableReg(masters);
}

void XMTROperation::SaveStmSettings()
{
    OpenedSystraceConfig opened(*this);
    if (opened.Manager() == nullptr) {
        return;
    }
    TracePropertyValue value;
    value.kind = TracePropertyValue::kNumber;
    value.number = stmAtbId_;
    opened.Manager()->SetProperty("STM_ATB_Id", value);
    value.number = stmStpVersion_;
    opened.Manager()->SetProperty("STM_STP_Version", value);
    opened.Save();
}

void XMTROperation::SetPTI_COUNTD(std::uint32_t value)
{
    if (!Write(baseAddress_ + kStmUnlock, kUnlockKey)) {
        LogError("XMTROperation: Unlock STM failed in SetPTI_COUNTD() - %s", kWriteFailed);
        return;
    }
    if (!Write(baseAddress_ + kPitCountd, value)) {
        LogError("XMTROperation: Failed in SetPTI_COUNTD() - %s", kWriteFailed);
    }
}

void XMTROperation::UpdateHWEnableReg(const std::vector<std::uint32_t>& masters)
{
    if (!Write(baseAddress_ + kStmUnlock, kUnlockKey)) {
        LogError("XMTROperation: Unlock STM failed in UpdateHWEnableReg() - %s", kWriteFailed);
        return;
    }
    std::uint32_t selection = 0;
    for (std::size_t i = 0; i < kMasterGroupCount && i < masters.size(); ++i) {
        selection |= (masters[i] & 0xFF) << (8 * i);
    }
    if (!Write(baseAddress_ + kHwmCtrl, selection)) {
        LogError("XMTROperation: Failed in UpdateHWEnableReg() - %s", kWriteFailed);
    }
}

bool XMTROperation::SwitchFunnel(Qx::Kel::Trace::CChipIdLookup* identifier, const FunnelPortRecord& record)
{
    if (identifier != nullptr) {
        stmStpVersion_ = static_cast<std::uint32_t>(ReadDeviceValue(identifier, record.stpVersionKey.c_str(), false));
        stmAtbId_ = static_cast<std::uint32_t>(ReadDeviceValue(identifier, record.atbIdKey.c_str(), false));
    }
    return EnableFunnel(record.funnelPort) == 0;
}

int XMTROperation::EnableFunnel(std::uint32_t port)
{
    if (jobManager_ == nullptr) {
        return -1;
    }
    if (funnelControlAddress_ == 0) {
        return 0;
    }
    // A port past the control register's 32 bits names no enable bit.
    if (port >= kFunnelPorts) {
        LogError("XMTROperation: Error 0 in EnableFunnel() - %s", "Invalid funnel port");
        return -1;
    }
    std::uint32_t control = 0;
    if (ReadRegister(&control, funnelControlAddress_, kWidth) != 0) {
        LogError("XMTROperation: Error 0 in EnableFunnelMPU() - %s", kReadFailed);
        return -1;
    }
    control |= 1u << port;
    for (const auto* table : {&stmPorts_, &csStmPorts_}) {
        for (std::uint32_t k = 0; k < table->size(); ++k) {
            const auto record = table->find(k);
            if (record != table->end() && record->second.funnelPort != port &&
                record->second.funnelPort < kFunnelPorts) {
                control &= ~(1u << record->second.funnelPort);
            }
        }
    }
    if (!Write(funnelControlAddress_ + kLockAccess, kUnlockKey)) {
        LogError("XMTROperation: Error 0 in EnableFunnel() - %s", kWriteFailed);
        return -1;
    }
    if (!Write(funnelControlAddress_, control)) {
        LogError("XMTROperation: Error 1 in EnableFunnel() - %s", kWriteFailed);
        return -1;
    }
    return 0;
}

bool XMTROperation::ProgramTPIU(IProperty* root)
{
    if (root == nullptr) {
        return false;
    }
    std::uint32_t formatFlush = 1;
    if (GetBooleanById(root, kStopOnTrigger)) {
        formatFlush |= 1u << 13;
    }
    if (GetBooleanById(root, kStopOnFlush)) {
        formatFlush |= 1u << 12;
    }
    if (GetBooleanById(root, kContinuousFormatting)) {
        formatFlush |= 1u << 1;
    }
    std::uint32_t multiplier = 0;
    for (std::uint32_t i = 0; i < kTriggerMultiplierCount; ++i) {
        if (GetBooleanById(root, kTriggerMultiplierBits + i)) {
            multiplier |= 1u << i;
        }
    }
    const struct {
        std::uint32_t offset;
        std::uint32_t value;
        const char* message;
    } writes[] = {
        {kTpiuTriggerCounter, static_cast<std::uint32_t>(GetIntegerById(root, kTriggerCounter)),
         "XMTROperation: Error 0 in ProgramTPIU() - %s"},
        {kTpiuTriggerMultiplier, multiplier, "XMTROperation: Error 1 in ProgramTPIU() - %s"},
        {kTpiuFormatSyncCounter, static_cast<std::uint32_t>(GetIntegerById(root, kFormatSyncCounter)),
         "XMTROperation: Error 2 in ProgramTPIU() - %s"},
        {kTpiuFormatFlushControl, formatFlush, "XMTROperation: Error 3 in ProgramTPIU() - %s"},
    };
    for (const auto& write : writes) {
        if (!Write(tpiuBaseAddress_ + write.offset, write.value)) {
            LogError(write.message, kWriteFailed);
            return false;
        }
    }
    return true;
}

CS_STMOperation* XMTROperation::CreateCsStmOperation()
{
    if (adapter_ == nullptr) {
        return nullptr;
    }
    CS_STMOperation* made = MakeOrNull<CS_STMOperation>();
    if (made == nullptr) {
        return nullptr;
    }
    made->InitFromPropertyDatabase(propertyDb_);
    made->AttachAdapter(adapter_);
    made->SetRootProperty(rootProperty_);
    return made;
}

bool XMTROperation::ProgramStm(bool lmStmRoute, std::string& error)
{
    // The first failed access ends the programming; what was written stays.
    const auto failWrite = [&](const char* message) {
        error = kWriteFailed;
        LogError(message, kWriteFailed);
        return false;
    };
    const auto failRead = [&] {
        error = kReadFailed;
        LogError("XMTROperation: Failed in Enable() - %s", kReadFailed);
        return false;
    };
    if (!Write(baseAddress_ + kStmUnlock, kUnlockKey)) {
        return failWrite("XMTROperation: Unlock STM failed in Enable() - %s");
    }
    std::uint32_t control = 0;
    if (ReadRegister(&control, baseAddress_ + kSwmCtrl0, kWidth) != 0) {
        return failRead();
    }
    control = (control & ~kSwmEnable) | kSwmProgramming;
    if (!Write(baseAddress_ + kSwmCtrl0, control)) {
        return failWrite("XMTROperation: Failed 0 in Enable() - %s");
    }
    std::uint32_t masters = 0;
    std::uint32_t domains = 0;
    GetSWMasterMask(masters, domains);
    std::uint32_t domainMask0 = 0;
    std::uint32_t domainMask1 = 0;
    GetSWDomainMask(domainMask0, domainMask1);
    const struct {
        std::uint32_t offset;
        std::uint32_t value;
        const char* message;
    } selections[] = {
        {kSwmCtrl1, masters, "XMTROperation: Failed 1 in Enable() - %s"},
        {kSwmCtrl2, domains, "XMTROperation: Failed 2 in Enable() - %s"},
        {kSwmCtrl3, domainMask0, "XMTROperation: Failed 3 in Enable() - %s"},
        {kSwmCtrl4, domainMask1, "XMTROperation: Failed 4 in Enable() - %s"},
        {kHwmCtrl, GetHWMasterMask(), "XMTROperation: Failed 5 in Enable() - %s"},
    };
    for (const auto& selection : selections) {
        if (!Write(baseAddress_ + selection.offset, selection.value)) {
            return failWrite(selection.message);
        }
    }
    std::uint32_t atbConfig = 0;
    if (ReadRegister(&atbConfig, baseAddress_ + kAtbConfig, kWidth) != 0) {
        return failRead();
    }
    std::uint32_t divider = 0;
    std::uint32_t repeat = 0;
    std::uint32_t c8Repeat = 0;
    if (!GetLTSDivider(divider)) {
        LogError("XMTROperation: Enable() operation failed in GetLTSDivider()");
        return false;
    }
    if (!GetMasterRepeatN(repeat)) {
        LogError("XMTROperation: Enable() operation failed in GetMasterRepeatN()");
        return false;
    }
    if (!GetC8RepeatN(c8Repeat)) {
        LogError("XMTROperation: Enable() operation failed in GetC8RepeatN()");
        return false;
    }
    atbConfig |= divider | (repeat << 8) | (c8Repeat << 12);
    if (!Write(baseAddress_ + kAtbConfig, atbConfig)) {
        return failWrite("XMTROperation: Failed 8 in Enable() - %s");
    }
    if (lmStmRoute) {
        const std::uint32_t atbId = stmPorts_.count(0) != 0 ? stmAtbId_ : 0;
        if (atbId > kMaxAtbId) {
            error = "Invalid STM_ATB ID";
            LogError("XMTROperation: Failed in Enable() - %s", error.c_str());
            return false;
        }
        if (!Write(baseAddress_ + kAtbId, atbId)) {
            return failWrite("XMTROperation: Failed 9 in Enable() - %s");
        }
    }
    if (GetBooleanById(rootProperty_, kOptionBit14)) {
        control |= 1u << 14;
    }
    if (GetBooleanById(rootProperty_, kOptionBit15)) {
        control |= 1u << 15;
    }
    const auto countdown = static_cast<std::uint32_t>(GetIntegerById(rootProperty_, kPitCountdValue));
    if (countdown != 0 && !Write(baseAddress_ + kPitCountd, countdown)) {
        return failWrite("XMTROperation: Failed 10 in Enable() - %s");
    }
    control = (control & ~(kSwmEnable | kSwmProgramming)) | kSwmFinal;
    if (!Write(baseAddress_ + kSwmCtrl0, control)) {
        return failWrite("XMTROperation: Failed 8 in Enable() - %s");
    }
    if (lmStmRoute) {
        SaveStmSettings();
    }
    return true;
}

void XMTROperation::GetSWMasterMask(std::uint32_t& masters, std::uint32_t& domains)
{
    masters = 0;
    domains = 0;
    for (std::uint32_t g = 0; g < kMasterGroupCount; ++g) {
        IProperty* group = FindById(rootProperty_, kSwMasterGroup + g);
        if (group == nullptr) {
            continue;
        }
        IProperty* chosen = nullptr;
        std::uint32_t j = 0;
        while (j < kMasterCount && (chosen = FindById(group, kSwMaster + j)) == nullptr) {
            ++j;
        }
        std::uint32_t master = 0;
        std::uint32_t domain = 0;
        if (FindEncodedMaster(chosen != nullptr ? chosen : group, master, domain)) {
            masters |= master << (8 * g);
            domains |= domain << (8 * g);
        } else if (chosen != nullptr) {
            masters |= j << (8 * g);
        }
    }
}

void XMTROperation::GetSWDomainMask(std::uint32_t& first, std::uint32_t& second)
{
    first = 0;
    second = 0x07070707;
}

std::uint32_t XMTROperation::GetHWMasterMask()
{
    std::uint32_t selection = 0;
    for (std::uint32_t g = 0; g < kMasterGroupCount; ++g) {
        IProperty* group = FindById(rootProperty_, kHwMasterGroup + g);
        if (group == nullptr) {
            continue;
        }
        for (std::uint32_t j = 0; j < kMasterCount; ++j) {
            IProperty* chosen = FindById(group, kHwMaster + j);
            if (chosen != nullptr) {
                if (dynamic_cast<Property*>(chosen) != nullptr) {
                    selection |= j << (8 * g);
                }
                break;
            }
        }
    }
    return selection;
}

bool XMTROperation::GetLTSDivider(std::uint32_t& divider)
{
    return LowestPresent(kLtsDivider, 8, divider);
}

bool XMTROperation::GetMasterRepeatN(std::uint32_t& repeat)
{
    return LowestPresent(kMasterRepeat, 16, repeat);
}

bool XMTROperation::GetC8RepeatN(std::uint32_t& repeat)
{
    return LowestPresent(kC8Repeat, 16, repeat);
}

bool XMTROperation::FindEncodedMaster(IProperty* property, std::uint32_t& master, std::uint32_t& domain)
{
    if (property == nullptr) {
        return false;
    }
    Held<IProperty> current(OnlySubProperty(property));
    while (current != nullptr) {
        std::int32_t kitId = 0;
        const bool known = EvxTrace::GetPropertyId(current.get(), kitId);
        const auto id = static_cast<std::uint32_t>(kitId);
        if (known && (id >> 16) == kEncodedMasterHigh) {
            master = (id - kSwMaster) & ~0xF00u;
            domain = (id >> 8) & 0xF;
            return true;
        }
        current.reset(OnlySubProperty(current.get()));
    }
    return false;
}

bool XMTROperation::LowestPresent(std::uint32_t base, std::uint32_t count, std::uint32_t& k)
{
    for (k = 0; k < count; ++k) {
        if (Present(base + k)) {
            return true;
        }
    }
    return false;
}

bool XMTROperation::Present(std::uint32_t id)
{
    return FindById(rootProperty_, id) != nullptr;
}

bool XMTROperation::Write(std::uint32_t address, std::uint32_t value)
{
    return WriteRegister(&value, address, kWidth) == 0;
}

}  // namespace TargetOperations
