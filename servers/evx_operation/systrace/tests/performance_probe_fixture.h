// The fixture of the performance-probe tests: the device data of
// data/performance_probes.txt through the ChipIdLookup stand-in, a host
// target of a fixture device whose memory is a simulated processor of
// EmuTgtLink (word-addressed: the probes write one word with a length of 1),
// and the writes of its access log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "host_testing/test_target.h"
#include "qx_testing/scoped_environment.h"
#include "setup_services.h"

namespace PerformanceProbeTesting {

inline const std::string kDeviceData = std::string(EVX_SYSTRACE_TEST_DATA) + "/performance_probes.txt";
inline constexpr const char* kProcessor = "PerformanceProbeTest/ocp";

// A write of the access log: address and word.
using Write = std::pair<std::uint32_t, std::uint32_t>;
using Writes = std::vector<Write>;

// The words the simulated processor was written, in order, since the last
// reset.
inline Writes WritesSoFar()
{
    Writes writes;
    for (const auto& [address, word] : EmuTgtLinkTesting::WrittenWords(kProcessor)) {
        writes.emplace_back(static_cast<std::uint32_t>(address), word);
    }
    return writes;
}

class DeviceDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment_.Set("CHIPIDLOOKUP_DATABASE", kDeviceData);
        ASSERT_NE(TargetOperations::GetChipIdLookup(), nullptr);
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kProcessor, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kProcessor, kEmuTgtLinkFeatureWordAddressed, true));
    }

    void TearDown() override { TargetOperations::ServerSetupState().systemProfilingTarget = nullptr; }

    // A host target of the fixture device, over the simulated processor.
    HostTesting::TestTarget& Target(const std::string& device)
    {
        target_.emplace(device);
        target_->UseAdapter(EmuTgtLinkTesting::Adapter(kProcessor));
        return *target_;
    }

    // The access log emptied.
    static void ForgetWrites()
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kProcessor, kEmuTgtLinkFeatureWordAddressed, true));
    }

    QxTesting::ScopedEnvironment environment_;
    std::optional<HostTesting::TestTarget> target_;
};

}  // namespace PerformanceProbeTesting
