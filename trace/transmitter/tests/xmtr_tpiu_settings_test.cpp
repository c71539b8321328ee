// The settings of the TPIU transmitters: stored for the next programming,
// checked against what the TPIU supports, never written at once. A refused
// value changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tpiu_fixture.h"
#include "transmitter_testing/recording_export.h"

namespace {

using namespace TpiuTesting;
using namespace Qx::Kel::Trace;
using QxTesting::ExportAnswer;
using QxTesting::RecordingExport;

// Attaches a model mainly to show that it is left alone: a setting changes members of the
// transmitter, and the registers follow at the next programming. The tests therefore read the
// members, the result or exception, and the records. The full port refuses a bad value by
// throwing, while the reduced ports answer with a result code.
class TpiuSettings : public TpiuTest {
protected:
    void SetUp() override
    {
        TpiuTest::SetUp();
        AttachModel();
    }

    // After the call the TPIU saw no access.
    void ExpectNoAccess() { EXPECT_TRUE(Accesses().empty()); }
};

TEST_F(TpiuSettings, FullPortWidthMustBeSupported)
{
    // Width n is bit n - 1, both in the supported sizes and in the stored word: 4 gives 0x8 and 32
    // gives 0x80000000. In 0xB bits 0, 1 and 3 are set, so 3, which needs bit 2, is refused.
    // Widths outside 1 to 32 have no bit and are refused even if all are set.
    const struct {
        uint32_t supported;
        int width;
        const char* outcome;
        uint32_t word;
    } rows[] = {
        {0xFFFFFFFF, 4, "0", 0x8},
        {0xFFFFFFFF, 1, "0", 0x1},
        {0xFFFFFFFF, 32, "0", 0x80000000},
        {0x0000000B, 3, "throws Invalid port size", 0x8},  // 1, 2 and 4 bits only
        {0xFFFFFFFF, 0, "throws Invalid port size", 0x8},
        {0xFFFFFFFF, 33, "throws Invalid port size", 0x8},
        {0xFFFFFFFF, -1, "throws Invalid port size", 0x8},
    };
    auto transmitter = Initialized<Full>();
    for (const auto& row : rows) {
        SCOPED_TRACE("width " + std::to_string(row.width));
        transmitter->supportedPortSizes_ = row.supported;
        // Each row starts from the word for 4 bits, so a refused width has to leave 0x8 behind.
        transmitter->portSizeWord_ = 8;
        Mark();
        EXPECT_EQ(Describe(Attempt([&] { return transmitter->SetPortWidth(kChannel, row.width); })), row.outcome);
        int width = 0;
        EXPECT_EQ(transmitter->GetPortWidth(kChannel, &width), XMTR_OK);
        // GetPortWidth hands out the stored word, not the number of bits. The cast is for width
        // 32, whose word does not fit a positive int.
        EXPECT_EQ(static_cast<uint32_t>(width), row.word);
        ExpectNoAccess();
    }
    Mark();
    EXPECT_EQ(transmitter->SetPortWidth(kChannel, 8), XMTR_OK);
    EXPECT_EQ(Records(), std::vector<std::string>{"M TPIU_XMTR: SetPortWidth() - width = 8, m_nCurrentPortWidth = 0x80"});
    transmitter->supportedPortSizes_ = 0xB;
    Mark();
    // The outcome was checked in the table; here only the record counts, which unlike the
    // exception names the width.
    Attempt([&] { return transmitter->SetPortWidth(kChannel, 3); });
    EXPECT_EQ(Records(), std::vector<std::string>{"E TPIU_XMTR: Error in SetPortWidth() - Invalid port size 3"});
}

TEST_F(TpiuSettings, ReducedPortWidthComesFromItsTable)
{
    // The widths 1 to 4 have their own words, and the other values listed all end up as 0x10, even
    // 0. Nothing is refused, and the supported sizes play no part.
    const struct {
        int width;
        uint32_t word;
    } rows[] = {{1, 0x1}, {2, 0x2}, {3, 0x4}, {4, 0x8}, {8, 0x10}, {16, 0x10}, {0, 0x10}};
    // A generic lambda, since the two reduced transmitters are different types that must behave
    // alike.
    const auto check = [&rows, this](auto& transmitter) {
        for (const auto& row : rows) {
            SCOPED_TRACE("width " + std::to_string(row.width));
            Mark();
            EXPECT_EQ(transmitter.SetPortWidth(kChannel, row.width), XMTR_OK);
            int width = 0;
            transmitter.GetPortWidth(kChannel, &width);
            EXPECT_EQ(static_cast<uint32_t>(width), row.word);
            EXPECT_EQ(Records(), std::vector<std::string>{"M TPIU_XMTR: SetPortWidth() - width = " +
                                                          std::to_string(row.width)});
        }
    };
    // Neither is initialized: the settings need no adapter.
    Light light;
    Swo swo;
    check(light);
    check(swo);
}

TEST_F(TpiuSettings, TestPatternsNeedTheirSupportBits)
{
    // Pattern 0 needs bit 0x4, pattern 1 bit 0x1 and pattern 4 bit 0x8, and the same bit goes into
    // the control word: pattern 4 gives 0x20000 | 0x8 = 0x20008. Pattern 2 has no bit and is
    // refused even with 0xF. In the other mode pattern 2 passes, but pattern 0 is still checked
    // against its support bit, as the last row shows.
    const struct {
        int pattern;
        uint32_t supported;
        _eTraceMode mode;
        const char* outcome;
        uint32_t control;  // from 0x20001
    } rows[] = {
        {0, 0x4, TRACE_MODE_TEST_PATTERN, "0", 0x20004},
        {1, 0x1, TRACE_MODE_TEST_PATTERN, "0", 0x20001},
        {4, 0x8, TRACE_MODE_TEST_PATTERN, "0", 0x20008},
        {0, 0xB, TRACE_MODE_TEST_PATTERN, "throws Invalid test pattern number", 0x20001},
        {1, 0xE, TRACE_MODE_TEST_PATTERN, "throws Invalid test pattern number", 0x20001},
        {4, 0x7, TRACE_MODE_TEST_PATTERN, "throws Invalid test pattern number", 0x20001},
        {2, 0xF, TRACE_MODE_TEST_PATTERN, "throws Invalid test pattern number", 0x20001},
        // Outside test-pattern mode the selection is cleared.
        {0, 0x4, static_cast<_eTraceMode>(1), "0", 0x20000},
        {2, 0x0, static_cast<_eTraceMode>(1), "0", 0x20000},
        {0, 0x0, static_cast<_eTraceMode>(1), "throws Invalid test pattern number", 0x20001},
    };
    auto transmitter = Initialized<Full>();
    for (const auto& row : rows) {
        SCOPED_TRACE("pattern " + std::to_string(row.pattern) + " supported " + std::to_string(row.supported));
        transmitter->supportedPatterns_ = row.supported;
        // The start value has pattern 1 selected, so a refused row must show 0x20001 and a cleared
        // selection 0x20000.
        transmitter->patternControl_ = 0x20001;
        Mark();
        EXPECT_EQ(Describe(Attempt([&] { return transmitter->SetTestMode(kChannel, row.mode, row.pattern); })),
                  row.outcome);
        EXPECT_EQ(transmitter->patternControl_, row.control);
        ExpectNoAccess();
    }
    transmitter->supportedPatterns_ = 0;
    Mark();
    Attempt([&] { return transmitter->SetTestMode(kChannel, TRACE_MODE_TEST_PATTERN, 4); });
    // The number of the pattern is in the record only, not in the text thrown.
    EXPECT_EQ(Records(), std::vector<std::string>{"E TPIU_XMTR: Error in SetTestMode() - Invalid test pattern number, 4"});
}

TEST_F(TpiuSettings, SyncPeriodUpTo2047)
{
    auto transmitter = Initialized<Full>();
    EXPECT_EQ(transmitter->SetSyncPeriod(kChannel, 2047), XMTR_OK);
    EXPECT_EQ(transmitter->syncCount_, 2047u);
    Mark();
    // 2048 is the first value refused; the 2047 stored above must survive it.
    EXPECT_EQ(Describe(Attempt([&] { return transmitter->SetSyncPeriod(kChannel, 2048); })),
              "throws Invalid Sync Clock value");
    EXPECT_EQ(transmitter->syncCount_, 2047u);
    EXPECT_EQ(Records(), std::vector<std::string>{"E TPIU_XMTR: Error in SetSyncPeriod() - Invalid Sync Clock value"});

    const auto check = [](auto& reduced) {
        // The reduced ports turn both settings down by result, without throwing, and keep the
        // defaults 0x400 and 0x20001.
        EXPECT_EQ(reduced.SetSyncPeriod(kChannel, 100), XMTR_NOT_SUPPORTED);
        EXPECT_EQ(reduced.SetTestMode(kChannel, TRACE_MODE_TEST_PATTERN, 0), XMTR_NOT_SUPPORTED);
        EXPECT_EQ(reduced.syncCount_, 0x400u);
        EXPECT_EQ(reduced.patternControl_, 0x20001u);
    };
    Light light;
    Swo swo;
    check(light);
    check(swo);
}

TEST_F(TpiuSettings, TimestampPrescalesArePowersOfFourUpTo64)
{
    auto transmitter = Initialized<Full>();
    // The order matters: 64 comes last and is the value that the refusals below must leave in
    // place.
    for (unsigned prescale : {1u, 4u, 16u, 64u}) {
        EXPECT_EQ(transmitter->SetTimestampPrescale(kChannel, prescale), XMTR_OK);
        EXPECT_EQ(transmitter->timestampPrescale_, prescale);
    }
    // Zero and the powers of two that are not powers of four; being within the range is not
    // enough.
    for (unsigned prescale : {0u, 2u, 8u, 32u}) {
        SCOPED_TRACE(prescale);
        Mark();
        EXPECT_EQ(Describe(Attempt([&] { return transmitter->SetTimestampPrescale(kChannel, prescale); })),
                  "throws Invalid Timestamp Prescalar");
        EXPECT_EQ(transmitter->timestampPrescale_, 64u);
        EXPECT_EQ(Records(), std::vector<std::string>{
                                 "E TPIU_XMTR: Error in SetTimestampPrescalae() - Invalid Timestamp Prescalar"});
    }
}

// What a setting that reaches the exports makes of their answers: two exports
// on the channel, the first scripted.
TEST_F(TpiuSettings, ExportAnswersToSettings)
{
    // A failure without a message gets the text "<operation> failed.", and one with a message is
    // thrown with the message itself.
    const ExportAnswer ok{XMTR_OK, nullptr}, okWithMessage{XMTR_OK, "busy"}, notProvided{XMTR_NOT_PROVIDED, nullptr},
        failed{XMTR_FAILED, "export says no"}, failedSilently{XMTR_FAILED, nullptr}, other{XMTR_FAILED_SILENT, nullptr};
    // The asked count tells whether the second export had its turn: 2 if the first answer was
    // accepted, 1 if it ended the round. The operations judge one answer differently:
    // XMTR_FAILED_SILENT is accepted by SetSyncPeriod but ends SetFunctionMode with an exception.
    const struct {
        const char* operation;
        ExportAnswer answer;
        const char* outcome;
        int asked;
    } rows[] = {
        {"SetSyncPeriod", ok, "0", 2},
        {"SetSyncPeriod", other, "0", 2},
        {"SetSyncPeriod", failed, "throws export says no", 1},
        {"SetSyncPeriod", failedSilently, "throws SetSyncPeriod failed.", 1},
        {"SetTimestampPrescale", okWithMessage, "0", 2},
        {"SetTimestampPrescale", failed, "throws export says no", 1},
        {"SetTimestampPrescale", failedSilently, "throws SetTimestampPrescale failed.", 1},
        {"SetFunctionMode", notProvided, "0", 2},
        {"SetFunctionMode", okWithMessage, "0", 2},
        {"SetFunctionMode", other, "throws SetFunctionMode failed.", 1},
        {"SetFunctionMode", failed, "throws export says no", 1},
        // Kept from the dispatcher: only the first export is asked, its 2 is the result.
        {"SetClockingType", notProvided, "2", 1},
    };
    const char* const channelRecords[] = {"E TPIU_XMTR: Error in SetSyncPeriod() for  channel 1",
                                          "E TPIU_XMTR: Error in SetTimestampPrescalae() for  channel 1",
                                          "E TPIU_XMTR: Error in SetFunctionMode() for  channel 1"};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.operation) + " answering " + std::to_string(row.answer.result));
        // Shared by all exports of the row and declared before the transmitter, so that it
        // outlives them.
        std::vector<std::string> calls;
        Full transmitter;
        auto first = new RecordingExport("a", &calls);
        // Only the first export is scripted, so the outcome depends on its answer alone.
        first->Script(row.operation, row.answer);
        transmitter.AddExport(kChannel, first);
        transmitter.AddExport(kChannel, new RecordingExport("b", &calls));
        // An export on another channel must not be asked; if it were, the count would be 3.
        transmitter.AddExport(kChannel + 1, new RecordingExport("other", &calls));
        Mark();
        const std::string operation = row.operation;
        const Outcome outcome = Attempt([&] {
            // The arguments are ones that the transmitter itself accepts, 100 being below 2047 and
            // 4 a valid prescale, so a failure can only come from an export. Mode 3 is used
            // because TRACE_MODE_NONE would never reach the exports.
            return operation == "SetSyncPeriod"          ? transmitter.SetSyncPeriod(kChannel, 100)
                   : operation == "SetTimestampPrescale" ? transmitter.SetTimestampPrescale(kChannel, 4)
                   : operation == "SetClockingType"      ? transmitter.SetClockingType(kChannel, STM_CLOCKING_DEFAULT)
                                                         : transmitter.SetFunctionMode(kChannel, static_cast<_eTraceMode>(3));
        });
        EXPECT_EQ(Describe(outcome), row.outcome);
        EXPECT_EQ(static_cast<int>(calls.size()), row.asked);
        if (!outcome.thrown.empty()) {
            EXPECT_EQ(outcome.title, "XmtrTPIUTrace");
            EXPECT_EQ(outcome.severity, Qx::Kel::Lumen::lumenToolsError::Internal);
            const std::vector<std::string> records = Records();
            EXPECT_EQ(records.size(), 1u);
            // Any of the three records will do; which one belongs to which operation is not
            // checked.
            EXPECT_NE(std::find(std::begin(channelRecords), std::end(channelRecords), records.at(0)),
                      std::end(channelRecords));
        }
    }
}

