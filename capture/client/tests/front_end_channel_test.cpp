// A capture channel on the process's front end and the probe stand-in: its
// property table, the pin map, the property file applied, open and close,
// and its files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture_failure.h"
#include "front_end_fixture.h"
#include "uString.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ChannelUnderTest;
using CaptureTesting::ExpectFailure;
using CaptureTesting::LoggingTransmitter;
using Lines = std::vector<std::string>;

class ChannelTest : public CaptureTesting::FrontEndTest {
protected:
    LoggingTransmitter transmitter_;
};

// Set on a channel of 4 lines: the read-back, or nothing for a value the
// property file answers; a refusal with its status and text (kConversion:
// the numeric conversion's error).
TEST_F(ChannelTest, PropertyTable)
{
    constexpr int kAccepted = 0;
    constexpr int kConversion = -1;
    const struct {
        const char* name;
        const char* value;
        int status;
        const char* text;  // the read-back when accepted
    } cases[] = {
        {"file", "/data/capture", kAccepted, "/data/capture"},
        {"drmXmtr", "tpiu", kAccepted, "tpiu"},
        {"targetSync", "false", kAccepted, "false"},
        {"startPort", "0x10", kAccepted, nullptr},
        {"stmSyncPeriod", "010", kAccepted, nullptr},
        {"stmTimeoutPeriod", "", kConversion, "unable to convert empty string to numeric"},
        {"stmClockTimeoutEnable", "false", kAccepted, nullptr},
        {"stmClockTimeoutEnable", "yes", Exception::eVALUE, "stmClockTimeoutEnable must be true|false"},
        {"stmZeroTimeoutEnable", "1", Exception::eVALUE, "stmZeroTimeoutEnable must be true|false"},
        {"stmPeriodicSyncEnable", "True", Exception::eVALUE, "stmPeriodicSyncEnable must be true|false"},
        {"stmDiagnosticTimingEnable", "on", Exception::eVALUE, "stmDiagnosticTimingEnable must be true|false"},
        {"stm32BitDataLimit", "", Exception::eVALUE, "stm32BitDataLimit must be true|false"},
        {"rivoBufMode", "wrap", kAccepted, "wrap"},
        {"rivoBufMode", "ring", Exception::eVALUE, "rivoBufMode must be stop|wrap"},
        {"rivoBufHasWrapped", "true", Exception::eNAME, "rivoBufHasWrapped"},
        {"delays", "1,2,3,4,5", kAccepted, "1,2,3,4"},
        {"stretches", "-1,0,1,2", kAccepted, "-1,0,1,2"},
        // Fewer entries than lines: only those there.
        {"plateaus", "3,5", kAccepted, "3,5"},
        {"debounces", "", kAccepted, ""},
        {"filters", "7,7,7,7", kAccepted, "7,7,7,7"},
        {"calMode", "manual", kAccepted, "manual"},
        {"calMode", "auto", Exception::eVALUE, "calMode must be automatic|manual"},
        {"verifyCal", "false", kAccepted, "false"},
        {"verifyCal", "no", Exception::eVALUE, "verifyCal must be true|false"},
        {"verifyPattern", "walk", kAccepted, "walk"},
        {"verifyPattern", "none", Exception::eVALUE, "verifyPattern must be f0|a5|ramp|walk|lfsr"},
        {"deskewStrategy", "clock", kAccepted, "clock"},
        {"deskewStrategy", "both", Exception::eVALUE, "deskewStrategy must be clock|data"},
        {"samplingPos", "edge", kAccepted, "edge"},
        {"samplingPos", "middle", Exception::eVALUE, "samplingPos must be detect|center|edge"},
        {"ovsMargin", "0x20", kAccepted, "32"},
        {"archive", "2", kAccepted, "2"},
        {"rivoBufSize", "3", kAccepted, "2097152"},
        {"rivoBufSize", "2097152", kAccepted, "2097152"},
        {"rivoBufSize", "1000", Exception::eVALUE, "rivoBufSize must be greter than or equal to 0 and less than 10"},
        {"rivoBufSize", "10", Exception::eVALUE, "rivoBufSize must be greter than or equal to 0 and less than 10"},
        {"rivoBufSizes", "1", Exception::eNAME, "rivoBufSizes"},
        {"testPattern", "lfsr", kAccepted, "lfsr"},
        {"testPattern", "ramp0", Exception::eVALUE, "testPattern must be none|f0|a5|ramp|walk|lfsr"},
        {"cpi", "2000", kAccepted, "2000"},
        {"frequencyLimit", "90000000", kAccepted, nullptr},
        {"frequencies", "1", Exception::eNAME, "frequencies"},
        {"numPins", "7", kAccepted, nullptr},
        {"numPins", "8", Exception::eCONFIG, "invalid pin settings, at most 8 lines are supported"},
        {"numPins", "-2", Exception::eCONFIG, "invalid pin settings, at most 8 lines are supported"},
        {"pinMap", "0,1,2,3,4,5,0,1", kAccepted, "0,1,2,3,4,5,0,1"},
        {"pinMap", "0,1,2,3,4,5,0,1,2", Exception::eCONFIG, "invalid pin settings, at most 8 lines are supported"},
        {"channels", "2", Exception::eNAME, "channels"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.name) + "=" + row.value);
        ChannelUnderTest channel(frontEnd_, &transmitter_);
        channel.setProperty("numPins", "3");
        if (row.status == kAccepted) {
            channel.setProperty(row.name, row.value);
            if (row.text != nullptr) {
                EXPECT_EQ(channel.Get(row.name), row.text);
            }
        } else if (row.status == kConversion) {
            try {
                channel.setProperty(row.name, row.value);
                ADD_FAILURE() << "accepted";
            } catch (const QX_KEL::uString::error& error) {
                EXPECT_STREQ(error.what(), row.text);
            }
        } else {
            ExpectFailure([&] { channel.setProperty(row.name, row.value); }, row.status, row.text);
            // A refused line count changes nothing.
            EXPECT_EQ(channel.lines, 4u);
        }
    }

    ChannelUnderTest channel(frontEnd_, &transmitter_);
    const char* value = nullptr;
    ExpectFailure([&] { channel.setProperty(nullptr, "1"); }, Exception::eNULL, "property name or value");
    ExpectFailure([&] { channel.setProperty("cpi", nullptr); }, Exception::eNULL, "property name or value");
    ExpectFailure([&] { channel.getProperty("cpi", nullptr); }, Exception::eNULL, "property name or value");
    ExpectFailure([&] { channel.getProperty("channels", &value); }, Exception::eNAME, "channels");
    EXPECT_EQ(channel.Get("rivoBufSizes"),
              "262144,524288,1048576,2097152,4194304,8388608,16777216,33554432,67108864,134217728");
    EXPECT_EQ(channel.Get("frequencies"), "");
    channel.frequencies = {50e6, 1.5};
    EXPECT_EQ(channel.Get("frequencies"), "50000000.000000,1.500000");
    EXPECT_EQ(channel.Get("rivoBufHasWrapped"), "false");
    EXPECT_EQ(channel.Get("deskewStrategy"), "data");
}

