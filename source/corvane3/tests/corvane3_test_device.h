// Third-generation devices built in the test program, and a device whose
// targets are bare markers, for the tests of the trace path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "soc_testing/platform_devices.h"
#include "target_base.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

using SocTesting::DevicePtr;

// The device of a supported id; throws like the constructor otherwise.
template <typename Device = Corvane3Device_t>
DevicePtr<Device> MakeDevice(uint32_t deviceId, const std::string& name = "Cv3")
{
    return DevicePtr<Device>(new Device(name, nullptr, static_cast<int>(deviceId)));
}

// Every target is a plain TargetBase_t named after its component; the
// device records each creation.
class MarkerDevice_t : public Corvane3Device_t {
public:
    using Corvane3Device_t::Corvane3Device_t;

    TargetBase_t* CreateTarget(const std::string& componentName, std::string&) override
    {
        created.push_back(componentName);
        return new TargetBase_t(this, componentName);
    }

    std::vector<std::string> created;
};

struct Soc {
    const char* name;
    uint32_t deviceId;
};

constexpr Soc kSocs[] = {
    {"vell1", kVell1DeviceId},
    {"vell1_pg2", kVell1Pg2DeviceId},
    {"vell2", kVell2DeviceId},
    {"vell3", kVell3DeviceId},
};

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
