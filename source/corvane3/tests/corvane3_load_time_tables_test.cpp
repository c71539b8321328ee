/*
 * Compares three trace tables, the option table and two id tables, with rows written out by hand.
 * The option table goes to the shared ExpectOptionTable helper; the two id tables go through
 * ExpectIdTable, which takes the row count from the array type and checks position, id and name
 * row by row. Order matters throughout, so a row that is inserted or moved needs the same change
 * at the same place in the expected list.
 */
#include "soc_system_trace_ids.h"
#include "soc_trace_buffer_settings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "trace_testing/option_rows.h"

namespace {

TEST(TraceBufferOptionTable, RowsTwoToSixThenTheEndRow)
{
    // No option 1. Buffer type offers circular first; the address and size
    // rows carry one hint each, their values being free text.
    TraceTesting::ExpectOptionTable(TraceBufferOptionTable,
                                    {
                                        {2, "Connection Type", 8, {"Auto", "Remote-Memory"}},
                                        {3, "Buffer Type", 8, {"Circular", "Stop-on-full"}},
                                        {4, "Trigger type", 8, {"None", "Before", "About", "After"}},
                                        {5, "Buffer Address / IP Address", 8, {"auto or hex address or x.x.x.x"}},
                                        {6, "Buffer Size / Core Id", 8, {"auto or buffer size or CPU id"}},
                                    });
}

using IdAndName = std::pair<std::uint32_t, std::string>;

// Each row's index is its position; id and name as expected, in order.
template <std::size_t Rows>
void ExpectIdTable(const TraceIdName_t (&table)[Rows], const std::vector<IdAndName>& expected)
{
    // Fatal, because a table longer than the list would make the loop read past the end of
    // expected, and a shorter one would leave expected rows unchecked.
    ASSERT_EQ(Rows, expected.size());
    for (std::size_t row = 0; row < Rows; ++row) {
        // The checks below sit on the same source lines for each row, so this trace is what tells
        // which row failed.
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(table[row].index, static_cast<std::int32_t>(row));
        EXPECT_EQ(table[row].id, expected[row].first);
        EXPECT_STREQ(table[row].name, expected[row].second.c_str());
    }
}

TEST(TraceSourceCategoryTable, ErrorRowThenTheFourCategories)
{
    ExpectIdTable(TraceSourceCategoryTable, {
                                                {0xC0BADBAD, "Error"},
                                                {0xC000000A, "STM Software Messages"},
                                                {0xC000000B, "Bus Watch"},
                                                {0xC000000C, "Bus Watch 2"},
                                                {0xC000000D, "Packet SubSystem / Ring Accelerator trace"},
                                            });
}

TEST(SystemTraceModuleTable, ErrorRowThenElevenModulesWithMcuAndSocTwice)
{
    // MCU and SOC each stand under two ids, MCU under 0x81000002 and 0x81000009, so a name alone
    // does not pick out a row. The twelve rows take the indices 0 to 11.
    ExpectIdTable(SystemTraceModuleTable, {
                                              {0x81BADBAD, "ERROR"},
                                              {0x81000000, "STMSWMSG"},
                                              {0x81000001, "BWT"},
                                              {0x81000002, "MCU"},
                                              {0x81000003, "SOC"},
                                              {0x81000004, "PSMX0"},
                                              {0x81000005, "PSMX1"},
                                              {0x81000006, "TRIVA"},
                                              {0x81000007, "TRIVO"},
                                              {0x81000008, "Q9"},
                                              {0x81000009, "MCU"},
                                              {0x8100000A, "SOC"},
                                          });
}

}  // namespace
