// The target of the trace export clock (PLL): one divider output of the PLL
// controller clocks the trace port. The routes to the external receiver list
// its clock steps and pick one, the DSP cores' routes to their trace buffers
// switch it to its slowest or fastest setting. Step s is divide factor
// minimum + s: step 0 is the fastest clock.
//
// It reaches the controller as its export-clock record says (page, access
// component, base address), counts its connections, and connects by the
// failure text of the SoC's own cells (kSocCellKind). The driver keeps the
// factor last set while it is open.
#pragma once

#include <cstdint>
#include <string>

#include "corvane2_tables.h"
#include "cv2_export_clock.h"
#include "soc_export_clock.h"
#include "soc_target_cell.h"

namespace EvxTrace {
namespace Corvane2 {

class Corvane2Device_t;

class TargetCV2ExportClock_t final : public SocCommon::TargetCellBase_t, public SocCommon::ExportClock_t {
public:
    // Throws the device's std::runtime_error for a component without an
    // export-clock record.
    TargetCV2ExportClock_t(Corvane2Device_t* device, const std::string& name);
    ~TargetCV2ExportClock_t() override;

    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;

    // Maximum - minimum + 1.
    int GetNumberOfClockSteps() const override;
    // The step's divide factor, 0 for a step outside the range; needs no
    // connection.
    bool GetDivideFactor(uint64_t step, float& factor, std::string& error) const override;
    bool SetClockStep(uint64_t step, std::string& error) override;
    // The fastest and the slowest clock.
    bool SetMinimumDivideFactor(std::string& error);
    bool SetMaximumDivideFactor(std::string& error);

private:
    // The driver is opened here rather than through TargetCell_t, since its
    // open takes the clock's limits.
    int OpenDriver(IpTargetAccess_t* const* record) override;
    bool CloseDriver() override;
    bool DriverOpen() const override;

    // False with the text while disconnected.
    bool Connected(std::string& error) const;
    bool StepInRange(uint64_t step, std::string& error) const;
    // Sets the factor through the driver; false with the text while
    // disconnected or on a driver error.
    bool SetDivideFactor(uint32_t factor, std::string& error);

    const ExportClockDetail_t detail_;
    cv2_export_clock_state* handle_ = nullptr;
};

}  // namespace Corvane2
}  // namespace EvxTrace
