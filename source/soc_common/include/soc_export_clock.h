// What the routes to the external receiver use of the trace export clock of
// either SoC generation: the receiver calibrates the link by listing the
// clock's steps, reading their divide factors and picking one. Each
// generation's export clock target states what its steps mean.
#pragma once

#include <cstdint>
#include <string>

namespace EvxTrace {
namespace SocCommon {

class ExportClock_t {
public:
    virtual int GetNumberOfClockSteps() const = 0;
    // The step's divide factor.
    virtual bool GetDivideFactor(uint64_t step, float& factor, std::string& error) const = 0;
    virtual bool SetClockStep(uint64_t step, std::string& error) = 0;

protected:
    ~ExportClock_t() = default;
};

}  // namespace SocCommon
}  // namespace EvxTrace
