// The MIPI STM's registers, one accessor per register and direction.
#pragma once

#include <cstdint>

#include "target_access.h"

// Bits 10:8: the module's revision.
int MIPISTM_READ_STM_REVISION(const IpTargetAccess_t* access, uint32_t* value);
// Bit 8: the FIFO is empty.
int MIPISTM_READ_STM_SYSSTAT(const IpTargetAccess_t* access, uint32_t* value);
// Ownership and enable: bit 31 enable, bits 30:29 the debugger's claim,
// bit 28 reads set while the application owns the module.
int MIPISTM_READ_STM_SWMCTRL0(const IpTargetAccess_t* access, uint32_t* value);
int MIPISTM_WRITE_STM_SWMCTRL0(const IpTargetAccess_t* access, uint32_t value);
// Software master selection and masks.
int MIPISTM_WRITE_STM_SWMCTRL1(const IpTargetAccess_t* access, uint32_t value);
int MIPISTM_WRITE_STM_SWMCTRL2(const IpTargetAccess_t* access, uint32_t value);
int MIPISTM_WRITE_STM_SWMCTRL3(const IpTargetAccess_t* access, uint32_t value);
int MIPISTM_WRITE_STM_SWMCTRL4(const IpTargetAccess_t* access, uint32_t value);
// Hardware master enables.
int MIPISTM_WRITE_STM_HWMCTRL(const IpTargetAccess_t* access, uint32_t value);
int MIPISTM_WRITE_STM_PTI_CONFIG(const IpTargetAccess_t* access, uint32_t value);
int MIPISTM_WRITE_STM_PTI_COUNTD(const IpTargetAccess_t* access, uint32_t value);
int MIPISTM_WRITE_STM_ATB_CONFIG(const IpTargetAccess_t* access, uint32_t value);
// One word: written, the synchronisation period; read, the head pointers.
int MIPISTM_WRITE_STM_ATB_SYNC(const IpTargetAccess_t* access, uint32_t value);
int MIPISTM_READ_STM_ATB_POINTER(const IpTargetAccess_t* access, uint32_t* value);
int MIPISTM_WRITE_STM_ATB_ID(const IpTargetAccess_t* access, uint32_t value);
// The module's identification.
int MIPISTM_READ_STM_PID0(const IpTargetAccess_t* access, uint32_t* value);
int MIPISTM_READ_STM_PID1(const IpTargetAccess_t* access, uint32_t* value);
