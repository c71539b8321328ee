// Memory that runs out: a channel that cannot be made gives its
// transmitter's reference back, and a channel whose settings cannot be
// applied is left closed with its buffers freed, whichever allocation fails.
#include "qx_testing/failing_allocation.h"

#include <gtest/gtest.h>

#include <string>

#include "capture_exception.h"
#include "front_end_fixture.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using QxTesting::FailingAllocations;

using FrontEndAllocTest = CaptureTesting::FrontEndTest;

std::string NumPins(Transmitter* transmitter)
{
    const char* value = nullptr;
    transmitter->getProperty("numPins", &value);
    return value;
}

TEST_F(FrontEndAllocTest, AChannelThatCannotBeMadeGivesItsTransmitterBack)
{
    // Held here, so that the channel takes a reference of the transmitter
    // that is there and makes nothing in the registry.
    Transmitter* held = AcquireTransmitter(frontEnd_, "fpga", nullptr, 0, 0, 0, nullptr);
    held->setProperty("numPins", "7");
    FrontEndChannel* channel = nullptr;
    int failures = 0;
    for (long failing = 1; channel == nullptr && failing < 1000; ++failing) {
        FailingAllocations::made = 0;
        FailingAllocations::failing = failing;
        try {
            channel = frontEnd_->createChannel("fpga", nullptr, 0, 0, 0, nullptr);
        } catch (const Exception& error) {
            EXPECT_EQ(error.status(), Exception::eALLOC) << failing;
            ++failures;
        }
        FailingAllocations::failing = 0;
    }
    ASSERT_NE(channel, nullptr);
    EXPECT_GT(failures, 2);
    EXPECT_EQ(frontEnd_->numChannels(), 1u);
    frontEnd_->releaseChannel(channel);

    // Every failure gave its reference back: this release is the last.
    ReleaseTransmitter(held);
    Transmitter* fresh = AcquireTransmitter(frontEnd_, "fpga", nullptr, 0, 0, 0, nullptr);
    EXPECT_EQ(NumPins(fresh), "");
    ReleaseTransmitter(fresh);
}

TEST_F(FrontEndAllocTest, ApplySettingsWithoutMemoryLeavesTheChannelClosed)
{
    CaptureTesting::LoggingTransmitter transmitter;
    CaptureTesting::ChannelUnderTest channel(frontEnd_, &transmitter);
    channel.setProperty("propsFile", Fixture("three_channels.props").c_str());
    channel.setProperty("file", (folder_ / "capture").c_str());
    int bufferFailures = 0;
    bool applied = false;
    for (long failing = 1; !applied && failing < 10000; ++failing) {
        FailingAllocations::made = 0;
        FailingAllocations::failing = failing;
        try {
            channel.applySettings();
            applied = true;
        } catch (const Exception& error) {
            if (std::string(error.text()) == "host buffer allocation failed") {
                EXPECT_EQ(error.status(), Exception::eALLOC);
                ++bufferFailures;
            }
        } catch (const std::bad_alloc&) {
        }
        FailingAllocations::failing = 0;
        if (!applied) {
            EXPECT_EQ(channel.lineSampleBuffer(0), nullptr) << failing;
            EXPECT_EQ(channel.lineSampleBuffer(1), nullptr) << failing;
        }
    }
    ASSERT_TRUE(applied);
    // Two lines, each a sample buffer and an access array.
    EXPECT_EQ(bufferFailures, 4);
    EXPECT_NE(channel.lineSampleBuffer(1), nullptr);
}

}  // namespace
