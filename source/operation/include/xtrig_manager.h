// The device's cross-trigger manager: hands out the channels of the
// cross-trigger infrastructure (CTI cells, DSP cores) to the routes that a
// feature needs, programs the infrastructure to connect the routes' trigger
// lines to the channel, and de-programs and releases them again.
//
// Features: synchronous halt of a sync group (ConfigureSyncHalt), synchronous
// run (ConfigureSyncRun, AckSyncHalt), switching a core's routes off and on
// while it steps past a breakpoint (EnableTargetRoutes), and single
// cross-triggers between components (ConfigureTrigger and its companions).
//
// The device makes the manager on first use and refreshes its channels from
// the device's targets on every request (DeviceBase_t::GetXTriggerManager).
// Configure and deconfigure operations report through their error text: the
// caller passes it empty, and it is empty after success. The manager takes
// no lock: its callers must not call it from two threads at once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xtrig_types.h"

namespace EvxTrace {

class DeviceBase_t;

// One channel of an infrastructure type. Routes connect to it; it is free
// again when the last one disconnects.
struct XTriggerChannel_t {
    // Allocation types: 0 sync halt (shared by one sync group), 1 sync run
    // (shared by all), 2 to 7 a single cross-trigger of that trigger kind
    // (shared by one trigger group), 8 free.
    static constexpr int32_t kSyncHalt = 0;
    static constexpr int32_t kSyncRun = 1;
    static constexpr int32_t kFree = 8;

    XTriggerChannel_t(int32_t type, int32_t number) : infraType(type), channelNumber(number) {}

    // A route of allocation type and owner value (-1 for none) connects. A
    // channel without connections takes them; otherwise they must match.
    bool Connect(int32_t allocationType, int32_t owner);
    // Throws std::runtime_error when nothing is connected.
    void Disconnect();

    int32_t infraType;
    int32_t channelNumber;
    bool free = true;
    int32_t syncGroup = kXTriggerUnset;
    int32_t triggerGroup = kXTriggerUnset;
    int32_t allocationType = kFree;
    int32_t connectionCount = 0;
};

// A route in use: its channel holds one connection for it.
struct XTriggerActiveRoute_t {
    int32_t allocationType;
    int32_t routeIndex;
    int32_t channelNumber;

    bool operator==(const XTriggerActiveRoute_t& other) const
    {
        return allocationType == other.allocationType && routeIndex == other.routeIndex &&
               channelNumber == other.channelNumber;
    }
};

class XTriggerManager_t {
public:
    // (infrastructure type, channel number).
    using ChannelKey = std::pair<int32_t, int32_t>;

    // Trigger kinds of ConfigureTrigger.
    static constexpr int32_t kFirstTriggerKind = 2;
    static constexpr int32_t kLastTriggerKind = 7;

    // A new manager over the device's route table and targets, or null with
    // "Failed to create XtrigManager: <reason>" when that fails.
    static XTriggerManager_t* Construct(DeviceBase_t* device, std::string& error);

    virtual ~XTriggerManager_t();

    XTriggerManager_t(const XTriggerManager_t&) = delete;
    XTriggerManager_t& operator=(const XTriggerManager_t&) = delete;

    // Takes the infrastructure from the device's targets made so far and
    // adds the channels it has not seen yet; known channels keep their state.
    void UpdateChannels();

    // The component's halt event and halt request share the channel of the
    // sync group, so that every core of the group halts with it.
    void ConfigureSyncHalt(int32_t syncGroup, XTrigger_t* component, std::string& error);
    void DeconfigureSyncHalt(int32_t syncGroup, XTrigger_t* component, std::string& error);
    // The component's run event and run request share the one sync-run
    // channel of each infrastructure type.
    void ConfigureSyncRun(XTrigger_t* component, std::string& error);
    void DeconfigureSyncRun(XTrigger_t* component, std::string& error);
    // Acknowledges every sync-halt route, of whatever component.
    bool AckSyncHalt(XTrigger_t* component, std::string& error);
    // Programs each active route of the component on (enable) or off.
    bool EnableTargetRoutes(XTrigger_t* component, bool enable, std::string& error);
    // The channels of the infrastructure types the named component's routes
    // use: all, or only the free ones.
    int CountChannels(const std::string& componentName, bool onlyFree);

