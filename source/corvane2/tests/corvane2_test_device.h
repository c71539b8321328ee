// Second-generation devices built in the test program: as the platform
// builds them, with their registration operations open to the test, or
// with targets that are bare markers, for the tests of the trace path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane2_device.h"
#include "corvane2_ids.h"
#include "soc_testing/platform_devices.h"
#include "target_base.h"

namespace EvxTrace {
namespace Corvane2 {
namespace Testing {

using SocTesting::DevicePtr;

// The device of any id; one of no variant has no components.
template <typename Device = Corvane2Device_t>
DevicePtr<Device> MakeDevice(uint32_t deviceId, const std::string& name = "Cv2")
{
    return DevicePtr<Device>(new Device(name, nullptr, static_cast<int>(deviceId)));
}

// The registration operations, for tests that register again.
class OpenDevice_t : public Corvane2Device_t {
public:
    using Corvane2Device_t::AddClusterComponents;
    using Corvane2Device_t::add_component;
    using Corvane2Device_t::Corvane2Device_t;
};

// Every target is a plain TargetBase_t named after its component; the
// device records each creation.
class MarkerDevice_t : public Corvane2Device_t {
public:
    using Corvane2Device_t::Corvane2Device_t;

    TargetBase_t* CreateTarget(const std::string& componentName, std::string&) override
    {
        created.push_back(componentName);
        return new TargetBase_t(this, componentName);
    }

    std::vector<std::string> created;
};

struct Variant {
    const char* name;
    uint32_t deviceId;
};

constexpr Variant kVariants[] = {
    {"8D4A", kVariant8D4ADeviceId},
    {"1D4A", kVariant1D4ADeviceId},
    {"4D2A", kVariant4D2ADeviceId},
    {"1D1A", kVariant1D1ADeviceId},
};

// An id of no variant.
constexpr uint32_t kUnknownDeviceId = 0x0C205001;

}  // namespace Testing
}  // namespace Corvane2
}  // namespace EvxTrace
