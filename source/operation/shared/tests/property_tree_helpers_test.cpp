/*
 * Exercises the property tree helpers on small trees: searching, reading and setting leaf values,
 * making single properties, comparing trees and adding paths. The root of a built tree is owned by
 * a Held, while the raw pointers to its nodes are borrowed and stay usable only as long as the
 * tree keeps them. Reference counts and the kit's live-object count show whether a helper leaks,
 * over-releases or makes more than it should. The last test uses the helpers together on a tree
 * read from the test database, changing its job kind, rebuilding it and comparing it with a copy.
 */
#include "property_tree_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evx_property_kit_testing/kit_test.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxTrace;

// Every test ends with the kit's live objects it started with.
class PropertyTreeHelpers : public KitTest {
protected:
    // A new plain property under the parent; the parent holds its reference.
    static IProperty* AddPlain(IProperty* parent, const char* name)
    {
        return AddChild(parent, Property::Construct(NameAndDescription(name, "")));
    }

    // A new plain root without a description. The test owns it through the Held, so the tree built
    // below it goes when the Held leaves scope.
    static Held<IProperty> NewRoot(const char* name)
    {
        return Adopt(Property::Construct(NameAndDescription(name, "")));
    }
};

// The tree is X with children A and B, and A has children X and B. Pre-order visits X, A, X, B, B,
// so both X and B occur twice and the order of the search decides which node is answered.
TEST_F(PropertyTreeHelpers, FindPropertySearchesDepthFirstInPreOrder)
{
    Held<IProperty> root = NewRoot("X");
    IProperty* first = AddPlain(root.get(), "A");
    IProperty* grandchild = AddPlain(first, "X");
    IProperty* nested = AddPlain(first, "B");
    IProperty* later = AddPlain(root.get(), "B");
    // Taken before the searches and compared after them, so that a search which kept a reference
    // to the root would show.
    const unsigned rootReferences = References(root.get());

    EXPECT_EQ(Unchanged([&] { return FindProperty(root.get(), "X"); }), root.get()) << "the root's own name wins";
    // Starts at A, so the answer is the X below it; the search never climbs to the root of the
    // same name.
    EXPECT_EQ(Unchanged([&] { return FindProperty(first, "X"); }), grandchild);
    EXPECT_EQ(Unchanged([&] { return FindProperty(root.get(), "B"); }), nested) << "a grandchild before a later child";
    EXPECT_EQ(Unchanged([&] { return FindProperty(later, "B"); }), later);
    EXPECT_EQ(Unchanged([&] { return FindProperty(root.get(), "C"); }), nullptr);
    // A null root or a null name means "not found"; callers can pass on the result of an earlier
    // search without testing it.
    EXPECT_EQ(FindProperty(nullptr, "A"), nullptr);
    EXPECT_EQ(FindProperty(root.get(), nullptr), nullptr);
    EXPECT_EQ(References(root.get()), rootReferences);
    // The one reference is the parent's. Callers must not release what a search returns.
    EXPECT_EQ(References(nested), 1u) << "a found property is borrowed";
}

// The tree is R with children A and B, and A has children A1 and A2. Accepting A2 leaves B as the
// only node that must not be visited.
TEST_F(PropertyTreeHelpers, FindFirstPropertyVisitsInPreOrderAndStopsAtTheFirstAccepted)
{
    Held<IProperty> root = NewRoot("R");
    IProperty* first = AddPlain(root.get(), "A");
    AddPlain(first, "A1");
    IProperty* accepted = AddPlain(first, "A2");
    AddPlain(root.get(), "B");

    std::vector<std::string> visited;
    // Makes a predicate that notes each node's name before judging it, so the accepted node is in
    // the list too. The name is captured by value because the parameter of visit is gone by the
    // time the predicate runs; visited is captured by reference so that all predicates fill the
    // same list.
    const auto visit = [&visited](const char* acceptedName) {
        return [&visited, acceptedName](IProperty& node) {
            visited.push_back(node.GetName());
            // Going through std::string compares the characters; two plain char pointers would
            // compare addresses.
            return std::string(node.GetName()) == acceptedName;
        };
    };
    EXPECT_EQ(Unchanged([&] { return FindFirstProperty(root.get(), visit("A2")); }), accepted);
    EXPECT_EQ(visited, (std::vector<std::string>{"R", "A", "A1", "A2"})) << "nothing after the first accepted";
    // Without this the second walk's names would follow the four of the first.
    visited.clear();
    EXPECT_EQ(Unchanged([&] { return FindFirstProperty(root.get(), visit("none")); }), nullptr);
    EXPECT_EQ(visited, (std::vector<std::string>{"R", "A", "A1", "A2", "B"}));
    EXPECT_EQ(FindFirstProperty(nullptr, visit("R")), nullptr);
}

