// The SoCs the export clock driver knows, each with its routines that set
// and read the divide factor through the record (whose base is the row's).
#pragma once

#include <cstdint>

#include "target_access.h"

using ExportClockSet_t = int (*)(const IpTargetAccess_t* access, uint32_t factor);
using ExportClockGet_t = int (*)(const IpTargetAccess_t* access, uint32_t* factor);

struct ExportClockSoc_t {
    uint32_t socId;
    ExportClockSet_t setDivFactor;
    ExportClockGet_t getDivFactor;
    uint32_t minDivFactor;
    uint32_t maxDivFactor;
    uint64_t registerBase;
};

// The first row that matches the device; null for none.
const ExportClockSoc_t* cv3_export_clock_find_soc(uint32_t deviceId);
