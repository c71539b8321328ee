// The TPIU's registers, one accessor per register and direction.
#pragma once

#include <cstdint>

#include "target_access.h"

int TPIU_READ_SUPPORTED_PORT_SIZES(const IpTargetAccess_t* access, uint32_t* value);
int TPIU_WRITE_CURRENT_PORT_SIZE(const IpTargetAccess_t* access, uint32_t value);
int TPIU_WRITE_SPPR(const IpTargetAccess_t* access, uint32_t value);
int TPIU_READ_SUPPORTED_TRIGGER_MODES(const IpTargetAccess_t* access, uint32_t* value);
int TPIU_WRITE_TRIGGER_COUNTER_VALUE(const IpTargetAccess_t* access, uint32_t value);
int TPIU_WRITE_TRIGGER_MULTIPLIER(const IpTargetAccess_t* access, uint32_t value);
int TPIU_READ_SUPPORTED_TEST_MODES(const IpTargetAccess_t* access, uint32_t* value);
int TPIU_WRITE_TEST_MODE(const IpTargetAccess_t* access, uint32_t value);
int TPIU_WRITE_TEST_REPEAT(const IpTargetAccess_t* access, uint32_t value);
int TPIU_READ_FFSR(const IpTargetAccess_t* access, uint32_t* value);
int TPIU_READ_FFCR(const IpTargetAccess_t* access, uint32_t* value);
int TPIU_WRITE_FFCR(const IpTargetAccess_t* access, uint32_t value);
int TPIU_WRITE_FSCR(const IpTargetAccess_t* access, uint32_t value);
int TPIU_WRITE_EXTCTL_OUT_PORT(const IpTargetAccess_t* access, uint32_t value);
// Writes the CoreSight lock key.
int TPIU_WRITE_LOCKACC(const IpTargetAccess_t* access);
int TPIU_READ_LOCKSTAT(const IpTargetAccess_t* access, uint32_t* value);
// Bits 11:10: the serial-wire protocols the unit has.
int TPIU_READ_DEVID(const IpTargetAccess_t* access, uint32_t* value);
int TPIU_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value);
int TPIU_READ_PERIPHID0(const IpTargetAccess_t* access, uint32_t* value);
int TPIU_READ_PERIPHID1(const IpTargetAccess_t* access, uint32_t* value);
