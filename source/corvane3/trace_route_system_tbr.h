// What the routes of system trace into the on-chip trace buffer router
// share beyond every router route: a system-trace source (a trace
// aggregator or the STM) feeding the router through the ATB replicator,
// with the global timestamp counter's time stamps, each cell found by its
// type on the source's path; the flush trigger from the component the
// source's job names; no settings file; a reset that only rewinds; the
// refresh, attribute writes and decoder of the router and the source. A
// route finds its cells in its constructor and fills in its own steps.
#pragma once

#include <cstdint>
#include <string>

#include "route_construction.h"
#include "route_undo_list.h"
#include "trace_route_tbr.h"

namespace EvxTrace {

class TraceConfig_t;
class TraceSource_t;

namespace Corvane3 {

class Corvane3Device_t;
class TargetAtbRep_t;
class TargetGtc_t;

class TraceRouteSystemTbr_t : public TraceRouteTbr_t {
protected:
    // Throws std::runtime_error "NULL device" without a device.
    TraceRouteSystemTbr_t(Corvane3Device_t* device, const std::string& cpuName, const TbrStopTexts_t& stopTexts);

    // The router's only.
    bool _RefreshTraceProperties(TargetOperations::IProperty* property) override;
    // Rewinds the router's pointers whatever the option.
    bool _Reset(TraceStatus_t& record, bool option, std::string& error) override;
    // The route keeps no settings of its own.
    bool _SetConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _SaveConfiguration(const std::string& settingsPath, std::string& error) override;
    // The router's, then the source's.
    bool _SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    // The source's decoder, format 2.
    bool _GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                  std::string& error) override;

    // The target of the type on the route's CPU's path (the device's
    // GetConnectedTarget) as its class. Throws std::runtime_error with the
    // device's text when there is none, with wrongClass when it is of
    // another class.
    template <typename Target>
    Target* ConnectedTarget(int32_t targetType, const char* wrongClass)
    {
        std::string error;
        TargetBase_t* target = FindConnectedTarget(targetType, error);
        return RequireTarget<Target>(target, error, wrongClass);
    }
    // The system-trace source, also the base's source; set once by the
    // constructor.
    template <typename Source>
    void SetSystemSource(Source* systemSource)
    {
        source = systemSource;
        sourceTrace_ = systemSource;
        sourceConfig_ = systemSource;
    }
    // The last steps of a connection: the flush trigger from the component
    // the source's job names (none for "none", for a name the device cannot
    // give and for a component without a cross-trigger face), then the
    // router. False with the manager's or the router's text; the undo list
    // gets what removes the trigger.
    bool ConnectFlushTriggerAndRouter(const std::string& flushSourceName, RouteUndoList_t& undo,
                                      std::string& error);
    // Logs "Disconnecting trace for <name>" under the function, at the
    // platform level, and disconnects the cell.
    static void DisconnectCell(const char* function, TargetBase_t& cell);
    // The last steps of a disconnection: logs "Releasing ATID <atid>", gives
    // the id back, disconnects the router and removes the flush trigger.
    void ReleaseRouter(const char* function, uint32_t atid);

    TargetGtc_t* gtc_ = nullptr;
    TargetAtbRep_t* replicator_ = nullptr;

private:
    TargetBase_t* FindConnectedTarget(int32_t targetType, std::string& error);

    TraceSource_t* sourceTrace_ = nullptr;
    TraceConfig_t* sourceConfig_ = nullptr;
};

}  // namespace Corvane3
}  // namespace EvxTrace
