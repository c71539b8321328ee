// A vell2 device for the tests of the cell targets and of the routes over
// them (soc_testing/cell_fixture.h): its debug access port CsDap_0 is the
// simulated processor "Vell2/CsDap_0".
//
//     Corvane3::Testing::CellFixture cells;
//     auto funnel = cells.Attach<IpTesting::TraceFunnelModel>("CsTf_0", 8);
//     auto* target = cells.Get<TargetCsTf_t>("CsTf_0");
//     std::string error;
//     ASSERT_TRUE(target->ConnectTrace(error)) << error;
//     EXPECT_EQ(funnel->Ctrl(), 0xFFu);
#pragma once

#include <cstdint>

#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "soc_testing/cell_fixture.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

struct Vell2Cells {
    static constexpr const char* kDeviceName = "Vell2";
    static constexpr const char* kDapComponent = "CsDap_0";
    static constexpr const char* kDapProcessor = "Vell2/CsDap_0";
    static constexpr uint32_t kDapProcessorId = Corvane3::kDapProcessorId;
    static constexpr uint32_t kDeviceId = kVell2DeviceId;
};

using CellFixture = SocTesting::CellFixture<Corvane3Device_t, Vell2Cells>;

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
