#include "target_pin_manager.h"

#include <algorithm>
#include <stdexcept>

#include "corvane3_device.h"
#include "platform_log.h"
#include "uString.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr uint32_t kFreePin = 9;

constexpr uint32_t kClockPinType = 4;
constexpr uint32_t kDataPinType = 5;
constexpr uint32_t kControlPinType = 6;
constexpr uint32_t kDataPins = 32;
// Pins 0 and 1 carry data 0 and 1; data 2 to 31 follow the two single pins.
constexpr uint32_t kClockPin = 2;
constexpr uint32_t kControlPin = 3;
constexpr uint32_t kSinglePins = 2;

// The debug functions that have a pad on the SoCs: the two single pins and
// data 0 to 23.
constexpr uint32_t kFunctionsWithPads = 26;

constexpr const char* kUnsupported = "Internal error : Unsupported parameter";

// The pin multiplexer's debug function id of a pin.
uint32_t FunctionOfPin(uint32_t pinIndex)
{
    static constexpr uint32_t kFirstPins[] = {2, 3, 0, 1};
    if (pinIndex < 4) {
        return kFirstPins[pinIndex];
    }
    if (pinIndex < TargetPinManager_t::kPins) {
        return pinIndex;
    }
    throw std::invalid_argument(kUnsupported);
}

// The pin multiplexer's debug function id of a function.
uint32_t FunctionOf(uint32_t type, uint32_t dataIndex)
{
    if (type == kClockPinType) {
        return 0;
    }
    if (type == kControlPinType) {
        return 1;
    }
    if (type == kDataPinType && dataIndex < kDataPins) {
        return dataIndex + kSinglePins;
    }
    throw std::invalid_argument(kUnsupported);
}

// The pins of an item list ("2,4,1,0"); false when an item is no whole
// decimal number.
bool CountPins(const std::string& list, uint32_t& count)
{
    std::vector<std::string> items;
    QX_KEL::uString::Split(items, list.c_str(), ",");
    for (const std::string& item : items) {
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
    }
    count = static_cast<uint32_t>(items.size());
    return true;
}

}  // namespace

TargetPinManager_t::TargetPinManager_t(Corvane3Device_t* device, const std::string& name)
    : TargetCell_t(device, name, kSocCellKind), CellModule_t(name, "DRM")
{
    pins_.fill(kFreePin);
}

bool TargetPinManager_t::ConnectTrace(std::string& error)
{
    return ConnectCell(error);
}

void TargetPinManager_t::DisconnectTrace()
{
    DisconnectCell();
}

// A function without pad on any SoC is refused before anything connects.
bool TargetPinManager_t::ReserveFunction(uint32_t type, uint32_t dataIndex, std::string& error)
{
    uint32_t function = 0;
    try {
        function = FunctionOf(type, dataIndex);
    } catch (const std::invalid_argument&) {
        return false;
    }
    if (Driver() == nullptr && !ConnectTrace(error)) {
        return false;
    }
    return CV3_PINMUX_reserve_debug_function(Driver(), function) == kIpOk;
}

bool TargetPinManager_t::AllocatePin(uint32_t pinIndex, uint32_t type, uint32_t dataIndex, std::string& error)
{
    if (pinIndex >= kPins) {
        return false;
    }
    if (pins_[pinIndex] != kFreePin && pins_[pinIndex] != type) {
        error = "Pin cannot be allocated it is already in use";
        return false;
    }
    if (!ReserveFunction(type, dataIndex, error)) {
        return false;
    }
    pins_[pinIndex] = type;
    return true;
}

void TargetPinManager_t::ReleasePin(uint32_t pinIndex)
{
    if (pinIndex < kPins) {
        pins_[pinIndex] = kFreePin;
    }
}

void TargetPinManager_t::ReleasePinsOfType(uint32_t type)
{
    std::replace(pins_.begin(), pins_.end(), type, kFreePin);
}

std::vector<uint32_t> TargetPinManager_t::GetPinsForFunction(uint32_t type)
{
    if (type == kClockPinType) {
        return {kClockPin};
    }
    if (type == kControlPinType) {
        return {kControlPin};
    }
    std::vector<uint32_t> pins;
    if (type == kDataPinType) {
        for (uint32_t data = 0; data < std::min(dataPinCount_, kDataPins); ++data) {
            pins.push_back(data < kSinglePins ? data : data + kSinglePins);
        }
    }
    return pins;
}

bool TargetPinManager_t::ProgramPins(std::string&)
{
    return CV3_PINMUX_program(Driver()) == kIpOk;
}

// Functions without pad answer that they have none; only the pads count.
bool TargetPinManager_t::UnreserveAll(std::string&)
{
    bool unreserved = true;
    for (uint32_t pin = 0; pin < kPins; ++pin) {
        const uint32_t function = FunctionOfPin(pin);
        const int result = CV3_PINMUX_unreserve_debug_function(Driver(), function);
        if (function < kFunctionsWithPads && result != kIpOk) {
            unreserved = false;
        }
    }
    return unreserved;
}

IDevicePlatform_t::NameValueList TargetPinManager_t::GetPinouts()
{
    IDevicePlatform_t::NameValueList pinouts;
    GetDevice()->GetModuleMappingValue(Name(), "DRM", "program.pinouts", pinouts);
    return pinouts;
}

// Each part "<transmitter>=<pins>" of the transmitter offers the data pins
// beside its first, the clock pin. A part with an item that is no number is
// skipped and logged.
std::vector<uint32_t> TargetPinManager_t::GetPortWidthsForTransmitter(const std::string& name, std::string&)
{
    std::vector<uint32_t> widths;
    for (const auto& pinout : GetPinouts()) {
        std::vector<std::string> parts;
        QX_KEL::uString::Split(parts, pinout.second.c_str(), ";");
        for (const std::string& part : parts) {
            std::vector<std::string> pieces;
            QX_KEL::uString::Split(pieces, part.c_str(), "=");
            uint32_t count = 0;
            if (pieces.size() != 2 || pieces[0] != name) {
                continue;
            }
            if (!CountPins(pieces[1], count)) {
                PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::Corvane3::TargetPinManager_t::GetPortWidthsForTransmitter",
                             "Pinout %s of %s is not a list of pins", part.c_str(), pinout.first.c_str());
                continue;
            }
            if (count >= 1) {
                widths.push_back(count - 1);
            }
        }
    }
    std::sort(widths.begin(), widths.end());
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    return widths;
}

}  // namespace Corvane3
}  // namespace EvxTrace
