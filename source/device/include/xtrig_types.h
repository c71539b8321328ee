// What targets, the device and the cross-trigger manager share about
// cross-triggers: the unset marker, the two faces a target may carry and the
// record of the device's cross-trigger route table.
//
// A target that raises or receives cross-triggers (a core, a trace buffer
// router, a trace port) carries XTrigger_t; a target that provides channels
// (a CTI debug cell, a DSP core's global-breakpoint lines) carries
// XTriggerInfra_t. Both are numbered by the device's component table, and the
// route table says which component reaches which infrastructure component on
// which trigger line. The members are declared in slot order.
#pragma once

#include <cstdint>
#include <string>

namespace EvxTrace {

// Route indexes, channels, trigger indexes and groups that are not set. The
// infrastructure tests trigger indexes against it: of the two trigger indexes
// of XtrigInfraProgram exactly one is set.
constexpr int32_t kXTriggerUnset = static_cast<int32_t>(0xBAAADDDDu);

// A component that raises or receives cross-triggers.
class XTrigger_t {
public:
    explicit XTrigger_t(int32_t componentId) : componentId_(componentId) {}
    virtual ~XTrigger_t() = default;

    // Matched against the source of the route table's records.
    int32_t XtrigComponentId() const { return componentId_; }

private:
    int32_t componentId_;
};

// A component that provides cross-trigger channels.
class XTriggerInfra_t {
public:
    XTriggerInfra_t(int32_t componentId, const std::string& name) : componentId_(componentId), name_(name) {}
    virtual ~XTriggerInfra_t() = default;

    // 1 for a CTI debug cell, 2 for a DSP core.
    virtual int32_t GetXtrigInfraType() = 0;
    // Opens the component's driver; repeated calls count connections.
    virtual bool XtrigInfraConnect(std::string& error) = 0;
    virtual int32_t GetXtrigInfraNumChannels(std::string& error) = 0;
    // Connects on demand, then links (enable) or unlinks the trigger line to
    // the channel. Exactly one of the two indexes is set, the other holds
    // kXTriggerUnset.
    virtual bool XtrigInfraProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut,
                                   std::string& error) = 0;
    // Clears a fired output trigger.
    virtual bool XtrigAck(int32_t channel, int32_t triggerIndex, std::string& error) = 0;
    // Drops one connection, closing the driver at zero.
    virtual void XtrigInfraDisconnect() = 0;
    // Reads the component's registers into the log.
    virtual bool XtrigInfraReadRegisters() = 0;
    // State queries: true when the state could be read into active.
    virtual bool XtrigInfraIsTrigInActive(int32_t index, bool& active) = 0;
    virtual bool XtrigInfraIsTrigOutActive(int32_t index, bool& active) = 0;
    virtual bool XtrigInfraIsChannelInActive(int32_t index, bool& active) = 0;
    virtual bool XtrigInfraIsChannelOutActive(int32_t index, bool& active) = 0;

    // Matched against the infrastructure component of the route table's records.
    int32_t XtrigInfraComponentId() const { return componentId_; }
    const std::string& XtrigInfraName() const { return name_; }

private:
    int32_t componentId_;
    std::string name_;
};

// One record of the device's cross-trigger route table, named by its index
// in the table.
struct XTriggerRoute_t {
    // 0: an event of the source enters the infrastructure on a trigger
    // input; 1: the channel leaves on a trigger output to act on the source.
    int32_t direction;
    // What the trigger line means (0 halted, 1 running, 3 to 6 an Arm trace
    // unit's external outputs, 14 halt request, 15 run request, 17 trace
    // buffer router trigger, 19 trace port trigger, ...).
    int32_t function;
    // The XTrigger_t component id.
    int32_t source;
    // As GetXtrigInfraType.
    int32_t infraType;
    // The XTriggerInfra_t component id.
    int32_t infraComponent;
    // The trigger input or output on the infrastructure component.
    int32_t triggerIndex;
    // Not used by the manager.
    int32_t spare;
};

}  // namespace EvxTrace
