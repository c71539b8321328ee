// An 8D4A device for the tests of the Cortex-A15 target: the processors of
// Arm7a15_0 (its CPU registers) and of the debug access port CSDAP (the
// core's debug unit, PMU and PTM on page 1) are simulated by the
// target-access stand-in and have global names, and the units' models stand
// in place (A15CoreModels). The target belongs to the test.
//
//     Corvane2::Testing::ArmFixture arm;
//     auto a15 = arm.MakeA15();
//     ASSERT_TRUE(a15->ConnectTrace(error));
#pragma once

#include <cstdint>
#include <memory>

#include "EmuTgtLinkTesting.h"
#include "arm_debug_testing/id_register_presets.h"
#include "arm_debug_testing/unit_models.h"
#include "corvane2_device.h"
#include "corvane2_ids.h"
#include "soc_testing/platform_devices.h"
#include "target_cortexa15.h"

namespace EvxTrace {
namespace Corvane2 {
namespace Testing {

// The models of one Cortex-A15 core's blocks on the debug access port
// (page 1, core k's blocks one stride after core 0's): the debug unit's
// identification (6 breakpoint units, 2 of them context units, 4
// watchpoint units) and CoreSight lock, the PMU's control register (4 event
// counters), and the PTM's configuration (4 address comparator pairs, a
// context-ID comparator, start/stop), identification, lock and programming
// status.
class A15CoreModels {
public:
    static constexpr const char* kDapProcessor = "Cv2/CSDAP";
    static constexpr std::uint16_t kPage = 1;
    static constexpr std::uint32_t kEtmConfiguration = 4u | 1u << 24 | 1u << 26;
    static constexpr std::uint32_t kEtmId = 0x411CF300;

    static constexpr std::uint64_t CoreBase(int core) { return 0x00060000 + 0x2000 * static_cast<std::uint64_t>(core); }
    static constexpr std::uint64_t PmuBase(int core) { return CoreBase(core) + 0x1000; }
    static constexpr std::uint64_t PtmBase(int core) { return 0x0006C000 + 0x1000 * static_cast<std::uint64_t>(core); }

    explicit A15CoreModels(int core)
    {
        const std::uint64_t coreBase = CoreBase(core);
        const std::uint64_t ptmBase = PtmBase(core);
        const std::uint64_t etmcr = ptmBase + 0x000;
        const std::uint64_t etmsr = ptmBase + 0x010;
        debugId_ = ArmDebugTesting::Armv7DebugId(6, 4, 2).InMemory(kDapProcessor, kPage, coreBase);
        pmuControl_ = ArmDebugTesting::Armv7PmuControl(4).InMemory(kDapProcessor, kPage, PmuBase(core) + 0xE04);
        debugLock_ = std::make_unique<ArmDebugTesting::CoreSightLock>(kDapProcessor, kPage, coreBase + 0xFB0,
                                                                      coreBase + 0xFB4);
        ptmConfiguration_ = std::make_unique<ArmDebugTesting::ReadOnlyBits>(kDapProcessor, kPage, ptmBase + 0x004,
                                                                           0xFFFFFFFF, kEtmConfiguration);
        ptmId_ = std::make_unique<ArmDebugTesting::ReadOnlyBits>(kDapProcessor, kPage, ptmBase + 0x1E4, 0xFFFFFFFF,
                                                                kEtmId);
        ptmLock_ = std::make_unique<ArmDebugTesting::CoreSightLock>(kDapProcessor, kPage, ptmBase + 0xFB0,
                                                                    ptmBase + 0xFB4);
        programming_ = std::make_unique<ArmDebugTesting::StatusFollowsControl>(kDapProcessor, kPage, etmcr, 1u << 10,
                                                                               etmsr, 1u << 1);
        ptmStatus_ = std::make_unique<ArmDebugTesting::WriteMask>(kDapProcessor, kPage, etmsr, 1u << 2);
    }

private:
    std::unique_ptr<ArmDebugTesting::ReadOnlyBits> debugId_;
    std::unique_ptr<ArmDebugTesting::ReadOnlyBits> pmuControl_;
    std::unique_ptr<ArmDebugTesting::CoreSightLock> debugLock_;
    std::unique_ptr<ArmDebugTesting::ReadOnlyBits> ptmConfiguration_;
    std::unique_ptr<ArmDebugTesting::ReadOnlyBits> ptmId_;
    std::unique_ptr<ArmDebugTesting::CoreSightLock> ptmLock_;
    std::unique_ptr<ArmDebugTesting::StatusFollowsControl> programming_;
    std::unique_ptr<ArmDebugTesting::WriteMask> ptmStatus_;
};

class ArmFixture {
public:
    static constexpr const char* kDeviceName = "Cv2";
    static constexpr const char* kA15 = "Arm7a15_0";
    static constexpr const char* kA15Processor = "Cv2/Arm7a15_0";
    static constexpr const char* kDapProcessor = A15CoreModels::kDapProcessor;
    // Arm7a15_0's blocks on the debug access port.
    static constexpr std::uint16_t kPage = A15CoreModels::kPage;
    static constexpr std::uint64_t kCoreBase = A15CoreModels::CoreBase(0);
    static constexpr std::uint64_t kPmuBase = A15CoreModels::PmuBase(0);
    static constexpr std::uint64_t kPtmBase = A15CoreModels::PtmBase(0);
    static constexpr std::uint64_t kEtmcr = kPtmBase + 0x000;
    static constexpr std::uint64_t kEtmsr = kPtmBase + 0x010;
    static constexpr std::uint32_t kEtmConfiguration = A15CoreModels::kEtmConfiguration;
    static constexpr std::uint32_t kEtmId = A15CoreModels::kEtmId;

    // Without the global names the core reaches no adapter.
    explicit ArmFixture(bool globalNames = true)
        : device_(new Corvane2Device_t(kDeviceName, nullptr, static_cast<int>(kVariant8D4ADeviceId)))
    {
        ready_ = true;
        for (const char* processor : {kA15Processor, kDapProcessor}) {
            ready_ = ready_ && EmuTgtLinkTesting::SimulateProcessor(processor, true, true) &&
                     EmuTgtLinkTesting::Reset(processor);
        }
        if (globalNames) {
            device_->RegisterGlobalComponent(kA15Processor, kCortexA15ProcessorId, 0, 0, 0);
            device_->RegisterGlobalComponent(kDapProcessor, kDapProcessorId, 0, 0, 0);
        }
        core_ = std::make_unique<A15CoreModels>(0);
    }

    bool Ready() const { return ready_; }
    Corvane2Device_t& Device() { return *device_; }

    template <typename Target = TargetCortexA15_t>
    std::unique_ptr<Target> MakeA15()
    {
        return std::make_unique<Target>(device_.get(), kA15);
    }

    static std::uint32_t Word(std::uint64_t address)
    {
        std::uint32_t value = 0;
        EmuTgtLinkTesting::Peek(kDapProcessor, kPage, address, &value);
        return value;
    }

private:
    SocTesting::DevicePtr<Corvane2Device_t> device_;
    bool ready_ = false;
    std::unique_ptr<A15CoreModels> core_;
};

}  // namespace Testing
}  // namespace Corvane2
}  // namespace EvxTrace
