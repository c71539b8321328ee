// The PLL controller's registers that the export clock driver reaches, one
// accessor per register and direction; the dividers by number.
#pragma once

#include <cstdint>

#include "target_access.h"

// Divider n, 1 to 16 (PLL_PLLDIV1 to PLL_PLLDIV16); kIpWriteFailure for
// another number.
int CV2_EXPORT_CLOCK_WRITE_PLL_PLLDIV(const IpTargetAccess_t* access, uint32_t divider, uint32_t value);
// Bit 0 GOSET starts a GO operation.
int CV2_EXPORT_CLOCK_READ_PLL_PLLCMD(const IpTargetAccess_t* access, uint32_t* value);
int CV2_EXPORT_CLOCK_WRITE_PLL_PLLCMD(const IpTargetAccess_t* access, uint32_t value);
// Bit 0 GOSTAT: a GO operation is in progress.
int CV2_EXPORT_CLOCK_READ_PLL_PLLSTAT(const IpTargetAccess_t* access, uint32_t* value);
int CV2_EXPORT_CLOCK_READ_PLL_ALNCNTL(const IpTargetAccess_t* access, uint32_t* value);
int CV2_EXPORT_CLOCK_WRITE_PLL_ALNCNTL(const IpTargetAccess_t* access, uint32_t value);
