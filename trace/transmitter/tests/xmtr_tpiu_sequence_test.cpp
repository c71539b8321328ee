// The channel sequences of the TPIU transmitters on the TPIU model: what each
// writes and reads, in order, and how each fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tpiu_fixture.h"

namespace {

using namespace TpiuTesting;
using namespace Qx::Kel::Trace;
using IpTesting::TpiuModel;
using Strings = std::vector<std::string>;

// Attaches the model at the default base and page, leaving each test to create the transmitter it
// needs. A test runs one channel call and compares the accesses since the mark as ordered text, so
// an added, missing or swapped register access fails it. Failure cases use Attempt to catch the
// exception and Errors to pick out the error records.
class TpiuSequence : public TpiuTest {
protected:
    void SetUp() override
    {
        TpiuTest::SetUp();
        AttachModel();
    }

    // The error records since the mark.
    Strings Errors() const
    {
        Strings errors;
        for (const std::string& record : Records()) {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test.
            if (record.rfind("E ", 0) == 0) {
                errors.push_back(record);
            }
        }
        return errors;
    }
};

TEST_F(TpiuSequence, FullProgramChannelStopsARunningFormatterFirst)
{
    auto transmitter = Initialized<Full>();
    // A running formatter reads status 0x0, which is what brings in the FORMATER_CONTROL accesses
    // below. With a stopped one the status is 0x2 and they are left out, as in Initialize.
    model_->SetRunning(true);
    EXPECT_EQ(transmitter->ProgramChannel(kChannel), XMTR_OK);
    // The pattern generator is switched off and the formatter stopped before the port size
    // changes; only then does the stored pattern word 0x20001 go back in. The stop takes two
    // writes, bit 0x1000 first and then 0x40 on top of it, and the status is read until it shows
    // 0x2. The size 0x8 is the word for 4 bits.
    EXPECT_EQ(Accesses(), (Strings{
                              "W PARTERN_CONTROL 0xe0040204 0x0",
                              "R FORMATER_STATUS 0xe0040300 0x0",
                              "R FORMATER_CONTROL 0xe0040304 0x0",
                              "W FORMATER_CONTROL 0xe0040304 0x1000",
                              "W FORMATER_CONTROL 0xe0040304 0x1040",
                              "R FORMATER_STATUS 0xe0040300 0x2",
                              "W SET_PORT_SIZE 0xe0040004 0x8",
                              "W PARTERN_CONTROL 0xe0040204 0x20001",
                              "W PARTERN_CONTER 0xe0040208 0x0",
                              "W SYNC_COUNTER 0xe0040308 0x400",
                          }));
    EXPECT_FALSE(model_->Running());
}

TEST_F(TpiuSequence, ReducedProgramChannelSetsProtocolSizeAndPrescaler)
{
    auto light = Initialized<Light>();
    EXPECT_EQ(light->ProgramChannel(kChannel), XMTR_OK);
    // The reduced port writes the key again at each programming, and it reads the port size back
    // to verify it. It touches neither the pattern generator nor the formatter.
    EXPECT_EQ(Accesses(), (Strings{
                              "W LOCK_CNTL_REG 0xe0040fb0 0xc5acce55",
                              "W PIN_PROTOCOL_REG 0xe00400f0 0x0",
                              "W SET_PORT_SIZE 0xe0040004 0x8",
                              "R SET_PORT_SIZE 0xe0040004 0x8",
                              "W SYNC_PRESCALE 0xe0040010 0x8",
                          }));
    // The destructor accesses the TPIU too, so the transmitter goes before its model is replaced.
    light.reset();

    AttachModel(kDefaultTpiuBase, 0);
    auto swo = Initialized<Swo>();
    // The protocol is only stored here; it appears as 0x1 in the accesses of ProgramChannel.
    EXPECT_EQ(swo->SetPinProtocol(kChannel, 1), XMTR_OK);
    EXPECT_EQ(swo->ProgramChannel(kChannel), XMTR_OK);
    // With no port size to set on the serial wire port, the write and its verification are both
    // missing.
    EXPECT_EQ(Accesses(), (Strings{
                              "W LOCK_CNTL_REG 0xe0040fb0 0xc5acce55",
                              "W PIN_PROTOCOL_REG 0xe00400f0 0x1",
                              "W SYNC_PRESCALE 0xe0040010 0x8",
                          }));
}

TEST_F(TpiuSequence, ReducedReadBackComparesTheLowFourBits)
{
    auto light = Initialized<Light>();
    // The word written is 0x8. 0x18 & 0xF is 8 and passes, though bit 4 differs; 0x19 & 0xF is 9
    // and fails.
    const uint32_t passes = 0x18, fails = 0x19;
    // The queued value answers the next read of the port size register in place of what was
    // written to it.
    ASSERT_TRUE(EmuTgtLinkTesting::QueueReads(kTarget, kDefaultPage, kDefaultTpiuBase + 4, &passes, 1));
    EXPECT_EQ(light->ProgramChannel(kChannel), XMTR_OK);
    ASSERT_TRUE(EmuTgtLinkTesting::QueueReads(kTarget, kDefaultPage, kDefaultTpiuBase + 4, &fails, 1));
    Mark();
    EXPECT_EQ(Describe(Attempt([&] { return light->ProgramChannel(kChannel); })), "throws Read verification failed");
    EXPECT_EQ(Errors(), Strings{"E TPIU_XMTR: Error in ProgramChannel() 4 - Read verification failed"});
    // The prescaler is not written after a failed verification.
    EXPECT_EQ(Accesses().back(), "R SET_PORT_SIZE 0xe0040004 0x19");
}

TEST_F(TpiuSequence, EnablePortOfEachTransmitter)
{
    auto full = Initialized<Full>();
    EXPECT_EQ(full->EnablePort(kChannel), XMTR_OK);
    // The full port does nothing in EnablePort; its formatter is started later, by EnablePins.
    EXPECT_TRUE(Accesses().empty());

    auto light = Initialized<Light>();
    EXPECT_EQ(light->EnablePort(kChannel), XMTR_OK);
    EXPECT_EQ(Accesses(), Strings{"R FORMATER_CONTROL 0xe0040304 0x0"});
    EXPECT_EQ(light->formatterControl_, 0u);  // page 1: the cache keeps formatting off

    AttachModel(kDefaultTpiuBase, 0);
    // Both low bits are set beforehand, so that switching formatting off shows up as a write from
    // 0x3 to 0x0.
    model_->SetWord(TpiuModel::kFfcr, 0x3);
    auto swo = Initialized<Swo>();
    EXPECT_EQ(swo->EnablePort(kChannel), XMTR_OK);
    EXPECT_EQ(Accesses(), (Strings{"R FORMATER_CONTROL 0xe0040304 0x3", "W FORMATER_CONTROL 0xe0040304 0x0"}));
}

TEST_F(TpiuSequence, EnablePinsStartsTheFormatterOnlyWithoutATestPattern)
{
    auto full = Initialized<Full>();
    EXPECT_EQ(full->EnablePins(kChannel), XMTR_OK);
    // The stored pattern word is still 0x20001 here, so a test pattern is selected. The control
    // register is read, but the formatter is not started.
    EXPECT_EQ(Accesses(), Strings{"R FORMATER_CONTROL 0xe0040304 0x0"});
    EXPECT_FALSE(model_->Running());

    // This mode sets the stored pattern word to 0, which is the condition for EnablePins to start
    // the formatter.
    EXPECT_EQ(full->SetFunctionMode(kChannel, TRACE_MODE_NONE), XMTR_OK);
    Mark();
    EXPECT_EQ(full->EnablePins(kChannel), XMTR_OK);
    // The full port reads the status after the start and goes on once it is 0x0, running.
    EXPECT_EQ(Accesses(), (Strings{"R FORMATER_CONTROL 0xe0040304 0x0", "W FORMATER_CONTROL 0xe0040304 0x3",
                                   "R FORMATER_STATUS 0xe0040300 0x0"}));
    EXPECT_TRUE(model_->Running());
    full.reset();

    AttachModel();
    auto light = Initialized<Light>();
    EXPECT_EQ(light->SetFunctionMode(kChannel, TRACE_MODE_NONE), XMTR_OK);
    EXPECT_EQ(light->EnablePins(kChannel), XMTR_OK);
    // No wait for the reduced port.
    EXPECT_EQ(Accesses(), (Strings{"R FORMATER_CONTROL 0xe0040304 0x0", "W FORMATER_CONTROL 0xe0040304 0x3"}));
}

TEST_F(TpiuSequence, FlushAndShutdown)
{
    auto full = Initialized<Full>();
    // Without this mode EnablePins would leave the formatter stopped, and there would be nothing
    // to flush.
    full->SetFunctionMode(kChannel, TRACE_MODE_NONE);
    full->EnablePins(kChannel);
    Mark();
    EXPECT_EQ(full->FlushBuffer(kChannel), XMTR_OK);
    // A flush adds 0x40 to the value read, 0x3 | 0x40 = 0x43, and leaves out 0x1000, so the
    // formatter keeps running and the status awaited is 0x0.
    EXPECT_EQ(Accesses(), (Strings{"R FORMATER_CONTROL 0xe0040304 0x3", "W FORMATER_CONTROL 0xe0040304 0x43",
                                   "R FORMATER_STATUS 0xe0040300 0x0"}));
    EXPECT_TRUE(model_->Running());
    Mark();
    EXPECT_EQ(full->ShutdownPort(kChannel), XMTR_OK);
    // The control register reads 0x3 again, not 0x43, so the flush bit does not stay set. The stop
    // builds on that value: 0x3 | 0x1000 = 0x1003, then | 0x40 = 0x1043. The two low bits stay set
    // through the stop.
    EXPECT_EQ(Accesses(), (Strings{
                              "W PARTERN_CONTROL 0xe0040204 0x0",
                              "R FORMATER_STATUS 0xe0040300 0x0",
                              "R FORMATER_CONTROL 0xe0040304 0x3",
                              "W FORMATER_CONTROL 0xe0040304 0x1003",
                              "W FORMATER_CONTROL 0xe0040304 0x1043",
                              "R FORMATER_STATUS 0xe0040300 0x2",
                          }));
    EXPECT_FALSE(model_->Running());
    // The stored word is cleared along with the register, so a later EnablePins no longer sees a
    // test pattern.
    EXPECT_EQ(full->patternControl_, 0u);
    full.reset();

    AttachModel();
    auto light = Initialized<Light>();
    EXPECT_EQ(light->ShutdownPort(kChannel), XMTR_OK);
    // The reduced port flushes and then disables formatting without reading the register first or
    // waiting for a status.
    EXPECT_EQ(Accesses(), (Strings{"W FORMATER_CONTROL 0xe0040304 0x40", "W FORMATER_CONTROL 0xe0040304 0x0"}));
}

// A failing register access: 9 where the step reports, else the step's
// error record and the access's text thrown.
TEST_F(TpiuSequence, FailingAccessesReportOrThrow)
{
    enum Kind { kFull, kLight, kSwo };
    enum Operation { kProgram, kShutdown, kFlush };
    // The offset is relative to the TPIU base. The read flag tells apart two faults on one
    // register: at 0x004 a failing write is step 2 and a failing read-back step 3 of the reduced
    // ProgramChannel. An outcome of "9" is a returned result, the others are exceptions.
    const struct {
        Kind kind;
        Operation operation;
        uint32_t offset;
        bool read;
        unsigned nthCall;  // fail that call of the operation instead of the word
        const char* outcome;
        const char* record;
    } rows[] = {
        {kLight, kProgram, 0xFB0, false, 0, "throws Memory write failed",
         "E TPIU_XMTR: Error 0 in ProgramChannel() - Memory write failed"},
        {kLight, kProgram, 0x0F0, false, 0, "9", "E TRACE_XMTR: Error in ProgramChannel() 1 - Memory write failed"},
        {kLight, kProgram, 0x004, false, 0, "9", "E TRACE_XMTR: Error in ProgramChannel() 2 - Memory write failed"},
        {kLight, kProgram, 0x004, true, 0, "throws Memory read failed",
         "E TPIU_XMTR: Error in ProgramChannel() 3 - Memory read failed"},
        {kLight, kProgram, 0x010, false, 0, "9", "E TRACE_XMTR: Error in ProgramChannel() 6 - Memory write failed"},
        {kSwo, kProgram, 0x0F0, false, 0, "9", "E TRACE_XMTR: Error in ProgramChannel() 1 - Memory write failed"},
        {kSwo, kProgram, 0x010, false, 0, "9", "E TRACE_XMTR: Error in ProgramChannel() 6 - Memory write failed"},
        {kFull, kProgram, 0x004, false, 0, "throws Memory write failed",
         "E TPIU_XMTR: Error in ProgramChannel() 2 - Memory write failed"},
        {kFull, kProgram, 0x308, false, 0, "throws Memory write failed",
         "E TPIU_XMTR: Error in ProgramChannel() 5 - Memory write failed"},
        {kLight, kShutdown, 0x304, false, 0, "throws Memory write failed",
         "E TPIU_XMTR: Error in FlushBuffer() - Memory write failed"},
        {kLight, kShutdown, 0, false, 2, "9", "E TRACE_XMTR: Error in ProgramChannel() 8 - Memory write failed"},
        {kFull, kFlush, 0x300, true, 0, "throws Memory read failed",
         "E TPIU_XMTR: Error in FlushBuffer() when reading formatter status register- Memory read failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        // The model has to be on the page that the kind of transmitter uses by default, 0 for
        // serial wire.
        AttachModel(kDefaultTpiuBase, row.kind == kSwo ? 0 : kDefaultPage);
        std::unique_ptr<XmtrTPIUTrace> transmitter;
        if (row.kind == kFull) {
            transmitter = Initialized<Full>();
        } else if (row.kind == kLight) {
            transmitter = Initialized<Light>();
        } else {
            transmitter = Initialized<Swo>();
        }
        // Faults are set only after Initialized, since Initialize writes the lock register itself
        // and would already fail on the 0xFB0 row. The call number is for the shutdown of the
        // reduced port: both its writes go to 0x304, so a fault by offset stops at the first, and
        // only counting reaches the second.
        if (row.nthCall != 0) {
            ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kTarget, kEmuTgtLinkFaultNthCall, row.nthCall, nullptr, 1));
        } else if (row.read) {
            model_->FailReads(row.offset);
        } else {
            model_->FailWrites(row.offset);
        }
        const Outcome outcome = Attempt([&] {
            return row.operation == kProgram    ? transmitter->ProgramChannel(kChannel)
                   : row.operation == kShutdown ? transmitter->ShutdownPort(kChannel)
                                                : transmitter->FlushBuffer(kChannel);
        });
        EXPECT_EQ(Describe(outcome), row.outcome);
        EXPECT_EQ(Errors(), Strings{row.record});
        // Rows that return 9 have no exception, so there is no title or severity to compare.
        if (outcome.severity >= 0) {
            EXPECT_EQ(outcome.title, "XmtrTPIUTrace");
            EXPECT_EQ(outcome.severity, Qx::Kel::Lumen::lumenToolsError::Internal);
        }
        // The destructor meets the same faults; the next row starts afresh.
        transmitter.reset();
    }
}

