// The debug resource manager (DRM) driver of the second-generation SoC: the
// trace pins' multiplexing. Each of the 34 pins is given a usage code
// (which trace signal it carries); DRM_enable claims the debug pin manager
// (DPM), enables it, selects the DSP decode and writes the usage of every
// pin that has one. Functions and results as every cell driver's
// (ip_driver.h); the handle is a tagged state block, and every function
// answers kIpInvalidHandle (29) for a handle that is not an open DRM's.
//
// Open (checks the module id) -> set_pin_usage ... -> enable -> close.
#pragma once

#include <cstdint>

#include "target_access.h"

struct DrmState_t;

// Pins 0 to 33.
constexpr uint32_t kDrmPins = 34;
// Usage codes 0 (the pin is not written) to 14.
constexpr uint32_t kDrmHighestUsage = 14;

// Keeps the caller's record, which must outlive the handle, and checks the
// module id (DRM_PID bits 27:16): kIpIdentityMismatch, and no handle, when
// it differs. kIpBadParameter for a missing argument, kIpNoMemory,
// kIpReadFailure. The handle output is cleared on failure.
int DRM_open(IpTargetAccess_t *const *access, DrmState_t **handle);

// Stores the pin's usage code for the next DRM_enable; kIpBadParameter for
// a pin above 33 or a code above 14.
int DRM_set_pin_usage(DrmState_t *handle, uint32_t pin, uint32_t usage);

// Claims the DPM (kIpOwnership when another owner holds it), enables it,
// writes *dspDecode to the DSP decode selection and every non-zero usage
// code with the enable bit to its pin's register. The first failed access
// ends the call (kIpReadFailure, kIpWriteFailure); what was written stays.
// kIpBadParameter for a missing value.
int DRM_enable(DrmState_t *handle, const uint32_t *dspDecode);

// Releases the DPM claim and frees the block; the pin registers keep their
// values.
int DRM_close(DrmState_t *handle);
