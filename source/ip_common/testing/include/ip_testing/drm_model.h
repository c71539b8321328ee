// The face of the second-generation debug resource manager's model ("drm"):
// PID with the module id in bits 27:16, DPM_CLAIM, whose bit 28 reads set
// while another owner holds the debug pin manager, DPM_DSP_DECODE and the
// 34 pins' control registers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ip_testing/cell_model.h"

namespace IpTesting {

class DrmModel : public CellModel {
public:
  static constexpr uint32_t kPid = 0x000;
  static constexpr uint32_t kDpmClaim = 0x050;
  static constexpr uint32_t kDpmDspDecode = 0x060;
  static constexpr uint32_t kPins = 34;

  DrmModel(std::string processor, uint16_t page, uint64_t base,
           uint32_t moduleId)
      : CellModel(
            std::move(processor), page, base, "drm",
            EmuTgtLinkTesting::ModelParameterText({{"moduleId", moduleId}})) {}

  // The control register of pin n.
  static constexpr uint32_t BwtCtl(uint32_t pin) { return 0x080 + 4 * pin; }
  uint32_t Pin(uint32_t pin) const { return Word(BwtCtl(pin)); }

  // Whether another owner holds the debug pin manager.
  void SetHeldElsewhere(bool held) { SetValue("heldElsewhere", held ? 1 : 0); }
};

} // namespace IpTesting
