// The DRM registers that the driver reaches, one accessor per register and
// direction; the pins' control registers by pin number.
#pragma once

#include <cstdint>

#include "target_access.h"

// Bits 27:16 the module id.
int DRM_READ_PID(const IpTargetAccess_t *access, uint32_t *value);
// Bit 31 enables the DPM, bit 30 with bit 29 claims it, bit 28 reads 1 while
// another owner holds it.
int DRM_READ_DPM_CLAIM(const IpTargetAccess_t *access, uint32_t *value);
int DRM_WRITE_DPM_CLAIM(const IpTargetAccess_t *access, uint32_t value);
int DRM_WRITE_DPM_DSP_DECODE(const IpTargetAccess_t *access, uint32_t value);
// Pin n, 0 to 33 (DRM_BWT_CTL_n): bit 31 enables, the low bits hold the
// usage code. kIpWriteFailure for another pin.
int DRM_WRITE_BWT_CTL(const IpTargetAccess_t *access, uint32_t pin,
                      uint32_t value);
