// The receiver's notifications and its recording by CPU name on a channel of
// the simulated buffer.
#include <gtest/gtest.h>

#include "channel_fixture.h"

namespace OnchipTesting {
namespace {

using Qx::Kel::Trace::ChannelStatus;

class ReceiverTest : public ChannelTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run before these calls. Each test then starts with one DSP device
        // allocated and target synchronization switched off.
        ChannelTest::SetUp();
        AddDevice(ChannelKind::kDsp);
        Allocate();
        Configure({{"ENABLETARGETSYNCHRONIZATION", "0"}});
    }
};

TEST_F(ReceiverTest, JobModifiedRestartsARecordingChannel)
{
    receiver_->OnTraceSystemStateChange(kCpu, 1);
    driver_->StartRecording(0);
    // Both results are dropped: taking them here leaves only the calls of the next notification
    // for the check below.
    Status();
    Calls();
    receiver_->OnTraceSystemStateChange(kCpu, 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{}) << "only state 0 acts";
    receiver_->OnTraceSystemStateChange(kCpu, 0);
    const ChannelStatus status = Status();
    EXPECT_EQ(status.code, Qx::Kel::Trace::ETBChannelDriver::kJobModified);
    EXPECT_EQ(status.text, "Trace job modified, recording stopped");
    // Bit 0 is the recording bit: RecordingByCpuName sees 1 after a start and 0 after a stop.
    EXPECT_EQ(model_->Ctl() & 1, 1u) << "recording again";
    // A name without a channel and a null name are both passed over; an exception from either
    // would fail the test.
    receiver_->OnTraceSystemStateChange("Board/Unknown", 0);
    receiver_->OnTraceSystemStateChange(nullptr, 0);
}

TEST_F(ReceiverTest, RecordingByCpuName)
{
    receiver_->StartRecording(kCpu);
    EXPECT_EQ(Status().code, ChannelStatus::kRecording);
    EXPECT_EQ(model_->Ctl() & 1, 1u);
    receiver_->StopRecording(kCpu);
    EXPECT_EQ(model_->Ctl() & 1, 0u);
    receiver_->StartRecording("Board/Unknown");
    receiver_->StopRecording(nullptr);
    // A failing start is swallowed.
    transmitter_.refuseProgram = true;
    receiver_->StartRecording(kCpu);
    receiver_->OnTargetStateChange("Board/Unknown", 6);
    // The state is kept by name, channel or not; a name that was not reported reads as 0.
    EXPECT_EQ(receiver_->GetTargetState("Board/Unknown"), 6) << "recorded without a channel";
    EXPECT_EQ(receiver_->GetTargetState("Board/Other"), 0);
}

}  // namespace
}  // namespace OnchipTesting
