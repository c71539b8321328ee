/*
 * Exercises the job manager's own surface: reference counting, the tables from job name to kind,
 * the property readers and searches, and the calls that need a job driver. The fixture's manager
 * has no driver, which is what lets the tests show which calls stop for want of one, what they
 * report, and which fail earlier for another reason. The last test builds a second manager around
 * a recording driver and compares the sequence of recorded calls. Most tests are tables of inputs
 * and expected answers, walked by one loop.
 */
#include "job_manager_interface.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_driver.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "job_base.h"
#include "job_manager_internal.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;

// Makes the root of a job tree in most tests here: the text value is the job's name, from which
// the manager derives the kind.
Held<IProperty> NewText(const char* name, const char* value)
{
    return AdoptProperty(StringProperty::Construct(NameAndDescription(name, ""), value));
}

class JobManagerInterfaceTest : public KitTest {
protected:
    // Built without a driver on purpose. A test that needs one makes its own manager, as the last
    // test does.
    JobManagerInterface manager_{"Core 0"};
    ErrorRecorder errors_;
};

TEST_F(JobManagerInterfaceTest, ReferencesOnlyCountAndNeverEndTheJobManager)
{
    // The count runs through the test as 1, 2, 3, then down 2, 1, 0, 0 and up to 1 again, so the
    // order of the statements matters.
    EXPECT_EQ(manager_.AddRef(), 2u) << "the count starts at 1";
    // A successful query adds a reference, which takes the count from 2 to 3. The failed queries
    // below answer null and leave it alone.
    EXPECT_EQ(manager_.QueryInterface(ReferenceCounting::ClassID_IJobManagerIF),
              static_cast<IJobManagerIF*>(&manager_));
    EXPECT_EQ(References(&manager_), 3u);
    EXPECT_EQ(manager_.QueryInterface(ReferenceCounting::ClassID_IStringProperty), nullptr);
    EXPECT_EQ(manager_.QueryInterface(static_cast<ReferenceCounting::_ClassID>(6)), nullptr);
    EXPECT_EQ(References(&manager_), 3u);

    EXPECT_EQ(manager_.Release(), 2u);
    EXPECT_EQ(manager_.Release(), 1u);
    EXPECT_EQ(manager_.Release(), 0u);
    EXPECT_EQ(manager_.Release(), 0u) << "the count stops at 0";
    // The manager is a member of the fixture, not a heap object. Were the last Release to delete
    // it, this call and the fixture's destructor would work on a dead object.
    EXPECT_EQ(manager_.GetJobKind("Trace"), kTraceJob) << "the object stays usable";
    EXPECT_EQ(manager_.AddRef(), 1u);
}

