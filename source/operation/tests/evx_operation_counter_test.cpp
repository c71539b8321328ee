// The counter side of the event-triggering operation: counts, the count base
// and counter types.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "evx_operation_fixture.h"
#include "job_manager_internal.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;
using EvxTrace::FindProperty;
using EvxTrace::GetCurrentCount;
using EvxTrace::OperationEvx_t;
using Hooks = std::vector<std::string>;
using Texts = std::vector<std::string>;

// The helpers turn what the recording target and the property tree hold into plain strings and
// counts, so that a failed comparison prints readable names.
class EvxOperationCounters : public EvxOperationFixture {
protected:
    int HookCount(const char* hook)
    {
        // The list is kept in a local so that begin and end belong to one container. The result
        // covers the calls recorded since the last ClearCalls, which is why the tests clear just
        // before the step they measure.
        const Hooks hooks = target.Hooks();
        return static_cast<int>(std::count(hooks.begin(), hooks.end(), hook));
    }

    // The names of the ticked booleans directly below the node.
    static Texts Ticked(IProperty* node)
    {
        Texts names;
        for (const Held<IProperty>& subProperty : EvxTrace::SubPropertiesOf(*node)) {
            // The cast gives null for a sub-property that is not a boolean, so strings and
            // integers are passed over. Deeper levels are not searched: a ticked channel inside a
            // group appears only when the group itself is passed in.
            const Held<IBooleanProperty> view{CastIBoolean(subProperty.get())};
            if (view && view->GetValue()) {
                names.push_back(subProperty->GetName());
            }
        }
        return names;
    }

    static Texts AvailableTypes(OperationEvx_t& operation)
    {
        // The number of types has to be asked first, because the second call writes through a bare
        // pointer and is given no size. The pointers are then copied into strings, which requires
        // that no slot is still null.
        std::vector<const char*> types(operation.NumAvailableCounterTypes(), nullptr);
        operation.GetAvailableCounterTypes(types.data());
        return Texts(types.begin(), types.end());
    }
};

TEST_F(EvxOperationCounters, ReadingACountRearmsTheCounterAndCarriesTheTotal)
{
    Operation operation = NewOperation("Count Event");
    // Read without the refresh of GetProperties.
    IProperty* root = Root(*operation);
    EXPECT_TRUE(operation->IsCounter());
    ASSERT_TRUE(operation->Enable(true));
    // The base starts at zero, so the first read gives 0 + 5 = 5 and leaves 5 as the base for the
    // next one.
    target.SetCounter(5, std::nullopt);
    std::uint64_t count = 0;
    ASSERT_TRUE(operation->GetCounter(&count));
    EXPECT_EQ(count, 5u);

    target.SetCounter(7, std::nullopt);
    // Clearing here limits the hook counts below to the second read, which must remove the job
    // once and add it once.
    target.ClearCalls();
    ASSERT_TRUE(operation->GetCounter(&count));
    EXPECT_EQ(count, 12u) << "the count base of 5 and the hardware's 7";
    EXPECT_EQ(GetCurrentCount(root), 12u);
    EXPECT_EQ(HookCount("_JobRemove"), 1);
    EXPECT_EQ(HookCount("_JobProfileEvent"), 1);
    EXPECT_EQ(LastError(*operation), "");

    // The base is now 12: what the hardware counts since adds to it.
    target.SetCounter(1, std::nullopt);
    // The target reports counts since the counter was last added, not totals: 12 from before and 1
    // new make 13.
    ASSERT_TRUE(operation->GetCounter(&count));
    EXPECT_EQ(count, 13u);
}

