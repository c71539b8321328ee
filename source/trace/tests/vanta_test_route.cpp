/*
 * Stands in for a hardware route with answers taken from an editable script. Operations that would
 * act on the port go through Answer, which logs the call and then succeeds or fails as the script
 * says, while plain queries read the script and leave no log line. Script and width are guarded by
 * one mutex because the plug-in's thread may call while a test edits. That mutex is not recursive,
 * so no method may hold it while calling Script or Answer.
 */
#include "vanta_test_route.h"

#include <stdexcept>

namespace EvxTrace {
namespace VantaTesting {

VantaTestRoute_t::VantaTestRoute_t(DeviceBase_t* device, const std::string& cpuLocalName,
                                   std::shared_ptr<CallLog> calls)
    : TraceRouteVanta_t(device, cpuLocalName), calls_(std::move(calls))
{
}

VantaTestRoute_t::~VantaTestRoute_t()
{
    // This has to happen while the object is whole. After this body the script and the log are
    // destroyed, and virtual calls from the base class no longer reach the overrides here.
    DisconnectAll();
}

// The change runs under the lock, so other threads see all of it or nothing. It must not call Edit
// or Script on the same route, which would wait for itself.
void VantaTestRoute_t::Edit(const std::function<void(VantaRouteScript&)>& change)
{
    const std::lock_guard<std::mutex> hold(scriptLock_);
    change(script_);
}

// Callers get a copy and can read several fields that belong together without holding the lock.
VantaRouteScript VantaTestRoute_t::Script()
{
    const std::lock_guard<std::mutex> hold(scriptLock_);
    return script_;
}

// Starts from the current status, so that fields other than the code and the sub-code keep their
// values.
void VantaTestRoute_t::PublishSubCode(int32_t subCode)
{
    TraceStatus_t record;
    GetStatus(record);
    // The status thread publishes only while recording or reading.
    if (record.code == TraceStatusCode::Recording || record.code == TraceStatusCode::Reading) {
        throw std::logic_error("a recording route publishes from its steps only");
    }
    record.code = TraceStatusCode::Stopped;
    record.subCode = subCode;
    _UpdateStatus(record);
}

bool VantaTestRoute_t::Answer(const std::string& operation, const std::string& arguments, std::string& error)
{
    // Recorded before the script is asked, so failed calls are counted too. SetTestMode with 1 and
    // 2 on Core_0 gives "SetTestMode Core_0 1 2", and without arguments there is no trailing
    // space, as in "EnablePort Core_0".
    calls_->Record(operation + " " + cpuName + (arguments.empty() ? "" : " " + arguments));
    // Failures go by the name of the operation alone, whatever its arguments. On success the error
    // text is left untouched.
    if (Script().failing.count(operation) != 0) {
        error = operation + " failed";
        return false;
    }
    return true;
}

std::string VantaTestRoute_t::GetOutputName()
{
    return Script().outputName;
}

bool VantaTestRoute_t::FlushBuffer()
{
    // The caller of this operation gets only the result, so the text of a scripted failure ends
    // here.
    std::string error;
    return Answer("FlushBuffer", "", error);
}

int32_t VantaTestRoute_t::StopTraceSource(std::string& error)
{
    return Answer("StopTraceSource", "", error) ? 1 : 0;
}

bool VantaTestRoute_t::SetFunctionMode(int32_t mode, std::string& error)
{
    return Answer("SetFunctionMode", std::to_string(mode), error);
}

bool VantaTestRoute_t::SetTestMode(int32_t mode, int32_t pattern, std::string& error)
{
    return Answer("SetTestMode", std::to_string(mode) + " " + std::to_string(pattern), error);
}

bool VantaTestRoute_t::DisablePort(std::string& error)
{
    return Answer("DisablePort", "", error);
}

bool VantaTestRoute_t::DisablePins(std::string& error)
{
    return Answer("DisablePins", "", error);
}

bool VantaTestRoute_t::ResetTraceStatus(uint32_t mask, std::string& error)
{
    return Answer("ResetTraceStatus", std::to_string(mask), error);
}

bool VantaTestRoute_t::EnablePort(std::string& error)
{
    return Answer("EnablePort", "", error);
}

bool VantaTestRoute_t::EnablePins(std::string& error)
{
    return Answer("EnablePins", "", error);
}

uint32_t VantaTestRoute_t::GetNumberOfClockSteps()
{
    return static_cast<uint32_t>(Script().divideFactors.size());
}

bool VantaTestRoute_t::GetDivideFactor(uint32_t step, float* divideFactor, std::string& error)
{
    // One copy serves the range check and the read, so an edit in between cannot shorten the list.
    // With two factors the steps 0 and 1 are valid and step 2 fails; on failure the output is not
    // written.
    const VantaRouteScript script = Script();
    if (divideFactor == nullptr || step >= script.divideFactors.size() || script.unreadableSteps.count(step) != 0) {
        error = "Step " + std::to_string(step) + " unreadable";
        return false;
    }
    *divideFactor = script.divideFactors[step];
    return true;
}

bool VantaTestRoute_t::SetClockStep(uint32_t step, std::string& error)
{
    return Answer("SetClockStep", std::to_string(step), error);
}

bool VantaTestRoute_t::AllocatePin(uint32_t pin, uint32_t usage, uint32_t dataIndex, std::string& error)
{
    return Answer("AllocatePin", std::to_string(pin) + " " + std::to_string(usage) + " " + std::to_string(dataIndex),
                  error);
}

bool VantaTestRoute_t::ReleasePins(std::string& error)
{
    // Fails regardless of the script and is not logged.
    error = "Not implemented";
    return false;
}

bool VantaTestRoute_t::SetTriggerCount(uint32_t count, std::string& error)
{
    return Answer("SetTriggerCount", std::to_string(count), error);
}

std::vector<uint32_t> VantaTestRoute_t::GetTracePins()
{
    return Script().tracePins;
}

bool VantaTestRoute_t::SetTraceDataOutputWidth(uint64_t width, std::string& error)
{
    if (!Answer("SetTraceDataOutputWidth", std::to_string(width), error)) {
        return false;
    }
    // The lock is taken only after Answer has returned, since Answer locks the same mutex to read
    // the script. A scripted failure leaves the earlier width in place.
    const std::lock_guard<std::mutex> hold(scriptLock_);
    width_ = width;
    return true;
}

bool VantaTestRoute_t::GetPortWidth(uint64_t& width, std::string& error)
{
    // Gives back the width last set with success. When the script makes this fail, the caller's
    // variable is left as it was.
    if (!Answer("GetPortWidth", "", error)) {
        return false;
    }
    const std::lock_guard<std::mutex> hold(scriptLock_);
    width = width_;
    return true;
}

std::vector<int32_t> VantaTestRoute_t::GetClockAndDataPins()
{
    return Script().clockAndDataPins;
}

std::string VantaTestRoute_t::GetTransmitterType(std::string& version)
{
    version = "1.0";
    return "tpiu";
}

bool VantaTestRoute_t::_ReadData(uint64_t, uint64_t, uint64_t*, uint64_t& samplesRead, std::string&)
{
    // An empty read counts as a success, and the buffer is not touched.
    samplesRead = 0;
    return true;
}

bool VantaTestRoute_t::_GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                                std::string& error)
{
    const VantaRouteScript script = Script();
    // The switch in the script decides whether the route has a decoder at all. Without one, none
    // of the three outputs is written.
    if (!script.decoderInfo) {
        error = "No decoder";
        return false;
    }
    dataType = script.dataType;
    dataFormat = script.dataFormat;
    decoderName = "TestDecoder";
    return true;
}

}  // namespace VantaTesting
}  // namespace EvxTrace
