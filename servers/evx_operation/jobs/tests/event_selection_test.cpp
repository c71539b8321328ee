// The events a job tree selects: PropertyGetEvents over the category setting
// and the system events, and the walk of GetSelectedEvents with its groups,
// its categories, the "Stall" event 15 and its text pieces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "job_kinds_fixture.h"

namespace {

using namespace EvxJobsTesting;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Codes = std::vector<std::uint32_t>;

class EventSelection : public JobKindTest {};

TEST_F(EventSelection, TheEventsBelowTheCategoryGetTheSignalType)
{
    const struct {
        const char* what;
        const char* category;
        std::initializer_list<const char*> ticked;
        const char* signalType;  // null: no "Signal Type"
        Codes codes;
    } rows[] = {
        {"an event and one of a group shifted by its negative kind number", "Memory", {"L1D miss", "L2 miss"},
         "Level Low", {0x30100002, 0x3010000F}},
        {"the Stall event 15 counts its four stages, not the fourth", "Stall", {"Pipeline stall"}, "",
         {0x20000F, 0x200010, 0x200011, 0x200012, 0x200014}},
        {"no signal type", "Stall", {"L1P stall"}, nullptr, {0x200001}},
        {"another signal type", "Memory", {"L2 hit"}, "Pulse", {0x20100010}},
        {"a category without a ticked event", "Memory", {}, "Level High", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Held<IProperty> root = EventJob("Breakpoint", row.category, row.ticked);
        if (row.signalType != nullptr) {
            AddText(root.get(), "Signal Type", row.signalType);
        }
        Codes codes;
        std::string category = "before";
        EXPECT_EQ(jobs_->PropertyGetEvents(root.get(), "Event Category", codes, category), row.codes.size());
        EXPECT_THAT(codes, ElementsAreArray(row.codes)) << "bits 16 to 19 stay 0";
        EXPECT_EQ(category, row.category);
    }
}

TEST_F(EventSelection, ASystemEventOfItsOwnIsTheOneCode)
{
    // "System" shows the system event, which has no choices of its own.
    Held<IProperty> system = EventJob("Breakpoint", "System", {});
    AddText(system.get(), "Signal Type", "Both Edges");
    Codes codes;
    std::string category;
    EXPECT_EQ(jobs_->PropertyGetEvents(system.get(), "Event Category", codes, category), 1u);
    EXPECT_THAT(codes, ElementsAre(0x60000123u));
    EXPECT_EQ(category, "System");

    // Without the category setting, or without a name, the job's "System
    // Event", else its "Event Type", is the event; the category is left.
    Held<IProperty> plain = NewJob("Breakpoint");
    AddFromDatabase(database_, plain.get(), "Event Type");
    AddText(plain.get(), "Signal Type", "Edge to High");
    codes = {7};
    category = "kept";
    EXPECT_EQ(jobs_->PropertyGetEvents(plain.get(), "Event Category", codes, category), 2u);
    EXPECT_THAT(codes, ElementsAre(7u, 0x40000321u)) << "only the system event's code gets the signal type";
    EXPECT_EQ(category, "kept");
    codes.clear();
    AddFromDatabase(database_, plain.get(), "System Event");
    EXPECT_EQ(jobs_->PropertyGetEvents(plain.get(), nullptr, codes, category), 1u);
    EXPECT_THAT(codes, ElementsAre(0x40000123u));

    // A system event that is no text appends nothing.
    Held<IProperty> odd = NewJob("Breakpoint");
    AddBoolean(odd.get(), "Event Type", true);
    codes.clear();
    EXPECT_EQ(jobs_->PropertyGetEvents(odd.get(), "Event Category", codes, category), 0u);
}

TEST_F(EventSelection, TheWalkNumbersBitsCategoriesAndNames)
{
    Held<IProperty> root = EventJob("Breakpoint", "Memory", {"L1D miss", "L2 miss", "L2 hit"});
    IProperty* categorySetting = EvxTrace::FindProperty(root.get(), "Event Category");
    // As an event bit's list is walked: each entry with the bit's one text.
    Codes codes;
    std::string text;
    std::uint32_t added = 0;
    for (const auto& entry : EvxTrace::SubPropertiesOf(*categorySetting)) {
        added += jobs_->GetSelectedEvents(entry.get(), codes, 1, 0, true, true, &text, nullptr);
    }
    EXPECT_EQ(added, 3u);
    // Bit 1 + 1, each event's own category 1 (0 was given), prioritized.
    EXPECT_THAT(codes, ElementsAre(0x01120002u, 0x0112000Fu, 0x01120010u));
    EXPECT_EQ(text, "L1D miss|L2:(L2 miss|L2 hit)");

    // A given category replaces the event's own; without text nothing is
    // named.
    codes.clear();
    EXPECT_EQ(jobs_->GetSelectedEvents(categorySetting, codes, 0xFFFFFFFF, 4, false, false, nullptr, nullptr), 3u);
    EXPECT_THAT(codes, ElementsAre(0x400002u, 0x40000Fu, 0x400010u));

    // A leaf walked on its own has no group to shift it.
    codes.clear();
    EXPECT_EQ(jobs_->GetSelectedEvents(EvxTrace::FindProperty(root.get(), "L2 miss"), codes, 0xFFFFFFFF, 1, false,
                                       false, nullptr, nullptr),
              1u);
    EXPECT_THAT(codes, ElementsAre(0x100005u));
    EXPECT_EQ(jobs_->GetSelectedEvents(nullptr, codes, 0, 1, false, false, nullptr, nullptr), 0u);
}

}  // namespace
