// What the drivers of the SoC's own clock and pin cells share (the trace
// export clock, the pin multiplexer): their open record, their kind tag and
// the match of the SoC's identification code against their SoC tables.
//
// These cells sit in register partitions of the SoC rather than in a
// CoreSight block. Each driver keeps a table of the SoCs it knows; open
// finds the row of the device, writes the row's register base into the
// caller's record, whose pointer the handle keeps (the record must outlive
// the handle), and every access goes to base + offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "target_access.h"

struct SocCellOpen_t {
    IpTargetAccess_t* access;
    // The SoC's JTAG identification code.
    uint32_t deviceId;
};

// The letters "LLP" in memory order.
constexpr uint32_t kSocCellTag = 0x504C4C;

// Whether the device is the SoC: the version field, bits 31:28, is ignored,
// so that every silicon revision matches.
inline bool soc_cell_matches(uint32_t deviceId, uint32_t socId)
{
    constexpr uint32_t kWithoutVersion = 0x0FFFFFFF;
    return (deviceId & kWithoutVersion) == (socId & kWithoutVersion);
}

// The first row of a driver's SoC table (rows with a socId) that matches
// the device; null for none.
template <typename Row, std::size_t Rows>
const Row* soc_cell_find(const Row (&table)[Rows], uint32_t deviceId)
{
    for (const Row& row : table) {
        if (soc_cell_matches(deviceId, row.socId)) {
            return &row;
        }
    }
    return nullptr;
}