// A reader finds a property by name and answers only when its kind fits. Anything else reads as
// the empty string or false, so a caller can't tell a missing property from one that holds that
// value.
TEST_F(PropertyTreeHelpers, ReadersAndSettersAnswerOnlyForTheirKind)
{
    Held<IProperty> root = NewRoot("root");
    IProperty* text = AddChild(root.get(), StringProperty::Construct(NameAndDescription("Text", ""), "value"));
    IProperty* flag = AddChild(root.get(), BooleanProperty::Construct(NameAndDescription("Flag", ""), true));
    IProperty* number = AddChild(root.get(), IntegerProperty::Construct(NameAndDescription("Number", ""), 3, false));

    EXPECT_STREQ(Unchanged([&] { return GetStringProperty(root.get(), "Text"); }), "value");
    EXPECT_TRUE(Unchanged([&] { return GetBooleanProperty(root.get(), "Flag"); }));
    const struct {
        const char* name;
    } others[] = {{"Number"}, {"Flag"}, {"Missing"}};
    for (const auto& row : others) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(Unchanged([&] { return GetStringProperty(root.get(), row.name); }), "");
    }
    // Text holds "value", a non-empty string, yet it isn't converted to true.
    EXPECT_FALSE(Unchanged([&] { return GetBooleanProperty(root.get(), "Text"); }));
    EXPECT_FALSE(GetBooleanProperty(root.get(), "Missing"));
    EXPECT_STREQ(GetStringProperty(nullptr, "Text"), "");
    EXPECT_FALSE(GetBooleanProperty(nullptr, "Flag"));

    EXPECT_TRUE(Unchanged([&] { return SetBooleanValue(flag, false); }));
    EXPECT_FALSE(GetBooleanProperty(root.get(), "Flag"));
    // The value needs 41 bits; cut to 32 bits it would read back as 0, which the next check would
    // catch.
    EXPECT_TRUE(Unchanged([&] { return SetIntegerValue(number, 1ULL << 40); }));
    // The cast hands out a reference of its own, which the temporary Held gives back at the end of
    // the statement.
    EXPECT_EQ(Held<IIntegerProperty>(CastIInteger(number))->GetValue(), 1ULL << 40);

    // The wrong kind or no property: false, and nothing changes.
    EXPECT_FALSE(Unchanged([&] { return SetIntegerValue(flag, 9); }));
    EXPECT_FALSE(Unchanged([&] { return SetBooleanValue(text, true); }));
    EXPECT_FALSE(SetBooleanValue(nullptr, true));
    EXPECT_FALSE(SetIntegerValue(nullptr, 1));
    // Flag is still false from the accepted call above. Had the refused 9 been stored as "not
    // zero", it would now read true.
    EXPECT_FALSE(GetBooleanProperty(root.get(), "Flag"));
    EXPECT_STREQ(GetStringProperty(root.get(), "Text"), "value");
}

// The makers return a new object with one reference, which belongs to the caller. Held takes that
// reference over without adding another, so the counts below are 1 and not 2.
TEST_F(PropertyTreeHelpers, MadePropertiesAreOwnedByTheCaller)
{
    const unsigned before = EvxPropertyKitTest_LiveObjects();
    Held<IAttachableProperty> flag(MakeBooleanProperty("Flag", true));
    Held<IAttachableProperty> text(MakeStringProperty("Text", "value"));
    // The checks below go through both pointers, so a failed maker has to end the test here.
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), before + 2);
    EXPECT_EQ(References(flag.get()), 1u);
    EXPECT_EQ(References(text.get()), 1u);
    // The makers answer an IAttachableProperty; the cast reaches the Property behind it, where the
    // name and description are read.
    auto* flagProperty = dynamic_cast<Property*>(flag.get());
    EXPECT_STREQ(flagProperty->GetName(), "Flag");
    EXPECT_STREQ(flagProperty->GetDescription(), "");
    // The search starts with the given node itself, so a single property without children serves
    // as its own tree.
    EXPECT_TRUE(GetBooleanProperty(flagProperty, "Flag"));
    EXPECT_STREQ(GetStringProperty(dynamic_cast<IProperty*>(text.get()), "Text"), "value");
}

