// The settings readers of the job kinds: what they read of a job tree into
// lumen's job descriptor, and the counter values they carry back into it.
#include <string>
#include <string_view>

#include "event_selection.h"
#include "evx_job_manager_interface.h"
#include "id_layouts.h"
#include "job_codes.h"
#include "job_setting_readers.h"
#include "lumen_binding.h"
#include "named_kinds.h"
#include "property_tree_helpers.h"

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

constexpr const char* kGetCounterValueFailure = "EVXOperationServer: Exception in calling GetCounterValue(): %s";

// An access kind of the descriptor: the point is a macroblock id.
constexpr std::uint32_t kMacroblockLocation = 4;

// One bit per width, so that several can stand in one mask: "8 Bit" and "32 Bit" together make 1 +
// 4 = 5.
const NamedKind kLaneBooleans[] = {{"8 Bit", 1 << 0}, {"16 Bit", 1 << 1}, {"32 Bit", 1 << 2}, {"64 Bit", 1 << 3}};

// The same names as the lane table, but the values are sizes in bits and not flags. The two tables
// have the same type and are passed side by side, so swapping them would compile and give wrong
// widths.
const NamedKind kDataSizes[] = {{"8 Bit", 8}, {"16 Bit", 16}, {"32 Bit", 32}, {"64 Bit", 64}};

const NamedKind kCompareModes[] = {
    {"None", 0}, {"Greater than", 3}, {"Greater than or equal", 5}, {"Less than", 2}, {"Less than or equal", 4},
};

// An action setting's own text, when no action boolean chose one.
const NamedKind kNamedActions[] = {{"Halt CPU", kActionHaltCpu}, {"Generate Interrupt", kActionInterrupt}};

// The pins "Drive EMU0" and "Drive EMU1" drive.
const NamedKind kDrivenPins[] = {{"Drive EMU0", 57}, {"Drive EMU1", 58}};

// The value of an integer property; 0 for null.
std::uint64_t IntegerOf(IProperty* property)
{
    const Held<IIntegerProperty> view{CastIInteger(property)};
    return view ? view->GetValue() : 0;
}

}  // namespace

std::uint64_t JobManagerInterface::PropertyGetDataValue(IProperty* root)
{
    return EvxTrace::GetIntegerProperty(root, "Data Value");
}

std::uint64_t JobManagerInterface::PropertyGetDataMask(IProperty* root)
{
    return EvxTrace::ReadDataMask(root);
}

std::uint32_t JobManagerInterface::PropertyGetCycleCount(IProperty* root)
{
    return static_cast<std::uint32_t>(EvxTrace::GetIntegerProperty(root, "Cycle Count"));
}

std::uint32_t JobManagerInterface::PropertyGetSkipCount(IProperty* root)
{
    return static_cast<std::uint32_t>(EvxTrace::GetIntegerProperty(root, "Skip Count"));
}

std::uint32_t JobManagerInterface::PropertyGetPcSize(IProperty* root)
{
    return EvxTrace::ReadPcSize(root);
}

std::uint32_t JobManagerInterface::PropertyGetDataSize(IProperty* root)
{
    return EvxTrace::ReadDataSize(root, kDataSizes);
}

// The last parameter is unnamed and unused; callers pass 0.
std::uint64_t JobManagerInterface::PropertyGetLocation(IProperty* root, const char* name, std::uint32_t)
{
    return EvxTrace::GetLocationValue(root, name, nullptr);
}

std::uint32_t JobManagerInterface::GetAccessWidthMask(IProperty* property)
{
    return EvxTrace::ReadAccessWidths(property, kLaneBooleans);
}

