/*
 * Checks how ticked events in a job's property tree become 32-bit event codes and a readable text.
 * The fixture opens a test database, builds job trees from it, makes choices and ticks events, and
 * then calls JobBase_t or the free functions of EvxTrace on the tree. Choices must come before
 * ticks, because a choice or a ticked group decides which events the tree offers. The expected
 * codes are put together field by field, so that a wrong bit, category, encoding or signal shows
 * up in its own place. Many calls run inside Unchanged, which passes the call's result on to the
 * check. The last tests feed in missing, mistyped and throwing properties and compare the
 * exception texts.
 */
#include "event_codes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "job_base.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;
using EvxTrace::EventBitSelection;
using EvxTrace::JobBase_t;
using Codes = std::vector<std::uint32_t>;

// Passed as the bit for events that belong to none. Bit 0 gives the field value 1 and bit 2 gives
// 3, while this value gives 0, as 0xFFFFFFFF plus one does in 32 bits.
constexpr std::uint32_t kNoBit = 0xFFFFFFFF;

// The fields of a code, bits 0-15, 16-19, 20-23, 24-27, 28-31.
std::uint32_t Code(std::uint32_t number, std::uint32_t bitField, std::uint32_t category, std::uint32_t encoding,
                   std::uint32_t signalClass)
{
    // Nothing is masked, so each argument must fit its field: a number above 0xFFFF would run into
    // the bit field. Code(17, 1, 1, 1, 5) is 0x51110011. The operands are unsigned, so a signal
    // class of 7 shifted by 28 gives 0x70000000 without touching a sign bit.
    return number | bitField << 16 | category << 20 | encoding << 24 | signalClass << 28;
}

