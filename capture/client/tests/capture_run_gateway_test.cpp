// A recording run with the probe stand-in inside the real data-server
// gateway in build/bin, which the front end's gateway proxy starts on the
// fixed ports; the capture comes up as the gateway's data records.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture_run_fixture.h"
#include "front_end_1.h"
#include "gateway_fixture.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;

// The user's stop with 40000 bytes ready: a request of 32768 bytes, then
// the tail, and <file>.bin holds what the probe recorded.
TEST(CaptureRunWithGateway, AUserStopUploadsTheCapture)
{
    std::string hex;
    for (unsigned char byte : CaptureTesting::CaptureBytes(0, 251)) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    const CaptureTesting::GatewayFiles files("capture_bytes 40000 " + hex + "\n",
                                             "[Global]\nrivo=usb:1\ndrmXmtr=pti\n[Channel 0]\npinMap=0,1\n", true);

    FrontEnd_1* frontEnd = acquireFrontEnd();
    {
        CaptureTesting::LoggingTransmitter transmitter;
        CaptureTesting::ChannelUnderTest channel(frontEnd, &transmitter);
        files.ApplyTo(channel);
        channel.channelState = 2;
        channel.start();
        channel.stop();
        ASSERT_TRUE(CaptureTesting::CollectionEnds(channel));
        const CaptureStatus status = CaptureTesting::StatusOf(channel);
        EXPECT_EQ(status.state, 6);
        EXPECT_FALSE(status.hasError) << status.errorText;
        EXPECT_EQ(status.bytesWritten, 40000u);
        EXPECT_TRUE(QxTesting::ReadFile(files.folder / "cap.bin") == CaptureTesting::CaptureBytes(0, 40000));
    }
    releaseFrontEnd(frontEnd);
    EXPECT_EQ(CaptureTesting::Requests(QxTesting::ReadLines(files.folder / "log")),
              (std::vector<uint32_t>{32768, 7232}));
}

}  // namespace