TEST_F(TpiuSettings, FunctionModeNoneClearsThePatternWithoutTheExports)
{
    std::vector<std::string> calls;
    Full transmitter;
    transmitter.AddExport(kChannel, new RecordingExport("a", &calls));
    // This mode is settled inside the transmitter. The zero it stores is what later lets
    // EnablePins start the formatter.
    EXPECT_EQ(transmitter.SetFunctionMode(kChannel, TRACE_MODE_NONE), XMTR_OK);
    EXPECT_EQ(transmitter.patternControl_, 0u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TpiuSettings, DivisionStepsUpTo8190OnTheReducedPorts)
{
    Full full;
    EXPECT_EQ(full.SetFCKDivideFactorEx(kChannel, 100), XMTR_NOT_PROVIDED);
    const auto check = [this](auto& reduced) {
        // The default of 8 is the value that ProgramChannel writes to SYNC_PRESCALE.
        EXPECT_EQ(reduced.prescaler_, 8u);
        EXPECT_EQ(reduced.SetFCKDivideFactorEx(kChannel, 8190), XMTR_OK);
        EXPECT_EQ(reduced.prescaler_, 8190u);
        Mark();
        // One above the limit is refused by result and record, without an exception, and the 8190
        // stays.
        EXPECT_EQ(reduced.SetFCKDivideFactorEx(kChannel, 8191), XMTR_FAILED_SILENT);
        EXPECT_EQ(reduced.prescaler_, 8190u);
        EXPECT_EQ(Records(),
                  std::vector<std::string>{"E TRACE_XMTR: Error in SetFCKDivideFactorEx() - Invalid division step 8191"});
    };
    Light light;
    Swo swo;
    check(light);
    check(swo);
}

TEST_F(TpiuSettings, OnlyTheSerialWirePortTakesAPinProtocol)
{
    Full full;
    Light light;
    EXPECT_EQ(full.SetPinProtocol(kChannel, 1), XMTR_NOT_PROVIDED);
    EXPECT_EQ(light.SetPinProtocol(kChannel, 1), XMTR_NOT_PROVIDED);
    const struct {
        int protocol;
        eResult result;
        int stored;
    } rows[] = {{1, XMTR_OK, 1}, {2, XMTR_OK, 2}, {3, XMTR_FAILED_SILENT, 2}, {0, XMTR_FAILED_SILENT, 2}};
    // One transmitter serves all rows, so their order counts: the two refused protocols must leave
    // the 2 of the row before them.
    Swo swo;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.protocol);
        Mark();
        EXPECT_EQ(swo.SetPinProtocol(kChannel, row.protocol), row.result);
        EXPECT_EQ(swo.pinProtocol_, row.stored);
        if (row.result != XMTR_OK) {
            EXPECT_EQ(Records(), std::vector<std::string>{"E TRACE_XMTR: Error in SetPinProtocol() - Invalid pin protocol " +
                                                          std::to_string(row.protocol)});
        }
    }
}

