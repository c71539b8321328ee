/*
 * Opens, configures, enables and closes a DRM unit through the accessors of drm_access.h. Opening
 * checks the module id before a handle is handed out. Pin usages are then only collected in the
 * handle; enable claims the DPM, selects the DSP decode and writes the collected codes to the
 * pins, so a usage set later reaches the target at the next enable. Close gives up the claim and
 * the handle but leaves the pin registers as they are.
 */
#include "drm.h"

#include <cstdlib>

#include "drm_access.h"
#include "ip_driver.h"
#include "ip_handle_registry.h"
#include "ip_identity.h"
#include "ip_unit_steps.h"

struct DrmState_t {
  uint32_t tag;
  // The caller's record, kept for the handle's life.
  const IpTargetAccess_t *access;
  // Usage code by pin number. Open sets them all to 0, and enable skips a pin whose code is 0.
  uint32_t usage[kDrmPins];
};

namespace {

// "DRM" and a version byte in memory order.
constexpr uint32_t kDrmTag = 0x014D5244;

constexpr uint32_t kClaimRequest = 0x60000000;
constexpr uint32_t kClaimedElsewhere = 0x10000000;
constexpr uint32_t kDpmEnable = 0x80000000;
constexpr uint32_t kClaimBits = 0xC0000000;
constexpr uint32_t kPinEnable = 0x80000000;

bool IsDrm(const DrmState_t *handle) { return ip_handle_is(handle, kDrmTag); }

int verify_module_id(const IpTargetAccess_t *access) {
  return ip_verify_module_id(access, DRM_READ_PID, kDrmModuleId);
}

// Requests the DPM and reads the claim back: bit 28 set means another owner
// holds it. A failed access ends the claim with its code.
int claim_dpm(const IpTargetAccess_t *access) {
  uint32_t claim = 0;
  int result = kIpOk;
  if ((result = DRM_WRITE_DPM_CLAIM(access, kClaimRequest)) != kIpOk ||
      (result = DRM_READ_DPM_CLAIM(access, &claim)) != kIpOk) {
    return result;
  }
  // A read-back of 0x60000000 has bit 28 clear and gives kIpOk; 0x70000000 gives kIpOwnership.
  return (claim & kClaimedElsewhere) != 0 ? kIpOwnership : kIpOk;
}

// Clears the claim and enable bits; a failed access leaves the DPM as it is.
int unclaim_dpm(const IpTargetAccess_t *access) {
  uint32_t claim = 0;
  if (DRM_READ_DPM_CLAIM(access, &claim) == kIpOk) {
    // Other bits go back as they were read: 0x80000000, the value enable wrote, becomes 0.
    DRM_WRITE_DPM_CLAIM(access, claim & ~kClaimBits);
  }
  return kIpOk;
}

} // namespace

int DRM_open(IpTargetAccess_t *const *access, DrmState_t **handle) {
  IP_LOG_ENTRY();
  if (access == nullptr || *access == nullptr || handle == nullptr) {
    return kIpBadParameter;
  }
  *handle = nullptr;
  ip_block_ptr<DrmState_t> state(
      static_cast<DrmState_t *>(std::malloc(sizeof(DrmState_t))));
  if (state == nullptr) {
    PLATFORM_LOG(PLATFORM_LOG_ERROR, __func__, "Error opening DRM: %d",
                 kIpNoMemory);
    return kIpNoMemory;
  }
  *state = {kDrmTag, *access, {}};
  // Checked while state still owns the block, so the caller's handle stays null on a mismatch or a
  // failed read.
  const int result = verify_module_id(state->access);
  if (result != kIpOk) {
    PLATFORM_LOG(PLATFORM_LOG_ERROR, __func__, "Error opening DRM: %d", result);
    return result;
  }
  *handle = state.release();
  PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, __func__,
               "Opened DRM. Returning handle %p", static_cast<void *>(*handle));
  return kIpOk;
}

int DRM_set_pin_usage(DrmState_t *handle, uint32_t pin, uint32_t usage) {
  if (!IsDrm(handle)) {
    return kIpInvalidHandle;
  }
  // The pin indexes the usage array below, so its range must be tested first. Usage 0 is accepted
  // and takes the pin out of the next enable.
  if (pin >= kDrmPins || usage > kDrmHighestUsage) {
    return kIpBadParameter;
  }
  handle->usage[pin] = usage;
  return kIpOk;
}

int DRM_enable(DrmState_t *handle, const uint32_t *dspDecode) {
  IP_LOG_ENTRY();
  if (!IsDrm(handle)) {
    return kIpInvalidHandle;
  }
  if (dspDecode == nullptr) {
    return kIpBadParameter;
  }
  const IpTargetAccess_t *access = handle->access;
  int result = kIpOk;
  // The order counts: enabling before the read-back would touch a DPM that another owner may hold.
  // The first failure skips the remaining accesses.
  if ((result = claim_dpm(access)) != kIpOk ||
      (result = DRM_WRITE_DPM_CLAIM(access, kDpmEnable)) != kIpOk ||
      (result = DRM_WRITE_DPM_DSP_DECODE(access, *dspDecode)) != kIpOk) {
    return result;
  }
  for (uint32_t pin = 0; pin < kDrmPins; ++pin) {
    // Code 13 on pin 2 is written as 0x8000000D.
    if (handle->usage[pin] != 0 &&
        (result = DRM_WRITE_BWT_CTL(
             access, pin, handle->usage[pin] | kPinEnable)) != kIpOk) {
      return result;
    }
  }
  return kIpOk;
}

int DRM_close(DrmState_t *handle) {
  IP_LOG_ENTRY();
  if (!IsDrm(handle)) {
    return kIpInvalidHandle;
  }
  unclaim_dpm(handle->access);
  PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, __func__, "Closed DRM handle %p",
               static_cast<void *>(handle));
  ip_close_tagged(handle, kDrmTag);
  return kIpOk;
}