// How many reads of the formatter status follow the last control write.
std::size_t StatusReadsAfterLastControlWrite(const Strings& accesses)
{
    // Walks from the end, so the first hit is the last control write. If there is none, the result
    // is rend and the count below covers the whole list.
    const auto lastWrite = std::find_if(accesses.rbegin(), accesses.rend(), [](const std::string& access) {
        return access.rfind("W FORMATER_CONTROL", 0) == 0;
    });
    // Counts between the end of the list and that write. For a status read, a control write and
    // two more status reads the result is 2: the read before the write is not a poll.
    return static_cast<std::size_t>(std::count_if(accesses.rbegin(), lastWrite, [](const std::string& access) {
        return access.rfind("R FORMATER_STATUS", 0) == 0;
    }));
}

TEST_F(TpiuSequence, AFormatterThatNeverStopsOrStartsFailsAfter100Polls)
{
    auto transmitter = Initialized<Full>();
    model_->SetRunning(true);
    // The formatter runs and no flush will end it, so the wait can finish only by its limit.
    model_->StuckFlush();
    Mark();
    // The 0 merely gives Attempt a result to return; the exception is what matters.
    EXPECT_EQ(Describe(Attempt([&] {
                  transmitter->StopFlush();
                  return 0;
              })),
              "throws Timeout waiting for TPIU formatter to stop");
    // StopFlush also reads the status once before it writes, to see whether it has to stop
    // anything. That read is not one of the 100.
    EXPECT_EQ(StatusReadsAfterLastControlWrite(Accesses()), 100u);
    EXPECT_EQ(Errors(), Strings{"E TPIU_XMTR: Timeout in WaitForStop()"});
    transmitter.reset();

    AttachModel().StuckStart();
    transmitter = Initialized<Full>();
    // Needed to reach the wait at all: with a test pattern selected EnablePins does not start the
    // formatter.
    transmitter->SetFunctionMode(kChannel, TRACE_MODE_NONE);
    Mark();
    EXPECT_EQ(Describe(Attempt([&] { return transmitter->EnablePins(kChannel); })),
              "throws Timeout waiting for TPIU formatter to run");
    EXPECT_EQ(StatusReadsAfterLastControlWrite(Accesses()), 100u);
    EXPECT_EQ(Errors(), Strings{"E TPIU_XMTR: Timeout in WaitForStart()"});
}

