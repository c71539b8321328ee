#include "arm_trace_testing/trace_encoders.h"

namespace ArmTraceTesting {

std::vector<std::pair<std::string, std::uint32_t>> CoresightSettings(Protocol protocol, bool cycleCounting)
{
    switch (protocol) {
    case Protocol::Etmv3:
        // ETMv3.5, no cycle accuracy, context id or time stamps.
        return {{"Protocol", 3}, {"ETMID", 0x4114F250}, {"ETMControl", 0}, {"ETMConfigurationCodeEx", 0}};
    case Protocol::Ptm:
        // PFTv1.1, no cycle accuracy, context id or time stamps.
        return {{"Protocol", 6}, {"ETMID", 0x411CF312}, {"ETMControl", 0}, {"ETMConfigurationCodeEx", 0}};
    case Protocol::Etmv4:
        break;
    }
    // ETMv4.0 of an Armv8-A core: 64-bit addresses, 32-bit context ids,
    // 64-bit time stamps, cycle counting supported, commit option 1.
    constexpr std::uint32_t kCycleCounting = 0x10;
    constexpr std::uint32_t kTimestamps = 0x800;
    return {{"Protocol", 7},
            {"ETMVTrcIdr0", 0x28000EA1},
            {"ETMVTrcIdr1", 0x4100F403},
            {"ETMVTrcIdr2", 0x00000488},
            {"ETMTrcConfigR", 0x1 | kTimestamps | (cycleCounting ? kCycleCounting : 0)}};
}

}  // namespace ArmTraceTesting