TEST_F(JobManagerInterfaceTest, JobKindTablesOfTheJobManagerAndTheJobBase)
{
    // The job base has a table of its own, which overlaps the manager's without matching it.
    EvxTrace::JobBase_t jobBase("Core 0");
    // Neither table contains the other: "Halt CPU" is 1 for the manager and 0 for the job base,
    // "Trace DWT Event" is 0 for the manager and 15 for the job base. Several names may share a
    // kind, and 0 means the name is unknown. The last rows show that case and a trailing space
    // count, so names have to match exactly.
    const struct {
        const char* name;
        std::int32_t managerKind;
        std::int32_t jobBaseKind;
    } cases[] = {
        {"Breakpoint", 1, 1},
        {"Halt CPU", 1, 0},
        {"Chained Breakpoint", 2, 2},
        {"Watchpoint", 3, 3},
        {"Watch Point", 3, 0},
        {"DWT Data Variable Trace", 3, 3},
        {"Trace", 4, 4},
        {"Count Event", 5, 5},
        {"Data Access Count", 6, 6},
        {"Combined Actions", 7, 0},
        {"Data Action Point", 8, 0},
        {"Watchdog Timer", 9, 9},
        {"Profile Cycles", 10, 10},
        {"Cross Trigger", 11, 11},
        {"Cross Trigger(XTRIG)", 11, 0},
        {"Set XEGEVT/External(8)", 12, 0},
        {"Context Breakpoint", 13, 13},
        {"Macroblock Breakpoint", 14, 0},
        {"Trace DWT Event", 0, 15},
        {"L3 Profile Counters", 16, 16},
        {"Q8X TALLYSET Counters", 16, 16},
        {"breakpoint", 0, 0},
        {"Breakpoint ", 0, 0},
        {"", 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(manager_.GetJobKind(row.name), row.managerKind);
        EXPECT_EQ(jobBase.GetJobKind(row.name), row.jobBaseKind);
        Held<IProperty> root = NewText("Type", row.name);
        // The free function reads the name from the root's value and must follow the manager's
        // table. "Trace DWT Event" would give 15 if it used the job base's.
        EXPECT_EQ(EvxTrace::GetTreeJobKind(root.get()), row.managerKind) << "the tree's kind is the manager's";
    }
    // A null name is answered like an unknown one, and so is a null tree.
    EXPECT_EQ(manager_.GetJobKind(nullptr), 0);
    EXPECT_EQ(jobBase.GetJobKind(nullptr), 0);
    EXPECT_EQ(EvxTrace::GetTreeJobKind(nullptr), 0);
}

TEST_F(JobManagerInterfaceTest, ReadersAnswerEmptyForAbsentPropertiesAndOtherKinds)
{
    Held<IProperty> root = NewText("Type", "Count Event");
    AddText(root.get(), "Text", "abc");
    AddChild(root.get(), BooleanProperty::Construct(NameAndDescription("Flag", ""), true));
    AddInteger(root.get(), "Number", 42);
    AddInteger(root.get(), "Current Count", 5);
    AddText(root.get(), "Overflow", "no overflow");
    AddText(root.get(), "Trace Type", "Event");
    // Has none of the optional properties, so it shows what the readers and writers do when their
    // target is absent.
    Held<IProperty> bare = NewText("Type", "Breakpoint");
    // Carries the name that is searched for, so a refusal below is due to its type and not to its
    // name.
    ForeignProperty foreign("Text");

    EXPECT_STREQ(Unchanged([&] { return manager_.PropertyGetString(root.get(), "Text"); }), "abc");
    // The name exists but holds an integer. The reader does not convert it to "42"; a property of
    // the wrong kind counts as absent.
    EXPECT_STREQ(Unchanged([&] { return manager_.PropertyGetString(root.get(), "Number"); }), "");
    EXPECT_STREQ(manager_.PropertyGetString(root.get(), "Missing"), "") << "never null";
    EXPECT_TRUE(Unchanged([&] { return manager_.PropertyGetBoolean(root.get(), "Flag"); }));
    EXPECT_FALSE(Unchanged([&] { return manager_.PropertyGetBoolean(root.get(), "Text"); }));
    EXPECT_FALSE(manager_.PropertyGetBoolean(root.get(), "Missing"));
    EXPECT_EQ(Unchanged([&] { return manager_.PropertyGetInteger(root.get(), "Number"); }), 42u);
    EXPECT_EQ(Unchanged([&] { return manager_.PropertyGetInteger(root.get(), "Flag"); }), 0u);
    EXPECT_EQ(manager_.PropertyGetInteger(nullptr, "Number"), 0u);
    // Tells 0 from -1: the property is found and has id 0, while -1 stands for no usable property.
    EXPECT_EQ(manager_.PropertyGetId(root.get(), "Text"), 0) << "a property made without a database";
    EXPECT_EQ(manager_.PropertyGetId(root.get(), "Missing"), -1);
    EXPECT_EQ(manager_.PropertyGetId(&foreign, "Text"), -1) << "not a property of the kit";

    EXPECT_STREQ(EvxTrace::GetPropertyText(root.get()), "Count Event");
    EXPECT_STREQ(EvxTrace::GetPropertyText(manager_.PropertyFind(root.get(), "Number")), "");
    EXPECT_STREQ(EvxTrace::GetPropertyText(nullptr), "");
    EXPECT_STREQ(EvxTrace::GetTraceType(root.get()), "Event");
    EXPECT_STREQ(EvxTrace::GetTraceType(bare.get()), "");

    EXPECT_EQ(Unchanged([&] { return EvxTrace::GetCurrentCount(root.get()); }), 5u);
    EXPECT_EQ(EvxTrace::GetCurrentCount(bare.get()), 0u);
    // The manager's setter and the free function below write the same property, so either one's
    // value is seen by the common reader.
    manager_.PropertySetCurrentCount(root.get(), 9);
    EXPECT_EQ(EvxTrace::GetCurrentCount(root.get()), 9u);
    EvxTrace::SetCurrentCount(root.get(), 10);
    EXPECT_EQ(EvxTrace::GetCurrentCount(root.get()), 10u);
    manager_.PropertySetCurrentCount(bare.get(), 9);
    EXPECT_EQ(bare->GetNumSubProperties(), 0u) << "nothing is added";

    const struct {
        // The indicator is signed and is not a plain flag: 1, 2 and -1 count as an overflow, 0 and
        // 7 do not. The two negative answers come last, so they also prove that the text is set
        // back after an overflow.
        int indicator;
        const char* overflow;
    } overflows[] = {{1, "overflowed"}, {2, "overflowed"}, {-1, "overflowed"}, {0, "no overflow"}, {7, "no overflow"}};
    for (const auto& row : overflows) {
        EvxTrace::SetOverflowText(root.get(), row.indicator);
        EXPECT_STREQ(manager_.PropertyGetString(root.get(), "Overflow"), row.overflow) << row.indicator;
    }
    // Has no "Overflow" property to write to. The call must simply return.
    EvxTrace::SetOverflowText(bare.get(), 1);
}

TEST_F(JobManagerInterfaceTest, SearchesArePreOrderAndANodeMayMatchItself)
{
    // The name "X" is used three times, with a different type each time: on the root, on an
    // integer nested below "A", and on a boolean after "A". That makes both the order of the
    // search and its type filter visible.
    Held<IProperty> root = AdoptProperty(Property::Construct(NameAndDescription("X", "")));
    IProperty* first = AddChild(root.get(), Property::Construct(NameAndDescription("A", "")));
    IProperty* nestedInteger = AddInteger(first, "X", 1);
    // Wide and narrow locations are separate classes, yet the one kind kLocationProperty has to
    // find both.
    IProperty* wide = AddChild(first, LocationProperty2::Construct(NameAndDescription("Where", ""), 1));
    IProperty* laterBoolean = AddChild(root.get(), BooleanProperty::Construct(NameAndDescription("X", ""), true));
    IProperty* narrow = AddChild(root.get(), LocationProperty::Construct(NameAndDescription("Near", ""), 2));

    using Kind = JobManagerInterface::PropertyKind;
    // The typed search passes over nodes whose name fits but whose type does not. For the boolean
    // "X" it skips the root and the nested integer; for a string it runs out of nodes and answers
    // null. Kind 9 finds nothing, although the name exists.
    const struct {
        const char* name;
        int kind;
        IProperty* found;
    } typed[] = {
        {"X", Kind::kIntegerProperty, nestedInteger}, {"X", Kind::kBooleanProperty, laterBoolean},
        {"X", Kind::kStringProperty, nullptr},        {"Where", Kind::kLocationProperty, wide},
        {"Near", Kind::kLocationProperty, narrow},    {"Near", Kind::kIntegerProperty, nullptr},
        {"X", 9, nullptr},
    };
    for (const auto& row : typed) {
        EXPECT_EQ(Unchanged([&] { return manager_.FindTypedProperty(root.get(), row.name, row.kind); }), row.found)
            << row.name << " of kind " << row.kind;
    }
    // Without a type filter the start node is tested first, so a search for a child with its
    // parent's name has to start lower down, as the next line does from "A".
    EXPECT_EQ(Unchanged([&] { return manager_.PropertyFind(root.get(), "X"); }), root.get()) << "the node itself";
    EXPECT_EQ(manager_.PropertyFind(first, "X"), nestedInteger);
    EXPECT_EQ(manager_.PropertyFind(nullptr, "X"), nullptr);

    // By id, in a trace job whose four event bits each hold the group "L1D"
    // (id -1).
    Held<IProperty> trace = DatabaseJob(TestDatabase(), "Trace");
    // Found by name first, so that the searches by id can be compared with known nodes.
    IProperty* bit1 = manager_.PropertyFind(trace.get(), "Event 1");
    IProperty* bit2 = manager_.PropertyFind(trace.get(), "Event 2");
    ASSERT_NE(bit2, nullptr);
    // The parameter is unsigned, so id -1 is passed as 0xFFFFFFFF. Four groups share that id, and
    // the one below "Event 1" comes first in pre-order.
    EXPECT_EQ(Unchanged([&] { return manager_.PropertyFindById(trace.get(), 0xFFFFFFFF); }),
              manager_.PropertyFind(bit1, "L1D"));
    // The start node can match by id too, just as it can by name.
    EXPECT_EQ(manager_.PropertyFindById(bit2, 0x01040012), bit2);
    EXPECT_EQ(manager_.PropertyFindById(trace.get(), 0x01040012), bit2);
    EXPECT_EQ(manager_.PropertyFindById(trace.get(), 0x7777), nullptr);
    EXPECT_EQ(Unchanged([&] { return manager_.PropertyFindByNameAndId(trace.get(), "Event 2", 0x01040012); }), bit2);
    // Name and id must both fit: the name exists here, but with another id.
    EXPECT_EQ(manager_.PropertyFindByNameAndId(trace.get(), "Event 2", 0x01040011), nullptr);
    // A null name is not a wildcard; it finds nothing.
    EXPECT_EQ(manager_.PropertyFindByNameAndId(trace.get(), nullptr, 0x01040011), nullptr);
    ForeignProperty foreign("Event 2");
    EXPECT_EQ(manager_.PropertyFindById(&foreign, 0), nullptr) << "not a property of the kit";
    EXPECT_EQ(manager_.PropertyFindById(nullptr, 0), nullptr);
}

TEST_F(JobManagerInterfaceTest, LocationsReadTheWideAddressElseTheNarrowOne)
{
    Held<IProperty> root = NewText("Type", "Breakpoint");
    IProperty* wide = AddChild(root.get(), LocationProperty2::Construct(NameAndDescription("Wide", ""), 0));
    // Needs more than 32 bits, so a read through the narrow interface could not return it whole.
    Held<ILocationProperty2>(CastILocation2(wide))->SetValue(0x123456789ULL, 3);
    IProperty* narrow = AddChild(root.get(), LocationProperty::Construct(NameAndDescription("Narrow", ""), 0));
    Held<ILocationProperty>(CastILocation(narrow))->SetValue(0x80001000u, 2);
    // Looks like an address but is a string property. It is not parsed, so the answer is 0 and not
    // 0x10.
    AddText(root.get(), "Text", "0x10");

    const struct {
        const char* name;
        std::uint64_t address;
        unsigned page;
    } cases[] = {
        {"Wide", 0x123456789ULL, 3},
        {"Narrow", 0x80001000ULL, 2},
        {"Text", 0, 99},
        {"Missing", 0, 99},
    };
    for (const auto& row : cases) {
        // A marker value: for "Text" and "Missing" the page must still be 99, because the output
        // is written only when a location is found. Callers therefore have to initialise it
        // themselves.
        unsigned page = 99;
        EXPECT_EQ(Unchanged([&] { return manager_.PropertyGetLocation(root.get(), row.name, &page); }), row.address)
            << row.name;
        EXPECT_EQ(page, row.page) << row.name;
    }
    // The page is optional; a null pointer leaves out that output and the address is unaffected.
    EXPECT_EQ(manager_.PropertyGetLocation(root.get(), "Wide", nullptr), 0x123456789ULL);
}

TEST_F(JobManagerInterfaceTest, WithoutAJobDriverTheDriverPathsReportIt)
{
    Held<IProperty> root = NewText("Type", "Breakpoint");
    // The value 5 is checked after each call below, to show that a failed call leaves the counter
    // in the tree as it was.
    AddInteger(root.get(), "Current Count", 5);
    const std::string missing = kDriverNotInitialized;

    const struct {
        const char* call;
        // A plain function pointer is enough because the lambdas capture nothing. They share one
        // signature, so calls that take no root or no disabled item ignore those arguments.
        std::int32_t (*run)(JobManagerInterface&, IProperty*, DisabledItem**, JobErrorCallback*);
    } cases[] = {
        {"AddJob", [](JobManagerInterface& m, IProperty* r, DisabledItem** d,
                      JobErrorCallback* c) { return m.AddJob(r, d, false, -1, c); }},
        {"RemoveJob",
         [](JobManagerInterface& m, IProperty*, DisabledItem**, JobErrorCallback* c) {
             m.RemoveJob(0, false, c);
             // The call has no result of its own, so the lambda supplies the -1 the loop expects;
             // for this row the report is the real check. UpdateJobCounter is handled the same
             // way.
             return -1;
         }},
        {"GetWhatJobCausedHalt", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                                    JobErrorCallback* c) { return m.GetWhatJobCausedHalt(0, r, c); }},
        {"IsPreciseBP", [](JobManagerInterface& m, IProperty*, DisabledItem**,
                           JobErrorCallback* c) { return m.IsPreciseBP(0, c) ? 1 : -1; }},
        {"HasPreciseBP", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                            JobErrorCallback* c) { return m.HasPreciseBP(r, c) ? 1 : -1; }},
        {"UpdateJobCounter",
         [](JobManagerInterface& m, IProperty* r, DisabledItem**, JobErrorCallback* c) {
             m.UpdateJobCounter(0, r, c);
             return -1;
         }},
        {"AddWatchpointJob", [](JobManagerInterface& m, IProperty* r, DisabledItem** d,
                                JobErrorCallback* c) { return m.AddWatchpointJob(r, d, c); }},
        {"AddBreakpointJob", [](JobManagerInterface& m, IProperty* r, DisabledItem** d,
                                JobErrorCallback* c) { return m.AddBreakpointJob(r, d, c); }},
        {"AddChainedBreakpointJob", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                                       JobErrorCallback* c) { return m.AddChainedBreakpointJob(r, c); }},
        {"AddCountEventJob", [](JobManagerInterface& m, IProperty* r, DisabledItem** d,
                                JobErrorCallback* c) { return m.AddCountEventJob(r, d, c); }},
        {"AddCombinedActionsJob", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                                     JobErrorCallback* c) { return m.AddCombinedActionsJob(r, c); }},
        {"AddDataAccessCountJob", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                                     JobErrorCallback* c) { return m.AddDataAccessCountJob(r, c); }},
        {"AddWatchdogTimerJob", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                                   JobErrorCallback* c) { return m.AddWatchdogTimerJob(r, c); }},
        {"AddProfileCyclesJob", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                                   JobErrorCallback* c) { return m.AddProfileCyclesJob(r, c); }},
        {"DoTraceOn", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                         JobErrorCallback* c) { return m.DoTraceOn(r, c); }},
        {"DoTraceByTrigger", [](JobManagerInterface& m, IProperty* r, DisabledItem** d,
                                JobErrorCallback* c) { return m.DoTraceByTrigger(r, 3, d, c); }},
        {"DoTraceInRange", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                              JobErrorCallback* c) { return m.DoTraceInRange(r, c); }},
        {"DoNotTraceInRange", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                                 JobErrorCallback* c) { return m.DoNotTraceInRange(r, c); }},
        {"DoTraceVariable", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                               JobErrorCallback* c) { return m.DoTraceVariable(r, c); }},
        {"AddCrossTriggerDriverJob", [](JobManagerInterface& m, IProperty*, DisabledItem**,
                                        JobErrorCallback* c) { return m.AddCrossTriggerDriverJob(c); }},
        {"SetExternalEvents", [](JobManagerInterface& m, IProperty* r, DisabledItem**,
                                 JobErrorCallback* c) { return m.SetExternalEvents(r, c); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.call);
        errors_.Clear();
        DisabledItem* item = nullptr;
        // AddProfileCyclesJob is among the calls that report the missing driver here, whereas with
        // a driver it returns -1 without a report. Its driver check therefore comes first.
        EXPECT_EQ(Unchanged([&] { return row.run(manager_, root.get(), &item, errors_.Callback()); }), -1);
        // Fatal because the next lines read the first report. Exactly one is expected, so a
        // builder that calls another must not report the missing driver twice.
        ASSERT_EQ(errors_.Reports().size(), 1u);
        EXPECT_EQ(errors_.Reports()[0].message, missing);
        EXPECT_EQ(errors_.Reports()[0].code, 0);
        EXPECT_FALSE(errors_.Reports()[0].flag);
        EXPECT_EQ(EvxTrace::GetCurrentCount(root.get()), 5u) << "no counter is read";
        EXPECT_EQ(item, nullptr);
        // Run again without a callback: the report is dropped, and the call must still come back.
        row.run(manager_, root.get(), &item, nullptr);
    }
}

