// The process's front end on the probe stand-in: its acquisitions, its
// properties, its channels and its connection to the probe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "channel_settings.h"
#include "capture_failure.h"
#include "front_end_fixture.h"
#include "transmitter_fixture.h"
#include "transmitter_testing/recording_transmitter.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ExpectFailure;
using Lines = std::vector<std::string>;

class FrontEndTest : public CaptureTesting::FrontEndTest {
protected:
    std::string Property(const char* name)
    {
        const char* value = nullptr;
        frontEnd_->getProperty(name, &value);
        return value;
    }

    // Gives the fixture's front end back and makes the next one's data
    // client a client of the stand-in again.
    void ReleaseFrontEnd()
    {
        releaseFrontEnd(frontEnd_);
        frontEnd_ = nullptr;
    }
    void AcquireFrontEndAgain()
    {
        UseProbe();
        frontEnd_ = acquireFrontEnd();
    }
};

TEST_F(FrontEndTest, AcquisitionsAreCountedAndTheLastReleaseDeletesIt)
{
    EXPECT_EQ(acquireFrontEnd(), frontEnd_);
    releaseFrontEnd(frontEnd_);
    CaptureTesting::MinimalFrontEnd stranger;
    ExpectFailure([&] { releaseFrontEnd(&stranger); }, Exception::eFAIL, "invalid frontEnd");
    EXPECT_EQ(probe_.AccessLog(), (Lines{"createDataClient(1)", "clients 1"}));

    ReleaseFrontEnd();
    EXPECT_EQ(probe_.AccessLog(),
              (Lines{"createDataClient(1)", "clients 1", "disconnect()", "destroyDataClient()", "clients 0"}));
    // With none counted a release does nothing, whatever it is given.
    releaseFrontEnd(&stranger);
    AcquireFrontEndAgain();
    EXPECT_EQ(probe_.AccessLog().back(), "clients 1");
}

TEST_F(FrontEndTest, PropertiesAndTheSectionsOfThePropertyFile)
{
    EXPECT_EQ(Property("maxChnls"), "1");
    EXPECT_EQ(Property("rivo"), "0");
    ExpectFailure([&] { Property("0:numPins"); }, Exception::eSEQUENCE, "propsFile not set");
    frontEnd_->setProperty("propsFile", Fixture("three_channels.props").c_str());
    EXPECT_EQ(Property("maxChnls"), "3");
    EXPECT_EQ(Property("2:numPins"), "4");
    EXPECT_EQ(Property("0:numPins"), "1");
    ExpectFailure([&] { Property("1:pinMap"); }, Exception::eNAME, "pinMap");
    ExpectFailure([&] { Property("5:numPins"); }, Exception::eCONFIG, "Channel 5");
    ExpectFailure([&] { Property("numPins"); }, Exception::eNAME, "numPins");
    ExpectFailure([&] { Property(":numPins"); }, Exception::eNAME, ":numPins");

    frontEnd_->setProperty("rivo", "usb:2");
    frontEnd_->setProperty("cpi", "1");
    EXPECT_EQ(Property("rivo"), "usb:2");
    const char* value = nullptr;
    ExpectFailure([&] { frontEnd_->setProperty("rivo", nullptr); }, Exception::eNULL, "property name or value");
    ExpectFailure([&] { frontEnd_->getProperty(nullptr, &value); }, Exception::eNULL, "property name or value");
    ExpectFailure([&] { frontEnd_->getProperty("rivo", nullptr); }, Exception::eNULL, "property name or value");
}

