/*
 * Sets up and releases the two functions of an OCP watchpoint unit, event tracing and data
 * tracing, from a job's property tree. Program takes over the tree, picks the function by its "STM
 * Trace Type" and calls the matching Configure or Release method; the Get methods turn tree
 * settings into register words. Both functions share the configuration and trigger control words
 * kept in members, so each changes chosen bits of them and writes the whole word back. Configuring
 * runs in a fixed order: unlock, configuration word in its programming state, the other registers,
 * then the running state. InitFromPropertyDatabase must have set the base address and register
 * offsets before that.
 */
#include "ocp_operation.h"

#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>

#include "evx_job_manager_interface.h"
#include "property_tree_helpers.h"
#include "uLogLine.h"
#include "uLogManager.h"

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

// Identifiers of the OCP property database.
constexpr std::uint32_t kDmaProfilingMode = 0x80000003;
constexpr std::uint32_t kMonitoringMode = 0x80000004;
// Several of these identifiers are the first of a numbered run: kEventInput + 0 to 15,
// kProbeSelect + 0 to 7, kFilterMaskBit + 0 to 63, kChannelFilterBit + 0 to 31, kQualifierField +
// 0 to 6 and kMonitorSelectBit + 0 to 7. A new identifier must stay out of those runs.
constexpr std::uint32_t kEventInput = 0x80010000;
constexpr std::uint32_t kRisingEdge = 0x80010100;
constexpr std::uint32_t kFallingEdge = 0x80010101;
constexpr std::uint32_t kEventTrigger6 = 0x80010200;
constexpr std::uint32_t kEventTrigger7 = 0x80010201;
constexpr std::uint32_t kSamplingWindow = 0x80010300;
constexpr std::uint32_t kProbeSelect = 0x80020000;
constexpr std::uint32_t kFilterMaskBit = 0x80021000;
constexpr std::uint32_t kChannelFilterBit = 0x80022000;
constexpr std::uint32_t kQualifierField = 0x80023001;
constexpr std::uint32_t kMonitorChoiceField0 = 0x80024003;
constexpr std::uint32_t kMonitorChoiceField6 = 0x80024004;
constexpr std::uint32_t kDmaControl = 0x80025001;
constexpr std::uint32_t kMonitorControl = 0x80025003;
constexpr std::uint32_t kMonitorSelectGroup = 0x80026000;
constexpr std::uint32_t kMonitorSelectBit = 0x80026100;
constexpr std::uint32_t kTriggerSettings = 0x80027000;
constexpr std::uint32_t kFirstAddress = 0x80027001;
constexpr std::uint32_t kSecondAddress = 0x80027002;
constexpr std::uint32_t kTriggerOutHigh = 0x80027301;
constexpr std::uint32_t kTriggerOutLow = 0x80027302;

constexpr std::uint32_t kMaximumSamplingWindow = 255;
constexpr const char* kStmFailed = "Failed to enable STM";

// The trigger flag bits 4 to 7.
constexpr std::uint32_t kTriggerFlagIds[] = {0x80029000, 0x80029001, 0x8002A000, 0x8002A001};

struct TypeCode {
    std::uint32_t id;
    std::uint32_t code;
};

// The trigger type of a trigger setting's third child or of "Trigger Type".
constexpr TypeCode kTriggerTypes[] = {
    {0x80027100, 4}, {0x80027101, 8}, {0x80027102, 1}, {0x80027103, 2}};

// "Trigger-out EMU0" and "Trigger-out EMU1" by the identifier they hold.
struct TriggerOut {
    std::uint32_t id;
    std::uint32_t emu0;
    std::uint32_t emu1;
};
// The same bits as DecodeTriggerOut yields for shift 16 (EMU0) and shift 20 (EMU1): 0x20000 is bit
// 16 + 1, 0x10000 bit 16, 0x40000 bit 16 + 2, 0x80000 bit 16 + 3, and 0xC0000 the last two
// together. A change to one has to be made in the other.
constexpr TriggerOut kNamedTriggerOuts[] = {
    {0x80027301, 0x20000, 0x200000}, {0x80027302, 0x10000, 0x100000}, {0x80029003, 0x40000, 0x400000},
    {0x80029004, 0x80000, 0x800000}, {0x80029005, 0xC0000, 0xC00000}};

