// A vell2 device for the tests of the cell targets and of the routes over
// them. The session's name for the debug access port, kDapProcessor, is tied
// to CsDap_0 and simulated by the target-access stand-in, so that every cell
// whose access component is CsDap_0 reaches its registers there, at its
// table entry's base address and page. The device hands the targets out
// (GetTarget), as it does to the routes, and owns them.
//
//     Corvane3::Testing::CellFixture cells;
//     auto funnel = cells.Attach<IpTesting::TraceFunnelModel>("CsTf_0", 8);
//     auto* target = cells.Get<TargetCsTf_t>("CsTf_0");
//     std::string error;
//     ASSERT_TRUE(target->ConnectTrace(error)) << error;
//     EXPECT_EQ(funnel->Ctrl(), 0xFFu);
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
#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "ip_testing/access_log.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

class CellFixture {
public:
    static constexpr const char* kDeviceName = "Vell2";
    static constexpr const char* kDapComponent = "CsDap_0";
    static constexpr const char* kDapProcessor = "Vell2/CsDap_0";

    // Without the adapter, CsDap_0 has no global name and no cell reaches
    // an adapter.
    explicit CellFixture(bool dapAdapter = true) : CellFixture(NewDevice<Corvane3Device_t>(), dapAdapter) {}

    // A device of the test's own class (a vell2 device, from
    // NewDevice<Device>()); the fixture owns it.
    CellFixture(Corvane3Device_t* device, bool dapAdapter) : device_(device)
    {
        if (dapAdapter) {
            ready_ = EmuTgtLinkTesting::SimulateProcessor(kDapProcessor, false, true) &&
                     EmuTgtLinkTesting::Reset(kDapProcessor);
            device_->RegisterGlobalComponent(kDapProcessor, kDapProcessorId, 0, 0, 0);
        }
    }

    // A vell2 device of the class, named kDeviceName.
    template <typename Device>
    static Device* NewDevice()
    {
        return new Device(kDeviceName, nullptr, kVell2);
    }

    // Whether the simulated processor is set up.
    bool Ready() const { return ready_; }
    Corvane3Device_t& Device() { return *device_; }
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
        const ComponentTableEntry_t& entry = device_->GetComponentEntryByName(component);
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
    static constexpr int kVell2 = static_cast<int>(kVell2DeviceId);

    struct ReleaseDevice {
        void operator()(Corvane3Device_t* device) const { device->Release(); }
    };

    std::unique_ptr<Corvane3Device_t, ReleaseDevice> device_;
    bool ready_ = false;
    std::string error_;
};

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
