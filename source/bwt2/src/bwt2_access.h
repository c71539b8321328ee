// The bus-traffic monitor v2's registers, one accessor per register and
// direction.
#pragma once

#include <cstdint>

#include "target_access.h"

// Bits 27:16: the module id.
int BWT2_READ_PROBE_ID(const IpTargetAccess_t* access, uint32_t* value);
// Bits 2:1 the owner, bit 0 the claim request.
int BWT2_READ_PROBE_OWN(const IpTargetAccess_t* access, uint32_t* value);
int BWT2_WRITE_PROBE_OWN(const IpTargetAccess_t* access, uint32_t value);
// Bit 0 enable, bits 2:1 mode, bit 3 set with the enable, bits 14:12 the
// master group.
int BWT2_READ_PROBE_CNTL(const IpTargetAccess_t* access, uint32_t* value);
int BWT2_WRITE_PROBE_CNTL(const IpTargetAccess_t* access, uint32_t value);
// In units of 1024 clock cycles.
int BWT2_WRITE_PROBE_SAMP_PERIOD(const IpTargetAccess_t* access, uint32_t value);
// Bit 0: the probe runs.
int BWT2_READ_PROBE_STATUS(const IpTargetAccess_t* access, uint32_t* value);
int BWT2_WRITE_FILT_ADDR_LOW_LSB(const IpTargetAccess_t* access, uint32_t value);
// Bits 15:0 the upper address bits, bit 31 the range flag.
int BWT2_WRITE_FILT_ADDR_LOW_MSB(const IpTargetAccess_t* access, uint32_t value);
int BWT2_WRITE_FILT_ADDR_HIGH_LSB(const IpTargetAccess_t* access, uint32_t value);
int BWT2_WRITE_FILT_ADDR_HIGH_MSB(const IpTargetAccess_t* access, uint32_t value);
int BWT2_WRITE_FILT_QUAL0(const IpTargetAccess_t* access, uint32_t value);
int BWT2_WRITE_FILT_QUAL1(const IpTargetAccess_t* access, uint32_t value);
int BWT2_WRITE_FILT_QUAL2(const IpTargetAccess_t* access, uint32_t value);
int BWT2_WRITE_FILT_QUAL3(const IpTargetAccess_t* access, uint32_t value);
int BWT2_WRITE_FILT_MASK0(const IpTargetAccess_t* access, uint32_t value);
int BWT2_WRITE_FILT_MASK1(const IpTargetAccess_t* access, uint32_t value);
int BWT2_WRITE_FILT_MASK2(const IpTargetAccess_t* access, uint32_t value);
int BWT2_WRITE_FILT_MASK3(const IpTargetAccess_t* access, uint32_t value);
