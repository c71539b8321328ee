// The ring accelerator's trace registers, one accessor per register and
// direction.
#pragma once

#include <cstdint>

#include "target_access.h"

// Bits 31:16: the module id.
int RINGACC_READ_REVISION(const IpTargetAccess_t* access, uint32_t* value);
// GCFG: bit 31 trace enable, bit 30 all rings, bit 29 the option, bits 15:0
// the ring.
int RINGACC_READ_TRACE_CTL(const IpTargetAccess_t* access, uint32_t* value);
int RINGACC_WRITE_TRACE_CTL(const IpTargetAccess_t* access, uint32_t value);
int RINGACC_READ_OVERFLOW(const IpTargetAccess_t* access, uint32_t* value);
int RINGACC_WRITE_OVERFLOW(const IpTargetAccess_t* access, uint32_t value);
int RINGACC_READ_ERROR_EVT(const IpTargetAccess_t* access, uint32_t* value);
int RINGACC_WRITE_ERROR_EVT(const IpTargetAccess_t* access, uint32_t value);
