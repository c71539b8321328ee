// The counting jobs of the DSP core targets through the job entry, over the
// drivers behind the spying call tables, and the count they read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "dsp_job_test.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using namespace EvxFrameworkTesting;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs counting jobs through the job entry of both target kinds and checks the driver calls,
// operations, actions and error reports each one leaves behind. Exposed makes the target's counter
// read callable from a test, and the fixture builds such targets over a copy of the kind's call
// table whose counter read is answered from g_counter. The fixture resets g_counter on
// construction, so a script never carries over into the next test. The tests of the count first
// let a job take counter 0, because a read for a job that owns no counter is refused before the
// driver is called.
template <typename Target>
class Exposed : public Target {
public:
    using Target::Target;
    using Target::_JobGetCounterValue;
};

// What utility_read_counter answers in place of the driver: the status word
// and the raw value; and the counters read. Logged, and failed when chosen,
// as the recording tables do.
struct CounterScript {
    // Handed out as the first readout word. The cases below expect an overflow for 1 but none for
    // 2, so a nonzero status alone does not mean overflow.
    std::uint32_t status = 0;
    std::uint32_t value = 0;
    // Holds the index of each counter asked for, failed reads included.
    std::vector<std::uint32_t> read;
} g_counter;

// No parameter could carry the script in, so the answer comes from the namespace-scope g_counter.
std::int32_t ScriptedCounterRead(std::uint32_t, std::uint32_t counter, std::uint32_t readout[2])
{
    Testing::EvxCallRecord& calls = Testing::CurrentEvxCalls();
    calls.calls.emplace_back("utility_read_counter");
    g_counter.read.push_back(counter);
    // The failure check follows both records, so a failed read still shows in the call log and in
    // the list of counters. It returns before readout is written, as a test of the kept entry
    // relies on.
    if (calls.failing == "utility_read_counter") {
        return calls.code;
    }
    readout[0] = g_counter.status;
    readout[1] = g_counter.value;
    return 0;
}

template <typename Kind>
class DspProfileJobsTest : public DspJobEntryTest<Kind> {
protected:
    // The global outlives each test. Without this reset the list of read counters would grow
    // across tests and the exact check for four reads would fail.
    DspProfileJobsTest() { g_counter = {}; }

    // A target whose counter reads are scripted.
    std::unique_ptr<Exposed<typename Kind::Target>> MakeTarget()
    {
        // Hides the MakeTarget of DspJobEntryTest, so the tests of this fixture get a target with
        // the scripted read and the exposed method.
        return std::make_unique<Exposed<typename Kind::Target>>(&this->dsp.Device(), Kind::kName, calls);
    }

    typename Kind::Calls calls = WithScriptedCounter(Kind::kCalls);

private:
    static typename Kind::Calls WithScriptedCounter(typename Kind::Calls calls)
    {
        // Works on the by-value parameter, so the kind's shared kCalls table keeps its own counter
        // read for other tests.
        calls.utility_read_counter = ScriptedCounterRead;
        return calls;
    }
};

using Kinds = ::testing::Types<Q5JobKind, Q9JobKind>;
// Each TYPED_TEST below runs once per kind, with TypeParam as the kind. Numbers that differ
// between the targets must therefore come from TypeParam and not be written into a test.
TYPED_TEST_SUITE(DspProfileJobsTest, Kinds);

// The common tail: counter, start action on the trigger, both chains bound,
// the job programmed.
const std::vector<std::string> kTail = {"define_counter_event", "define_action", "define_job", "define_job",
                                        "program_job"};

