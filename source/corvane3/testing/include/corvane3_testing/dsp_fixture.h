// A vell2 device for the tests of the DSP core targets: the processors of
// Q5x_0, Q9x_0 and the debug access port (component 96) are simulated by
// the target-access stand-in and have global names, so the cores' bundles
// reach them. The targets are made over the recording call tables
// (soc_testing/recording_evx_calls.h) and belong to the test.
//
//     Corvane3::Testing::DspFixture dsp;
//     Corvane3::Testing::EvxCallLog log;
//     auto q5 = dsp.MakeQ5();
//     EXPECT_GE(q5->AddJob(tree.get(), nullptr, false, 0, &callback), 0);
#pragma once

#include <memory>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "soc_testing/evx_call_spy.h"
#include "soc_testing/recording_evx_calls.h"
#include "target_q5.h"
#include "target_q9.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

// The call tables the DSP tests use, as the third generation's tests name
// them.
using SocTesting::CurrentEvxCalls;
using SocTesting::EvxCallLog;
using SocTesting::EvxCallRecord;
using SocTesting::EvxCallSpy;
using SocTesting::kRecordingQ5Calls;
using SocTesting::kRecordingQ9Calls;
using SocTesting::kSpyQ5Calls;
using SocTesting::kSpyQ9Calls;
using SocTesting::SpiedCall;

class DspFixture {
public:
    static constexpr const char* kDeviceName = "Vell2";
    static constexpr const char* kQ5 = "Q5x_0";
    static constexpr const char* kQ9 = "Q9x_0";
    static constexpr const char* kQ5Processor = "Vell2/Q5x_0";
    static constexpr const char* kQ9Processor = "Vell2/Q9x_0";
    static constexpr const char* kDapProcessor = "Vell2/CsDap_0";

    // Without the global names no core reaches an adapter.
    explicit DspFixture(bool globalNames = true)
        : device_(new Corvane3Device_t(kDeviceName, nullptr, static_cast<int>(kVell2DeviceId)))
    {
        ready_ = true;
        for (const char* processor : {kQ5Processor, kQ9Processor, kDapProcessor}) {
            ready_ = ready_ && EmuTgtLinkTesting::SimulateProcessor(processor, false, true) &&
                     EmuTgtLinkTesting::Reset(processor);
        }
        if (globalNames) {
            device_->RegisterGlobalComponent(kQ5Processor, kQ5xProcessorId, 0, 0, 0);
            device_->RegisterGlobalComponent(kQ9Processor, kQ9xProcessorId, 0, 0, 0);
            device_->RegisterGlobalComponent(kDapProcessor, kDapProcessorId, 0, 0, 0);
        }
    }

    bool Ready() const { return ready_; }
    Corvane3Device_t& Device() { return *device_; }

    std::unique_ptr<TargetQ5_t> MakeQ5() { return std::make_unique<TargetQ5_t>(device_.get(), kQ5, kRecordingQ5Calls); }
    std::unique_ptr<TargetQ9_t> MakeQ9() { return std::make_unique<TargetQ9_t>(device_.get(), kQ9, kRecordingQ9Calls); }

private:
    struct ReleaseDevice {
        void operator()(Corvane3Device_t* device) const { device->Release(); }
    };

    std::unique_ptr<Corvane3Device_t, ReleaseDevice> device_;
    bool ready_ = false;
};

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
