// The target of the debug resource manager (DRM), the second-generation
// SoC's trace pin manager: it keeps which trace function holds each of the
// 34 pins, selects the pinout that gives a function the port width asked
// for, and programs the pins' multiplexing through the DRM driver. The
// routes to the external receiver reach it as PinManager_t.
//
// Function codes: 2 DSP trace clock, 3 DSP trace data, 4 TPIU clock, 5 TPIU
// trace data, 6 the pin the Cortex-A15 route gives pin 3, 8 PTI (the pin's
// value 0 to 3 selects the signal), 9 a free pin; 1 and 7 have usage codes
// of their own. Port widths are those of "dsp" (3), "tpiu" (5) and "pti"
// (8). A pinout is "<function>=<pin>,<pin>,...;..." from the device's
// "program.pinouts" entries of the module "DRM"; the first pin of a list is
// not counted in the width.
//
// Connections are counted, by the failure texts of the SoC's own cells. Pin
// ownership and the selected pinout survive disconnections. The target
// takes no lock: its routes call it under theirs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "drm.h"
#include "pin_manager.h"
#include "soc_target_cell.h"

namespace EvxTrace {
namespace Corvane2 {

class Corvane2Device_t;

class TargetDrm_t final
    : public SocCommon::TargetCell_t<DrmState_t, DRM_open, DRM_close>,
      public PinManager_t,
      public SocCommon::CellModule_t {
public:
  TargetDrm_t(Corvane2Device_t *device, const std::string &name);

  bool ConnectTrace(std::string &error) override;
  void DisconnectTrace() override;
  TraceModule_t *GetTraceModule() override { return this; }

  // Selects the first pinout, in text order of the ids, that gives every
  // function its current width with the code's width replaced: "No pin
  // map found" when none does, "not supported" for a code other than 3, 5
  // and 8; nothing changes on failure.
  bool ReserveFunction(uint32_t code, uint32_t width,
                       std::string &error) override;
  // A free pin, or one the function holds already, takes {code, value}:
  // "Invalid pin number" outside 0 to 33, else "Pin cannot be allocated it
  // is already in use".
  bool AllocatePin(uint32_t pin, uint32_t code, uint32_t value,
                   std::string &error) override;
  void ReleasePin(uint32_t pin) override;
  void ReleasePinsOfType(uint32_t code) override;
  // The function's pins in the selected pinout, first included, in text
  // order; empty for another code or without a pinout.
  std::vector<uint32_t> GetPinsForFunction(uint32_t code) override;
  // Writes every pin's usage code, then enables the DRM; stops at the
  // first driver error with its text.
  bool ProgramPins(std::string &error) override;
  // Writes nothing; true.
  bool UnreserveAll(std::string &error) override;
  IDevicePlatform_t::NameValueList GetPinouts() override;
  // The non-zero widths that the pinouts give the function, ascending.
  std::vector<uint32_t>
  GetPortWidthsForTransmitter(const std::string &name,
                              std::string &error) override;

private:
  struct Pin_t {
    uint32_t function;
    uint32_t value;
  };
  // Function name -> pin list, by pinout id.
  using Pinout_t = std::map<std::string, std::string>;

  void LoadPinouts();

  std::array<Pin_t, kDrmPins> pins_;
  std::map<std::string, Pinout_t> pinouts_;
  // The current widths of "dsp", "tpiu" and "pti".
  std::array<uint32_t, 3> widths_{};
  std::string selected_;
};

} // namespace Corvane2
} // namespace EvxTrace
