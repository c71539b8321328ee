// The ATB replicator's registers, one accessor per register and direction.
#pragma once

#include <cstdint>

#include "target_access.h"

int ATBREP_WRITE_IDFILTER0(const IpTargetAccess_t* access, uint32_t value);
int ATBREP_WRITE_IDFILTER1(const IpTargetAccess_t* access, uint32_t value);
// Writes the CoreSight lock key.
int ATBREP_WRITE_LOCKACC(const IpTargetAccess_t* access);
int ATBREP_READ_LOCKSTAT(const IpTargetAccess_t* access, uint32_t* value);
// Bits 2:0: the number of master ports.
int ATBREP_READ_DEVID(const IpTargetAccess_t* access, uint32_t* value);
int ATBREP_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value);
