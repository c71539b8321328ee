#include "evx_arm_job_manager_interface.h"

#include <string_view>

#include "lumen_binding.h"
#include "named_kinds.h"
#include "property_tree_helpers.h"

namespace TargetOperations {

namespace {

using Qx::Kel::Lumen::JobDescriptor;
using Qx::Kel::Lumen::RangePoint;
using ReferenceCounting::Held;

constexpr int kEventJobType = 0;

// The system event lumen counts on its own.
constexpr std::uint32_t kSingleCountedEvent = 10100;
constexpr std::uint32_t kLowAsync = 0x8000;
constexpr std::uint32_t kHighAsync = 0x80000000;

// How CountEvent bounds the count.
constexpr std::int32_t kNoRange = 0;
constexpr std::int32_t kBoundedRange = 1;
constexpr std::int32_t kEnabledRange = 2;

// A range bound that is a debug range resource.
const NamedKind kRangeResources[] = {{"DBGRNG0", 202}, {"DBGRNG1", 203}};
// What enables counting when the range names no bound.
const NamedKind kRangeEnables[] = {
    {"DBGRNG0", 65738}, {"DBGRNG1", 65739}, {"Not DBGRNG0", 65740}, {"Not DBGRNG1", 65741}};

const NamedKind kAccessModes[] = {{"Privilege", 1}, {"User", 2}, {"Any", 3}};
const NamedKind kSecurityStates[] = {{"Secure", 2}, {"Non-secure", 1}};

// The Arm trace events, each a property of its own kind number.
constexpr std::uint32_t kFirstTraceEvent = 10111;
constexpr std::uint32_t kLastTraceEvent = 10130;
constexpr std::uint32_t kFirstFlagEvent = 10200;
constexpr std::uint32_t kLastFlagEvent = 10231;
// Reported whenever the tree has them, ticked or not.
constexpr std::uint32_t kPresentEvents[] = {10123, 10124, 10125};
// Reported with the number of their first choice below them in bit 16 and
// up.
constexpr std::uint32_t kChoiceEvents[] = {10120, 10121};
constexpr std::uint32_t kFirstChoice = 0x80000000;
constexpr std::uint32_t kChoiceCount = 32;

constexpr std::uint32_t kFirstComparator = 2048;
constexpr std::uint32_t kComparatorCount = 32;

constexpr std::uint32_t kContextIdLocation = 3;

template <std::size_t Count>
bool IsListed(const std::uint32_t (&ids)[Count], std::uint32_t id)
{
    for (const std::uint32_t listed : ids) {
        if (listed == id) {
            return true;
        }
    }
    return false;
}

// The kind number of a string property; 0 for null or another property.
std::uint32_t StringKind(IProperty* property)
{
    std::int32_t kind = 0;
    if (Held<IStringProperty>(CastIString(property)) && EvxTrace::GetPropertyId(property, kind)) {
        return static_cast<std::uint32_t>(kind);
    }
    return 0;
}

bool IsTicked(IProperty* property)
{
    const Held<IBooleanProperty> view{CastIBoolean(property)};
    return view && view->GetValue();
}

// Fills the point from the bound of that name below the range node, when
// there is one: a debug range resource, else the code address of the
// bound's "Location".
bool ReadRangeBound(JobManagerInterface& jobs, IProperty* range, const char* name, RangePoint& point)
{
    IProperty* bound = jobs.FindProperty(range, name);
    if (bound == nullptr) {
        return false;
    }
    if (const std::int32_t resource = KindOfName(kRangeResources, jobs.PropertyGetString(range, name))) {
        point.eventTriggered = true;
        point.events.push_back(static_cast<std::uint32_t>(resource));
    } else {
        point.startAddress = point.endAddress = jobs.PropertyGetLocation(bound, "Location", 0);
    }
    return true;
}

// The range's bounds into the points; the range mode CountEvent takes.
std::int32_t ReadCountingRange(JobManagerInterface& jobs, IProperty* root, RangePoint& start, RangePoint& stop)
{
    const std::string_view countInRange = jobs.PropertyGetString(root, "Count in Range");
    if (countInRange.empty() || countInRange == "No") {
        return kNoRange;
    }
    IProperty* range = jobs.FindProperty(root, "Count in Range");
    const bool startBound = ReadRangeBound(jobs, range, "Start at", start);
    if (!startBound) {
        start.startAddress = start.endAddress = jobs.PropertyGetLocation(range, "Start Location", 0);
    }
    const bool stopBound = ReadRangeBound(jobs, range, "Stop at", stop);
    if (!stopBound) {
        stop.startAddress = stop.endAddress = jobs.PropertyGetLocation(range, "End Location", 0);
    }
    if (startBound || stopBound) {
        return kBoundedRange;
    }
    if (const std::int32_t enable = KindOfName(kRangeEnables, jobs.PropertyGetString(range, "Enabled by"))) {
        start.eventTriggered = true;
        start.events.push_back(static_cast<std::uint32_t>(enable));
    }
    return kEnabledRange;
}

}  // namespace

ARMJobManagerInterface::ARMJobManagerInterface(const char* cpuName) : JobManagerInterface(cpuName) {}

ARMJobManagerInterface::~ARMJobManagerInterface() = default;

bool ARMJobManagerInterface::SetCurrentCount(IProperty* root, std::uint64_t value)
{
    if (std::string_view(PropertyGetString(root, "Counter Mode")) != "16 Bit") {
        return JobManagerInterface::SetCurrentCount(root, value);
    }
    const bool low = EvxTrace::SetIntegerValue(FindTypedProperty(root, "Current Count Low", kIntegerValue),
                                               value & 0xFFFF);
    const bool high = EvxTrace::SetIntegerValue(FindTypedProperty(root, "Current Count High", kIntegerValue),
                                                value >> 16);
    return low && high;
}

std::int32_t ARMJobManagerInterface::CreateEventProfileJob(IProperty* jobProperty, DisabledItem**, const char** error)
{
    ClearError(error);
    const Qx::Kel::Lumen::JobInfo info = KindJobInfo("Event Profile", kEventJobType);
    JobDescriptor descriptor;
    InitJobDescriptor(descriptor);
    const bool halfWidth = std::string_view(PropertyGetString(jobProperty, "Counter Mode")) == "16 Bit";
    descriptor.counterWidth = halfWidth ? 16 : 32;
    const bool autoReset = std::string_view(PropertyGetString(jobProperty, "Reset Option")) == "Auto";
    // The failure's text is the caller's to report: no record.
    const JobManagerCall call = JobManagerCall(nullptr, lastError_, error).AsJobRequest();

    std::uint32_t event = 0;
    if (halfWidth) {
        if (IProperty* low = FindProperty(jobProperty, "Event (Low 16 Bit)")) {
            event = StringKind(low) | (PropertyGetBoolean(low, "Async Mode") ? kLowAsync : 0);
        }
        if (IProperty* high = FindProperty(jobProperty, "Event (High 16 Bit)")) {
            event |= StringKind(high) << 16 | (PropertyGetBoolean(high, "Async Mode") ? kHighAsync : 0);
        }
    } else if (IProperty* counted = FindProperty(jobProperty, "Event to Count")) {
        event = StringKind(counted) | (PropertyGetBoolean(counted, "Async Mode") ? kLowAsync : 0);
    } else if (IProperty* system = FindProperty(jobProperty, "System Event")) {
        event = StringKind(system);
        if (event == kSingleCountedEvent) {
            const std::uint32_t counterWidth = descriptor.counterWidth;
            return call.Run(-1, [&info, counterWidth](Qx::Kel::Lumen::JobMgrIF& jobManager) {
                return jobManager.CountSingleEvent(info, counterWidth, true);
            });
        }
    }
    descriptor.events.push_back(event);

    RangePoint start;
    RangePoint stop;
    InitRangePoint(start);
    InitRangePoint(stop);
    const std::int32_t rangeMode = ReadCountingRange(*this, jobProperty, start, stop);

    const std::string_view action = PropertyGetString(jobProperty, "Action");
    if (!action.empty() && action != "No") {
        PropertyGetActions(jobProperty, descriptor);
        if (halfWidth) {
            descriptor.countValue =
                static_cast<std::uint32_t>(EvxTrace::GetIntegerProperty(jobProperty, "At High Count Value") << 16 |
                                           (EvxTrace::GetIntegerProperty(jobProperty, "At Low Count Value") & 0xFFFF));
        } else {
            descriptor.countValue =
                static_cast<std::uint32_t>(EvxTrace::GetIntegerProperty(jobProperty, "At Count Value"));
        }
    }
    return call.Run(-1, [&](Qx::Kel::Lumen::JobMgrIF& jobManager) {
        return jobManager.CountEvent(info, &start, &stop, &descriptor, rangeMode, autoReset);
    });
}

IStringProperty* ARMJobManagerInterface::ConfigureSystemEvents(IProperty* root, std::vector<std::uint32_t>& codes,
                                                               const char**)
{
    for (std::uint32_t id = kFirstTraceEvent; id <= kLastTraceEvent; ++id) {
        IProperty* event = FindPropertyByKind(root, id);
        if (event == nullptr) {
            continue;
        }
        if (IsTicked(event) || IsListed(kPresentEvents, id)) {
            codes.push_back(id);
            continue;
        }
        if (!IsListed(kChoiceEvents, id)) {
            continue;
        }
        for (std::uint32_t choice = 0; choice < kChoiceCount; ++choice) {
            if (FindPropertyByKind(event, kFirstChoice + choice) != nullptr) {
                codes.push_back(id | choice << 16);
                break;
            }
        }
    }
    for (std::uint32_t id = kFirstFlagEvent; id <= kLastFlagEvent; ++id) {
        if (IsTicked(FindPropertyByKind(root, id))) {
            codes.push_back(id);
        }
    }
    return nullptr;
}

void ARMJobManagerInterface::PropertyGetLocationRange(IProperty* root, JobDescriptor& descriptor)
{
    if (std::string_view(PropertyGetString(root, "Location Type")) == "Range") {
        if (FindProperty(root, "Start Location") != nullptr) {
            descriptor.startAddress = descriptor.endAddress = PropertyGetLocation(root, "Start Location", 0);
        }
        if (FindProperty(root, "End Location") != nullptr) {
            descriptor.endAddress = PropertyGetLocation(root, "End Location", 0);
        }
        return;
    }
    if (FindProperty(root, "Location") != nullptr) {
        descriptor.startAddress = descriptor.endAddress = PropertyGetLocation(root, "Location", 0);
    } else if (const Held<IIntegerProperty> contextId{CastIInteger(FindProperty(root, "Context ID"))}) {
        descriptor.startAddress = descriptor.endAddress = static_cast<std::uint32_t>(contextId->GetValue());
        descriptor.locationKind = kContextIdLocation;
    }
}

void ARMJobManagerInterface::PropertyGetAccessMode(IProperty* root, JobDescriptor& descriptor)
{
    descriptor.accessMode =
        static_cast<std::uint32_t>(KindOfName(kAccessModes, PropertyGetString(root, "Access Mode")));
}

void ARMJobManagerInterface::PropertyGetSecurity(IProperty* root, JobDescriptor& descriptor)
{
    descriptor.securityState =
        static_cast<std::uint32_t>(KindOfName(kSecurityStates, PropertyGetString(root, "Security")));
}

void ARMJobManagerInterface::PropertyGetContextMatch(IProperty* root, JobDescriptor& descriptor)
{
    descriptor.matchContext = 0;
    if (!PropertyGetBoolean(root, "Match Context")) {
        return;
    }
    descriptor.matchContext = 1;
    const Held<IIntegerProperty> contextId{CastIInteger(FindProperty(root, "Context ID"))};
    if (!contextId) {
        return;
    }
    descriptor.contextId = static_cast<std::uint32_t>(contextId->GetValue());
    IProperty* matchContext = FindProperty(root, "Match Context");
    if (matchContext == nullptr) {
        return;
    }
    // The job's own comparator then takes the low bits.
    PropertyGetContextComparator(matchContext, descriptor);
    descriptor.contextComparator <<= 16;
}

void ARMJobManagerInterface::PropertyGetContextComparator(IProperty* root, JobDescriptor& descriptor)
{
    if (root == nullptr) {
        return;
    }
    for (const Held<IProperty>& child : EvxTrace::SubPropertiesOf(*root)) {
        std::int32_t kind = 0;
        if (!EvxTrace::GetPropertyId(child.get(), kind)) {
            continue;
        }
        const std::uint32_t comparator = static_cast<std::uint32_t>(kind) - kFirstComparator;
        if (comparator < kComparatorCount) {
            descriptor.contextComparator |= comparator;
            return;
        }
    }
}

}  // namespace TargetOperations
