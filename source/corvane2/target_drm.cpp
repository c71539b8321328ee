/*
 * Decides which pins of the DRM module carry which function and writes that choice to the
 * hardware. The pin maps are parsed once at construction; reserving a port width then selects a
 * map that suits all widths reserved so far, and the pin list of a function is read from that map.
 * Allocating and releasing pins changes only a table in memory. Nothing reaches the hardware until
 * the pins are programmed, which needs an open driver.
 */
#include "target_drm.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "corvane2_device.h"
#include "platform_log.h"
#include "uString.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

// {adapter text ending (joined to the access component's name as it stands),
// device text, counted, own adapter first}
constexpr SocCommon::CellKind_t kDrmKind = {
    "for DRM access", "Internal Error: Null device pointer ", true, false};

// Marks a pin that no function holds. UsageCode gives 0 for it, so ProgramPins passes over free
// pins.
constexpr uint32_t kFreePin = 9;
constexpr uint32_t kPtiFunction = 8;

// The functions that have a port width, in the order of the widths.
constexpr struct {
  // An entry's place in this table is also the index of its width in widths_, so the order and
  // number of entries must fit that array.
  uint32_t code;
  const char *name;
} kPortFunctions[] = {{3, "dsp"}, {5, "tpiu"}, {8, "pti"}};

// The place of the function among the port widths; -1 for another code.
int PortFunction(uint32_t code) {
  for (std::size_t place = 0; place < std::size(kPortFunctions); ++place) {
    if (kPortFunctions[place].code == code) {
      return static_cast<int>(place);
    }
  }
  return -1;
}

// The DRM usage code of a pin's function and value; 0: the pin is not
// written.
uint32_t UsageCode(uint32_t function, uint32_t value) {
  // The function code is the index: function 5 gives usage 7. Function 8 depends on the value as
  // well, so value 2 gives 4, while value 4 is past the last signal and gives 0.
  static constexpr uint32_t kUsage[] = {0, 1, 13, 12, 10, 7, 9, 6};
  static constexpr uint32_t kPtiUsage = 2;
  static constexpr uint32_t kPtiSignals = 4;
  if (function < std::size(kUsage)) {
    return kUsage[function];
  }
  return function == kPtiFunction && value < kPtiSignals ? kPtiUsage + value
                                                         : 0;
}

std::vector<std::string> Split(const std::string &text, const char *separator) {
  std::vector<std::string> pieces;
  QX_KEL::uString::Split(pieces, text.c_str(), separator);
  return pieces;
}

// The width a pin list gives its function: its entries but the first.
uint32_t WidthOf(const std::string &pinList) {
  // A list such as "12,0,1,2,3" has five entries and so a width of 4. A list with a single entry
  // has width 0, the same as a missing one.
  const std::size_t entries = Split(pinList, ",").size();
  return entries < 2 ? 0 : static_cast<uint32_t>(entries - 1);
}

} // namespace

TargetDrm_t::TargetDrm_t(Corvane2Device_t *device, const std::string &name)
    : TargetCell_t(device, name, kDrmKind),
      CellModule_t(name, "DRM") {
  pins_.fill({kFreePin, 0});
  LoadPinouts();
}

bool TargetDrm_t::ConnectTrace(std::string &error) {
  return ConnectCell(error);
}

void TargetDrm_t::DisconnectTrace() { DisconnectCell(); }

// A clause without exactly one "=" is ignored.
void TargetDrm_t::LoadPinouts() {
  for (const auto &[id, value] : GetPinouts()) {
    for (const std::string &clause : Split(value, ";")) {
      const std::vector<std::string> pieces = Split(clause, "=");
      if (pieces.size() == 2) {
        // The value "dsp=8,0,1;pti=9,2,3" stores two lists under one id. If a name occurs twice,
        // the later clause replaces the earlier one.
        pinouts_[id][pieces[0]] = pieces[1];
      }
    }
  }
}

