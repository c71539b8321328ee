/*
 * Checks the transmitter that works through lumen_xmtr by comparing the calls it makes, their
 * arguments and their order with the log of the library's test controls. The fixture simulates the
 * processor and writes the channel's pins; its helper then makes a transmitter, updates it for a
 * trace type and clears the log, so a test sees just the calls it causes. Update settles the pins
 * and the export kind, which program needs. Tests steer the library by setting its trace type,
 * status, character or frame syncs, or by scripting the result of one operation. The generator is
 * run beside it once, to compare programs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "capture_exception.h"
#include "capture_failure.h"
#include "channel_settings.h"
#include "lumen_xmtr_testing.h"
#include "patterns.h"
#include "transmitter_fixture.h"
#include "transmitters.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ExpectFailure;
using Lines = std::vector<std::string>;

constexpr const char* kTarget = "Board/Q5x_0";
// The port is the first argument of the logged calls, which is why the expected lines below begin
// with "(2". The equal value of kArmCpu is a CPU kind and does not appear in the log.
constexpr int kPort = 2;
constexpr int kArmCpu = 2;

// A target transmitter on kTarget at kPort, its interface made by
// lumen_xmtr, with the pins 5,0,1,2,3 of its channel's section.
class TargetTransmitterTest : public CaptureTesting::TransmitterTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its processor.
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kTarget, false, true));
        // The front end starts with 0 channels, so update takes the pins from [Channel 0].
        WriteProperties("[Global]\nxmtrType=target\n[Channel 0]\npins=5,0,1,2,3\n");
    }

    // Made and updated for the trace type, with the log from then on.
    std::unique_ptr<TransmitterLumen_1> Updated(int traceType, int cpuKind = 0)
    {
        auto transmitter =
            std::make_unique<TransmitterLumen_1>(&frontEnd_, kTarget, nullptr, kPort, cpuKind, &settings_);
        // The trace type has to be set before update, which asks the library for it and derives
        // drmXmtr from it.
        lumen_.SetTraceType(traceType);
        transmitter->update();
        lumen_.ClearLog();
        return transmitter;
    }

    // The calls of a program from the port width to the channel's programming.
    Lines Middle() const
    {
        const Lines log = lumen_.Log();
        // Both ends are left out of the result. The width 4 is the number of data pins in the
        // fixture's list, so this helper suits transmitters with those pins.
        const auto first = std::find(log.begin(), log.end(), "SetPortWidth(2, 4)");
        const auto last = std::find(log.begin(), log.end(), "ProgramChannel(2)");
        // "?" stands for a log without the port width or with the two calls in the wrong order. It
        // differs from an empty list, which is a valid result: TPIU-lite has no calls in between.
        return first < last ? Lines(first + 1, last) : Lines{"?"};
    }

    // The controls belong to the fixture and so outlive the transmitters, which are locals of the
    // tests.
    LumenXmtrTesting::Controls lumen_;
    Qx::Kel::Trace::RivoRcvr::ChannelSettings settings_;
};

TEST_F(TargetTransmitterTest, ProgramsPinsWidthModeTestPatternAndFrequencyInOrder)
{
    const auto transmitter = Updated(Qx::Kel::Trace::TRACE_TYPE_PTI);
    transmitter->program("verification", 23);
    // Pins are released in list order, then the clock is allocated, then the data pins from the
    // highest position down. AllocatePin takes the usage, the position and the pin after the port:
    // the clock is usage 13, position 0, pin 5. The later arguments follow from the call: width 4
    // for the four data pins, test pattern 2 for verification and 23 as the frequency setting.
    EXPECT_EQ(lumen_.Log(), (Lines{
                                "ReleasePin(2, 5, 0)",
                                "ReleasePin(2, 0, 0)",
                                "ReleasePin(2, 1, 0)",
                                "ReleasePin(2, 2, 0)",
                                "ReleasePin(2, 3, 0)",
                                "AllocatePin(2, 13, 0, 5, 0)",
                                "AllocatePin(2, 12, 3, 3, 0)",
                                "AllocatePin(2, 12, 2, 2, 0)",
                                "AllocatePin(2, 12, 1, 1, 0)",
                                "AllocatePin(2, 12, 0, 0, 0)",
                                "SetPortWidth(2, 4)",
                                "SetClockingType(2, 0)",
                                "SetFunctionMode(2, 3)",
                                "SetTestMode(2, 5, 2)",
                                "SetFCKDivideFactorEx(2, 23)",
                                "ProgramChannel(2)",
                                "EnablePort(2)",
                                "EnablePins(2)",
                            }));
}

// Program names on both kinds of programmed transmitter: the test-pattern
// code and checker of the target, the pattern code and checker of the
// generator (0: refused).
TEST_F(TargetTransmitterTest, EachProgramSendsItsPatternAndMakesItsChecker)
{
    // Marks the program for which the target sends no test pattern and makes no checker; the
    // generator sends its ramp code for the same name.
    const int kNone = -1;
    const struct {
        const char* program;
        int testPattern;
        const std::type_info* targetChecker;
        uint32_t generatorCode;
        const std::type_info* generatorChecker;
    } cases[] = {
        {"f0", 4, &typeid(PatternF0_1), 0x500, &typeid(PatternF0_1)},
        {"calibration", 4, &typeid(PatternF0_1), 0x500, &typeid(PatternF0_1)},
        {"a5", 0, &typeid(PatternA5_1), 0x600, &typeid(PatternA5_1)},
        {"walk", 1, &typeid(PatternWalk_1), 0, nullptr},
        {"ramp", 2, &typeid(PatternRamp_0), 0x700, &typeid(PatternRamp_1)},
        {"verification", 2, &typeid(PatternRamp_0), 0x700, &typeid(PatternRamp_1)},
        {"lfsr", 3, &typeid(PatternLfsr_1), 0, nullptr},
        {"none", kNone, nullptr, 0x700, &typeid(PatternRamp_1)},
    };
    const auto target = Updated(Qx::Kel::Trace::TRACE_TYPE_PTI);
    TransmitterFpga_1 generator(&frontEnd_, 0);
    // The generator is not updated here, so its pins are set by hand. Four data pins account for
    // the 0x30 in its expected value.
    generator.setProperty("pins", "5,0,1,2,3");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.program);
        lumen_.ClearLog();
        target->program(row.program, 1);
        const Lines middle = Middle();
        if (row.testPattern == kNone) {
            EXPECT_EQ(middle, (Lines{"SetClockingType(2, 0)", "SetFunctionMode(2, 3)", "SetFCKDivideFactorEx(2, 1)"}));
            // The row before left an lfsr checker behind, so this failure also shows that program
            // drops the former checker.
            ExpectFailure([&] { target->getPattern(); }, Exception::eSEQUENCE, "no pattern programmed");
        } else {
            EXPECT_EQ(middle, (Lines{"SetClockingType(2, 0)", "SetFunctionMode(2, 3)",
                                     "SetTestMode(2, 5, " + std::to_string(row.testPattern) + ")",
                                     "SetFCKDivideFactorEx(2, 1)"}));
            EXPECT_EQ(typeid(*target->getPattern()), *row.targetChecker);
        }

        frontEnd_.recordingClient.writes.clear();
        // walk and lfsr run on the target but are refused by the generator.
        if (row.generatorChecker == nullptr) {
            ExpectFailure([&] { generator.program(row.program, 1); }, Exception::eVALUE,
                          "invalid program for transmitter type");
            continue;
        }
        generator.program(row.program, 1);
        ASSERT_EQ(frontEnd_.recordingClient.writes.size(), 1u);
        // The first record joins the program code and the width: for ramp, 0x700 | 0x30 gives
        // 0x730.
        EXPECT_EQ(frontEnd_.recordingClient.writes[0][0],
                  (std::vector<uint32_t>{1, 0x08000010, row.generatorCode | 0x30}));
        EXPECT_EQ(typeid(*generator.getPattern()), *row.generatorChecker);
    }

    ExpectFailure([&] { target->program("sine", 1); }, Exception::eXMTR, "invalid program");
    // A null name keeps the program; "sine" was taken before it was refused.
    ExpectFailure([&] { target->program(nullptr, 1); }, Exception::eXMTR, "invalid program");
    // A valid name replaces the refused one, and the null name after it then repeats a5 with
    // another frequency setting.
    target->program("a5", 1);
    lumen_.ClearLog();
    target->program(nullptr, 7);
    EXPECT_EQ(typeid(*target->getPattern()), typeid(PatternA5_1));
}

TEST_F(TargetTransmitterTest, TheExportKindChoosesPinUsagesAndModes)
{
    // The export kind and the mode together choose the function mode: pause gives 1 on PTI, where
    // the earlier tests get 3, and 8 on TPIU instead of 9. The clock pin's usage depends on the
    // kind alone, 13 for PTI and 18 for both TPIU kinds.
    const struct {
        int traceType;
        const char* xmtrMode;
        const char* clock;
        Lines middle;
    } cases[] = {
        {Qx::Kel::Trace::TRACE_TYPE_PTI, "pause", "AllocatePin(2, 13, 0, 5, 0)",
         {"SetClockingType(2, 0)", "SetFunctionMode(2, 1)", "SetTestMode(2, 5, 4)", "SetFCKDivideFactorEx(2, 3)"}},
        {Qx::Kel::Trace::TRACE_TYPE_TPIU, "", "AllocatePin(2, 18, 0, 5, 0)",
         {"SetClockingType(2, 0)", "SetFunctionMode(2, 9)", "SetTestMode(2, 5, 4)", "SetFCKDivideFactorEx(2, 3)"}},
        {Qx::Kel::Trace::TRACE_TYPE_TPIU, "pause", "AllocatePin(2, 18, 0, 5, 0)",
         {"SetClockingType(2, 0)", "SetFunctionMode(2, 8)", "SetTestMode(2, 5, 4)", "SetFCKDivideFactorEx(2, 3)"}},
        // TPIU-lite has no mode, test pattern or frequency to set.
        {Qx::Kel::Trace::TRACE_TYPE_TPIU_LITE, "pause", "AllocatePin(2, 18, 0, 5, 0)", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.traceType) + " " + row.xmtrMode);
        const auto transmitter = Updated(row.traceType);
        // The mode is set after update and still takes effect, since program reads it without a
        // further update.
        transmitter->setProperty("xmtrMode", row.xmtrMode);
        transmitter->program("f0", 3);
        const Lines log = lumen_.Log();
        EXPECT_NE(std::find(log.begin(), log.end(), row.clock), log.end());
        EXPECT_EQ(Middle(), row.middle);
    }
    // The table looks at the clock pin; this covers a data pin, whose usage is 19 on TPIU where
    // PTI has 12.
    const auto transmitter = Updated(Qx::Kel::Trace::TRACE_TYPE_TPIU);
    transmitter->program("f0", 3);
    const Lines log = lumen_.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "AllocatePin(2, 19, 3, 3, 0)"), log.end());
}

TEST_F(TargetTransmitterTest, AnArmCpuTakesTheArmOptionsOfItsChannelSettings)
{
    // The options alternate between true and false, so the expected arguments run 1, 0, 1, 0 and
    // two neighbours that were swapped would show.
    settings_.armStallCpu = true;
    settings_.armMonitorCprt = false;
    settings_.armNoDataTraceOnFifoFull = true;
    settings_.armCycleAccurateTrace = false;
    const Lines arm = {"StallEnable(2, 1)", "SetETMTraceCPRT(2, 0)", "SuppressETMDataOnFIFOFull(2, 1)",
                       "SetETMCycleAccurateTracing(2, 0)", "GetFrameSyncArray(2)"};
    // With the same frame syncs, an export frame size of 0 gives period 64 and a size of 4 gives
    // 3. Without frame syncs no period is set, though the array is still asked for.
    const struct {
        int frameSize;
        std::vector<int> frameSyncs;
        const char* period;  // null: none set
    } cases[] = {{0, {8, 16, 32}, "SetSyncPeriod(2, 64)"}, {4, {8, 16, 32}, "SetSyncPeriod(2, 3)"}, {0, {}, nullptr}};
    for (const auto& row : cases) {
        settings_.armExportFrameSize = row.frameSize;
        const auto transmitter = Updated(Qx::Kel::Trace::TRACE_TYPE_TPIU, kArmCpu);
        // The frame syncs can be set after update because the array is fetched during program.
        lumen_.SetFrameSync(row.frameSyncs);
        // The Arm options' results are not checked.
        lumen_.Script("StallEnable", XMTR_NOT_SUPPORTED);
        transmitter->program("none", 0);
        const Lines log = lumen_.Log();
        Lines expected = arm;
        if (row.period != nullptr) {
            expected.push_back(row.period);
        }
        // The Arm calls lie between the frequency setting and the channel's programming. The
        // program none sends no test pattern, and its frequency argument here is 0.
        const auto first = std::find(log.begin(), log.end(), "SetFCKDivideFactorEx(2, 0)");
        const auto last = std::find(log.begin(), log.end(), "ProgramChannel(2)");
        // Stops the test if the frequency call is missing, since first + 1 would then point past
        // the end of the log.
        ASSERT_LT(first, last);
        EXPECT_EQ(Lines(first + 1, last), expected) << row.frameSize;
    }

    // Null channel settings are accepted at construction, and the failure comes at program for an
    // Arm CPU. The properties are set by hand in place of an update.
    TransmitterLumen_1 unset(&frontEnd_, kTarget, nullptr, kPort, kArmCpu, nullptr);
    unset.setProperty("drmXmtr", "pti");
    unset.setProperty("pins", "5,0");
    ExpectFailure([&] { unset.program("f0", 0); }, Exception::eNULL, "channel settings");
}

TEST_F(TargetTransmitterTest, UpdateTakesTheExportKindFromTheTraceTypeWhenAPropertyChanged)
{
    const auto transmitter = Updated(Qx::Kel::Trace::TRACE_TYPE_TPIU);
    const char* value = nullptr;
    transmitter->getProperty("drmXmtr", &value);
    EXPECT_STREQ(value, "tpiu");

    // No property has changed since the update in the helper, so this one makes no call to the
    // library.
    transmitter->update();
    EXPECT_EQ(lumen_.Log(), Lines{});
    transmitter->setProperty("xmtrMode", "pause");
    lumen_.SetTraceType(Qx::Kel::Trace::TRACE_TYPE_TPIU_LITE);
    transmitter->update();
    // A changed property makes update release the channel before it asks for the trace type again,
    // and the new answer replaces tpiu.
    EXPECT_EQ(lumen_.Log(), (Lines{"ReleaseChannel(2)", "GetTraceType(2)"}));
    transmitter->getProperty("drmXmtr", &value);
    EXPECT_STREQ(value, "tpiulite");

    // Without another property set, update would return before asking for the type and the unknown
    // code 2 would not be noticed.
    transmitter->setProperty("xmtrMode", "");
    lumen_.SetTraceType(2);
    ExpectFailure([&] { transmitter->update(); }, Exception::eXMTR,
                  "this receiver does not support tracing this device : code 2");
}

TEST_F(TargetTransmitterTest, ProgramNeedsPinsAndAKnownExportKind)
{
    // Made directly and not updated, so it has neither the pins of the channel's section nor an
    // export kind from the library.
    TransmitterLumen_1 transmitter(&frontEnd_, kTarget, nullptr, kPort, 0, &settings_);
    ExpectFailure([&] { transmitter.program("f0", 0); }, Exception::eSEQUENCE, "pins not set");
    transmitter.setProperty("pins", "5,0,1,2,3");
    transmitter.setProperty("drmXmtr", "trace");
    // The checker is made before the export kind is looked at.
    ExpectFailure([&] { transmitter.program("f0", 0); }, Exception::eTYPE, "trace");
    // The checker stays in place although program failed. As on the generator, f0 on a trace
    // export is checked as FF0.
    EXPECT_EQ(typeid(*transmitter.getPattern()), typeid(PatternFF0_1));
}

TEST_F(TargetTransmitterTest, HasTriggeredFlushesWhenTheTransmitterAsks)
{
    // The 0x40000000 bit of the status decides the answer. Without it the character is not even
    // asked for, so the 8 in the last row causes no flush. With it, character 8 leads to a flush
    // and 0x100 does not.
    const struct {
        unsigned status;
        unsigned character;
        bool triggered;
        Lines log;
    } cases[] = {
        {0x40000000, 8, true, {"GetTraceStatus(2)", "GetXmtrCharacter(2)", "FlushBuffer(2)"}},
        {0x40000001, 0x100, true, {"GetTraceStatus(2)", "GetXmtrCharacter(2)"}},
        {0x00000001, 8, false, {"GetTraceStatus(2)"}},
    };
    const auto transmitter = Updated(Qx::Kel::Trace::TRACE_TYPE_PTI);
    for (const auto& row : cases) {
        lumen_.ClearLog();
        lumen_.SetTraceStatus(row.status);
        lumen_.SetXmtrCharacter(row.character);
        EXPECT_EQ(transmitter->hasTriggered(), row.triggered) << row.status;
        EXPECT_EQ(lumen_.Log(), row.log) << row.status;
    }
}

TEST_F(TargetTransmitterTest, TheOtherOperationsCallTheirTransmitterOperation)
{
    const auto transmitter = Updated(Qx::Kel::Trace::TRACE_TYPE_PTI);
    lumen_.SetClockSteps(6);
    // Reset reads the status and hands the same value back to be cleared, here 5. With a status of
    // 0 the second reset stops after reading, which is why the log has one ResetTraceStatus for
    // two resets.
    lumen_.SetTraceStatus(0x5);
    EXPECT_EQ(transmitter->numFrequencySettings(), 6);
    transmitter->reset();
    lumen_.SetTraceStatus(0);
    transmitter->reset();
    transmitter->end(true);
    transmitter->flush();
    transmitter->shutdown();
    EXPECT_EQ(lumen_.Log(), (Lines{"GetNumberOfFCKClockSteps(2)", "GetTraceStatus(2)", "ResetTraceStatus(2, 5)",
                                   "GetTraceStatus(2)", "EndTrace(2, 1)", "FlushBuffer(2)", "ShutdownPort(2)"}));
}

TEST_F(TargetTransmitterTest, AResultAbove2FailsTheCallWithItsText)
{
    // The text belongs to the calling method and not to the library operation: GetTraceStatus has
    // two rows because reset and hasTriggered report its failure differently.
    const struct {
        const char* operation;
        std::function<void(Transmitter&)> call;
        const char* text;
    } cases[] = {
        {"ReleasePin", [](Transmitter& t) { t.program("f0", 0); }, "failed releasing pin"},
        {"AllocatePin", [](Transmitter& t) { t.program("f0", 0); }, "failed allocating clock pin"},
        {"SetPortWidth", [](Transmitter& t) { t.program("f0", 0); }, "failed setting port width"},
        {"SetClockingType", [](Transmitter& t) { t.program("f0", 0); }, "failed setting clocking type"},
        {"SetFunctionMode", [](Transmitter& t) { t.program("f0", 0); }, "failed setting stm function mode"},
        {"SetTestMode", [](Transmitter& t) { t.program("f0", 0); }, "failed setting stm test mode"},
        {"SetFCKDivideFactorEx", [](Transmitter& t) { t.program("f0", 0); }, "failed applying frequency setting"},
        {"ProgramChannel", [](Transmitter& t) { t.program("f0", 0); }, "failed programming channel"},
        {"EnablePort", [](Transmitter& t) { t.program("f0", 0); }, "failed enabling port"},
        {"EnablePins", [](Transmitter& t) { t.program("f0", 0); }, "failed enabling pins"},
        {"GetTraceType",
         [](Transmitter& t) {
             // Without a property set, update would make no call and GetTraceType would not be
             // reached.
             t.setProperty("xmtrMode", "");
             t.update();
         },
         "failed getting trace type"},
        {"EndTrace", [](Transmitter& t) { t.end(false); }, "failed applying end of trace"},
        {"FlushBuffer", [](Transmitter& t) { t.flush(); }, "failed flushing buffer"},
        {"ShutdownPort", [](Transmitter& t) { t.shutdown(); }, "failed shutting down port"},
        {"GetTraceStatus", [](Transmitter& t) { t.reset(); }, "failed resetting trace status"},
        {"ResetTraceStatus", [](Transmitter& t) { t.reset(); }, "failed resetting trace status"},
        {"GetNumberOfFCKClockSteps", [](Transmitter& t) { t.numFrequencySettings(); },
         "failed getting transmitter character"},
        {"GetTraceStatus", [](Transmitter& t) { t.hasTriggered(); }, "failed getting trace status"},
        {"GetXmtrCharacter", [](Transmitter& t) { t.hasTriggered(); }, "failed getting transmitter character"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.operation);
        const auto transmitter = Updated(Qx::Kel::Trace::TRACE_TYPE_PTI);
        // This status lets two rows reach their operation: it is not zero, so reset goes on to
        // ResetTraceStatus, and its trigger bit makes hasTriggered ask for the character.
        lumen_.SetTraceStatus(0x40000000);
        // Scripted after the transmitter is made and updated, so the failure falls in the call
        // under test.
        lumen_.Script(row.operation, XMTR_NOT_SUPPORTED);
        ExpectFailure([&] { row.call(*transmitter); }, Exception::eXMTR, row.text);
        // The transmitter stops at the call that failed.
        const Lines log = lumen_.Log();
        // Reading the last entry of an empty log would be undefined, so the test stops here first.
        ASSERT_FALSE(log.empty());
        // Compares the name before the parenthesis, so "ReleasePin(2, 5, 0)" matches ReleasePin
        // whatever its arguments.
        EXPECT_EQ(log.back().substr(0, log.back().find('(')), row.operation);
    }

    // 1 and 2 pass as 0 does.
    const auto transmitter = Updated(Qx::Kel::Trace::TRACE_TYPE_PTI);
    // The two results are given to the first and the last operation of a program, so a log that
    // ends in EnablePins shows that neither stopped it.
    lumen_.Script("ReleasePin", XMTR_OK_ALSO);
    lumen_.Script("EnablePins", XMTR_NOT_PROVIDED);
    transmitter->program("f0", 0);
    EXPECT_EQ(lumen_.Log().back(), "EnablePins(2)");
}

}  // namespace