TEST_F(JobManagerInterfaceTest, AddJobReportsBadRootsAndIgnoresKindsItDoesNotDispatch)
{
    // Has the right name but is a plain property without a text value, so the cast to a string
    // property fails.
    Held<IProperty> plain = AdoptProperty(Property::Construct(NameAndDescription("Type", "")));
    // No driver is present in either row, yet the messages differ. The failed cast is reported in
    // place of the missing driver, so it is detected first, while a null root gets the driver
    // message.
    const struct {
        IProperty* root;
        std::vector<std::string> messages;
    } cases[] = {
        {nullptr, {kDriverNotInitialized}},
        {plain.get(), {"Internal error: null property after cast"}},
    };
    for (const auto& row : cases) {
        errors_.Clear();
        // Merely a non-null marker that is never dereferenced. It proves that AddJob writes null
        // to the output even when it fails at once; a caller's old pointer does not survive the
        // call.
        auto* item = reinterpret_cast<DisabledItem*>(&errors_);
        EXPECT_EQ(manager_.AddJob(row.root, &item, false, -1, errors_.Callback()), -1);
        EXPECT_EQ(errors_.Messages(), row.messages);
        EXPECT_EQ(item, nullptr) << "the disabled-item output is cleared first";
    }

    // Kinds that reach no driver path and make no job: a cross-trigger job
    // without its trigger property, and names without a builder.
    for (const char* kind : {"Cross Trigger", "Data Action Point", "No Such Job"}) {
        errors_.Clear();
        Held<IProperty> root = NewText("Type", kind);
        // The manager has no driver, but the missing driver is not reported: these kinds give up
        // with -1 before they get that far. The disabled-item output may be null.
        EXPECT_EQ(Unchanged([&] { return manager_.AddJob(root.get(), nullptr, true, -1, errors_.Callback()); }), -1)
            << kind;
        EXPECT_TRUE(errors_.Reports().empty()) << kind;
    }
    Held<IProperty> crossTrigger = NewText("Type", "Cross Trigger");
    // Called directly, the builder is as quiet as through AddJob, for a root without the trigger
    // property and for a null root alike.
    EXPECT_EQ(manager_.AddCrossTriggerJob(crossTrigger.get(), errors_.Callback()), -1);
    EXPECT_EQ(manager_.AddCrossTriggerJob(nullptr, errors_.Callback()), -1);
    EXPECT_TRUE(errors_.Reports().empty());
}