// A field of the qualifier words, from the property kQualifierField + k:
// its value at lowBit (width bits wide), its valid bit, its use bit in the
// monitor qualifier (none for -1) and the identifier its choices count from.
struct QualifierField {
    std::uint32_t lowBit;
    std::uint32_t width;
    std::uint32_t validBit;
    int useBit;
    std::uint32_t choiceBase;
};
// The position in this table is the k added to kQualifierField, so the order of the entries
// matters. The first and last entries have no use bit, and GetMonitorQualifier relies on these
// being the only two.
constexpr QualifierField kQualifierFields[] = {
    {0, 3, 3, -1, 0x80024300}, {5, 1, 6, 7, 0x80024100},   {8, 1, 9, 10, 0x80024100},
    {11, 1, 12, 13, 0x80024100}, {14, 2, 16, 17, 0x80024200}, {18, 1, 19, 20, 0x80024100},
    {21, 4, 25, -1, 0x80024400}};

struct RegisterName {
    std::uint32_t offset;
    const char* name;
};
constexpr RegisterName kRegisterNames[] = {
    {0x24, "OCP WP Configuration Reg"},    {0x28, "OCP WP Address Reg 0"},
    {0x2C, "OCP WP Address Reg 1"},        {0x30, "OCP WP Filtering Ctrl Reg 0"},
    {0x34, "OCP WP Filtering Ctrl Reg 1"}, {0x38, "OCP WP Filtering Ctrl Reg 2"},
    {0x3C, "OCP WP Filtering Ctrl Reg 3"}, {0x40, "OCP WP Filtering Ctrl Reg 4"},
    {0x44, "OCP WP Triggering Ctrl Reg"},  {0x48, "OCP WP Event Enable Reg"},
    {0x4C, "OCP WP Sampling Window Reg"},  {0xFB0, "OCP Unlock Reg"}};

std::uint32_t IdOf(IProperty* property)
{
    std::int32_t id = 0;
    return EvxTrace::GetPropertyId(property, id) ? static_cast<std::uint32_t>(id) : 0;
}

bool HasChildren(IProperty* property)
{
    return property != nullptr && property->GetNumSubProperties() > 0;
}

// The text of a string property; none for another kind.
std::optional<std::string> TextOf(IProperty* property)
{
    const Held<IStringProperty> text{CastIString(property)};
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string(text->GetValue());
}

bool IsTrue(IProperty* property)
{
    const Held<IBooleanProperty> flag{CastIBoolean(property)};
    return flag != nullptr && flag->GetValue();
}

