// The XETB's registers, one accessor per register and direction.
#pragma once

#include <cstdint>

#include "target_access.h"

// The RAM depth in words.
int XETB_READ_RDP(const IpTargetAccess_t* access, uint32_t* value);
// Bit 0 the RAM is full (it wrapped), bit 1 triggered, bit 2 acquisition
// complete.
int XETB_READ_STS(const IpTargetAccess_t* access, uint32_t* value);
// The RAM word at RRP; the read moves RRP on.
int XETB_READ_RRD(const IpTargetAccess_t* access, uint32_t* value);
int XETB_WRITE_RRP(const IpTargetAccess_t* access, uint32_t value);
int XETB_WRITE_RWP(const IpTargetAccess_t* access, uint32_t value);
int XETB_READ_RWP(const IpTargetAccess_t* access, uint32_t* value);
// The words captured after the trigger.
int XETB_WRITE_TRG(const IpTargetAccess_t* access, uint32_t value);
// Bit 0 capture enable.
int XETB_WRITE_CTL(const IpTargetAccess_t* access, uint32_t value);
int XETB_READ_CTL(const IpTargetAccess_t* access, uint32_t* value);
// Bit 0 flush in progress, bit 1 formatter stopped.
int XETB_READ_FFSR(const IpTargetAccess_t* access, uint32_t* value);
// Bit 12 stops the formatter on a flush.
int XETB_WRITE_FFCR(const IpTargetAccess_t* access, uint32_t value);
int XETB_WRITE_TCTL(const IpTargetAccess_t* access, uint32_t value);
// The identification.
int XETB_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value);
int XETB_READ_PERIPHID0(const IpTargetAccess_t* access, uint32_t* value);
int XETB_READ_PERIPHID1(const IpTargetAccess_t* access, uint32_t* value);
