// A cross-trigger test device of the test's own, with helpers to make its
// targets, reach its manager and read what its infrastructure was asked.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "call_log.h"
#include "fake_xtrig_targets.h"
#include "xtrig_manager.h"
#include "xtrig_test_device.h"

namespace EvxTrace {
namespace TestSoc {

class XtrigFixture : public ::testing::Test {
protected:
    struct ReleaseDevice {
        void operator()(XtrigTestDevice_t* device) const { device->Release(); }
    };

    // A new device over other tables; earlier pointers into the old one go.
    void UseDevice(const std::vector<XtrigComponentRow>& components,
                   const std::vector<XTriggerRoute_t>& routes = XtrigTestRoutes())
    {
        device.reset(new XtrigTestDevice_t(calls, components, routes));
    }

    // The component's target, made as its first user would; fails the test
    // when it has none.
    TargetBase_t* Target(const std::string& name)
    {
        std::string error;
        TargetBase_t* target = device->GetTarget(name, error);
        EXPECT_NE(target, nullptr) << name << ": " << error;
        return target;
    }
    XTrigger_t* Source(const std::string& name) { return dynamic_cast<XTrigger_t*>(Target(name)); }
    FakeInfraTarget_t* Infra(const std::string& name) { return dynamic_cast<FakeInfraTarget_t*>(Target(name)); }

    // Makes the CTI cells and the DSP core, as the device's users would
    // before they ask for cross-triggers.
    void MakeInfrastructure()
    {
        for (const char* name : {"Cti_0", "Cti_1", "Cti_2", "Q5x_0"}) {
            Target(name);
        }
    }

    // Deletes the component's target; the device forgets it.
    void DestroyTarget(const std::string& name) { delete Target(name); }

    // The device's manager, brought up to date; fails the test without one.
    XTriggerManager_t& Manager()
    {
        std::string error;
        XTriggerManager_t* manager = device->GetXTriggerManager(error);
        EXPECT_NE(manager, nullptr) << error;
        if (manager == nullptr) {
            throw std::runtime_error("no cross-trigger manager: " + error);
        }
        return *manager;
    }

    // "free", or "type <t> sync <g> trigger <g> count <n>" with unset values
    // as "-"; "reserved" for a channel in use without connections.
    std::string Channel(int32_t type, int32_t number)
    {
        const auto& channels = Manager().Channels();
        const auto found = channels.find({type, number});
        if (found == channels.end()) {
            return "absent";
        }
        const XTriggerChannel_t& channel = found->second;
        if (channel.free && channel.connectionCount == 0 && channel.allocationType == XTriggerChannel_t::kFree) {
            return "free";
        }
        if (!channel.free && channel.connectionCount == 0) {
            return "reserved";
        }
        const auto text = [](int32_t value) { return value == kXTriggerUnset ? std::string("-") : std::to_string(value); };
        return "type " + std::to_string(channel.allocationType) + " sync " + text(channel.syncGroup) + " trigger " +
               text(channel.triggerGroup) + " count " + std::to_string(channel.connectionCount);
    }

    // Every channel of the map is free, apart from the reserved CTI channel 3.
    bool AllChannelsFree()
    {
        for (const auto& [key, channel] : Manager().Channels()) {
            if (Channel(key.first, key.second) != "free" && Channel(key.first, key.second) != "reserved") {
                return false;
            }
        }
        return Manager().ActiveRoutes().empty();
    }

    // The recorded infrastructure calls that contain the word, in order.
    std::vector<std::string> InfraCalls(const std::string& word = " program ")
    {
        std::vector<std::string> matching;
        for (const std::string& call : calls->Calls()) {
            if (call.find(word) != std::string::npos) {
                matching.push_back(call);
            }
        }
        return matching;
    }

    const std::shared_ptr<CallLog> calls = std::make_shared<CallLog>();
    std::unique_ptr<XtrigTestDevice_t, ReleaseDevice> device{new XtrigTestDevice_t(calls)};
};

}  // namespace TestSoc
}  // namespace EvxTrace
