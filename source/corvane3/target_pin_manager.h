// The target of the trace pin manager (DRM): it keeps which trace function
// holds each pin and puts the trace port's signals on the SoC's pads through
// the pin multiplexer. Reservations take effect at ProgramPins. The routes
// reach it as PinManager_t by a checked cast. Connections are counted; the
// first reservation connects when nothing has. Calls on one pin manager
// must not overlap.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cv3_pinmux.h"
#include "pin_manager.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetPinManager_t final : public TargetCell_t<cv3_pinmux_state, CV3_PINMUX_open, CV3_PINMUX_close>,
                                 public PinManager_t,
                                 public CellModule_t {
public:
    // The number of pins, by pin index.
    static constexpr uint32_t kPins = 34;

    TargetPinManager_t(Corvane3Device_t* device, const std::string& name);

    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    TraceModule_t* GetTraceModule() override { return this; }

    bool ReserveFunction(uint32_t type, uint32_t dataIndex, std::string& error) override;
    bool AllocatePin(uint32_t pinIndex, uint32_t type, uint32_t dataIndex, std::string& error) override;
    void ReleasePin(uint32_t pinIndex) override;
    void ReleasePinsOfType(uint32_t type) override;
    std::vector<uint32_t> GetPinsForFunction(uint32_t type) override;
    bool ProgramPins(std::string& error) override;
    bool UnreserveAll(std::string& error) override;
    IDevicePlatform_t::NameValueList GetPinouts() override;
    std::vector<uint32_t> GetPortWidthsForTransmitter(const std::string& name, std::string& error) override;

    // The trace port width the routes set up; GetPinsForFunction (5) hands
    // out that many data pins.
    void SetDataPinCount(uint32_t count) { dataPinCount_ = count; }

private:
    // The function type holding each pin; kFreePin for none.
    std::array<uint32_t, kPins> pins_;
    uint32_t dataPinCount_ = 0;
};

}  // namespace Corvane3
}  // namespace EvxTrace
