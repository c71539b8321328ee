// The readers that fill a job descriptor from a job's property tree.
#include <iterator>
#include <string>
#include <string_view>

#include "EvxPropertyKit.h"
#include "id_layouts.h"
#include "job_manager_internal.h"
#include "job_setting_readers.h"

namespace TargetOperations {

using ReferenceCounting::Held;

namespace {

// The kinds are single bits, so rows can be or-ed into one mask: "8 Bit" with "32 Bit" gives 1 | 4
// = 5. kDataSizes has the same names, type and length, so the compiler cannot tell the two tables
// apart if they are swapped in a call.
const NamedKind kWidthBooleans[] = {
    {"8 Bit", 1 << 0},  {"16 Bit", 1 << 1},  {"32 Bit", 1 << 2},  {"64 Bit", 1 << 3},
    {"128 Bit", 1 << 4}, {"256 Bit", 1 << 5}, {"512 Bit", 1 << 6},
};

// Here the kind is the size itself, in bits: "32 Bit" gives 32, where kWidthBooleans gives 4.
const NamedKind kDataSizes[] = {
    {"8 Bit", 8}, {"16 Bit", 16}, {"32 Bit", 32}, {"64 Bit", 64}, {"128 Bit", 128}, {"256 Bit", 256}, {"512 Bit", 512},
};

// The processor modes of a context match, bits 0 to 5.
const char* const kProcessorModes[] = {"Guest User",  "Guest Supervisor", "Root User",
                                       "Root Supervisor", "Secure User", "Secure Supervisor"};

// A property without an integer view reads as 0, which looks the same as a stored 0. The callers
// below therefore pass only properties that FindTypedProperty found as integers.
std::uint64_t IntegerOf(IProperty* property)
{
    const Held<IIntegerProperty> view{CastIInteger(property)};
    return view ? view->GetValue() : 0;
}

}  // namespace

// A point stores one address in both ends, while any other named type is read as a range. The
// string_view is built straight from the answer of PropertyGetString, so that reader, or an
// override of it, must answer "" and not null for a missing property.
void JobManagerInterface::PropertyGetTriggerLocation(IProperty* node, JobDescriptor& descriptor)
{
    const std::string_view locationType = PropertyGetString(node, "Location Type");
    // An empty type counts as a point, so a tree without "Location Type" takes the single
    // "Location" path.
    if (!locationType.empty() && locationType != "Point") {
        descriptor.startAddress = PropertyGetLocation(node, "Start Location", nullptr);
        descriptor.endAddress = PropertyGetLocation(node, "End Location", nullptr);
        return;
    }
    descriptor.startAddress = descriptor.endAddress = PropertyGetLocation(node, "Location", nullptr);

    // A location qualifier settles the job here. The macroblock indexes below are then not looked
    // at, and the address read from "Location" stays.
    if (const Held<IIntegerProperty> indexMask{
            CastIInteger(PropertyFindById(node, QX_KEL::PropertyId::kLocationQualifier))}) {
        // Only the low 32 bits are kept: 0x1000000FF becomes 0xFF.
        descriptor.indexMask = static_cast<std::uint32_t>(indexMask->GetValue());
        return;
    }
    // A macroblock breakpoint names its block by indexes instead.
    IProperty* x = FindTypedProperty(node, "MB ID X Index", kIntegerProperty);
    IProperty* y = FindTypedProperty(node, "MB ID Y Index", kIntegerProperty);
    IProperty* thread = FindTypedProperty(node, "Thread ID", kIntegerProperty);
    // All three indexes are needed to form an id. With one absent, the descriptor keeps the
    // address from "Location", which is 0 when that property is absent too.
    if (x == nullptr || y == nullptr || thread == nullptr) {
        return;
    }
    // The id replaces the address stored from "Location", again in both ends, so the job still
    // describes a point.
    descriptor.startAddress = descriptor.endAddress =
        EvxTrace::MacroblockId(IntegerOf(x), IntegerOf(y), IntegerOf(thread));
    IProperty* xMask = FindTypedProperty(node, "X index Mask", kIntegerProperty);
    IProperty* yMask = FindTypedProperty(node, "Y index Mask", kIntegerProperty);
    // The masks count only as a pair. One alone leaves indexMask and qualifier as they were, and
    // the id stands without a mask.
    if (xMask != nullptr && yMask != nullptr) {
        descriptor.indexMask = EvxTrace::MacroblockQualifier(IntegerOf(xMask), IntegerOf(yMask));
        descriptor.qualifier = 4;
    }
}

// An absent end reads as 0, and the two ends are stored as found, without being put in order.
void JobManagerInterface::PropertyGetRange(IProperty* node, JobDescriptor& descriptor)
{
    descriptor.startAddress = PropertyGetLocation(node, "Start Location", nullptr);
    descriptor.endAddress = PropertyGetLocation(node, "End Location", nullptr);
}

void JobManagerInterface::PropertyGetEmuPin(IProperty* node, JobDescriptor& descriptor)
{
    EvxTrace::AppendEmuPinAction(node, descriptor.actions, descriptor.actionParameters,
                                 descriptor.secondActionParameters);
}

// The parameter is the number of the trigger output: "EVX_TRIGOUT_1" appends 1. Halt and interrupt
// actions append no parameter, so a position in actionParameters is not a position in actions.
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

// The three matches are independent of each other. Reference fields are read only when their match
// is ticked; otherwise they keep what the descriptor held, so a reader must test the match flag
// first.
void JobManagerInterface::PropertyGetContext(IProperty* node, JobDescriptor& descriptor)
{
    descriptor.vmidMatch = PropertyGetBoolean(node, "VMID");
    if (descriptor.vmidMatch) {
        descriptor.vmidReference = static_cast<std::uint32_t>(PropertyGetInteger(node, "VMID Reference Value"));
    }
    descriptor.processorModeMatch = PropertyGetBoolean(node, "Processor Mode");
    if (descriptor.processorModeMatch) {
        // The mask starts from 0 so that modes left from an earlier read do not mix in. "Guest
        // User" and "Root User" ticked give bits 0 and 2, that is 5; the order of kProcessorModes
        // fixes the bits.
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
    // Two separate locations travel in the fields that hold the ends of a range elsewhere, so
    // calling PropertyGetRange or PropertyGetTriggerLocation later on the same descriptor would
    // overwrite them.
    descriptor.startAddress = PropertyGetLocation(node, "First Location", nullptr);
    descriptor.endAddress = PropertyGetLocation(node, "Second Location", nullptr);
}

// Actions are appended, never replaced. A tree with no action node at all means halting the CPU;
// otherwise the ticked booleans are taken, and the node's own value is used only when they added
// nothing.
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
    // The descriptor may arrive with actions in it, so the test below compares sizes instead of
    // asking whether the list is empty.
    const std::size_t actionsBefore = descriptor.actions.size();
    // The booleans are searched from the root, not from actionNode, so they count wherever they
    // stand in the tree. Several may be ticked, and their actions are appended in the order of
    // these tests.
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
    // Stopping here prevents doubles: with the boolean "Halt CPU" ticked and the node's value also
    // "Halt CPU", the halt would otherwise be appended twice.
    if (descriptor.actions.size() != actionsBefore) {
        return;
    }

    // A node without action booleans names its one action by its value.
    const Held<IStringProperty> action{CastIString(actionNode)};
    // An action node that is not a string property, with no boolean ticked, adds no action; the
    // default halt applies only when the node is missing.
    if (!action) {
        return;
    }
    const std::string_view value = action->GetValue();
    if (value == "Halt CPU") {
        descriptor.actions.push_back(kActionHaltCpu);
    } else if (value == "Generate Interrupt") {
        descriptor.actions.push_back(kActionInterrupt);
    } else if (value == "Drive EMU0" || value == "Drive EMU1") {
        // The action puts one entry in each parameter list: "Drive EMU1" appends 58 to the first
        // and 0 to the second.
        descriptor.actions.push_back(kActionDriveEmuPin);
        descriptor.actionParameters.push_back(value == "Drive EMU0" ? 57 : 58);
        descriptor.secondActionParameters.push_back(0);
    } else if (value == "Drive EMU Pin") {
        PropertyGetEmuPin(actionNode, descriptor);
    } else if (value == "Generate Output Trigger") {
        PropertyGetOutputTrigger(actionNode, descriptor);
    }
}

// The flag is only ever raised here. A selection that is not in cycles leaves cycleCountSet as it
// was, while countSelection is overwritten each time.
void JobManagerInterface::SetCountSelection(IProperty* root, JobDescriptor& descriptor)
{
    const EvxTrace::CountSelection selection = EvxTrace::SelectCount(root, PropertyGetInteger(root, "Skip Count"));
    descriptor.countSelection = selection.count;
    if (selection.inCycles) {
        descriptor.cycleCountSet = true;
    }
}

void JobManagerInterface::ReadMemoryAccess(IProperty* root, JobDescriptor& descriptor)
{
    const EvxTrace::MemoryAccess access = EvxTrace::ReadMemoryAccess(root, kWidthBooleans, kDataSizes);
    // Kind 0 leaves the qualifier alone, so the 4 set for macroblock masks survives. Size and
    // widths are overwritten in every case, and byteMode is only raised.
    if (access.kind != 0) {
        descriptor.qualifier = access.kind;
    }
    descriptor.size = access.dataSize;
    descriptor.accessWidths = access.lanes;
    if (access.byteMode) {
        descriptor.byteMode = true;
    }
}

// Uses the same table as ReadMemoryAccess, so a mask read here has the same bits as accessWidths
// in the descriptor.
std::uint32_t JobManagerInterface::PropertyGetAccessWidths(IProperty* node)
{
    return EvxTrace::ReadAccessWidths(node, kWidthBooleans);
}

std::uint32_t JobManagerInterface::PropertyGetDataSize(IProperty* node)
{
    return EvxTrace::ReadDataSize(node, kDataSizes);
}

std::uint32_t JobManagerInterface::PropertyGetPcBits(IProperty* node)
{
    return EvxTrace::ReadPcSize(node);
}

// withData is raised only after the reader succeeds. A false answer does not clear it, so the
// descriptor must come in with the flag unset.
bool JobManagerInterface::ReadWithData(IProperty* root, JobDescriptor& descriptor)
{
    if (!EvxTrace::ReadDataQualifier(root, descriptor.dataValue, descriptor.dataMask)) {
        return false;
    }
    descriptor.withData = true;
    return true;
}

std::uint64_t JobManagerInterface::PropertyGetDataValue(IProperty* node)
{
    return PropertyGetInteger(node, "Data Value");
}

std::uint64_t JobManagerInterface::PropertyGetDataMask(IProperty* node)
{
    return EvxTrace::ReadDataMask(node);
}

IProperty* JobManagerInterface::ReadWatermarkCondition(IProperty* root, const char* name,
                                                       WatermarkCondition& condition, std::string& category)
{
    IProperty* node = EvxTrace::ReadWatermarkCondition(root, name, kWidthBooleans, kDataSizes, condition);
    // Codes are collected only for a condition that is an event. For any other kind the node is
    // still answered, and the category text is left untouched.
    if (node != nullptr && condition.isEvent) {
        PropertyGetEventCodes(node, "Event Category", condition.events, category);
    }
    return node;
}

}  // namespace TargetOperations