// Fills the address fields in one of three ways: a start and end pair, a single location with an
// optional qualifier, or a macroblock id built from three indexes. The later forms are tried only
// if the earlier ones do not apply.
void JobManagerInterface::PropertyGetLocationRange(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor)
{
    descriptor.compareMode = 0;
    if (const Held<IStringProperty> compareMode{CastIString(FindTypedProperty(root, "Compare Mode", kStringValue))}) {
        descriptor.compareMode = static_cast<std::uint32_t>(KindOfName(kCompareModes, compareMode->GetValue()));
    }
    const std::string_view locationType = PropertyGetString(root, "Location Type");
    // A missing type counts as "Point". Any other text is taken as a range, and the qualifier and
    // macroblock settings are then not looked at.
    if (!locationType.empty() && locationType != "Point") {
        descriptor.startAddress = PropertyGetLocation(root, "Start Location", 0);
        descriptor.endAddress = PropertyGetLocation(root, "End Location", 0);
        return;
    }
    // A point is stored as a range whose two ends are equal.
    descriptor.startAddress = descriptor.endAddress = PropertyGetLocation(root, "Location", 0);

    // Found by its kind number and not by a name. Its presence alone rules out the macroblock
    // form, even if its value is not an integer and nothing is stored.
    if (IProperty* qualifier = FindPropertyByKind(root, QX_KEL::PropertyId::kLocationQualifier)) {
        if (const Held<IIntegerProperty> value{CastIInteger(qualifier)}) {
            descriptor.locationQualifier = static_cast<std::uint32_t>(value->GetValue());
        }
        return;
    }
    IProperty* x = FindTypedProperty(root, "MB ID X Index", kIntegerValue);
    IProperty* y = FindTypedProperty(root, "MB ID Y Index", kIntegerValue);
    IProperty* thread = FindTypedProperty(root, "Thread ID", kIntegerValue);
    // The id needs all three parts. With only the X and Y indexes, for example, the plain
    // "Location" set above stays.
    if (x == nullptr || y == nullptr || thread == nullptr) {
        return;
    }
    // Replaces the address read from "Location", again with both ends equal.
    descriptor.startAddress = descriptor.endAddress = EvxTrace::MacroblockId(IntegerOf(x), IntegerOf(y), IntegerOf(thread));
    // A mask that is missing or not an integer masks nothing in.
    descriptor.locationQualifier =
        EvxTrace::MacroblockQualifier(IntegerOf(FindTypedProperty(root, "X index Mask", kIntegerValue)),
                                      IntegerOf(FindTypedProperty(root, "Y index Mask", kIntegerValue)));
    // Stays in place only if PropertyGetMemoryAccess, when called afterwards, finds no access
    // kind.
    descriptor.locationKind = kMacroblockLocation;
}

void JobManagerInterface::PropertyGetMemoryAccess(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor)
{
    const EvxTrace::MemoryAccess access = EvxTrace::ReadMemoryAccess(root, kLaneBooleans, kDataSizes);
    // Kind 0 means the tree names no access, and the kind set by PropertyGetLocationRange is kept.
    // The size, width and byte mode below are overwritten either way.
    if (access.kind != 0) {
        descriptor.locationKind = access.kind;
    }
    descriptor.dataSize = access.dataSize;
    descriptor.accessWidth = access.lanes;
    descriptor.byteMode = access.byteMode ? 1 : 0;
}

bool JobManagerInterface::PropertyGetDataQualifier(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor)
{
    return EvxTrace::ReadDataQualifier(root, descriptor.dataValue, descriptor.dataMask);
}

// Takes the descriptor's one count from the selection made with the skip count at hand.
// countInCycles is only ever set to 1 here, never cleared, so the descriptor has to be initialised
// beforehand.
void JobManagerInterface::SetCountSelection(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor)
{
    const EvxTrace::CountSelection selection = EvxTrace::SelectCount(root, PropertyGetSkipCount(root));
    descriptor.countValue = selection.count;
    if (selection.inCycles) {
        descriptor.countInCycles = 1;
    }
}

// Collects the actions in up to two passes: first the action booleans, which add up, so "Halt CPU"
// and "RTOS Interrupt" both true give two entries in that order; then, only if none was added, the
// setting's own text. A text that matches nothing adds no action.
void JobManagerInterface::PropertyGetActions(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor)
{
    // "Action Type" is preferred, and "Action" is looked for only when it is absent.
    IProperty* setting = FindProperty(root, "Action Type");
    if (setting == nullptr) {
        setting = FindProperty(root, "Action");
    }
    // A tree with neither setting halts the CPU.
    if (setting == nullptr) {
        descriptor.actions.push_back(kActionHaltCpu);
        return;
    }
    if (PropertyGetBoolean(root, "Halt CPU")) {
        descriptor.actions.push_back(kActionHaltCpu);
    }
    if (PropertyGetBoolean(root, "Drive EMU Pin")) {
        PropertyGetEmuPin(setting, descriptor);
    }
    if (PropertyGetBoolean(root, "RTOS Interrupt")) {
        descriptor.actions.push_back(kActionInterrupt);
    }
    // Looks at "Action Type" alone, so the same text under "Action" does not add the packet
    // action.
    if (std::string_view(PropertyGetString(root, "Action Type")) == "Emit ITM Packet") {
        descriptor.actions.push_back(kActionItmPacket);
    }
    // Tests the whole list and not just what was added above, so the descriptor must arrive
    // without actions or the text below is never read.
    if (!descriptor.actions.empty()) {
        return;
    }

    // A setting without action booleans names its one action by its text;
    // one that is no text reads as "".
    const Held<IStringProperty> text{CastIString(setting)};
    const char* action = text ? text->GetValue() : "";
    // A result of 0 counts as no match, so the tables tested this way must not use 0 as a code.
    if (const std::int32_t code = KindOfName(kNamedActions, action)) {
        descriptor.actions.push_back(static_cast<std::uint32_t>(code));
    } else if (const std::int32_t pin = KindOfName(kDrivenPins, action)) {
        // The pin and its value go into parallel lists that must grow together: "Drive EMU1" adds
        // one action, pin 58 and the value 0.
        descriptor.actions.push_back(kActionDriveEmuPin);
        descriptor.pins.push_back(static_cast<std::uint32_t>(pin));
        descriptor.pinValues.push_back(0);
    } else if (std::string_view(action) == "Drive EMU Pin") {
        PropertyGetEmuPin(setting, descriptor);
    }
}