// Takes the head by value and extends that copy. Five head calls and the five of kTail give an
// expected log of ten, with kTail itself unchanged.
std::vector<std::string> Calls(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TYPED_TEST(DspProfileJobsTest, CyclesAtOneLocationCountEveryCycleFromAllOnes)
{
    auto target = this->MakeTarget();
    auto job = NewJob("Profile Cycles");
    AddLocation(job.get(), "Location", 0x100);
    const std::int32_t number = this->Run(*target, job.get());
    EXPECT_EQ(number, kFirstJob);
    // The always-true expression comes after the counter event.
    EXPECT_THAT(this->log.Calls(), ElementsAre("open", "add_job", "define_counter_event", "define_expr",
                                               "define_action", "define_job", "define_job", "program_job"));
    // The job makes a single expression, so operation 1 is the always-true one.
    EXPECT_THAT(this->Operations(), ElementsAre(1));
    EXPECT_THAT(this->Actions(), ElementsAre(TypeParam::kStartCounter0));
    // Ends the test on a wrong number of calls, so that the index below never reaches into an
    // empty list.
    ASSERT_EQ(this->spy.Calls("define_counter_event").size(), 1u);
    // The Q5 record type is used for both kinds, so the fields compared here have to agree between
    // the two.
    const auto counter = this->spy.Calls("define_counter_event")[0].template RecordAt<Q5EvxCounterEvent>(1);
    // Starting from all ones is what makes the count come out as all ones minus the raw value: a
    // counter that has not moved still reads 0xFFFFFFFF and counts 0.
    EXPECT_EQ(static_cast<std::uint32_t>(counter.reload_value), 0xFFFFFFFFu);
    EXPECT_EQ(counter.counter_mode, 0);
    EXPECT_EQ(counter.extended_mode, 0);
    // This entry ties the counter to its job. Later reads find the counter by the job number
    // stored here.
    EXPECT_EQ(target->CounterOwner(0).job, number);
    EXPECT_THAT(this->errors.Reports(), IsEmpty());
}

TYPED_TEST(DspProfileJobsTest, CyclesInARangeStartTheCounterFromTheRange)
{
    auto target = this->MakeTarget();
    auto job = NewJob("Profile Cycles");
    AddLocation(job.get(), "Start Location", 0x100);
    AddLocation(job.get(), "End Location", 0x1FF);
    EXPECT_EQ(this->Run(*target, job.get()), kFirstJob);
    // The counter is defined before its start action goes onto the range.
    EXPECT_THAT(this->log.Calls(),
                ElementsAreArray(Calls({"open", "add_job", "define_buscmp_event", "define_buscmp_event", "define_expr"},
                                       kTail)));
    // Operation 5 joins the two address comparators. The range is itself the trigger, so no
    // always-true expression, operation 1, is added.
    EXPECT_THAT(this->Operations(), ElementsAre(5));
}

using VectorDspProfileJobsTest = DspProfileJobsTest<Q9JobKind>;

TEST_F(VectorDspProfileJobsTest, ContextWithoutRangeCarriesTheStartAction)
{
    auto q9 = MakeTarget();
    auto job = NewJob("Profile Cycles");
    AddBoolean(job.get(), "VMID", true);
    AddInteger(job.get(), "VMID Reference Value", 7);
    EXPECT_EQ(Run(*q9, job.get()), kFirstJob);
    EXPECT_THAT(log.Calls(), ElementsAreArray(Calls({"open", "add_job", "define_appctxt_event"}, kTail)));
    // The context event serves as the trigger by itself, so no expression is defined and no
    // operation is recorded.
    EXPECT_THAT(Operations(), IsEmpty());
    EXPECT_THAT(Actions(), ElementsAre(Q9JobKind::kStartCounter0));
}

TYPED_TEST(DspProfileJobsTest, EventsOfTheCategoryAreCountedInARange)
{
    const int database = CreatePropertyDBByName(TypeParam::kDatabase, 0);
    // A negative number means that the database could not be created. Stopping here shows the
    // kit's own error text instead of a failure further down.
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    auto job = DatabaseJob(database, "Count Event");
    // The two ticked events account for the two define_signal_event calls, which the expected log
    // places before the comparators of the range.
    Tick(FindProperty(job.get(), "L1P miss"));
    Tick(FindProperty(job.get(), "L1D miss"));
    AddLocation(job.get(), "Start Location", 0x100);
    AddLocation(job.get(), "End Location", 0x1FF);
    auto target = this->MakeTarget();
    EXPECT_EQ(this->Run(*target, job.get()), kFirstJob) << ::testing::PrintToString(this->errors.Messages());
    EXPECT_THAT(this->log.Calls(),
                ElementsAreArray(Calls({"open", "add_job", "define_signal_event", "define_signal_event",
                                        "define_buscmp_event", "define_buscmp_event", "define_expr", "define_expr"},
                                       kTail)));
    // The range, then the events ANDed with it.
    EXPECT_THAT(this->Operations(), ElementsAre(5, 5));
}

TYPED_TEST(DspProfileJobsTest, NoEventToCountAddsNoJobAndReportsNothing)
{
    auto target = this->MakeTarget();
    auto job = NewJob("Count Event");
    AddText(job.get(), "Event Category", "");
    // The log ends at "open", so the job is turned down before add_job. That is why -1 comes
    // without a remove_job call.
    EXPECT_EQ(this->Run(*target, job.get()), -1);
    EXPECT_THAT(this->log.Calls(), ElementsAre("open"));
    EXPECT_THAT(this->errors.Reports(), IsEmpty());
}

TYPED_TEST(DspProfileJobsTest, DataAccessesAtOneAddressAreWatchedOnBothBuses)
{
    auto target = this->MakeTarget();
    auto job = NewJob("Data Access Count");
    AddLocation(job.get(), "Location", 0x8000);
    AddText(job.get(), "Memory", "Read");
    EXPECT_EQ(this->Run(*target, job.get()), kFirstJob) << ::testing::PrintToString(this->errors.Messages());
    EXPECT_THAT(this->log.Calls(),
                ElementsAreArray(Calls({"open", "add_job", "define_buscmp_event", "define_buscmp_event", "define_expr"},
                                       kTail)));
    // The call log equals that of a cycle job over a range. Only the operation tells them apart: 4
    // joins the two buses at one address, where the two ends of a range give 5.
    EXPECT_THAT(this->Operations(), ElementsAre(4));
}

// A job that owns a counter: the first cycle-counting job takes counter 0.
template <typename Target>
std::int32_t OwnCounter(Target& target, ErrorRecorder& errors)
{
    auto job = NewJob("Profile Cycles");
    const std::int32_t number = target.AddJob(job.get(), nullptr, false, 0, errors.Callback());
    // Callers depend on this entry, since a count read for a job not named in it answers -1. A
    // fatal assertion cannot be used in a function that returns a value.
    EXPECT_EQ(target.CounterOwner(0).job, number);
    return number;
}

TYPED_TEST(DspProfileJobsTest, CountIsAllOnesMinusTheRawValue)
{
    auto target = this->MakeTarget();
    const std::int32_t owner = OwnCounter(*target, this->errors);
    // A raw value of 0xFFFFFFF0 gives 0xFFFFFFFF - 0xFFFFFFF0 = 15, and a raw 0 gives the largest
    // count, 4294967295. The last two rows differ only in status, which separates the overflow
    // flag from the count.
    const struct {
        std::uint32_t status;
        std::uint32_t raw;
        std::uint64_t count;
        std::uint8_t overflow;
    } cases[] = {
        {0, 0xFFFFFFFF, 0, 0},
        {0, 0, 4294967295u, 0},
        {1, 0xFFFFFFF0, 15, 1},
        {2, 0xFFFFFFF0, 15, 0},
    };
    for (const auto& c : cases) {
        g_counter.status = c.status;
        g_counter.value = c.raw;
        // Neither 99 nor the 9 below is expected by a case, so an output that the call leaves
        // unwritten is noticed.
        std::uint64_t count = 99;
        std::uint8_t overflow = 9;
        EXPECT_EQ(target->_JobGetCounterValue(owner, &count, &overflow, this->errors.Callback()), 0);
        EXPECT_EQ(count, c.count) << c.raw;
        EXPECT_EQ(overflow, c.overflow) << c.status;
        // The owner entry keeps the raw value, not the count derived from it.
        EXPECT_EQ(target->CounterOwner(0).value, c.raw);
    }
    // One read per case, each of counter 0, the one that the owning job took.
    EXPECT_THAT(g_counter.read, ElementsAre(0u, 0u, 0u, 0u));
}

TYPED_TEST(DspProfileJobsTest, CountOfAJobWithoutCounterReadsNothing)
{
    auto target = this->MakeTarget();
    std::uint64_t count = 0;
    std::uint8_t overflow = 0;
    // Unowned counters have owner -1; a negative job still matches none.
    for (const std::int32_t job : {-1, 3}) {
        EXPECT_EQ(target->_JobGetCounterValue(job, &count, &overflow, this->errors.Callback()), -1);
    }
    // Until now no counter had an owner. From here on one does, and owner + 1 must still not match
    // it.
    const std::int32_t owner = OwnCounter(*target, this->errors);
    // Drops the calls made while the owning job was added, so the empty log below speaks for the
    // refused read alone.
    this->log.Clear();
    EXPECT_EQ(target->_JobGetCounterValue(owner + 1, &count, &overflow, this->errors.Callback()), -1);
    // The scripted read logs its name before doing anything else, so an empty log proves that it
    // was not even attempted.
    EXPECT_THAT(this->log.Calls(), IsEmpty());
    EXPECT_THAT(this->errors.Reports(), IsEmpty());
}

TYPED_TEST(DspProfileJobsTest, FailedCountReadIsReportedAndKeepsTheEntry)
{
    auto target = this->MakeTarget();
    const std::int32_t owner = OwnCounter(*target, this->errors);
    // The first read succeeds and leaves 0x1234 and an overflow in the owner entry, values the
    // failed read must not disturb.
    g_counter.status = 1;
    g_counter.value = 0x1234;
    std::uint64_t count = 0;
    std::uint8_t overflow = 0;
    ASSERT_EQ(target->_JobGetCounterValue(owner, &count, &overflow, this->errors.Callback()), 0);
    this->log.Fail("utility_read_counter", 29);
    EXPECT_EQ(target->_JobGetCounterValue(owner, &count, &overflow, this->errors.Callback()), -1);
    ASSERT_EQ(this->errors.Reports().size(), 1u);
    EXPECT_THAT(this->errors.Reports()[0].message, HasSubstr("Read EVX counter value failed: "));
    // The reported code is the driver's code on top of the kind's base, here kErrorBase + 29.
    EXPECT_EQ(this->errors.Reports()[0].code, TypeParam::kErrorBase + 29);
    EXPECT_EQ(target->CounterOwner(0).value, 0x1234u);
    EXPECT_TRUE(target->CounterOwner(0).overflow);
}

TYPED_TEST(DspProfileJobsTest, JobRefreshWritesTheCountAndOverflowIntoTheTree)
{
    auto target = this->MakeTarget();
    const std::int32_t owner = OwnCounter(*target, this->errors);
    // A newly built tree, not the one the job was added from: the refresh finds the counter by job
    // number and writes into whichever tree it is given.
    auto tree = NewJob("Profile Cycles");
    AddInteger(tree.get(), "Current Count", 0);
    AddText(tree.get(), "Overflow", "");
    const struct {
        std::uint32_t status;
        std::uint64_t count;
        const char* overflow;
    } cases[] = {{1, 5, "overflowed"}, {0, 5, "no overflow"}};
    // The overflowed case runs first, so the second one shows that the old text is replaced when
    // the overflow is gone.
    for (const auto& c : cases) {
        g_counter.status = c.status;
        // Counts as 0xFFFFFFFF - 0xFFFFFFFA = 5 in both cases. Only the status changes the
        // overflow text.
        g_counter.value = 0xFFFFFFFA;
        target->UpdateJobCounter(owner, tree.get(), this->errors.Callback());
        EXPECT_EQ(static_cast<std::uint64_t>(target->PropertyGetInteger(tree.get(), "Current Count")), c.count);
        EXPECT_STREQ(target->PropertyGetString(tree.get(), "Overflow"), c.overflow);
    }
}

// Every failure after the job was added gives the job back to the driver.
TYPED_TEST(DspProfileJobsTest, FailedJobIsRemovedFromTheDriver)
{
    // Adds nothing, since a cycle job without a location can be built as it is. It fills the build
    // column so that the loop can call it for each row.
    const std::function<void(IProperty*)> cycles = [](IProperty*) {};
    const std::function<void(IProperty*)> dataAccess = [](IProperty* job) {
        AddLocation(job, "Location", 0x8000);
    };
    const struct {
        const char* kind;
        std::function<void(IProperty*)> build;
        const char* failing;
        const char* report;
    } cases[] = {
        {"Profile Cycles", cycles, "define_counter_event", "Define counter failed: "},
        {"Profile Cycles", cycles, "define_expr", "Define ALWAYS TRUE expression failed: "},
        {"Profile Cycles", cycles, "define_action", "Define start counter action failed: "},
        {"Profile Cycles", cycles, "define_job", "Define job failed: "},
        {"Data Access Count", dataAccess, "define_buscmp_event", "Define DA0 bus failed: "},
        {"Data Access Count", dataAccess, "program_job", "Program job failed: "},
    };
    for (const auto& c : cases) {
        // Each row expects kFirstJob as the removed job, which calls for a new target whose job
        // numbers start over.
        auto target = this->MakeTarget();
        auto job = NewJob(c.kind);
        c.build(job.get());
        this->Forget();
        this->log.Fail(c.failing, 17);
        EXPECT_EQ(this->Run(*target, job.get()), -1) << c.failing;
        EXPECT_THAT(this->RemovedJobs(), ElementsAre(kFirstJob)) << c.failing;
        ASSERT_EQ(this->errors.Reports().size(), 1u) << c.failing;
        EXPECT_THAT(this->errors.Reports()[0].message, HasSubstr(c.report));
    }
    // Without a job number there is nothing to remove.
    auto target = this->MakeTarget();
    auto job = NewJob("Profile Cycles");
    this->Forget();
    // The driver hands out no number here, unlike in the rows above, where add_job succeeds before
    // the chosen call fails.
    this->log.Fail("add_job", 17);
    EXPECT_EQ(this->Run(*target, job.get()), -1);
    EXPECT_THAT(this->RemovedJobs(), IsEmpty());
}

TYPED_TEST(DspProfileJobsTest, ExceptionRemovesTheJobWithoutReport)
{
    // Both sorts of exception that the spy can throw must end alike: -1 and a removed job, but no
    // report, where a driver error code does give one.
    for (const bool runtimeError : {true, false}) {
        auto target = this->MakeTarget();
        auto job = NewJob("Profile Cycles");
        this->Forget();
        // The counter is defined after add_job, so the driver already holds a job when the
        // exception comes.
        this->spy.ThrowAt("define_counter_event", 1, runtimeError);
        EXPECT_EQ(this->Run(*target, job.get()), -1);
        EXPECT_THAT(this->RemovedJobs(), ElementsAre(kFirstJob));
        EXPECT_THAT(this->errors.Reports(), IsEmpty());
    }
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
