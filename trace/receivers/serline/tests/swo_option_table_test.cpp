/*
 * Holds two option tables against one list of expected rows, field by field: the constant rows and
 * the module's own table. One helper does both comparisons, and its flag says whether the probe
 * kind must still be unset, which is asked of the constant rows only. The second test also checks
 * that the two tables lie apart in memory.
 */
#include <gtest/gtest.h>

#include <string>

#include "swo_option_table.h"

namespace {

using namespace Qx::Kel::Trace::SerlineRcvr;

struct ExpectedRow {
    uint32_t id;
    std::string key;
    std::string label;
    std::string group;
    std::string values;
    uint32_t kindCode;
    uint32_t displayKind;
    uint8_t advanced;
    uint8_t extraFlag1;
    uint8_t extraFlag2;
};

// The rows as the receiver's documentation lists them.
const ExpectedRow kExpected[] = {
    {0, "RCVRFWVER", "", "SWO Selection", "", 8, 6, 0, 0, 0},
    {1, "ENCTYPE", "Encoding Type", "SWO Selection", "UART", 8, 1, 0, 0, 1},
    {2, "PRESCALAR", "Prescalar", "SWO Selection", "Auto,Manual", 8, 1, 0, 0, 0},
    {3, "PRESCALARVAL", "", "SWO Selection", "Prescalar value", 2, 5, 0, 0, 1},
    {4, "CLKFREQ", "Target Clk Frequency", "UART Options", "Auto,Manual", 1, 1, 0, 0, 1},
    {5, "CLKFREQVAL", "", "UART Options", "Frequency in Hz", 4, 5, 0, 0, 1},
    {6, "COMPORT", "COM Port Number", "UART Options", "", 1, 1, 0, 0, 1},
    {7, "TSPRESCALAR", "Resolution", "Timestamping", "1,4,16,64", 8, 1, 0, 0, 0},
    {8, "", "", "", "", 8, 6, 0, 0, 0},
};

// The parameter takes an array of exactly kSwoOptionRowCount rows, so a table of another length
// does not compile. The loop runs to that count and not to the size of kExpected, so a row added
// to the table needs its expected row too.
void ExpectRows(const SwoOptionRow (&table)[kSwoOptionRowCount], bool probeKindUnset)
{
    for (int index = 0; index < kSwoOptionRowCount; ++index) {
        SCOPED_TRACE("row " + std::to_string(index));
        const SwoOptionRow& row = table[index];
        const ExpectedRow& expected = kExpected[index];
        EXPECT_EQ(row.id, expected.id);
        EXPECT_EQ(row.key, expected.key);
        EXPECT_EQ(row.label, expected.label);
        EXPECT_EQ(row.group, expected.group);
        EXPECT_EQ(row.values, expected.values);
        EXPECT_EQ(row.kindCode, expected.kindCode);
        EXPECT_EQ(row.displayKind, expected.displayKind);
        EXPECT_EQ(row.advanced, expected.advanced);
        EXPECT_EQ(row.extraFlag1, expected.extraFlag1);
        EXPECT_EQ(row.extraFlag2, expected.extraFlag2);
        if (probeKindUnset) {
            // 2 is the value of a probe kind not yet set.
            EXPECT_EQ(row.probeKind, 2u);
        }
    }
}

TEST(SwoOptionTable, RowsInIdOrderEndedByTheNoOptionRow)
{
    ExpectRows(kSwoOptionRows, true);
}

// The module's table is a copy of the constant rows, whose probe kinds the
// options reader writes.
TEST(SwoOptionTable, TheModulesTableIsACopyOfTheRows)
{
    ExpectRows(SwoOptionTable, false);
    // Equal contents are not enough: if both names meant one array, writing a probe kind would
    // change the constant rows.
    EXPECT_NE(&SwoOptionTable[0], &kSwoOptionRows[0]);
}

}  // namespace
