// The decoder's configuration record, set from configuration codes by the
// decoder object and read by the routers, the column table and the sample
// manager.
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {

struct DecoderConfiguration {
    int mode = 0;  // 0, 1 or 2
    std::uint8_t firstFlag = 1;
    std::uint8_t secondFlag = 0;
    // Every Route begins with a "Start of trace" status row from the
    // fallback unit.
    std::uint8_t startMarker = 0;
    std::uint8_t fourthFlag = 0;
    std::uint8_t reserved = 0;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
