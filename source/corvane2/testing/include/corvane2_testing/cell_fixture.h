// An 8D4A device for the tests of the second-generation cell targets
// (soc_testing/cell_fixture.h): its debug access port CSDAP is the simulated
// processor "Cv2/CSDAP".
//
//     Corvane2::Testing::CellFixture cells;
//     auto funnel = cells.Attach<IpTesting::TraceFunnelModel>("DebugSSCstf", 8);
//     auto* target = cells.Get<TargetCsTf_t>("DebugSSCstf");
//     std::string error;
//     ASSERT_TRUE(target->ConnectTrace(error)) << error;
//     EXPECT_EQ(target->EnablePort(0), 0);
#pragma once

#include <cstdint>

#include "corvane2_device.h"
#include "corvane2_ids.h"
#include "soc_testing/cell_fixture.h"

namespace EvxTrace {
namespace Corvane2 {
namespace Testing {

struct Variant8D4ACells {
    static constexpr const char* kDeviceName = "Cv2";
    static constexpr const char* kDapComponent = "CSDAP";
    static constexpr const char* kDapProcessor = "Cv2/CSDAP";
    static constexpr uint32_t kDapProcessorId = Corvane2::kDapProcessorId;
    static constexpr uint32_t kDeviceId = kVariant8D4ADeviceId;
};

using CellFixture = SocTesting::CellFixture<Corvane2Device_t, Variant8D4ACells>;

}  // namespace Testing
}  // namespace Corvane2
}  // namespace EvxTrace
