// What the front end's tests share: the process's front end on the probe
// stand-in loaded in-process, a channel whose state the test reads, and a
// transmitter that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_exception.h"
#include "front_end_1.h"
#include "front_end_channel.h"
#include "front_end_testing/data_client.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "rivo_dataclient_testing.h"
#include "transmitters.h"

namespace CaptureTesting {

// Records each call as "name=value" for a property, "update" and "shutdown";
// answers "drmXmtr" with channelType and "xmtrType" with "external", and
// refuses other names with eNAME.
class LoggingTransmitter : public QX_KEL::RIVO::CLIENT::Transmitter {
public:
    void setProperty(const char* name, const char* value) override
    {
        calls.push_back(std::string(name) + "=" + value);
    }
    void getProperty(const char* name, const char** value) override
    {
        if (std::string(name) == "xmtrType") {
            *value = "external";
            return;
        }
        if (std::string(name) != "drmXmtr") {
            throw QX_KEL::RIVO::CLIENT::Exception(__FILE__, __LINE__, QX_KEL::RIVO::CLIENT::Exception::eNAME, name);
        }
        *value = channelType.c_str();
    }
    void update() override { calls.push_back("update"); }
    void program(const char*, int) override {}
    void end(bool) override {}
    void flush() override {}
    void shutdown() override { calls.push_back("shutdown"); }
    void reset() override {}
    int numFrequencySettings() override { return 1; }
    bool hasTriggered() override { return triggered; }
    QX_KEL::RIVO::CLIENT::Pattern* getPattern() override { return nullptr; }

    std::vector<std::string> calls;
    std::string channelType = "pti";
    bool triggered = false;
};

// A channel with its state and members open to the test.
class ChannelUnderTest : public QX_KEL::RIVO::CLIENT::FrontEndChannel_1 {
public:
    using FrontEndChannel_1::FrontEndChannel_1;
    using FrontEndChannel_1::allocSelf;
    using FrontEndChannel_1::cal;
    using FrontEndChannel_1::close;
    using FrontEndChannel_1::deleteFiles;
    using FrontEndChannel_1::emuPins;
    using FrontEndChannel_1::extraFileBases;
    using FrontEndChannel_1::frequencies;
    using FrontEndChannel_1::lines;
    using FrontEndChannel_1::lineSampleBuffer;
    using FrontEndChannel_1::mapPins;
    using FrontEndChannel_1::metrics;
    using FrontEndChannel_1::rcvrPins;
    using FrontEndChannel_1::setupPins;
    using FrontEndChannel_1::stmPeriodicSyncEnable;
    using FrontEndChannel_1::wordsPerLine;
    // The calibration registers.
    using FrontEndChannel_1::assertCal;
    using FrontEndChannel_1::captureOvs;
    using FrontEndChannel_1::clearOvs;
    using FrontEndChannel_1::clearOvsError;
    using FrontEndChannel_1::disableClock;
    using FrontEndChannel_1::disableStm;
    using FrontEndChannel_1::logOvs;
    using FrontEndChannel_1::logRegs;
    using FrontEndChannel_1::manualCal;
    using FrontEndChannel_1::plateauCode;
    using FrontEndChannel_1::readCal;
    using FrontEndChannel_1::readOvs;
    using FrontEndChannel_1::readOvsError;
    using FrontEndChannel_1::readOvsStats;
    using FrontEndChannel_1::resetIfFlagged;
    using FrontEndChannel_1::sync;
    using FrontEndChannel_1::triggerOvs;
    using FrontEndChannel_1::waitIdle;
    using FrontEndChannel_1::writeCal;
    // The export clock.
    using FrontEndChannel_1::applyFrequencyChange;
    using FrontEndChannel_1::cpi;
    using FrontEndChannel_1::dataFrequency;
    using FrontEndChannel_1::dataRate;
    using FrontEndChannel_1::exportFrequency;
    using FrontEndChannel_1::findAllFrequencySettings;
    using FrontEndChannel_1::findStartFrequencySetting;
    using FrontEndChannel_1::formatFrequencies;
    using FrontEndChannel_1::halfOvs;
    using FrontEndChannel_1::measureAndVerifyFreq;
    using FrontEndChannel_1::measureFreq;
    using FrontEndChannel_1::oversampling;
    using FrontEndChannel_1::timerClock;
    using FrontEndChannel_1::toTimerTicks;
    // The analysis.
    using FrontEndChannel_1::adjustClockDelay;
    using FrontEndChannel_1::align;
    using FrontEndChannel_1::alignDataWithClock;
    using FrontEndChannel_1::alignDataWithData;
    using FrontEndChannel_1::checkOvsMargins;
    using FrontEndChannel_1::computeFreqBasedCal;
    using FrontEndChannel_1::computeOvsDataCorrelation;
    using FrontEndChannel_1::detectSamplingPosition;
    using FrontEndChannel_1::findMargin;
    using FrontEndChannel_1::formatDelaysForFpga;
    using FrontEndChannel_1::getCalFromMetrics;
    using FrontEndChannel_1::samplingPos;
    using FrontEndChannel_1::stretch;
    // The calibration.
    using FrontEndChannel_1::autoCal;
    using FrontEndChannel_1::calProgress;
    using FrontEndChannel_1::captureFile;
    using FrontEndChannel_1::freqIndex;
    using FrontEndChannel_1::logCal;
    using FrontEndChannel_1::verifyCal;
    using FrontEndChannel_1::verifyPollLimit;
    // The run.
    using FrontEndChannel_1::archive;
    using FrontEndChannel_1::beginTransmission;
    using FrontEndChannel_1::channelState;
    using FrontEndChannel_1::silentPassLimit;
    using FrontEndChannel_1::terminateThread;

    // The property's text.
    std::string Get(const char* name)
    {
        const char* value = nullptr;
        getProperty(name, &value);
        return value;
    }
};

// The process's front end, held for the test, on a client of the probe
// stand-in (reset, its log in memory only); a temporary folder.
class FrontEndTest : public ::testing::Test {
protected:
    FrontEndTest()
    {
        environment_.Unset("RIVO_SIM_SCENARIO");
        environment_.Unset("RIVO_SIM_LOG");
        environment_.Unset("QX_TRACE_LOGGING");
        probe_.Reset();
        UseProbe();
        frontEnd_ = QX_KEL::RIVO::CLIENT::acquireFrontEnd();
    }
    ~FrontEndTest() override { QX_KEL::RIVO::CLIENT::releaseFrontEnd(frontEnd_); }

    // The next front end's data client: a client of the stand-in.
    void UseProbe()
    {
        FrontEndTesting::UseDataClient([this] { return probe_.Create(1); },
                                       [this](QX_KEL::RIVO::DataClient* client) { probe_.Destroy(client); });
    }

    // A copy of the fixture of tests/data in the temporary folder.
    std::string Fixture(const std::string& name)
    {
        const std::string copy = folder_ / name;
        QxTesting::WriteFile(copy, QxTesting::ReadFile(std::string(CAPTURE_TEST_DATA) + "/" + name));
        return copy;
    }

    QxTesting::ScopedEnvironment environment_;
    QxTesting::TemporaryFolder folder_;
    RivoDataClientTesting::Controls probe_;
    QX_KEL::RIVO::CLIENT::FrontEnd_1* frontEnd_ = nullptr;
};

}  // namespace CaptureTesting