class EventCodes : public KitTest {
protected:
    // The search goes below the direct children: "Miss" is found from "Event 1" although it lies
    // under "L1D". A missing name is recorded as a failure and null is returned, because the fatal
    // ASSERT macros cannot be used in a function that returns a value. The tests use the pointer
    // without a Held, so the tree must stay held meanwhile.
    IProperty* Find(IProperty* node, const char* name)
    {
        IProperty* found = jobBase_.PropertyFind(node, name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void Choose(IProperty* node, const char* name, const char* value)
    {
        EvxFrameworkTesting::Choose(database_, node, name, value);
    }

    // Ticks each named boolean below the node; a ticked group shows its
    // events.
    void Tick(IProperty* node, std::initializer_list<const char*> names)
    {
        // The order of the names matters: a group must stand before its events, since those can be
        // found only after UpdateSubProperties has run on the ticked group. A failed ASSERT leaves
        // this helper, not the test that called it.
        for (const char* name : names) {
            IProperty* event = Find(node, name);
            ASSERT_TRUE(Held<IBooleanProperty>(CastIBoolean(event))->SetValue(true)) << name;
            ASSERT_TRUE(UpdateSubProperties(database_, event));
        }
    }

    Held<IProperty> Job(const char* kind) { return DatabaseJob(database_, kind); }

    // A trace job whose "Global Category" offers the category's events in
    // its four event bits.
    Held<IProperty> TraceJob(const char* category)
    {
        Held<IProperty> root = Job("Trace");
        Choose(root.get(), "Global Category", category);
        return root;
    }

    int database_ = TestDatabase();
    JobBase_t jobBase_{"Core 0"};
};

TEST_F(EventCodes, AGroupOfEventsMakesACodeEachAndANamedText)
{
    Held<IProperty> root = TraceJob("Memory");
    IProperty* bit1 = Find(root.get(), "Event 1");
    Tick(bit1, {"L1D", "Miss", "Hit"});

    EventBitSelection selection;
    // The outcome lands in the selection, so the lambda returns a dummy 0 for Unchanged to pass
    // on.
    Unchanged([&] {
        jobBase_.CollectEventsForBit(root.get(), "Memory", "Prioritized", "Event 1", 0, selection);
        return 0;
    });
    // "Prioritized" gives the encoding 1 and bit 0 the field value 1. The group puts its name into
    // the text but adds no code of its own, so three ticks make two codes.
    EXPECT_EQ(selection.codes, (Codes{Code(17, 1, 1, 1, 5), Code(18, 1, 1, 1, 5)}));
    EXPECT_EQ(selection.text, "L1D:(Miss|Hit)");

    // Events directly under the list join without a separator; other bits
    // and categories give their own fields.
    IProperty* bit3 = Find(root.get(), "Event 3");
    Tick(bit3, {"Load", "Store"});
    EventBitSelection direct;
    jobBase_.CollectEventsForBit(root.get(), "Memory", "Normal", "Event 3", 2, direct);
    EXPECT_EQ(direct.codes, (Codes{Code(1, 3, 1, 0, 5), Code(2, 3, 1, 0, 5)}));
    EXPECT_EQ(direct.text, "LoadStore");

    // A list the tree does not have adds nothing.
    EventBitSelection absent;
    jobBase_.CollectEventsForBit(root.get(), "Memory", "Normal", "Event 9", 0, absent);
    EXPECT_TRUE(absent.codes.empty());
    EXPECT_EQ(absent.text, "");
}

TEST_F(EventCodes, AGroupWithANegativeIdShiftsItsEvents)
{
    Held<IProperty> root = TraceJob("System");
    IProperty* bit2 = Find(root.get(), "Event 2");
    Tick(bit2, {"DMA", "Channel 0", "Channel 1"});

    // "Normal" gives the encoding 0, and the category 3 comes from the name "System".
    EventBitSelection selection;
    jobBase_.CollectEventsForBit(root.get(), "System", "Normal", "Event 2", 1, selection);
    // The group's id -3 adds 2 to the events 10 and 11 under it.
    EXPECT_EQ(selection.codes, (Codes{Code(12, 2, 3, 0, 5), Code(13, 2, 3, 0, 5)}));
    EXPECT_EQ(selection.text, "DMA:(Channel 0|Channel 1)");
}

TEST_F(EventCodes, OnlyTickedEventsWithAnIdAboveZeroMakeCodes)
{
    Held<IProperty> root = TraceJob("System");
    IProperty* bit1 = Find(root.get(), "Event 1");
    Tick(bit1, {"DMA"});
    // The group is ticked first and emptied afterwards, because ticking is what shows its events.
    // What remains is a ticked group with nothing below it.
    dynamic_cast<Property*>(Find(bit1, "DMA"))->RemoveAllSubProperties();
    AddChild(bit1, BooleanProperty::Construct(NameAndDescription("Made Here", ""), true));
    AddChild(bit1, StringProperty::Construct(NameAndDescription("Interrupt Name", ""), "IRQ"));

    // The group ticked but empty (id -3), an event without a database id,
    // the unticked "Interrupt" and a string: nothing.
    EventBitSelection selection;
    jobBase_.CollectEventsForBit(root.get(), "System", "Normal", "Event 1", 0, selection);
    EXPECT_TRUE(selection.codes.empty());
    EXPECT_EQ(selection.text, "");
}

TEST_F(EventCodes, TheCategoryComesFromTheCallerElseFromTheEventId)
{
    Held<IProperty> cases(GetPropertyFromDB(database_, "Event Code Cases"));
    // The rows below keep plain pointers into these two trees, so both must stay held until the
    // loop is done.
    Held<IProperty> pipeline(GetPropertyFromDB(database_, "Pipeline"));
    Held<IBooleanProperty>(CastIBoolean(pipeline.get()))->SetValue(true);
    const struct {
        IProperty* node;
        std::int32_t category;
        Codes codes;
    } rows[] = {
        {Find(cases.get(), "Timer Tick"), 0, {Code(15, 0, 3, 0, 5)}},
        {Find(cases.get(), "Predicate Hit"), 0, {Code(15, 0, 0, 0, 5)}},
        {Find(cases.get(), "Predicate Hit"), 4, {Code(15, 0, 4, 0, 5)}},
        // Stall 15 counts as five codes only when the caller names the stall
        // category.
        {pipeline.get(), 0, {Code(15, 0, 2, 0, 5)}},
        {pipeline.get(),
         2,
         {Code(15, 0, 2, 0, 5), Code(16, 0, 2, 0, 5), Code(17, 0, 2, 0, 5), Code(18, 0, 2, 0, 5),
          Code(20, 0, 2, 0, 5)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.node->GetName()) + " in category " + std::to_string(row.category));
        Codes codes;
        std::string text;
        // The codes start empty in each round, so the returned number must equal the size of the
        // vector.
        const std::uint32_t added = Unchanged([&] {
            return jobBase_.GetEventsForBit(row.node, codes, kNoBit, row.category, 0, true, &text, nullptr);
        });
        EXPECT_EQ(added, row.codes.size());
        EXPECT_EQ(codes, row.codes);
        // The text is the event's name once, even where one event makes five codes. Those five are
        // 15 to 18 and 20; 19 is left out.
        EXPECT_EQ(text, row.node->GetName());
    }
    Codes codes;
    // A null node gives 0, and the text may be null as well.
    EXPECT_EQ(jobBase_.GetEventsForBit(nullptr, codes, 0, 0, 0, true, nullptr, nullptr), 0u);
}

// The signal type is joined to the class bits a code already has, as an OR. An event from the tree
// starts with class 5, so "Level Low" gives 3 | 5 = 7 and "Edge to High" gives 4 | 5 = 5. A name
// outside the table, such as "Pulse", counts as 2 and gives 7, while an empty or missing type is 0
// and leaves 5.
TEST_F(EventCodes, EventCodesOfACategoryCarryTheSignalType)
{
    const struct {
        const char* signalType;  // null: no "Signal Type"
        std::uint32_t signalClass;
    } rows[] = {
        {nullptr, 5}, {"", 5}, {"Level High", 5}, {"Level Low", 7}, {"Edge to High", 5}, {"Both Edges", 7},
        {"Pulse", 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.signalType != nullptr ? row.signalType : "none");
        Held<IProperty> root = NewJob("Count Event");
        Held<IProperty> category(GetPropertyFromDB(database_, "Event Category"));
        dynamic_cast<Property*>(root.get())->AttachSubProperty(dynamic_cast<IAttachableProperty*>(category.get()));
        Choose(root.get(), "Event Category", "Memory");
        Tick(root.get(), {"Load"});
        if (row.signalType != nullptr) {
            AddChild(root.get(), StringProperty::Construct(NameAndDescription("Signal Type", ""), row.signalType));
        }

        // Codes already in the vector take the signal type too.
        Codes codes{Code(9, 0, 0, 0, 0)};
        std::string categoryText;
        // The 2 returned includes the code that was in the vector before the call, not just the
        // one added for "Load".
        EXPECT_EQ(Unchanged([&] {
                      return jobBase_.PropertyGetEventCodes(root.get(), "Event Category", codes, categoryText);
                  }),
                  2u);
        const std::uint32_t signalType = EvxTrace::SignalTypeCode(row.signalType);
        // The earlier code started with class 0, so it shows the bare signal type: 3 for "Level
        // Low", beside the 7 of "Load". Its category field stays 0, for only the signal type is
        // applied to it.
        EXPECT_EQ(codes, (Codes{Code(9, 0, 0, 0, signalType), Code(1, 0, 1, 0, row.signalClass)}));
        EXPECT_EQ(categoryText, "Memory");
    }
}

TEST_F(EventCodes, TheSystemCategoryUsesTheSystemEventUnlessItOffersEventsOfItsOwn)
{
    Held<IProperty> root = Job("Count Event");
    std::string categoryText;
    Codes codes;
    // The job's category is "System" without any choice made here, and the single code is the
    // event's plain id: no category field is added, only the signal type in the top four bits.
    EXPECT_EQ(jobBase_.PropertyGetEventCodes(root.get(), "Event Category", codes, categoryText), 1u);
    EXPECT_EQ(categoryText, "System");
    EXPECT_EQ(codes, Codes{3050u | 5u << 28}) << "the system event's id with the signal type";

    // Without a category property, or naming none, the system event too.
    for (const char* categoryName : {"No Such Category", static_cast<const char*>(nullptr)}) {
        // The category text is written only when a category was found, so the marker must survive
        // both calls. The cast on the null gives both list entries one type, without which the
        // loop would not compile.
        Codes systemCodes;
        std::string untouched = "kept";
        jobBase_.PropertyGetEventCodes(root.get(), categoryName, systemCodes, untouched);
        EXPECT_EQ(systemCodes, Codes{3050u | 5u << 28});
        EXPECT_EQ(untouched, "kept");
    }

    // A system event with choices of its own: the category's events are
    // collected, the system event's among them.
    Choose(root.get(), "System Event", "Peripheral");
    Choose(root.get(), "Signal Type", "Level Low");
    Tick(root.get(), {"Interrupt", "Timer"});
    // The earlier code must go, because the call keeps what it finds in the vector and counts it
    // in its result.
    codes.clear();
    EXPECT_EQ(Unchanged([&] {
                  return jobBase_.PropertyGetEventCodes(root.get(), "Event Category", codes, categoryText);
              }),
              2u);
    EXPECT_EQ(codes, (Codes{Code(1, 0, 3, 0, 7), Code(20, 0, 3, 0, 7)}));
    EXPECT_EQ(EvxTrace::CountCategoryEvents(root.get()), 2u);
}

TEST_F(EventCodes, TheEventCategoryOfAJobAndHowManyEventsItSelects)
{
    Held<IProperty> trace = Job("Trace");
    Held<IProperty> counter = Job("Count Event");
    Choose(counter.get(), "Event Category", "Memory");
    Held<IProperty> breakpoint = Job("Breakpoint");
    Held<IProperty> flag =
        AdoptProperty(BooleanProperty::Construct(NameAndDescription("Global Category", ""), true));
    // The result is true just for the tree with a "Global Category" string. The last tree has that
    // very name but is a boolean, so it counts as having no category.
    const struct {
        IProperty* root;
        bool global;
        const char* category;
    } rows[] = {
        {trace.get(), true, "Memory"},
        {counter.get(), false, "Memory"},
        {breakpoint.get(), false, nullptr},
        {flag.get(), false, nullptr},
        {nullptr, false, nullptr},
    };
    for (const auto& row : rows) {
        // Starting from a text that is not null proves that null is really written when there is
        // no category.
        const char* category = "unset";
        EXPECT_EQ(Unchanged([&] { return EvxTrace::GetEventCategory(row.root, &category); }), row.global);
        if (row.category != nullptr) {
            EXPECT_STREQ(category, row.category);
        } else {
            EXPECT_EQ(category, nullptr);
        }
    }
    // A caller that wants only the yes or no may pass null for the text.
    EXPECT_TRUE(EvxTrace::GetEventCategory(trace.get(), nullptr));

    // A chosen category alone counts for nothing; the number follows the ticked events.
    EXPECT_EQ(EvxTrace::CountCategoryEvents(counter.get()), 0u);
    Tick(counter.get(), {"Load", "Store"});
    EXPECT_EQ(Unchanged([&] { return EvxTrace::CountCategoryEvents(counter.get()); }), 2u);
    EXPECT_EQ(EvxTrace::CountCategoryEvents(breakpoint.get()), 0u);
}

TEST_F(EventCodes, CategoryEncodingAndSignalTables)
{
    const struct {
        const char* text;
        std::int32_t category;
        std::int32_t encoding;
        std::uint32_t signalType;
    } rows[] = {
        {"Memory", 1, 0, 2},       {"Stall", 2, 0, 2},        {"System", 3, 0, 2},     {"External(8)", 4, 0, 2},
        {"Predication", 5, 0, 2},  {"memory", 0, 0, 2},       {"Prioritized", 0, 1, 2}, {"Edge to High", 0, 0, 4},
        {"Both Edges", 0, 0, 6},   {"Level High", 0, 0, 5},   {"Level Low", 0, 0, 3},  {"", 0, 0, 0},
        {nullptr, 0, 0, 0},
    };
    // Each text goes to the three functions, whatever table it belongs to. Matching depends on
    // case: "Memory" is category 1, "memory" is 0. An unknown category or encoding gives 0, but a
    // signal type that is not empty and not known gives 2; just the empty and the null text give 0
    // there.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text != nullptr ? row.text : "null");
        EXPECT_EQ(EvxTrace::EventCategoryCode(row.text), row.category);
        EXPECT_EQ(EvxTrace::IsPrioritizedEncoding(row.text), row.encoding);
        EXPECT_EQ(EvxTrace::SignalTypeCode(row.text), row.signalType);
    }
}

TEST_F(EventCodes, TheCountedEventIsTheIdOfEventToCount)
{
    Held<IProperty> counters = Job("L3 Profile Counters");
    EXPECT_EQ(Unchanged([&] { return jobBase_.PropertyGetEvent(counters.get()); }), 0x01060001);
    // A choice with a number of its own gives that number while it is chosen.
    Choose(counters.get(), "Event to Count", "L3 Miss");
    EXPECT_EQ(jobBase_.PropertyGetEvent(counters.get()), 10301);
    EXPECT_EQ(jobBase_.PropertyGetId(counters.get(), "Event to Count"), 10301);

    Held<IProperty> breakpoint = Job("Breakpoint");
    Held<IProperty> flag =
        AdoptProperty(BooleanProperty::Construct(NameAndDescription("Event to Count", ""), true));
    // A missing property and a null root give the same text. A property with the right name but of
    // boolean kind gives another, so the two causes can be told apart.
    const struct {
        IProperty* root;
        const char* error;
    } rows[] = {
        {breakpoint.get(), "Internal Error : PropertyGetEvent unable to locate property"},
        {nullptr, "Internal Error : PropertyGetEvent unable to locate property"},
        {flag.get(), "Internal Error : PropertyGetEvent detected unexpected property tree"},
    };
    for (const auto& row : rows) {
        try {
            jobBase_.PropertyGetEvent(row.root);
            ADD_FAILURE() << "no exception for " << row.error;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), row.error);
        }
    }
}

