// The copy of an operation (its trees, its enabled state, its sub-operations)
// and the base of the system-trace sub-operations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "arm_operation.h"
#include "evx_job_manager_interface.h"
#include "host_testing/test_target.h"
#include "operation_fixture.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using OperationCopy = OperationTest;

// A copy as the host gets it, as the operation behind it.
Held<Operation> CloneOf(IOperation& operation)
{
    // Held takes over the reference the clone was made with and adds none, which is why the tests
    // can expect a count of one. The result is empty when Clone gives null or something that is
    // not an Operation.
    return Held<Operation>(dynamic_cast<Operation*>(operation.Clone()));
}

TEST_F(OperationCopy, ACopyOfAnEnabledOperationHoldsItsOwnTreesAndHearsOfHalts)
{
    IProperty* tree = JobTree("Breakpoint");
    Child(tree, BooleanProperty::Construct(NameAndDescription("Halt CPU", ""), true));
    Held<TestOperation> enabled = MakeOperation(tree, "Breakpoint");
    // Puts the operation into the enabled state with job 6 directly. The triggered flag and the
    // error set next are deliberately not the defaults, so that false and "" on the copy show they
    // were not carried over.
    enabled->MarkEnabled(6);
    enabled->SetTriggered(true);
    enabled->SetLastError("failed once");

    Held<Operation> copy = CloneOf(*enabled);
    ASSERT_TRUE(copy);
    EXPECT_EQ(References(copy.get()), 1u) << "the maker's reference, the host's";
    // The test class does not survive the copy of an operation, unlike that of a sub-operation,
    // whose class overrides Clone for itself.
    EXPECT_EQ(dynamic_cast<TestOperation*>(copy.get()), nullptr) << "an operation of the frame";
    EXPECT_EQ(copy->Server(), server_.get());
    EXPECT_EQ(copy->JobManager(), enabled->JobManager());
    EXPECT_EQ(copy->JobNumber(), 6);
    EXPECT_STREQ(copy->GetJobTypeText(), "Breakpoint");
    EXPECT_EQ(copy->EnabledJobTypeText(), "Breakpoint");
    ASSERT_NE(copy->RootProperty(), nullptr);
    EXPECT_NE(copy->RootProperty(), enabled->RootProperty());
    EXPECT_THAT(EvxPropertyKitTesting::SubPropertyNames(copy->RootProperty()), ElementsAre("Halt CPU"));
    // The snapshot has to be a second tree: were it shared, a change made through one operation
    // would show in the other.
    ASSERT_NE(copy->EnabledSnapshot(), nullptr);
    EXPECT_NE(copy->EnabledSnapshot(), enabled->EnabledSnapshot());
    EXPECT_FALSE(copy->IsRegistered());
    EXPECT_FALSE(copy->IsTriggered());
    EXPECT_STREQ(copy->GetLastError(), "");
    // The list is compared by address, so the copy is absent from it although it carries job 6 and
    // a snapshot of its own.
    EXPECT_THAT(server_->EnabledOperations(), ElementsAre(enabled.get())) << "the copy is not enabled";

    EXPECT_EQ(LumenTest_FireHalt(kCpuId), 1);
    EXPECT_EQ(enabled->HaltUpdateCalls(), 1u);
    EXPECT_EQ(copy->HaltUpdateCalls(), 1u) << "registered for halts";
    // The copy ends while the original lives on. Its callback must go with it, or the next halt
    // would call a destroyed object, and the original's callback must stay.
    copy.reset();
    EXPECT_THAT(server_->JobManager()->GetClient().Callbacks(), ElementsAre(enabled.get()));
    EXPECT_THAT(server_->EnabledOperations(), ElementsAre(enabled.get())) << "a copy's end leaves the list";
}

TEST_F(OperationCopy, ACopyOfAnOperationNotEnabledHearsOfNoHalt)
{
    Held<TestOperation> operation = OperationOfType("Watch Point");
    // A job number alone does not make an operation enabled: the copy receives the 3 but gets
    // neither a snapshot nor a halt callback.
    operation->SetJobNumber(3);
    Held<Operation> copy = CloneOf(*operation);
    EXPECT_EQ(copy->JobNumber(), 3);
    EXPECT_EQ(copy->EnabledSnapshot(), nullptr);
    EXPECT_THAT(server_->JobManager()->GetClient().Callbacks(), IsEmpty());
}

