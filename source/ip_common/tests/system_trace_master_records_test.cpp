// Built against the records' own INTERFACE library alone: the header needs
// nothing but the standard library.
#include "system_trace_master_records.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

TEST(SystemTraceMasterRecords, TheProbeConfigurationKeepsItsLayout)
{
    EXPECT_EQ(sizeof(Bwt2Config_t), 100u);
    EXPECT_EQ(offsetof(Bwt2Config_t, addr_range_flag), 14u);
    EXPECT_EQ(offsetof(Bwt2Config_t, addr_high_lsb), 16u);
    EXPECT_EQ(offsetof(Bwt2Config_t, attr0_value), 22u);
    EXPECT_EQ(offsetof(Bwt2Config_t, master_group), 92u);
    EXPECT_EQ(offsetof(Bwt2Config_t, no_status_check), 96u);

    // The attribute table walks the fields in order, value then mask, with
    // the 16-bit fields of attributes 0, 8, 15 and 30.
    std::size_t next = offsetof(Bwt2Config_t, attr0_value);
    for (int attribute = 0; attribute < kBwt2AttributeCount; ++attribute) {
        const Bwt2AttributeField_t& field = kBwt2AttributeFields[attribute];
        const bool wide = attribute == 0 || attribute == 8 || attribute == 15 || attribute == 30;
        EXPECT_EQ(field.size, wide ? 2u : 1u) << attribute;
        EXPECT_EQ(field.value, next) << attribute;
        EXPECT_EQ(field.mask, next + field.size) << attribute;
        next = field.mask + field.size;
    }
    EXPECT_EQ(next, offsetof(Bwt2Config_t, master_group));
}

}  // namespace