TEST_F(TpiuSequence, ADisconnectedTargetIsAnError)
{
    auto transmitter = Initialized<Full>();
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kTarget, false, false));
    const Outcome outcome = Attempt([&] { return transmitter->ProgramChannel(kChannel); });
    // The connection comes back before the checks, so the destructor at the end of the test finds
    // a connected target.
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kTarget, false, true));
    EXPECT_EQ(outcome.thrown, "Cannot program trace. Target is disconnected.");
    EXPECT_EQ(outcome.title, "XmtrTPIUTrace");
    EXPECT_EQ(outcome.severity, Qx::Kel::Lumen::lumenToolsError::Error);
    // Records would also list register accesses, so the single line shows that the check comes
    // before the first of them. This is the one failure here with severity Error instead of
    // Internal.
    EXPECT_EQ(Records(), Strings{"E XmtrTPIUTrace: Cannot program trace. Target is disconnected."});
}

// An adapter whose every access fails, connected or not.
class FailingAdapter : public EmuTgtLinkTesting::RefusingTargetAdapter {
public:
    explicit FailingAdapter(bool connected) : connected_(connected) {}
    // The answer selects the path: with true the accesses themselves fail, with false the
    // connection check fails before them.
    bool GetState() override { return connected_; }

private:
    bool connected_;
};