// A choice's value: its identifier less the field's base, ignored below it.
std::optional<std::uint32_t> ChoiceValue(IProperty* choice, const QualifierField& field)
{
    if (choice == nullptr) {
        return std::nullopt;
    }
    // The difference is taken as signed so that an identifier just below the base shows up as
    // negative: with base 0x80024300, 0x80024302 gives 2 and 0x800242FF gives -1, which is
    // dropped.
    const auto value = static_cast<std::int32_t>(IdOf(choice) - field.choiceBase);
    if (value < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// A text's value: the signed decimal number it starts with (0 for none);
// none for an empty text.
std::optional<std::uint32_t> TextValue(const std::optional<std::string>& text)
{
    if (!text || text->empty()) {
        return std::nullopt;
    }
    // Base 10 only, so "12 ms" gives 12 while "0x10" and "abc" give 0. That 0 is still a value and
    // sets the field's valid bit; only an empty text or a property of another kind leaves the
    // field out.
    return static_cast<std::uint32_t>(std::strtol(text->c_str(), nullptr, 10));
}

// The value ORed in, masked to its field so that it cannot reach the valid
// and use bits, with the field's valid bit.
std::uint32_t FieldBits(const QualifierField& field, std::uint32_t value)
{
    // Value 2 in the first entry (bits 0 to 2, valid bit 3) gives 0x2 | 0x8 = 0xA. Value 9 there
    // is cut to 1 and gives 0x9.
    const std::uint32_t mask = (1u << field.width) - 1;
    return ((value & mask) << field.lowBit) | (1u << field.validBit);
}

// The first child, or the first child of the first child; borrowed from the
// tree (the parent holds it).
IProperty* FirstChild(IProperty* property)
{
    if (!HasChildren(property)) {
        return nullptr;
    }
    return EvxTrace::SubPropertiesOf(*property).front().get();
}

}  // namespace

// The format has to take exactly one %s, which receives the text.
void LogOcpFailure(const char* format, const std::string& text)
{
    QX_KEL::LogLineAt(1, QX_KEL::uLogger::kError, format, text.c_str());
}

OCPOperation::OCPOperation() = default;

IOperation* OCPOperation::Clone()
{
    return MakeOrNull<OCPOperation>(*this);
}

void OCPOperation::InitFromPropertyDatabase(std::int32_t database)
{
    propertyDb_ = database;
    // No tree of an earlier database outlives this one.
    if (!TakeRootFromDatabase(database)) {
        ReleaseTree(rootProperty_);
        rootProperty_ = nullptr;
    }
    adapter_ = nullptr;
    // The address and both enabled flags start afresh, so nothing of them carries over from an
    // earlier database even if the lookup below stores nothing.
    baseAddress_ = 0;
    dataEnabled_ = false;
    eventEnabled_ = false;
    GetLocationFromDatabase("Base Address", &baseAddress_, nullptr);
    // These three offsets are members that the Configure methods read at each write, so they have
    // to be set before the first Program call.
    triggerControlOffset_ = 0x44;
    eventEnableOffset_ = 0x48;
    samplingWindowOffset_ = 0x4C;
}

void OCPOperation::TakeRoot(IProperty* root)
{
    auto* tree = dynamic_cast<Property*>(root);
    if (tree != nullptr) {
        // The new reference is taken before the old tree is released. When the same tree is passed
        // again, releasing first could destroy it while it is still needed.
        tree->AddRef();
    }
    ReleaseTree(rootProperty_);
    rootProperty_ = tree;
}

bool OCPOperation::Program(bool enable, IProperty* root, std::string& error)
{
    error.clear();
    TakeRoot(root);
    // This return leaves the error empty, so a caller has to check the result and not only the
    // text. A root that is null or not a Property ends up here too, because TakeRoot then stores
    // null.
    if (jobManager_ == nullptr || rootProperty_ == nullptr) {
        return false;
    }
    // The kind held under "STM Trace Type" selects the function for enabling and disabling alike,
    // so a disabling call needs a tree that names the function to stop.
    const std::uint32_t function = jobManager_->GetPropertyKind(rootProperty_, "STM Trace Type");
    if (function == kEventFunction || function == kDataFunction) {
        const bool event = function == kEventFunction;
        if (!enable) {
            BeginDisableLog(kSectionName);
            (event ? eventEnabled_ : dataEnabled_) = false;
            // The flag is already cleared at this point, so the function counts as disabled even
            // when the release write fails and false is returned.
            const bool released = event ? ReleaseEventOCP() : ReleaseDataOCP();
            CloseDisableLog(kSectionName);
            return released;
        }
        OpenRegisterLog(kSectionName, false);
        std::string failure;
        if (!(event ? ConfigureEventOCP(failure) : ConfigureDataOCP(failure))) {
            // The flag is set only after a successful configuration, so a failure leaves it as it
            // was before the call. Registers written before the failing one keep their new values.
            LogOcpFailure("OCPOperation: Enable OCP operation failed - %s", failure);
            error = failure;
            CloseEnableLog(kSectionName);
            return false;
        }
        (event ? eventEnabled_ : dataEnabled_) = true;
    } else {
        QX_KEL::LogLineAt(1, QX_KEL::uLogger::kError, "%s", "OCPOperation: Invalid OCP function type.");
    }
    // Reached only on the enabling path; a disabling call and a failed configuration have both
    // returned by now.
    jobManager_->NotifyCpu();
    CloseEnableLog(kSectionName);
    return true;
}

bool OCPOperation::IsEnabled(std::uint32_t moduleCode)
{
    // The two functions are reported separately, since both can be enabled at once on the same
    // unit. A code that is neither gives false.
    if (moduleCode == kDataFunction) {
        return dataEnabled_;
    }
    return moduleCode == kEventFunction && eventEnabled_;
}

std::uint32_t OCPOperation::GetFirstMasterId()
{
    return 0;
}

std::string OCPOperation::GetRegisterName(std::uint32_t address)
{
    for (const RegisterName& entry : kRegisterNames) {
        if (address - baseAddress_ == entry.offset) {
            return entry.name;
        }
    }
    return "Unknown register";
}

bool OCPOperation::WriteAbsolute(std::uint32_t address, std::uint32_t value, const char* failure, std::string& error)
{
    // WriteRegister takes the address of the words to write and a count, hence the local copy. A
    // result of 0 means success; anything else fills in the error and is logged with the caller's
    // format.
    std::uint32_t word = value;
    if (WriteRegister(&word, address, 1) == 0) {
        return true;
    }
    error = kWriteFailed;
    LogOcpFailure(failure, error);
    return false;
}

bool OCPOperation::WriteAt(std::uint32_t offset, std::uint32_t value, const char* failure, std::string& error)
{
    return WriteAbsolute(baseAddress_ + offset, value, failure, error);
}

std::uint32_t OCPOperation::Programming(std::uint32_t configuration)
{
    // Replaces the top three bits by 011 and keeps the rest: 0x80008000 becomes 0x60008000. The
    // function, mode and probe bits below are untouched.
    return (configuration & 0x3FFFFFFF) | 0x60000000;
}

std::uint32_t OCPOperation::Running(std::uint32_t configuration)
{
    // The counterpart of Programming: the top three bits become 100, so 0x60008000 turns into
    // 0x80008000.
    return (configuration & 0x9FFFFFFF) | 0x80000000;
}

void OCPOperation::OrderAddresses(std::uint32_t addresses[2]) const
{
    // Applies only to trigger types with code 1 or 2, where the larger address has to come first:
    // 0x1000 and 0x2000 are swapped to 0x2000 and 0x1000. Codes 4 and 8 keep the order given. The
    // test reads triggerControl_, so the trigger control must be decoded before this call.
    if ((triggerControl_ & 3) != 0 && addresses[1] > addresses[0]) {
        std::swap(addresses[0], addresses[1]);
    }
}

bool OCPOperation::ConfigurationHook(std::uint32_t value, const char* failure, std::string& error)
{
    // Called after a configuration write, with the state just entered as the value: 0x40000000 for
    // programming, 0x80000000 for running. Any result other than 0 fails the whole configuration.
    if (EnableSTM(baseAddress_ + kConfigurationOffset, value) == 0) {
        return true;
    }
    error = kStmFailed;
    LogOcpFailure(failure, error);
    return false;
}

bool OCPOperation::StartRunning(const char* failure, std::string& error)
{
    // The member is updated before the write, so later changes by either function start from the
    // running state. The hook is called only if the write succeeded.
    configuration_ = Running(configuration_);
    return WriteAt(kConfigurationOffset, configuration_, failure, error) &&
           ConfigurationHook(0x80000000, failure, error);
}

bool OCPOperation::ConfigureEventOCP(std::string& error)
{
    constexpr const char* kFailure = "OCPOperation: Error in ConfigureEventOCP() - %s";
    if (!WriteAt(kUnlockOffset, kUnlockKey, "OCPOperation: Unlock STM failed in ConfigureEventOCP() - %s", error)) {
        return false;
    }
    const std::uint32_t edges = GetEventEdges(rootProperty_);
    // Only bits 6 and 7 belong to the event function. The other bits, which hold the data
    // function's trigger type, outputs and flags, are carried over and written back unchanged
    // below.
    triggerControl_ = (triggerControl_ & ~0xC0u) | GetEventTriggerBits(rootProperty_);
    const std::uint32_t window = GetSamplingWindow(rootProperty_);
    // Bit 15 turns on the event function. It is added to the shared word, so probe and mode bits
    // set by the data function stay in place.
    configuration_ = Programming(configuration_ | 0x8000);
    if (!WriteAt(kConfigurationOffset, configuration_, kFailure, error)) {
        return false;
    }
    if (!ConfigurationHook(0x40000000, kFailure, error)) {
        return false;
    }
    // Written while the unit is in the programming state; StartRunning follows only if all three
    // succeed.
    if (!WriteAt(eventEnableOffset_, edges, kFailure, error) ||
        !WriteAt(triggerControlOffset_, triggerControl_, kFailure, error) ||
        !WriteAt(samplingWindowOffset_, window, kFailure, error)) {
        return false;
    }
    return StartRunning(kFailure, error);
}

bool OCPOperation::ReleaseEventOCP()
{
    // The event function stops only once its bit is written.
    configuration_ &= ~0x8000u;
    eventEnabled_ = false;
    std::string error;
    return WriteAt(kConfigurationOffset, configuration_, "OCPOperation: Error in ReleaseEventOCP() - %s", error);
}

bool OCPOperation::ConfigureDataOCP(std::string& error)
{
    constexpr const char* kFailure = "OCPOperation: Error in ConfigureDataOCP() - %s";
    if (!WriteAt(kUnlockOffset, kUnlockKey, "OCPOperation: Unlock STM failed in ConfigureDataOCP() - %s", error)) {
        return false;
    }
    // The probe number replaces bits 0 to 2 only, so the event function's bit 15 survives a data
    // configuration.
    configuration_ = (configuration_ & ~7u) | GetProbeSelect(rootProperty_);
    std::uint32_t mask[2] = {0, 0};
    GetFilterMask(rootProperty_, mask[0], mask[1]);
    configuration_ = Programming(configuration_);
    if (!WriteAt(kConfigurationOffset, configuration_, kFailure, error)) {
        return false;
    }
    // The mode bits reach the register with the last configuration write.
    if (IsPresent(rootProperty_, kDmaProfilingMode)) {
        // Bit 23 stands for DMA profiling and bit 7 for monitoring. Each branch clears the other's
        // bit, so the two are never set together after a change of mode. DMA profiling wins if the
        // tree holds both items, and with neither item the mode bits stay as they were.
        configuration_ = (configuration_ & ~0x80u) | 0x800000;
        if (!ConfigureDMAProfile(error)) {
            return false;
        }
    } else if (IsPresent(rootProperty_, kMonitoringMode)) {
        configuration_ = (configuration_ & ~0x800000u) | 0x80;
        if (!ConfigureMonitoring(error)) {
            return false;
        }
    }
    std::uint32_t addresses[2] = {0, 0};
    GetAddressPair(rootProperty_, addresses);
    // Has to follow the mode branch above, because ConfigureDMAProfile and ConfigureMonitoring set
    // the trigger type that decides the order of the addresses.
    OrderAddresses(addresses);
    if (!WriteAt(0x30, mask[0], kFailure, error) || !WriteAt(0x34, mask[1], kFailure, error) ||
        !WriteAt(0x28, addresses[0], kFailure, error) || !WriteAt(0x2C, addresses[1], kFailure, error) ||
        !WriteAt(triggerControlOffset_, triggerControl_, kFailure, error)) {
        return false;
    }
    return StartRunning(kFailure, error);
}

bool OCPOperation::ReleaseDataOCP()
{
    // Clears both mode bits, 23 and 7, so the release need not know which mode was running. Bit 15
    // is left alone, so an enabled event function goes on.
    configuration_ &= ~0x800080u;
    dataEnabled_ = false;
    std::string error;
    return WriteAt(kConfigurationOffset, configuration_, "OCPOperation: Error in ReleaseDataOCP() - %s", error);
}

bool OCPOperation::ConfigureDMAProfile(std::string& error)
{
    constexpr const char* kFailure = "OCPOperation: Error in ConfigureDMAProfile() - %s";
    const std::uint32_t channels = GetChannelFilter(rootProperty_);
    const std::uint32_t qualifier = GetDmaQualifier(rootProperty_);
    const std::uint32_t control = GetDmaControl(rootProperty_);
    // Bits 6 and 7 are kept for the event function and everything else is decoded anew. Two of the
    // data function's own flags land on the same two bits and are ORed in.
    triggerControl_ = (triggerControl_ & 0xC0) | GetTriggerControl(rootProperty_);
    return WriteAt(0x38, channels, kFailure, error) && WriteAt(0x3C, qualifier, kFailure, error) &&
           WriteAt(0x40, control, kFailure, error) &&
           WriteAt(triggerControlOffset_, triggerControl_, kFailure, error);
}

bool OCPOperation::ConfigureMonitoring(std::string& error)
{
    constexpr const char* kFailure = "OCPOperation: Error in ConfigureMonitoring() - %s";
    const std::uint32_t qualifier = GetMonitorQualifier(rootProperty_);
    const std::uint32_t control = GetMonitorControl(rootProperty_);
    // Every bit replaced, the event function's trigger bits too.
    triggerControl_ = GetTriggerControl(rootProperty_);
    // The trigger control is only prepared in the member here; ConfigureDataOCP writes it to the
    // register after this returns.
    return WriteAt(0x3C, qualifier, kFailure, error) && WriteAt(0x40, control, kFailure, error);
}

std::uint32_t OCPOperation::GetEventEdges(IProperty* tree)
{
    std::uint32_t edges = 0;
    for (std::uint32_t input = 0; input < 16; ++input) {
        IProperty* setting = FindById(tree, kEventInput + input);
        if (setting == nullptr) {
            continue;
        }
        bool rising = false;
        bool falling = false;
        // A setting comes in two shapes: with children, each edge is a boolean of its own;
        // without, the setting's text names the edges. The texts are compared exactly, so any
        // other wording selects no edge.
        if (HasChildren(setting)) {
            rising = GetBooleanById(setting, kRisingEdge);
            falling = GetBooleanById(setting, kFallingEdge);
        } else {
            const std::string text = TextOf(setting).value_or(std::string());
            rising = text == "Both Edges" || text == "Rising Edge";
            falling = text == "Both Edges" || text == "Falling Edge";
        }
        // Rising edges take bits 0 to 15 and falling edges bits 16 to 31, so "Both Edges" on input
        // 3 gives 0x00080008.
        edges |= (rising ? 1u << input : 0) | (falling ? 1u << (input + 16) : 0);
    }
    return edges;
}

std::uint32_t OCPOperation::GetEventTriggerBits(IProperty* tree)
{
    return (IsPresent(tree, kEventTrigger6) ? 0x40u : 0) | (IsPresent(tree, kEventTrigger7) ? 0x80u : 0);
}

std::uint32_t OCPOperation::GetSamplingWindow(IProperty* tree)
{
    // Compared unsigned: a negative window is as large as it gets.
    const std::uint64_t window = GetIntegerById(tree, kSamplingWindow);
    // Limited to 255: 300 gives 255, 40 stays 40 and -1 gives 255.
    return window > kMaximumSamplingWindow ? kMaximumSamplingWindow : static_cast<std::uint32_t>(window);
}

void OCPOperation::GetFilterMask(IProperty* tree, std::uint32_t& low, std::uint32_t& high)
{
    low = high = 0;
    for (std::uint32_t bit = 0; bit < 64; ++bit) {
        if (GetBooleanById(tree, kFilterMaskBit + bit)) {
            (bit < 32 ? low : high) |= 1u << (bit % 32);
        }
    }
}

std::uint32_t OCPOperation::GetChannelFilter(IProperty* tree)
{
    std::uint32_t channels = 0;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        channels |= GetBooleanById(tree, kChannelFilterBit + bit) ? 1u << bit : 0;
    }
    return channels;
}

