// The STM-500's registers, one accessor per register and direction.
#pragma once

#include <cstdint>

#include "target_access.h"

// Stimulus port enables and their trigger enables.
int STM500_WRITE_STMSPER(const IpTargetAccess_t* access, uint32_t value);
int STM500_WRITE_STMSPTER(const IpTargetAccess_t* access, uint32_t value);
// Stimulus port select and master select.
int STM500_WRITE_STMSPSCR(const IpTargetAccess_t* access, uint32_t value);
int STM500_WRITE_STMSPMSCR(const IpTargetAccess_t* access, uint32_t value);
// Bit 0 EN, bit 1 TSEN, bit 2 SYNCEN, bits 22:16 TRACEID, bit 23 BUSY.
int STM500_READ_STMTCSR(const IpTargetAccess_t* access, uint32_t* value);
int STM500_WRITE_STMTCSR(const IpTargetAccess_t* access, uint32_t value);
int STM500_WRITE_STMSYNCR(const IpTargetAccess_t* access, uint32_t value);
// STMFEAT1R bits 9:8 both set: STMSYNCR is implemented.
int STM500_READ_STMFEAT1R(const IpTargetAccess_t* access, uint32_t* value);
int STM500_READ_STMFEAT2R(const IpTargetAccess_t* access, uint32_t* value);
int STM500_READ_STMFEAT3R(const IpTargetAccess_t* access, uint32_t* value);
// The part number: bits 7:0 of PIDR0 and 3:0 of PIDR1.
int STM500_READ_STMPIDR0(const IpTargetAccess_t* access, uint32_t* value);
int STM500_READ_STMPIDR1(const IpTargetAccess_t* access, uint32_t* value);
