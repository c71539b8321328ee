// An operation's faces, defaults, job tree loaders, last error, halts and
// counter answers, and what its end gives back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "evx_job_manager_interface.h"
#include "operation_fixture.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using OperationModel = OperationTest;

// QueryInterface is checked for the returned address and for the reference that goes with it. An
// unknown ID gives null and must leave the count alone, since the caller then has nothing to
// release.
TEST_F(OperationModel, EachClassIdAnswersItsFaceWithOneReference)
{
    Held<TestOperation> operation = OperationOfType("Breakpoint");
    TestOperation& object = *operation;
    const struct {
        int id;
        // With several base classes the faces may lie at different addresses in one object. The
        // casts yield the address of the right base before the type is lost in void*, so returning
        // the wrong face is noticed.
        void* face;
    } rows[] = {
        {0, nullptr},
        {2, static_cast<IOperation*>(&object)},
        {5, nullptr},
        {7, static_cast<ReferenceCounting::IReferenceCount*>(&object)},
        {10, static_cast<IPropertyDescribed*>(&object)},
        {11, static_cast<IOperation2*>(&object)},
        {12, static_cast<IOperation3*>(&object)},
        {13, static_cast<IOperation4*>(&object)},
        {14, static_cast<IOperation5*>(&object)},
        {19, static_cast<IOperation6*>(&object)},
        {20, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(object.QueryInterface(static_cast<ReferenceCounting::_ClassID>(row.id)), row.face);
        EXPECT_EQ(References(&object), row.face != nullptr ? 2u : 1u);
        // Giving the reference back brings the count to 1 again, which the check in the next row
        // starts from.
        if (row.face != nullptr) {
            object.Release();
        }
    }
}

// These are the answers a host gets before anything is loaded. Calls that fail leave the output
// alone, as with the count of 7, whereas GetProperties overwrites it with null.
TEST_F(OperationModel, AnOperationWithoutServerStartsWithoutJobTreeOrJobManager)
{
    Held<Operation> plain(new Operation());
    std::uint64_t count = 7;
    EXPECT_EQ(plain->JobNumber(), -1);
    EXPECT_STREQ(plain->GetJobTypeText(), "");
    // One property is reported even though there is no tree yet, so a caller must be ready for a
    // null pointer from GetProperties.
    EXPECT_EQ(plain->GetNumProperties(), 1u);
    EXPECT_FALSE(plain->IsCounter());
    EXPECT_FALSE(plain->GetCounter(&count));
    EXPECT_EQ(count, 7u);
    EXPECT_FALSE(plain->HasSkipCount());
    EXPECT_FALSE(plain->HaltsTarget());
    EXPECT_EQ(plain->JobManager(), nullptr);
    EXPECT_FALSE(plain->ConstructRootProperty()) << "no server, no database";
    EXPECT_EQ(plain->RootProperty(), nullptr);
    // The pointer starts as a non-null value that is just overwritten and not followed; starting
    // with null would hide a GetProperties that writes nothing.
    IProperty* handedOut = reinterpret_cast<IProperty*>(plain.get());
    plain->GetProperties(&handedOut);
    EXPECT_EQ(handedOut, nullptr);
    EXPECT_STREQ(plain->GetLastError(), "");
}

// Both loaders must end in the same state: the job type text taken from the root, the
// sub-properties in the order of the database and a tree that the operation alone holds.
TEST_F(OperationModel, TheJobTreeComesFromTheServersDatabaseOrAFile)
{
    // The count is taken before the operations exist, so the difference of 1 is the reference
    // taken by the first constructor.
    const unsigned managerReferences = References(server_->JobManager());
    Held<Operation> fromDatabase(new Operation(server_.get()));
    EXPECT_EQ(References(server_->JobManager()), managerReferences + 1) << "the operation's own reference";
    Held<Operation> fromFile(new Operation(server_.get()));
    ASSERT_TRUE(fromDatabase->ConstructRootProperty());
    ASSERT_TRUE(fromFile->ConstructRootPropertyFromFile(kOperationDatabase));
    for (Operation* operation : {fromDatabase.get(), fromFile.get()}) {
        EXPECT_STREQ(operation->GetJobTypeText(), "Breakpoint");
        // A count of 1 means that the loader kept no extra reference from the casts and lookups on
        // its way.
        EXPECT_EQ(References(operation->RootProperty()), 1u);
        EXPECT_THAT(EvxPropertyKitTesting::SubPropertyNames(operation->RootProperty()),
                    ElementsAre("Location", "Halt CPU", "Drive EMU Pin", "Generate Output Trigger",
                                "Precise Status", "Job Name"));
        IProperty* handedOut = nullptr;
        operation->GetProperties(&handedOut);
        EXPECT_EQ(handedOut, operation->RootProperty());
        EXPECT_EQ(References(handedOut), 2u) << "one reference for the host";
        // The host owns the reference it was handed and has to release it; otherwise the tree
        // would stay alive after the operation has replaced or dropped it.
        handedOut->Release();
    }
    IProperty* first = fromDatabase->RootProperty();
    ASSERT_TRUE(fromDatabase->ConstructRootProperty());
    EXPECT_NE(fromDatabase->RootProperty(), first) << "a new tree in place of the old one";
}

// The job type is the string value of the root, so a root of another kind is as useless as none.
// In these cases the load returns false without an error text, unlike the exceptions in the next
// test.
TEST_F(OperationModel, ALoaderThatGetsNoStringRootKeepsNone)
{
    const struct {
        const char* what;
        std::optional<const char*> file;  // none: the server's database
        bool refuseRoot;
    } rows[] = {
        {"the database refuses its root", std::nullopt, true},
        {"a missing file", "EVXT_no_such_file.xml", false},
        {"a root that is no string", "EVXT_evx_operation_plain_root.xml", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The setting is written in each row, so the refusal from the first one is lifted again
        // before the later ones run.
        EvxPropertyKitTest_RefuseRoot(database_, row.refuseRoot);
        Held<Operation> operation(new Operation(server_.get()));
        EXPECT_FALSE(EvxPropertyKitTesting::Unchanged([&] {
            return row.file ? operation->ConstructRootPropertyFromFile(*row.file) : operation->ConstructRootProperty();
        }));
        EXPECT_EQ(operation->RootProperty(), nullptr);
        EXPECT_STREQ(operation->GetJobTypeText(), "");
        EXPECT_STREQ(operation->GetLastError(), "") << "no error of the kit";
    }
}

// A thrown text becomes the last error as it is; a thrown int carries no text and gives the
// general message instead. Neither exception leaves the loader.
TEST_F(OperationModel, AKitExceptionWhileLoadingIsTheLastErrorOnce)
{
    const struct {
        const char* function;
        const char* thrown;  // null: an int
        const char* error;
    } rows[] = {
        {"GetRootProperty", "T", "T"},
        {"GetRootProperty", nullptr, "Exception in calling Helper"},
        {"GetRootPropertyByFile", "no file", "no file"},
        {"GetRootPropertyByFile", nullptr, "Exception in calling Helper"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.function) + " " + row.error);
        Held<Operation> operation(new Operation(server_.get()));
        EvxPropertyKitTest_ThrowNext(row.function, row.thrown);
        // The loader has to match the function that is set to throw: ConstructRootProperty goes
        // through GetRootProperty, the file variant through GetRootPropertyByFile.
        const bool loaded = std::string(row.function) == "GetRootProperty"
                                ? operation->ConstructRootProperty()
                                : operation->ConstructRootPropertyFromFile(kOperationDatabase);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(operation->RootProperty(), nullptr);
        EXPECT_STREQ(operation->GetLastError(), row.error);
        EXPECT_STREQ(operation->GetLastError(), "");
    }
}

// The text handed out is kept apart from the pending one. That is why setting "second" does not
// disturb the pointer to "first", which lasts until GetLastError is called again.
TEST_F(OperationModel, TheLastErrorIsHandedOutOnceWithTheErrorFlag)
{
    Held<TestOperation> operation = OperationOfType("Breakpoint");
    operation->SetLastError("first");
    const char* text = operation->GetLastError();
    EXPECT_STREQ(text, "first");
    operation->SetLastError("second");
    EXPECT_STREQ(text, "first") << "valid until the next call";
    bool flag = true;
    // The form with a flag draws on the same pending text as the plain one, and clears the
    // caller's flag.
    EXPECT_STREQ(static_cast<IOperation4&>(*operation).GetLastError(&flag), "second");
    EXPECT_FALSE(flag) << "nothing sets the flag";
    // The flag pointer may be null, and the text is already used up by the call before.
    EXPECT_STREQ(static_cast<IOperation4&>(*operation).GetLastError(nullptr), "");
}

// Some job types halt regardless of the property, others follow it, and the rest depend on it
// being there.
TEST_F(OperationModel, HaltsTargetByTheJobTypeAndHaltCpu)
{
    enum class Halt { kNone, kTrue, kFalse, kNotBoolean };
    // "Chained Breakpoint" halts even with "Halt CPU" false. A present property decides for
    // "Breakpoint", and a text there counts as false. If it is absent, the type decides:
    // "Breakpoint", "Watch Point" and "Halt CPU" halt, "Count Event" and "Trace" do not.
    const struct {
        const char* jobType;
        Halt halt;
        bool halts;
    } rows[] = {
        {"Chained Breakpoint", Halt::kFalse, true},
        {"Watchdog Timer", Halt::kNone, true},
        {"Count Event", Halt::kTrue, true},
        {"Breakpoint", Halt::kFalse, false},
        {"Breakpoint", Halt::kNotBoolean, false},
        {"Breakpoint", Halt::kNone, true},
        {"Watch Point", Halt::kNone, true},
        {"Halt CPU", Halt::kNone, true},
        {"Count Event", Halt::kNone, false},
        {"Trace", Halt::kNone, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.jobType) + " " + std::to_string(static_cast<int>(row.halt)));
        IProperty* tree = JobTree(row.jobType);
        if (row.halt == Halt::kNotBoolean) {
            Child(tree, StringProperty::Construct(NameAndDescription("Halt CPU", ""), "Yes"));
        } else if (row.halt != Halt::kNone) {
            Child(tree, BooleanProperty::Construct(NameAndDescription("Halt CPU", ""), row.halt == Halt::kTrue));
        }
        EXPECT_EQ(MakeOperation(tree, row.jobType)->HaltsTarget(), row.halts);
    }
    // The job type text alone would say yes for a breakpoint, but without a tree the answer is no.
    EXPECT_FALSE(MakeOperation(nullptr, "Breakpoint")->HaltsTarget()) << "no tree";
}

