// The trace connection of both DSP core targets: the transmitter driver's
// handle opened and closed for the routes, trace switched on and off with
// the option store, and the DSP core's flush, sync value and mode; the trace
// source answers both kinds share.
#include <cstdint>
#include <string>

#include "core_target_access.h"
#include "platform_log.h"
#include "q5_trace_options.h"
#include "receiver_names.h"
#include "target_q5.h"
#include "target_q9.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

#define Q5_FUNCTION(operation) "EvxTrace::Corvane3::TargetQ5_t::" operation
#define Q9_FUNCTION(operation) "EvxTrace::Corvane3::TargetQ9_t::" operation

constexpr std::int32_t kDspDataFormat = 4;

constexpr const char* kQ5NotConnected = "Q5 Trace not connected";
constexpr const char* kQ9NotConnected = "Q9 Trace not connected";

// The DSP core's trace unit, on the page of the core's debug access.
constexpr std::uint64_t kQ5TraceUnitBase = 0x01BC0000;
// The vector-DSP core's transmitter: the third block of its detail record.
constexpr std::size_t kTraceControlBlock = 2;
// The transmitter's ADTF sequence.
constexpr std::int32_t kAdtfKind = 0;
// The transmitter flushes this many bytes per call.
constexpr std::uint64_t kFlushBytes = 80;

// The driver's mode of each route function mode 1 to 9.
constexpr std::int32_t kDriverModes[] = {0, 1, 2, 3, 4, 8, 12, 13, 14};
constexpr std::int32_t kTestPatterns = 4;
constexpr std::int32_t kNoTestPattern = 255;

// A result code of the event-triggering driver: a handle it never handed out.
constexpr std::int32_t kInvalidHandle = 29;

// True for result 0; otherwise the code's text goes into error.
bool Succeeded(int result, std::string& error)
{
    if (result != 0) {
        GetDriverErrorText(result, error);
    }
    return result == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// What both kinds answer

DspTraceFaces_t::DspTraceFaces_t(const std::string& name, const char* kind, const char* className,
                                 const char* decoderName)
    : name_(name),
      kind_(kind),
      className_(className),
      decoderName_(decoderName),
      receiverKinds_{Trace::kEtbReceiverName, Trace::kVantaTraceReceiverName}
{
}

bool DspTraceFaces_t::GetDecoderInfo(std::int32_t& decoderType, std::string& decoderName)
{
    decoderType = kDspDataFormat;
    decoderName = decoderName_;
    return true;
}

bool DspTraceFaces_t::SetTraceAttribute(const std::string& name, const std::string&, std::string&)
{
    const std::string function = FunctionName("SetTraceAttribute");
    PLATFORM_LOG_ENTRY(function.c_str());
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Set the attribute %s.", name.c_str());
    return true;
}

std::string DspTraceFaces_t::FunctionName(const char* operation) const
{
    return std::string("EvxTrace::Corvane3::") + className_ + "::" + operation;
}

// ---------------------------------------------------------------------------
// The DSP core

bool TargetQ5_t::OpenTraceUnit(TraceBlock_t& unit, IpTargetAccess_t* adtf, Q5TrcState*& state, std::string& error)
{
    unit.bundle = CreateTargetAccess(GetDevice(), coreDetail_.coreComponentId, coreDetail_.regPage, error);
    if (unit.bundle == nullptr) {
        return false;
    }
    unit.record = {unit.bundle.get(), kQ5TraceUnitBase};
    const Q5TrcOpenParams params{&unit.record, adtf, kAdtfKind, 1, atid_, 0};
    return Succeeded(Q5_TRC_open(&params, &state), error);
}

bool TargetQ5_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Q5_FUNCTION("ConnectTrace"));
    return traceHandle_.Connect(
        [this](Q5TrcState*& state, std::string& reason) {
            TraceBlock_t& adtf = traceHandle_.Block(1);
            adtf.bundle =
                CreateTargetAccess(GetDevice(), coreDetail_.memAccessComponentId, coreDetail_.memPage, reason);
            if (adtf.bundle == nullptr) {
                return false;
            }
            adtf.record = {adtf.bundle.get(), coreDetail_.traceBase};
            return OpenTraceUnit(traceHandle_.Block(0), &adtf.record, state, reason);
        },
        error);
}

void TargetQ5_t::DisconnectTrace()
{
    PLATFORM_LOG_ENTRY(Q5_FUNCTION("DisconnectTrace"));
    traceHandle_.Disconnect();
}

bool TargetQ5_t::EnableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Q5_FUNCTION("EnableTrace"));
    Q5TrcState* const handle = traceHandle_.Get();
    if (handle == nullptr) {
        error = kQ5NotConnected;
        return false;
    }
    if (traceEnabled_) {
        return true;
    }
    const auto option = [this](std::int32_t id) { return traceOptions_[Q5OptionByte(id)]; };
    // No pin map: the driver's built-in one.
    const Q5TrcEnableConfig config{option(kTraceProgramFlow),
                                   option(kTraceTiming),
                                   option(kTraceMemoryReads),
                                   option(kTraceMemoryWrites),
                                   option(kStallCpu),
                                   traceOptions_[kQ5PortWidthByte],
                                   nullptr,
                                   0,
                                   syncValue_};
    if (!Succeeded(Q5_TRC_flush(handle), error) || !Succeeded(Q5_TRC_enable(handle, &config), error) ||
        !Succeeded(Q5_TRC_start(handle), error)) {
        return false;
    }
    traceEnabled_ = true;
    return true;
}

