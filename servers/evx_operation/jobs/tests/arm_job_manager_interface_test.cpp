// The Arm form of the job manager interface: its event counting (the counted
// event, the system event lumen counts on its own, the counting range, the
// actions and count value, its failures), the trace events it configures,
// its location, access-mode, security and context readers as the breakpoint
// and data-count kinds use them, and the counter's write-back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "evx_arm_job_manager_interface.h"
#include "job_kinds_fixture.h"

namespace {

using namespace EvxJobsTesting;
using Qx::Kel::Lumen::JobDescriptor;
using Qx::Kel::Lumen::RangePoint;
using TargetOperations::ARMJobManagerInterface;
using TargetOperations::kJobManagerFailureText;
using TargetOperations::kNoJobManagerText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Codes = std::vector<std::uint32_t>;
using Build = std::function<void(IProperty* root)>;

class ArmJobManagerInterface : public JobKindTest {
protected:
    void SetUp() override
    {
        JobKindTest::SetUp();
        arm_ = MakeInterface<ARMJobManagerInterface>();
        armDatabase_ = OpenDatabase(kArmJobsDatabase);
        // Cleared last, so that a test comparing the entire call log sees its own calls and none
        // from the set-up.
        LumenTest_ClearCallLog();
    }

    void TearDown() override
    {
        // The interface is released first, while what the base fixture set up is still standing.
        arm_ = nullptr;
        JobKindTest::TearDown();
    }

    // A copy of the Arm database's setting below the parent, with the choice
    // when one is given.
    IProperty* AddArm(IProperty* parent, const char* name, const char* choice = nullptr)
    {
        IProperty* setting = AddFromDatabase(armDatabase_, parent, name);
        // Without a choice the copy keeps the value it has in the database, which is how a bare
        // "Event (Low 16 Bit)" comes to count event 0x03.
        if (choice != nullptr) {
            SetText(setting, choice);
        }
        return setting;
    }

    // Ticks the setting's "Async Mode".
    static void Async(IProperty* setting) { Tick(EvxTrace::FindProperty(setting, "Async Mode")); }

    // A count event made by CreateJob; the job lumen made.
    LumenTesting::SubmittedJob CountEvent(const Build& build)
    {
        Held<IProperty> root = NewJob("Count Event");
        build(root.get());
        DisabledItem* item = nullptr;
        const char* error = nullptr;
        const int before = LumenTest_JobCount();
        // Tests call this in a loop, so the job number rises from row to row and only its lower
        // bound is checked here.
        EXPECT_GE(
            EvxPropertyKitTesting::Unchanged([&] { return arm_->CreateJob(root.get(), &item, &error, false, -1); }), 1);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(item, nullptr) << "the Arm form hands out no item";
        EXPECT_EQ(LumenTest_JobCount(), before + 1);
        // Recorded jobs are indexed from 0, so the count taken before the call is the index of the
        // new job.
        return LumenTesting::Job(before);
    }

