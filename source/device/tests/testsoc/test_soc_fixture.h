// A test SoC device of the test program's own, with the call log its fakes
// write, for the device and operation tests. The fixture base is a
// parameter, so that tests of the property kit's objects can stand on the
// kit's fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "call_log.h"
#include "qx_testing/platform_log_capture.h"
#include "test_soc_device.h"
#include "test_soc_platform.h"

namespace EvxTrace {
namespace TestSoc {

struct ReleaseDevice {
    void operator()(IDevicePlatform_t* device) const { device->Release(); }
};

template <typename Base>
class TestSocFixtureOn : public Base {
protected:
    static constexpr int32_t kDeviceId = 0x0B81A02F;

    int Count(const std::string& call) const { return calls->Count(call); }

    // Releases the device now; later steps see it gone.
    void ReleaseNow() { device.reset(); }

    const std::shared_ptr<CallLog> calls = std::make_shared<CallLog>();
    TestSocPlatform_t platform{calls};
    std::unique_ptr<TestSocDevice_t, ReleaseDevice> device{
        new TestSocDevice_t("TestSoc", &platform, kDeviceId, calls)};
};

using TestSocFixture = TestSocFixtureOn<::testing::Test>;

using QxTesting::InFreshProcessWithPlatformLog;
using QxTesting::LogShows;

}  // namespace TestSoc
}  // namespace EvxTrace
