// A deskew in closed loop on the probe model inside the real data-server
// gateway in build/bin, which the front end's gateway proxy starts on the
// fixed ports; the model is set up by the stand-in's scenario file.
#include <gtest/gtest.h>

#include <string>

#include "deskew_loop.h"
#include "front_end_1.h"
#include "gateway_fixture.h"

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
