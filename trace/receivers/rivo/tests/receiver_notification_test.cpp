// The host's target-state notifications through the receiver to the CPU's
// driver, on a channel calibrated on the probe stand-in in-process: what
// starts and stops the recording with the target, and what only registers.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channel_settings.h"
#include "front_end.h"
#include "receiver_error.h"
#include "receiver_in_process.h"

namespace RivoReceiverTesting {
namespace {

using Qx::Kel::Trace::ChannelStatus;
using Qx::Kel::Trace::RivoRcvr::ChannelDriver;
using Qx::Kel::Trace::RivoRcvr::Receiver;

class ReceiverNotifications : public ReceiverInProcess {
protected:
    ReceiverNotifications()
    {
        probe_.SetExportClock(100e6);
        transmitter_.SetClockSteps(1);
        receiver_ = MakeReceiver();
        driver_ = receiver_->AllocateChannel(kCpu, &transmitter_, 1, 0);
    }

    // Calibrated on the target's verification pattern, "targetSync" as
    // given. The calibration's captures fill at once; the recordings after
    // it never fill their buffer, however slowly the test runs (at once, the
    // collection thread could find a buffer full and end the recording
    // itself before a row's notification does).
    void Configure(const std::string& targetSync)
    {
        probe_.SetCaptureRate(0);
        ASSERT_TRUE(probe_.SetTargetPattern("ramp0", 4));
        Qx::Kel::Trace::RivoRcvr::ChannelSettings settings;
        settings.numPins = 4;
        const std::string path = folder_ / "TraceCntrl-rivo.xml";
        settings.Store(path);
        driver_->SetConfiguration(path.c_str());
        driver_->GetFrontEndChannel()->setProperty("targetSync", targetSync.c_str());
        probe_.SetCaptureRate(1.0);
    }

    // The channel's own state: 2 calibrated, 3 recording, 6 stopped.
    int32_t ChannelState()
    {
        QX_KEL::RIVO::CLIENT::CaptureStatus status{};
        driver_->GetFrontEndChannel()->getStatus(status);
        return status.state;
    }

    std::string HaltList()
    {
        std::string list;
        for (const ChannelDriver::CpuHaltState& cpu : driver_->CpuHaltStates()) {
            list += cpu.cpuName + (cpu.halted ? " halted;" : " running;");
        }
        return list;
    }

    std::unique_ptr<Receiver> receiver_;
    ChannelDriver* driver_ = nullptr;
};

TEST_F(ReceiverNotifications, TheTargetStateStartsAndStopsTheRecordingWithTheTarget)
{
    const std::string cpu = kCpu;
    const std::string other = kSecondCpu;
    const struct {
        const char* what;
        const char* targetSync;
        bool recording;             // before the notification
        const char* otherCpu;       // registered before: "", "running", "halted"
        uint32_t code;
        int32_t state;              // the channel's afterwards
        std::string haltList;
    } cases[] = {
        {"running starts", "true", false, "", 6, 3, cpu + " running;"},
        {"running, also 5", "True", false, "", 5, 3, cpu + " running;"},
        {"running without targetSync only registers", "false", false, "", 6, 2, cpu + " running;"},
        {"running while recording goes on", "true", true, "", 6, 3, cpu + " running;"},
        {"halted stops", "true", true, "", 8, 6, cpu + " halted;"},
        {"halted, also 7", "TRUE", true, "halted", 7, 6, other + " halted;" + cpu + " halted;"},
        {"halted with another CPU running goes on", "true", true, "running", 8, 3,
         other + " running;" + cpu + " halted;"},
        {"halted without targetSync only registers", "false", true, "", 8, 3, cpu + " halted;"},
        {"halted while not recording", "true", false, "", 8, 2, cpu + " halted;"},
        {"gone unregisters", "true", true, "halted", 3, 3, other + " halted;"},
        {"gone, also 4", "true", false, "", 4, 2, ""},
        {"another code is only stored", "true", false, "", 9, 2, ""},
        {"code 2 is only stored", "true", true, "", 2, 3, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        Configure(row.targetSync);
        if (row.recording) {
            driver_->StartRecording(0);
        }
        for (const ChannelDriver::CpuHaltState& cpu : std::vector<ChannelDriver::CpuHaltState>(
                 driver_->CpuHaltStates())) {
            driver_->UnregisterCPU(cpu.cpuName.c_str());
        }
        if (*row.otherCpu != '\0') {
            driver_->RegisterCpuHalt(kSecondCpu, std::string(row.otherCpu) == "halted");
        }
        ASSERT_EQ(ChannelState(), row.recording ? 3 : 2);
        receiver_->OnTargetStateChange(kCpu, row.code);
        EXPECT_EQ(ChannelState(), row.state);
        EXPECT_EQ(HaltList(), row.haltList);
        // A connected target for the next row.
        driver_->SetTargetState(6);
        if (ChannelState() == 3) {
            driver_->StopRecording();
        }
    }
}

TEST_F(ReceiverNotifications, WhatIsNotACpusDriverOrNoTruthIsRefused)
{
    Configure("true");
    receiver_->OnTargetStateChange(nullptr, 6);
    EXPECT_EQ(ChannelState(), 2);
    EXPECT_EQ(HaltList(), "");

    driver_->GetFrontEndChannel()->setProperty("targetSync", "maybe");
    try {
        receiver_->OnTargetStateChange(kCpu, 6);
        ADD_FAILURE() << "no truth";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "unable to convert \"maybe\" to boolean");
    }
    EXPECT_EQ(ChannelState(), 2);
    EXPECT_EQ(HaltList(), "");
}

// State 0 restarts the recording's capture; a driver's failure stays inside
// the notification.
TEST_F(ReceiverNotifications, TheTraceSystemsStateReachesTheDriver)
{
    Configure("true");
    receiver_->OnTraceSystemStateChange(kCpu, 1);
    EXPECT_EQ(ChannelState(), 2);
    receiver_->OnTraceSystemStateChange(kCpu, 0);
    EXPECT_EQ(ChannelState(), 3) << "the capture starts again";
    driver_->StopRecording();

    driver_->SetTargetState(3);
    receiver_->OnTraceSystemStateChange(kCpu, 0);
    receiver_->OnTraceSystemStateChange(nullptr, 0);
}

// A model clock that does not run fails the calibration with the capture
// client's own words and place (the frequency search, which finds no
// setting with a clock); with the clock running the next configuration
// calibrates.
TEST_F(ReceiverNotifications, AStoppedClockFailsTheConfigurationUntilItRuns)
{
    probe_.SetExportClock(0);
    try {
        Configure("true");
        ADD_FAILURE() << "calibrated";
    } catch (const Qx::Kel::Trace::RivoRcvr::Error& error) {
        EXPECT_EQ(error.code, 1);
        EXPECT_STREQ(error.GetErrorText(), "failed to calibrate channel : transmitter frequency measured at 0 Hz");
        Qx::Kel::Trace::RivoRcvr::Error copy(error);
        const std::string detail = copy.GetDetailedText();
        EXPECT_EQ(detail.rfind("rivo_client_frontend(", 0), 0u) << detail;
    }
    EXPECT_NE(ChannelState(), 2);
    probe_.SetExportClock(100e6);
    Configure("true");
    EXPECT_EQ(ChannelState(), 2);
}

}  // namespace
}  // namespace RivoReceiverTesting
