// Microcontroller devices built in the test program, and the simulated
// processors of the generic part for the tests of its core: the debug access
// port "Brisk/CsDap_0", which reaches the core's debug units in memory, and
// the core "Brisk/Armv7m4_0", whose registers it reads by name.
#pragma once

#include <cstdint>
#include <string>

#include "brisk_device.h"
#include "brisk_ids.h"
#include "soc_testing/cell_fixture.h"
#include "soc_testing/platform_devices.h"

namespace EvxTrace {
namespace Brisk {
namespace Testing {

using SocTesting::DevicePtr;

// The device of a supported id.
inline DevicePtr<BriskDevice_t> MakeDevice(uint32_t deviceId, const std::string& name = "Brisk")
{
    return DevicePtr<BriskDevice_t>(new BriskDevice_t(name, nullptr, static_cast<int>(deviceId)));
}

struct GenericPartCells {
    static constexpr const char* kDeviceName = "Brisk";
    static constexpr const char* kDapComponent = "CsDap_0";
    static constexpr const char* kDapProcessor = "Brisk/CsDap_0";
    static constexpr uint32_t kDapProcessorId = Brisk::kDapProcessorId;
    static constexpr uint32_t kDeviceId = kBriskGenericDeviceId;
};

using CellFixture = SocTesting::CellFixture<BriskDevice_t, GenericPartCells>;

}  // namespace Testing
}  // namespace Brisk
}  // namespace EvxTrace