    Held<ARMJobManagerInterface> arm_;
    int armDatabase_ = -1;
};

TEST_F(ArmJobManagerInterface, TheCountedEventAndItsCounterWidth)
{
    // Each event is a 16-bit code with the asynchronous flag in bit 15, and in 16-bit mode the
    // high half is shifted up by 16. In the first row 0x03 becomes 0x8003 and 0x17 becomes 0x8017,
    // together 0x80178003.
    const struct {
        const char* what;
        Build build;
        std::uint32_t event;
        std::uint32_t counterWidth;
    } rows[] = {
        {"both halves of a 16-bit count, asynchronous",
         [&](IProperty* root) {
             AddText(root, "Counter Mode", "16 Bit");
             Async(AddArm(root, "Event (Low 16 Bit)"));
             Async(AddArm(root, "Event (High 16 Bit)"));
         },
         0x17u << 16 | 0x03u | 0x80008000u, 16},
        {"the low half alone",
         [&](IProperty* root) {
             AddText(root, "Counter Mode", "16 Bit");
             AddArm(root, "Event (Low 16 Bit)");
             // This setting is present but must be ignored: in 16-bit mode only the two halves are
             // read, and a missing high half leaves the upper 16 bits at 0.
             AddArm(root, "Event to Count");
         },
         0x03, 16},
        {"a 32-bit event, asynchronous, before the system event",
         [&](IProperty* root) {
             // "Event to Count" wins over the system event that is also there; 0x08 with the
             // asynchronous flag gives 0x8008.
             Async(AddArm(root, "Event to Count", "Instructions"));
             AddArm(root, "System Event");
         },
         0x08u | 0x8000u, 32},
        {"another system event than lumen's own",
         [&](IProperty* root) { AddArm(root, "System Event", "Tagged trace event"); }, 0x70002774, 32},
        {"an event that is no text", [](IProperty* root) { AddInteger(root, "Event to Count", 0x11); }, 0, 32},
        {"no event", [](IProperty*) {}, 0, 32},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const LumenTesting::SubmittedJob job = CountEvent(row.build);
        EXPECT_EQ(job.operation, "CountEvent");
        EXPECT_EQ(job.jobName, "Event Profile");
        EXPECT_EQ(job.group, "EVX");
        EXPECT_EQ(job.jobType, 0);
        // The list has exactly one entry in every row: without a usable event the job is still
        // sent, with event 0.
        EXPECT_THAT(job.descriptor.events, ElementsAre(row.event));
        EXPECT_EQ(job.descriptor.counterWidth, row.counterWidth);
    }
}

// This one system event goes to CountSingleEvent, which takes no descriptor. The reset, range and
// action settings below would each leave a mark on an ordinary count, so their absence shows that
// the short path was taken.
TEST_F(ArmJobManagerInterface, LumensOwnSystemEventIsCountedAloneAndNothingElseIsRead)
{
    Held<IProperty> root = NewJob("Count Event");
    AddArm(root.get(), "System Event", "Trace event");
    AddText(root.get(), "Reset Option", "Manual");
    AddText(root.get(), "Count in Range", "Yes");
    AddText(root.get(), "Action", "Halt CPU");
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    // The alternate flag turns into job type 6 and the last argument into the requested job 3; the
    // answer 1 is the number of the first job.
    EXPECT_EQ(arm_->CreateJob(root.get(), &item, &error, true, 3), 1);
    EXPECT_EQ(error, nullptr);
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("CountSingleEvent(Event Profile, 32, 1)"));
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.jobType, 6);
    EXPECT_EQ(job.requestedJob, 3);
    // Without a descriptor there is no place where the action or the range could have been passed
    // on.
    EXPECT_FALSE(job.hasDescriptor);
}

