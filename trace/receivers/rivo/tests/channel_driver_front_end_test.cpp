// The channel driver on the process's capture front end, whose data client
// is the probe stand-in in-process: the channel it makes on the CPU's
// transmitter, a properties file it writes that the channel applies, and the
// real channel configured and calibrated on the probe model, recorded, read
// back and saved, with its attributes and status.
#include <gtest/gtest.h>

#include "capture_exception.h"
#include "channel_driver_fixture.h"
#include "channel_driver_road.h"
#include "front_end_1.h"
#include "front_end_testing/data_client.h"
#include "rivo_dataclient_testing.h"

namespace RivoDriverTesting {
namespace {

using QX_KEL::RIVO::CLIENT::FrontEndChannel;

class RivoDriverOnFrontEnd : public RivoDriverTest {
protected:
    RivoDriverOnFrontEnd()
    {
        environment_.Unset("RIVO_SIM_SCENARIO");
        environment_.Unset("RIVO_SIM_LOG");
        probe_.Reset();
        FrontEndTesting::UseDataClient([this] { return probe_.Create(1); },
                                       [this](QX_KEL::RIVO::DataClient* client) { probe_.Destroy(client); });
        captureFrontEnd_ = QX_KEL::RIVO::CLIENT::acquireFrontEnd();
        receiver_.frontEnd = captureFrontEnd_;
    }
    ~RivoDriverOnFrontEnd() override { QX_KEL::RIVO::CLIENT::releaseFrontEnd(captureFrontEnd_); }

    static std::string Property(FrontEndChannel* channel, const char* name)
    {
        const char* value = nullptr;
        channel->getProperty(name, &value);
        return value;
    }

    RivoDataClientTesting::Controls probe_;
    QX_KEL::RIVO::CLIENT::FrontEnd_1* captureFrontEnd_ = nullptr;
};

TEST_F(RivoDriverOnFrontEnd, TheDriversChannelAppliesThePropertiesFileItWrote)
{
    auto driver = std::make_unique<Qx::Kel::Trace::RivoRcvr::ChannelDriver>(&receiver_, captureFrontEnd_, kCpu,
                                                                             &transmitter_, 3, 0);
    ASSERT_EQ(captureFrontEnd_->numChannels(), 1u);
    FrontEndChannel* channel = driver->GetFrontEndChannel();
    EXPECT_EQ(channel, captureFrontEnd_->getChannel(0));

    Qx::Kel::Trace::RivoRcvr::ChannelSettings settings;
    settings.numPins = 2;
    settings.bufSizeCurrent = 1;
    settings.isSync = false;
    const std::string settingsPath = SettingsFile(settings);
    const std::string props = folder_ / "rivo.cfg";
    driver->ConvertXmlToFrontEndPropsFile(settingsPath.c_str(), props.c_str());
    channel->setProperty("propsFile", props.c_str());
    channel->applySettings();
    const struct {
        const char* name;
        const char* value;
    } applied[] = {{"numPins", "2"}, {"pinMap", "0,2,3"}, {"rivoBufSize", "524288"},
                   {"rivoBufMode", "stop"}, {"drmXmtr", "pti"}, {"targetSync", "false"}};
    for (const auto& row : applied) {
        EXPECT_EQ(Property(channel, row.name), row.value) << row.name;
    }
    const char* address = nullptr;
    captureFrontEnd_->getProperty("rivo", &address);
    EXPECT_STREQ(address, "pylhv255760,pylhv2.out");

    driver.reset();
    EXPECT_EQ(captureFrontEnd_->numChannels(), 0u);
}

TEST_F(RivoDriverOnFrontEnd, TheRealChannelCalibratesRecordsAndServesItsCapture)
{
    transmitter_.SetClockSteps(1);
    transmitter_.SetTraceType(Qx::Kel::Trace::TRACE_TYPE_PTI);
    probe_.SetExportClock(100e6);
    // The target's transmitter sends its verification pattern on two pins.
    ASSERT_TRUE(probe_.SetTargetPattern("ramp0", 2));
    probe_.SetCaptureBytes(RoadCaptureBytes(), 1u << 20);
    Qx::Kel::Trace::RivoRcvr::ChannelDriver driver(&receiver_, captureFrontEnd_, kCpu, &transmitter_, 3, 0);
    CalibrateRecordAndServe(driver, SettingsFile(RoadSettings()), folder_ / "saved.bin");
}

}  // namespace
}  // namespace RivoDriverTesting
