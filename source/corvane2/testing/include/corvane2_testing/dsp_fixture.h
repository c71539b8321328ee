// An 8D4A device for the tests of the second generation's DSP core target:
// the processors of Q5_0 and of the debug access port CSDAP are simulated by
// the target-access stand-in and have global names, so the core's bundles
// reach them, and Q5_0's trace unit gives the module id that the trace
// module driver checks at open. The targets are made over the recording call
// tables (soc_testing/recording_evx_calls.h) and belong to the test.
//
//     Corvane2::Testing::DspFixture dsp;
//     SocTesting::EvxCallLog log;
//     auto q5 = dsp.MakeQ5();
//     ASSERT_TRUE(q5->ConnectTrace(error));
#pragma once

#include <cstdint>
#include <memory>

#include "EmuTgtLinkTesting.h"
#include "corvane2_device.h"
#include "corvane2_ids.h"
#include "soc_testing/platform_devices.h"
#include "soc_testing/q5_trace_unit.h"
#include "soc_testing/recording_evx_calls.h"
#include "target_q5x.h"

namespace EvxTrace {
namespace Corvane2 {
namespace Testing {

class DspFixture {
public:
    static constexpr const char* kDeviceName = "Cv2";
    static constexpr const char* kQ5 = "Q5_0";
    static constexpr const char* kQ5Processor = "Cv2/Q5_0";
    static constexpr const char* kDapProcessor = "Cv2/CSDAP";
    // The ADTF of Q5_0, on page 2 of the debug access port.
    static constexpr std::uint64_t kAdtf = 0x02440000;
    static constexpr std::uint16_t kAdtfPage = 2;

    // Without the global names no core reaches an adapter.
    explicit DspFixture(bool globalNames = true)
        : device_(new Corvane2Device_t(kDeviceName, nullptr, static_cast<int>(kVariant8D4ADeviceId)))
    {
        ready_ = true;
        for (const char* processor : {kQ5Processor, kDapProcessor}) {
            ready_ = ready_ && EmuTgtLinkTesting::SimulateProcessor(processor, false, true) &&
                     EmuTgtLinkTesting::Reset(processor);
        }
        ready_ = ready_ && SocTesting::IdentifyQ5TraceUnit(kQ5Processor);
        if (globalNames) {
            device_->RegisterGlobalComponent(kQ5Processor, kQ5xProcessorId, 0, 0, 0);
            device_->RegisterGlobalComponent(kDapProcessor, kDapProcessorId, 0, 0, 0);
        }
    }

    bool Ready() const { return ready_; }
    Corvane2Device_t& Device() { return *device_; }

    std::unique_ptr<TargetQ5_t> MakeQ5()
    {
        return std::make_unique<TargetQ5_t>(device_.get(), kQ5, SocTesting::kRecordingQ5Calls);
    }

private:
    SocTesting::DevicePtr<Corvane2Device_t> device_;
    bool ready_ = false;
};

}  // namespace Testing
}  // namespace Corvane2
}  // namespace EvxTrace
