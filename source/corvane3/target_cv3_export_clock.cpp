#include "target_cv3_export_clock.h"

#include <algorithm>

namespace EvxTrace {
namespace Corvane3 {

TargetCV3ExportClock_t::TargetCV3ExportClock_t(Corvane3Device_t* device, const std::string& name)
    : TargetCell_t(device, name, kSocCellKind)
{
}

bool TargetCV3ExportClock_t::ConnectTrace(std::string& error)
{
    return ConnectCell(error);
}

void TargetCV3ExportClock_t::DisconnectTrace()
{
    DisconnectCell();
}

int TargetCV3ExportClock_t::OnDriverOpened()
{
    uint32_t maxFactor = 0;
    uint32_t minFactor = 0;
    int result = CV3_EXPORT_CLOCK_get_max_div_factor(Driver(), &maxFactor);
    if (result != kIpOk || (result = CV3_EXPORT_CLOCK_get_min_div_factor(Driver(), &minFactor)) != kIpOk) {
        return result;
    }
    maxDivideFactor_ = maxFactor;
    minDivideFactor_ = std::min(maxFactor, minFactor);
    return kIpOk;
}

int TargetCV3ExportClock_t::GetNumberOfClockSteps() const
{
    return static_cast<int>(maxDivideFactor_ - minDivideFactor_ + 1);
}

// Every step that GetNumberOfClockSteps counts is usable, the smallest
// divide factor included.
bool TargetCV3ExportClock_t::StepInRange(uint64_t step, std::string& error) const
{
    if (step > maxDivideFactor_ - minDivideFactor_) {
        error = "Step number is outside the range for this clock";
        return false;
    }
    return true;
}

bool TargetCV3ExportClock_t::GetDivideFactor(uint64_t step, float& factor, std::string& error) const
{
    factor = 0;
    if (!StepInRange(step, error)) {
        return false;
    }
    factor = static_cast<float>(maxDivideFactor_ - step);
    return true;
}

bool TargetCV3ExportClock_t::SetClockStep(uint64_t step, std::string& error)
{
    if (Driver() == nullptr) {
        error = "Clock is not connected";
        return false;
    }
    if (!StepInRange(step, error)) {
        return false;
    }
    const int result = CV3_EXPORT_CLOCK_set_div_factor(Driver(), static_cast<uint32_t>(maxDivideFactor_ - step));
    return result == kIpOk || DriverFailure(result, error);
}

}  // namespace Corvane3
}  // namespace EvxTrace
