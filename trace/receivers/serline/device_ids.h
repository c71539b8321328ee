// The device families with serial-wire trace, as the device identifier's
// device test (CChipIdLookup::MatchDeviceId) tells them apart: the id and
// mask of each row, in the order the rows are asked, the first match
// deciding. The receiver checks the probe's set-up for the family by this
// table, and the channel driver chooses the device kind whose clock it
// reads by it. Tests and fixtures name these constants, never the numbers.
//
// The Vodazi devices report one family marker, compared in every bit. The
// Fernhi and SenseDot parts are known by their JTAG identification codes,
// compared without the version field (bits 28-31).
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

enum class DeviceFamily { kVodazi, kFernhi, kSenseDot };

struct DeviceIdRow {
    DeviceFamily family;
    uint32_t id;
    uint32_t mask;
};

inline constexpr uint32_t kVodaziMarker = 0xF0F0F0F0;
inline constexpr uint32_t kVodaziMarkerMask = 0xFFFFFFFF;
inline constexpr uint32_t kJtagIdMask = 0x0FFFFFFF;

inline constexpr uint32_t kFernhiJtagId1 = 0x0B4E102F;
inline constexpr uint32_t kFernhiJtagId2 = 0x0B4E202F;
inline constexpr uint32_t kSenseDotJtagId1 = 0x05D1302F;
inline constexpr uint32_t kSenseDotJtagId2 = 0x05D1402F;
inline constexpr uint32_t kSenseDotJtagId3 = 0x05D1502F;

inline constexpr DeviceIdRow kSwoDeviceFamilies[] = {
    {DeviceFamily::kVodazi, kVodaziMarker, kVodaziMarkerMask},
    {DeviceFamily::kFernhi, kFernhiJtagId1, kJtagIdMask},
    {DeviceFamily::kFernhi, kFernhiJtagId2, kJtagIdMask},
    {DeviceFamily::kSenseDot, kSenseDotJtagId1, kJtagIdMask},
    {DeviceFamily::kSenseDot, kSenseDotJtagId2, kJtagIdMask},
    {DeviceFamily::kSenseDot, kSenseDotJtagId3, kJtagIdMask},
};

// Every row can be told apart: no two codes agree in their compared bits,
// and no code agrees with the marker in them.
constexpr bool DeviceIdsDistinct()
{
    for (const DeviceIdRow& row : kSwoDeviceFamilies) {
        for (const DeviceIdRow& other : kSwoDeviceFamilies) {
            const uint32_t mask = row.mask & other.mask;
            if (&row != &other && ((row.id ^ other.id) & mask) == 0) {
                return false;
            }
        }
    }
    return true;
}
static_assert(DeviceIdsDistinct(), "device ids that the device test cannot tell apart");

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
