// The DSP core's trace connection: the transmitter driver's handle opened
// and closed for the routes, trace switched on and off with the option
// store and the pins, and the flush, sync value and mode of the transmitter.
#include <cstdint>
#include <string>

#include "core_target_access.h"
#include "platform_log.h"
#include "q5_core_target.h"
#include "q5_trace_options.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

constexpr const char* kNotConnected = "Q5 Trace not connected";

// The DSP core's trace unit, on the page of the core's debug access.
constexpr std::uint64_t kTraceUnitBase = 0x01BC0000;
// The transmitter's ADTF sequence.
constexpr std::int32_t kAdtfKind = 0;
// The ADTF takes the trace source id when it is enabled.
constexpr std::uint8_t kProgramAtbId = 1;
// The transmitter's default built-in pin map.
constexpr std::int32_t kDefaultPinMap = 0;
// The transmitter flushes this many bytes per call.
constexpr std::uint64_t kFlushBytes = 80;

// The driver's mode of each route function mode 1 to 9.
constexpr std::int32_t kDriverModes[] = {0, 1, 2, 3, 4, 8, 12, 13, 14};
constexpr std::int32_t kTestPatterns = 4;
constexpr std::int32_t kNoTestPattern = 255;

}  // namespace

bool Q5CoreTarget_t::OpenTraceUnit(TraceBlock_t& unit, IpTargetAccess_t* adtf, Q5TrcState*& state,
                                   std::string& error)
{
    unit.bundle = CreateTargetAccess(GetDevice(), access_.coreComponentId, access_.corePage, error);
    if (unit.bundle == nullptr) {
        return false;
    }
    unit.record = {unit.bundle.get(), kTraceUnitBase};
    const Q5TrcOpenParams params{&unit.record, adtf, kAdtfKind, kProgramAtbId, atid_, kDefaultPinMap};
    return DriverCallSucceeded(Q5_TRC_open(&params, &state), error);
}

bool Q5CoreTarget_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(FunctionName("ConnectTrace").c_str());
    const bool connected = traceHandle_.Connect(
        [this](Q5TrcState*& state, std::string& reason) {
            TraceBlock_t& adtf = traceHandle_.Block(1);
            adtf.bundle = CreateTargetAccess(GetDevice(), access_.adtfComponentId, access_.adtfPage, reason);
            if (adtf.bundle == nullptr) {
                return false;
            }
            adtf.record = {adtf.bundle.get(), access_.adtfBase};
            return OpenTraceUnit(traceHandle_.Block(0), &adtf.record, state, reason);
        },
        error);
    return ConnectionAnswer(connected);
}

void Q5CoreTarget_t::DisconnectTrace()
{
    PLATFORM_LOG_ENTRY(FunctionName("DisconnectTrace").c_str());
    traceHandle_.Disconnect();
}

bool Q5CoreTarget_t::EnableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(FunctionName("EnableTrace").c_str());
    Q5TrcState* const handle = traceHandle_.Get();
    if (handle == nullptr) {
        error = kNotConnected;
        return false;
    }
    if (traceEnabled_) {
        return true;
    }
    const auto option = [this](std::int32_t id) { return traceOptions_[Q5OptionByte(id)]; };
    const Q5TrcEnableConfig config{option(kTraceProgramFlow),
                                   option(kTraceTiming),
                                   option(kTraceMemoryReads),
                                   option(kTraceMemoryWrites),
                                   option(kStallCpu),
                                   traceOptions_[kQ5PortWidthByte],
                                   tracePins_.empty() ? nullptr : tracePins_.data(),
                                   static_cast<std::uint32_t>(tracePins_.size()),
                                   syncValue_};
    if (!DriverCallSucceeded(Q5_TRC_flush(handle), error) ||
        !DriverCallSucceeded(Q5_TRC_enable(handle, &config), error) ||
        !DriverCallSucceeded(Q5_TRC_start(handle), error)) {
        return false;
    }
    traceEnabled_ = true;
    return true;
}

bool Q5CoreTarget_t::DisableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(FunctionName("DisableTrace").c_str());
    Q5TrcState* const handle = traceHandle_.Get();
    if (handle == nullptr) {
        error = kNotConnected;
        return false;
    }
    // The final start leaves the unit's trace end cleared.
    if (!DriverCallSucceeded(Q5_TRC_stop(handle), error) || !DriverCallSucceeded(Q5_TRC_flush(handle), error) ||
        !DriverCallSucceeded(Q5_TRC_disable(handle), error) || !DriverCallSucceeded(Q5_TRC_start(handle), error)) {
        return false;
    }
    traceEnabled_ = false;
    return true;
}

bool Q5CoreTarget_t::FlushTransmitter(std::uint32_t byteCount, std::string& error)
{
    PLATFORM_LOG_ENTRY(FunctionName("FlushTransmitter").c_str());
    Q5TrcState* const handle = traceHandle_.Get();
    if (handle == nullptr) {
        error = kNotConnected;
        return false;
    }
    // Counted in 64 bits: an offset stepping by 80 would wrap below a
    // count near 2^32 and never reach it.
    const std::uint64_t flushes = (std::uint64_t{byteCount} + kFlushBytes - 1) / kFlushBytes;
    for (std::uint64_t flush = 0; flush < flushes; ++flush) {
        if (!DriverCallSucceeded(Q5_TRC_flush(handle), error)) {
            return false;
        }
    }
    return true;
}

bool Q5CoreTarget_t::SetTraceSinkIndex(std::uint32_t value, std::string&)
{
    syncValue_ = value;
    return true;
}

bool Q5CoreTarget_t::SetTraceMode(std::int32_t mode, std::int32_t pattern, std::string& error)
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

}  // namespace SocCommon
}  // namespace EvxTrace