std::uint32_t OCPOperation::GetDmaQualifier(IProperty* tree)
{
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < std::size(kQualifierFields); ++k) {
        const QualifierField& field = kQualifierFields[k];
        IProperty* setting = FindById(tree, kQualifierField + static_cast<std::uint32_t>(k));
        if (setting == nullptr) {
            continue;
        }
        // A setting with children takes its value from the first child's identifier, one without
        // from its text. For the fifth field the choice 0x80024201 gives 1, placed as 0x4000 with
        // the valid bit 0x10000. Use bits are not set in the DMA word.
        const std::optional<std::uint32_t> value =
            HasChildren(setting) ? ChoiceValue(FirstChild(setting), field) : TextValue(TextOf(setting));
        word |= value ? FieldBits(field, *value) : 0;
    }
    return word;
}

std::uint32_t OCPOperation::GetMonitorQualifier(IProperty* tree)
{
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < std::size(kQualifierFields); ++k) {
        const QualifierField& field = kQualifierFields[k];
        IProperty* setting = FindById(tree, kQualifierField + static_cast<std::uint32_t>(k));
        if (setting == nullptr) {
            continue;
        }
        std::optional<std::uint32_t> value;
        if (field.useBit < 0) {
            // The fields without a use bit are the first and the last, so k == 0 tells them apart.
            // Their choice sits under a group of its own; without the group the setting's text is
            // read.
            IProperty* group = FindById(setting, k == 0 ? kMonitorChoiceField0 : kMonitorChoiceField6);
            value = group != nullptr ? ChoiceValue(FirstChild(group), field) : TextValue(TextOf(setting));
        } else if (IsTrue(setting)) {
            // A ticked field gets its use bit even if no choice is found below it; the valid bit
            // and the value need the choice. FirstChild accepts null, so a missing level simply
            // gives no value.
            word |= 1u << field.useBit;
            value = ChoiceValue(FirstChild(FirstChild(setting)), field);
        } else {
            value = TextValue(TextOf(setting));
            // An unticked or non-boolean setting counts as used only when its text yields a value.
            // The text "1" for the second field gives use bit 0x80, valid bit 0x40 and value 0x20,
            // together 0xE0.
            word |= value ? 1u << field.useBit : 0;
        }
        word |= value ? FieldBits(field, *value) : 0;
    }
    return word;
}

