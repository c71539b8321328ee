// The trace-buffer-router route factory of a TallySet2 counter block: the
// block's counts are read through its own target, so it has no route into
// the router and the factory never makes one.
#pragma once

#include <string>

namespace EvxTrace {

class TraceRoutePlatform_t;

namespace Corvane3 {

class Corvane3Device_t;

class TraceRouteTallyset2Tbr_t {
public:
    TraceRouteTallyset2Tbr_t() = delete;

    // Logs its entry and answers null; the error text is left as it is.
    static TraceRoutePlatform_t* Construct(Corvane3Device_t* device, const std::string& cpuName,
                                           std::string& error);
};

}  // namespace Corvane3
}  // namespace EvxTrace
