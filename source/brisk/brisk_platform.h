// The microcontroller platform: the one object per process behind the
// library's GetDevice export, which only makes devices.
#pragma once

#include <cstdint>
#include <string>

#include "platform_base.h"

namespace EvxTrace {
namespace Brisk {

class Platform_t : public PlatformBase_t {
public:
    // The process's platform, made on the first call; two first calls on two
    // threads get the one object. Null, with the reason logged, when it
    // cannot be made; a later call tries again. It lives until the process
    // ends.
    static Platform_t* Instance();

    // A new device of the part the id names, owned by the caller; null for an
    // id of no part (the reason logged) or when it cannot be built.
    IDevicePlatform_t* CreateDevice(const std::string& deviceName, int32_t deviceId) override;
};

}  // namespace Brisk
}  // namespace EvxTrace