std::uint32_t OCPOperation::GetMonitorControl(IProperty* tree)
{
    std::uint32_t control = IsPresent(tree, kMonitorControl) ? 0x100 : 0;
    if (GetBooleanById(tree, kMonitorSelectGroup)) {
        IProperty* group = FindById(tree, kMonitorSelectGroup);
        for (std::uint32_t bit = 0; bit < 8; ++bit) {
            control |= GetBooleanById(group, kMonitorSelectBit + bit) ? 1u << bit : 0;
        }
        // Bit 9 marks the selection as active even when none of its eight bits is ticked. Bits 0
        // and 2 ticked give 0x205.
        control |= 0x200;
    }
    return control;
}

std::uint32_t OCPOperation::GetDmaControl(IProperty* tree)
{
    return IsPresent(tree, kDmaControl) ? 0x400 : 0;
}

std::uint32_t OCPOperation::GetTriggerControl(IProperty* tree)
{
    std::uint32_t control = 0;
    IProperty* settings = FindById(tree, kTriggerSettings);
    if (HasChildren(settings)) {
        const auto children = EvxTrace::SubPropertiesOf(*settings);
        // The children are taken by position: the third is the trigger type, the fourth the EMU0
        // output and the fifth the EMU1 output. A shorter list leaves the matching bits 0, and
        // reordering the children would change the result.
        if (children.size() > 2) {
            const std::uint32_t id = IdOf(children[2].get());
            for (const TypeCode& type : kTriggerTypes) {
                control |= type.id == id ? type.code : 0;
            }
        }
        if (children.size() > 3) {
            control |= DecodeTriggerOut(children[3].get(), 16);
        }
        if (children.size() > 4) {
            control |= DecodeTriggerOut(children[4].get(), 20);
        }
    } else if (settings != nullptr) {
        // Without children the same settings are looked up by name instead.
        control = GetNamedTriggerControl(tree);
    }
    return control | GetTriggerFlags(tree);
}

