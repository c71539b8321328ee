// The target of the trace export clock (Pll_0): the SoC divider of the
// clock that drives the trace port. The routes to the external receiver let
// the receiver calibrate the link by stepping it: step 0 is the largest
// divide factor (the slowest clock), each further step lowers the factor by
// one. Connections are counted; the divider keeps the last factor written.
#pragma once

#include <cstdint>
#include <string>

#include "cv3_export_clock.h"
#include "soc_export_clock.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetCV3ExportClock_t final
    : public TargetCell_t<cv3_export_clock_state, CV3_EXPORT_CLOCK_open, CV3_EXPORT_CLOCK_close>,
      public SocCommon::ExportClock_t {
public:
    TargetCV3ExportClock_t(Corvane3Device_t* device, const std::string& name);

    // The first connection reads the SoC's range of divide factors.
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;

    // Every step from the largest divide factor down to the smallest.
    int GetNumberOfClockSteps() const override;
    // The step's divide factor; needs no connection.
    bool GetDivideFactor(uint64_t step, float& factor, std::string& error) const override;
    bool SetClockStep(uint64_t step, std::string& error) override;

private:
    int OnDriverOpened() override;
    bool StepInRange(uint64_t step, std::string& error) const;

    // Until the first connection reads the SoC's.
    uint32_t maxDivideFactor_ = 16;
    uint32_t minDivideFactor_ = 8;
};

}  // namespace Corvane3
}  // namespace EvxTrace
