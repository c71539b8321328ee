/*
 * Programs an event-sampling module, and the counter set beside it if there is one, from the
 * properties of a job. InitFromPropertyDatabase prepares the addresses, access width and
 * counter-set ids; Program then picks the target adapter and calls Enable or Disable. Enable
 * writes an opening configuration word, the sample window and the event masks, then the counter
 * set, and writes the capture word last, so that sampling starts only once the rest is in place.
 * The event group chosen on the way selects the event properties, goes into the ISS control
 * register and is saved in the system-trace configuration.
 */
#include "sqset_operation.h"

#include <array>

#include "EvxPropertyKit.h"
#include "HostTarget.h"
#include "chip_id_lookup.h"
#include "evx_job_manager_interface.h"
#include "setup_services.h"
#include "systrace_device_config_manager.h"
#include "systrace_usecases.h"
#include "uLogLine.h"
#include "uLogManager.h"
#include "uString.h"

namespace TargetOperations {

namespace {

using QX_KEL::uLogger;
using ReferenceCounting::Held;

constexpr std::uint32_t kSqsetKind = 0x80000005;
constexpr const char* kModuleName = "SQSET";
constexpr const char* kWriteFailed = "Memory write failed";
constexpr const char* kReadFailed = "Memory read failed";

// Registers, from the module's base address.
constexpr std::uint32_t kConfiguration = 0x24;
constexpr std::uint32_t kSampleWindow = 0x28;
// First of eight consecutive 32-bit registers, 0x30 to 0x4C, which together hold one bit for each
// of the 256 events.
constexpr std::uint32_t kEventEnable = 0x30;
constexpr std::uint32_t kEventEnableCount = 8;
constexpr std::uint32_t kTallysetMasterId = 0x50;
constexpr std::uint32_t kStpControl = 0x1800;
constexpr std::uint32_t kStpId = 0x1804;
constexpr std::uint32_t kStpSyncInterval = 0x1810;
constexpr std::uint32_t kStpFormatter = 0x1814;
// From the ISS base address.
constexpr std::uint32_t kIssControl1 = 0x94;

// Configuration words: the start of programming, and the capture enable
// that ends it.
constexpr std::uint32_t kConfigurationStart = 0x60000000;
constexpr std::uint32_t kConfigurationStartBits = 0x60000000;
constexpr std::uint32_t kCaptureEnable = 0x80000080;
constexpr std::uint32_t kStpFormatterValue = 0x21;

// The tree's properties.
constexpr std::uint32_t kGroupBase = 0x80080000;
// Groups are numbered 0 to 3; this last one stands for every event and has no event properties
// read for it.
constexpr std::uint32_t kAllEventsGroup = 3;
// Id of event 0 in group 0. Its 256 ids end at 0x80030100, directly before the option ids.
constexpr std::uint32_t kEventBase = 0x80030001;
constexpr std::uint32_t kEventCount = 256;
constexpr std::uint32_t kOptionBit4 = 0x80030101;
constexpr std::uint32_t kOptionBit3 = 0x80030103;
constexpr std::uint32_t kOptionBit2 = 0x80030104;
constexpr std::uint32_t kOptionBit1 = 0x80030105;
constexpr std::uint32_t kSampleWindowValue = 0x80030110;
constexpr std::uint32_t kStpControlBit5 = 0x80060000;
constexpr std::uint32_t kStpControlBit1 = 0x80060001;
constexpr std::uint32_t kStpSyncIntervalValue = 0x80060002;

// The format must contain exactly one %s, which receives the text.
void LogFailure(const char* format, const char* text)
{
    QX_KEL::LogLineAt(1, uLogger::kError, format, text);
}

}  // namespace

SQSETOperation::SQSETOperation(std::uint32_t registeredId, OperationServer* server) : SubOperation(registeredId)
{
    page_ = 1;
    server_ = server;
}

IOperation* SQSETOperation::Clone()
{
    return MakeOrNull<SQSETOperation>(*this);
}

void SQSETOperation::InitFromPropertyDatabase(std::int32_t database)
{
    propertyDb_ = database;
    TakeRootFromDatabase(database);
    adapter_ = nullptr;
    active_ = false;
    baseAddress_ = GetModuleBaseAddress();
    // The width falls back to 4 on each set-up, so a missing or non-positive property cannot leave
    // the width of an earlier database in use.
    accessWidth_ = 4;
    const auto width = static_cast<std::int64_t>(GetIntegerFromDatabase(database, "MEMORY_ACCESS_SIZE"));
    if (width > 0) {
        accessWidth_ = static_cast<std::uint32_t>(width);
    }
    // The database address, together with its page, is consulted only when the module lookup gave
    // no address.
    if (baseAddress_ == 0) {
        GetLocationFromDatabase("Base Address", &baseAddress_, &page_);
    }
    // Zero tells ProgramTallyset to leave out the ISS control register, so it has to be set before
    // the early return below.
    issBaseAddress_ = 0;
    if (!GetBooleanFromDatabase(database, "TALLYSET")) {
        return;
    }
    ReadTallysetIds();
    tallyset_ = true;
    GetLocationFromDatabase("ISS Base Address", &issBaseAddress_, nullptr);
}

bool SQSETOperation::Program(bool enable, IProperty*, std::string&)
{
    // Takes bits 12 to 15 of the id: 0x80003005 gives instance 3. Four bits limit the index to 0
    // to 15.
    const std::size_t instance = (registeredId_ >> 12) & 0xF;
    // A driver target registered for this instance replaces the adapter for both enable and
    // disable; otherwise the current adapter stays.
    if (IHostTarget* driver = ServerSetupState().sqsetDriverTargets[instance]) {
        adapter_ = driver;
    }
    return enable ? Enable() : Disable();
}

bool SQSETOperation::IsEnabled(std::uint32_t moduleCode)
{
    // Compares with the bare kind word, so a code that carries instance bits, such as 0x80001005,
    // is answered with false.
    return moduleCode == kSqsetKind && active_;
}

std::string SQSETOperation::GetRegisterName(std::uint32_t address)
{
    // Offsets are counted from the configuration register, the lowest one named here. A lower
    // address wraps to a large unsigned value and ends as unknown.
    const std::uint32_t offset = address - baseAddress_ - kConfiguration;
    if (offset == 0) {
        return "SQSET Configuration Reg";
    }
    if (offset == kSampleWindow - kConfiguration) {
        return "SQSET Sample Window Reg";
    }
    const std::uint32_t first = kEventEnable - kConfiguration;
    // Accepts only the word-aligned starts of the eight registers. Base + 0x38 gives offset 0x14,
    // and (0x14 - 0xC) / 4 names register 2.
    if (offset >= first && offset < first + 4 * kEventEnableCount && offset % 4 == 0) {
        return "SQSET Event Enable Reg " + std::to_string((offset - first) / 4);
    }
    return "Unknown register";
}

void SQSETOperation::ReadTallysetIds()
{
    Qx::Kel::Trace::ChipIdEntry* device = SystemProfilingDevice();
    Qx::Kel::Trace::ChipIdEntry* module = device != nullptr ? device->FindModule("MOD_TALLYSET") : nullptr;
    if (module == nullptr) {
        return;
    }
    const struct {
        const char* key;
        const char* message;
        std::uint32_t* id;
    } ids[] = {
        {"DEV_CHAR_ATB_ID", "SQSETOperation: DEV_CHAR_ATB_ID value =%s", &atbId_},
        {"DEV_CHAR_MASTER_ID", "SQSETOperation: DEV_CHAR_MASTER_ID value =%s", &masterId_},
    };
    for (const auto& id : ids) {
        const std::string text = module->GetCharacteristic(id.key);
        // An empty characteristic keeps the id it would replace, so one missing id does not affect
        // the other.
        if (!text.empty()) {
            QX_KEL::LogLineAt(1, uLogger::kMessage, id.message, text.c_str());
            *id.id = QX_KEL::uString::ToNumber<std::uint32_t>(text.c_str());
        }
    }
}

bool SQSETOperation::Present(std::uint32_t id)
{
    // Tests existence only; the value of the property is not looked at, unlike with
    // GetBooleanById.
    return FindById(rootProperty_, id) != nullptr;
}

bool SQSETOperation::Write(std::uint32_t address, std::uint32_t value)
{
    return WriteRegister(&value, address, accessWidth_) == 0;
}

bool SQSETOperation::ProgramTallyset(std::uint32_t group)
{
    if (issBaseAddress_ != 0) {
        std::uint32_t control = 0;
        // The register is read first so that the bits already set in it survive when the group
        // number is ORed in.
        if (ReadRegister(&control, issBaseAddress_ + kIssControl1, accessWidth_) != 0) {
            LogFailure("SQSETOperation: Error read ISS_CTRL1 register in Enable() - %s", kReadFailed);
            return false;
        }
        if (!Write(issBaseAddress_ + kIssControl1, control | group)) {
            LogFailure("SQSETOperation: Error set ISS_CTRL1 register in Enable() - %s", kWriteFailed);
            return false;
        }
    }
    std::uint32_t control = 0;
    if (GetBooleanById(rootProperty_, kStpControlBit5)) {
        control |= 1u << 5;
    }
    if (GetBooleanById(rootProperty_, kStpControlBit1)) {
        control |= 1u << 1;
    }
    if (!Write(baseAddress_ + kStpControl, control)) {
        LogFailure("SQSETOperation: Error set STPTCR register in Enable() - %s", kWriteFailed);
        return false;
    }
    // Without this property the interval register is not written and keeps what it holds.
    if (Present(kStpSyncIntervalValue) &&
        !Write(baseAddress_ + kStpSyncInterval,
               static_cast<std::uint32_t>(GetIntegerById(rootProperty_, kStpSyncIntervalValue)))) {
        LogFailure("SQSETOperation: Error set STPASYINC register in Enable() - %s", kWriteFailed);
        return false;
    }
    const struct {
        std::uint32_t offset;
        std::uint32_t value;
        const char* message;
    } writes[] = {
        {kStpFormatter, kStpFormatterValue, "SQSETOperation: Error set STPFFCR register in Enable() - %s"},
        {kTallysetMasterId, masterId_, "SQSETOperation: Error set TALLYSET_MASTERID register in Enable() - %s"},
        {kStpId, atbId_, "SQSETOperation: Error set TALLYSET_STPID register in Enable() - %s"},
    };
    // Stops at the first failed write; the message in the table names the register concerned.
    for (const auto& write : writes) {
        if (!Write(baseAddress_ + write.offset, write.value)) {
            LogFailure(write.message, kWriteFailed);
            return false;
        }
    }
    return true;
}

void SQSETOperation::SaveEventGroup(std::uint32_t group)
{
    OpenedSystraceConfig opened(*this);
    if (opened.Manager() == nullptr) {
        return;
    }
    TracePropertyValue value;
    value.kind = TracePropertyValue::kNumber;
    // Group 3 is stored as 0, the same number as group 0; groups 1 and 2 keep their own.
    value.number = group == kAllEventsGroup ? 0 : group;
    opened.Manager()->SetProperty("TALLYSET_EVEVT_GROUP_NUM", value);
    opened.Save();
}

bool SQSETOperation::Enable()
{
    OpenRegisterLog(kModuleName, false);
    // This copy gathers the option bits below, which reach the register only with the final
    // capture write.
    std::uint32_t configuration = kConfigurationStart;
    if (!Write(baseAddress_ + kConfiguration, configuration)) {
        LogFailure("SQSETOperation: Error 0 in Enable() - %s", kWriteFailed);
        return false;
    }
    // Bits 4 and 3 are set by the mere presence of their properties, bits 2 and 1 by a true value.
    if (Present(kOptionBit4)) {
        configuration |= 1u << 4;
    }
    if (Present(kOptionBit3)) {
        configuration |= 1u << 3;
    }
    if (GetBooleanById(rootProperty_, kOptionBit2)) {
        configuration |= 1u << 2;
    }
    if (GetBooleanById(rootProperty_, kOptionBit1)) {
        configuration |= 1u << 1;
    }
    const auto window = static_cast<std::uint32_t>(GetIntegerById(rootProperty_, kSampleWindowValue));
    if (!Write(baseAddress_ + kSampleWindow, window)) {
        LogFailure("SQSETOperation: Error 1 in Enable() - %s", kWriteFailed);
        return false;
    }
    std::uint32_t group = 0;
    // Looks for ids 0x80080000 to 0x80080003 in turn, so the lowest group present wins. With none
    // present, the loop ends at 4 and group 0 is used.
    while (group <= kAllEventsGroup && !Present(kGroupBase + group)) {
        ++group;
    }
    if (group > kAllEventsGroup) {
        group = 0;
    }
    std::array<std::uint32_t, kEventEnableCount> masks{};
    if (group == kAllEventsGroup) {
        masks.fill(0xFFFFFFFF);
    } else {
        for (std::uint32_t event = 0; event < kEventCount; ++event) {
            // Each group's ids lie 0x10000 above those of the group before. Event 37 of group 1 is
            // 0x80040026 and sets bit 5 of masks[1].
            if (GetBooleanById(rootProperty_, (group << 16) + kEventBase + event)) {
                masks[event / 32] |= 1u << (event % 32);
            }
        }
    }
    for (std::uint32_t n = 0; n < kEventEnableCount; ++n) {
        if (!Write(baseAddress_ + kEventEnable + 4 * n, masks[n])) {
            LogFailure("SQSETOperation: Error 2+i in Enable() - %s", kWriteFailed);
            return false;
        }
    }
    if (tallyset_) {
        // The failing register has already been logged inside the call; the line logged here adds
        // which stage of the enable gave up.
        if (!ProgramTallyset(group)) {
            LogFailure("SQSETOperation: Error programming TALLYSET in Enable() - %s", kWriteFailed);
            return false;
        }
        SaveEventGroup(group);
    }
    // Swaps the opening bits for the capture bits and keeps the options: with bits 4 and 1 set,
    // 0x60000012 becomes 0x80000092.
    configuration = (configuration & ~kConfigurationStartBits) | kCaptureEnable;
    if (!Write(baseAddress_ + kConfiguration, configuration)) {
        LogFailure("SQSETOperation: Error set SQSET_CAPTURE_ENA in Enable() - %s", kWriteFailed);
        return false;
    }
    active_ = true;
    if (jobManager_ != nullptr) {
        jobManager_->NotifyCpu();
    }
    CloseEnableLog(kModuleName);
    return true;
}

bool SQSETOperation::Disable()
{
    BeginDisableLog(kModuleName);
    const bool written = Write(baseAddress_ + kConfiguration, 0);
    // After a failed write the module may still be sampling, so active_ keeps its value. The log
    // section is closed in either case.
    if (written) {
        active_ = false;
    } else {
        LogFailure("SQSETOperation: Error in Enable() - %s", kWriteFailed);
    }
    CloseDisableLog(kModuleName);
    return written;
}

}  // namespace TargetOperations