std::uint32_t OCPOperation::GetTriggerFlags(IProperty* tree)
{
    std::uint32_t flags = 0;
    for (std::size_t k = 0; k < std::size(kTriggerFlagIds); ++k) {
        // The four flags fill bits 4 to 7 in table order: the first gives 0x10, the last 0x80.
        flags |= GetBooleanById(tree, kTriggerFlagIds[k]) ? 0x10u << k : 0;
    }
    return flags;
}

std::uint32_t OCPOperation::GetProbeSelect(IProperty* tree)
{
    for (std::uint32_t probe = 0; probe < 8; ++probe) {
        // The lowest probe present wins. No probe at all gives 0, the same result as probe 0.
        if (IsPresent(tree, kProbeSelect + probe)) {
            return probe;
        }
    }
    return 0;
}

std::uint32_t OCPOperation::DecodeTriggerOut(IProperty* output, std::uint32_t shift)
{
    const std::uint32_t id = IdOf(output);
    if (id == kTriggerOutHigh) {
        return 1u << (shift + 1);
    }
    if (id == kTriggerOutLow) {
        return 1u << shift;
    }
    if (output == nullptr) {
        return 0;
    }
    // An output that is neither plain high nor plain low is read from its first two children, each
    // a boolean with its own bit. With shift 16, both ticked give 0x40000 | 0x80000 = 0xC0000.
    const auto children = EvxTrace::SubPropertiesOf(*output);
    std::uint32_t bits = 0;
    if (!children.empty() && IsTrue(children[0].get())) {
        bits |= 1u << (shift + 2);
    }
    if (children.size() > 1 && IsTrue(children[1].get())) {
        bits |= 1u << (shift + 3);
    }
    return bits;
}