TEST_F(OperationCopy, TheJobNameIsCopiedOnlyWhenTheUserEditedIt)
{
    // The name is "Mine" both times and only the edited flag differs, so the flag alone decides
    // whether the copy gets the text or an empty one.
    for (const bool edited : {true, false}) {
        SCOPED_TRACE(edited);
        Held<TestOperation> operation = OperationOfType("Breakpoint");
        operation->SetJobName("Mine", edited);
        Held<Operation> copy = CloneOf(*operation);
        EXPECT_EQ(copy->IsJobNameEdited(), edited);
        EXPECT_EQ(copy->JobNameText(), edited ? "Mine" : "");
    }
}

TEST_F(OperationCopy, ATreeOfAnotherLibraryIsNotCopied)
{
    // Lives on the stack and is declared before the operation that uses it as its tree, so it
    // outlasts that operation.
    EvxPropertyKitTesting::ForeignProperty foreign("Type");
    Held<TestOperation> operation = MakeOperation(&foreign, "Breakpoint");
    Held<Operation> copy = CloneOf(*operation);
    // The copy itself is still made, only without a tree, and its job type text is empty although
    // the original was made as "Breakpoint". Code that uses a copy has to expect a null root.
    EXPECT_EQ(copy->RootProperty(), nullptr);
    EXPECT_STREQ(copy->GetJobTypeText(), "");
    operation.reset();
}

TEST_F(OperationCopy, EachSubOperationIsCopiedAsItsOwnClass)
{
    Held<TestOperation> operation = OperationOfType("Breakpoint");
    // The pointer stays usable for the comparisons below because the operation holding it lives to
    // the end of the test.
    auto* own = new TestSubOperation(server_.get());
    own->masterId = 7;
    own->SetModuleId(0x4000000A);
    operation->AddSubOperation(own);
    operation->AddSubOperation(new SubOperation());

    Held<Operation> copy = CloneOf(*operation);
    ASSERT_EQ(copy->SubOperations().size(), 2u);
    // The order of the sub-operations is kept, so index 0 is the test class and index 1 the plain
    // base. The cast would give null if the base's Clone had made the copy.
    auto* copied = dynamic_cast<TestSubOperation*>(copy->SubOperations()[0]);
    ASSERT_NE(copied, nullptr) << "the test class kept";
    EXPECT_NE(copied, own);
    // The 7 is a field of the derived class and the module id a field of the base, so the two
    // checks cover both halves of the copied state.
    EXPECT_EQ(copied->GetFirstMasterId(), 7u);
    EXPECT_EQ(copied->GetModuleId(), 0x4000000Au);
    EXPECT_EQ(References(copied), 1u);
    EXPECT_NE(copy->SubOperations()[1], operation->SubOperations()[1]);
}

TEST_F(OperationCopy, AnArmOperationCopiesAsAnArmOperation)
{
    Held<ARMOperation> operation(new ARMOperation(server_.get()));
    // A new operation has no tree until this call. No job type is set here, so the "Breakpoint"
    // expected of the copy is the type a fresh tree starts with.
    ASSERT_TRUE(operation->ConstructRootProperty());
    Held<Operation> copy = CloneOf(*operation);
    EXPECT_NE(dynamic_cast<ARMOperation*>(copy.get()), nullptr);
    EXPECT_STREQ(copy->GetJobTypeText(), "Breakpoint");
}

using SubOperationBase = OperationTest;

TEST_F(SubOperationBase, TheBaseProgramsNothingAndSucceeds)
{
    Held<SubOperation> subOperation(new SubOperation(server_.get()));
    // The text and the job number are preset to recognisable values, so that a success which wrote
    // to either of them would be noticed.
    std::string error = "kept";
    std::int32_t job = 12;
    EXPECT_TRUE(subOperation->Program(true, nullptr, error));
    EXPECT_TRUE(subOperation->ProgramJob(false, nullptr, error, job));
    EXPECT_EQ(job, 12);
    EXPECT_EQ(error, "kept");
    EXPECT_FALSE(subOperation->IsEnabled(0x80000006));
    EXPECT_EQ(subOperation->GetFirstMasterId(), 0xFFFFFFFFu);
    // Nothing can be observed from this call on the base; it only has to return.
    subOperation->SetMasterList({1, 2});
    subOperation->SetModuleId(0x80000006);
    EXPECT_EQ(subOperation->GetModuleId(), 0x80000006u);
    Held<Operation> copy = CloneOf(*subOperation);
    EXPECT_NE(dynamic_cast<SubOperation*>(copy.get()), nullptr);
}

