// The trace funnel's registers, one accessor per register and direction.
#pragma once

#include <cstdint>

#include "target_access.h"

// Bit n enables input port n; the bits above the ports hold the hold time.
int CSTF_READ_CTRL(const IpTargetAccess_t* access, uint32_t* value);
int CSTF_WRITE_CTRL(const IpTargetAccess_t* access, uint32_t value);
// Writes the CoreSight lock key.
int CSTF_WRITE_LOCKACCESS(const IpTargetAccess_t* access);
int CSTF_READ_LOCKSTATUS(const IpTargetAccess_t* access, uint32_t* value);
// Bits 3:0: the number of input ports.
int CSTF_READ_DEVID(const IpTargetAccess_t* access, uint32_t* value);
int CSTF_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value);