TEST_F(ChannelTest, WrapModeReservesTheTailAndTurnsPeriodicSyncOn)
{
    ChannelUnderTest channel(frontEnd_, &transmitter_);
    EXPECT_EQ(channel.Get("rivoBufSize"), "4194304");
    EXPECT_FALSE(channel.stmPeriodicSyncEnable);
    channel.setProperty("rivoBufMode", "wrap");
    EXPECT_EQ(channel.Get("rivoBufSize"), "4177920");
    EXPECT_TRUE(channel.stmPeriodicSyncEnable);
    channel.setProperty("rivoBufMode", "stop");
    EXPECT_EQ(channel.Get("rivoBufSize"), "4194304");
    EXPECT_TRUE(channel.stmPeriodicSyncEnable);
}

TEST_F(ChannelTest, NumPinsAndPinMapSetTheLines)
{
    ChannelUnderTest channel(frontEnd_, &transmitter_);
    channel.setProperty("pinMap", "0,1");
    channel.setProperty("numPins", "3");
    EXPECT_EQ(channel.lines, 4u);
    EXPECT_EQ(channel.Get("pinMap"), "");
    channel.setProperty("pinMap", "0,1,2,3");
    EXPECT_EQ(channel.lines, 4u);
    channel.setProperty("pinMap", "0,2,3");
    EXPECT_EQ(channel.lines, 3u);
    channel.setProperty("pinMap", "");
    EXPECT_EQ(channel.lines, 3u);
}

