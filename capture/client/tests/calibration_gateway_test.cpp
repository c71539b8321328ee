// A deskew in closed loop on the probe model inside the real data-server
// gateway in build/bin, which the front end's gateway proxy starts on the
// fixed ports; the model is set up by the stand-in's scenario file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "deskew_loop.h"
#include "front_end_1.h"
#include "gateway_fixture.h"
#include "transmitters.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;

TEST(CalibrationWithGateway, AlignedDelaysLineTheDataUp)
{
    const CaptureTesting::GatewayFiles files(
        "export_clock 100000000\nline_signal 1 2 0\nline_signal 2 -1 0\nline_signal 3 3 0\n",
        "[Global]\nrivo=usb:1\ndrmXmtr=pti\n[Channel 0]\npinMap=0,1,2,3\n");

    FrontEnd_1* frontEnd = acquireFrontEnd();
    {
        CaptureTesting::LoggingTransmitter transmitter;
        CaptureTesting::ChannelUnderTest channel(frontEnd, &transmitter);
        files.ApplyTo(channel);
        CaptureTesting::DeskewByDataAndCapture(channel);
    }
    releaseFrontEnd(frontEnd);
}

}  // namespace

// An automatic calibration on the probe's generator, verified, with the
// model's data lines skewed.
TEST(CalibrationWithGateway, CalibratesAndVerifiesWithTheGenerator)
{
    const CaptureTesting::GatewayFiles files(
        "export_clock 100000000\nline_signal 1 2 0\nline_signal 2 -1 0\nline_signal 3 3 0\nline_signal 4 1 0\n",
        "[Global]\nrivo=usb:1\ndrmXmtr=pti\n[Channel 0]\npinMap=0,1,2,3,4\n");

    FrontEnd_1* frontEnd = acquireFrontEnd();
    {
        CaptureTesting::ChannelUnderTest channel(frontEnd,
                                                 AcquireTransmitter(frontEnd, "fpga", nullptr, 0, 0, 0, nullptr));
        files.ApplyTo(channel);
        channel.calibrate();
        EXPECT_EQ(channel.channelState, 2);
        EXPECT_EQ(channel.Get("file"), files.folder / "cap");
        EXPECT_EQ(std::filesystem::file_size(files.folder / "cap.freq0.ver"), 0x40000u);
    }
    releaseFrontEnd(frontEnd);
}
