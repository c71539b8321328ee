// The test SoC's platform: makes test SoC devices that share one call log.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "call_log.h"
#include "platform_base.h"
#include "platform_log.h"
#include "test_soc_device.h"

namespace EvxTrace {
namespace TestSoc {

class TestSocPlatform_t : public PlatformBase_t {
public:
    // With a script, the devices' per-CPU objects are the script's
    // (TestSocDevice_t::UseCpuObjectScript); with a route script, every
    // device's routes answer that one.
    explicit TestSocPlatform_t(std::shared_ptr<CallLog> calls, std::shared_ptr<CpuObjectScript> script = nullptr,
                               std::shared_ptr<FakeRouteScript> routeScript = nullptr)
        : calls_(std::move(calls)), cpuScript_(std::move(script)), routeScript_(std::move(routeScript))
    {
    }

    // Null, with the reason logged, when the device's constructor throws.
    IDevicePlatform_t* CreateDevice(const std::string& deviceName, int32_t deviceId) override
    {
        try {
            auto* device = new TestSocDevice_t(deviceName, this, deviceId, calls_, components_);
            device->UseCpuObjectScript(cpuScript_);
            if (routeScript_ != nullptr) {
                device->UseRouteScript(routeScript_);
            }
            return device;
        } catch (const std::exception& failure) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::TestSoc::TestSocPlatform_t::CreateDevice", "%s",
                         failure.what());
            return nullptr;
        }
    }

    // The components of the devices made from now on.
    void SetComponents(const std::vector<ComponentRow>& components) { components_ = components; }

private:
    std::shared_ptr<CallLog> calls_;
    std::shared_ptr<CpuObjectScript> cpuScript_;
    std::shared_ptr<FakeRouteScript> routeScript_;
    std::vector<ComponentRow> components_ = TestSocComponents();
};

}  // namespace TestSoc
}  // namespace EvxTrace
