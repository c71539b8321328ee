/*
 * Gives each DRM register its offset and name and reaches it through ip_read32 or ip_write32,
 * whose result goes back to the caller unchanged. Each accessor passes its own IP_LOG_SITE, so a
 * traced access carries the accessor's name beside the register's.
 */
#include "drm_access.h"

#include <iterator>

#include "drm.h"
#include "ip_access.h"

namespace {

constexpr IpRegister_t kPid = {0x000, "DRM_PID"};
constexpr IpRegister_t kDpmClaim = {0x050, "DRM_DPM_CLAIM"};
constexpr IpRegister_t kDpmDspDecode = {0x060, "DRM_DPM_DSP_DECODE"};

// The argument must be a literal number, because #n pastes it into the name as written: 17 gives
// offset 0x080 + 4 * 17 = 0xC4 and the name DRM_BWT_CTL_17.
#define DRM_BWT_CTL(n)                                                         \
  { 0x080 + 4 * (n), "DRM_BWT_CTL_" #n }
constexpr IpRegister_t kBwtCtl[] = {
    DRM_BWT_CTL(0),  DRM_BWT_CTL(1),  DRM_BWT_CTL(2),  DRM_BWT_CTL(3),
    DRM_BWT_CTL(4),  DRM_BWT_CTL(5),  DRM_BWT_CTL(6),  DRM_BWT_CTL(7),
    DRM_BWT_CTL(8),  DRM_BWT_CTL(9),  DRM_BWT_CTL(10), DRM_BWT_CTL(11),
    DRM_BWT_CTL(12), DRM_BWT_CTL(13), DRM_BWT_CTL(14), DRM_BWT_CTL(15),
    DRM_BWT_CTL(16), DRM_BWT_CTL(17), DRM_BWT_CTL(18), DRM_BWT_CTL(19),
    DRM_BWT_CTL(20), DRM_BWT_CTL(21), DRM_BWT_CTL(22), DRM_BWT_CTL(23),
    DRM_BWT_CTL(24), DRM_BWT_CTL(25), DRM_BWT_CTL(26), DRM_BWT_CTL(27),
    DRM_BWT_CTL(28), DRM_BWT_CTL(29), DRM_BWT_CTL(30), DRM_BWT_CTL(31),
    DRM_BWT_CTL(32), DRM_BWT_CTL(33),
};
#undef DRM_BWT_CTL
// Ties the table to the pin count that drm.cpp loops over; changing one without the other stops
// the build.
static_assert(std::size(kBwtCtl) == kDrmPins);

} // namespace

int DRM_READ_PID(const IpTargetAccess_t *access, uint32_t *value) {
  return ip_read32(IP_LOG_SITE, access, kPid, value);
}

int DRM_READ_DPM_CLAIM(const IpTargetAccess_t *access, uint32_t *value) {
  return ip_read32(IP_LOG_SITE, access, kDpmClaim, value);
}

int DRM_WRITE_DPM_CLAIM(const IpTargetAccess_t *access, uint32_t value) {
  return ip_write32(IP_LOG_SITE, access, kDpmClaim, value);
}

int DRM_WRITE_DPM_DSP_DECODE(const IpTargetAccess_t *access, uint32_t value) {
  return ip_write32(IP_LOG_SITE, access, kDpmDspDecode, value);
}

int DRM_WRITE_BWT_CTL(const IpTargetAccess_t *access, uint32_t pin,
                      uint32_t value) {
  // Tested before the table is indexed, so pin 34 ends here without an access to the target.
  if (pin >= std::size(kBwtCtl)) {
    return kIpWriteFailure;
  }
  return ip_write32(IP_LOG_SITE, access, kBwtCtl[pin], value);
}