TEST_F(FrontEndTest, ChannelsInCreationOrder)
{
    FrontEndChannel* first = frontEnd_->createChannel("external", nullptr, 0, 0, 0, nullptr);
    FrontEndChannel* second = frontEnd_->createChannel("fpga", nullptr, 0, 1, 0, nullptr);
    EXPECT_EQ(frontEnd_->numChannels(), 2u);
    EXPECT_EQ(frontEnd_->getChannel(0), first);
    EXPECT_EQ(frontEnd_->getChannel(1), second);
    ExpectFailure([&] { frontEnd_->getChannel(2); }, Exception::eFAIL, "invalid channel number");
    frontEnd_->releaseChannel(nullptr);
    frontEnd_->releaseChannel(first);
    EXPECT_EQ(frontEnd_->numChannels(), 1u);
    EXPECT_EQ(frontEnd_->getChannel(0), second);
    ExpectFailure([&] { frontEnd_->releaseChannel(first); }, Exception::eFAIL, "failed to release unknown channel");

    // A channel whose settings were never applied has no pins to calibrate
    // and no property file to open with.
    ExpectFailure([&] { second->calibrate(); }, Exception::eCONFIG,
                  "invalid pin settings, at least 1 clock and 1 data pin are required");
    ExpectFailure([&] { second->ovs(true, false); }, Exception::eSEQUENCE, "must call readFile first");
}

// The name, the interface, the numbers and the settings reach the registry
// as they are: a target transmitter on the interface given, on port 1,
// whose trace type becomes the channel's type.
TEST_F(FrontEndTest, CreateChannelHandsItsArgumentsToTheTransmitterRegistry)
{
    constexpr const char* kTarget = "Board/Q5x_0";
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kTarget, false, true));
    QxTesting::RecordingTransmitter xmtr;
    xmtr.SetTraceType(Qx::Kel::Trace::TRACE_TYPE_TPIU);
    Qx::Kel::Trace::RivoRcvr::ChannelSettings settings;
    FrontEndChannel* channel = frontEnd_->createChannel(kTarget, &xmtr, 1, 7, 0, &settings);
    channel->setProperty("propsFile", Fixture("three_channels.props").c_str());
    channel->applySettings();
    const char* type = nullptr;
    channel->getProperty("drmXmtr", &type);
    EXPECT_STREQ(type, "tpiu");
    frontEnd_->releaseChannel(channel);
    const Lines log = xmtr.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "GetTraceType(1)");
    EXPECT_EQ(log.back(), "ReleaseChannel(1)");
}

// The data client's own exception gives its text, any other a fixed one.
TEST_F(FrontEndTest, ConnectFailures)
{
    frontEnd_->setProperty("propsFile", Fixture("two_channels.props").c_str());
    const struct {
        const char* kind;
        const char* thrown;
        const char* text;
    } cases[] = {
        {"DataClient::Exception", "no probe at usb:1", "no probe at usb:1"},
        {"runtime_error", "busy", "failed to connect to rivo"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.kind);
        ASSERT_TRUE(probe_.FailAs("connect", row.kind, row.thrown));
        ExpectFailure([&] { frontEnd_->connect(); }, Exception::eDATASERVER, row.text);
    }
    probe_.FailAs("connect", "runtime_error", nullptr);
    probe_.SetClock(100000000, 16, 2);
    frontEnd_->connect();
    EXPECT_EQ(Property("rivo"), "usb:1");
    EXPECT_EQ(frontEnd_->clockHz(), 100000000.0);
    EXPECT_EQ(frontEnd_->multiplier(), 16.0);
    EXPECT_EQ(frontEnd_->divider(), 2.0);
}

// Without a gateway to start (nothing in COMMON_SCANLIB or on the path), or
// a data client that is not made, there is no front end.
TEST_F(FrontEndTest, NoDataServer)
{
    ReleaseFrontEnd();
    environment_.Set("COMMON_SCANLIB", folder_.Path().string());
    environment_.Set("PATH", folder_.Path().string());
    ExpectFailure([] { acquireFrontEnd(); }, Exception::eDATASERVER, "failed to connect to data server");
    FrontEndTesting::UseDataClient([] { return nullptr; }, [](QX_KEL::RIVO::DataClient*) {});
    ExpectFailure([] { acquireFrontEnd(); }, Exception::eDATASERVER, "failed to connect to data server");
    AcquireFrontEndAgain();
    EXPECT_EQ(Property("maxChnls"), "1");
}

}  // namespace
