// The serial-wire output unit's registers, one accessor per register and
// direction.
#pragma once

#include <cstdint>

#include "target_access.h"

int SWO_WRITE_CSPSR(const IpTargetAccess_t* access, uint32_t value);
int SWO_WRITE_ACPR(const IpTargetAccess_t* access, uint32_t value);
int SWO_WRITE_SPPR(const IpTargetAccess_t* access, uint32_t value);
int SWO_WRITE_TEST_MODE(const IpTargetAccess_t* access, uint32_t value);
int SWO_READ_FFSR(const IpTargetAccess_t* access, uint32_t* value);
int SWO_READ_FFCR(const IpTargetAccess_t* access, uint32_t* value);
int SWO_WRITE_FFCR(const IpTargetAccess_t* access, uint32_t value);
// Writes the CoreSight lock key.
int SWO_WRITE_LOCKACC(const IpTargetAccess_t* access);
int SWO_READ_LOCKSTAT(const IpTargetAccess_t* access, uint32_t* value);
int SWO_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value);
