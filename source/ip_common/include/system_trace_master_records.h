// The configurations of the system-trace masters that the trace aggregator
// merges, as their targets hand them to the routes and as the system-trace
// decode units read them back from the masters' description strings: the
// bus-traffic monitor v2 probe and the ring-accelerator trace.
//
// Standard library only: the decode units compile this header without the
// platform's. The records keep their field order and natural alignment, so
// that a Bwt2Config_t is 100 bytes wherever it is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The trace attribute through which the aggregator routes tell the
// system-trace decoders the master ids that need the decoders' workaround,
// ";"-separated in the SoC's order.
constexpr const char kStpWorkaroundMastersAttribute[] = "STP_Workaround_Masters";

// One bus-traffic monitor v2 probe's configuration. Attribute k is one
// transaction attribute of the bus, a value and a mask of the same width:
// 16 bits for attributes 0, 8, 15 and 30, 8 bits for the others; the
// boolean attributes (1, 5, 6, 18, 23, 24, 25) use bit 0 only.
struct Bwt2Config_t {
    // The sampling window in clock cycles, 4096..16777215.
    uint32_t sample_period;
    // The statistics mode, 0, 1 or 2; 3 when none was chosen.
    uint32_t mode;
    // The lower filter address: bits 0..31, bits 32..47.
    uint32_t addr_low_lsb;
    uint16_t addr_low_msb;
    // Nonzero: the filter is an address range.
    uint8_t addr_range_flag;
    // The upper filter address: bits 0..31, bits 32..47.
    uint32_t addr_high_lsb;
    uint16_t addr_high_msb;
    uint16_t attr0_value;
    uint16_t attr0_mask;
    uint8_t attr1_value;
    uint8_t attr1_mask;
    uint8_t attr2_value;
    uint8_t attr2_mask;
    uint8_t attr3_value;
    uint8_t attr3_mask;
    uint8_t attr4_value;
    uint8_t attr4_mask;
    uint8_t attr5_value;
    uint8_t attr5_mask;
    uint8_t attr6_value;
    uint8_t attr6_mask;
    uint8_t attr7_value;
    uint8_t attr7_mask;
    uint16_t attr8_value;
    uint16_t attr8_mask;
    uint8_t attr9_value;
    uint8_t attr9_mask;
    uint8_t attr10_value;
    uint8_t attr10_mask;
    uint8_t attr11_value;
    uint8_t attr11_mask;
    uint8_t attr12_value;
    uint8_t attr12_mask;
    uint8_t attr13_value;
    uint8_t attr13_mask;
    uint8_t attr14_value;
    uint8_t attr14_mask;
    uint16_t attr15_value;
    uint16_t attr15_mask;
    uint8_t attr16_value;
    uint8_t attr16_mask;
    uint8_t attr17_value;
    uint8_t attr17_mask;
    uint8_t attr18_value;
    uint8_t attr18_mask;
    uint8_t attr19_value;
    uint8_t attr19_mask;
    uint8_t attr20_value;
    uint8_t attr20_mask;
    uint8_t attr21_value;
    uint8_t attr21_mask;
    uint8_t attr22_value;
    uint8_t attr22_mask;
    uint8_t attr23_value;
    uint8_t attr23_mask;
    uint8_t attr24_value;
    uint8_t attr24_mask;
    uint8_t attr25_value;
    uint8_t attr25_mask;
    uint8_t attr26_value;
    uint8_t attr26_mask;
    uint8_t attr27_value;
    uint8_t attr27_mask;
    uint8_t attr28_value;
    uint8_t attr28_mask;
    uint8_t attr29_value;
    uint8_t attr29_mask;
    uint16_t attr30_value;
    uint16_t attr30_mask;
    // 0..7.
    uint32_t master_group;
    // Nonzero: enable and disable do not read the probe's state back.
    uint8_t no_status_check;
};
static_assert(sizeof(Bwt2Config_t) == 100, "the decode unit reads the configuration in this layout");

// Where attribute k's value and mask lie in a Bwt2Config_t, and their size
// in bytes (2 or 1); indexed by attribute.
struct Bwt2AttributeField_t {
    std::size_t value;
    std::size_t mask;
    std::size_t size;
};

#define BWT2_ATTRIBUTE_FIELDS(k)                                                      \
    offsetof(Bwt2Config_t, attr##k##_value), offsetof(Bwt2Config_t, attr##k##_mask), \
        sizeof(Bwt2Config_t::attr##k##_value)
constexpr int kBwt2AttributeCount = 31;
constexpr Bwt2AttributeField_t kBwt2AttributeFields[kBwt2AttributeCount] = {
    {BWT2_ATTRIBUTE_FIELDS(0)},
    {BWT2_ATTRIBUTE_FIELDS(1)},
    {BWT2_ATTRIBUTE_FIELDS(2)},
    {BWT2_ATTRIBUTE_FIELDS(3)},
    {BWT2_ATTRIBUTE_FIELDS(4)},
    {BWT2_ATTRIBUTE_FIELDS(5)},
    {BWT2_ATTRIBUTE_FIELDS(6)},
    {BWT2_ATTRIBUTE_FIELDS(7)},
    {BWT2_ATTRIBUTE_FIELDS(8)},
    {BWT2_ATTRIBUTE_FIELDS(9)},
    {BWT2_ATTRIBUTE_FIELDS(10)},
    {BWT2_ATTRIBUTE_FIELDS(11)},
    {BWT2_ATTRIBUTE_FIELDS(12)},
    {BWT2_ATTRIBUTE_FIELDS(13)},
    {BWT2_ATTRIBUTE_FIELDS(14)},
    {BWT2_ATTRIBUTE_FIELDS(15)},
    {BWT2_ATTRIBUTE_FIELDS(16)},
    {BWT2_ATTRIBUTE_FIELDS(17)},
    {BWT2_ATTRIBUTE_FIELDS(18)},
    {BWT2_ATTRIBUTE_FIELDS(19)},
    {BWT2_ATTRIBUTE_FIELDS(20)},
    {BWT2_ATTRIBUTE_FIELDS(21)},
    {BWT2_ATTRIBUTE_FIELDS(22)},
    {BWT2_ATTRIBUTE_FIELDS(23)},
    {BWT2_ATTRIBUTE_FIELDS(24)},
    {BWT2_ATTRIBUTE_FIELDS(25)},
    {BWT2_ATTRIBUTE_FIELDS(26)},
    {BWT2_ATTRIBUTE_FIELDS(27)},
    {BWT2_ATTRIBUTE_FIELDS(28)},
    {BWT2_ATTRIBUTE_FIELDS(29)},
    {BWT2_ATTRIBUTE_FIELDS(30)},
};
#undef BWT2_ATTRIBUTE_FIELDS

// What a bus-traffic monitor v2 target tells the routes of its master.
struct Bwt2MasterInfo_t {
    int masterId;
    std::string masterName;
    int probeDomain;
    Bwt2Config_t config;
    // True whenever a target returns the record.
    bool valid;
};

// The ring-accelerator trace's configuration.
struct RingAccConfig_t {
    // Nonzero: every ring is traced instead of one.
    uint8_t all_rings;
    // The ring traced when all_rings is 0.
    uint16_t ring;
    // Nonzero sets the trace control's option bit.
    uint8_t option_flag;
    uint16_t overflow_event;
    uint16_t error_event;
};

// What a ring-accelerator target tells the routes of its master.
struct RingAccMasterInfo_t {
    int masterId;
    std::string masterName;
    int probeDomain;
    RingAccConfig_t config;
    // True whenever a target returns the record.
    bool valid;
};
