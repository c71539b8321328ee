// The cross-trigger interface's registers, one accessor per register and
// direction: 23 reads and 20 writes.
#pragma once

#include <cstdint>

#include "target_access.h"

#define CSCTI_DECLARE_READ(name) int CSCTI_READ_##name(const IpTargetAccess_t* access, uint32_t* value);
#define CSCTI_DECLARE_WRITE(name) int CSCTI_WRITE_##name(const IpTargetAccess_t* access, uint32_t value);
#define CSCTI_DECLARE_READ_WRITE(name) CSCTI_DECLARE_READ(name) CSCTI_DECLARE_WRITE(name)
#define CSCTI_FOR_EACH_ENABLE_INDEX(apply, prefix) \
    apply(prefix##0) apply(prefix##1) apply(prefix##2) apply(prefix##3) \
    apply(prefix##4) apply(prefix##5) apply(prefix##6) apply(prefix##7)

// Bit 0 enables the interface.
CSCTI_DECLARE_READ_WRITE(CTICONTROL)
// Bit n acknowledges trigger output n.
CSCTI_DECLARE_WRITE(CTIINTACK)
// Bit n routes the trigger onto, or from, channel n.
CSCTI_FOR_EACH_ENABLE_INDEX(CSCTI_DECLARE_READ_WRITE, CTIINEN)
CSCTI_FOR_EACH_ENABLE_INDEX(CSCTI_DECLARE_READ_WRITE, CTIOUTEN)
CSCTI_DECLARE_READ(CTITRIGINSTATUS)
CSCTI_DECLARE_READ(CTITRIGOUTSTATUS)
CSCTI_DECLARE_READ(CTICHINSTATUS)
CSCTI_DECLARE_READ(CTICHOUTSTATUS)
// Writes the CoreSight lock key.
int CSCTI_WRITE_LOCKACCESS(const IpTargetAccess_t* access);
CSCTI_DECLARE_READ(LOCKSTATUS)
// Bits 19:16 the channels, 15:8 the triggers.
CSCTI_DECLARE_READ(DEVID)
CSCTI_DECLARE_READ(DEVTYPE)