TEST_F(EvxOperationCounters, ANeverEnabledCounterStillReads)
{
    Operation operation = NewOperation("Count Event");
    // The 99 shows that the call writes a result: a count left alone would fail the check for 0.
    std::uint64_t count = 99;
    // The read succeeds with 0 and still leaves an error text, so the return value alone does not
    // tell that the operation is disabled.
    EXPECT_TRUE(operation->GetCounter(&count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(LastError(*operation), "Unable to get the counter: The operation is not enabled");

    Operation breakpoint = NewOperation("Breakpoint");
    EXPECT_FALSE(breakpoint->IsCounter());
    // A breakpoint has no count property in its tree, so reading and setting both return false.
    // The text checked after the two calls is the one about reading.
    EXPECT_FALSE(breakpoint->GetCounter(&count));
    EXPECT_FALSE(breakpoint->SetCounter(0));
    EXPECT_EQ(LastError(*breakpoint), "Unable to get the counter: Could not locate 'Current Count' property");
}

TEST_F(EvxOperationCounters, OnlyZeroIsSet)
{
    Operation operation = NewOperation("L3 Profile Counters");
    ASSERT_TRUE(operation->Enable(true));
    target.SetCounter(40, std::nullopt);
    // The halt update brings the target's 40 into the tree. The refused set below must leave
    // exactly this value in place.
    operation->HaltUpdate();
    target.ClearCalls();

    EXPECT_FALSE(operation->SetCounter(3));
    EXPECT_EQ(LastError(*operation), "Error: Cannot set a non-zero counter value");
    EXPECT_EQ(GetCurrentCount(Root(*operation)), 40u);

    // The target now reports 0, so the tree has to drop from 40 to 0 while the operation stays
    // enabled.
    target.SetCounter(0, std::nullopt);
    EXPECT_TRUE(operation->SetCounter(0));
    EXPECT_EQ(GetCurrentCount(Root(*operation)), 0u);
    EXPECT_EQ(HookCount("_JobRemove"), 0) << "a counter set is not added anew";
    EXPECT_TRUE(operation->IsEnabled());
}

TEST_F(EvxOperationCounters, SkipCountsAreFoundByEitherName)
{
    Operation operation = NewOperation("Breakpoint");
    EXPECT_FALSE(operation->HasSkipCount());
    IProperty* root = Root(*operation);
    // The child goes straight into the operation's own tree, which Root only borrows, so
    // HasSkipCount must see it without a SetProperties call.
    AddChild(root, IntegerProperty::Construct(NameAndDescription("Trigger Skip/Delay", ""), 2, false));
    EXPECT_TRUE(operation->HasSkipCount());
}

TEST_F(EvxOperationCounters, ChangeToCounterRebuildsOtherKinds)
{
    Operation operation = NewOperation("Count Event");
    operation->SetCounterType("Snoop");
    ASSERT_STREQ(operation->GetCounterType(), "Snoop");
    // The address of the node serves as its identity. If ChangeToCounter rebuilt the tree of an
    // operation that already counts, the lookup below would find another node and the chosen type
    // could be lost.
    IProperty* before = FindProperty(Root(*operation), "Event Category");
    EXPECT_TRUE(operation->ChangeToCounter());
    EXPECT_EQ(FindProperty(Root(*operation), "Event Category"), before) << "nothing changed";
    EXPECT_STREQ(operation->GetCounterType(), "Snoop");

    SetKind(*operation, "Breakpoint");
    // Changing the kind by an edit keeps the remembered type name. It is ChangeToCounter, on its
    // way back from a breakpoint, that builds a fresh tree and empties the name.
    EXPECT_STREQ(operation->GetCounterType(), "Snoop");
    EXPECT_TRUE(operation->ChangeToCounter());
    EXPECT_EQ(TextOf(*operation, "Type"), "Count Event");
    EXPECT_EQ(SubPropertyNames(Root(*operation)),
              (Texts{"Event Category", "Signal Type", "CPU Cycles", "Current Count", "Overflow"}));
    EXPECT_STREQ(operation->GetCounterType(), "");
}

TEST_F(EvxOperationCounters, CounterTypesFollowTheDatabase)
{
    Operation operation = NewOperation("Count Event");
    EXPECT_EQ(AvailableTypes(*operation), (Texts{"Interrupt", "DMA", "Channel 0", "Channel 1", "Snoop"}))
        << "the booleans a system category reveals, parents first";

    RecordingDevice counterDevice;
    // The database file must be named before the server is constructed, since construction loads
    // it. A second device keeps the fixture's server on its own database.
    counterDevice.Target("Core 0").SetDatabaseFile("EVXT_property_test_counters.xml");
    std::unique_ptr<EvxTrace::EvxOperationServerBase_t> counterServer(
        EvxTrace::EvxOperationServerBase_t::Construct(&counterDevice, "Core 0"));
    ASSERT_NE(counterServer, nullptr);
    // Declared after its server and device, the operation is destroyed before both of them.
    Operation counter(static_cast<OperationEvx_t*>(counterServer->CreateOperation()));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->NumAvailableCounterTypes(), 2u);
    EXPECT_EQ(AvailableTypes(*counter), (Texts{"Cycles", "Instructions"})) << "the allowed events to count";
    // With this database the type is stored as the text of one string property, where the other
    // database ticks a boolean below a category.
    counter->SetCounterType("Instructions");
    EXPECT_EQ(TextOf(*counter, "Event to Count"), "Instructions");
    EXPECT_STREQ(counter->GetCounterType(), "Instructions");
}

TEST_F(EvxOperationCounters, OnlyCountEventsListCounterTypes)
{
    Operation operation = NewOperation("Breakpoint");
    EXPECT_EQ(operation->NumAvailableCounterTypes(), 0u);
    EXPECT_EQ(LastError(*operation), "Unable to get the number of available counter types: Invalid operation type");

    // The slot starts with a known text, so an unchanged pointer proves that nothing is written
    // for a kind that has no list.
    const char* untouched = "untouched";
    operation->GetAvailableCounterTypes(&untouched);
    EXPECT_STREQ(untouched, "untouched");
    EXPECT_EQ(LastError(*operation), "Unable to get the available counter types: Invalid operation type");

    operation->SetCounterType("Snoop");
    EXPECT_EQ(LastError(*operation), "Unable to set counter type: Invalid operation type");
}

TEST_F(EvxOperationCounters, SetCounterTypeSelectsTheEventUnderTheFirstCategoryHoldingIt)
{
    Operation operation = NewOperation("Count Event");
    // Starting from Level Low makes the effect visible: selecting a counter type also sets the
    // signal type to Level High.
    Edit(*operation, "Signal Type", "Level Low");
    operation->SetCounterType("Snoop");
    EXPECT_EQ(TextOf(*operation, "Event Category"), "Stall") << "the second of three categories";
    EXPECT_EQ(Ticked(FindProperty(Root(*operation), "Event Category")), Texts{"Snoop"});
    EXPECT_EQ(TextOf(*operation, "Signal Type"), "Level High");
    EXPECT_STREQ(operation->GetCounterType(), "Snoop");

    // An event inside a group ticks the group on the way.
    operation->SetCounterType("Channel 1");
    IProperty* category = FindProperty(Root(*operation), "Event Category");
    EXPECT_EQ(TextOf(*operation, "Event Category"), "System");
    // Channel 1 sits two levels below the category, so the path is checked level by level: DMA is
    // ticked under the category, and Channel 1 under DMA. Snoop is gone with the change from Stall
    // to System.
    EXPECT_EQ(Ticked(category), Texts{"DMA"});
    EXPECT_EQ(Ticked(FindProperty(category, "DMA")), Texts{"Channel 1"});

    // An unknown name is refused before it replaces the remembered type, so Channel 1 stays
    // selected.
    operation->SetCounterType("No Such Event");
    EXPECT_EQ(LastError(*operation), "Unable to set counter type: Invalid counter type");
    EXPECT_STREQ(operation->GetCounterType(), "Channel 1");

    // Null is accepted as a request that changes nothing. The error text is empty afterwards
    // although the call before it failed.
    operation->SetCounterType(nullptr);
    EXPECT_STREQ(operation->GetCounterType(), "Channel 1");
    EXPECT_EQ(LastError(*operation), "");
}

TEST_F(EvxOperationCounters, AnEventUnderNoCategoryLeavesTheLastOneSet)
{
    // The list is the operation's until it is built again: made as a count
    // event, it still names the system's events once the operation counts
    // with a counter set, whose clusters hold none of them.
    Operation operation = NewOperation("Count Event");
    ASSERT_EQ(operation->NumAvailableCounterTypes(), 5u);
    SetKind(*operation, "Q8X TALLYSET Counters");
    Edit(*operation, "Signal Type", "Level Low");
    // Interrupt passes the check against the old list, but no cluster holds it. The search
    // therefore ends on Cluster 2 with nothing ticked, while the signal type and the remembered
    // name are still set and no error is left.
    operation->SetCounterType("Interrupt");
    EXPECT_EQ(TextOf(*operation, "Event Category"), "Cluster 2");
    EXPECT_EQ(Ticked(FindProperty(Root(*operation), "Event Category")), Texts{});
    EXPECT_EQ(TextOf(*operation, "Signal Type"), "Level High");
    EXPECT_STREQ(operation->GetCounterType(), "Interrupt");
    EXPECT_EQ(LastError(*operation), "");
}

TEST_F(EvxOperationCounters, ACounterSetHasNoCounterTypesOfItsOwn)
{
    // In contrast to the case above, the operation here was not made as a count event first, so
    // even a name that sounds like one of the set's own events is refused.
    Operation operation = NewOperation("Q8X TALLYSET Counters");
    operation->SetCounterType("Cluster Cycles");
    EXPECT_EQ(LastError(*operation), "Unable to set counter type: Invalid counter type");
    EXPECT_STREQ(operation->GetCounterType(), "");
}

TEST_F(EvxOperationCounters, TheCountOfAHaltIsRefreshedWithItsBase)
{
    Operation operation = NewOperation("Count Event");
    ASSERT_TRUE(operation->Enable(true));
    target.SetCounter(3, 0);
    std::uint64_t count = 0;
    // This read makes 3 the base and adds the counter again, which gives it the job number that
    // the halt below refers to.
    ASSERT_TRUE(operation->GetCounter(&count));
    target.SetCounter(2, 1);
    target.SetHaltingJob(1);
    // Asking for the cause of the halt also brings the count up to date: the base of 3 and the new
    // 2 give the 5 in the tree.
    EXPECT_TRUE(operation->CausedHalt()) << "the counter was added anew as job 1";
    EXPECT_EQ(GetCurrentCount(Root(*operation)), 5u);
    EXPECT_EQ(TextOf(*operation, "Overflow"), "overflowed");
}

}  // namespace