    // A single cross-trigger of kind 2 to 7 between the components, on one
    // channel of a new trigger group (0 to 99), stored in group. The group
    // stays in use until DeconfigureTrigger, whatever the outcome.
    void ConfigureTrigger(std::vector<XTrigger_t*> components, int32_t triggerKind, int32_t& group,
                          std::string& error);
    void DeconfigureTrigger(int32_t group, std::string& error);
    bool AcknowledgeTrigger(XTrigger_t* component, int32_t group);
    // Programs again the channel of each active route of the trigger group
    // that starts at the component, so that a trigger that fired is armed
    // anew; false at the first route that cannot be programmed.
    bool ReapplyTrigger(XTrigger_t* component, int32_t group);
    // The state of the component's first trigger output on the channel of the
    // trigger group (or sync group); false when it cannot be read.
    bool IsTriggerOutActive(XTrigger_t* component, int32_t group, bool& active, bool bySyncGroup,
                            std::string& error);

    // State, for the device's log and the tests.
    const std::map<ChannelKey, XTriggerChannel_t>& Channels() const { return channels_; }
    const std::vector<XTriggerActiveRoute_t>& ActiveRoutes() const { return activeRoutes_; }

private:
    explicit XTriggerManager_t(DeviceBase_t* device);

    // How to find a channel for a route.
    enum class Pass { Shared, Free };
    // A route of a configure call and the record it was activated with.
    struct Claim {
        int32_t routeIndex = kXTriggerUnset;
        bool active = false;
        XTriggerActiveRoute_t record{};
    };
    enum class Programmed { Done, NoInfrastructure, Refused };

    XTriggerInfra_t* FindInfrastructure(int32_t componentId);
    bool ActivateRoute(const XTriggerActiveRoute_t& record);
    bool DeactivateRoute(const XTriggerActiveRoute_t& record);
    bool AddTriggerGroup(int32_t group);
    bool RemoveTriggerGroup(int32_t group);

    // The channel of the route's infrastructure type that the pass finds and
    // connects the route to, or null.
    XTriggerChannel_t* FindChannel(Pass pass, const XTriggerRoute_t& route, int32_t allocationType, int32_t owner);
    // Records the route on the channel it was connected to. A refusal
    // disconnects the channel again and says so in the error text.
    bool ActivateOnChannel(XTriggerChannel_t& channel, int32_t routeIndex, Claim& claim, std::string& error);
    // Links (enable) or unlinks the route's trigger line and the channel.
    Programmed Program(const XTriggerActiveRoute_t& record, bool enable, std::string& error);
    // Programs the claims in order; on failure releases them and says so.
    bool ProgramClaims(std::vector<Claim*> claims, bool stopAtMissingInfrastructure, std::string& error);
    void ReleaseClaims(const std::vector<Claim*>& claims);

    // ConfigureSyncHalt and ConfigureSyncRun: the event route (function
    // eventFunction) and the request route share the channel of the owner.
    void ConfigureSyncPair(int32_t allocationType, int32_t owner, int32_t eventFunction, int32_t requestFunction,
                           const char* notSupported, XTrigger_t* component, std::string& error);
    // DeconfigureSyncHalt and DeconfigureSyncRun; the owner is tested for
    // sync halt only.
    void DeconfigureSyncPair(int32_t allocationType, int32_t owner, int32_t eventFunction, int32_t requestFunction,
                             XTrigger_t* component, std::string& error);

    const XTriggerChannel_t* ChannelOf(const XTriggerActiveRoute_t& record) const;
    XTriggerChannel_t* ChannelOf(const XTriggerActiveRoute_t& record);
    bool StartsAt(const XTriggerActiveRoute_t& record, const XTrigger_t* component) const;

    DeviceBase_t* const device_;
    std::map<ChannelKey, XTriggerChannel_t> channels_;
    std::vector<XTriggerRoute_t> routes_;
    std::vector<XTriggerInfra_t*> infrastructure_;
    std::vector<XTriggerActiveRoute_t> activeRoutes_;
    std::vector<int32_t> triggerGroups_;
};

}  // namespace EvxTrace
