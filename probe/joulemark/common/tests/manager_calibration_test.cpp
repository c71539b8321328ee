// The managers' calibration from pyll_access's simulated probe: the loads
// each manager measures in its order, the points, segments and energy
// factors it builds from the readings, a failing reading, and the DC-DC
// controller's firmware version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PyllAccessTesting.h"
#include "joulemark_fernhi.h"
#include "joulemark_nojm.h"
#include "joulemark_rflo.h"
#include "joulemark_testing/call_logs.h"
#include "joulemark_testing/recording_notifier.h"
#include "last_error.h"
#include "manager_testing.h"

namespace {

using namespace Joulemark;
using JoulemarkManagerTesting::SimulatedProbe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kSupply = 3300;  // mV, the simulated probe's
// pyll_access's model: the ADC reading 1000 + gain x mA, the gain 2000 in
// the low range and 200 in the high; 2 + 10 x mA energy pulses a ms.
constexpr double kAdcZero = 1000;
constexpr double kPulsesPerMa = 10;
constexpr double kNoLoadPulses = 2;

// Millivolts over ohms is milliamperes, and the factor 1e6 makes it nanoamperes, the unit of the
// points' currents: 2200 ohms gives 3300 * 1e6 / 2200 = 1500000 nA, or 1.5 mA.
double Current(double ohms)
{
    return kSupply * 1e6 / ohms;
}

// The calls to JM_Calibrate in the call log, by load index.
std::vector<std::string> CalibrationCalls()
{
    std::vector<std::string> calls;
    for (const std::string& call : JoulemarkTesting::ProbeCalls()) {
        // A reverse search from position 0 can match only at the start, so this is a prefix test.
        // The calls keep the log's order, which is the order of measuring.
        if (call.rfind("JM_Calibrate", 0) == 0) {
            calls.push_back(call);
        }
    }
    return calls;
}

// Builds concrete managers on simulated probes and owns both until the test ends. The call log and
// the last error are shared by the whole process, so they are cleared before each test.
class ManagerCalibration : public ::testing::Test {
protected:
    ManagerCalibration()
    {
        PyllAccessSim_Reset();
        ClearLastError();
    }
    ~ManagerCalibration() override
    {
        // Deleting a manager still stops and cleans up its probe, so the managers go while their
        // probes live, and the reset comes after them to take those calls out of the log.
        JoulemarkManagerTesting::ReleaseTogether(managers_);
        PyllAccessSim_Reset();
    }

    // Constructs the class directly rather than through CreateJoulemarkManager, so that a test can
    // reach Points, Segments and SegmentFactors. Each entry in moreSettings must be a whole line
    // ending in a newline, because it is appended to the probe's settings as it stands.
    template <typename Manager>
    Manager& Made(uint32_t hardware, JoulemarkManagerParams params, const std::string& moreSettings = "")
    {
        // The name comes from the count before the insertion (probe0, probe1 and so on), so two
        // probes of one test do not share a name in the folder.
        probes_.push_back(std::make_unique<SimulatedProbe>(
            folder_, "probe" + std::to_string(probes_.size()), "hardware = " + std::to_string(hardware) + "\n" +
                                                                   moreSettings));
        // The tests pass a null notifier, which the constructors refuse; the fixture's own takes
        // its place here. params is a local copy, so its address is good only during the
        // constructor call.
        params.notifier = &notifier_;
        auto* manager = new Manager(&params, &probes_.back()->Comm());
        managers_.emplace_back(manager);
        return *manager;
    }