std::uint32_t OCPOperation::EnableSTM(std::uint32_t, std::uint32_t)
{
    // Ignores both arguments and returns 0, which ConfigurationHook takes as success.
    return 0;
}

std::uint32_t OCPOperation::GetNamedTriggerControl(IProperty* tree)
{
    // The trigger settings must be ticked here; an unticked item leaves the type and output bits
    // 0.
    if (jobManager_ == nullptr || !GetBooleanById(tree, kTriggerSettings)) {
        return 0;
    }
    std::uint32_t control = 0;
    const std::uint32_t type = jobManager_->GetPropertyKind(tree, "Trigger Type");
    for (const TypeCode& entry : kTriggerTypes) {
        control |= entry.id == type ? entry.code : 0;
    }
    const std::uint32_t emu0 = jobManager_->GetPropertyKind(tree, "Trigger-out EMU0");
    const std::uint32_t emu1 = jobManager_->GetPropertyKind(tree, "Trigger-out EMU1");
    for (const TriggerOut& entry : kNamedTriggerOuts) {
        // The two outputs are matched independently against the same table: identifier 0x80027301
        // for EMU0 and 0x80027302 for EMU1 give 0x20000 | 0x100000 = 0x120000.
        control |= (entry.id == emu0 ? entry.emu0 : 0) | (entry.id == emu1 ? entry.emu1 : 0);
    }
    return control;
}

void OCPOperation::GetAddressPair(IProperty* tree, std::uint32_t addresses[2])
{
    const std::uint32_t ids[2] = {kFirstAddress, kSecondAddress};
    for (int k = 0; k < 2; ++k) {
        // An address that is missing or not a location keeps the value the caller put in, which is
        // 0 in ConfigureDataOCP.
        if (const Held<ILocationProperty> location{CastILocation(FindById(tree, ids[k]))}) {
            addresses[k] = location->GetValue(nullptr);
        }
    }
}

}  // namespace TargetOperations
