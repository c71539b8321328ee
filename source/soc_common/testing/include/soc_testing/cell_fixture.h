// A device of a SoC platform for the tests of its cell targets and of the
// routes over them. The session's name for the debug access port,
// Soc::kDapProcessor, is tied to the component Soc::kDapComponent and
// simulated by the target-access stand-in, so that every cell whose access
// component is the debug access port reaches its registers there, at its
// table entry's base address and page. The device hands the targets out
// (GetTarget), as it does to the routes, and owns them.
//
// Each platform names its device and port in a Soc record (kDeviceName,
// kDapComponent, kDapProcessor, kDapProcessorId, kDeviceId) and its fixture
// is CellFixture<its device, that record> (corvane3_testing/cell_fixture.h,
// corvane2_testing/cell_fixture.h).
//
// The simulated processor is reset when a fixture is made. Make models after
// the fixture, so that they go first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "ip_testing/access_log.h"
#include "soc_testing/platform_devices.h"

namespace EvxTrace {
namespace SocTesting {

template <typename PlatformDevice, typename Soc>
class CellFixture {
public:
    static constexpr const char* kDeviceName = Soc::kDeviceName;
    static constexpr const char* kDapComponent = Soc::kDapComponent;
    static constexpr const char* kDapProcessor = Soc::kDapProcessor;

    // Without the adapter, the debug access port has no global name and no
    // cell reaches an adapter.
    explicit CellFixture(bool dapAdapter = true) : CellFixture(NewDevice<PlatformDevice>(), dapAdapter) {}

    // A device of the test's own class (from NewDevice<TestDevice>()); the
    // fixture owns it.
    CellFixture(PlatformDevice* device, bool dapAdapter) : device_(device)
    {
        if (dapAdapter) {
            ready_ = EmuTgtLinkTesting::SimulateProcessor(kDapProcessor, false, true) &&
                     EmuTgtLinkTesting::Reset(kDapProcessor);
            device_->RegisterGlobalComponent(kDapProcessor, Soc::kDapProcessorId, 0, 0, 0);
        }
    }

    // A device of the class for the SoC, named kDeviceName.
    template <typename TestDevice>
    static TestDevice* NewDevice()
    {
        return new TestDevice(kDeviceName, nullptr, static_cast<int>(Soc::kDeviceId));
    }

    // Whether the simulated processor is set up.
    bool Ready() const { return ready_; }
    PlatformDevice& Device() { return *device_; }
    // The last error the device gave in Get.
    const std::string& Error() const { return error_; }

    // The component's target as its class; null when the device has none or
    // it is of another class.
    template <typename Target>
    Target* Get(const std::string& component)
    {
        return dynamic_cast<Target*>(device_->GetTarget(component, error_));
    }

    // A model of the cell attached at the component's base address and page;
    // the further arguments follow the model's (processor, page, base).
    template <typename Model, typename... Arguments>
    std::unique_ptr<Model> Attach(const std::string& component, Arguments&&... arguments)
    {
        const auto& entry = device_->GetComponentEntryByName(component);
        return std::make_unique<Model>(kDapProcessor, entry.page, entry.baseAddress,
                                       std::forward<Arguments>(arguments)...);
    }

    // A word of the debug access port's memory as the simulation holds it,
    // read without an access; 0xBAD when the simulation has none.
    static uint32_t Word(uint16_t page, uint64_t address)
    {
        uint32_t value = 0xBAD;
        EmuTgtLinkTesting::Peek(kDapProcessor, page, address, &value);
        return value;
    }

    // The access log of the debug access port: a mark, and the lines or the
    // memory writes from a mark on.
    std::size_t Mark() const { return EmuTgtLinkTesting::AccessLogLines(kDapProcessor).size(); }
    std::vector<std::string> AccessLog(std::size_t from = 0) const
    {
        return IpTesting::AccessLogSince(kDapProcessor, from);
    }
    std::vector<std::string> Writes(std::size_t from = 0) const { return IpTesting::MemoryWrites(AccessLog(from)); }

private:
    DevicePtr<PlatformDevice> device_;
    bool ready_ = false;
    std::string error_;
};

}  // namespace SocTesting
}  // namespace EvxTrace
