// The managers' construction over a probe double: which manager
// CreateJoulemarkManager chooses for each hardware version and mode, what a
// manager takes from its row of the hardware table, its probe set-up calls
// in order, and every refusal with its message, code and place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "jm_exception.h"
#include "joulemark_fernhi.h"
#include "joulemark_manager.h"
#include "joulemark_nojm.h"
#include "joulemark_rflo.h"
#include "joulemark_testing/recording_notifier.h"
#include "last_error.h"
#include "manager_testing.h"

namespace {

using namespace Joulemark;
using JoulemarkManagerTesting::ProbeDouble;
using ::testing::ElementsAre;

// The outcome of a row, with kNone for a refusal, so that a null manager and the three classes can
// be compared in one check.
enum class Made { kNone, kRFLO, kFernhi, kNoJM };

// Turns the outcome into text, so that a failed comparison prints class names instead of
// enumerator numbers.
const char* NameOf(Made made)
{
    switch (made) {
    case Made::kRFLO:
        return "Joulemark_RFLO";
    case Made::kFernhi:
        return "Joulemark_Fernhi";
    case Made::kNoJM:
        return "Joulemark_NoJM";
    case Made::kNone:
        break;
    }
    return "none";
}

// Tells the classes apart by their dynamic type. Whatever is neither RFLO nor Fernhi counts as
// NoJM, so a further manager class needs a branch of its own before the last line.
Made KindOf(const IJoulemarkManager* manager)
{
    if (manager == nullptr) {
        return Made::kNone;
    }
    if (dynamic_cast<const Joulemark_RFLO*>(manager) != nullptr) {
        return Made::kRFLO;
    }
    return dynamic_cast<const Joulemark_Fernhi*>(manager) != nullptr ? Made::kFernhi : Made::kNoJM;
}

// How a row makes its manager: the choice, or one constructor, whose
// refusal becomes a null manager with the exception's text kept.
enum class Maker { kChoice, kRFLO, kFernhi, kNoJM };

// Gives the choice and the constructors one form of result: a manager the caller owns, or null. It
// writes to thrown only when a JMException is caught, so a caller that reuses the string must
// clear it first. An exception of another type passes through and fails the test.
IJoulemarkManager* Make(Maker maker, const JoulemarkManagerParams* params, IEmulatorComm* probe, std::string& thrown)
{
    try {
        switch (maker) {
        case Maker::kChoice:
            return CreateJoulemarkManager(params, probe);
        case Maker::kRFLO:
            return new Joulemark_RFLO(params, probe);
        case Maker::kFernhi:
            return new Joulemark_Fernhi(params, probe);
        case Maker::kNoJM:
            return new Joulemark_NoJM(params, probe);
        }
    } catch (const JMException& refusal) {
        thrown = refusal.what();
    }
    return nullptr;
}

constexpr char kHardwareRefused[] = "Debug probe does not support this mode of joulemark.";
constexpr char kVoltageRefused[] = "Invalid voltage supply level in target configuration.";

// The last error a row must leave. The code is kBadParameter for refused arguments and the probe's
// own code for a failed set-up call. The place matters too, because different refusals can share a
// code.
struct Expected {
    int32_t code;
    std::string message;
    int32_t place;
};
// The state right after ClearLastError, which a row without any refusal must leave untouched.
const Expected kNoError{0, "", -1};

// One construction and everything it must leave behind: the class made, the last error, the values
// taken from the hardware and the calls the probe saw.
struct ChoiceRow {
    const char* what;
    Maker maker;
    uint32_t hardware;
    // Applied to fresh default parameters: low range, mode 0, 1000 Hz, a notifier, 3300 mV and
    // power from the probe. A row names just its differences.
    std::function<void(JoulemarkManagerParams&)> change;
    // Maps a probe call to the code it returns. The failing call is still recorded, and the calls
    // after it must be missing from setUp.
    std::map<std::string, int32_t> failures;
    Made made;
    Expected error;                     // the last error afterwards
    // Compared only if a manager was made; the zeros in the refused rows are fillers.
    uint32_t frequency;                 // of a manager made
    uint32_t digitalSetting;
    // Compared as a whole and in order. An empty list means that the refusal must come before any
    // set-up call.
    std::vector<std::string> setUp;     // the probe's calls after the hardware version
};

// The choice can leave an error behind although it succeeds: in mode 0 on hardware 40 RFLO
// refuses, Fernhi is made, and the refusal stays recorded. Success therefore shows in the pointer,
// not in the last error.
TEST(ManagerChoice, ChoosesAndSetsUpTheManagerForEachHardwareAndMode)
{
    // These helpers return a function that captures its value by copy, because it runs in the loop
    // below, long after the helper's parameter is gone.
    const auto mode = [](uint32_t value) { return [value](JoulemarkManagerParams& p) { p.mode = value; }; };
    const auto voltage = [](uint32_t value) { return [value](JoulemarkManagerParams& p) { p.supplyVoltage = value; }; };
    const auto none = [](JoulemarkManagerParams&) {};
    // The Setup text holds the device kind (0 Fernhi, 1 RFLO, 2 NoJM), the frequency, the mode and
    // the trigger. With digital setting 1, RFLO and NoJM replace the frequency asked by 48000 Hz,
    // while Fernhi keeps it, as its row on 33 shows. NoJM passes 2 as its range.
    const ChoiceRow rows[] = {
        // The choice.
        {"mode 0 on 40: Fernhi, the RFLO refusal kept", Maker::kChoice, 40, none, {}, Made::kFernhi,
         {kBadParameter, kHardwareRefused, 2}, 1000, 0, {"SetupRange 0", "SetupDig 0", "Setup 0 1000 0 0"}},
        {"mode 2 on 45: none", Maker::kChoice, 45, mode(2), {}, Made::kNone,
         {kBadParameter, "Device does not support this mode of joulemark.", 18}, 0, 0, {}},
        {"mode 1 on 45: none", Maker::kChoice, 45, mode(1), {}, Made::kNone, {kBadParameter, kHardwareRefused, 2}, 0,
         0, {}},
        {"mode 0 on 45: Fernhi, digital setting left at 2", Maker::kChoice, 45, none, {}, Made::kFernhi,
         {kBadParameter, kHardwareRefused, 2}, 1000, 2, {"SetupRange 0", "SetupDig 2", "Setup 0 1000 0 0"}},
        {"mode 0 on 35: RFLO at 48000 Hz", Maker::kChoice, 35, none, {}, Made::kRFLO, kNoError, 48000, 1,
         {"SetupRange 0", "SetupDig 1", "Setup 1 48000 0 0"}},
        {"mode 1 on 43: NoJM at 48000 Hz", Maker::kChoice, 43, mode(1), {}, Made::kNoJM, kNoError, 48000, 1,
         {"SetupRange 2", "SetupDig 1", "Setup 2 48000 1 0"}},
        {"mode 1 on 40: NoJM at the frequency asked", Maker::kChoice, 40, mode(1), {}, Made::kNoJM, kNoError, 1000, 0,
         {"SetupRange 2", "SetupDig 0", "Setup 2 1000 1 0"}},
        {"mode 2 on 33 at 1800 mV, high range, digital, trigger: RFLO", Maker::kChoice, 33,
         [](JoulemarkManagerParams& p) {
             // Changes several parameters at once to see each arrive: range 1 in SetupRange, the
             // digital capability as setting 1 and 48000 Hz, mode 2 and trigger 3 at the end of
             // Setup. 1800 mV is also the lowest supply accepted on 33, as the row at 1799 shows;
             // 3600 is the highest.
             p.mode = 2;
             p.supplyVoltage = 1800;
             p.range = 1;
             p.digitalCapable = 1;
             p.trigger = 3;
         },
         {}, Made::kRFLO, kNoError, 48000, 1, {"SetupRange 1", "SetupDig 1", "Setup 1 48000 2 3"}},
        {"33 at 3600 mV: RFLO at the frequency asked", Maker::kChoice, 33, voltage(3600), {}, Made::kRFLO, kNoError,
         1000, 0, {"SetupRange 0", "SetupDig 0", "Setup 1 1000 0 0"}},
        {"33 at 1799 mV: both refuse", Maker::kChoice, 33, voltage(1799), {}, Made::kNone,
         {kBadParameter, kVoltageRefused, 3}, 0, 0, {}},
        {"33 at 3601 mV: both refuse", Maker::kChoice, 33, voltage(3601), {}, Made::kNone,
         {kBadParameter, kVoltageRefused, 3}, 0, 0, {}},
        {"hardware 99: none", Maker::kChoice, 99, none, {}, Made::kNone, {kBadParameter, kHardwareRefused, 2}, 0, 0,
         {}},
        {"an RFLO set-up that fails on 35: Fernhi refuses 35", Maker::kChoice, 35, none, {{"Setup", -5}},
         Made::kNone, {kBadParameter, kHardwareRefused, 2}, 0, 0,
         {"SetupRange 0", "SetupDig 1", "Setup 1 48000 0 0"}},
        // One constructor.
        {"Fernhi on 33 takes the digital setting and powers the target", Maker::kFernhi, 33,
         [](JoulemarkManagerParams& p) { p.digitalCapable = 1; }, {}, Made::kFernhi, kNoError, 1000, 1,
         {"SetupRange 0", "SetupDig 1", "Setup 0 1000 0 0"}},
        {"Fernhi on 33 without the probe's power, before the voltage", Maker::kFernhi, 33,
         [](JoulemarkManagerParams& p) {
             // Both values are unacceptable, so the message tells which check runs first: the
             // power before the voltage.
             p.probeSuppliesPower = 0;
             p.supplyVoltage = 1799;
         },
         {}, Made::kNone, {kBadParameter, "Invalid target configuration. Probe must supply power.", 3}, 0, 0, {}},
        {"RFLO at 0 Hz, though digital setting 1 would give 48000", Maker::kRFLO, 35,
         [](JoulemarkManagerParams& p) { p.samplingFrequency = 0; }, {}, Made::kNone,
         {kBadParameter, "Invalid sampling frequency", 3}, 0, 0, {}},
        {"Fernhi at 0 Hz", Maker::kFernhi, 40, [](JoulemarkManagerParams& p) { p.samplingFrequency = 0; }, {},
         Made::kNone, {kBadParameter, "Invalid sampling frequency", 3}, 0, 0, {}},
        {"NoJM at 0 Hz", Maker::kNoJM, 43,
         [](JoulemarkManagerParams& p) {
             // Mode 1 is one NoJM accepts, which leaves the frequency as the only reason to
             // refuse. Hardware 43 has digital setting 1, so the 0 must be caught even though
             // 48000 Hz would replace it.
             p.mode = 1;
             p.samplingFrequency = 0;
         },
         {}, Made::kNone, {kBadParameter, "Invalid sampling frequency", 3}, 0, 0, {}},
        {"RFLO in mode 3", Maker::kRFLO, 35, mode(3), {}, Made::kNone, {kBadParameter, "Invalid stream type", 4}, 0,
         0, {}},
        {"Fernhi in mode 1", Maker::kFernhi, 40, mode(1), {}, Made::kNone, {kBadParameter, "Invalid stream type", 4},
         0, 0, {}},
        {"NoJM in mode 2", Maker::kNoJM, 43, mode(2), {}, Made::kNone, {kBadParameter, "Invalid stream type", 4}, 0,
         0, {}},
        {"NoJM on 45", Maker::kNoJM, 45, mode(1), {}, Made::kNone, {kBadParameter, kHardwareRefused, 2}, 0, 0, {}},
        {"RFLO without a notifier", Maker::kRFLO, 35, [](JoulemarkManagerParams& p) { p.notifier = nullptr; }, {},
         Made::kNone, {kBadParameter, "Internal error. NULL data notifier handler", 5}, 0, 0, {}},
        {"NoJM without a notifier", Maker::kNoJM, 43,
         [](JoulemarkManagerParams& p) {
             // Mode 1 again, so that the missing notifier and not the stream type is what gets
             // refused.
             p.mode = 1;
             p.notifier = nullptr;
         },
         {}, Made::kNone, {kBadParameter, "Internal error. NULL data notifier handler", 5}, 0, 0, {}},
        {"RFLO's set-up failing at its last call", Maker::kRFLO, 35, none, {{"Setup", -5}}, Made::kNone,
         {-5, "Failed to initialize stream", 4}, 0, 0, {"SetupRange 0", "SetupDig 1", "Setup 1 48000 0 0"}},
        {"Fernhi's set-up failing at its first call", Maker::kFernhi, 40, none, {{"SetupRange", -5}}, Made::kNone,
         {-5, "Failed to setup Joulemark", 7}, 0, 0, {"SetupRange 0"}},
        {"Fernhi's DC-DC controller firmware mismatch", Maker::kFernhi, 40, none, {{"SetupDig", -649}}, Made::kNone,
         {-649, "DCDC controller firmware version mismatch detected", 6}, 0, 0, {"SetupRange 0", "SetupDig 0"}},
        {"NoJM's DC-DC controller firmware mismatch", Maker::kNoJM, 43, mode(1), {{"Setup", -649}}, Made::kNone,
         {-649, "DCDC controller firmware version mismatch detected", 6}, 0, 0,
         {"SetupRange 2", "SetupDig 1", "Setup 2 48000 1 0"}},
    };
    JoulemarkTesting::RecordingNotifier notifier;
    // Declared before the managers and kept for the whole loop, since a manager uses its probe
    // until it is deleted.
    std::vector<std::unique_ptr<ProbeDouble>> probes;
    std::vector<std::unique_ptr<IJoulemarkManager>> made;
    for (const ChoiceRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Built anew in each pass, so that no row sees the changes of the one before.
        JoulemarkManagerParams params{0, 0, 1000, &notifier, 0, 0, 3300, 1};
        row.change(params);
        probes.push_back(std::make_unique<ProbeDouble>(row.hardware, row.failures));
        // The last error outlives a row, so without this a success would show the refusal of an
        // earlier one.
        ClearLastError();
        std::string thrown;
        IJoulemarkManager* manager = Make(row.maker, &params, probes.back().get(), thrown);
        // Refused rows add a null entry, so the list handed to ReleaseTogether contains nulls.
        made.emplace_back(manager);

        EXPECT_STREQ(NameOf(KindOf(manager)), NameOf(row.made));
        const LastError error = LastErrorRecord();
        EXPECT_EQ(error.code, row.error.code);
        EXPECT_EQ(error.message, row.error.message);
        EXPECT_EQ(error.place, row.error.place);
        // A constructor's exception must carry the same text as the last error. The choice hands
        // its refusals back as a null pointer, so its rows are left out.
        if (row.maker != Maker::kChoice && manager == nullptr) {
            EXPECT_EQ(thrown, row.error.message) << "the exception's text";
        }
        // Read while the manager is still alive, because its deletion calls the probe again.
        std::vector<std::string> calls = probes.back()->Calls();
        EXPECT_EQ(calls, row.setUp);
        // The cast of a null manager is null too, so refused rows skip these checks.
        if (const auto* base = dynamic_cast<const JoulemarkManagerBase*>(manager)) {
            EXPECT_EQ(base->HardwareVersion(), row.hardware);
            EXPECT_EQ(base->SamplingFrequency(), row.frequency);
            EXPECT_EQ(base->DigitalSetting(), row.digitalSetting);
        }
    }
    JoulemarkManagerTesting::ReleaseTogether(made);
}

// Null arguments are treated in two ways: the choice returns null and records nothing, while the
// constructors throw and record place 1. The second half compares hardware that takes the supply
// asked with hardware that has its own.
TEST(ManagerChoice, KeepsTheHardwaresValuesAndRefusesNullArguments)
{
    JoulemarkTesting::RecordingNotifier notifier;
    JoulemarkManagerParams params{0, 0, 1000, &notifier, 0, 0, 2500, 1};
    ProbeDouble probe(33);
    ClearLastError();
    EXPECT_EQ(CreateJoulemarkManager(nullptr, &probe), nullptr);
    EXPECT_EQ(CreateJoulemarkManager(&params, nullptr), nullptr);
    EXPECT_EQ(LastErrorRecord().code, 0) << "the choice reports nothing";
    EXPECT_THAT(probe.Calls(), ElementsAre());

    for (const Maker maker : {Maker::kRFLO, Maker::kFernhi, Maker::kNoJM}) {
        std::string thrown;
        EXPECT_EQ(Make(maker, nullptr, &probe, thrown), nullptr);
        EXPECT_EQ(thrown, "NULL pointer passed as argument");
        EXPECT_EQ(LastErrorRecord().place, 1);
        // Otherwise the text of the first refusal would still be there and would satisfy the next
        // check even if nothing were thrown.
        thrown.clear();
        EXPECT_EQ(Make(maker, &params, nullptr, thrown), nullptr);
        EXPECT_EQ(thrown, "NULL pointer passed as argument");
    }

    std::vector<std::unique_ptr<IJoulemarkManager>> made;
    // Hardware 33 takes its supply from the parameters, so the 2500 mV asked must come back.
    auto* rflo = new Joulemark_RFLO(&params, &probe);
    made.emplace_back(rflo);
    EXPECT_EQ(rflo->SupplyVoltage(), 2500u);
    EXPECT_EQ(rflo->Range(), 0u);
    // Asks for the high range from here on, so the 0 read from the manager on 35 must come from
    // its hardware and not from the parameters.
    params.range = 1;
    ProbeDouble probe35(35);
    auto* rflo35 = new Joulemark_RFLO(&params, &probe35);
    made.emplace_back(rflo35);
    EXPECT_EQ(rflo35->SupplyVoltage(), 3300u) << "35 has its own supply";
    EXPECT_EQ(rflo35->Range(), 0u) << "and measures in the low range";
    // Shares the probe of the first RFLO manager; constructing both on one probe is enough here,
    // as neither is started.
    auto* fernhi = new Joulemark_Fernhi(&params, &probe);
    made.emplace_back(fernhi);
    EXPECT_EQ(fernhi->SupplyVoltage(), 2500u);
    EXPECT_EQ(fernhi->MaximumCurrent(), 100u);
    ProbeDouble probe40(40);
    auto* fernhi40 = new Joulemark_Fernhi(&params, &probe40);
    made.emplace_back(fernhi40);
    EXPECT_EQ(fernhi40->SupplyVoltage(), 3300u);
    // The limit follows the hardware, 100 on 33 and 75 on 40, with the same parameters given to
    // both.
    EXPECT_EQ(fernhi40->MaximumCurrent(), 75u);
    // Needed before the scope ends: probe35 and probe40 are declared after the list and so are
    // destroyed before it, while the managers still call their probes when deleted.
    JoulemarkManagerTesting::ReleaseTogether(made);
}

}  // namespace
