// The channel driver's road over the real data-server gateway in build/bin,
// which the capture front end's proxy starts on the fixed ports, with the
// probe model inside it set up by the stand-in's scenario file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "channel_driver_fixture.h"
#include "channel_driver_road.h"
#include "front_end_1.h"

namespace RivoDriverTesting {
namespace {

TEST_F(RivoDriverTest, TheRealChannelCalibratesRecordsAndServesItsCaptureThroughTheGateway)
{
    std::string hex;
    for (unsigned char byte : RoadCaptureBytes()) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    QxTesting::WriteFile(folder_ / "scenario", "export_clock 100000000\ntarget_pattern ramp0 2\ncapture_bytes " +
                                                   std::to_string(1u << 20) + " " + hex + "\n");
    environment_.Set("COMMON_SCANLIB", QX_BIN_DIR);
    environment_.Set("RIVO_SIM_SCENARIO", folder_ / "scenario");
    environment_.Unset("RIVO_SIM_LOG");
    transmitter_.SetClockSteps(1);
    transmitter_.SetTraceType(Qx::Kel::Trace::TRACE_TYPE_PTI);

    QX_KEL::RIVO::CLIENT::FrontEnd_1* frontEnd = QX_KEL::RIVO::CLIENT::acquireFrontEnd();
    receiver_.frontEnd = frontEnd;
    {
        Qx::Kel::Trace::RivoRcvr::ChannelDriver driver(&receiver_, frontEnd, kCpu, &transmitter_, 3, 0);
        CalibrateRecordAndServe(driver, SettingsFile(RoadSettings()), folder_ / "saved.bin");
    }
    QX_KEL::RIVO::CLIENT::releaseFrontEnd(frontEnd);
}

}  // namespace
}  // namespace RivoDriverTesting
