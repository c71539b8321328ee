#include "job_setting_readers.h"

#include <cstring>
#include <string_view>

#include "job_codes.h"
#include "property_tree_helpers.h"

namespace EvxTrace {

using ReferenceCounting::Held;
using TargetOperations::IProperty;
using TargetOperations::KindOfName;
using TargetOperations::NamedKind;
using TargetOperations::NamedKindTable;

namespace {

const NamedKind kAccessWidths[] = {{"8 Bit", 8}, {"16 Bit", 16}, {"32 Bit", 32}, {"64 Bit", 64}};

// Where a script job names its trigger address, in order of preference.
const char* const kTriggerAddresses[] = {"PC Address", "Interrupt Vector Address", "PC to Start Profile",
                                         "Address of ISR"};

const NamedKind kPcSizes[] = {{"16 Bit", 16}, {"32 Bit", 32}};

// A data access of one size that allows none of the lanes at least that wide
// also takes the next wider lane.
const struct {
    std::uint32_t dataSize;
    std::uint32_t coveringLanes;
    std::uint32_t widerLane;
} kWidening[] = {
    {8, 0x0F, 1 << 1},
    {16, 0x0E, 1 << 2},
    {32, 0x0C, 1 << 3},
    {64, 0x08, 1 << 4},
};

constexpr std::uint64_t kMacroblockIndexBits = 0x1FF;
constexpr std::uint64_t kThreadBits = 0xF;

// The first boolean of the name below the root is ticked.
bool IsTickedBoolean(IProperty* root, const char* name)
{
    IProperty* found = FindFirstProperty(root, [name](IProperty& node) {
        return std::strcmp(node.GetName(), name) == 0 &&
               Held<TargetOperations::IBooleanProperty>(CastIBoolean(&node)) != nullptr;
    });
    const Held<TargetOperations::IBooleanProperty> view{CastIBoolean(found)};
    return view && view->GetValue();
}

}  // namespace

std::uint64_t GetLocationValue(IProperty* root, const char* name, unsigned* page)
{
    IProperty* found = FindProperty(root, name);
    if (found == nullptr) {
        return 0;
    }
    if (const Held<TargetOperations::ILocationProperty2> wide{CastILocation2(found)}) {
        return wide->GetValue(page);
    }
    if (const Held<TargetOperations::ILocationProperty> narrow{CastILocation(found)}) {
        return narrow->GetValue(page);
    }
    return 0;
}

std::uint64_t ReadDataMask(IProperty* root)
{
    const Held<TargetOperations::IIntegerProperty> mask{CastIInteger(FindProperty(root, "Data Mask"))};
    return mask ? ~mask->GetValue() : 0;
}

std::uint64_t ReadTriggerAddress(IProperty* root)
{
    const char* name = "Memory Write Address";
    for (const char* candidate : kTriggerAddresses) {
        if (FindProperty(root, candidate) != nullptr) {
            name = candidate;
            break;
        }
    }
    return GetLocationValue(root, name, nullptr);
}

std::uint32_t ReadPcSize(IProperty* root)
{
    return static_cast<std::uint32_t>(KindOfName(kPcSizes, GetStringProperty(root, "PC Size")));
}

std::uint32_t ReadDataSize(IProperty* root, NamedKindTable sizes)
{
    IProperty* dataSize = FindProperty(root, "Data Size");
    if (dataSize == nullptr) {
        return 8;
    }
    const Held<TargetOperations::IStringProperty> view{CastIString(dataSize)};
    return view ? static_cast<std::uint32_t>(KindOfName(sizes, view->GetValue())) : 0;
}

std::uint32_t ReadAccessWidths(IProperty* root, NamedKindTable laneBooleans)
{
    std::uint32_t lanes = 0;
    for (std::size_t index = 0; index < laneBooleans.count; ++index) {
        if (IsTickedBoolean(root, laneBooleans.rows[index].name)) {
            lanes |= static_cast<std::uint32_t>(laneBooleans.rows[index].kind);
        }
    }
    if (lanes != 0) {
        return lanes;
    }
    IProperty* accessWidth = FindProperty(root, "Access Width");
    if (accessWidth == nullptr) {
        return 8 | TargetOperations::kSingleAccessWidth;
    }
    const Held<TargetOperations::IStringProperty> view{CastIString(accessWidth)};
    const std::int32_t width = view ? KindOfName(kAccessWidths, view->GetValue()) : 0;
    return static_cast<std::uint32_t>(width) | TargetOperations::kSingleAccessWidth;
}

MemoryAccess ReadMemoryAccess(IProperty* root, NamedKindTable laneBooleans, NamedKindTable sizes)
{
    MemoryAccess access;
    const std::string_view memory = GetStringProperty(root, "Memory");
    if (memory == "Read") {
        access.kind = 1;
    } else if (memory == "Any") {
        access.kind = 2;
    }
    access.lanes = ReadAccessWidths(root, laneBooleans);
    access.dataSize = ReadDataSize(root, sizes);
    if ((access.lanes & TargetOperations::kSingleAccessWidth) != 0) {
        access.lanes &= ~TargetOperations::kSingleAccessWidth;
        if (FindProperty(root, "Access Width") != nullptr) {
            access.dataSize = access.lanes;
        }
    } else {
        for (const auto& row : kWidening) {
            if (access.dataSize == row.dataSize && (access.lanes & row.coveringLanes) == 0) {
                access.lanes |= row.widerLane;
            }
        }
    }
    access.byteMode = std::string_view(GetStringProperty(root, "Memory Mode")) == "Byte Mode";
    return access;
}

CountSelection SelectCount(IProperty* root, std::uint64_t skipCount)
{
    CountSelection selection;
    selection.count = static_cast<std::uint32_t>(skipCount + 1);
    if (skipCount == 0) {
        selection.count = static_cast<std::uint32_t>(GetIntegerProperty(root, "Cycle Count"));
        selection.inCycles = selection.count != 0;
    }
    return selection;
}

void AppendEmuPinAction(IProperty* node, std::vector<std::uint32_t>& actions, std::vector<std::uint32_t>& pins,
                        std::vector<std::uint32_t>& pinValues)
{
    actions.push_back(TargetOperations::kActionDriveEmuPin);
    const std::string_view pin = GetStringProperty(node, "EMU Pin Number");
    if (pin == "EMU0" || pin == "EMU1") {
        pins.push_back(pin == "EMU0" ? 0 : 1);
        pinValues.push_back(0);
    }
}

bool ReadDataQualifier(IProperty* root, std::uint64_t& dataValue, std::uint64_t& dataMask)
{
    if (std::string_view(GetStringProperty(root, "With Data")) != "Yes") {
        return false;
    }
    dataValue = GetIntegerProperty(root, "Data Value");
    dataMask = ReadDataMask(root);
    return true;
}

std::uint32_t ReadCounterSize(IProperty* root, bool offers16Bit)
{
    const std::string_view counterSize = GetStringProperty(root, "Counter Size");
    if (counterSize == "64 Bit") {
        return 64;
    }
    return offers16Bit && counterSize == "16 Bit" ? 16 : 32;
}

std::uint32_t ReadWatermarkMode(IProperty* root)
{
    const std::string_view mode = GetStringProperty(root, "Watermark Mode");
    return mode == "Max" ? 1 : mode == "Min" ? 2 : 0;
}

IProperty* ReadWatermarkCondition(IProperty* root, const char* name, NamedKindTable laneBooleans,
                                  NamedKindTable sizes, TargetOperations::WatermarkCondition& condition)
{
    IProperty* node = FindProperty(root, name);
    if (node == nullptr) {
        return nullptr;
    }
    const std::string_view locationType = GetStringProperty(node, "Location Type");
    if (locationType.empty() || locationType == "Point") {
        condition.startAddress = condition.endAddress = GetLocationValue(node, "Location", nullptr);
    } else {
        condition.startAddress = GetLocationValue(node, "Start Location", nullptr);
        condition.endAddress = GetLocationValue(node, "End Location", nullptr);
    }
    // The choice is the sub-tree's own text.
    const std::string_view trigger = GetStringProperty(root, name);
    if (trigger == "Data Memory") {
        condition.isDataMemory = true;
        condition.accessWidths = ReadAccessWidths(node, laneBooleans);
        condition.dataSize = ReadDataSize(node, sizes);
        condition.withData = ReadDataQualifier(node, condition.dataValue, condition.dataMask);
        condition.readAccess = std::string_view(GetStringProperty(root, "Memory")) == "Read" ? 1 : 0;
    } else if (trigger == "Event") {
        condition.isEvent = true;
    }
    return node;
}

std::uint64_t MacroblockId(std::uint64_t x, std::uint64_t y, std::uint64_t thread)
{
    return (x & kMacroblockIndexBits) | (y & kMacroblockIndexBits) << 9 | (thread & kThreadBits) << 18;
}

std::uint32_t MacroblockQualifier(std::uint64_t xMask, std::uint64_t yMask)
{
    return static_cast<std::uint32_t>((xMask & kMacroblockIndexBits) << 16 | (yMask & kMacroblockIndexBits));
}

}  // namespace EvxTrace