TEST_F(ChannelTest, PropsFileReadsTheFileAndNamesTheChannelFiles)
{
    const std::string file = folder_ / "rcv.props";
    QxTesting::WriteFile(file, "[Channel 0]\nnumPins=5\n[Channel 1]\nnumPins=2\nstartPort=3\n");
    QxTesting::WriteFile(folder_ / "rcvfile", "[Channel 0]\nnumPins=1\n");
    {
        ChannelUnderTest channel(frontEnd_, &transmitter_);
        channel.setProperty("propsFile", file.c_str());
        EXPECT_EQ(channel.Get("file"), folder_ / "rcv");
        EXPECT_EQ(channel.Get("numPins"), "5");
        channel.setProperty("propsFile", (folder_ / "rcvfile").c_str());
        EXPECT_EQ(channel.Get("file"), folder_ / "rcv");
    }
    {
        ChannelUnderTest channel(frontEnd_, &transmitter_);
        channel.setProperty("propsFile", (folder_ / "rcvfile").c_str());
        EXPECT_EQ(channel.Get("file"), folder_ / "rcvfile");
        ExpectFailure([&] { channel.setProperty("propsFile", (folder_ / "none.props").c_str()); },
                      Exception::eFILE, folder_ / "none.props");
    }

    // The file's values come from the channel's own section, not from its
    // state.
    frontEnd_->createChannel("external", nullptr, 0, 0, 0, nullptr);
    ChannelUnderTest second(frontEnd_, &transmitter_);
    second.setProperty("propsFile", file.c_str());
    second.setProperty("numPins", "6");
    EXPECT_EQ(second.Get("numPins"), "2");
    EXPECT_EQ(second.Get("startPort"), "3");
    ExpectFailure([&] { second.Get("stmSyncPeriod"); }, Exception::eNAME, "stmSyncPeriod");
}