TEST_F(ArmJobManagerInterface, TheCountingRange)
{
    // Builds one end of the range with a "Location" below it. That address counts only when the
    // text is "Location" too: "DBGRNG1" with 0x400 gives event 203 and address 0, "Location" with
    // 0x400 gives no event and address 0x400.
    const auto bound = [](IProperty* range, const char* name, const char* text, std::uint64_t location) {
        AddLocation(AddText(range, name, text), "Location", location);
    };
    // The range mode tells the forms apart: 0 for no range, 1 for a range given by its start and
    // stop, 2 for one that is enabled by a setting. The mode follows from which settings exist,
    // even when their text is unknown.
    const struct {
        const char* what;
        Build build;
        std::int32_t rangeMode;
        Codes startEvents;
        std::uint64_t startAddress;
        Codes stopEvents;
        std::uint64_t stopAddress;
    } rows[] = {
        {"\"No\"",
         [](IProperty* root) {
             IProperty* range = AddText(root, "Count in Range", "No");
             // The start location is there to be ignored: with "No" the expected start address
             // stays 0.
             AddLocation(range, "Start Location", 0x100);
         },
         0, {}, 0, {}, 0},
        {"no text", [](IProperty* root) { AddText(root, "Count in Range", ""); }, 0, {}, 0, {}, 0},
        {"debug range resources",
         [&](IProperty* root) {
             IProperty* range = AddText(root, "Count in Range", "Yes");
             bound(range, "Start at", "DBGRNG1", 0x400);
             bound(range, "Stop at", "DBGRNG0", 0x500);
         },
         1, {203}, 0, {202}, 0},
        {"code addresses",
         [&](IProperty* root) {
             IProperty* range = AddText(root, "Count in Range", "Yes");
             bound(range, "Start at", "Location", 0x400);
             bound(range, "Stop at", "Location", 0x500);
         },
         1, {}, 0x400, {}, 0x500},
        {"a stop alone, the start from the range's start location",
         [&](IProperty* root) {
             IProperty* range = AddText(root, "Count in Range", "Yes");
             // No "Start at" exists here, so the start falls back to this address, 0x100, while
             // the stop still comes from its resource. The mode remains 1, as for a range with
             // both ends.
             AddLocation(range, "Start Location", 0x100);
             bound(range, "Stop at", "DBGRNG0", 0);
         },
         1, {}, 0x100, {202}, 0},
        {"enabled by a resource, between the range's locations",
         [](IProperty* root) {
             IProperty* range = AddText(root, "Count in Range", "Yes");
             // An enabling resource puts its event on the start point alone; the stop point has an
             // address, 0x1FF, but no event.
             AddText(range, "Enabled by", "Not DBGRNG1");
             AddLocation(range, "Start Location", 0x100);
             AddLocation(range, "End Location", 0x1FF);
         },
         2, {65741}, 0x100, {}, 0x1FF},
        {"enabled by another text",
         [](IProperty* root) {
             IProperty* range = AddText(root, "Count in Range", "Yes");
             // An unknown text still selects mode 2, only without an event, so both points keep
             // their zeros.
             AddText(range, "Enabled by", "Always");
         },
         2, {}, 0, {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const LumenTesting::SubmittedJob job = CountEvent(row.build);
        // A count always hands lumen two range points, start then stop, and two scalars, the range
        // mode and then the auto-reset flag, also when there is no range.
        ASSERT_EQ(job.rangePoints.size(), 2u);
        ASSERT_EQ(job.scalars.size(), 2u);
        EXPECT_EQ(job.scalars[0], static_cast<std::uint64_t>(row.rangeMode));
        const RangePoint& start = job.rangePoints[0];
        const RangePoint& stop = job.rangePoints[1];
        EXPECT_THAT(start.events, ElementsAreArray(row.startEvents));
        // The flag must agree with the event list: set when the point waits for an event, clear
        // when it goes by its address.
        EXPECT_EQ(start.eventTriggered, !row.startEvents.empty());
        EXPECT_EQ(start.startAddress, row.startAddress);
        EXPECT_EQ(start.endAddress, row.startAddress);
        EXPECT_THAT(stop.events, ElementsAreArray(row.stopEvents));
        EXPECT_EQ(stop.eventTriggered, !row.stopEvents.empty());
        EXPECT_EQ(stop.startAddress, row.stopAddress);
        EXPECT_EQ(stop.endAddress, row.stopAddress);
        // These are the defaults of InitRangePoint; no range setting changes them, and they hold
        // for an unused point as well.
        for (const RangePoint* point : {&start, &stop}) {
            EXPECT_EQ(point->dataSize, 32u);
            EXPECT_EQ(point->accessWidth, 15u);
        }
    }
}

// The count value belongs to the action: it is read only when an action is chosen, so the first
// two rows expect 0 although 100 is set.
TEST_F(ArmJobManagerInterface, TheActionsAndTheCountValueAtWhichTheyFire)
{
    const struct {
        const char* what;
        Build build;
        Codes actions;
        std::uint32_t countValue;
        std::uint64_t autoReset;
    } rows[] = {
        {"\"No\" reads no count value",
         [](IProperty* root) {
             AddText(root, "Action", "No");
             AddInteger(root, "At Count Value", 100);
         },
         {}, 0, 0},
        {"no action",
         [](IProperty* root) { AddInteger(root, "At Count Value", 100); }, {}, 0, 0},
        {"a halt at a 32-bit count",
         [](IProperty* root) {
             AddText(root, "Action", "Halt CPU");
             // Wider than the 32-bit field on purpose: only the low 32 bits, 0x64, are kept, which
             // is the expected 100.
             AddInteger(root, "At Count Value", 0x100000064);
             AddText(root, "Reset Option", "Auto");
         },
         {21}, 100, 1},
        {"an interrupt at a 16-bit count of two halves",
         [](IProperty* root) {
             AddText(root, "Counter Mode", "16 Bit");
             AddText(root, "Action", "Generate Interrupt");
             AddInteger(root, "At High Count Value", 0x12);
             // The low half is cut to 16 bits before the two are joined: 0x13456 becomes 0x3456,
             // and with 0x12 shifted up by 16 the value is 0x123456. Without the cut the extra bit
             // would spill into the high half and give 0x133456.
             AddInteger(root, "At Low Count Value", 0x13456);
         },
         {25}, 0x123456, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const LumenTesting::SubmittedJob job = CountEvent(row.build);
        EXPECT_THAT(job.descriptor.actions, ElementsAreArray(row.actions));
        EXPECT_EQ(job.descriptor.countValue, row.countValue);
        ASSERT_EQ(job.scalars.size(), 2u);
        // The second scalar is 1 for the reset option "Auto" and 0 when the option is missing.
        EXPECT_EQ(job.scalars[1], row.autoReset);
    }
}

// Lumen's text or the shared one, never a record; a negative answer handed
// on; without a job manager the frame's text.
TEST_F(ArmJobManagerInterface, AFailedCountWritesNoRecord)
{
    // One tree for each of the two calls a count can end in: an ordinary event leads to
    // CountEvent, lumen's own system event to CountSingleEvent. Both must fail in the same way.
    Held<IProperty> counted = NewJob("Count Event");
    AddArm(counted.get(), "Event to Count");
    Held<IProperty> single = NewJob("Count Event");
    AddArm(single.get(), "System Event", "Trace event");
    const struct {
        const char* operation;
        IProperty* root;
    } kinds[] = {{"CountEvent", counted.get()}, {"CountSingleEvent", single.get()}};
    // An exception becomes -1 with a text, lumen's own when it is a lumen error and the shared one
    // otherwise. A negative answer is no exception: -2 comes back unchanged and without a text.
    const struct {
        int failure;
        std::int32_t result;
        const char* error;  // null: none
    } failures[] = {
        {LumenTesting::kLumenError, -1, "no counter left"},
        {LumenTesting::kOtherError, -1, kJobManagerFailureText},
        {LumenTesting::kNegativeAnswer, -2, nullptr},
    };
    for (const auto& kind : kinds) {
        for (const auto& failure : failures) {
            SCOPED_TRACE(std::string(kind.operation) + " " + std::to_string(failure.failure));
            LumenTest_Fail(kind.operation, failure.failure, "no counter left");
            // A new capture for each case, so a record is charged to the failure that wrote it.
            const QxTesting::TraceLogCapture log;
            const Outcome outcome = Attempt([&](DisabledItem** item, const char** error) {
                return arm_->CreateJob(kind.root, item, error, false, -1);
            });
            EXPECT_EQ(outcome.result, failure.result);
            EXPECT_EQ(outcome.error, failure.error != nullptr ? failure.error : "");
            // The last error is compared only where a text is expected; the negative answer says
            // nothing about what it holds.
            if (failure.error != nullptr) {
                EXPECT_EQ(arm_->GetLastError(), failure.error);
            }
            EXPECT_THAT(ErrorTexts(log), IsEmpty());
            // The set failure lasts until it is cleared, so it is taken back before the next case.
            LumenTest_Fail(kind.operation, LumenTesting::kNoFailure, nullptr);
        }
    }
    EXPECT_EQ(LumenTest_JobCount(), 0);

    // The order matters: the old interface goes, the binding is forgotten, the export is set to
    // hand out null, and only then is the new interface made. With the old binding still in place
    // the new interface would go on using the working job manager.
    arm_ = nullptr;
    TargetOperations::ResetJobManagerBinding();
    LumenTest_SetNullJobManager(true);
    arm_ = MakeInterface<ARMJobManagerInterface>();
    for (const auto& kind : kinds) {
        const Outcome outcome = Attempt([&](DisabledItem** item, const char** error) {
            // Calls the count's own method directly, so the text comes from the count itself and
            // not from the choice of the job kind.
            return arm_->CreateEventProfileJob(kind.root, item, error);
        });
        EXPECT_EQ(outcome.result, -1);
        EXPECT_EQ(outcome.error, kNoJobManagerText);
    }
}

// Covers the three sorts of trace events: those that need a tick, those that carry a chosen filter
// number in their upper 16 bits, and those that are sent whenever the setting exists. The codes
// come out in ascending order, after what the list already held.
TEST_F(ArmJobManagerInterface, TheSelectedTraceEventsAreAppendedAndNoCategoryIsAnswered)
{
    Held<IProperty> root = NewJob("Trace");
    IProperty* events = AddArm(root.get(), "Trace Events");
    Tick(EvxTrace::FindProperty(events, "Trace Event 10111"));
    Tick(EvxTrace::FindProperty(events, "Trace Flag 10231"));
    Choose(armDatabase_, events, "Trace Filter A", "Filter 3");

    // The 7 stands in for codes collected earlier; finding it still in front shows that the list
    // is added to and not replaced.
    Codes codes = {7};
    // A known pointer instead of null, so that even writing null to the error would be noticed.
    const char* stale = "stale";
    const char* error = stale;
    EXPECT_EQ(EvxPropertyKitTesting::Unchanged([&] { return arm_->ConfigureSystemEvents(root.get(), codes, &error); }),
              nullptr);
    EXPECT_EQ(error, stale) << "the error is not touched";
    // 10112 to 10119 and 10200 to 10230 are clear; 10121 chooses nothing;
    // 10123 to 10125 count whenever they are there.
    EXPECT_THAT(codes, ElementsAre(7u, 10111u, 10120u | 3u << 16, 10123u, 10124u, 10125u, 10231u));

    Choose(armDatabase_, events, "Trace Filter A", "Filter 31");
    // Filter 0 is a real choice and not the same as none: 10121 with 0 in the upper bits is sent
    // as plain 10121, while the first pass, without a choice, left it out.
    Choose(armDatabase_, events, "Trace Filter B", "Filter 0");
    // The same tree is read again after the change: 10111 must go, while 10231, still ticked from
    // before, must stay.
    Tick(EvxTrace::FindProperty(events, "Trace Event 10111"), false);
    Codes again;
    // A null error pointer is accepted here.
    arm_->ConfigureSystemEvents(root.get(), again, nullptr);
    EXPECT_THAT(again, ElementsAre(10120u | 31u << 16, 10121u, 10123u, 10124u, 10125u, 10231u));

    Codes none;
    // Without the "Trace Events" setting nothing is added, not even the codes that need no tick.
    Held<IProperty> empty = NewJob("Trace");
    EXPECT_EQ(arm_->ConfigureSystemEvents(empty.get(), none, nullptr), nullptr);
    EXPECT_THAT(none, IsEmpty());
}

TEST_F(ArmJobManagerInterface, TheLocationIsARangeAPointOrAContextId)
{
    // Tried in this order: a range when the type says so, then a point, then a context id. The
    // location kind is 3 for a context id and 0 for everything else, including a tree with no
    // usable location.
    const struct {
        const char* what;
        Build build;
        std::uint64_t start;
        std::uint64_t end;
        std::uint32_t locationKind;
    } rows[] = {
        {"a range",
         [](IProperty* root) {
             AddText(root, "Location Type", "Range");
             AddLocation(root, "Start Location", 0x1000);
             AddLocation(root, "End Location", 0x1FFF);
             // A point beside a range is ignored when the type is "Range".
             AddLocation(root, "Location", 0x2000);
         },
         0x1000, 0x1FFF, 0},
        {"a range without an end",
         [](IProperty* root) {
             AddText(root, "Location Type", "Range");
             // A missing end falls back to the start, so the range covers just 0x1000.
             AddLocation(root, "Start Location", 0x1000);
         },
         0x1000, 0x1000, 0},
        {"a point before a context id, with no compare mode",
         [](IProperty* root) {
             AddLocation(root, "Location", 0x2000);
             // The point wins although a context id exists, and no location type is needed for it.
             // The compare mode below is not read by the Arm form, which is why every row expects
             // 0 for it.
             AddInteger(root, "Context ID", 5);
             AddText(root, "Compare Mode", "Greater than");
         },
         0x2000, 0x2000, 0},
        {"a context id, its low 32 bits",
         [](IProperty* root) {
             AddText(root, "Location Type", "Point");
             // Only the low 32 bits are kept, so 0x100000007 becomes 7, used as both start and
             // end.
             AddInteger(root, "Context ID", 0x100000007);
         },
         7, 7, 3},
        {"a context id that is no integer", [](IProperty* root) { AddText(root, "Context ID", "7"); }, 0, 0, 0},
        {"macroblock indexes are no location",
         [](IProperty* root) {
             // The Arm form reads none of these three as a location, so both addresses and the
             // kind stay 0.
             AddInteger(root, "MB ID X Index", 3);
             AddInteger(root, "MB ID Y Index", 5);
             AddInteger(root, "Thread ID", 2);
         },
         0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const JobDescriptor descriptor =
            Read(row.build, [&](IProperty* root, JobDescriptor& out) { arm_->PropertyGetLocationRange(root, out); });
        EXPECT_EQ(descriptor.startAddress, row.start);
        EXPECT_EQ(descriptor.endAddress, row.end);
        EXPECT_EQ(descriptor.locationKind, row.locationKind);
        EXPECT_EQ(descriptor.compareMode, 0u);
        EXPECT_EQ(descriptor.locationQualifier, 0u);
    }
}

TEST_F(ArmJobManagerInterface, AccessModesAndSecurityStates)
{
    // The texts must match in full and in case: "Any" gives 3 but "any" gives 0, and "Secure"
    // gives 2 but "secure" gives 0. An unknown text and a missing setting end alike.
    const struct {
        const char* accessMode;  // null: none
        std::uint32_t mode;
        const char* security;  // null: none
        std::uint32_t state;
    } rows[] = {
        {"Privilege", 1, "Non-secure", 1}, {"User", 2, "Secure", 2},      {"Any", 3, "secure", 0},
        {"any", 0, "Nonsecure", 0},        {nullptr, 0, nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.accessMode != nullptr ? row.accessMode : "none");
        const JobDescriptor descriptor = Read(
            [&](IProperty* root) {
                if (row.accessMode != nullptr) {
                    AddText(root, "Access Mode", row.accessMode);
                }
                if (row.security != nullptr) {
                    AddText(root, "Security", row.security);
                }
            },
            [&](IProperty* root, JobDescriptor& out) {
                // Starting from 9 shows that both readers write 0 for an unknown or missing
                // setting and do not leave the field as it was.
                out.accessMode = out.securityState = 9;
                arm_->PropertyGetAccessMode(root, out);
                arm_->PropertyGetSecurity(root, out);
            });
        EXPECT_EQ(descriptor.accessMode, row.mode);
        EXPECT_EQ(descriptor.securityState, row.state);
    }
}

TEST_F(ArmJobManagerInterface, TheContextMatchAndComparatorsOfABreakpoint)
{
    // The comparator field holds two numbers, the one of the context match in the upper 16 bits
    // and the job's own in the lower. Comparator 2 below the match and comparator 1 below the job
    // give 0x20001.
    const struct {
        const char* what;
        Build build;
        std::uint8_t matchContext;
        std::uint32_t contextId;
        std::uint32_t comparator;
    } rows[] = {
        {"the match's comparator above the job's own",
         [&](IProperty* root) {
             AddArm(AddBoolean(root, "Match Context", true), "Comparator 2");
             AddInteger(root, "Context ID", 0x55);
             AddArm(root, "Comparator 1");
         },
         1, 0x55, 0x20001},
        {"the first comparator among the children, the others out of range",
         [&](IProperty* root) {
             IProperty* match = AddBoolean(root, "Match Context", true);
             // The two out-of-range comparators are passed over, and 31 is taken because it is the
             // first valid one among the children; the 0 after it is not read. Shifted up by 16 it
             // leaves the lower half at 0.
             AddArm(match, "Comparator Below");
             AddArm(match, "Comparator Above");
             AddArm(match, "Comparator 31");
             AddArm(match, "Comparator 0");
             AddInteger(root, "Context ID", 1);
         },
         1, 1, 31u << 16},
        {"a match without a context id reads no comparator of its own",
         [&](IProperty* root) {
             // With no "Context ID" in the tree the match flag is still set, but comparator 2 is
             // not read, so only the job's own 1 remains.
             AddArm(AddBoolean(root, "Match Context", true), "Comparator 2");
             AddArm(root, "Comparator 1");
         },
         1, 0, 1},
        {"no match: only the job's comparator",
         [&](IProperty* root) {
             AddArm(AddBoolean(root, "Match Context", false), "Comparator 2");
             // A match set to false switches off the context id as well: 0x55 is present and yet 0
             // is expected.
             AddInteger(root, "Context ID", 0x55);
             AddArm(root, "Comparator 31");
         },
         0, 0, 31},
        {"a comparator deeper down is not the job's",
         [&](IProperty* root) { AddArm(AddNode(root, "Group"), "Comparator 1"); }, 0, 0, 0},
    };
    // Serves both as the index of the recorded job, from 0, and as the base of the job number,
    // from 1. It holds only while every row sends exactly one job.
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Held<IProperty> root = NewJob("Breakpoint");
        // Location, access mode and security are the same in every row; checking them each time
        // shows that the context settings do not disturb them.
        AddLocation(root.get(), "Location", 0x3000);
        AddText(root.get(), "Access Mode", "User");
        AddText(root.get(), "Security", "Secure");
        row.build(root.get());
        DisabledItem* item = nullptr;
        const char* error = nullptr;
        EXPECT_EQ(
            EvxPropertyKitTesting::Unchanged([&] { return arm_->CreateJob(root.get(), &item, &error, false, -1); }),
            index + 1);
        const LumenTesting::SubmittedJob job = LumenTesting::Job(index++);
        EXPECT_EQ(job.operation, "SetActions");
        EXPECT_EQ(job.descriptor.startAddress, 0x3000u);
        EXPECT_EQ(job.descriptor.accessMode, 2u);
        EXPECT_EQ(job.descriptor.securityState, 2u);
        EXPECT_EQ(job.descriptor.matchContext, row.matchContext);
        EXPECT_EQ(job.descriptor.contextId, row.contextId);
        EXPECT_EQ(job.descriptor.contextComparator, row.comparator);
    }
}

// Ties the Arm location reader to another job kind: the context id 0x42 ends up as both addresses
// with location kind 3, as it does when the reader is called directly.
TEST_F(ArmJobManagerInterface, ADataCountReadsTheArmLocation)
{
    Held<IProperty> root = NewJob("Data Access Count");
    AddInteger(root.get(), "Context ID", 0x42);
    const char* error = nullptr;
    // A data count is created here with a null item pointer, so the caller may leave the item out.
    EXPECT_EQ(arm_->CreateJob(root.get(), nullptr, &error, false, -1), 1);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.operation, "CountData");
    EXPECT_EQ(job.descriptor.startAddress, 0x42u);
    EXPECT_EQ(job.descriptor.endAddress, 0x42u);
    EXPECT_EQ(job.descriptor.locationKind, 3u);
}

// The counter 0x12345678 is split at bit 16: the low half gets 0x5678 and the high half 0x1234.
// Each mode writes only its own settings, so the total stays 0 in 16-bit mode and the halves stay
// 0 in 32-bit mode.
TEST_F(ArmJobManagerInterface, ACounterIsWrittenBackInHalvesIn16BitMode)
{
    const struct {
        const char* counterMode;
        std::uint64_t count;
        std::uint64_t low;
        std::uint64_t high;
    } rows[] = {
        {"16 Bit", 0, 0x5678, 0x1234},
        {"32 Bit", 0x12345678, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.counterMode);
        Held<IProperty> root = NewJob("Count Event");
        AddText(root.get(), "Counter Mode", row.counterMode);
        IProperty* current = AddInteger(root.get(), "Current Count", 0);
        // The halves sit below "Current Count" and not beside it; they are still found by name
        // from the root.
        AddInteger(current, "Current Count Low", 0);
        AddInteger(current, "Current Count High", 0);
        LumenTest_SetCounter(4, 0x12345678, false);
        const char* error = nullptr;
        arm_->UpdateCounter(4, root.get(), &error);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(EvxTrace::GetIntegerProperty(root.get(), "Current Count"), row.count);
        EXPECT_EQ(EvxTrace::GetIntegerProperty(root.get(), "Current Count Low"), row.low);
        EXPECT_EQ(EvxTrace::GetIntegerProperty(root.get(), "Current Count High"), row.high);
    }

    // Halves that are missing or no integers are not written.
    Held<IProperty> partial = NewJob("Count Event");
    AddText(partial.get(), "Counter Mode", "16 Bit");
    // A text in place of an integer: the low half must keep its "0", while the high half is still
    // written. One unusable half does not hold back the other.
    AddText(partial.get(), "Current Count Low", "0");
    AddInteger(partial.get(), "Current Count High", 0);
    // The answer is false even though the high half, checked below, does receive 0x1234.
    EXPECT_FALSE(arm_->SetCurrentCount(partial.get(), 0x12345678));
    EXPECT_STREQ(EvxTrace::GetStringProperty(partial.get(), "Current Count Low"), "0");
    EXPECT_EQ(EvxTrace::GetIntegerProperty(partial.get(), "Current Count High"), 0x1234u);
}

}  // namespace
