/*
 * Checks how system trace attributes are looked up by name. Names with a master prefix and number
 * are matched against a list of targets, while the STP names are answered from two tables passed
 * by pointer. Core memory attributes go through a separate function that needs no device. The
 * tests share a table row type that pairs a name with the expected answer, and a failed master
 * lookup must leave the caller's value and type as they were.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane3_testing/cell_fixture.h"
#include "system_trace_attributes.h"
#include "system_trace_master_records.h"
#include "target_bwt2.h"
#include "target_ringacc.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

struct AttributeCase {
    const char* name;
    bool answered;
    // The start of the value.
    const char* value;
    int32_t type;
};

TEST(SystemTraceAttributes, MastersAndTimestampsAnswerByName)
{
    Testing::CellFixture cells;
    TargetBwt2_t probe{&cells.Device(), "DRU0_TARGET", {2, 3, "DRU0_T"}};
    // 0x60 is 96, so "RA_96" and "RA_0x60" both name this master.
    TargetRingAcc_t ringAccelerator{&cells.Device(), "SOC PKTSS Ring Accl.", {1, 0x60, "PKTSS_RA"}};
    const std::vector<TargetBase_t*> masters = {&ringAccelerator, &probe};
    // Masters mapped to 0 are listed in ascending order, so this gives "5;12" and leaves out 9.
    // The workaround list keeps its own order, "105;74".
    const SplitGrayMasterMap_t splitGray = {{12, 0}, {5, 0}, {9, 1}};
    const DecoderMasterList_t workaround = {105, 74};

    // The number may be decimal or hexadecimal, and text after the digits is ignored, but at least
    // one digit is needed. 0x103 still finds master 3. The prefix must fit as well: "BWT2_96"
    // fails although the ring accelerator has number 96.
    const AttributeCase cases[] = {
        {"BWT2_3", true, "DRU0_T;", kTextAttributeType},
        {"BWT2_0x103", true, "DRU0_T;", kTextAttributeType},
        {"BWT2_3x", true, "DRU0_T;", kTextAttributeType},
        {"BWT2_003", true, "DRU0_T;", kTextAttributeType},
        {"BWT2_x", false, "", 0},
        {"BWT2_", false, "", 0},
        {"BWT2_4", false, "", 0},
        {"BWT2_96", false, "", 0},
        {"RA_96", true, "PKTSS_RA;", kTextAttributeType},
        {"RA_0x60", true, "PKTSS_RA;", kTextAttributeType},
        {"RA_7", false, "", 0},
        {"STP_Global_Timestamp", true, "1", kFlagAttributeType},
        {"STP_Split_Gray_Timestamp", true, "5;12", kTextAttributeType},
        {"STP_Workaround_Masters", true, "105;74", kTextAttributeType},
        {"STM_Unknown", false, "", 0},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value = "untouched";
        int32_t type = -1;
        ASSERT_EQ(GetSystemTraceMasterAttribute(&splitGray, &workaround, masters, c.name, value, type), c.answered);
        if (c.answered) {
            // Compares just the start of the value, so whatever follows the master's name is left
            // open.
            EXPECT_EQ(value.rfind(c.value, 0), 0u) << value;
            EXPECT_EQ(value.find("MASTERNAME"), std::string::npos) << value;
            EXPECT_EQ(type, c.type);
        } else {
            EXPECT_EQ(value, "untouched");
            EXPECT_EQ(type, -1);
        }
    }
    EXPECT_STREQ(kStpWorkaroundMastersAttribute, "STP_Workaround_Masters");
}

TEST(SystemTraceAttributes, ASocWithoutTheTablesGivesNoAnswer)
{
    // No master is mapped to 0 here, so there is nothing to list. An empty result counts as no
    // answer, the same as a null table.
    const SplitGrayMasterMap_t noSplitGray = {{9, 1}};
    const DecoderMasterList_t noWorkaround;
    std::string value;
    int32_t type = -1;
    for (const char* name : {"STP_Split_Gray_Timestamp", "STP_Workaround_Masters"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(GetSystemTraceMasterAttribute(nullptr, nullptr, {}, name, value, type));
        EXPECT_FALSE(GetSystemTraceMasterAttribute(&noSplitGray, &noWorkaround, {}, name, value, type));
    }
}

TEST(SystemTraceAttributes, CoreRoutesFallBackToTheMemoryAttributes)
{
    // The last row shows that a similar spelling is not accepted.
    const AttributeCase cases[] = {
        {"TargetMemoryAccessSize", true, "2", kNumberAttributeType},
        {"TargetEndianity", true, "1", kNumberAttributeType},
        {"TargetEndianness", false, "", 0},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value;
        int32_t type = -1;
        ASSERT_EQ(GetCoreMemoryAttribute(c.name, value, type), c.answered);
        if (c.answered) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(type, c.type);
        }
    }
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