TEST_F(ChannelTest, MapPinsPutsTheClockFirstAndTheDataReversed)
{
    ChannelUnderTest channel(frontEnd_, &transmitter_);
    channel.setProperty("pinMap", "0,2,3,1");
    ASSERT_TRUE(channel.mapPins());
    EXPECT_EQ(channel.emuPins, (std::vector<int32_t>{0, 1, 3, 2}));
    EXPECT_EQ(channel.rcvrPins, (std::vector<uint32_t>{4, 5, 3, 2}));
    EXPECT_EQ(transmitter_.calls, (Lines{"pins=0,2,3,1"}));

    channel.setProperty("pinMap", "4,5");
    ASSERT_TRUE(channel.mapPins());
    EXPECT_EQ(channel.rcvrPins, (std::vector<uint32_t>{6, 7}));
    channel.setProperty("pinMap", "0,6");
    ExpectFailure([&] { channel.mapPins(); }, Exception::eFAIL,
                  "receiver is not connected to one or more of the requested EMU pins, 0,6");

    channel.setProperty("pinMap", "0,1,2");
    channel.lines = 4;
    EXPECT_FALSE(channel.mapPins());
    EXPECT_TRUE(channel.rcvrPins.empty());

    // No pin map: the pins stay as they are.
    channel.setProperty("pinMap", "0,1");
    ASSERT_TRUE(channel.mapPins());
    channel.setProperty("numPins", "1");
    ASSERT_TRUE(channel.mapPins());
    EXPECT_EQ(channel.rcvrPins, (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(transmitter_.calls.back(), "pins=");

    channel.setProperty("numPins", "0");
    ExpectFailure([&] { channel.mapPins(); }, Exception::eCONFIG,
                  "invalid pin settings, at least 1 clock and 1 data pin are required");
}

// Global, then the channel's own section, each to the channel and then its
// transmitter; open connects channel 0 and reads the probe's clock in one
// request, maps the pins and takes the lists into the line settings.
TEST_F(ChannelTest, ApplySettingsAppliesTheFileAndOpens)
{
    environment_.Set("QX_TEST_DELAYS", "3,2,1,0");
    ChannelUnderTest channel(frontEnd_, &transmitter_);
    channel.setProperty("propsFile", Fixture("two_channels.props").c_str());
    channel.applySettings();
    EXPECT_EQ(transmitter_.calls, (Lines{"rivo=usb:1", "cpi=2000", "drmXmtr=pti", "numPins=3", "pinMap=0,1,2,3",
                                         "delays=3,2,1,0", "stmSyncPeriod=512", "update", "pins=0,1,2,3"}));
    EXPECT_EQ(channel.Get("cpi"), "2000");
    EXPECT_EQ(channel.Get("delays"), "3,2,1,0");
    EXPECT_EQ(channel.Get("drmXmtr"), "pti");
    EXPECT_EQ(channel.emuPins, (std::vector<int32_t>{0, 3, 2, 1}));
    EXPECT_EQ(channel.rcvrPins, (std::vector<uint32_t>{4, 3, 2, 5}));
    EXPECT_EQ(channel.cal.count, 8u);
    for (int line = 0; line < 4; ++line) {
        EXPECT_EQ(channel.cal.procs[line].delay, 3 - line);
        EXPECT_EQ(channel.cal.procs[line].filter, kUnset);
    }
    EXPECT_NE(channel.lineSampleBuffer(3), nullptr);
    EXPECT_EQ(probe_.AccessLog(),
              (Lines{"createDataClient(1)", "clients 1", "connect(usb:1)", "read(3)", "read 1 0x08000032 0x000002fa",
                     "read 1 0x08000030 0x0000f080", "read 1 0x08000034 0x00001503"}));
    EXPECT_EQ(frontEnd_->clockHz(), 50000000.0);
    EXPECT_EQ(frontEnd_->multiplier(), 21.0);
    EXPECT_EQ(frontEnd_->divider(), 3.0);

    channel.close();
    EXPECT_EQ(probe_.AccessLog().back(), "closeChannel()");
    EXPECT_EQ(channel.lineSampleBuffer(0), nullptr);
}

TEST_F(ChannelTest, OnlyChannelZeroConnects)
{
    frontEnd_->createChannel("external", nullptr, 0, 0, 0, nullptr);
    ChannelUnderTest channel(frontEnd_, &transmitter_);
    channel.setProperty("propsFile", Fixture("two_channels.props").c_str());
    channel.applySettings();
    EXPECT_EQ(channel.lines, 3u);
    EXPECT_EQ(channel.Get("calMode"), "manual");
    EXPECT_EQ(channel.rcvrPins, (std::vector<uint32_t>{4, 3, 2}));
    EXPECT_EQ(channel.cal.procs[0].delay, kUnset);
    EXPECT_EQ(probe_.AccessLog(), (Lines{"createDataClient(1)", "clients 1"}));
}

// A failed applySettings leaves an open channel closed, its buffers freed,
// and passes the failure on.
TEST_F(ChannelTest, AFailedApplySettingsLeavesTheChannelClosed)
{
    constexpr int kConversion = -1;
    const std::string file = folder_ / "rivo.props";
    const struct {
        const char* name;
        const char* channelType;
        const char* content;
        int status;
        const char* text;
    } cases[] = {
        {"an unknown channel type", "swo", "[Global]\ncpi=1000\n[Channel 0]\npinMap=0,1\n", Exception::eCONFIG,
         "invalid channel type: swo"},
        {"a line setting that is no number", "pti", "[Global]\ncpi=1000\n[Channel 0]\npinMap=0,1\nfilters=7,,7\n",
         kConversion, "unable to convert empty string to numeric"},
        {"a missing variable", "pti", "[Global]\ncpi=1000\n[Channel 0]\npinMap=0,1\ndelays=$QX_TEST_UNSET\n",
         Exception::eVALUE, "$QX_TEST_UNSET not defined in environment variables"},
        {"too few lines", "pti", "[Global]\ncpi=1000\n[Channel 0]\nnumPins=0\n", Exception::eCONFIG,
         "invalid pin settings, at least 1 clock and 1 data pin are required"},
        {"no channel section", "pti", "[Global]\ncpi=1000\n", Exception::eCONFIG, "Channel 0"},
    };
    ChannelUnderTest channel(frontEnd_, &transmitter_);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        transmitter_.channelType = "pti";
        QxTesting::WriteFile(file, "[Global]\ncpi=1000\n[Channel 0]\npinMap=0,1\nfilters=7,7\n");
        channel.setProperty("propsFile", file.c_str());
        channel.applySettings();
        ASSERT_NE(channel.lineSampleBuffer(0), nullptr);
        EXPECT_EQ(channel.cal.procs[1].filter, 7);

        transmitter_.channelType = row.channelType;
        QxTesting::WriteFile(file, row.content);
        if (row.status == kConversion) {
            try {
                channel.applySettings();
                ADD_FAILURE() << "applied";
            } catch (const QX_KEL::uString::error& error) {
                EXPECT_STREQ(error.what(), row.text);
            }
        } else {
            ExpectFailure([&] { channel.applySettings(); }, row.status, row.text);
        }
        EXPECT_EQ(channel.lineSampleBuffer(0), nullptr);
        EXPECT_EQ(channel.lineSampleBuffer(1), nullptr);
        channel.setProperty("filters", "");
    }
}

// The six files of each extra base and of file go, other files stay; with
// QX_TRACE_LOGGING set a channel keeps its files when it goes.
TEST_F(ChannelTest, DeleteFilesRemovesTheChannelsFiles)
{
    const Lines suffixes = {".bin", ".ver", ".cap.txt", ".reg.txt", ".cal.txt", ".trg.txt"};
    const auto make = [&](const std::string& base) {
        for (const std::string& suffix : suffixes) {
            QxTesting::WriteFile(base + suffix, "x");
        }
    };
    const auto remaining = [&](const std::string& base) {
        int count = 0;
        for (const std::string& suffix : suffixes) {
            count += std::filesystem::exists(base + suffix) ? 1 : 0;
        }
        return count;
    };
    const std::string base = folder_ / "cap";
    const std::string extra = folder_ / "cap.freq1";
    make(base);
    make(extra);
    QxTesting::WriteFile(base + ".cache", "0,1\n");
    {
        ChannelUnderTest channel(frontEnd_, &transmitter_);
        channel.setProperty("file", base.c_str());
        channel.extraFileBases = {extra};
        channel.deleteFiles();
        EXPECT_EQ(remaining(base), 0);
        EXPECT_EQ(remaining(extra), 0);
        EXPECT_TRUE(std::filesystem::exists(base + ".cache"));
        EXPECT_TRUE(channel.extraFileBases.empty());
        make(base);
        make(extra);
        channel.extraFileBases = {extra};
    }
    EXPECT_EQ(remaining(base), 0);
    EXPECT_EQ(remaining(extra), 0);

    make(base);
    environment_.Set("QX_TRACE_LOGGING", "1");
    {
        ChannelUnderTest keeping(frontEnd_, &transmitter_);
        keeping.setProperty("file", base.c_str());
    }
    EXPECT_EQ(remaining(base), 6);
}

}  // namespace