TEST_F(TpiuSettings, AnswersOfEachTransmitter)
{
    Full full;
    Light light;
    Swo swo;
    // The calls go through the common base class, so each answer comes from the override of the
    // transmitter in the row. The 8191 clock steps are one more than the largest step accepted,
    // 8190.
    const struct {
        XmtrTPIUTrace* transmitter;
        _eTraceType type;
        int clockSteps;
        int frameSyncs;
    } rows[] = {{&full, TRACE_TYPE_TPIU, 1, 2047},
                {&light, TRACE_TYPE_TPIU_LITE, 8191, 0},
                {&swo, TRACE_TYPE_TPIU_SWO, 8191, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        _eTraceType type = TRACE_TYPE_UNKNOWN;
        EXPECT_EQ(row.transmitter->GetTraceType(kChannel, &type), XMTR_OK);
        EXPECT_EQ(type, row.type);
        int count = -1;
        EXPECT_EQ(row.transmitter->GetNumberOfFCKClockSteps(kChannel, &count), XMTR_OK);
        EXPECT_EQ(count, row.clockSteps);
        // Points at something, so that the null checked below must have been written by the call.
        // The factors pointer is prepared the same way and is never read through.
        const int* frameSyncs = &count;
        EXPECT_EQ(row.transmitter->GetFrameSyncArray(kChannel, &frameSyncs, &count), XMTR_OK);
        // No array is handed out, only a count. For the full port that is 2047, the largest sync
        // period it takes; the reduced ports, which do not support the setting, say 0.
        EXPECT_EQ(frameSyncs, nullptr);
        EXPECT_EQ(count, row.frameSyncs);
        const float* factors = reinterpret_cast<const float*>(&count);
        EXPECT_EQ(row.transmitter->GetDivideFactorArray(kChannel, &factors, &count), XMTR_OK);
        EXPECT_EQ(factors, nullptr);
        EXPECT_EQ(count, 0);
        unsigned character = 0;
        EXPECT_EQ(row.transmitter->GetXmtrCharacter(kChannel, &character), XMTR_OK);
        EXPECT_EQ(character, 8u);
    }
}

TEST_F(TpiuSettings, TracePinCountIsTheWidestSupportedPort)
{
    // The count is the number of the highest bit set plus one: in 0xB that is bit 3, so 4 pins,
    // and gaps below it do not matter. With no size known at all the answer is 32.
    const struct {
        uint32_t supported;
        unsigned count;
    } rows[] = {{0x0000000B, 4}, {0x8000000F, 32}, {0x1, 1}, {0x0, 32}};
    Full transmitter;
    for (const auto& row : rows) {
        transmitter.supportedPortSizes_ = row.supported;
        unsigned count = 0;
        EXPECT_EQ(transmitter.GetTracePinCnt(kChannel, &count), XMTR_OK);
        EXPECT_EQ(count, row.count) << std::hex << row.supported;
    }
}

}  // namespace
