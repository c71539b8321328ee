// The system clock of the microcontroller under debug, measured by reading
// its clock-control registers through the core's target adapter and
// decoding them by the rules of the part's kind. The serial-wire output's
// bit rate is the trace clock divided by the prescaler, so the ITM-over-SWO
// route needs it to choose the prescaler and the COM-port speed.
#pragma once

#include <cstdint>
#include <string>

namespace Qx {
namespace Kel {
namespace Lumen {
class TargetAdapter;
}
}  // namespace Kel
}  // namespace Qx

namespace EvxTrace {
namespace Brisk {

// The clock in Hz of the part the device id names (its code whatever the
// version field, the generic id in full), read with 4-byte reads on page 0;
// nothing is written. True with a frequency above 0. False with
// "Internal Error: Failed to access target" without an adapter, and with
// the one text that asks for the frequency to be entered by hand for
// every other failure: a failed read, an id of no kind (nothing is read),
// a clock source that cannot be decoded, a frequency of 0. hz is 0 then.
bool DetectSystemClock(int32_t deviceId, Qx::Kel::Lumen::TargetAdapter* coreAdapter, uint32_t& hz,
                       std::string& error);

}  // namespace Brisk
}  // namespace EvxTrace
