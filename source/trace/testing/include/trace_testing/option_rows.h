// Checks of an option table against the rows a test expects.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trace_option_tables.h"

namespace TraceTesting {

// A row as a test writes it; the description is expected to equal the name.
struct OptionRow {
    std::int32_t id;
    std::string name;
    std::int32_t type;
    std::vector<std::string> values;
};

// The values a reader sees: the slots up to the first null. A value behind
// that null would be lost to every reader, so it fails the test.
inline std::vector<std::string> OfferedValues(const TraceOption_t& option)
{
    std::vector<std::string> values;
    std::size_t slot = 0;
    for (; slot < TraceOptionValueSlots && option.values[slot] != nullptr; ++slot) {
        values.emplace_back(option.values[slot]);
    }
    EXPECT_LT(slot, static_cast<std::size_t>(TraceOptionValueSlots)) << option.name << ": no null ends the list";
    for (; slot < TraceOptionValueSlots; ++slot) {
        EXPECT_EQ(option.values[slot], nullptr) << option.name << ": a value behind the end of the list";
    }
    return values;
}

// The table holds exactly the expected rows in order, then the end row: id
// 0, empty texts, no values.
template <std::size_t Rows>
void ExpectOptionTable(const TraceOption_t (&table)[Rows], const std::vector<OptionRow>& expected)
{
    ASSERT_EQ(Rows, expected.size() + 1);
    for (std::size_t row = 0; row < expected.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const TraceOption_t& option = table[row];
        EXPECT_EQ(option.id, expected[row].id);
        EXPECT_STREQ(option.name, expected[row].name.c_str());
        EXPECT_STREQ(option.description, expected[row].name.c_str());
        EXPECT_EQ(option.type, expected[row].type);
        EXPECT_EQ(OfferedValues(option), expected[row].values);
    }
    const TraceOption_t& end = table[Rows - 1];
    EXPECT_EQ(end.id, 0);
    EXPECT_STREQ(end.name, "");
    EXPECT_STREQ(end.description, "");
    EXPECT_TRUE(OfferedValues(end).empty());
}

}  // namespace TraceTesting
