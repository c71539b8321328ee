/*
 * Plays a trace route whose steps answer from a RouteScript instead of hardware. Each step
 * override first goes through Answer, which logs the step and then throws, fails or succeeds as
 * scripted; after a success the override fills in its outputs. The test changes the script with
 * Edit while the status thread may be running a step, so both sides reach script_ under
 * scriptLock_ and the steps work on copies.
 */
#include "scripted_trace_route.h"

#include <stdexcept>

#include "property_tree_helpers.h"

namespace EvxTrace {
namespace RouteTesting {

ScriptedTraceRoute_t::ScriptedTraceRoute_t(DeviceBase_t* device, const std::string& cpuLocalName,
                                           const std::string& receiver, std::shared_ptr<CallLog> steps)
    : TraceRouteBase_t(device, cpuLocalName, receiver), steps_(std::move(steps))
{
}

ScriptedTraceRoute_t::~ScriptedTraceRoute_t()
{
    // DisconnectAll has to run in this destructor: once it ends, virtual calls no longer reach the
    // step overrides below, so the base could not run _Disable or _Disconnect through them.
    if (Script().disconnectAllOnDestruction) {
        DisconnectAll();
    }
}

void ScriptedTraceRoute_t::Edit(const std::function<void(RouteScript&)>& change)
{
    std::lock_guard<std::mutex> lock(scriptLock_);
    // Runs with scriptLock_ held, and the mutex is not recursive, so the change must not call Edit
    // or any step of the same route.
    change(script_);
}

void ScriptedTraceRoute_t::PublishUnconnected(const TraceStatus_t& record)
{
    if (IsConnected()) {
        throw std::logic_error("a connected route publishes from its steps only");
    }
    _UpdateStatus(record);
}

RouteScript ScriptedTraceRoute_t::Script() const
{
    std::lock_guard<std::mutex> lock(scriptLock_);
    // Returning a copy lets callers run the script's functions after the lock is released; a slow
    // duringInitialize therefore does not block Edit or the status thread's steps.
    return script_;
}

void ScriptedTraceRoute_t::SetTargets(TargetBase_t* sourceTarget, TargetBase_t* sinkTarget,
                                      TargetBase_t* auxiliaryTarget, TargetBase_t* pinManagerTarget,
                                      const std::vector<TargetBase_t*>& otherTargets)
{
    source = sourceTarget;
    sink = sinkTarget;
    auxiliary = auxiliaryTarget;
    pinManager = pinManagerTarget;
    modules = otherTargets;
}

bool ScriptedTraceRoute_t::Answer(const std::string& step, const std::string& arguments, std::string& error)
{
    // Logged before the script is consulted, so a step that throws or fails is still counted.
    // Without arguments no space is appended: "_Connect", but "_Enable 1".
    steps_->Record(arguments.empty() ? step : step + " " + arguments);
    // One copy serves all three checks, so an Edit in between cannot mix two scripts. A step named
    // in several sets throws the runtime_error first, then the int, and fails last.
    const RouteScript script = Script();
    if (script.throwing.count(step) != 0) {
        throw std::runtime_error(step + " threw");
    }
    if (script.throwingOther.count(step) != 0) {
        // An int is no std::exception, so it gets past handlers for that type and needs a
        // catch-all.
        throw 42;
    }
    if (script.failing.count(step) != 0) {
        error = step + " failed";
        return false;
    }
    return true;
}

bool ScriptedTraceRoute_t::_CreateTraceProperties(TargetOperations::IProperty* property)
{
    std::string error;
    // The property is added only after a successful answer; a null result from AddPropertyPath
    // also fails the step.
    return Answer("_CreateTraceProperties", "", error) &&
           AddPropertyPath(property, "", "Buffer Type", "Buffer Type", kStringKind) != nullptr;
}

bool ScriptedTraceRoute_t::_RefreshTraceProperties(TargetOperations::IProperty*)
{
    std::string error;
    return Answer("_RefreshTraceProperties", "", error);
}

bool ScriptedTraceRoute_t::_Connect(TraceStatus_t& record, std::string& error)
{
    if (!Answer("_Connect", "", error)) {
        return false;
    }
    record.code = TraceStatusCode::Connected;
    record.text = "Trace Connected";
    return true;
}

void ScriptedTraceRoute_t::_Disconnect(TraceStatus_t& record)
{
    std::string error;
    // The answer is dropped because this step cannot report failure: a scripted failure still
    // leaves the record disconnected, while a scripted throw leaves it unchanged.
    Answer("_Disconnect", "", error);
    record.code = TraceStatusCode::Disconnected;
    record.text = "Trace Disconnected";
}

bool ScriptedTraceRoute_t::_Enable(TraceStatus_t&, bool resetBuffer, std::string& error)
{
    return Answer("_Enable", resetBuffer ? "1" : "0", error);
}

bool ScriptedTraceRoute_t::_Disable(TraceStatus_t& record, std::string& error)
{
    if (!Answer("_Disable", "", error)) {
        return false;
    }
    record.subCode = 2;
    record.dataAvailable = Script().dataAvailableAfterDisable;
    return true;
}

bool ScriptedTraceRoute_t::_Reset(TraceStatus_t&, bool option, std::string& error)
{
    return Answer("_Reset", option ? "1" : "0", error);
}

bool ScriptedTraceRoute_t::_SetConfiguration(const std::string& settingsPath, std::string& error)
{
    return Answer("_SetConfiguration", settingsPath, error);
}

bool ScriptedTraceRoute_t::_SaveConfiguration(const std::string& settingsPath, std::string& error)
{
    return Answer("_SaveConfiguration", settingsPath, error);
}

bool ScriptedTraceRoute_t::_ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer,
                                     uint64_t& samplesRead, std::string& error)
{
    // Cleared before Answer, so a failed or throwing read reports no samples.
    samplesRead = 0;
    if (!Answer("_ReadData", std::to_string(firstSample) + " " + std::to_string(sampleCount), error)) {
        return false;
    }
    for (; samplesRead < sampleCount; ++samplesRead) {
        // Each sample's value is its own index: first sample 7 with count 2 gives 7 and 8.
        buffer[samplesRead] = firstSample + samplesRead;
    }
    return true;
}

void ScriptedTraceRoute_t::_CheckRecordingStatus(TraceStatus_t& record)
{
    std::string error;
    Answer("_CheckRecordingStatus", "", error);
    // The function is taken out of a script copy and runs without scriptLock_. It also runs after
    // a scripted failure, but not after a scripted throw.
    if (const auto change = Script().checkRecordingStatus) {
        change(record);
    }
}

bool ScriptedTraceRoute_t::_Calibrate(TraceStatus_t& record, std::string& error)
{
    if (!Answer("_Calibrate", "", error)) {
        return false;
    }
    record.code = TraceStatusCode::Stopped;
    record.calibrationPending = false;
    return true;
}

bool ScriptedTraceRoute_t::_Initialize(std::string& error)
{
    if (!Answer("_Initialize", "", error)) {
        return false;
    }
    if (const auto during = Script().duringInitialize) {
        during([this](const TraceStatus_t& record) { _UpdateStatus(record); });
    }
    return true;
}

uint64_t ScriptedTraceRoute_t::_DataAvailable()
{
    std::string error;
    Answer("_DataAvailable", "", error);
    // A scripted failure does not change the count; only a throw keeps it from the caller.
    return Script().samples;
}

bool ScriptedTraceRoute_t::_GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                              std::string& error)
{
    if (!Answer("_GetTraceAttribute", name, error)) {
        return false;
    }
    const RouteScript script = Script();
    const auto found = script.attributes.find(name);
    if (found == script.attributes.end()) {
        // An unknown name is refused with the error text untouched, unlike a scripted failure,
        // which sets it.
        return false;
    }
    value = found->second.first;
    valueType = found->second.second;
    return true;
}

bool ScriptedTraceRoute_t::_SetTraceAttribute(const std::string& name, const std::string& value,
                                              std::string& error)
{
    // Succeeds for names the script lists, but stores nothing: a later _GetTraceAttribute still
    // gives the scripted value.
    return Answer("_SetTraceAttribute", name + "=" + value, error) && Script().attributes.count(name) != 0;
}

bool ScriptedTraceRoute_t::_GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                                    std::string& error)
{
    if (!Answer("_GetDspStreamDecoderInfo", "", error)) {
        return false;
    }
    dataType = 4;
    dataFormat = 2;
    decoderName = "Q8xDecoder";
    return true;
}

}  // namespace RouteTesting
}  // namespace EvxTrace