TEST_F(TpiuSequence, TheDestructorLogsEachFailureAndThrowsNothing)
{
    // The steps differ in how they fail. Pattern and ownership only log, a failing StopFlush
    // throws and leaves just the line about the catch, and DisableFormatter does both. The
    // multiplexer leaves no line, because ReleaseDRM reports a failed access by its result.
    const Strings failingWrites = {
        "E TPIU_XMTR: Error in DisablePattern() - Memory write failed",
        "E TPIU_XMTR: Exception caught StopFlush",
        "E TPIU_XMTR: Error in DisableFormatter() - Memory write failed",
        "E TPIU_XMTR: Exception caught DisableFormatter",
        "E TPIU_XMTR: Error in releasing ownership - Memory write failed",
    };
    const std::string disconnected = "E XmtrTPIUTrace: Cannot program trace. Target is disconnected.";
    // Each pair is one step: the connection check logs and throws, and the destructor catches and
    // goes on with the next step. The release of the multiplexer shows up here because the
    // exception reaches the destructor.
    const Strings disconnectedTarget = {
        disconnected, "E TPIU_XMTR: Exception caught StopFlush",
        disconnected, "E TPIU_XMTR: Exception caught DisableFormatter",
        disconnected, "E TPIU_XMTR: Exception caught release ownership",
        disconnected, "E TPIU_XMTR: Exception caught release DRM",
    };
    for (bool connected : {true, false}) {
        // Declared before the transmitter, because the destructor under test still uses it.
        FailingAdapter adapter(connected);
        auto transmitter = std::make_unique<Full>();
        // The members are set directly, since Initialize could not get through with this adapter.
        transmitter->adapter_ = &adapter;
        // With the default, no multiplexer, the destructor would have nothing to release there and
        // the last pair would be missing.
        transmitter->pinMuxBase_ = kPinMuxBase;
        Mark();
        EXPECT_NO_THROW(transmitter.reset());
        EXPECT_EQ(Records(), connected ? failingWrites : disconnectedTarget);
    }
}

}  // namespace
