/*
 * Drives the clock and power profiling modules through one code path whose differences come from a
 * constant row. InitFromPropertyDatabase has to run first, because it supplies the property tree
 * and the addresses used by the register writes. Program then leads to Enable, which turns
 * properties into register words, starts the module and records a use case, or to Disable, which
 * stops the module and removes that record. The shared flag active_ is set by a successful start
 * write and tells the destructor whether a use case may still need removing.
 */
#include "profiling_operation.h"

#include <iterator>
#include <string>

#include "EvxPropertyKit.h"
#include "evx_job_manager_interface.h"
#include "systrace_device_config_manager.h"
#include "systrace_usecases.h"
#include "uLogLine.h"
#include "uLogManager.h"

namespace TargetOperations {

// The initialisers are positional, so their order must follow the fields of ProfilingModule. The
// closing 0 makes IsEnabled compare with the object's own module code, so two instances can share
// this row.
const ProfilingModule kClockManagementModule = {
    "CMGOperation",
    "Clock Management",
    "CM Profiling Clock Enable",
    "CMG Status Reg",
    "CMG Configuration Reg",
    "CMG Event Filter Reg",
    "CMG Control Reg",
    "CMG Sample Window Reg",
    {0x80050002, 0x80050003, 0x80050004},
    {0x80050020, 0x80050021},
    0x80050010,
    0x80050011,
    0x80050100,
    32,
    0x80050001,
    0x80050000,
    0x80000000,
    5,
    6,
    0,
};

// Both configuration option ids are 0, so no property adds bit 15 or bit 7; bit 7 comes with the
// start word 0x80000080 instead. The filter ids run from 0x80040030 to 0x80040033.
const ProfilingModule kPowerManagementModule = {
    "PMGOperation",
    "Power Management",
    "PM Profiling Clock Enable",
    "PMG Status Reg",
    "PMG Configuration Reg",
    "PMG Filter Reg",
    "PMG Control Reg",
    "PMG Sample Window Reg",
    {0x80040001, 0x80040003, 0x80040002},
    {0x80040020, 0x80040021},
    0x80040010,
    0x80040011,
    0x80040030,
    4,
    0,
    0,
    0x80000080,
    0,
    5,
    0x80000006,
};

namespace {

using QX_KEL::uLogger;
using ReferenceCounting::Held;

constexpr const char* kWriteFailed = "Memory write failed";
constexpr std::uint32_t kMemoryPage = 1;
constexpr std::uint32_t kStatusRegister = 0x14;
constexpr std::uint32_t kConfigurationRegister = 0x24;
constexpr std::uint32_t kFilterRegister = 0x28;
constexpr std::uint32_t kControlRegister = 0x2C;
constexpr std::uint32_t kWindowRegister = 0x30;
// Indexed in step with statusIds. The values are ORed, so the first two properties together give 4
// | 8 = 0xC, the same as the third alone.
constexpr std::uint32_t kStatusValues[] = {4, 8, 0xC};
constexpr std::uint32_t kConfigurationStart = 0x60000000;
constexpr std::uint32_t kSecondClockManagementCode = 0x80000008;
// Drops bits 12 to 29 before the comparison, so 0x80001008 still matches 0x80000008.
constexpr std::uint32_t kKindMask = 0xC0000FFF;

}  // namespace

ProfilingOperation::ProfilingOperation(const ProfilingOperation& other)
    : SubOperation(other), module_(other.module_), clockControl_(other.clockControl_)
{
    active_ = false;
}

ProfilingOperation::~ProfilingOperation()
{
    // A failed stop leaves active_ set, so the use case is still removed here. No register is
    // written.
    if (active_) {
        RemoveUseCase();
    }
}

IOperation* CMGOperation::Clone()
{
    return MakeOrNull<CMGOperation>(*this);
}

IOperation* PMGOperation::Clone()
{
    return MakeOrNull<PMGOperation>(*this);
}

void ProfilingOperation::InitFromPropertyDatabase(std::int32_t database)
{
    propertyDb_ = database;
    TakeRootFromDatabase(database);
    adapter_ = nullptr;
    active_ = false;
    baseAddress_ = 0;
    page_ = kMemoryPage;
    GetLocationFromDatabase("Base Address", &baseAddress_, nullptr);
    // The key is looked up exactly as spelled; changing the spelling only here would ask for a
    // different property.
    GetLocationFromDatabase("Profling ClkCtrl Addr", &clockControl_, nullptr);
}

bool ProfilingOperation::Program(bool enable, IProperty*, std::string& error)
{
    return enable ? Enable(error) : Disable();
}

bool ProfilingOperation::Enable(std::string& error)
{
    OpenRegisterLog(module_.section, false);
    // Failures while the register log is open leave through this helper, which closes the log
    // section before answering false.
    const auto fail = [&](const std::string& step) {
        LogFailure(step.c_str());
        CloseEnableLog(module_.section);
        return false;
    };
    const auto errorStep = [&](int number) { return "Error " + std::to_string(number) + " in Enable()"; };
    if (!Write(clockControl_, 1)) {
        return fail(errorStep(module_.clockError));
    }
    std::uint32_t configuration = kConfigurationStart;
    if (!Write(baseAddress_ + kConfigurationRegister, configuration)) {
        return fail(errorStep(0));
    }
    IProperty* tree = rootProperty_;
    // An id of 0 means the module has no such property, so it is rejected before the tree is
    // searched.
    const auto present = [&](std::uint32_t id) { return id != 0 && FindById(tree, id) != nullptr; };
    // Bit 15 takes precedence: when both properties are present, bit 7 is not added.
    if (present(module_.configurationBit15Id)) {
        configuration |= 0x8000;
    } else if (present(module_.configurationBit7Id)) {
        configuration |= 0x80;
    }
    std::uint32_t status = 0;
    for (std::size_t index = 0; index < 3; ++index) {
        if (present(module_.statusIds[index])) {
            status |= kStatusValues[index];
        }
    }
    std::uint32_t control = 0;
    for (std::uint32_t bit = 0; bit < 2; ++bit) {
        if (GetBooleanById(tree, module_.controlIds[bit])) {
            control |= 1u << bit;
        }
    }
    // The low value fills the word from bit 0, and the high value is stored less one from bit 16.
    // For example, low 0x10 and high 4 give 0x00030010.
    std::uint32_t window = static_cast<std::uint32_t>(GetIntegerById(tree, module_.windowLowId));
    if (present(module_.windowHighId)) {
        window |= (static_cast<std::uint32_t>(GetIntegerById(tree, module_.windowHighId)) - 1) << 16;
    }
    std::uint32_t filter = 0;
    // Consecutive ids map to consecutive bits: in the clock row, 0x80050105 sets bit 5.
    // filterCount must not exceed 32, the width of the word.
    for (std::uint32_t bit = 0; bit < module_.filterCount; ++bit) {
        if (GetBooleanById(tree, module_.filterFirstId + bit)) {
            filter |= 1u << bit;
        }
    }
    // The order fixes the logged error numbers: status 1, control 2, window 3 and filter 4.
    const struct {
        std::uint32_t offset;
        std::uint32_t value;
    } writes[] = {
        {kStatusRegister, status},
        {kControlRegister, control},
        {kWindowRegister, window},
        {kFilterRegister, filter},
    };
    for (std::size_t index = 0; index < std::size(writes); ++index) {
        if (!Write(baseAddress_ + writes[index].offset, writes[index].value)) {
            return fail(errorStep(static_cast<int>(index) + 1));
        }
    }
    // Clears the two bits of the opening word and adds the start bits, keeping the option bits.
    // With bit 15 chosen, the clock module goes from 0x60008000 to 0x80008000.
    configuration = (configuration & 0x9FFFFFFF) | module_.startBits;
    if (!Write(baseAddress_ + kConfigurationRegister, configuration)) {
        return fail(errorStep(module_.startError));
    }
    active_ = true;
    if (jobManager_ != nullptr) {
        jobManager_->NotifyCpu();
    }
    CloseEnableLog(module_.section);
    if (!RecordUseCase(window)) {
        // A module left running without its use case would be traced but
        // never decoded.
        Write(baseAddress_ + kConfigurationRegister, 0);
        active_ = false;
        error = lastError_ = std::string(module_.className) + ": Failed to record use case";
        return false;
    }
    return true;
}

bool ProfilingOperation::Disable()
{
    BeginDisableLog(module_.section);
    // The stop comes first: if it fails, active_ and the use case must stay, as the module may
    // still be running.
    if (!Write(baseAddress_ + kConfigurationRegister, 0)) {
        LogFailure("Error in Enable()");
        CloseDisableLog(module_.section);
        return false;
    }
    active_ = false;
    RemoveUseCase();
    CloseDisableLog(module_.section);
    return true;
}

bool ProfilingOperation::IsEnabled(std::uint32_t moduleCode)
{
    const std::uint32_t own = module_.enabledCode != 0 ? module_.enabledCode : moduleId_;
    return moduleCode == own && active_;
}

std::string ProfilingOperation::GetRegisterName(std::uint32_t address)
{
    if (address == clockControl_) {
        return module_.clockEnableName;
    }
    // The subtraction is unsigned, so an address below the base wraps to a large offset and
    // reaches the default case.
    switch (address - baseAddress_) {
    case kStatusRegister:
        return module_.statusName;
    case kConfigurationRegister:
        return module_.configurationName;
    case kFilterRegister:
        return module_.filterName;
    case kControlRegister:
        return module_.controlName;
    case kWindowRegister:
        return module_.windowName;
    default:
        return "Unknown register";
    }
}

const char* ProfilingOperation::UseCaseName() const
{
    static const char* const names[] = {"PMI", "CMI0", "CMI1"};
    return names[UseCaseIndex()];
}

std::uint32_t ProfilingOperation::UseCaseIndex() const
{
    // A fixed enabledCode marks the power module; the two clock modules are told apart by their
    // module code.
    if (module_.enabledCode != 0) {
        return 0;
    }
    return (moduleId_ & kKindMask) == kSecondClockManagementCode ? 2 : 1;
}

bool ProfilingOperation::RecordUseCase(std::uint32_t window)
{
    OpenedSystraceConfig config(*this);
    PMIUsecaseRecord* record = config.Manager() != nullptr ? config.Manager()->GetPowerClockUsecases() : nullptr;
    PMIUsecaseInfo* info = record != nullptr ? record->GetTemplate() : nullptr;
    if (info == nullptr) {
        return false;
    }
    info->SetName(UseCaseName());
    // The low half is forced to ones, so only the high half of the window survives: 0x00030010 is
    // recorded as 0x0003FFFF.
    info->SetSw(static_cast<std::int32_t>(window | 0xFFFF));
    record->Add(info);
    config.Save();
    return true;
}

void ProfilingOperation::RemoveUseCase()
{
    OpenedSystraceConfig config(*this);
    PMIUsecaseRecord* record = config.Manager() != nullptr ? config.Manager()->GetPowerClockUsecases() : nullptr;
    if (record == nullptr) {
        return;
    }
    // Removal goes by index but recording by name, so UseCaseIndex() and the table in
    // UseCaseName() must stay in step.
    record->Remove(UseCaseIndex());
    config.Save();
}

bool ProfilingOperation::Write(std::uint32_t address, std::uint32_t value)
{
    return WriteRegister(&value, address, 1) == 0;
}

void ProfilingOperation::LogFailure(const char* step)
{
    QX_KEL::LogLineAt(1, uLogger::kError, "%s: %s - %s", module_.className, step, kWriteFailed);
}

}  // namespace TargetOperations
