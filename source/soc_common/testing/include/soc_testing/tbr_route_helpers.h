// What the tests of the routes into a trace buffer router of either SoC
// generation ask of the router's target: the ATB ids it has left, and its
// settings set to stop when its buffer is full.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soc_target_tbr.h"
#include "uConfig.h"

namespace EvxTrace {
namespace SocTesting {

// How many ATB ids the router can still hand out (each taken and given back).
inline uint32_t FreeAtids(SocCommon::TargetTbr_t& router)
{
    std::vector<uint32_t> atids;
    uint32_t atid = 0;
    std::string poolError;
    while (router.AllocateAtid(&atid, poolError)) {
        atids.push_back(atid);
    }
    for (const uint32_t taken : atids) {
        router.ReleaseAtid(taken);
    }
    return static_cast<uint32_t>(atids.size());
}

// The router's settings with "Stop on buffer full" in place of the
// circular buffer.
inline void StopOnFull(SocCommon::TargetTbr_t& router)
{
    QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
    router.GetTraceConfiguration(settings);
    settings.SetVariable("CIRCULARBUFFER", "Stop on buffer full", "CHANNEL-SETUP");
    router.SetTraceConfiguration(settings);
}

}  // namespace SocTesting
}  // namespace EvxTrace
