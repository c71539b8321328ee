// A capture channel's calibration on the probe stand-in in-process: the
// manual and automatic modes with their files, the search down the clock
// settings, the verification captures with their faults, the calibration
// log, the oversampling capture on demand and the failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration_fixture.h"
#include "capture_failure.h"
#include "qx_testing/eventually.h"
#include "qx_testing/file_size_limit.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ChannelUnderTest;
using CaptureTesting::ExpectFailure;
using Lines = std::vector<std::string>;

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// The clock line's register A of channel 0.
constexpr const char* kClockRegisterWrite = "write 1 0x0800811e ";

// Adds the checks these tests repeat: which delays went to the clock line, and what a finished
// calibration leaves behind, whether it succeeded or failed.
class CalibrationFlowTest : public CaptureTesting::CalibrationTest {
protected:
    // The delays the log shows written to the clock line's register A, in
    // order.
    std::vector<uint32_t> ClockDelaysWritten(std::size_t mark) const
    {
        std::vector<uint32_t> delays;
        for (const std::string& line : Since(mark)) {
            // rfind limited to position 0 is a starts-with test.
            if (line.rfind(kClockRegisterWrite, 0) == 0) {
                // What follows the prefix is the hexadecimal value, and its low byte is the delay:
                // 0x0000001f gives 31.
                delays.push_back(std::stoul(line.substr(std::string(kClockRegisterWrite).size()), nullptr, 16) & 0xFF);
            }
        }
        return delays;
    }

    // What every end of a calibration leaves: the file back, the
    // transmitter shut down last, no calibration running.
    void ExpectCalibrationOver(ChannelUnderTest& channel)
    {
        EXPECT_EQ(channel.Get("file"), Base());
        // back() needs a non-empty list. A failure here leaves this helper but not the test that
        // called it.
        ASSERT_FALSE(transmitter_.calls.empty());
        EXPECT_EQ(transmitter_.calls.back(), "shutdown");
        // A calibration still running would answer 1 here instead of the channel's own state.
        EXPECT_EQ(StatusOfState(channel), channel.channelState.load());
    }

    // getStatus shows state 1 while a calibration runs.
    static int32_t StatusOfState(ChannelUnderTest& channel)
    {
        CaptureStatus status{};
        channel.getStatus(status);
        return status.state;
    }
};

TEST_F(CalibrationFlowTest, ManualModeMeasuresAndLogs)
{
    auto channel = OpenChannel(3);
    channel->setProperty("calMode", "manual");
    // Manual mode does not program a clock setting for the calibration, so the test sets the
    // export clock and tells the channel the frequency itself.
    probe_.SetExportClock(100e6);
    channel->applyFrequencyChange(100e6);
    channel->calibrate();

    EXPECT_EQ(channel->samplingPos, "center");
    for (uint32_t line = 1; line < 3; ++line) {
        // At 100 MHz a bit is 14 samples wide, so a measured margin lies below 14. One never
        // measured would still hold its huge start value and fail here.
        EXPECT_LT(channel->metrics.procs[line].marginBefore, 14u) << line;
        EXPECT_LT(channel->metrics.procs[line].marginAfter, 14u) << line;
        EXPECT_NEAR(channel->metrics.procs[line].corr[64], 1.0, 1e-9) << line;
    }
    EXPECT_TRUE(Exists(Base() + ".cal.txt"));
    EXPECT_TRUE(Exists(Base() + ".cap.txt"));
    // The calibrations that succeed in these tests end in state 2.
    EXPECT_EQ(channel->channelState, 2);
    EXPECT_EQ(channel->calProgress, 1.0);
    EXPECT_EQ(QxTesting::ReadFile(Base() + ".cache"), "0,1,2\n");
    ExpectCalibrationOver(*channel);
    // The manual mode tries no clock setting.
    EXPECT_EQ(std::count(transmitter_.calls.begin(), transmitter_.calls.end(), "program calibration 0"), 0);
}

TEST_F(CalibrationFlowTest, TpiuLiteCalibratesManuallyWithTheClockDelayed)
{
    // The test does not set calMode: the tpiulite type alone leads to manual mode, where the clock
    // delay is written once, as 31.
    transmitter_.channelType = "tpiulite";
    auto channel = OpenChannel(3);
    probe_.SetExportClock(100e6);
    const std::size_t mark = Mark();
    channel->calibrate();
    EXPECT_EQ(channel->Get("calMode"), "manual");
    EXPECT_EQ(ClockDelaysWritten(mark), (std::vector<uint32_t>{31}));
    EXPECT_EQ(channel->channelState, 2);
}

