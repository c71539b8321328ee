// The transmitter face of a connection: what the receiver plug-in asks of the
// trace port, carried out on the route of the connection's first channel (or
// of every channel, for the port's start, shut-down and status reset).
//
// These run on the plug-in's threads, also while a channel operation holds
// the receiver lock and waits for the plug-in: they take only the
// channel-table lock, only to copy, and call the routes outside it.
#include <string>

#include "trace_route_vanta.h"
#include "trace_vanta_connection.h"
#include "vanta_receiver_log.h"

namespace EvxTrace {
namespace Trace {

namespace {

using Qx::Kel::Trace::_eDRMMappingType;
using Qx::Kel::Trace::_eDtfOperation;
using Qx::Kel::Trace::_eReceiverType;
using Qx::Kel::Trace::_eSTMClockingMode;
using Qx::Kel::Trace::_eTraceMode;
using Qx::Kel::Trace::_eTraceType;
using Qx::Kel::Trace::ePinUsage;

#define VANTA_XMTR_FUNCTION(operation) "EvxTrace::Trace::VantaConnection_t::" #operation

constexpr const char* kNullParameter = "Null parameter pointer";
// The route status's sub-code for a capture stopped by the trace trigger,
// and the bit that tells the plug-in so.
constexpr int32_t kStoppedByTraceTrigger = 4;
constexpr unsigned kTraceTriggerBit = 0x40000000u;

// 0 when the route answered, 7 with the reason logged when it did not.
eResult Outcome(bool succeeded, const char* function, const std::string& error)
{
    if (succeeded) {
        return XMTR_OK;
    }
    VANTA_LOG(PLATFORM_LOG_ERROR, function, "%s", error.c_str());
    return XMTR_FAILED;
}

int32_t TraceModeOrNone(int mode)
{
    return mode >= 1 && mode <= 9 ? mode : 0;
}

}  // namespace

eResult VantaConnection_t::Initialize(Qx::Kel::Lumen::TargetAdapter*)
{
    return XMTR_OK;
}

eResult VantaConnection_t::ReleaseChannel(int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::ProgramChannel(int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::EnablePort(int)
{
    eResult result = XMTR_OK;
    for (const std::string& name : ChannelNames(true)) {
        std::string error;
        TraceRouteVanta_t* route = GetRouteFor(name, error);
        if (route == nullptr || !route->EnablePort(error)) {
            result = Outcome(false, VANTA_XMTR_FUNCTION(EnablePort), error);
        }
    }
    return result;
}

eResult VantaConnection_t::FlushBuffer(int)
{
    std::string error;
    TraceRouteVanta_t* route = GetRoute(error);
    return Outcome(route != nullptr && route->FlushBuffer(), VANTA_XMTR_FUNCTION(FlushBuffer), error);
}

eResult VantaConnection_t::ShutdownPort(int)
{
    eResult result = XMTR_OK;
    for (const std::string& name : ChannelNames(true)) {
        std::string error;
        TraceRouteVanta_t* route = GetRouteFor(name, error);
        if (route == nullptr || !route->DisablePort(error)) {
            result = Outcome(false, VANTA_XMTR_FUNCTION(ShutdownPort), error);
        }
    }
    return result;
}

eResult VantaConnection_t::AddExport(int, Qx::Kel::Trace::CExportBase*)
{
    return XMTR_OK;
}

eResult VantaConnection_t::RemoveExports(int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::SetCalibrationMode(int, int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::SetTestMode(int, _eTraceMode mode, int pattern)
{
    constexpr int32_t kNoPattern = 255;
    const int32_t passedPattern = pattern >= 0 && pattern <= 6 ? pattern : kNoPattern;
    std::string error;
    TraceRouteVanta_t* route = GetRoute(error);
    return Outcome(route != nullptr && route->SetTestMode(TraceModeOrNone(mode), passedPattern, error),
                   VANTA_XMTR_FUNCTION(SetTestMode), error);
}

eResult VantaConnection_t::SetFCKDivideFactor(int, int value)
{
    std::string error;
    TraceRouteVanta_t* route = GetRoute(error);
    if (Outcome(route != nullptr && route->SetClockStep(static_cast<uint32_t>(value), error),
                VANTA_XMTR_FUNCTION(SetFCKDivideFactor), error) != XMTR_OK) {
        return XMTR_NOT_PROVIDED;
    }
    return XMTR_OK;
}

eResult VantaConnection_t::SetFCKDivideFactorEx(int channel, int value)
{
    return SetFCKDivideFactor(channel, value);
}

eResult VantaConnection_t::SetSyncPeriod(int, unsigned)
{
    return XMTR_OK;
}

eResult VantaConnection_t::GetPortWidth(int, int* width)
{
    if (width == nullptr) {
        return Outcome(false, VANTA_XMTR_FUNCTION(GetPortWidth), kNullParameter);
    }
    std::string error;
    TraceRouteVanta_t* route = GetRoute(error);
    uint64_t routeWidth = 0;
    const bool succeeded = route != nullptr && route->GetPortWidth(routeWidth, error);
    if (succeeded) {
        *width = static_cast<int>(routeWidth);
    }
    return Outcome(succeeded, VANTA_XMTR_FUNCTION(GetPortWidth), error);
}

eResult VantaConnection_t::GetNumberOfFCKClockSteps(int, int* count)
{
    if (count == nullptr) {
        return Outcome(false, VANTA_XMTR_FUNCTION(GetNumberOfFCKClockSteps), kNullParameter);
    }
    std::string error;
    if (TraceRouteVanta_t* route = GetRoute(error)) {
        *count = static_cast<int>(route->GetNumberOfClockSteps());
    }
    return XMTR_OK;
}

eResult VantaConnection_t::GetFCKDivideFactor(int, int step, float* factor)
{
    std::string error;
    TraceRouteVanta_t* route = GetRoute(error);
    return Outcome(route != nullptr && route->GetDivideFactor(static_cast<uint32_t>(step), factor, error),
                   VANTA_XMTR_FUNCTION(GetFCKDivideFactor), error);
}

eResult VantaConnection_t::AllocatePin(int, ePinUsage usage, int bit, int pin, _eReceiverType)
{
    std::string error;
    TraceRouteVanta_t* route = GetRoute(error);
    return Outcome(route != nullptr && route->AllocatePin(static_cast<uint32_t>(pin), static_cast<uint32_t>(usage),
                                                          static_cast<uint32_t>(bit), error),
                   VANTA_XMTR_FUNCTION(AllocatePin), error);
}

eResult VantaConnection_t::AllocatePinAny(int, ePinUsage, int, int*, int*)
{
    return XMTR_OK;
}

eResult VantaConnection_t::EnableMemoryWriteTrace(int, int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::EnableMemoryReadTrace(int, int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::EnablePCTrace(int, int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::EnablePipelineTiming(int, int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::TraceEmulationTiming(int, int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::TraceHPI(int, int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::StallEnable(int, int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::AllowDBGStall(int, int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::AllowHPIStall(int, int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::ReleasePin(int, int, _eReceiverType)
{
    return XMTR_OK;
}

eResult VantaConnection_t::SetPortWidth(int, int width)
{
    std::string error;
    TraceRouteVanta_t* route = GetRoute(error);
    return Outcome(route != nullptr && route->SetTraceDataOutputWidth(static_cast<uint64_t>(width), error),
                   VANTA_XMTR_FUNCTION(SetPortWidth), error);
}

eResult VantaConnection_t::DtfOperation(int, _eDtfOperation)
{
    return XMTR_OK;
}

eResult VantaConnection_t::SetFunctionMode(int, _eTraceMode mode)
{
    std::string error;
    TraceRouteVanta_t* route = GetRoute(error);
    return Outcome(route != nullptr && route->SetFunctionMode(TraceModeOrNone(mode), error),
                   VANTA_XMTR_FUNCTION(SetFunctionMode), error);
}

eResult VantaConnection_t::GetDivideFactorArray(int, const float** array, int* count)
{
    if (array == nullptr || count == nullptr) {
        return Outcome(false, VANTA_XMTR_FUNCTION(GetDivideFactorArray), kNullParameter);
    }
    bool built = false;
    {
        const std::lock_guard<std::mutex> table(tableLock_);
        built = divideFactorsBuilt_;
    }
    std::string error;
    TraceRouteVanta_t* route = built ? nullptr : GetRoute(error);
    if (route != nullptr) {
        std::vector<float> factors(route->GetNumberOfClockSteps(), 0.0f);
        for (uint32_t step = 0; step < factors.size(); ++step) {
            std::string stepError;
            float factor = 0.0f;
            // A step that cannot be read stays 0.0: the plug-in skips it.
            if (route->GetDivideFactor(step, &factor, stepError)) {
                factors[step] = factor;
            }
        }
        const std::lock_guard<std::mutex> table(tableLock_);
        if (!divideFactorsBuilt_) {
            divideFactors_ = std::move(factors);
            divideFactorsBuilt_ = true;
        }
    }
    // The table is never changed once built, so the plug-in may keep the
    // pointer for the connection's life.
    const std::lock_guard<std::mutex> table(tableLock_);
    *array = divideFactorsBuilt_ && !divideFactors_.empty() ? divideFactors_.data() : nullptr;
    *count = divideFactorsBuilt_ ? static_cast<int>(divideFactors_.size()) : 0;
    return XMTR_OK;
}

eResult VantaConnection_t::GetFrameSyncArray(int, const int**, int* count)
{
    if (count != nullptr) {
        *count = 0;
    }
    return XMTR_OK;
}

eResult VantaConnection_t::GetTraceStatus(int, unsigned* status)
{
    if (status == nullptr) {
        return Outcome(false, VANTA_XMTR_FUNCTION(GetTraceStatus), kNullParameter);
    }
    *status = 0;
    std::string error;
    TraceStatus_t routeStatus;
    TraceRouteVanta_t* route = GetRoute(error);
    if (route != nullptr && route->GetStatus(routeStatus) && routeStatus.subCode == kStoppedByTraceTrigger) {
        *status |= kTraceTriggerBit;
    }
    return XMTR_OK;
}

eResult VantaConnection_t::ResetTraceStatus(int, unsigned mask)
{
    for (const std::string& name : ChannelNames(false)) {
        std::string error;
        TraceRouteVanta_t* route = GetRouteFor(name, error);
        if (route == nullptr || !route->ResetTraceStatus(mask, error)) {
            Outcome(false, VANTA_XMTR_FUNCTION(ResetTraceStatus), error);
        }
    }
    return XMTR_OK;
}

eResult VantaConnection_t::GetXmtrCharacter(int, unsigned* character)
{
    if (character != nullptr) {
        *character = 0;
    }
    return XMTR_OK;
}

eResult VantaConnection_t::EndTrace(int, bool)
{
    return XMTR_OK;
}

eResult VantaConnection_t::GetTracePinCnt(int, unsigned* count)
{
    if (count == nullptr) {
        return Outcome(false, VANTA_XMTR_FUNCTION(GetTracePinCnt), kNullParameter);
    }
    std::string error;
    TraceRouteVanta_t* route = GetRoute(error);
    const std::vector<uint32_t> widths = route != nullptr ? route->GetTracePins() : std::vector<uint32_t>();
    if (widths.empty()) {
        return Outcome(false, VANTA_XMTR_FUNCTION(GetTracePinCnt),
                       route == nullptr ? error : std::string("No trace pins"));
    }
    *count = widths.back();
    return XMTR_OK;
}

eResult VantaConnection_t::GetDRMMappingType(int, _eDRMMappingType* type)
{
    if (type != nullptr) {
        *type = Qx::Kel::Trace::DRM_MAPPING_DEFAULT;
    }
    return XMTR_OK;
}

eResult VantaConnection_t::SetETMCycleAccurateTracing(int, bool)
{
    return XMTR_OK;
}

eResult VantaConnection_t::SetETMTraceCPRT(int, bool)
{
    return XMTR_OK;
}

eResult VantaConnection_t::SuppressETMDataOnFIFOFull(int, bool)
{
    return XMTR_OK;
}

eResult VantaConnection_t::GetTraceType(int, _eTraceType* type)
{
    if (type == nullptr) {
        return Outcome(false, VANTA_XMTR_FUNCTION(GetTraceType), kNullParameter);
    }
    constexpr int32_t kSampleStreamFormat = 2;
    constexpr int32_t kPtiDataType = 1;
    *type = Qx::Kel::Trace::TRACE_TYPE_UNKNOWN;
    std::string error;
    TraceRouteVanta_t* route = GetRoute(error);
    int32_t dataType = 0;
    int32_t dataFormat = 0;
    std::string decoderName;
    const bool succeeded = route != nullptr && route->GetDspStreamDecoderInfo(dataType, dataFormat, decoderName, error);
    if (succeeded) {
        *type = dataFormat == kSampleStreamFormat ? Qx::Kel::Trace::TRACE_TYPE_TPIU
                : dataType == kPtiDataType        ? Qx::Kel::Trace::TRACE_TYPE_PTI
                                                  : Qx::Kel::Trace::TRACE_TYPE_DSP;
    }
    return Outcome(succeeded, VANTA_XMTR_FUNCTION(GetTraceType), error);
}

eResult VantaConnection_t::SetClockingType(int, _eSTMClockingMode)
{
    return XMTR_OK;
}

eResult VantaConnection_t::GetEnableStreamsNameArray(int, std::vector<std::string>&)
{
    return XMTR_OK;
}

eResult VantaConnection_t::StreamEnable(int, const std::string&)
{
    return XMTR_OK;
}

eResult VantaConnection_t::StreamDisable(int, const std::string&)
{
    return XMTR_OK;
}

eResult VantaConnection_t::SetPinProtocol(int, int)
{
    return XMTR_OK;
}

eResult VantaConnection_t::SetTimestampPrescale(int, unsigned)
{
    return XMTR_OK;
}

eResult VantaConnection_t::EnablePins(int)
{
    std::string error;
    TraceRouteVanta_t* route = GetRoute(error);
    return Outcome(route != nullptr && route->EnablePins(error), VANTA_XMTR_FUNCTION(EnablePins), error);
}

}  // namespace Trace
}  // namespace EvxTrace
