// The readers that fill a job descriptor from a job's property tree.
#include <iterator>
#include <string_view>

#include "EvxPropertyKit.h"
#include "job_manager_internal.h"

namespace TargetOperations {

using ReferenceCounting::Held;

namespace {

// The integer a property of a tree holds the macroblock index mask in.
constexpr std::uint32_t kIndexMaskId = 0xF0000000;

// Bits of a macroblock location: X and Y index, 9 bits each, then the
// thread, 4 bits.
constexpr std::uint64_t kMacroblockIndexBits = 0x1FF;
constexpr std::uint64_t kThreadBits = 0xF;

const NamedKind kWidthBooleans[] = {
    {"8 Bit", 1 << 0},  {"16 Bit", 1 << 1},  {"32 Bit", 1 << 2},  {"64 Bit", 1 << 3},
    {"128 Bit", 1 << 4}, {"256 Bit", 1 << 5}, {"512 Bit", 1 << 6},
};

const NamedKind kAccessWidths[] = {{"8 Bit", 8}, {"16 Bit", 16}, {"32 Bit", 32}, {"64 Bit", 64}};

const NamedKind kDataSizes[] = {
    {"8 Bit", 8}, {"16 Bit", 16}, {"32 Bit", 32}, {"64 Bit", 64}, {"128 Bit", 128}, {"256 Bit", 256}, {"512 Bit", 512},
};

const NamedKind kPcSizes[] = {{"16 Bit", 16}, {"32 Bit", 32}};

// A data job of one size that allows none of the widths up to that size also
// takes the next wider access.
const struct {
    std::uint32_t dataSize;
    std::uint32_t coveringWidths;
    std::uint32_t widerWidth;
} kWidening[] = {
    {8, 0x0F, 1 << 1},
    {16, 0x0E, 1 << 2},
    {32, 0x0C, 1 << 3},
    {64, 0x08, 1 << 4},
};

// The processor modes of a context match, bits 0 to 5.
const char* const kProcessorModes[] = {"Guest User",  "Guest Supervisor", "Root User",
                                       "Root Supervisor", "Secure User", "Secure Supervisor"};

bool IsTicked(IProperty* property)
{
    const Held<IBooleanProperty> view{CastIBoolean(property)};
    return view && view->GetValue();
}

std::uint64_t IntegerOf(IProperty* property)
{
    const Held<IIntegerProperty> view{CastIInteger(property)};
    return view ? view->GetValue() : 0;
}

}  // namespace

void JobManagerInterface::PropertyGetTriggerLocation(IProperty* node, JobDescriptor& descriptor)
{
    const std::string_view locationType = PropertyGetString(node, "Location Type");
    if (!locationType.empty() && locationType != "Point") {
        descriptor.startAddress = PropertyGetLocation(node, "Start Location", nullptr);
        descriptor.endAddress = PropertyGetLocation(node, "End Location", nullptr);
        return;
    }
    descriptor.startAddress = descriptor.endAddress = PropertyGetLocation(node, "Location", nullptr);

    if (const Held<IIntegerProperty> indexMask{CastIInteger(PropertyFindById(node, kIndexMaskId))}) {
        descriptor.indexMask = static_cast<std::uint32_t>(indexMask->GetValue());
        return;
    }
    // A macroblock breakpoint names its block by indexes instead.
    IProperty* x = FindTypedProperty(node, "MB ID X Index", kIntegerProperty);
    IProperty* y = FindTypedProperty(node, "MB ID Y Index", kIntegerProperty);
    IProperty* thread = FindTypedProperty(node, "Thread ID", kIntegerProperty);
    if (x == nullptr || y == nullptr || thread == nullptr) {
        return;
    }
    descriptor.startAddress = descriptor.endAddress = (IntegerOf(x) & kMacroblockIndexBits) |
                                                      (IntegerOf(y) & kMacroblockIndexBits) << 9 |
                                                      (IntegerOf(thread) & kThreadBits) << 18;
    IProperty* xMask = FindTypedProperty(node, "X index Mask", kIntegerProperty);
    IProperty* yMask = FindTypedProperty(node, "Y index Mask", kIntegerProperty);
    if (xMask != nullptr && yMask != nullptr) {
        descriptor.indexMask = static_cast<std::uint32_t>((IntegerOf(xMask) & kMacroblockIndexBits) << 16 |
                                                          (IntegerOf(yMask) & kMacroblockIndexBits));
        descriptor.qualifier = 4;
    }
}

void JobManagerInterface::PropertyGetRange(IProperty* node, JobDescriptor& descriptor)
{
    descriptor.startAddress = PropertyGetLocation(node, "Start Location", nullptr);
    descriptor.endAddress = PropertyGetLocation(node, "End Location", nullptr);
}

void JobManagerInterface::PropertyGetEmuPin(IProperty* node, JobDescriptor& descriptor)
{
    descriptor.actions.push_back(kActionDriveEmuPin);
    const std::string_view pin = PropertyGetString(node, "EMU Pin Number");
    if (pin == "EMU0" || pin == "EMU1") {
        descriptor.actionParameters.push_back(pin == "EMU0" ? 0 : 1);
        descriptor.secondActionParameters.push_back(0);
    }
}

void JobManagerInterface::PropertyGetOutputTrigger(IProperty* node, JobDescriptor& descriptor)
{
    descriptor.actions.push_back(kActionOutputTrigger);
    const std::string_view trigger = PropertyGetString(node, "Output Trigger");
    if (trigger == "EVX_TRIGOUT_0" || trigger == "EVX_TRIGOUT_1") {
        descriptor.actionParameters.push_back(trigger == "EVX_TRIGOUT_0" ? 0 : 1);
    }
}

void JobManagerInterface::PropertyGetExtra1(IProperty*, JobDescriptor&) {}

void JobManagerInterface::PropertyGetExtra2(IProperty*, JobDescriptor&) {}

void JobManagerInterface::PropertyGetExtra3(IProperty*, JobDescriptor&) {}

void JobManagerInterface::PropertyGetExtra4(IProperty*, JobDescriptor&) {}

void JobManagerInterface::PropertyGetContext(IProperty* node, JobDescriptor& descriptor)
{
    descriptor.vmidMatch = PropertyGetBoolean(node, "VMID");
    if (descriptor.vmidMatch) {
        descriptor.vmidReference = static_cast<std::uint32_t>(PropertyGetInteger(node, "VMID Reference Value"));
    }
    descriptor.processorModeMatch = PropertyGetBoolean(node, "Processor Mode");
    if (descriptor.processorModeMatch) {
        descriptor.processorModes = 0;
        for (std::uint32_t bit = 0; bit < std::size(kProcessorModes); ++bit) {
            if (PropertyGetBoolean(node, kProcessorModes[bit])) {
                descriptor.processorModes |= 1u << bit;
            }
        }
    }
    descriptor.debugContextMatch = PropertyGetBoolean(node, "Debug Context");
    if (descriptor.debugContextMatch) {
        descriptor.contextReferenceValue = static_cast<std::uint32_t>(PropertyGetInteger(node, "Reference Value"));
        descriptor.contextReferenceMask = static_cast<std::uint32_t>(PropertyGetInteger(node, "Reference Mask"));
    }
}

void JobManagerInterface::PropertyGetLocationPair(IProperty* node, JobDescriptor& descriptor)
{
    descriptor.locationPair = false;
    descriptor.startAddress = PropertyGetLocation(node, "First Location", nullptr);
    descriptor.endAddress = PropertyGetLocation(node, "Second Location", nullptr);
}

void JobManagerInterface::ReadActions(IProperty* root, JobDescriptor& descriptor)
{
    IProperty* actionNode = PropertyFind(root, "Action Type");
    if (actionNode == nullptr) {
        actionNode = PropertyFind(root, "Action");
    }
    if (actionNode == nullptr) {
        descriptor.actions.push_back(kActionHaltCpu);
        return;
    }
    const std::size_t actionsBefore = descriptor.actions.size();
    if (PropertyGetBoolean(root, "Halt CPU")) {
        descriptor.actions.push_back(kActionHaltCpu);
    }
    if (PropertyGetBoolean(root, "Drive EMU Pin")) {
        PropertyGetEmuPin(actionNode, descriptor);
    }
    if (PropertyGetBoolean(root, "Generate Output Trigger")) {
        PropertyGetOutputTrigger(actionNode, descriptor);
    }
    if (PropertyGetBoolean(root, "RTOS Interrupt")) {
        descriptor.actions.push_back(kActionInterrupt);
    }
    if (std::string_view(PropertyGetString(root, "Action Type")) == "Emit ITM Packet") {
        descriptor.actions.push_back(kActionItmPacket);
    }
    if (descriptor.actions.size() != actionsBefore) {
        return;
    }

    // A node without action booleans names its one action by its value.
    const Held<IStringProperty> action{CastIString(actionNode)};
    if (!action) {
        return;
    }
    const std::string_view value = action->GetValue();
    if (value == "Halt CPU") {
        descriptor.actions.push_back(kActionHaltCpu);
    } else if (value == "Generate Interrupt") {
        descriptor.actions.push_back(kActionInterrupt);
    } else if (value == "Drive EMU0" || value == "Drive EMU1") {
        descriptor.actions.push_back(kActionDriveEmuPin);
        descriptor.actionParameters.push_back(value == "Drive EMU0" ? 57 : 58);
        descriptor.secondActionParameters.push_back(0);
    } else if (value == "Drive EMU Pin") {
        PropertyGetEmuPin(actionNode, descriptor);
    } else if (value == "Generate Output Trigger") {
        PropertyGetOutputTrigger(actionNode, descriptor);
    }
}

void JobManagerInterface::SetCountSelection(IProperty* root, JobDescriptor& descriptor)
{
    const std::uint64_t skip = PropertyGetInteger(root, "Skip Count");
    descriptor.countSelection = static_cast<std::uint32_t>(skip + 1);
    if (skip == 0) {
        descriptor.countSelection = static_cast<std::uint32_t>(PropertyGetInteger(root, "Cycle Count"));
        if (descriptor.countSelection != 0) {
            descriptor.cycleCountSet = true;
        }
    }
}

void JobManagerInterface::ReadMemoryAccess(IProperty* root, JobDescriptor& descriptor)
{
    const std::string_view memory = PropertyGetString(root, "Memory");
    if (memory == "Read") {
        descriptor.qualifier = 1;
    } else if (memory == "Any") {
        descriptor.qualifier = 2;
    }
    std::uint32_t widths = PropertyGetAccessWidths(root);
    descriptor.size = PropertyGetDataSize(root);
    if ((widths & kSingleAccessWidth) != 0) {
        widths &= ~kSingleAccessWidth;
        if (PropertyFind(root, "Access Width") != nullptr) {
            descriptor.size = widths;
        }
    } else {
        for (const auto& row : kWidening) {
            if (descriptor.size == row.dataSize && (widths & row.coveringWidths) == 0) {
                widths |= row.widerWidth;
            }
        }
    }
    descriptor.accessWidths = widths;
    if (std::string_view(PropertyGetString(root, "Memory Mode")) == "Byte Mode") {
        descriptor.byteMode = true;
    }
}

std::uint32_t JobManagerInterface::PropertyGetAccessWidths(IProperty* node)
{
    std::uint32_t widths = 0;
    for (const NamedKind& row : kWidthBooleans) {
        if (IsTicked(FindTypedProperty(node, row.name, kBooleanProperty))) {
            widths |= static_cast<std::uint32_t>(row.kind);
        }
    }
    if (widths != 0) {
        return widths;
    }
    IProperty* accessWidth = PropertyFind(node, "Access Width");
    if (accessWidth == nullptr) {
        return 8 | kSingleAccessWidth;
    }
    const Held<IStringProperty> view{CastIString(accessWidth)};
    if (!view) {
        return kSingleAccessWidth;
    }
    return static_cast<std::uint32_t>(KindOfName(kAccessWidths, view->GetValue())) | kSingleAccessWidth;
}

std::uint32_t JobManagerInterface::PropertyGetDataSize(IProperty* node)
{
    IProperty* dataSize = PropertyFind(node, "Data Size");
    if (dataSize == nullptr) {
        return 8;
    }
    const Held<IStringProperty> view{CastIString(dataSize)};
    return view ? static_cast<std::uint32_t>(KindOfName(kDataSizes, view->GetValue())) : 0;
}

std::uint32_t JobManagerInterface::PropertyGetPcBits(IProperty* node)
{
    return static_cast<std::uint32_t>(KindOfName(kPcSizes, PropertyGetString(node, "PC Size")));
}

bool JobManagerInterface::ReadWithData(IProperty* root, JobDescriptor& descriptor)
{
    if (std::string_view(PropertyGetString(root, "With Data")) != "Yes") {
        return false;
    }
    descriptor.withData = true;
    descriptor.dataValue = PropertyGetDataValue(root);
    descriptor.dataMask = PropertyGetDataMask(root);
    return true;
}

std::uint64_t JobManagerInterface::PropertyGetDataValue(IProperty* node)
{
    return PropertyGetInteger(node, "Data Value");
}

std::uint64_t JobManagerInterface::PropertyGetDataMask(IProperty* node)
{
    const Held<IIntegerProperty> mask{CastIInteger(PropertyFind(node, "Data Mask"))};
    return mask ? ~mask->GetValue() : 0;
}

}  // namespace TargetOperations