// 50 and 100 MHz: a skew of 10 samples on data line 2 is more than the
// deskew reaches at 100 MHz (7 samples a bit), not at 50 MHz.
TEST_F(CalibrationFlowTest, AFailingSettingIsLoggedAndTheNextLowerTried)
{
    auto channel = OpenChannel(3);
    // Settings are tried from the highest index down, so 100 MHz at index 1 comes first and 50 MHz
    // at index 0 second.
    transmitter_.clocks = {50e6, 100e6};
    ASSERT_TRUE(probe_.SetLineSignal(2, 10, 0));
    ASSERT_TRUE(probe_.SetTargetPattern("ramp0", 2));
    channel->calibrate();

    for (const char* suffix : {".cal.txt", ".cap.txt", ".reg.txt"}) {
        EXPECT_TRUE(Exists(Base() + ".freq1" + suffix)) << suffix;
        EXPECT_TRUE(Exists(Base() + ".freq0" + suffix)) << suffix;
    }
    // Setting 1 fails before its verification capture, so only setting 0 leaves a .ver file, while
    // both leave their logs.
    EXPECT_TRUE(Exists(Base() + ".freq0.ver"));
    EXPECT_FALSE(Exists(Base() + ".freq1.ver"));
    EXPECT_EQ(channel->freqIndex, 0);
    EXPECT_EQ(channel->channelState, 2);
    ExpectCalibrationOver(*channel);
    // The calibration record is the one of the setting that calibrated.
    Cal written;
    channel->readCal(written);
    for (uint32_t line = 0; line < 3; ++line) {
        EXPECT_EQ(written.procs[line].delay, channel->cal.procs[line].delay) << line;
    }
}

TEST_F(CalibrationFlowTest, AnOversamplingFailureEndsTheSearchAtOnce)
{
    auto channel = OpenChannel(3);
    transmitter_.clocks = {50e6, 100e6};
    // The search programs settings 0 and 1; the third program is the
    // calibration's first.
    transmitter_.failingProgram = 3;
    // With eOVS no lower setting is tried: setting 1 still gets its log, setting 0 is not
    // calibrated, and the error reaches the caller.
    transmitter_.failingStatus = Exception::eOVS;
    ExpectFailure([&] { channel->calibrate(); }, Exception::eOVS, "program failed");
    EXPECT_TRUE(Exists(Base() + ".freq1.cal.txt"));
    EXPECT_FALSE(Exists(Base() + ".freq0.cal.txt"));
    EXPECT_EQ(channel->channelState, 0);
    ExpectCalibrationOver(*channel);
}

// Below 10.1 MHz the manual defaults with the clock delayed by 31 are what
// the probe is given, as the log shows them.
TEST_F(CalibrationFlowTest, BelowTenMegahertzTheDefaultsAreWritten)
{
    auto channel = OpenChannel(3);
    channel->setProperty("verifyCal", "false");
    transmitter_.clocks = {5e6};
    channel->calibrate();
    Cal written;
    channel->readCal(written);
    for (uint32_t line = 0; line < 3; ++line) {
        EXPECT_EQ(written.procs[line].filter, 7) << line;
        EXPECT_EQ(written.procs[line].plateau, 3) << line;
        EXPECT_EQ(written.procs[line].debounce, 4) << line;
        EXPECT_EQ(written.procs[line].delay, line == 0 ? 31 : 0) << line;
    }
    const std::string log = QxTesting::ReadFile(Base() + ".freq0.cal.txt");
    // The leading line break ties the match to the start of a line.
    EXPECT_NE(log.find("\ndelays=31,0,0\n"), std::string::npos) << log;
    EXPECT_EQ(channel->channelState, 2);
}

