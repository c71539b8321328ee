#include "target_gtc.h"

#include "platform_log.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// adapter text ending, device text, counted, own adapter first
constexpr CellKind_t kGtcKind = {"for GTC access", nullptr, true, false};

constexpr const char* kNotConnected = "Global timestamp counter not connected";

// The counter keeps counting while the debugger halts the processors.
constexpr uint8_t kCountWhileHalted = 0;

}  // namespace

TargetGtc_t::TargetGtc_t(Corvane3Device_t* device, const std::string& name)
    : TargetCell_t(device, name, kGtcKind), CellModule_t(name, "GTC")
{
}

bool TargetGtc_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetGtc_t::ConnectTrace");
    return ConnectCell(error);
}

void TargetGtc_t::DisconnectTrace()
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetGtc_t::DisconnectTrace");
    DisconnectCell();
}

bool TargetGtc_t::EnableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetGtc_t::EnableTrace");
    if (Driver() == nullptr) {
        error = kNotConnected;
        return false;
    }
    if (enabled_) {
        return true;
    }
    int result = GTC_configure(Driver(), kCountWhileHalted);
    if (result == kIpOk) {
        result = GTC_enable(Driver());
    }
    if (result != kIpOk) {
        return DriverFailure(result, error);
    }
    enabled_ = true;
    return true;
}

bool TargetGtc_t::DisableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetGtc_t::DisableTrace");
    if (Driver() == nullptr) {
        error = kNotConnected;
        return false;
    }
    enabled_ = false;
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