bool TargetQ5_t::DisableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Q5_FUNCTION("DisableTrace"));
    Q5TrcState* const handle = traceHandle_.Get();
    if (handle == nullptr) {
        error = kQ5NotConnected;
        return false;
    }
    // The final start leaves the unit's trace end cleared.
    if (!Succeeded(Q5_TRC_stop(handle), error) || !Succeeded(Q5_TRC_flush(handle), error) ||
        !Succeeded(Q5_TRC_disable(handle), error) || !Succeeded(Q5_TRC_start(handle), error)) {
        return false;
    }
    traceEnabled_ = false;
    return true;
}

bool TargetQ5_t::FlushTransmitter(std::uint32_t byteCount, std::string& error)
{
    PLATFORM_LOG_ENTRY(Q5_FUNCTION("FlushTransmitter"));
    Q5TrcState* const handle = traceHandle_.Get();
    if (handle == nullptr) {
        error = kQ5NotConnected;
        return false;
    }
    // Counted in 64 bits: an offset stepping by 80 would wrap below a
    // count near 2^32 and never reach it.
    const std::uint64_t flushes = (std::uint64_t{byteCount} + kFlushBytes - 1) / kFlushBytes;
    for (std::uint64_t flush = 0; flush < flushes; ++flush) {
        if (!Succeeded(Q5_TRC_flush(handle), error)) {
            return false;
        }
    }
    return true;
}

bool TargetQ5_t::SetTraceSinkIndex(std::uint32_t value, std::string&)
{
    syncValue_ = value;
    return true;
}

bool TargetQ5_t::SetTraceMode(std::int32_t mode, std::int32_t pattern, std::string& error)
{
    constexpr std::int32_t kModes = static_cast<std::int32_t>(sizeof kDriverModes / sizeof kDriverModes[0]);
    if (mode < 1 || mode > kModes) {
        error = "Unknown or unsupported mode";
        return false;
    }
    std::int32_t driverPattern = 0;
    if (pattern >= 0 && pattern < kTestPatterns) {
        driverPattern = pattern + 1;
    } else if (pattern != kNoTestPattern) {
        error = "Unsupported pattern";
        return false;
    }
    // A refusal keeps the error text: the route reports its own.
    return Q5_TRC_set_mode(traceHandle_.Get(), kDriverModes[mode - 1], driverPattern) == 0;
}

// ---------------------------------------------------------------------------
// The vector-DSP core

void TargetQ9_t::SetAtid(std::uint32_t atbId)
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("SetAtid"));
    DspTraceFaces_t::SetAtid(atbId);
}

bool TargetQ9_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("ConnectTrace"));
    return traceHandle_.Connect(
        [this](Q9TrcState*& state, std::string& reason) {
            TraceBlock_t& unit = traceHandle_.Block(0);
            unit.bundle =
                CreateTargetAccess(GetDevice(), coreDetail_.memAccessComponentId, coreDetail_.memPage, reason);
            if (unit.bundle == nullptr) {
                return false;
            }
            unit.record = {unit.bundle.get(), coreDetail_.blockBase[kTraceControlBlock]};
            const Q9TrcOpenParams params{&unit.record, atid_};
            return Succeeded(Q9_TRC_open(&params, &state), reason);
        },
        error);
}

void TargetQ9_t::DisconnectTrace()
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("DisconnectTrace"));
    traceHandle_.Disconnect();
}

bool TargetQ9_t::EnableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("EnableTrace"));
    Q9TrcState* const handle = traceHandle_.Get();
    if (handle == nullptr) {
        error = kQ9NotConnected;
        return false;
    }
    if (traceEnabled_) {
        return true;
    }
    // The trace end goes through the event-triggering driver; before it is
    // open the target's handle is 0, which may be another core's.
    if (!driverConnected_) {
        GetDriverErrorText(kInvalidHandle, error);
        return false;
    }
    if (!Succeeded(Q9_TRC_flush(handle), error) || !Succeeded(Q9_TRC_enable(handle, &traceEnable_), error) ||
        !Succeeded(calls_.clear_tend(evxHandle_), error)) {
        return false;
    }
    traceEnabled_ = true;
    return true;
}

bool TargetQ9_t::DisableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("DisableTrace"));
    Q9TrcState* const handle = traceHandle_.Get();
    if (handle == nullptr) {
        error = kQ9NotConnected;
        return false;
    }
    if (!driverConnected_) {
        GetDriverErrorText(kInvalidHandle, error);
        return false;
    }
    if (!Succeeded(calls_.set_tend(evxHandle_), error) || !Succeeded(Q9_TRC_flush(handle), error) ||
        !Succeeded(Q9_TRC_disable(handle), error)) {
        return false;
    }
    traceEnabled_ = false;
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