// A property of another library that fails when its sub-properties are
// fetched, or when asked how many it has.
class FailingProperty : public ForeignProperty {
public:
    // The child decides which call fails: without one, counting throws; with one, the count is 1
    // and the fetch throws. The child is kept as a plain pointer without a reference and must
    // outlive this object.
    FailingProperty(const char* name, IProperty* child) : ForeignProperty(name), child_(child) {}

    unsigned GetNumSubProperties() override
    {
        if (child_ == nullptr) {
            throw std::logic_error("count failed");
        }
        return 1;
    }
    void GetSubProperties(IProperty**) override { throw std::logic_error("fetch failed"); }

private:
    IProperty* child_;
};

// A list whose only entry is the given one.
class ListOf : public ForeignProperty {
public:
    ListOf(const char* name, IProperty* entry) : ForeignProperty(name), entry_(entry) {}
    unsigned GetNumSubProperties() override { return 1; }
    void GetSubProperties(IProperty** subProperties) override
    {
        // The caller receives a reference of its own, so one is added before the pointer is handed
        // out; without it, the caller's release would take away a reference it was not given.
        entry_->AddRef();
        subProperties[0] = entry_;
    }

private:
    IProperty* entry_;
};

TEST_F(EventCodes, CollectingFromAListThatFailsThrowsItsText)
{
    // The entry is declared first and so destroyed last, since the two lists point to it without
    // holding it.
    FailingProperty entryThatFails("Miss", nullptr);
    FailingProperty listThatFails("Event 1", &entryThatFails);
    ListOf listWithAFailingEntry("Event 1", &entryThatFails);
    const struct {
        IProperty* root;
        const char* error;
    } rows[] = {
        {&listThatFails, "Internal Error : Exception returned from GetSubProperties"},
        {&listWithAFailingEntry, "Internal Error : Exception returned from GetEventsForBit"},
    };
    for (const auto& row : rows) {
        EventBitSelection selection;
        try {
            // The first root fails while its entries are fetched, the second hands over its entry
            // and fails while that entry's events are gathered. Both properties throw
            // std::logic_error, which the handler below would not catch, so the collector must
            // turn it into a std::runtime_error with its own text.
            jobBase_.CollectEventsForBit(row.root, "Memory", "Normal", "Event 1", 0, selection);
            ADD_FAILURE() << "no exception for " << row.error;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), row.error);
        }
    }
}

}  // namespace