// The new width is tried together with those already reserved, and nothing is changed unless one
// pin map fits them all. After a failure the earlier reservations and the selected map still
// stand.
bool TargetDrm_t::ReserveFunction(uint32_t code, uint32_t width,
                                  std::string &error) {
  const int place = PortFunction(code);
  if (place < 0) {
    error = "not supported";
    return false;
  }
  std::array<uint32_t, 3> wanted = widths_;
  wanted[place] = width;
  for (const auto &[id, pinout] : pinouts_) {
    bool matches = true;
    for (std::size_t function = 0; function < wanted.size() && matches;
         ++function) {
      const auto list = pinout.find(kPortFunctions[function].name);
      const uint32_t offered = list == pinout.end() ? 0 : WidthOf(list->second);
      // A width of 0 means the function is not wanted and fits any map. Otherwise the width must
      // be equal: a map offering 8 does not serve a request for 4.
      matches = wanted[function] == 0 || wanted[function] == offered;
    }
    if (matches) {
      // The first map that fits is taken, and it may differ from the one selected before. Pin
      // lists fetched earlier can then be out of date, so they should be read after the last
      // reservation.
      selected_ = id;
      widths_[place] = width;
      return true;
    }
  }
  error = "No pin map found";
  return false;
}

bool TargetDrm_t::AllocatePin(uint32_t pin, uint32_t code, uint32_t value,
                              std::string &error) {
  if (pin >= kDrmPins) {
    error = "Invalid pin number";
    return false;
  }
  // A function may allocate a pin it already holds, which just replaces the value; only a pin held
  // by another function is refused.
  if (pins_[pin].function != kFreePin && pins_[pin].function != code) {
    error = "Pin cannot be allocated it is already in use";
    return false;
  }
  pins_[pin] = {code, value};
  return true;
}

void TargetDrm_t::ReleasePin(uint32_t pin) {
  if (pin < kDrmPins) {
    pins_[pin] = {kFreePin, 0};
  }
}

void TargetDrm_t::ReleasePinsOfType(uint32_t code) {
  for (Pin_t &pin : pins_) {
    if (pin.function == code) {
      pin = {kFreePin, 0};
    }
  }
}

// Returns the whole list of the selected map, including the first entry that WidthOf does not
// count. It is empty for an unknown function, or when no map is selected or the map lacks the
// function.
std::vector<uint32_t> TargetDrm_t::GetPinsForFunction(uint32_t code) {
  std::vector<uint32_t> pins;
  const int place = PortFunction(code);
  const auto pinout = pinouts_.find(selected_);
  if (place < 0 || pinout == pinouts_.end()) {
    return pins;
  }
  const auto list = pinout->second.find(kPortFunctions[place].name);
  if (list == pinout->second.end()) {
    return pins;
  }
  for (const std::string &entry : Split(list->second, ",")) {
    pins.push_back(
        static_cast<uint32_t>(std::strtoul(entry.c_str(), nullptr, 10)));
  }
  return pins;
}

// Stops at the first pin the driver refuses: pins before it are already written, and the enable
// call is not made.
bool TargetDrm_t::ProgramPins(std::string &error) {
  PLATFORM_LOG_ENTRY("EvxTrace::Corvane2::TargetDrm_t::EnablePins");
  for (uint32_t pin = 0; pin < kDrmPins; ++pin) {
    const uint32_t usage = UsageCode(pins_[pin].function, pins_[pin].value);
    const int result =
        usage == 0 ? kIpOk : DRM_set_pin_usage(Driver(), pin, usage);
    if (result != kIpOk) {
      return DriverFailure(result, error);
    }
  }
  static constexpr uint32_t kNoDspDecode = 0;
  const int result = DRM_enable(Driver(), &kNoDspDecode);
  return result == kIpOk || DriverFailure(result, error);
}

bool TargetDrm_t::UnreserveAll(std::string &) { return true; }

IDevicePlatform_t::NameValueList TargetDrm_t::GetPinouts() {
  IDevicePlatform_t::NameValueList pinouts;
  GetDevice()->GetModuleMappingValue(Name(), "DRM", "program.pinouts", pinouts);
  return pinouts;
}

std::vector<uint32_t>
TargetDrm_t::GetPortWidthsForTransmitter(const std::string &name,
                                         std::string &) {
  std::vector<uint32_t> widths;
  for (const auto &[id, pinout] : pinouts_) {
    const auto list = pinout.find(name);
    const uint32_t width = list == pinout.end() ? 0 : WidthOf(list->second);
    if (width != 0) {
      widths.push_back(width);
    }
  }
  // Sorting has to come first, since std::unique removes only neighbouring duplicates: widths 16,
  // 4, 16 become 4, 16.
  std::sort(widths.begin(), widths.end());
  widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
  return widths;
}

} // namespace Corvane2
} // namespace EvxTrace
