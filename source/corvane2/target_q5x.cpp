#include "target_q5x.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>

#include "corvane2_device.h"
#include "platform_log.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

// Only jobs with event trace change the event-trace summary, so that the
// last such job's stays when other trace jobs follow.
constexpr SocCommon::Q5CoreKind_t kKind = {
    {"EvxTrace::Corvane2::TargetQ5_t", "TargetQ5_t", "EVXT_property_cvn2_q5.xml", 0, true},
    1,
    true,
};

// The pin-manager slot of each trace pin, by pin number.
constexpr std::int32_t kPinSlots[] = {19, 18, 20, 21, 17, 16, 15, 14, 13, 12, 11,
                                      10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};
// The transmitter's table: one entry per pin-manager slot.
constexpr std::int32_t kPinTableEntries = 27;

// The transmitter's functions of a pin: the trace clock, data bit 0 from 11
// on, nothing.
constexpr std::int32_t kPinClockRequest = 2;
constexpr std::int32_t kPinDataRequest = 3;
constexpr std::int32_t kClockFunction = 9;
constexpr std::int32_t kFirstDataFunction = 11;
constexpr std::uint32_t kDataBits = 20;
constexpr std::int32_t kNoFunction = 0;

constexpr std::uint64_t kNarrowestPort = 2;
constexpr std::uint64_t kWidestPort = 20;

// The core's blocks from its detail record: registers through the core, the
// ADTF through its own access.
SocCommon::Q5CoreAccess_t AccessOf(Corvane2Device_t* device, const std::string& name)
{
    if (device == nullptr) {
        throw std::runtime_error("null device pointer");
    }
    const Q5xCoreDetail_t& detail = device->GetQ5xCoreDetailByName(name);
    return {detail.corePage, detail.coreAccessComponentId, detail.adtfBase, detail.adtfPage,
            detail.adtfAccessComponentId};
}

}  // namespace

TargetQ5_t::TargetQ5_t(Corvane2Device_t* device, const std::string& name, const SocCommon::Q5EvxCalls& calls)
    : Q5CoreTarget_t(device, name, kKind, AccessOf(device, name), calls)
{
    for (std::int32_t slot = 0; slot < kPinTableEntries; ++slot) {
        TracePins().push_back({slot, kNoFunction});
    }
}

bool TargetQ5_t::SetTraceEnableFlag(std::int32_t value, std::string& error)
{
    return SetTraceSinkIndex(static_cast<std::uint32_t>(value), error);
}

bool TargetQ5_t::SetTransmitterMode(std::int32_t mode, std::int32_t pattern, std::string& error)
{
    return SetTraceMode(mode, pattern, error);
}

bool TargetQ5_t::SetTransmitterPortWidth(std::uint64_t width, std::string& error)
{
    if (width < kNarrowestPort || width > kWidestPort) {
        error = "Invalid port size";
        return false;
    }
    SetPortWidth(static_cast<std::uint8_t>(width));
    return true;
}

bool TargetQ5_t::SetTransmitterContext(void*, void*)
{
    return true;
}

bool TargetQ5_t::SetPinFunction(std::int32_t pin, std::int32_t kind, std::uint32_t dataBit)
{
    const std::int32_t slot = SlotOfPin(pin);
    if (slot < 0) {
        return false;
    }
    Q5TrcPin& entry = TracePins()[static_cast<std::size_t>(slot)];
    if (kind == kPinClockRequest) {
        entry.function = kClockFunction;
    } else if (kind == kPinDataRequest) {
        if (dataBit < kDataBits) {
            entry.function = kFirstDataFunction + static_cast<std::int32_t>(dataBit);
        }
    } else {
        entry.function = kNoFunction;
    }
    return true;
}

void TargetQ5_t::ClearPinFunction(std::int32_t pin)
{
    const std::int32_t slot = SlotOfPin(pin);
    if (slot >= 0) {
        TracePins()[static_cast<std::size_t>(slot)].function = kNoFunction;
    }
}

bool TargetQ5_t::_HasPreciseBP(TargetOperations::IProperty* root, JobErrorCallback* callback)
{
    PLATFORM_LOG_ENTRY(Kind().FunctionName("_HasPreciseBP").c_str());
    return Q5CoreTarget_t::_HasPreciseBP(root, callback);
}

std::string TargetQ5_t::GetTransmitterName(std::string& version)
{
    version = "1.0";
    return "dsp";
}

std::int32_t TargetQ5_t::SlotOfPin(std::int32_t pin)
{
    return pin >= 0 && pin < static_cast<std::int32_t>(std::size(kPinSlots)) ? kPinSlots[pin] : -1;
}

}  // namespace Corvane2
}  // namespace EvxTrace
