#include "xtrig_manager.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "device_base.h"
#include "operation_side.h"
#include "platform_log.h"
#include "target_base.h"

namespace EvxTrace {

namespace {

// The CTI channel that the third-generation SoC keeps for its Arm cluster.
const XTriggerManager_t::ChannelKey kReservedCtiChannel{1, 3};
constexpr int32_t kGroupCount = 100;
// Sync-run routes share their channel without an owner.
constexpr int32_t kNoOwner = -1;

// Function numbers of the route table.
constexpr int32_t kHalted = 0;
constexpr int32_t kRunning = 1;
constexpr int32_t kHaltRequest = 14;
constexpr int32_t kRunRequest = 15;

// The two trigger lines each trigger kind connects.
const struct {
    int32_t kind;
    int32_t eventFunction;
    int32_t actionFunction;
} kTriggerKinds[] = {
    {2, kHalted, 17},  // a trace buffer router's trigger input
    {3, kHalted, 19},  // the trace port's trigger input
    {4, 3, kHaltRequest},
    {5, 4, kHaltRequest},
    {6, 5, kHaltRequest},
    {7, 6, kHaltRequest},
};

// Route indexes print unsigned, so that the unset marker reads 3131760093.
std::string RouteText(int32_t routeIndex)
{
    return std::to_string(static_cast<uint32_t>(routeIndex));
}

bool OwnerMatches(const XTriggerChannel_t& channel, int32_t allocationType, int32_t owner)
{
    switch (allocationType) {
    case XTriggerChannel_t::kSyncHalt:
        return channel.allocationType == XTriggerChannel_t::kSyncHalt && channel.syncGroup == owner;
    case XTriggerChannel_t::kSyncRun:
        return channel.allocationType == XTriggerChannel_t::kSyncRun;
    default:
        return channel.triggerGroup == owner;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Channels

bool XTriggerChannel_t::Connect(int32_t type, int32_t owner)
{
    if (connectionCount == 0) {
        free = false;
        allocationType = type;
        if (owner != kNoOwner) {
            (type == kSyncHalt ? syncGroup : triggerGroup) = owner;
        }
    } else {
        const bool shared = type == allocationType &&
                            ((type == kSyncHalt && owner == syncGroup) || type == kSyncRun ||
                             (type > kSyncRun && owner == triggerGroup));
        if (!shared) {
            return false;
        }
    }
    ++connectionCount;
    return true;
}

void XTriggerChannel_t::Disconnect()
{
    if (connectionCount == 0) {
        throw std::runtime_error("Attempting to remove non-existant connection to cross-triggering channel.");
    }
    if (--connectionCount == 0) {
        free = true;
        syncGroup = kXTriggerUnset;
        triggerGroup = kXTriggerUnset;
        allocationType = kFree;
    }
}

// ---------------------------------------------------------------------------
// Life

XTriggerManager_t* XTriggerManager_t::Construct(DeviceBase_t* device, std::string& error)
{
    try {
        return new XTriggerManager_t(device);
    } catch (const std::runtime_error& failure) {
        error = std::string("Failed to create XtrigManager: ") + failure.what();
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::XTriggerManager_t::Construct", "%s", error.c_str());
        return nullptr;
    }
}

XTriggerManager_t::XTriggerManager_t(DeviceBase_t* device) : device_(device)
{
    device_->GetXTriggerRoutes(routes_);
    UpdateChannels();
}

XTriggerManager_t::~XTriggerManager_t() = default;

XTriggerManager_t* CreateXTriggerManager(DeviceBase_t* device, std::string& error)
{
    return XTriggerManager_t::Construct(device, error);
}

void UpdateXTriggerChannels(XTriggerManager_t& manager)
{
    manager.UpdateChannels();
}

void XTriggerManagerDeleter::operator()(XTriggerManager_t* manager) const
{
    delete manager;
}

void XTriggerManager_t::UpdateChannels()
{
    static constexpr const char* kFunction = "EvxTrace::XTriggerManager_t::UpdateChannels";
    PLATFORM_LOG_ENTRY(kFunction);
    const std::vector<TargetBase_t*> targets = device_->GetTargets();
    infrastructure_.clear();
    // Channels are shared by every component of a type: the first one
    // counts them.
    std::vector<ChannelKey> typeCounts;
    for (TargetBase_t* target : targets) {
        auto* infra = dynamic_cast<XTriggerInfra_t*>(target);
        if (infra == nullptr) {
            continue;
        }
        infrastructure_.push_back(infra);
        const int32_t type = infra->GetXtrigInfraType();
        const bool counted = std::any_of(typeCounts.begin(), typeCounts.end(),
                                         [&](const ChannelKey& typeCount) { return typeCount.first == type; });
        if (!counted) {
            std::string ignored;
            typeCounts.emplace_back(type, infra->GetXtrigInfraNumChannels(ignored));
        }
    }
    int added = 0;
    for (const auto& [type, count] : typeCounts) {
        for (int32_t number = 0; number < count; ++number) {
            if (channels_.emplace(ChannelKey(type, number), XTriggerChannel_t(type, number)).second) {
                ++added;
            }
        }
    }
    if (device_->IsCtiChannel3Reserved()) {
        const auto reserved = channels_.find(kReservedCtiChannel);
        if (reserved != channels_.end()) {
            reserved->second.free = false;
            reserved->second.syncGroup = kXTriggerUnset;
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%d unique channels added.", added);
}

// ---------------------------------------------------------------------------
// Internal steps

XTriggerInfra_t* XTriggerManager_t::FindInfrastructure(int32_t componentId)
{
    const auto found = std::find_if(infrastructure_.begin(), infrastructure_.end(), [&](XTriggerInfra_t* infra) {
        return infra->XtrigInfraComponentId() == componentId;
    });
    return found != infrastructure_.end() ? *found : nullptr;
}

bool XTriggerManager_t::ActivateRoute(const XTriggerActiveRoute_t& record)
{
    if (std::find(activeRoutes_.begin(), activeRoutes_.end(), record) != activeRoutes_.end()) {
        return false;
    }
    activeRoutes_.push_back(record);
    return true;
}

bool XTriggerManager_t::DeactivateRoute(const XTriggerActiveRoute_t& record)
{
    for (auto active = activeRoutes_.begin(); active != activeRoutes_.end(); ++active) {
        XTriggerChannel_t* channel = *active == record ? ChannelOf(*active) : nullptr;
        if (channel != nullptr) {
            channel->Disconnect();
            activeRoutes_.erase(active);
            return true;
        }
    }
    return false;
}

bool XTriggerManager_t::AddTriggerGroup(int32_t group)
{
    if (std::find(triggerGroups_.begin(), triggerGroups_.end(), group) != triggerGroups_.end()) {
        return false;
    }
    triggerGroups_.push_back(group);
    return true;
}

bool XTriggerManager_t::RemoveTriggerGroup(int32_t group)
{
    const auto found = std::find(triggerGroups_.begin(), triggerGroups_.end(), group);
    if (found == triggerGroups_.end()) {
        return false;
    }
    triggerGroups_.erase(found);
    return true;
}

const XTriggerChannel_t* XTriggerManager_t::ChannelOf(const XTriggerActiveRoute_t& record) const
{
    const auto found = channels_.find(ChannelKey(routes_[record.routeIndex].infraType, record.channelNumber));
    return found != channels_.end() ? &found->second : nullptr;
}

XTriggerChannel_t* XTriggerManager_t::ChannelOf(const XTriggerActiveRoute_t& record)
{
    return const_cast<XTriggerChannel_t*>(static_cast<const XTriggerManager_t*>(this)->ChannelOf(record));
}

bool XTriggerManager_t::StartsAt(const XTriggerActiveRoute_t& record, const XTrigger_t* component) const
{
    return component != nullptr && routes_[record.routeIndex].source == component->XtrigComponentId();
}

XTriggerChannel_t* XTriggerManager_t::FindChannel(Pass pass, const XTriggerRoute_t& route, int32_t allocationType,
                                                   int32_t owner)
{
    for (auto& [key, channel] : channels_) {
        if (key.first != route.infraType) {
            continue;
        }
        const bool candidate = pass == Pass::Free ? channel.free
                                                  : !channel.free && OwnerMatches(channel, allocationType, owner);
        if (candidate && channel.Connect(allocationType, owner)) {
            return &channel;
        }
    }
    return nullptr;
}

bool XTriggerManager_t::ActivateOnChannel(XTriggerChannel_t& channel, int32_t routeIndex, Claim& claim,
                                          std::string& error)
{
    const XTriggerActiveRoute_t record{channel.allocationType, routeIndex, channel.channelNumber};
    if (!ActivateRoute(record)) {
        // The route holds the channel already: the connection just made
        // would never be released.
        channel.Disconnect();
        error = "Unable to activate route (channel_index = " + std::to_string(record.channelNumber) +
                ";ch_alloc_type = " + std::to_string(record.allocationType) +
                "route_index = " + std::to_string(routeIndex);
        return false;
    }
    claim.active = true;
    claim.record = record;
    return true;
}

XTriggerManager_t::Programmed XTriggerManager_t::Program(const XTriggerActiveRoute_t& record, bool enable,
                                                         std::string& error)
{
    const XTriggerRoute_t& route = routes_[record.routeIndex];
    XTriggerInfra_t* infra = FindInfrastructure(route.infraComponent);
    if (infra == nullptr) {
        return Programmed::NoInfrastructure;
    }
    const bool entersInfrastructure = route.direction == 0;
    const int32_t triggerIn = entersInfrastructure ? route.triggerIndex : kXTriggerUnset;
    const int32_t triggerOut = entersInfrastructure ? kXTriggerUnset : route.triggerIndex;
    if (!infra->XtrigInfraProgram(enable, record.channelNumber, triggerIn, triggerOut, error)) {
        error.insert(0, infra->XtrigInfraName() + ": ");
        return Programmed::Refused;
    }
    return Programmed::Done;
}

bool XTriggerManager_t::ProgramClaims(std::vector<Claim*> claims, bool stopAtMissingInfrastructure,
                                      std::string& error)
{
    bool failed = false;
    std::vector<const Claim*> linked;
    for (const Claim* claim : claims) {
        const Programmed programmed = Program(claim->record, true, error);
        if (programmed == Programmed::Done) {
            linked.push_back(claim);
            continue;
        }
        failed = true;
        if (programmed == Programmed::Refused || stopAtMissingInfrastructure) {
            break;
        }
    }
    if (failed) {
        // A line left linked to a released channel would fire into whatever
        // takes the channel next.
        for (const Claim* claim : linked) {
            std::string ignored;
            Program(claim->record, false, ignored);
        }
        ReleaseClaims(claims);
        error.insert(0, "Route programming failed: ");
    }
    return !failed;
}

void XTriggerManager_t::ReleaseClaims(const std::vector<Claim*>& claims)
{
    for (Claim* claim : claims) {
        if (claim->active) {
            DeactivateRoute(claim->record);
            claim->active = false;
        }
    }
}

// ---------------------------------------------------------------------------
// Sync halt and sync run

void XTriggerManager_t::ConfigureSyncHalt(int32_t syncGroup, XTrigger_t* component, std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::XTriggerManager_t::ConfigureSyncHalt");
    ConfigureSyncPair(XTriggerChannel_t::kSyncHalt, syncGroup, kHalted, kHaltRequest, "Global breakpoint not supported",
                      component, error);
}

void XTriggerManager_t::ConfigureSyncRun(XTrigger_t* component, std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::XTriggerManager_t::ConfigureSyncRun");
    ConfigureSyncPair(XTriggerChannel_t::kSyncRun, kNoOwner, kRunning, kRunRequest, "Sync run not supported",
                      component, error);
}

void XTriggerManager_t::ConfigureSyncPair(int32_t allocationType, int32_t owner, int32_t eventFunction,
                                          int32_t requestFunction, const char* notSupported, XTrigger_t* component,
                                          std::string& error)
{
    Claim event;
    Claim request;
    auto* target = dynamic_cast<TargetBase_t*>(component);
    for (std::size_t index = 0; target != nullptr && index < routes_.size(); ++index) {
        if (event.active && request.active) {
            break;
        }
        const XTriggerRoute_t& route = routes_[index];
        if (route.source != component->XtrigComponentId() ||
            (route.function != eventFunction && route.function != requestFunction)) {
            continue;
        }
        XTriggerChannel_t* channel = FindChannel(Pass::Shared, route, allocationType, owner);
        if (channel == nullptr) {
            channel = FindChannel(Pass::Free, route, allocationType, owner);
        }
        Claim claim;
        if (channel != nullptr && ActivateOnChannel(*channel, static_cast<int32_t>(index), claim, error)) {
            claim.routeIndex = static_cast<int32_t>(index);
            (route.function == eventFunction ? event : request) = claim;
        }
    }

    if (!event.active && !request.active) {
        error = std::string(notSupported) +
                (target != nullptr ? " for " + target->Name() + "." : std::string(" for current configuration."));
    } else if (!event.active || !request.active) {
        error = "Insufficient resources to configure channel (index " + std::to_string(eventFunction) + " = " +
                RouteText(event.routeIndex) + ";index " + std::to_string(requestFunction) + " = " +
                RouteText(request.routeIndex) + ";)";
    }
    if (error.empty()) {
        ProgramClaims({&event, &request}, true, error);
    }
}

void XTriggerManager_t::DeconfigureSyncHalt(int32_t syncGroup, XTrigger_t* component, std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::XTriggerManager_t::DeconfigureSyncHalt");
    DeconfigureSyncPair(XTriggerChannel_t::kSyncHalt, syncGroup, kHalted, kHaltRequest, component, error);
}

void XTriggerManager_t::DeconfigureSyncRun(XTrigger_t* component, std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::XTriggerManager_t::DeconfigureSyncRun");
    DeconfigureSyncPair(XTriggerChannel_t::kSyncRun, kNoOwner, kRunning, kRunRequest, component, error);
}

void XTriggerManager_t::DeconfigureSyncPair(int32_t allocationType, int32_t owner, int32_t eventFunction,
                                            int32_t requestFunction, XTrigger_t* component, std::string& error)
{
    if (dynamic_cast<TargetBase_t*>(component) == nullptr) {
        return;
    }
    std::vector<XTriggerActiveRoute_t> collected;
    for (const XTriggerActiveRoute_t& record : activeRoutes_) {
        const int32_t function = routes_[record.routeIndex].function;
        if (!StartsAt(record, component) || (function != eventFunction && function != requestFunction)) {
            continue;
        }
        const XTriggerChannel_t* channel = ChannelOf(record);
        const bool owned = channel == nullptr ||
                           (channel->allocationType == allocationType &&
                            (allocationType != XTriggerChannel_t::kSyncHalt || channel->syncGroup == owner));
        if (owned) {
            collected.push_back(record);
        }
    }
    if (collected.empty()) {
        if (allocationType == XTriggerChannel_t::kSyncHalt) {
            error = "Unable to find active routes to deconfigure.";
        }
        return;
    }
    for (const XTriggerActiveRoute_t& record : collected) {
        // The routes go even when the hardware write fails.
        std::string ignored;
        if (Program(record, false, ignored) == Programmed::NoInfrastructure) {
            error = "Unable to deprogram hardware (infrastructue not found).";
        }
        if (!DeactivateRoute(record)) {
            error = "Failed to deactive route.";
        }
    }
}

bool XTriggerManager_t::AckSyncHalt(XTrigger_t*, std::string& error)
{
    for (const XTriggerActiveRoute_t& record : activeRoutes_) {
        if (record.allocationType != XTriggerChannel_t::kSyncHalt) {
            continue;
        }
        const XTriggerRoute_t& route = routes_[record.routeIndex];
        XTriggerInfra_t* infra = FindInfrastructure(route.infraComponent);
        if (infra == nullptr || !infra->XtrigAck(record.channelNumber, route.triggerIndex, error)) {
            return false;
        }
    }
    return true;
}

bool XTriggerManager_t::EnableTargetRoutes(XTrigger_t* component, bool enable, std::string& error)
{
    if (component == nullptr) {
        return false;
    }
    for (const XTriggerActiveRoute_t& record : activeRoutes_) {
        if (!StartsAt(record, component)) {
            continue;
        }
        std::string ignored;
        if (Program(record, enable, ignored) == Programmed::NoInfrastructure) {
            error = "Unable to disable crosstrigger (route index = " + std::to_string(record.routeIndex) + ").";
            return false;
        }
    }
    return true;
}

int XTriggerManager_t::CountChannels(const std::string& componentName, bool onlyFree)
{
    std::string ignored;
    auto* component = dynamic_cast<XTrigger_t*>(device_->GetTarget(componentName, ignored));
    if (component == nullptr) {
        return 0;
    }
    std::set<int32_t> types;
    for (const XTriggerRoute_t& route : routes_) {
        if (route.source == component->XtrigComponentId()) {
            types.insert(route.infraType);
        }
    }
    return static_cast<int>(std::count_if(channels_.begin(), channels_.end(), [&](const auto& entry) {
        return types.count(entry.first.first) != 0 && (!onlyFree || entry.second.free);
    }));
}

// ---------------------------------------------------------------------------
// Single cross-triggers

void XTriggerManager_t::ConfigureTrigger(std::vector<XTrigger_t*> components, int32_t triggerKind, int32_t& group,
                                         std::string& error)
{
    const auto kind = std::find_if(std::begin(kTriggerKinds), std::end(kTriggerKinds),
                                   [&](const auto& row) { return row.kind == triggerKind; });
    if (kind == std::end(kTriggerKinds)) {
        error = "Only single channel configuration for non-SMP function is supported.";
        return;
    }
    int32_t assigned = 0;
    while (assigned < kGroupCount && !AddTriggerGroup(assigned)) {
        ++assigned;
    }
    if (assigned == kGroupCount) {
        error = "Unable to assign trigger group.";
        return;
    }
    group = assigned;

    struct Entry {
        int32_t function;
        Claim claim;
    } entries[] = {{kind->eventFunction, {}}, {kind->actionFunction, {}}};
    // The first end takes a free channel, the other joins it.
    bool channelTaken = false;
    bool refused = false;
    for (std::size_t index = 0; index < routes_.size() && !refused; ++index) {
        const XTriggerRoute_t& route = routes_[index];
        bool routeTaken = false;
        for (auto component = components.begin(); component != components.end() && !routeTaken; ++component) {
            if (*component == nullptr || (*component)->XtrigComponentId() != route.source) {
                continue;
            }
            for (Entry& entry : entries) {
                if (entry.function != route.function || entry.claim.routeIndex != kXTriggerUnset) {
                    continue;
                }
                XTriggerChannel_t* channel =
                    FindChannel(channelTaken ? Pass::Shared : Pass::Free, route, triggerKind, assigned);
                if (channel == nullptr) {
                    continue;
                }
                entry.claim.routeIndex = static_cast<int32_t>(index);
                if (ActivateOnChannel(*channel, entry.claim.routeIndex, entry.claim, error)) {
                    channelTaken = true;
                } else {
                    refused = true;
                }
                routeTaken = true;
                break;
            }
        }
    }

    std::vector<Claim*> claims = {&entries[0].claim, &entries[1].claim};
    const bool routed = std::all_of(claims.begin(), claims.end(),
                                    [](const Claim* claim) { return claim->routeIndex != kXTriggerUnset; });
    if (routed && !refused) {
        ProgramClaims(claims, false, error);
        return;
    }
    error = "Unable to configure cross-triggering channel (";
    for (const Claim* claim : claims) {
        error += "index  = " + RouteText(claim->routeIndex) + ";";
    }
    error += ").";
    ReleaseClaims(claims);
}

void XTriggerManager_t::DeconfigureTrigger(int32_t group, std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::XTriggerManager_t::DeconfigureTrigger");
    std::vector<XTriggerActiveRoute_t> collected;
    for (const XTriggerActiveRoute_t& record : activeRoutes_) {
        const XTriggerChannel_t* channel = ChannelOf(record);
        if (channel == nullptr || channel->triggerGroup != group) {
            continue;
        }
        std::string ignored;
        if (Program(record, false, ignored) == Programmed::NoInfrastructure) {
            error = "Unable to deprogram hardware (infrastructue not found).";
        }
        collected.push_back(record);
    }
    for (const XTriggerActiveRoute_t& record : collected) {
        if (!DeactivateRoute(record)) {
            error = "Failed to deactive route.";
        }
    }
    if (!RemoveTriggerGroup(group)) {
        error = "Failed to deactivate trigger group.";
    }
}

bool XTriggerManager_t::AcknowledgeTrigger(XTrigger_t* component, int32_t group)
{
    for (const XTriggerActiveRoute_t& record : activeRoutes_) {
        const XTriggerChannel_t* channel = ChannelOf(record);
        if (channel == nullptr || channel->triggerGroup != group || !StartsAt(record, component)) {
            continue;
        }
        const XTriggerRoute_t& route = routes_[record.routeIndex];
        XTriggerInfra_t* infra = FindInfrastructure(route.infraComponent);
        std::string ignored;
        if (infra == nullptr || !infra->XtrigAck(record.channelNumber, route.triggerIndex, ignored)) {
            return false;
        }
    }
    return true;
}

bool XTriggerManager_t::ReapplyTrigger(XTrigger_t* component, int32_t group)
{
    for (const XTriggerActiveRoute_t& record : activeRoutes_) {
        const XTriggerChannel_t* channel = ChannelOf(record);
        if (channel == nullptr || channel->triggerGroup != group || !StartsAt(record, component)) {
            continue;
        }
        std::string ignored;
        if (Program(record, true, ignored) != Programmed::Done) {
            return false;
        }
    }
    return true;
}

bool XTriggerManager_t::IsTriggerOutActive(XTrigger_t* component, int32_t group, bool& active, bool bySyncGroup,
                                           std::string& error)
{
    for (const XTriggerActiveRoute_t& record : activeRoutes_) {
        const XTriggerChannel_t* channel = ChannelOf(record);
        const XTriggerRoute_t& route = routes_[record.routeIndex];
        if (channel == nullptr || (bySyncGroup ? channel->syncGroup : channel->triggerGroup) != group ||
            !StartsAt(record, component) || route.direction != 1) {
            continue;
        }
        XTriggerInfra_t* infra = FindInfrastructure(route.infraComponent);
        if (infra == nullptr) {
            error = "Unable to check trigger out status (index = " + std::to_string(route.triggerIndex) + ").";
            return false;
        }
        return infra->XtrigInfraIsTrigOutActive(route.triggerIndex, active);
    }
    return false;
}

}  // namespace EvxTrace
