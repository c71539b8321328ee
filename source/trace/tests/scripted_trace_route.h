// A route on the route base whose steps answer as the test's script says.
// Each step records itself in the step log ("_Enable 1", "_SaveConfiguration
// <path>", ...) and, when the script names it, fails with "<step> failed" or
// throws. Otherwise the steps leave what a route's steps leave in the record:
// _Connect code 3 "Trace Connected", _Disconnect code 10 "Trace
// Disconnected", _Disable sub-code 2 and the scripted dataAvailable,
// _Calibrate code 7 with calibrationPending cleared.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "call_log.h"
#include "trace_route_base.h"

namespace EvxTrace {
namespace RouteTesting {

using TestSoc::CallLog;

struct RouteScript {
    // Steps by name ("_Enable") that fail, that throw std::runtime_error
    // "<step> threw", and that throw something else.
    std::set<std::string> failing;
    std::set<std::string> throwing;
    std::set<std::string> throwingOther;
    // What _DataAvailable answers.
    uint64_t samples = 0;
    // What _Disable leaves in the record's dataAvailable.
    bool dataAvailableAfterDisable = false;
    // Runs inside _Initialize, with the route mutex held; it may publish a
    // record through the function it is given, as a step may.
    std::function<void(const std::function<void(const TraceStatus_t&)>& publish)> duringInitialize;
    // Changes the record in _CheckRecordingStatus.
    std::function<void(TraceStatus_t&)> checkRecordingStatus;
    // The attributes the route answers itself: name -> (value, value type).
    std::map<std::string, std::pair<std::string, int32_t>> attributes;
    // False plays a route whose destructor forgets DisconnectAll.
    bool disconnectAllOnDestruction = true;
};

class ScriptedTraceRoute_t : public TraceRouteBase_t {
public:
    ScriptedTraceRoute_t(DeviceBase_t* device, const std::string& cpuLocalName, const std::string& receiver,
                         std::shared_ptr<CallLog> steps);
    ~ScriptedTraceRoute_t() override;

    // Changes the script under the route's own lock; the status thread may
    // be reading it.
    void Edit(const std::function<void(RouteScript&)>& change);
    // Sets the target slots.
    void SetTargets(TargetBase_t* sourceTarget, TargetBase_t* sinkTarget, TargetBase_t* auxiliaryTarget,
                    TargetBase_t* pinManagerTarget, const std::vector<TargetBase_t*>& otherTargets);

    // Publishes a record while the route is not connected, so that no
    // status thread publishes beside the test; throws std::logic_error
    // when connected. Records of a connected route come from the steps
    // (the script).
    void PublishUnconnected(const TraceStatus_t& record);

    using TraceRouteBase_t::DisconnectAll;
    using TraceRouteBase_t::IsSynchronizedWithTarget;

protected:
    bool _CreateTraceProperties(TargetOperations::IProperty* property) override;
    bool _RefreshTraceProperties(TargetOperations::IProperty* property) override;
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    void _Disconnect(TraceStatus_t& record) override;
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    bool _Reset(TraceStatus_t& record, bool option, std::string& error) override;
    bool _SetConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _SaveConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                   std::string& error) override;
    void _CheckRecordingStatus(TraceStatus_t& record) override;
    bool _Calibrate(TraceStatus_t& record, std::string& error) override;
    bool _Initialize(std::string& error) override;
    uint64_t _DataAvailable() override;
    bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                            std::string& error) override;
    bool _SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    bool _GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                  std::string& error) override;

private:
    // Records the step and answers as scripted: throws, or false with
    // "<step> failed", or true.
    bool Answer(const std::string& step, const std::string& arguments, std::string& error);
    RouteScript Script() const;

    const std::shared_ptr<CallLog> steps_;
    mutable std::mutex scriptLock_;
    RouteScript script_;
};

}  // namespace RouteTesting
}  // namespace EvxTrace
