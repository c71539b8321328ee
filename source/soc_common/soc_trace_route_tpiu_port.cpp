// The transmitter operations of the routes to the external receiver: what
// the receiver plug-in asks of the trace port while it calibrates and
// captures (test patterns, pins, formatter, port width, export clock). They
// run on the plug-in's threads without the route mutex and touch only the
// cells, the test mode and the output width.
#include <algorithm>
#include <exception>

#include "pin_manager.h"
#include "platform_log.h"
#include "soc_export_clock.h"
#include "soc_target_tpiu.h"
#include "soc_trace_route_tpiu_vanta.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// The pin usages of the receiver plug-in and the pin manager's function
// types they take: the clock pin, a data pin, the control pin.
struct PinUsage_t {
    uint32_t usage;
    uint32_t functionType;
} const kPinUsages[] = {
    {18, 4},
    {19, 5},
    {20, 6},
};

constexpr uint32_t kClockPinFunction = 4;
constexpr uint32_t kDataPinFunction = 5;

}  // namespace

std::string TraceRouteTpiuVanta_t::GetOutputName()
{
    return tpiu != nullptr ? tpiu->Name() : std::string();
}

bool TraceRouteTpiuVanta_t::FlushBuffer()
{
    return true;
}

bool TraceRouteTpiuVanta_t::SetFunctionMode(int32_t mode, std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("SetFunctionMode").c_str(), "Set function mode to %d",
                 static_cast<int>(mode));
    if (!CellsComplete()) {
        return false;
    }
    const bool result = tpiu->SetFunctionMode(error);
    testMode_ = false;
    return result;
}

bool TraceRouteTpiuVanta_t::SetTestMode(int32_t, int32_t pattern, std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("SetTestMode").c_str(), "Set test pattern mode to %d",
                 static_cast<int>(pattern));
    if (!CellsComplete()) {
        return false;
    }
    const bool result =
        tpiu->EnableTestPattern(static_cast<uint32_t>(pattern), static_cast<uint32_t>(outputWidth_.load()), error);
    // A refused pattern still leaves the port in test mode: the plug-in goes
    // on calibrating, and the formatter must not start under it.
    testMode_ = true;
    return result;
}

bool TraceRouteTpiuVanta_t::DisablePins(std::string& error)
{
    if (!CellsComplete()) {
        return false;
    }
    if (!testMode_) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("DisablePins").c_str(), "Flushing %s", tpiu->Name().c_str());
        if (!tpiu->Flush(error)) {
            return false;
        }
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("DisablePins").c_str(), "Disabling %s", tpiu->Name().c_str());
        if (!tpiu->DisableFormatter(error)) {
            return false;
        }
    }
    return pins == nullptr || pins->UnreserveAll(error);
}

bool TraceRouteTpiuVanta_t::ResetTraceStatus(uint32_t, std::string&)
{
    return true;
}

bool TraceRouteTpiuVanta_t::EnablePins(std::string& error)
{
    if (pins != nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("EnablePins").c_str(), "Enabling the pins through %s",
                     pinManager != nullptr ? pinManager->Name().c_str() : "");
        PreparePins();
        const bool programmed = pins->ProgramPins(error);
        if (!programmed || testMode_) {
            return programmed;
        }
    } else if (testMode_) {
        return true;
    }
    if (tpiu == nullptr) {
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("EnablePins").c_str(), "Enabling %s", tpiu->Name().c_str());
    return tpiu->EnableFormatter(error);
}

uint32_t TraceRouteTpiuVanta_t::GetNumberOfClockSteps()
{
    return CellsComplete() ? static_cast<uint32_t>(clock_->GetNumberOfClockSteps()) : 0;
}

bool TraceRouteTpiuVanta_t::GetDivideFactor(uint32_t step, float* divideFactor, std::string& error)
{
    if (divideFactor == nullptr) {
        error = "Null parameter pointer";
        return false;
    }
    return CellsComplete() && clock_->GetDivideFactor(step, *divideFactor, error);
}

bool TraceRouteTpiuVanta_t::SetClockStep(uint32_t step, std::string& error)
{
    return CellsComplete() && clock_->SetClockStep(step, error);
}

bool TraceRouteTpiuVanta_t::AllocatePin(uint32_t pin, uint32_t usage, uint32_t dataIndex, std::string& error)
{
    if (pins == nullptr) {
        return true;
    }
    const auto* row = std::find_if(std::begin(kPinUsages), std::end(kPinUsages),
                                   [usage](const PinUsage_t& candidate) { return candidate.usage == usage; });
    if (row == std::end(kPinUsages)) {
        return false;
    }
    return pins->AllocatePin(pin, row->functionType, dataIndex, error);
}

bool TraceRouteTpiuVanta_t::ReleasePins(std::string& error)
{
    error = "Not implemented";
    return false;
}

bool TraceRouteTpiuVanta_t::SetTriggerCount(uint32_t count, std::string& error)
{
    return tpiu != nullptr && tpiu->SetTriggerCount(count, error);
}

std::vector<uint32_t> TraceRouteTpiuVanta_t::GetTracePins()
{
    if (pins == nullptr) {
        return {};
    }
    // The pin-out texts are the SoC's data: whatever they hold must not
    // throw into the plug-in.
    try {
        std::string error;
        return pins->GetPortWidthsForTransmitter("tpiu", error);
    } catch (const std::exception& failure) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("GetTracePins").c_str(), "Pin-outs could not be read: %s",
                     failure.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("GetTracePins").c_str(), "Pin-outs could not be read");
    }
    return {};
}

bool TraceRouteTpiuVanta_t::SetTraceDataOutputWidth(uint64_t width, std::string& error)
{
    if (!ApplyPortWidth(width, error)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("SetTraceDataOutputWidth").c_str(), "%s", error.c_str());
        return false;
    }
    outputWidth_ = width;
    return true;
}

bool TraceRouteTpiuVanta_t::GetPortWidth(uint64_t& width, std::string& error)
{
    width = outputWidth_;
    error.clear();
    return true;
}

// The clock pin, then the data pins highest first: the order of the SoC's
// pin-out texts, which the plug-in's pin map follows.
std::vector<int32_t> TraceRouteTpiuVanta_t::GetClockAndDataPins()
{
    std::vector<int32_t> order;
    if (pins == nullptr) {
        return order;
    }
    for (uint32_t pin : pins->GetPinsForFunction(kClockPinFunction)) {
        order.push_back(static_cast<int32_t>(pin));
    }
    const std::vector<uint32_t> dataPins = pins->GetPinsForFunction(kDataPinFunction);
    for (auto pin = dataPins.rbegin(); pin != dataPins.rend(); ++pin) {
        order.push_back(static_cast<int32_t>(*pin));
    }
    return order;
}

std::string TraceRouteTpiuVanta_t::GetTransmitterType(std::string& version)
{
    version = "1.0";
    return "tpiu";
}

}  // namespace SocCommon
}  // namespace EvxTrace
