// The fixture of the tests of supported devices: a live session over boards
// of the test SoC, which the test platform library qx_evxt_testsoc serves
// (the platform database fixture names it for the ids). Each test starts
// with the library's scripts reset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device_supported.h"
#include "session_manager_impl.h"
#include "session_testing/platform_database.h"
#include "session_testing/target_configuration.h"
#include "session_wkbxml.h"
#include "test_soc_controls.h"

namespace SessionTesting {

using EvxTrace::DeviceSupported_t;

constexpr uint32_t kArmCoreId = 0x41000400;

// A board of the test SoC: its TAP reports the id; two Arm cores below it
// ("<board>/cpu0" is the SoC's ArmCore_0, "<board>/cpu1" its ArmCore_1).
inline Board TestSocBoard(const std::string& name)
{
    return Board{name, {{"tap", kTapProcessorId, ""}, {"cpu0", kArmCoreId, "tap"}, {"cpu1", kArmCoreId, "tap"}}};
}

class SupportedDevice : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestSocTesting::Script("reset", "")); }
    void TearDown() override { manager_.DisconnectSession(session_); }

    // The live session over boards of the test SoC, each reporting its id.
    EvxTrace::SessionWkbxml_t* Connect(const std::vector<std::pair<std::string, uint32_t>>& boards)
    {
        std::vector<Board> configured;
        for (const auto& [name, id] : boards) {
            EXPECT_TRUE(SimulateTap(name + "/tap", {{"TAPSEL_TAPID", id}}));
            configured.push_back(TestSocBoard(name));
        }
        configuration_ = std::make_unique<TargetConfiguration>(configured);
        std::string error;
        session_ = manager_.ConnectToSession(error);
        EXPECT_NE(session_, nullptr) << error;
        return dynamic_cast<EvxTrace::SessionWkbxml_t*>(session_);
    }

    // The supported device of a board of id A; the test fails without one.
    DeviceSupported_t* Device(const std::string& board = "soc")
    {
        EvxTrace::SessionWkbxml_t* session = Connect({{board, kTestSocIdA}});
        std::string error;
        auto* device = session != nullptr ? dynamic_cast<DeviceSupported_t*>(session->GetDevice(board, error))
                                          : nullptr;
        EXPECT_NE(device, nullptr) << error;
        return device;
    }

    EvxTrace::SessionManagerImpl_t manager_;
    std::unique_ptr<TargetConfiguration> configuration_;
    EvxTrace::ISession_t* session_ = nullptr;
};

}  // namespace SessionTesting