    // Members are destroyed in reverse order, so the managers declared last go before the probes
    // and the notifier they were given pointers to.
    QxTesting::TemporaryFolder folder_;
    JoulemarkTesting::RecordingNotifier notifier_;
    std::vector<std::unique_ptr<SimulatedProbe>> probes_;
    std::vector<std::unique_ptr<IJoulemarkManager>> managers_;
};

// Both ranges share the no-load and 2200 ohm points; the third load and the start of the second
// segment depend on the range.
TEST_F(ManagerCalibration, RFLOMeasuresItsLoadsInListOrderAndMovesTheSecondSegmentByRange)
{
    const struct {
        uint32_t range;
        double gain;
        std::vector<std::string> calls;
        double thirdOhms;
        // This current is not a measured point, so the start is checked against the model: 4 mA in
        // the low range reads 1000 + 2000 * 4 = 9000, and 20 mA in the high range reads 1000 + 200
        // * 20 = 5000.
        double secondSegmentNa;
    } cases[] = {
        {0, 2000, {"JM_Calibrate 0", "JM_Calibrate 4", "JM_Calibrate 1"}, 82.0, 4000000},
        {1, 200, {"JM_Calibrate 0", "JM_Calibrate 4", "JM_Calibrate 2"}, 36.865, 20000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("range " + std::to_string(c.range));
        // The manager of the previous pass is still alive, but its calls must not count in this
        // pass's list.
        PyllAccessSim_Reset();
        Joulemark_RFLO& manager = Made<Joulemark_RFLO>(33, {c.range, 0, 1000, nullptr, 0, 0, 3300, 1});
        ASSERT_EQ(manager.Calibrate(), 0);
        EXPECT_EQ(CalibrationCalls(), c.calls);

        const std::vector<double> currents{0, Current(2200), Current(c.thirdOhms)};
        const std::vector<CalibrationPoint>& points = manager.Points();
        // Fatal, because the loops below index the points up to 2.
        ASSERT_EQ(points.size(), 3u);
        for (std::size_t index = 0; index < points.size(); ++index) {
            EXPECT_DOUBLE_EQ(points[index].current, currents[index]) << "point " << index;
            // The sum of 1000 readings, rounded by the probe.
            EXPECT_EQ(points[index].rawCount, 1000u);
            // In the low range 1.5 mA reads 1000 + 2000 * 1.5 = 4000, a sum of 4000000; in the
            // high range it reads 1300, a sum of 1300000.
            EXPECT_EQ(points[index].rawSum, std::lround(1000 * (kAdcZero + c.gain * currents[index] / 1e6)));
            EXPECT_DOUBLE_EQ(points[index].count, points[index].rawSum / 1000.0);
        }
        const std::vector<CalibrationSegment>& segments = manager.Segments();
        ASSERT_EQ(segments.size(), 2u);
        for (std::size_t index = 0; index < 2; ++index) {
            // The slope is in nA per count. In the low range the first is 1500000 / (4000 - 1000)
            // = 500.
            EXPECT_DOUBLE_EQ(segments[index].slope, (points[index + 1].current - points[index].current) /
                                                        (points[index + 1].count - points[index].count));
        }
        EXPECT_DOUBLE_EQ(segments[0].start, points[0].count);
        // The second segment begins at the reading of its current.
        EXPECT_NEAR(segments[1].start, kAdcZero + c.gain * c.secondSegmentNa / 1e6, 1e-6);
    }
}

// The no-load reading is taken last (load 0) yet must become the first point. On hardware 33 its
// current is -924 nA rather than 0, which still sorts below the loads.
TEST_F(ManagerCalibration, FernhiSortsItsPointsByCurrentWithTheControllersOwnDrawFirst)
{
    // At 2000 Hz a second has 2000 ticks but 1000 ms, so dividing a sum by ticks instead of
    // milliseconds would show. At 1000 Hz the two would agree.
    constexpr uint32_t kFrequency = 2000;
    const struct {
        uint32_t hardware;
        std::vector<std::string> calls;
        std::vector<double> currents;  // ascending
    } cases[] = {
        {33, {"JM_Calibrate 4", "JM_Calibrate 1", "JM_Calibrate 0"}, {-924, Current(2200), Current(82)}},
        {40, {"JM_Calibrate 1", "JM_Calibrate 0"}, {0, Current(2200)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("hardware " + std::to_string(c.hardware));
        PyllAccessSim_Reset();
        Joulemark_Fernhi& manager = Made<Joulemark_Fernhi>(c.hardware, {0, 0, kFrequency, nullptr, 0, 0, 3300, 1});
        ASSERT_EQ(manager.Calibrate(), 0);
        EXPECT_EQ(CalibrationCalls(), c.calls);

        const std::vector<CalibrationPoint>& points = manager.Points();
        ASSERT_EQ(points.size(), c.currents.size());
        for (std::size_t index = 0; index < points.size(); ++index) {
            EXPECT_DOUBLE_EQ(points[index].current, c.currents[index]) << "point " << index;
            // One second of ticks: the reading is the pulses of a ms.
            EXPECT_EQ(points[index].rawCount, kFrequency);
            // For 1.5 mA the sum is 1000 * (2 + 10 * 1.5) = 17000, a count of 17. For -924 nA it
            // is 1990.76, rounded to 1991, a count of 1.991.
            EXPECT_EQ(points[index].rawSum,
                      std::lround(1000 * (kNoLoadPulses + kPulsesPerMa * c.currents[index] / 1e6)));
            EXPECT_DOUBLE_EQ(points[index].count, points[index].rawSum / 1000.0);
        }
        const std::vector<CalibrationSegment>& segments = manager.Segments();
        const std::vector<double>& factors = manager.SegmentFactors();
        ASSERT_EQ(segments.size(), points.size() - 1);
        ASSERT_EQ(factors.size(), segments.size());
        for (std::size_t index = 0; index < segments.size(); ++index) {
            // Each segment reaches its upper point from its lower one.
            EXPECT_DOUBLE_EQ(segments[index].start, points[index].count);
            // The line through the lower point must hit the upper one, which checks the slope
            // without repeating its formula.
            EXPECT_NEAR(points[index].current + segments[index].slope * (points[index + 1].count - segments[index].start),
                        points[index + 1].current, 1e-6);
            // A pulse above the no-load rate is 0.1 mA for 1 ms: 0.33 uJ at
            // 3.3 V, less what the no-load point's own current takes.
            const double share = points[index + 1].current / (points[index + 1].current - points[0].current);
            // The share is taken against the first point, not the segment's lower one. On hardware
            // 40 that point is 0 nA and the share is 1; on 33 the first segment has 1500000 /
            // 1500924, about 0.9994. The tolerance of 0.1 % leaves room for the rounded sums.
            EXPECT_NEAR(factors[index], 0.33 * share, 0.33 * 0.001) << "factor " << index;
        }
    }
}

// The probe's code must come back unchanged, both as the result and in the last error. The supply
// of 0 mV is no obstacle here, since hardware 35 and 40 bring their own.
TEST_F(ManagerCalibration, AFailingReadingEndsTheCalibration)
{
    Joulemark_RFLO& rflo = Made<Joulemark_RFLO>(35, {0, 0, 1000, nullptr, 0, 0, 0, 0}, "fail = JM_Calibrate:-9\n");
    EXPECT_EQ(rflo.Calibrate(), -9);
    const LastError error = LastErrorRecord();
    EXPECT_EQ(error.code, -9);
    EXPECT_EQ(error.message, "Failed to perform calibration.");
    EXPECT_EQ(error.place, 8);
    EXPECT_THAT(CalibrationCalls(), ElementsAre("JM_Calibrate 0")) << "the first failure ends it";

    Joulemark_Fernhi& fernhi =
        Made<Joulemark_Fernhi>(40, {0, 0, 1000, nullptr, 0, 0, 0, 0}, "fail = JM_Calibrate:-10\n");
    EXPECT_EQ(fernhi.Calibrate(), -10);
    EXPECT_EQ(LastErrorRecord().message, "Failed to perform calibration.");
    // No factors may remain from a calibration that did not finish.
    EXPECT_THAT(fernhi.SegmentFactors(), IsEmpty());
}

TEST_F(ManagerCalibration, NoJMCalibratesNothingAndOnlyTheControllersManagersReadItsVersion)
{
    Joulemark_NoJM& nojm = Made<Joulemark_NoJM>(43, {0, 1, 1000, nullptr, 0, 0, 0, 0}, "dcdc_version = 0x0207\n");
    Joulemark_RFLO& rflo = Made<Joulemark_RFLO>(35, {0, 0, 1000, nullptr, 0, 0, 0, 0});
    Joulemark_Fernhi& fernhi = Made<Joulemark_Fernhi>(40, {0, 0, 1000, nullptr, 0, 0, 0, 0});
    // Drops the set-up calls of the three constructors from the log. The probes keep their
    // settings, as the version 0x0207 read below shows.
    PyllAccessSim_Reset();
    EXPECT_EQ(nojm.Calibrate(), 0);
    std::map<std::string, uint32_t> versions;
    // RFLO reports success without asking the probe and leaves the map as it was.
    EXPECT_EQ(rflo.GetFirmwareVersions(versions), 0);
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), IsEmpty());
    EXPECT_THAT(versions, IsEmpty());

    EXPECT_EQ(fernhi.GetFirmwareVersions(versions), 0);
    // This probe was given no dcdc_version, so the value is the simulator's default.
    EXPECT_EQ(versions, (std::map<std::string, uint32_t>{{"DCDC", 0x0102}}));
    EXPECT_EQ(nojm.GetFirmwareVersions(versions), 0);
    EXPECT_EQ(versions, (std::map<std::string, uint32_t>{{"DCDC", 0x0207}})) << "replaced";
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), ElementsAre("JM_DCDC_GetMCUVersion", "JM_DCDC_GetMCUVersion"));

    // Set after the managers were made, so a probe that has just answered now fails.
    PyllAccessSim_Set("fail", "JM_DCDC_GetMCUVersion:-5");
    EXPECT_EQ(fernhi.GetFirmwareVersions(versions), -5);
    const LastError error = LastErrorRecord();
    EXPECT_EQ(error.message, "Failed to get DCDC firmware version");
    EXPECT_EQ(error.place, 16);
    // A failed read must not erase or overwrite the entry; at() also throws if the key has gone.
    EXPECT_EQ(versions.at("DCDC"), 0x0207u) << "kept";
}

}  // namespace
