#include "prop_accessors.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "evx_property_kit_testing/kit_test.h"
#include "job_manager_interface.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;

using PropertyAccessors = KitTest;

// The settings of a debug cell as the test database makes them: the switch
// 0x80850000 set, its locations 0x1000 and 0x2000 and integers 16 and 70000,
// the flag 0x80853000 set, the string 0x80851000 "Fast" and the integer
// 0x80852000 300.
TEST_F(PropertyAccessors, EachReaderTakesOnlyItsKindAndLeavesTheDestinationOtherwise)
{
    Held<IProperty> cell(GetPropertyFromDB(TestDatabase(), "Cell Settings"));
    ASSERT_NE(cell, nullptr);
    JobManagerInterface finder("Cell");
    constexpr std::uint32_t kMissing = 0x80859999;

    const struct {
        const char* what;
        std::uint32_t id;
        std::uint8_t boolean;
        std::uint8_t byte;
        std::uint16_t word;
        std::string text;
        std::uint32_t address;
    } cases[] = {
        {"a boolean", 0x80853000, 1, 0xEE, 0xEEEE, "old", 0},
        {"a string", 0x80851000, 0xEE, 0xEE, 0xEEEE, "Fast", 0},
        {"the integer 300", 0x80852000, 0xEE, 44, 300, "old", 0},
        {"the integer 70000", 0x80850004, 0xEE, 0x70, 4464, "old", 0},
        {"a location", 0x80850001, 0xEE, 0xEE, 0xEEEE, "old", 0x1000},
        {"a plain property", 0x80800000, 0xEE, 0xEE, 0xEEEE, "old", 0},
        {"an absent id", kMissing, 0xEE, 0xEE, 0xEEEE, "old", 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        std::uint8_t boolean = 0xEE;
        std::uint8_t byte = 0xEE;
        std::uint16_t word = 0xEEEE;
        std::string text = "old";
        const std::uint32_t address = Unchanged([&] {
            prop_read_bool(cell.get(), &finder, &boolean, row.id);
            prop_read_char(cell.get(), &finder, &byte, row.id);
            prop_read_short(cell.get(), &finder, &word, row.id);
            prop_read_string(cell.get(), &finder, &text, row.id);
            return prop_read_int(cell.get(), row.id, &finder);
        });
        EXPECT_EQ(boolean, row.boolean);
        EXPECT_EQ(byte, row.byte);
        EXPECT_EQ(word, row.word);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(address, row.address);
    }

    // Null destinations, node or finder change nothing and do not fail.
    prop_read_bool(cell.get(), &finder, nullptr, 0x80853000);
    prop_read_string(cell.get(), &finder, nullptr, 0x80851000);
    EXPECT_EQ(prop_read_int(nullptr, 0x80850001, &finder), 0u);
    EXPECT_EQ(prop_read_int(cell.get(), 0x80850001, nullptr), 0u);
}

// The five destinations of prop_read_value_group, compared as one.
struct ValueGroup {
    std::uint8_t flag;
    std::uint32_t firstAddress;
    std::uint16_t firstWidth;
    std::uint32_t secondAddress;
    std::uint16_t secondWidth;

    bool operator==(const ValueGroup& other) const
    {
        return flag == other.flag && firstAddress == other.firstAddress && firstWidth == other.firstWidth &&
               secondAddress == other.secondAddress && secondWidth == other.secondWidth;
    }
};

std::ostream& operator<<(std::ostream& out, const ValueGroup& group)
{
    return out << int(group.flag) << "/" << group.firstAddress << "/" << group.firstWidth << "/"
               << group.secondAddress << "/" << group.secondWidth;
}

ValueGroup ReadValueGroup(IProperty* node, JobManagerInterface& finder)
{
    ValueGroup group{7, 1, 2, 3, 4};
    Unchanged([&] {
        prop_read_value_group(node, &group.flag, &group.firstAddress, &group.firstWidth, &group.secondAddress,
                              &group.secondWidth, &finder);
        return 0;
    });
    return group;
}

TEST_F(PropertyAccessors, TheValueGroupIsReadOnlyWhileItsSwitchIsSet)
{
    const int database = TestDatabase();
    Held<IProperty> cell(GetPropertyFromDB(database, "Cell Settings"));
    JobManagerInterface finder("Cell");
    IProperty* flagProperty = finder.PropertyFindById(cell.get(), 0x80853000);
    IProperty* switchProperty = finder.PropertyFindById(cell.get(), 0x80850000);
    ASSERT_NE(switchProperty, nullptr);
    const ValueGroup untouched{7, 1, 2, 3, 4};

    EXPECT_EQ(ReadValueGroup(cell.get(), finder), (ValueGroup{1, 0x1000, 16, 0x2000, 70000 & 0xFFFF}));

    // With the switch clear, its settings and the flag are still in the tree
    // but nothing is read.
    ASSERT_TRUE(Held<IBooleanProperty>(CastIBoolean(switchProperty))->SetValue(false));
    ASSERT_TRUE(Held<IBooleanProperty>(CastIBoolean(flagProperty))->SetValue(false));
    ASSERT_EQ(switchProperty->GetNumSubProperties(), 4u);
    EXPECT_EQ(ReadValueGroup(cell.get(), finder), untouched);

    // Set without its settings: an absent address reads 0, an absent width
    // is left.
    ASSERT_TRUE(UpdateSubProperties(database, switchProperty));
    ASSERT_EQ(switchProperty->GetNumSubProperties(), 0u);
    ASSERT_TRUE(Held<IBooleanProperty>(CastIBoolean(switchProperty))->SetValue(true));
    EXPECT_EQ(ReadValueGroup(cell.get(), finder), (ValueGroup{0, 0, 2, 0, 4}));

    // No switch at all.
    EXPECT_EQ(ReadValueGroup(nullptr, finder), untouched);
}

}  // namespace