TEST_F(JobManagerInterfaceTest, WithAJobDriverTheDriverPathsReachIt)
{
    RecordingJobDriver driver;
    // The counter reads 77 with overflow indicator 1, which should end up in the tree as the count
    // 77 and the text "overflowed".
    driver.SetCounter(77, 1);
    // Differs from the job id 2 asked about below, so the result 3 can only come from the driver's
    // answer.
    driver.SetHaltingJob(3);
    driver.SetPreciseAnswers(true, true);
    JobManagerWithDriver manager(&driver);
    Held<IProperty> root = NewText("Type", "Count Event");
    AddInteger(root.get(), "Current Count", 5);
    AddText(root.get(), "Overflow", "no overflow");
    Held<IProperty> skipping = NewText("Type", "Breakpoint");
    // Gives this root a skip count, which the driver should be told about when it is asked for a
    // precise breakpoint.
    AddInteger(skipping.get(), "Skip Count", 2);

    manager.RemoveJob(4, false, errors_.Callback());
    // Job id -1 is answered by the manager itself; the driver is not asked, as with IsPreciseBP
    // below.
    EXPECT_EQ(manager.GetWhatJobCausedHalt(-1, root.get(), errors_.Callback()), -1);
    EXPECT_EQ(manager.GetWhatJobCausedHalt(2, root.get(), errors_.Callback()), 3);
    // Looking up the halting job also refreshes the tree: the old count 5 is replaced, and so is
    // the overflow text.
    EXPECT_EQ(EvxTrace::GetCurrentCount(root.get()), 77u);
    EXPECT_STREQ(manager.PropertyGetString(root.get(), "Overflow"), "overflowed");
    EXPECT_FALSE(manager.IsPreciseBP(-1, errors_.Callback()));
    EXPECT_TRUE(manager.IsPreciseBP(6, errors_.Callback()));
    EXPECT_TRUE(manager.HasPreciseBP(skipping.get(), errors_.Callback()));
    // A null root is accepted here and passed on as having no skip count, unlike in
    // GetWhatJobCausedHalt at the end of the test.
    EXPECT_TRUE(manager.HasPreciseBP(nullptr, errors_.Callback()));
    const struct {
        const char* operation;
        std::int32_t jobId;
        bool skipCountSet;
    } expected[] = {{"RemoveJob", 4, false},   {"GetWhatJobCausedHalt", -1, false}, {"ReadCounter", 2, false},
                    {"IsPreciseBP", 6, false}, {"HasPreciseBP", -1, true},          {"HasPreciseBP", -1, false}};
    // Fatal, since the loop indexes both lists up to the expected length.
    ASSERT_EQ(driver.Calls().size(), std::size(expected));
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        const RecordingJobDriver::Call& call = driver.Calls()[index];
        EXPECT_EQ(call.operation, expected[index].operation) << index;
        EXPECT_EQ(call.jobId, expected[index].jobId) << index;
        EXPECT_EQ(call.skipCountSet, expected[index].skipCountSet) << index;
    }
    EXPECT_TRUE(errors_.Reports().empty());

    // The driver can name the halting job, but there is no tree to put the counter into, so the
    // result is -1 and not 3. This comes after the check for an empty record because it adds the
    // test's only report.
    EXPECT_EQ(manager.GetWhatJobCausedHalt(2, nullptr, errors_.Callback()), -1);
    EXPECT_EQ(errors_.Messages(), std::vector<std::string>{"Internal error: null property pointer"});
}

}  // namespace