TEST_F(PropertyTreeHelpers, ComparePropertyTreesByNamesShapesAndLeafValues)
{
    // Two trees per row, built alike but for the row's difference.
    using Build = IProperty* (*)(IProperty* root, bool second);
    // Each builder runs once with second false and once with true. A builder that ignores the flag
    // gives two equal trees; the others use it to pick the one difference, such as 7 in the first
    // tree and 8 in the second.
    const struct {
        const char* what;
        Build build;
        bool equal;
    } cases[] = {
        {"equal booleans",
         [](IProperty* r, bool) { return AddChild(r, BooleanProperty::Construct(NameAndDescription("L", ""), true)); },
         true},
        {"unequal booleans",
         [](IProperty* r, bool s) { return AddChild(r, BooleanProperty::Construct(NameAndDescription("L", ""), s)); },
         false},
        {"equal integers",
         [](IProperty* r, bool) {
             return AddChild(r, IntegerProperty::Construct(NameAndDescription("L", ""), 7, false));
         },
         true},
        {"unequal integers",
         [](IProperty* r, bool s) {
             return AddChild(r, IntegerProperty::Construct(NameAndDescription("L", ""), s ? 8 : 7, false));
         },
         false},
        {"equal strings",
         [](IProperty* r, bool) { return AddChild(r, StringProperty::Construct(NameAndDescription("L", ""), "a")); },
         true},
        {"unequal strings",
         [](IProperty* r, bool s) {
             return AddChild(r, StringProperty::Construct(NameAndDescription("L", ""), s ? "b" : "a"));
         },
         false},
        {"equal locations",
         [](IProperty* r, bool) { return AddChild(r, LocationProperty::Construct(NameAndDescription("L", ""), 4)); },
         true},
        {"unequal location pages",
         [](IProperty* r, bool s) {
             // Both locations keep the value 4 and differ only in the second argument, 0 against
             // 1, so comparing the first part alone would wrongly call them equal.
             IProperty* leaf = AddChild(r, LocationProperty::Construct(NameAndDescription("L", ""), 4));
             Held<ILocationProperty>(CastILocation(leaf))->SetValue(4, s ? 1 : 0);
             return leaf;
         },
         false},
        {"equal wide locations",
         [](IProperty* r, bool) {
             return AddChild(r, LocationProperty2::Construct(NameAndDescription("L", ""), 1ULL << 40));
         },
         true},
        {"unequal wide locations",
         [](IProperty* r, bool s) {
             return AddChild(r, LocationProperty2::Construct(NameAndDescription("L", ""), s ? 1ULL << 40 : 1));
         },
         false},
        {"leaves of different kinds",
         [](IProperty* r, bool s) {
             // The names match and both values would print as 1, so only the kind tells the leaves
             // apart.
             return s ? AddChild(r, StringProperty::Construct(NameAndDescription("L", ""), "1"))
                      : AddChild(r, IntegerProperty::Construct(NameAndDescription("L", ""), 1, false));
         },
         false},
        {"leaves without a value", [](IProperty* r, bool) { return AddPlain(r, "L"); }, false},
        {"different names", [](IProperty* r, bool s) { return AddChild(r, BooleanProperty::Construct(
                                                             NameAndDescription(s ? "M" : "L", ""), true)); },
         false},
        {"different child counts",
         [](IProperty* r, bool s) {
             // N has the single child L in the first tree, but L and K in the second. The shared L
             // is equal, so the number of children has to count.
             IProperty* node = AddPlain(r, "N");
             AddChild(node, BooleanProperty::Construct(NameAndDescription("L", ""), true));
             if (s) {
                 AddChild(node, BooleanProperty::Construct(NameAndDescription("K", ""), true));
             }
             return node;
         },
         false},
        {"equal subtrees with plain inner nodes",
         [](IProperty* r, bool) {
             // N has no value of its own but has a child, and is judged by it. A plain node
             // without children has nothing to compare, which is why the row "leaves without a
             // value" expects false.
             IProperty* node = AddPlain(r, "N");
             AddChild(node, StringProperty::Construct(NameAndDescription("L", ""), "x"));
             return node;
         },
         true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Both roots get the same name, so the result depends only on what the row adds below
        // them.
        Held<IProperty> a = NewRoot("root");
        Held<IProperty> b = NewRoot("root");
        row.build(a.get(), false);
        row.build(b.get(), true);
        EXPECT_EQ(Unchanged([&] { return ComparePropertyTrees(a.get(), b.get()); }), row.equal);
    }

    // This tree has a plain leaf, which would make two separate trees unequal. Compared with
    // itself it is still equal, so identity has to be settled before the leaves are looked at.
    Held<IProperty> same = NewRoot("root");
    AddPlain(same.get(), "L");
    EXPECT_TRUE(ComparePropertyTrees(same.get(), same.get()));
    EXPECT_FALSE(ComparePropertyTrees(same.get(), nullptr));
    EXPECT_FALSE(ComparePropertyTrees(nullptr, same.get()));
}

// The path is split at the slash, and each missing step is made as a plain node before the leaf is
// added below the last one.
TEST_F(PropertyTreeHelpers, AddPropertyPathMakesWhatIsMissingOnce)
{
    Held<IProperty> root = NewRoot("root");
    const unsigned before = EvxPropertyKitTest_LiveObjects();

    IProperty* leaf = AddPropertyPath(root.get(), "A/B", "X", "the leaf", kBooleanKind);
    ASSERT_NE(leaf, nullptr);
    // The three new objects are A, B and the leaf X.
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), before + 3);
    IProperty* a = FindProperty(root.get(), "A");
    IProperty* b = FindProperty(a, "B");
    EXPECT_EQ(SubPropertyNames(root.get()), std::vector<std::string>{"A"});
    EXPECT_EQ(SubPropertyNames(a), std::vector<std::string>{"B"});
    EXPECT_EQ(SubPropertyNames(b), std::vector<std::string>{"X"});
    // The flag tells the nodes made on the way from the requested leaf: it is unset on A and B and
    // set on X.
    EXPECT_FALSE(dynamic_cast<Property*>(a)->GetFlag());
    EXPECT_FALSE(dynamic_cast<Property*>(b)->GetFlag());
    EXPECT_TRUE(dynamic_cast<Property*>(leaf)->GetFlag());
    EXPECT_STREQ(dynamic_cast<Property*>(leaf)->GetDescription(), "the leaf");
    EXPECT_FALSE(GetBooleanProperty(leaf, "X"));
    EXPECT_EQ(References(leaf), 1u) << "the tree holds the only reference";

    // The same path and name again answer the leaf that is already there, not a second X.
    EXPECT_EQ(Unchanged([&] { return AddPropertyPath(root.get(), "A/B", "X", "", kBooleanKind); }), leaf);

    // An unknown kind makes the path, then nothing.
    EXPECT_EQ(AddPropertyPath(root.get(), "C/D", "Y", "", 2), nullptr);
    EXPECT_NE(FindProperty(FindProperty(root.get(), "C"), "D"), nullptr);
    EXPECT_EQ(FindProperty(root.get(), "Y"), nullptr);
    // Five objects in all: A, B and X from before, then C and D. The refused leaf Y adds none.
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), before + 5);

    // Each kind makes its leaf with the zero value.
    const struct {
        int kind;
        const char* name;
        ReferenceCounting::_ClassID view;
    } kinds[] = {
        {kIntegerKind, "I", ReferenceCounting::ClassID_IIntegerProperty},
        {kLocationKind, "L", ReferenceCounting::ClassID_ILocationProperty},
        {kStringKind, "S", ReferenceCounting::ClassID_IStringProperty},
        {kLocation2Kind, "W", ReferenceCounting::ClassID_ILocationProperty2},
    };
    for (const auto& row : kinds) {
        SCOPED_TRACE(row.name);
        // An empty path puts the leaf directly below the root.
        IProperty* made = AddPropertyPath(root.get(), "", row.name, "", row.kind);
        ASSERT_NE(made, nullptr);
        // The answered interface shows the leaf's kind. A successful query adds a reference, which
        // the Release below gives back; it goes through made because view is an untyped pointer.
        void* view = made->QueryInterface(row.view);
        ASSERT_NE(view, nullptr);
        made->Release();
    }
    EXPECT_STREQ(GetStringProperty(root.get(), "S"), "");
    EXPECT_EQ(AddPropertyPath(nullptr, "A", "X", "", kBooleanKind), nullptr);
}