void JobManagerInterface::PropertyGetEmuPin(IProperty* property, Qx::Kel::Lumen::JobDescriptor& descriptor)
{
    EvxTrace::AppendEmuPinAction(property, descriptor.actions, descriptor.pins, descriptor.pinValues);
}

// Copies one watermark condition into a range point. Without the named setting the point keeps
// what InitRangePoint gave it, so the caller must initialise it first.
void JobManagerInterface::ReadWatermarkPoint(IProperty* root, const char* name, Qx::Kel::Lumen::RangePoint& point)
{
    WatermarkCondition condition;
    IProperty* node = EvxTrace::ReadWatermarkCondition(root, name, kLaneBooleans, kDataSizes, condition);
    if (node == nullptr) {
        return;
    }
    point.eventTriggered = condition.isEvent;
    point.dataMemory = condition.isDataMemory;
    point.startAddress = condition.startAddress;
    point.endAddress = condition.endAddress;
    point.dataSize = condition.dataSize;
    point.accessWidth = condition.accessWidths;
    point.withData = condition.withData;
    point.dataValue = condition.dataValue;
    point.dataMask = condition.dataMask;
    point.readAccess = condition.readAccess;
    if (condition.isEvent) {
        std::string unusedCategory;
        // Searched from the condition's own node and not from root, so the start and stop points
        // each get their own events and not those of the job's main "Event Category". The category
        // name is needed by the call but not used here.
        PropertyGetEvents(node, "Event Category", point.events, unusedCategory);
    }
}

std::uint32_t JobManagerInterface::PropertyGetEvents(IProperty* root, const char* categoryName,
                                                     std::vector<std::uint32_t>& events, std::string& category)
{
    // The events are those below the category setting itself.
    return EvxTrace::CollectTriggerEvents(
        root, categoryName, events, category,
        [this](IProperty* categorySetting, std::int32_t categoryCode, std::vector<std::uint32_t>& codes) {
            // Only the codes are wanted, so no text is built and the text and flag pointers are
            // null.
            GetSelectedEvents(categorySetting, codes, 0xFFFFFFFF, categoryCode, false, false, nullptr, nullptr);
        });
}

// Looks for an integer property, so one of the same name with another type of value is passed
// over.
bool JobManagerInterface::SetCurrentCount(IProperty* root, std::uint64_t value)
{
    return EvxTrace::SetIntegerValue(FindTypedProperty(root, "Current Count", kIntegerValue), value);
}

void JobManagerInterface::UpdateCounter(std::int32_t job, IProperty* jobProperty, const char** error)
{
    // A tree that shows no count needs no call to lumen.
    if (FindProperty(jobProperty, "Current Count") == nullptr) {
        return;
    }
    std::uint64_t count = 0;
    std::uint8_t overflow = 0;
    const bool read = JobManagerCall(kGetCounterValueFailure, lastError_, error)
                          .Run([job, &count, &overflow](Qx::Kel::Lumen::JobMgrIF& jobManager) {
                              jobManager.GetCounterValue(job, &count, &overflow);
                          });
    // After a failed read count and overflow may still be 0; returning here keeps the tree's
    // previous values instead of showing a false zero.
    if (!read) {
        return;
    }
    SetCurrentCount(jobProperty, count);
    EvxTrace::SetBooleanValue(FindTypedProperty(jobProperty, "Overflow", kBooleanValue), overflow != 0);
}

}  // namespace TargetOperations