TEST_F(CalibrationFlowTest, Verification)
{
    // The final index shows how each fault is treated. A corrupted word or a capture without data
    // only costs the setting, so the calibration moves from 1 to 0 and succeeds there. Bad
    // side-band data ends it at setting 1 with an error.
    const struct {
        const char* name;
        const char* channelType;
        const char* targetPattern;
        const char* fault;
        int status;  // 0: calibrated
        const char* text;
        int32_t freqIndex;  // the setting the calibration ends at
    } kCases[] = {
        {"pti with its side-band", "pti", "ramp0", "none", 0, "", 1},
        {"tpiu records f0 unchecked", "tpiu", "f0", "none", 0, "", 1},
        {"a corrupted word", "pti", "ramp0", "corrupt_word", 0, "", 0},
        {"idle packets", "pti", "ramp0", "idle", Exception::eFAIL, "failed side-band verification", 1},
        {"no data", "pti", "ramp0", "no_data", 0, "", 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // Without a fresh probe and an empty call list, the faults and calls of the row before
        // would show up in this row's checks.
        probe_.Reset();
        transmitter_.calls.clear();
        transmitter_.channelType = row.channelType;
        transmitter_.clocks = {50e6, 100e6};
        auto channel = OpenChannel(3);
        ASSERT_TRUE(probe_.SetTargetPattern(row.targetPattern, 2, 2));
        ASSERT_TRUE(probe_.SetVerificationFault(row.fault, 7));
        if (row.status == 0) {
            channel->calibrate();
            EXPECT_EQ(channel->channelState, 2);
        } else {
            ExpectFailure([&] { channel->calibrate(); }, row.status, row.text);
        }
        EXPECT_EQ(channel->freqIndex, row.freqIndex);
        // Both must be back at their idle values after a verification, whether it passed or
        // failed.
        EXPECT_EQ(channel->verifyPollLimit, 0u);
        EXPECT_EQ(channel->captureFile, nullptr);
        // The file is named after the setting the run ended at, and has its full 262144 bytes even
        // when the side-band check failed.
        const std::string verified = Base() + ".freq" + std::to_string(row.freqIndex) + ".ver";
        EXPECT_EQ(std::filesystem::file_size(verified), 0x40000u);
        ExpectCalibrationOver(*channel);
        if (std::string(row.channelType) == "tpiu") {
            // The transmitter sends f0 before the capture starts.
            const Lines expected = {"program calibration 1", "program f0 1", "shutdown", "shutdown"};
            // Only the last four calls are compared, since the search has programmed the settings
            // before them.
            EXPECT_EQ(Lines(transmitter_.calls.end() - 4, transmitter_.calls.end()), expected);
            EXPECT_EQ(channel->Get("verifyPattern"), "f0");
        }
    }
}

TEST_F(CalibrationFlowTest, TheCalibrationLogByClock)
{
    auto channel = OpenChannel(3);
    channel->setProperty("deskewStrategy", "clock");
    channel->applyFrequencyChange(100e6);
    // The record and the metrics are altered copies, which shows that logCal() prints its
    // arguments and not the channel's own values.
    Cal cal = channel->cal;
    cal.setManualDefaults();
    cal.procs[0].delay = 3;
    cal.procs[2].stretch = -1;
    Metrics metrics = channel->metrics;
    metrics.procs[1].marginBefore = 3;
    metrics.procs[1].marginAfter = 4;
    metrics.procs[2].marginBefore = 2;
    metrics.procs[2].marginAfter = 5;
    channel->logCal(metrics, cal);
    // Two words per clock period give 200 Mwords/second at 100 MHz, and two data lines make that
    // 400 Mbits/second. A marginBefore of 3 and a marginAfter of 4 are printed as -3,+4; the clock
    // section has no margin.
    EXPECT_EQ(QxTesting::ReadFile(Base() + ".cal.txt"),
              "exportFrequency=100.00 MHz\ndataFrequency=200.00 Mwords/second\ndataRate=400.00 Mbits/second\n"
              "oversampling=14.00 samples/bit\n\n"
              "[Clock]\nedges=0\n\n"
              "[Data 1]\nedges=0\nmargin=-3,+4\n\n"
              "[Data 2]\nedges=0\nmargin=-2,+5\n\n"
              "[Properties]\ndrmXmtr=pti\nxmtrType=external\nnumPins=2\ndelays=3,0,0\nstretches=0,0,-1\n"
              "filters=7,7,7\ndebounces=4,4,4\nplateaus=3,3,3\n\n");

    {
        // The log is longer than 64 bytes, so writing it fails with eFAIL. The block ends the
        // limit before the next case.
        const QxTesting::FileSizeLimit limit(64);
        ExpectFailure([&] { channel->logCal(metrics, cal); }, Exception::eFAIL, "logging metrics");
    }
    // The folder does not exist, so the file cannot be created, and the error is eFILE with its
    // path.
    channel->setProperty("file", (folder_ / "missing/cap").c_str());
    ExpectFailure([&] { channel->logCal(metrics, cal); }, Exception::eFILE,
                  folder_ / "missing/cap.cal.txt");
}

TEST_F(CalibrationFlowTest, OvsOnDemand)
{
    auto channel = OpenChannel(3);
    probe_.SetExportClock(100e6);
    // Only the error status, read and cleared.
    probe_.SetRegister(1, 0x08008010, 0x8000);
    probe_.SetRegister(1, 0x08008020, 0x4000);
    std::size_t mark = Mark();
    // The first argument asks for a capture, the second for the error status. The result joins
    // both registers with the first in the upper half: 0x8000 << 16 | 0x4000 is 0x80004000.
    EXPECT_EQ(channel->ovs(false, true), 0x80004000u);
    EXPECT_EQ(Since(mark), (Lines{"read(2)", "read 1 0x08008010 0x00008000", "read 1 0x08008020 0x00004000",
                                  "write(2)", "write 1 0x08008010 0x0000e000", "write 1 0x08008020 0x0000800f"}));
    EXPECT_EQ(channel->ovs(false, false), 0u);

    // While recording: a capture and its dump, nothing else set up.
    channel->channelState = 3;
    mark = Mark();
    transmitter_.calls.clear();
    channel->ovs(true, false);
    const Lines recording = Since(mark);
    EXPECT_EQ(std::count(recording.begin(), recording.end(), "write 1 0x08008206 0x00000800"), 0);  // sync
    EXPECT_EQ(std::count(recording.begin(), recording.end(), "write 1 0x08008206 0x0000801f"), 1);  // trigger
    // No shutdown and no program: a capture during a recording leaves the transmitter alone.
    EXPECT_TRUE(transmitter_.calls.empty());
    EXPECT_TRUE(Exists(Base() + ".cap.txt"));

    // Outside a recording the transmitter's test pattern and the measured
    // clock come first.
    channel->channelState = 2;
    channel->ovs(true, false);
    // The list was cleared before the capture during the recording and was still empty after it,
    // so these two calls belong to this capture alone.
    EXPECT_EQ(transmitter_.calls, (Lines{"shutdown", "program none 0"}));
    EXPECT_NEAR(channel->exportFrequency, 100e6, 1e3);

    // A closed channel is opened for the capture and closed again.
    channel->close();
    channel->ovs(true, false);
    // An open channel has a buffer for its clock line, so null shows that the channel is closed
    // again.
    EXPECT_EQ(channel->lineSampleBuffer(0), nullptr);
}

TEST_F(CalibrationFlowTest, ANestedCalibrationIsIgnored)
{
    auto channel = OpenChannel(3);
    ASSERT_TRUE(probe_.SetTargetPattern("ramp0", 2));
    // The second program is the calibration's, under <file>.freq0.
    int programs = 0;
    transmitter_.onProgram = [&] {
        // The counter limits the nesting to one call. That call must return without an error and
        // without starting over, so that the outer calibration still ends in state 2.
        if (++programs == 2) {
            EXPECT_EQ(channel->Get("file"), Base() + ".freq0");
            channel->calibrate();
        }
    };
    channel->calibrate();
    EXPECT_EQ(channel->channelState, 2);
    ExpectCalibrationOver(*channel);
}

TEST_F(CalibrationFlowTest, FailuresLeaveTheFileAndTheState)
{
    // Each row starts from a state of its own, which must still be there after the failure, with
    // the progress at 0. The last row has a single setting, so the corrupted word that elsewhere
    // leads to a lower setting leaves none to try and becomes eCALIBRATE.
    const struct {
        const char* name;
        int32_t state;
        double exportClock;
        const char* fault;  // of the verification
        int status;
        const char* text;
    } kCases[] = {
        {"recording", 3, 100e6, "none", Exception::eSEQUENCE, "cannot calibrate while recording, stop recording first"},
        {"no clock", 0, 0.0, "none", Exception::eCALIBRATE, "transmitter frequency measured at 0 Hz"},
        {"side-band", 6, 100e6, "idle", Exception::eFAIL, "failed side-band verification"},
        {"at the last setting", 5, 100e6, "corrupt_word", Exception::eCALIBRATE, "failed calibration pattern test"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        probe_.Reset();
        transmitter_.calls.clear();
        transmitter_.clocks = {row.exportClock};
        auto channel = OpenChannel(3);
        ASSERT_TRUE(probe_.SetTargetPattern("ramp0", 2));
        ASSERT_TRUE(probe_.SetVerificationFault(row.fault, 0));
        // Forced by hand after opening; no recording or upload is really running.
        channel->channelState = row.state;
        ExpectFailure([&] { channel->calibrate(); }, row.status, row.text);
        EXPECT_EQ(channel->channelState, row.state);
        EXPECT_EQ(channel->calProgress, 0.0);
        ExpectCalibrationOver(*channel);
    }
}

// The verification would take the data channel and the capture file of an
// upload still running.
TEST_F(CalibrationFlowTest, NoCalibrationWhileTheLastRunUploads)
{
    auto channel = OpenChannel(3);
    channel->channelState = 2;
    probe_.SetSilentUpload(true);
    probe_.SetCaptureBytes("x", 40000);
    channel->silentPassLimit = 1000000;
    channel->start();
    const std::size_t mark = Mark();
    channel->stop();
    // The upload runs beside the test, so wait until its first request shows in the log. Before
    // that, calibrate() might not find it under way.
    ASSERT_TRUE(QxTesting::Eventually([&] {
        const Lines log = Since(mark);
        return std::any_of(log.begin(), log.end(),
                           [](const std::string& line) { return line.rfind("request(", 0) == 0; });
    }));
    ExpectFailure([&] { channel->calibrate(); }, Exception::eSEQUENCE,
                  "cannot calibrate while the previous capture is still uploading");
    EXPECT_EQ(channel->channelState, 6);
    EXPECT_EQ(channel->Get("file"), Base());
    // Ends the upload, which is still under way, before the channel is destroyed.
    channel->terminateThread();
}

TEST_F(CalibrationFlowTest, EndToEndWithTheGenerator)
{
    // The name picks the generator from the registry, and the fifth argument is its port. The
    // channel takes over this reference, so the test does not release it.
    Transmitter* generator = AcquireTransmitter(frontEnd_, "fpga", nullptr, 0, 0, 0, nullptr);
    auto channel = OpenChannel(5, generator);
    probe_.SetExportClock(100e6);
    // Skews in samples, the clock first, in both directions; the calibration has to even them out
    // before the verification can pass.
    const int skews[] = {0, 2, -1, 3, 1};
    for (uint32_t line = 0; line < 5; ++line) {
        ASSERT_TRUE(probe_.SetLineSignal(line, skews[line], 0));
    }
    const std::size_t mark = Mark();
    channel->calibrate();
    EXPECT_EQ(channel->channelState, 2);
    EXPECT_EQ(channel->freqIndex, 0);
    const Lines log = Since(mark);
    // Five lines are the clock and four data lines, hence the 4. A count of one shows that the
    // verification captured once and needed no second try.
    EXPECT_EQ(std::count(log.begin(), log.end(), "pattern capture ramp1 4"), 1);
    EXPECT_EQ(std::filesystem::file_size(Base() + ".freq0.ver"), 0x40000u);
    // The generator is off afterwards.
    EXPECT_EQ(log.back(), "write 1 0x08000010 0x00000000");
}

TEST_F(CalibrationFlowTest, ASettingTooFastIsSkipped)
{
    auto channel = OpenChannel(3);
    transmitter_.clocks = {100e6, 130e6};
    ASSERT_TRUE(probe_.SetTargetPattern("ramp0", 2));
    channel->calibrate();
    // The 130 MHz setting is dropped during the search, so unlike a setting that fails its
    // calibration it leaves no log.
    EXPECT_EQ(channel->frequencies.size(), 1u);
    EXPECT_EQ(channel->freqIndex, 0);
    EXPECT_FALSE(Exists(Base() + ".freq1.cal.txt"));
    EXPECT_EQ(channel->channelState, 2);
}

}  // namespace
