// An operation's host questions, the setters of single values and the
// addition and removal of its job; the comparison of trees and the value
// texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "cpu_roles.h"
#include "disabled_item.h"
#include "host_testing/test_target.h"
#include "operation_fixture.h"
#include "processor_family.h"
#include "property_tree_helpers.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using OperationHost = OperationTest;

// Each row builds its own tree with make and alters a single thing in it, so a failing row names
// the difference the comparison missed. The null, swapped and kindless cases follow, because they
// need trees of another shape.
TEST_F(OperationHost, TreesAreEqualByNamesValuesAndSubPropertiesInOrder)
{
    // A tree of each kind below a group; the variation changes one thing.
    const auto make = [](const std::function<void(IProperty*)>& vary) {
        IProperty* root = JobTree("Breakpoint");
        IProperty* group = Child(root, Property::Construct(NameAndDescription("Group", "")));
        Boolean(group, "B", true);
        Child(group, IntegerProperty::Construct(NameAndDescription("I", ""), 7, false));
        // The location carries two values, the address 0x1000 and the second value 2. Two rows
        // below change one of them and keep the other, so a comparison of addresses alone would
        // fail the test.
        Location(group, "L", 0x1000, 2);
        Text(group, "S", "text");
        // Held first: a cast's reference would otherwise end the new root.
        Held<IProperty> held = Adopt(root);
        vary(root);
        return held;
    };
    // The lookup starts at the root although the named properties sit below the group, so it has
    // to search deeper than the first level. The capture is by value because the returned function
    // outlives this call and its reference parameter.
    const auto change = [](const char* name, const std::function<void(IProperty*)>& set) {
        return [=](IProperty* root) { set(EvxTrace::FindProperty(root, name)); };
    };
    // The unvaried tree is the first argument in the whole table; the varied tree is the second.
    const Held<IProperty> base = make([](IProperty*) {});
    const struct {
        const char* what;
        std::function<void(IProperty*)> vary;
        bool equal;
    } rows[] = {
        {"the same", [](IProperty*) {}, true},
        {"another boolean", change("B", [](IProperty* p) { EvxTrace::SetBooleanValue(p, false); }), false},
        {"another integer", change("I", [](IProperty* p) { EvxTrace::SetIntegerValue(p, 8); }), false},
        {"another address",
         change("L", [](IProperty* p) { Held<ILocationProperty>(CastILocation(p))->SetValue(0x1004, 2); }), false},
        {"another second value",
         change("L", [](IProperty* p) { Held<ILocationProperty>(CastILocation(p))->SetValue(0x1000, 3); }), false},
        {"another string", change("S", [](IProperty* p) { Held<IStringProperty>(CastIString(p))->SetValue("x"); }),
         false},
        {"another root value", [](IProperty* root) { Held<IStringProperty>(CastIString(root))->SetValue("Trace"); },
         false},
        {"one more sub-property", [](IProperty* root) { Boolean(root, "Extra", true); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new tree for the row keeps the variations from adding up: a boolean changed in one row
        // is back to true in the next.
        const Held<IProperty> other = make(row.vary);
        EXPECT_EQ(PropertyTreesEqual(base.get(), other.get()), row.equal);
    }

    // Both booleans are true, so two pairs made from the same names can differ in nothing but
    // their order.
    const auto pair = [](const char* first, const char* second) {
        IProperty* root = JobTree("Breakpoint");
        Boolean(root, first, true);
        Boolean(root, second, true);
        return Adopt(root);
    };
    // Both trees hold A and B with equal values. A comparison that looked sub-properties up by
    // name would call them equal; this one goes position by position.
    EXPECT_FALSE(PropertyTreesEqual(pair("A", "B").get(), pair("B", "A").get())) << "swapped";
    // Two missing trees count as equal, while a tree against a missing one does not. IsEqual gives
    // the same answers for operations without a tree.
    EXPECT_TRUE(PropertyTreesEqual(nullptr, nullptr));
    EXPECT_FALSE(PropertyTreesEqual(base.get(), nullptr));
    // A property of no kind compares no value.
    const Held<IProperty> plain = Adopt(Property::Construct(NameAndDescription("Type", "")));
    const Held<IProperty> text = Adopt(JobTree("Breakpoint"));
    // The answer depends on the side. With the kindless tree second, the string "Breakpoint" of
    // the first is not compared and the result is true; with the arguments exchanged it is false.
    // Callers can't swap the two arguments freely.
    EXPECT_TRUE(PropertyTreesEqual(text.get(), plain.get()));
    EXPECT_FALSE(PropertyTreesEqual(plain.get(), text.get()));
}

// IsEqual compares the property trees, not the identity of the objects: two separate operations of
// one job type are equal. An operation without a tree equals another without one, and differs from
// one that has a tree in both directions.
TEST_F(OperationHost, IsEqualComparesTheOneTreeOfEachSide)
{
    Held<TestOperation> ours = OperationOfType("Breakpoint");
    Held<TestOperation> same = OperationOfType("Breakpoint");
    Held<TestOperation> other = OperationOfType("Trace");
    Held<TestOperation> none = MakeOperation();
    Held<TestOperation> noneEither = MakeOperation();
    EXPECT_TRUE(ours->IsEqual(same.get()));
    EXPECT_FALSE(ours->IsEqual(other.get()));
    EXPECT_FALSE(ours->IsEqual(none.get()));
    EXPECT_FALSE(none->IsEqual(ours.get()));
    EXPECT_TRUE(none->IsEqual(noneEither.get()));
    EXPECT_FALSE(ours->IsEqual(nullptr));
    // GetProperties hands out a counted reference, so a comparison that kept it would leave 2 here
    // and the tree would outlive its operation.
    EXPECT_EQ(References(same->RootProperty()), 1u) << "the other's tree given back";

    // An object of two trees is never equal.
    struct TwoTrees : ReferenceCount, IPropertyDescribed {
        // The count has to be checked before the properties are fetched. The operation's own tree
        // is one, so an answer of 2 already settles the result.
        unsigned GetNumProperties() override { return 2; }
        // This body writes nothing to the caller's pointer. A comparison that called it anyway
        // would go on with whatever the pointer held before, so the call itself is reported as a
        // failure.
        void GetProperties(IProperty**) override { ADD_FAILURE() << "not asked"; }
        void SetProperties(IProperty**, int) override {}
        bool IsEqual(IPropertyDescribed*) override { return false; }
    };
    Held<TwoTrees> two(new TwoTrees);
    EXPECT_FALSE(ours->IsEqual(two.get()));
}

// The function returns 0 when it wrote a text and 1 when it did not, and in the second case the
// caller's string stays as it was. Callers must test the result, since an old text is not cleared.
TEST_F(OperationHost, AValueIsWrittenAsTextByItsKind)
{
    IProperty* tree = JobTree("Breakpoint");
    Boolean(tree, "Halt CPU", true);
    // This is 2 to the power of 64 minus 1, the largest unsigned 64-bit value. It shows that
    // integers are written unsigned; a signed conversion would give "-1".
    Child(tree, IntegerProperty::Construct(NameAndDescription("Count", ""), 18446744073709551615ULL, false));
    // A narrow location is written as a signed 32-bit decimal: 0x80000000 has just the top bit set
    // and so becomes "-2147483648", not "2147483648".
    Location(tree, "Location", 0x80000000);
    Text(tree, "Memory", "Read");
    // The group exists but has no kind and thus no value, so it is answered like the name that is
    // missing altogether.
    Child(tree, Property::Construct(NameAndDescription("Group", "")));
    Held<TestOperation> operation = MakeOperation(tree, "Breakpoint");
    const struct {
        const char* name;
        std::optional<std::string> text;  // none: not written (1)
    } rows[] = {
        {"Halt CPU", "true"},   {"Count", "18446744073709551615"}, {"Location", "-2147483648"},
        {"Memory", "Read"},     {"Type", "Breakpoint"},            {"Group", std::nullopt},
        {"Missing", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The text starts non-empty so that a call that clears it before failing is noticed.
        std::string text = "kept";
        EXPECT_EQ(operation->GetPropertyValueText(row.name, text), row.text ? 0 : 1);
        EXPECT_EQ(text, row.text.value_or("kept"));
    }
    // There is one update for each of the 7 rows, including "Group" and "Missing", whose calls
    // return 1. The update therefore does not depend on whether the property is found.
    EXPECT_EQ(operation->HaltUpdateCalls(), std::size(rows)) << "the halts brought up to date first";

    // This operation has a tree with a "Type" value, yet the answer is 1: without a server there
    // is no job manager, and that is decisive before the tree is.
    Held<TestOperation> unmanaged(new TestOperation());
    unmanaged->SetTree(JobTree("Breakpoint"), "Breakpoint");
    std::string text;
    EXPECT_EQ(unmanaged->GetPropertyValueText("Type", text), 1);
}

// Each row is tried with a narrow and a wide location, because the two forms of IsPrecisePCBreak
// differ both in the address they can give and in how they treat the output trigger.
TEST_F(OperationHost, APreciseBreakpointHaltsWithoutPinOrTriggerAndGivesItsLocation)
{
    // kText stands for a property that has the right name but is a string instead of a boolean. It
    // must be told apart from both an absent property and a false one.
    enum Setting { kAbsent, kFalse, kTrue, kText };
    // Without "Halt CPU" a breakpoint is precise whatever the other two say. With it true, "Drive
    // EMU Pin" must be present and false: absent or a text is not enough. The trigger is more
    // lenient, as absent, false and text all pass. A true trigger rules out the 32-bit form alone,
    // which is why the sixth row expects false and then true.
    const struct {
        const char* jobType;
        Setting halt;
        Setting emuPin;
        Setting trigger;
        bool precise32;
        bool precise64;
    } rows[] = {
        {"Breakpoint", kAbsent, kTrue, kTrue, true, true},
        {"Breakpoint", kTrue, kAbsent, kAbsent, false, false},
        {"Breakpoint", kTrue, kFalse, kAbsent, true, true},
        {"Breakpoint", kTrue, kTrue, kAbsent, false, false},
        {"Breakpoint", kTrue, kText, kAbsent, false, false},
        {"Breakpoint", kTrue, kFalse, kTrue, false, true},
        {"Breakpoint", kTrue, kFalse, kFalse, true, true},
        {"Breakpoint", kTrue, kFalse, kText, true, true},
        {"Breakpoint", kFalse, kFalse, kAbsent, false, false},
        {"Breakpoint", kText, kFalse, kAbsent, false, false},
        {"Halt CPU", kAbsent, kAbsent, kAbsent, true, true},
        {"Watch Point", kAbsent, kAbsent, kAbsent, false, false},
    };
    // An absent setting adds nothing at all, so the tree of a row holds just the properties the
    // row names.
    const auto add = [](IProperty* tree, const char* name, Setting setting) {
        if (setting == kText) {
            Text(tree, name, "Yes");
        } else if (setting != kAbsent) {
            Boolean(tree, name, setting == kTrue);
        }
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.jobType) + " " + std::to_string(row.halt) + std::to_string(row.emuPin) +
                     std::to_string(row.trigger));
        // The same settings are applied for both widths, so a difference in the outcome comes from
        // the kind of the location.
        for (const bool wide : {false, true}) {
            IProperty* tree = JobTree(row.jobType);
            add(tree, "Halt CPU", row.halt);
            add(tree, "Drive EMU Pin", row.emuPin);
            add(tree, "Generate Output Trigger", row.trigger);
            if (wide) {
                // 0x123456789 needs 33 bits. An address cut to 32 bits would come back as
                // 0x23456789 and fail the comparison.
                Child(tree, LocationProperty2::Construct(NameAndDescription("Location", ""), 0x123456789ULL));
            } else {
                Location(tree, "Location", 0x1234);
            }
            Held<TestOperation> operation = MakeOperation(tree, row.jobType);
            // Both addresses start at 7, which is no location used here, so an unwanted write
            // shows up.
            std::uint32_t narrow = 7;
            std::uint64_t address = 7;
            if (wide) {
                // The casts choose the form to call: the one of IOperation5 fills a 64-bit
                // address, the one of IOperation a 32-bit one.
                EXPECT_EQ(static_cast<IOperation5&>(*operation).IsPrecisePCBreak(&address), row.precise64);
                EXPECT_EQ(address, row.precise64 ? 0x123456789ULL : 7u);
                // The 32-bit form still returns true for a wide location when the row is precise,
                // but writes no address. A true result alone therefore does not mean that the
                // address was filled in.
                EXPECT_EQ(static_cast<IOperation&>(*operation).IsPrecisePCBreak(&narrow), row.precise32);
                EXPECT_EQ(narrow, 7u) << "a wide location gives no 32-bit address";
            } else {
                EXPECT_EQ(static_cast<IOperation&>(*operation).IsPrecisePCBreak(&narrow), row.precise32);
                EXPECT_EQ(narrow, row.precise32 ? 0x1234u : 7u);
            }
        }
    }
    std::uint32_t address = 7;
    // An operation that has the right job type text but no tree is not precise: the answer needs
    // the properties, not just the type.
    EXPECT_FALSE(static_cast<IOperation&>(*MakeOperation(nullptr, "Breakpoint")).IsPrecisePCBreak(&address));
}

// The scripted job manager plays out one answer per row, and the test checks what SubmitJob
// returns, which number the operation keeps and what reached the job manager.
TEST_F(OperationHost, AddingAndRemovingTheJobKeepsItsNumberAndNoItem)
{
    jobManager_->scripted = true;
    // The number afterwards tells the cases apart. A granted job keeps its number, as 5 does; a
    // negative one such as -3 or an error text gives false and -1. Under the job flag the call
    // succeeds, yet the number 7 is not kept and -1 remains. A removal leaves -2, with or without
    // an error.
    const struct {
        const char* what;
        bool add;
        bool jobFlag;
        std::int32_t nextJob;
        bool item;
        const char* error;
        bool result;
        std::int32_t job;
    } rows[] = {
        {"added", true, false, 5, false, nullptr, true, 5},
        {"refused", true, false, -3, false, nullptr, false, -1},
        {"an error text", true, false, 5, false, "failed", false, -1},
        {"with an item", true, false, 6, true, nullptr, true, 6},
        {"under the job flag", true, true, 7, false, nullptr, true, -1},
        {"removed", false, false, 0, false, nullptr, true, -2},
        {"removed with an error", false, false, 0, false, "failed", false, -2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        IProperty* tree = JobTree("Breakpoint");
        Held<TestOperation> operation = MakeOperation(tree, "Breakpoint");
        // The operation starts with job 4, so a removal has a number to pass on, and a number left
        // over from before differs from the ones expected in the rows.
        operation->MarkEnabled(4);
        jobManager_->nextJob = row.nextJob;
        // The error text goes to the creation or to the removal, depending on what the row does;
        // the other one is reset so that nothing carries over from the row before.
        jobManager_->nextError = row.add ? row.error : nullptr;
        jobManager_->killError = row.add ? nullptr : row.error;
        // The item the job manager hands out goes (AddressSanitizer sees it).
        jobManager_->nextItem = row.item ? new DisabledItem("Global Category", "Memory", row.nextJob, false) : nullptr;
        // The job manager is shared by the rows, so its records are emptied before the call under
        // test.
        jobManager_->created.clear();
        jobManager_->killed.clear();
        // The qualified name runs the base class's own SubmitJob. TestOperation records
        // submissions instead, which is what the counter test below relies on.
        EXPECT_EQ(operation->Operation::SubmitJob(row.add, row.jobFlag, 9), row.result);
        EXPECT_EQ(operation->JobNumber(), row.job);
        if (row.add) {
            // The job flag and the third argument, 9, reach the job manager unchanged.
            EXPECT_THAT(jobManager_->created, ElementsAre(std::make_pair(row.jobFlag, 9)));
        } else {
            EXPECT_THAT(jobManager_->killed, ElementsAre(4));
            // Snapshot and enabled type text are dropped when the removal reports an error and
            // stay after one without, although the job number becomes -2 in both cases.
            const bool dropped = row.error != nullptr;
            EXPECT_EQ(operation->EnabledSnapshot() == nullptr, dropped);
            EXPECT_EQ(operation->EnabledJobTypeText().empty(), dropped);
        }
    }

    Held<TestOperation> noJob = OperationOfType("Breakpoint");
    jobManager_->killed.clear();
    // Removing a job that was not made counts as success and does not reach the job manager.
    EXPECT_TRUE(noJob->Operation::SubmitJob(false, false, 0));
    EXPECT_THAT(jobManager_->killed, IsEmpty()) << "no job to remove";
    Held<TestOperation> unmanaged(new TestOperation());
    // Without a job manager adding also returns true, so a true result does not prove that a job
    // exists.
    EXPECT_TRUE(unmanaged->Operation::SubmitJob(true, false, 0));
}

// The count can't be set freely: zero is the one accepted value, and it takes effect by removing
// the job and making it again. TestOperation records these two submissions, so their order and
// arguments can be checked.
TEST_F(OperationHost, ACounterIsResetToZeroOnlyWithItsJobMadeAgain)
{
    IProperty* tree = JobTree("Count Event");
    Child(tree, IntegerProperty::Construct(NameAndDescription("Current Count", ""), 42, false));
    Held<TestOperation> operation = MakeOperation(tree, "Count Event");
    operation->MarkEnabled(8);

    // The refusal comes before anything is submitted, so the running job is left alone. The error
    // text is handed out once, and the second call gives an empty one.
    EXPECT_FALSE(operation->SetCounter(5));
    EXPECT_STREQ(operation->GetLastError(), "Error: Can not set a non-zero counter value");
    EXPECT_STREQ(operation->GetLastError(), "");
    EXPECT_THAT(operation->submitted, IsEmpty());

    EXPECT_TRUE(operation->SetCounter(0));
    // The values are add, job flag and number. The removal goes first with the flag set and -1;
    // the addition follows with 8, the number from MarkEnabled, which must be remembered before
    // the removal gives it up.
    EXPECT_THAT(operation->submitted, ElementsAre(EvxServerTesting::SubmitCall{false, true, -1},
                                                  EvxServerTesting::SubmitCall{true, false, 8}))
        << "removed, then made again with its number";
    std::uint64_t count = 1;
    EXPECT_TRUE(operation->GetCounter(&count));
    // The property in the tree went from 42 to 0 as well, so reading the counter agrees with the
    // job made again.
    EXPECT_EQ(count, 0u);

    // Not a counting job: only the count.
    Held<TestOperation> breakpoint = OperationOfType("Breakpoint");
    breakpoint->MarkEnabled(3);
    // The job type is checked before anything is submitted: an enabled breakpoint keeps its job 3
    // even though the requested value is zero.
    EXPECT_FALSE(breakpoint->SetCounter(0)) << "no Current Count";
    EXPECT_THAT(breakpoint->submitted, IsEmpty()) << "no counting job";
    Held<TestOperation> unmanaged(new TestOperation());
    EXPECT_FALSE(unmanaged->SetCounter(0));
}

// The answer comes from the identification word of the target, or from the processor ID if that
// has eight digits. The roles of the families are read from a test file, so the numbers in the
// rows have to match that file.
TEST_F(OperationHost, TheDebugToolsFamiliesByIdentificationWordOrEightDigitId)
{
    const CpuRoles roles = CpuRoles::Read(std::string(EVX_OPERATION_TEST_DATA) + "/evx_cpu_roles_test.ini");
    // The family starts at bit 22 and the sub-family at bit 10. For 700 and 0x40 that gives
    // 0xAF000000 | 0x10000 = 0xAF010000.
    const auto word = [](std::uint32_t family, std::uint32_t subFamily) { return family << 22 | subFamily << 10; };
    const QxTesting::TraceLogCapture log;
    // Families 700 and 192 have their own sub-families: 0x20 passes for 192 and 0x30 fails for
    // 700. For them the log line is written whether or not the answer is true. The four-digit ID
    // 1234 leaves the decision to the word, while 32112345 starts with 321, the Arm debug family.
    // Sub-family 0x150 is 0x50 with bit 8 added, and still passes.
    const struct {
        const char* what;
        std::uint32_t idWord;
        std::uint32_t processorId;
        bool result;
        bool logged;
    } rows[] = {
        {"family 700, 0x40", word(700, 0x40), 1234, true, true},
        {"family 700, 0x41", word(700, 0x41), 1234, true, true},
        {"family 700, 0x30", word(700, 0x30), 1234, false, true},
        {"family 192, 0x20", word(192, 0x20), 1234, true, true},
        {"family 192, 0x60", word(192, 0x60), 1234, true, true},
        {"family 192, 0x10", word(192, 0x10), 1234, false, true},
        {"another family, 0x20", word(5, 0x20), 1234, true, false},
        {"another family, 0x50 with bit 8", word(5, 0x150), 1234, true, false},
        {"another family, 0x70", word(5, 0x70), 1234, false, false},
        {"the Arm debug family", word(321, 0x50), 1234, false, false},
        {"eight digits of the Arm debug family", word(5, 0x50), 32112345, false, false},
        {"eight digits otherwise", word(5, 0x50), 45612345, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A capture per row keeps the log line of an earlier family from satisfying or spoiling
        // the check of this one.
        const QxTesting::TraceLogCapture lines;
        HostTesting::TestTarget target(std::string("vell2/Q9x_0"), row.processorId);
        target.SetIdWord(row.idWord);
        EXPECT_EQ(IsLumenToolsFamily(&target, roles), row.result);
        const auto logged = Contains(HasSubstr("EVXOperationServer: IsLumenToolsFamily- Family=0x"));
        if (row.logged) {
            EXPECT_THAT(lines.Lines(), logged);
        } else {
            EXPECT_THAT(lines.Lines(), Not(logged));
        }
    }
    HostTesting::TestTarget anonymous(std::nullopt, 1234);
    EXPECT_FALSE(IsLumenToolsFamily(&anonymous, roles)) << "no identification";
    EXPECT_FALSE(IsLumenToolsFamily(nullptr, roles));
    EXPECT_FALSE(OperationOfType("Breakpoint")->CanDetectHalt()) << "a server without a host target";
}

// The first part covers how the "Memory" text and the two booleans decide between read and write,
// the second what may be changed while the target runs.
TEST_F(OperationHost, WatchPointsAndChangesWhileRunningAreReadFromTheTree)
{
    // A non-empty "Memory" text decides alone: "Read" gives read, and "Write" and "Any" give
    // write, even against the booleans. If the text is empty or absent, "Memory Read" and "Memory
    // Write" decide, and both may be false.
    const struct {
        const char* memory;  // null: none
        bool memoryRead;
        bool memoryWrite;
        bool read;
        bool write;
    } rows[] = {
        {"Read", true, true, true, false},    {"Write", true, true, false, true},
        {"Any", false, false, false, true},   {"", true, false, true, false},
        {nullptr, false, true, false, true},  {"", false, false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.memory != nullptr ? row.memory : "none");
        IProperty* tree = JobTree("Watch Point");
        if (row.memory != nullptr) {
            Text(tree, "Memory", row.memory);
        }
        Boolean(tree, "Memory Read", row.memoryRead);
        Boolean(tree, "Memory Write", row.memoryWrite);
        // The flags must start false, because IsWatchpoint sets them and does not clear them.
        bool read = false;
        bool write = false;
        // The call returns true even in the last row, where neither flag is set: it reports the
        // job type, not the access.
        EXPECT_TRUE(MakeOperation(tree, "Watch Point")->IsWatchpoint(&read, &write));
        EXPECT_EQ(read, row.read);
        EXPECT_EQ(write, row.write);
    }
    bool read = true;
    bool write = true;
    EXPECT_FALSE(OperationOfType("Breakpoint")->IsWatchpoint(&read, &write));
    EXPECT_TRUE(read && write) << "flags only ever set";

    IProperty* systemTrace = JobTree("Performance Probe");
    // This property makes the difference: the operation stays modifiable whatever the CPU's own
    // setting says, whereas the breakpoint follows that setting.
    Text(systemTrace, "STM Trace Type", "Performance Probe");
    Held<TestOperation> stm = MakeOperation(systemTrace, "Performance Probe");
    Held<TestOperation> breakpoint = OperationOfType("Breakpoint");
    for (const bool modifiable : {false, true}) {
        SCOPED_TRACE(modifiable);
        LumenTest_SetModifiableWhileRunning(kCpuId, modifiable);
        EXPECT_TRUE(stm->IsModifiableWhileRunning());
        EXPECT_EQ(breakpoint->IsModifiableWhileRunning(), modifiable);
        EXPECT_EQ(breakpoint->IsModifiableRegardlessOfExecution(), modifiable);
    }
}

// The rows run in order on one operation. The four matching setters come first and the mismatched
// ones after them, so the final values also prove that a refused call changed nothing.
TEST_F(OperationHost, ASetterSetsOnlyAPropertyOfItsKind)
{
    IProperty* tree = JobTree("Watch Point");
    Text(tree, "Memory", "Read");
    Location(tree, "Location", 0x100, 3);
    Child(tree, IntegerProperty::Construct(NameAndDescription("Skip Count", ""), 1, false));
    Boolean(tree, "Halt CPU", false);
    Held<TestOperation> operation = MakeOperation(tree, "Watch Point");
    // The mismatches aim at properties that were just set, such as the integer 1 into the location
    // holding 0x200. No conversion between kinds is attempted.
    const struct {
        const char* what;
        std::function<bool()> set;
        bool result;
    } rows[] = {
        {"string", [&] { return operation->SetStringValue("Memory", "Write"); }, true},
        {"location", [&] { return operation->SetLocationValue("Location", 0x200); }, true},
        {"integer", [&] { return operation->SetIntegerValue("Skip Count", 9); }, true},
        {"boolean", [&] { return operation->SetBooleanValue("Halt CPU", true); }, true},
        {"a string into a boolean", [&] { return operation->SetStringValue("Halt CPU", "Yes"); }, false},
        {"a location into a string", [&] { return operation->SetLocationValue("Memory", 1); }, false},
        {"an integer into a location", [&] { return operation->SetIntegerValue("Location", 1); }, false},
        {"a boolean into an integer", [&] { return operation->SetBooleanValue("Skip Count", false); }, false},
        {"missing", [&] { return operation->SetStringValue("Missing", "x"); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.set(), row.result);
    }
    std::string text;
    operation->GetPropertyValueText("Memory", text);
    EXPECT_EQ(text, "Write");
    unsigned page = 0;
    // SetLocationValue takes no second value, so the 3 from the construction has to be read back
    // and passed on; writing 0 would move the location to another page.
    EXPECT_EQ(Held<ILocationProperty>(CastILocation(EvxTrace::FindProperty(tree, "Location")))->GetValue(&page), 0x200u);
    EXPECT_EQ(page, 3u) << "the second value kept";
    EXPECT_EQ(EvxTrace::GetIntegerProperty(tree, "Skip Count"), 9u);
    EXPECT_TRUE(EvxTrace::GetBooleanProperty(tree, "Halt CPU"));
}

// Unlike SetLocationValue, this overwrites the second value too, and it goes through the whole
// subtree instead of one named property.
TEST_F(OperationHost, ALocationGoesToEveryNarrowLocationOfTheSubtree)
{
    IProperty* tree = JobTree("Breakpoint");
    IProperty* first = Location(tree, "Location", 0x10, 1);
    IProperty* group = Child(tree, Property::Construct(NameAndDescription("Range", "")));
    // This one lies a level deeper, below a group without a value, so the walk has to descend
    // through properties that are no locations.
    IProperty* second = Location(group, "Start Location", 0x20, 2);
    IProperty* wide = Child(group, LocationProperty2::Construct(NameAndDescription("Wide", ""), 0x30));
    Held<TestOperation> operation = MakeOperation(tree, "Breakpoint");
    operation->ApplyLocationToTree(tree, 0x4000, 0);
    // A null tree is accepted and does nothing; the addresses checked below stay at 0x4000.
    operation->ApplyLocationToTree(nullptr, 0x5000, 0);
    for (IProperty* narrow : {first, second}) {
        // The page starts at 9, so the expected 0 must have been written by GetValue.
        unsigned page = 9;
        EXPECT_EQ(Held<ILocationProperty>(CastILocation(narrow))->GetValue(&page), 0x4000u);
        EXPECT_EQ(page, 0u);
    }
    // Wide locations are left out on purpose of the 32-bit address: 0x30 remains.
    EXPECT_EQ(Held<ILocationProperty2>(CastILocation2(wide))->GetValue(nullptr), 0x30u);
}

// The two answers are not opposites. Without the "With Data" property, for a breakpoint, or for a
// watch point that is not enabled, both are false.
TEST_F(OperationHost, DataIsReadFromWithDataAndAWatchPointWithoutItFromItsEnabledType)
{
    // Both spellings, "Watch Point" and "Watchpoint", count as the type. The first and
    // third-to-last rows show that "Yes" is read from the tree, while the answer for "No" also
    // needs the operation to be enabled.
    const struct {
        const char* jobType;
        const char* withData;  // null: none
        bool enabled;
        bool isWithData;
        bool withoutData;
    } rows[] = {
        {"Watch Point", "Yes", true, true, false}, {"Watch Point", "No", true, false, true},
        {"Watchpoint", "No", true, false, true},   {"Watch Point", "No", false, false, false},
        {"Breakpoint", "No", true, false, false},  {"Watch Point", nullptr, true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.jobType) + " " + (row.withData != nullptr ? row.withData : "none"));
        IProperty* tree = JobTree(row.jobType);
        if (row.withData != nullptr) {
            Text(tree, "With Data", row.withData);
        }
        Held<TestOperation> operation = MakeOperation(tree, row.jobType);
        if (row.enabled) {
            // Enabling records the job type text that IsWatchpointWithoutData looks at; the type
            // in the tree alone is not enough.
            operation->MarkEnabled(2);
        }
        EXPECT_EQ(operation->Operation::IsWithData(), row.isWithData);
        EXPECT_EQ(operation->Operation::IsWatchpointWithoutData(), row.withoutData);
    }
}

}  // namespace