// GetCounter needs an integer "Current Count", whereas HasSkipCount asks about "Skip Count"; each
// row expects the two answers separately.
TEST_F(OperationModel, TheCounterAndTheSkipCountAreReadFromTheTree)
{
    IProperty* counting = JobTree("Count Event");
    Child(counting, IntegerProperty::Construct(NameAndDescription("Current Count", ""), 42, false));
    Child(counting, IntegerProperty::Construct(NameAndDescription("Skip Count", ""), 3, false));
    IProperty* textCount = JobTree("Count Event");
    // The text "42" looks like a number but is not converted, so this count is not available.
    Child(textCount, StringProperty::Construct(NameAndDescription("Current Count", ""), "42"));
    const struct {
        const char* what;
        Held<TestOperation> operation;
        std::optional<std::uint64_t> count;
        bool skipCount;
    } rows[] = {
        {"both", MakeOperation(counting, "Count Event"), 42, true},
        {"a count that is no integer", MakeOperation(textCount, "Count Event"), std::nullopt, false},
        {"neither", OperationOfType("Count Event"), std::nullopt, false},
        {"no tree", MakeOperation(), std::nullopt, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::uint64_t count = 0;
        EXPECT_EQ(row.operation->GetCounter(&count), row.count.has_value());
        // After a failed call the count is still the 0 it started with.
        EXPECT_EQ(count, row.count.value_or(0));
        EXPECT_EQ(row.operation->HasSkipCount(), row.skipCount);
    }

    // Without a job manager neither is answered.
    Held<TestOperation> unmanaged(new TestOperation());
    // The same properties as in the first row are built anew, so the missing job manager is the
    // only difference that can turn the answers to false.
    counting = JobTree("Count Event");
    Child(counting, IntegerProperty::Construct(NameAndDescription("Current Count", ""), 42, false));
    Child(counting, IntegerProperty::Construct(NameAndDescription("Skip Count", ""), 3, false));
    unmanaged->SetTree(counting, "Count Event");
    std::uint64_t count = 0;
    EXPECT_FALSE(unmanaged->GetCounter(&count));
    EXPECT_FALSE(unmanaged->HasSkipCount());
}

// The end of an operation has to undo its registration with the server and with the job manager's
// callbacks; either list would otherwise keep a pointer to a destroyed object.
TEST_F(OperationModel, AnEnabledOperationLeavesTheListAndTheJobManagerWhenItEnds)
{
    // This is a reference to the live list, so the later checks see the changes without fetching
    // it again.
    const auto& callbacks = server_->JobManager()->GetClient().Callbacks();
    Held<TestOperation> enabled = OperationOfType("Breakpoint");
    Held<TestOperation> other = OperationOfType("Breakpoint");
    enabled->MarkEnabled(4);
    // The second operation has the same job number, 4, but is not registered. Its end must not
    // remove the first one, which a removal by number would do.
    other->SetJobNumber(4);
    ASSERT_THAT(server_->EnabledOperations(), ElementsAre(enabled.get()));
    ASSERT_THAT(callbacks, ElementsAre(enabled.get()));

    // Both operations are alive here and each holds one reference to the job manager, so the count
    // falls by 1 and then by 2 as they end.
    const unsigned managerReferences = References(server_->JobManager());
    other.reset();
    EXPECT_THAT(server_->EnabledOperations(), ElementsAre(enabled.get())) << "not registered: the list stays";
    EXPECT_EQ(References(server_->JobManager()), managerReferences - 1);
    enabled.reset();
    EXPECT_THAT(server_->EnabledOperations(), IsEmpty());
    EXPECT_THAT(callbacks, IsEmpty());
    EXPECT_EQ(References(server_->JobManager()), managerReferences - 2);
}

}  // namespace