// The root here is no property that children can be attached to. Both a path step and a leaf
// directly below it must fail with null and leave no half-made nodes behind.
TEST_F(PropertyTreeHelpers, AddPropertyPathMakesNothingBelowARootItCannotAttachTo)
{
    ForeignProperty foreign("root");
    EXPECT_EQ(Unchanged([&] { return AddPropertyPath(&foreign, "A", "X", "", kBooleanKind); }), nullptr);
    EXPECT_EQ(Unchanged([&] { return AddPropertyPath(&foreign, "", "X", "", kBooleanKind); }), nullptr);
    // The path is empty and the name is the root's own, so the search finds it and nothing has to
    // be attached.
    EXPECT_EQ(AddPropertyPath(&foreign, "", "root", "", kBooleanKind), &foreign) << "an existing one is answered";
}

// An operation's tree from the test database changes its job kind the way the
// operation does it: new value, sub-properties cleared and rebuilt.
TEST_F(PropertyTreeHelpers, ATreeSwitchedFromBreakpointToCountEventShowsTheCounterSettings)
{
    const int id = TestDatabase();
    Held<IProperty> root = Adopt(GetRootProperty(id));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(GetStringProperty(root.get(), "Type"), "Breakpoint");
    EXPECT_TRUE(GetBooleanProperty(root.get(), "Halt CPU"));
    EXPECT_STREQ(GetStringProperty(root.get(), "PC Size"), "32 Bit");

    {
        // The root itself is the string property that holds the job kind. The block ends the typed
        // reference before the tree is rebuilt.
        Held<StringProperty> type(CastString(root.get()));
        ASSERT_TRUE(type->SetValue("Count Event"));
        type->RemoveAllSubProperties();
    }
    // Fills the emptied root again, now for "Count Event". The new value has to be in place first,
    // since it decides which settings appear.
    ASSERT_TRUE(UpdateSubProperties(id, root.get()));

    EXPECT_EQ(FindProperty(root.get(), "Location"), nullptr);
    EXPECT_EQ(FindProperty(root.get(), "Halt CPU"), nullptr);
    EXPECT_STREQ(GetStringProperty(root.get(), "Event Category"), "System");
    EXPECT_STREQ(GetStringProperty(root.get(), "Signal Type"), "Level High");
    EXPECT_STREQ(GetStringProperty(root.get(), "Overflow"), "no overflow");
    EXPECT_FALSE(GetBooleanProperty(root.get(), "CPU Cycles"));
    IProperty* count = FindProperty(root.get(), "Current Count");
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(SetIntegerValue(count, 12));
    // The inner search may answer null, which the outer one passes on as null, so a missing
    // category fails the check without a crash.
    EXPECT_NE(FindProperty(FindProperty(root.get(), "Event Category"), "Interrupt"), nullptr);

    // Ticking the DMA group shows its channels, whose ids carry the events.
    IProperty* dma = FindProperty(root.get(), "DMA");
    ASSERT_TRUE(SetBooleanValue(dma, true));
    // Runs on the DMA node after its value is set, because the channels depend on the tick.
    ASSERT_TRUE(UpdateSubProperties(id, dma));
    EXPECT_EQ(dynamic_cast<Property*>(FindProperty(root.get(), "Channel 1"))->GetId(), 3011);

    // A copy of the tree compares equal until one value differs.
    Held<Property> copy(dynamic_cast<Property*>(root.get())->Clone());
    EXPECT_TRUE(ComparePropertyTrees(root.get(), copy.get()));
    // Only the copy is changed. Clone has to copy the nodes below the root as well: a shared
    // Channel 0 would change in both trees and they would still compare equal.
    ASSERT_TRUE(SetBooleanValue(FindProperty(copy.get(), "Channel 0"), true));
    EXPECT_FALSE(ComparePropertyTrees(root.get(), copy.get()));
}

}  // namespace