TEST_F(SubOperationBase, TheJobTreeIsAClonedCopyAndHandedOutWhileActive)
{
    Held<SubOperation> subOperation(new SubOperation());
    Held<IProperty> tree = Adopt(JobTree("System Trace"));
    // Null is tried while there is no tree yet, so the root has to stay null rather than become an
    // empty tree.
    subOperation->SetRootProperty(nullptr);
    EXPECT_EQ(subOperation->RootProperty(), nullptr);
    EvxPropertyKitTesting::ForeignProperty foreign("Type");
    subOperation->SetRootProperty(&foreign);
    EXPECT_EQ(subOperation->RootProperty(), nullptr) << "no copy of another library's tree";
    subOperation->SetRootProperty(tree.get());
    ASSERT_NE(subOperation->RootProperty(), nullptr);
    EXPECT_NE(subOperation->RootProperty(), tree.get());
    // The count is still one because the sub-operation cloned the tree instead of sharing it; the
    // caller keeps sole ownership of what it passed.
    EXPECT_EQ(References(tree.get()), 1u);

    EXPECT_EQ(subOperation->CloneTreeIfEnabled(), nullptr) << "not active";
    subOperation->SetActive(true);
    Held<IProperty> clone(subOperation->CloneTreeIfEnabled());
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.get(), subOperation->RootProperty());
    EXPECT_EQ(References(clone.get()), 1u);

    // Its own tree given back replaces it by a copy, safely.
    subOperation->SetRootProperty(subOperation->RootProperty());
    // The argument was the very tree being replaced, so the clone has to be made before the old
    // tree is released. "Type" is the name of the root, not its value "System Trace".
    EXPECT_STREQ(subOperation->RootProperty()->GetName(), "Type");
}

TEST_F(SubOperationBase, AppliedPropertiesBecomeTheJobTreeOnlyWhenItHasOne)
{
    Held<SubOperation> subOperation(new SubOperation());
    Held<IProperty> host = Adopt(JobTree("System Trace"));
    Held<IProperty> root = Adopt(JobTree("System Trace"));
    subOperation->ApplyProperties(host.get(), root.get());
    EXPECT_EQ(subOperation->RootProperty(), nullptr) << "no tree of its own";
    subOperation->SetRootProperty(root.get());
    // This address is only compared later, never followed, as the tree behind it is released by
    // the call. The comparison relies on the new clone being made while the old tree still exists;
    // otherwise the same address could be given out again.
    IProperty* before = subOperation->RootProperty();
    subOperation->ApplyProperties(host.get(), root.get());
    EXPECT_NE(subOperation->RootProperty(), nullptr);
    EXPECT_NE(subOperation->RootProperty(), before);
    EXPECT_NE(subOperation->RootProperty(), root.get());
    EXPECT_STREQ(subOperation->GetLastError(), "") << "the kit's calls are guarded and did not throw";
}

TEST_F(SubOperationBase, AnAdapterMakesTheJobManagerOnceAndItCanBeGivenBack)
{
    HostTesting::TestTarget target(std::string("vell2/Q9x_0"));
    Held<SubOperation> subOperation(new SubOperation());
    // Even a null target makes an interface, under the dummy CPU name. From then on a job manager
    // is present, so the later call with a real target neither replaces it nor keeps that target.
    subOperation->AttachAdapter(nullptr);
    JobManagerInterface* made = subOperation->JobManager();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCpuName(), kDummyCpuName);
    subOperation->AttachAdapter(&target);
    EXPECT_EQ(subOperation->JobManager(), made) << "a second adapter changes nothing";
    EXPECT_EQ(subOperation->Adapter(), nullptr);

    made->AddCallback(subOperation.get());
    // Keeps the interface alive for the checks after ReleaseJobManager. The sub-operation's
    // reference and this one make two; ReleaseJobManager gives one back, and the final Release
    // must therefore answer 0.
    made->AddRef();
    subOperation->ReleaseJobManager();
    EXPECT_EQ(subOperation->JobManager(), nullptr);
    EXPECT_THAT(made->GetClient().Callbacks(), IsEmpty());
    EXPECT_EQ(made->Release(), 0u) << "the sub-operation gave its reference back";

    Held<SubOperation> owned(new SubOperation(server_.get()));
    owned->AttachAdapter(nullptr);
    EXPECT_EQ(owned->JobManager(), server_->JobManager()) << "the server's interface stays";
}

}  // namespace
