// The result codes the Arm debug resources answer, from the drivers' shared
// result table (ip_driver_error_text gives their texts).
#pragma once

#include "ip_driver_error.h"

constexpr int ARM_DEBUG_OK = kIpOk;
constexpr int ARM_DEBUG_BAD_PARAMETER = kIpBadParameter;
constexpr int ARM_DEBUG_NOT_PROGRAMMED = kIpNotProgrammed;
constexpr int ARM_DEBUG_READ_FAILURE = kIpReadFailure;
constexpr int ARM_DEBUG_WRITE_FAILURE = kIpWriteFailure;
constexpr int ARM_DEBUG_ALLOCATION_ERROR = kIpNoMemory;
constexpr int ARM_DEBUG_INVALID_HANDLE = 29;
constexpr int ARM_DEBUG_INVALID_RESOURCE_ID = 51;
constexpr int ARM_DEBUG_PMU_NOT_AVAILABLE = 52;
constexpr int ARM_DEBUG_PMU_COUNTERS_IN_USE = 53;
constexpr int ARM_DEBUG_PMU_COUNTER_INVALID = 54;
constexpr int ARM_DEBUG_DWT_NOT_AVAILABLE = 55;
constexpr int ARM_DEBUG_DWT_COUNTER_NOT_IMPLEMENTED = 56;
constexpr int ARM_DEBUG_DWT_COUNTER_IN_USE = 57;
constexpr int ARM_DEBUG_DWT_TRACE_INCOMPATIBLE = 58;
constexpr int ARM_DEBUG_DWT_COUNTER_TYPE_INVALID = 59;
constexpr int ARM_DEBUG_DWT_COMPARATORS_IN_USE = 60;
constexpr int ARM_DEBUG_FPB_NOT_AVAILABLE = 61;
constexpr int ARM_DEBUG_FPB_COMPARATORS_IN_USE = 62;
constexpr int ARM_DEBUG_CORE_NOT_AVAILABLE = 63;
constexpr int ARM_DEBUG_CORE_INCOMPATIBLE = 64;
constexpr int ARM_DEBUG_CORE_UNITS_IN_USE = 65;
constexpr int ARM_DEBUG_CORE_RESOURCE_INVALID = 66;
constexpr int ARM_DEBUG_TRACE_NOT_AVAILABLE = 67;
constexpr int ARM_DEBUG_TRACE_NOT_SUPPORTED = 68;
constexpr int ARM_DEBUG_ETM_UNHANDLED = 69;
constexpr int ARM_DEBUG_ETM_RESOURCE_NOT_AVAILABLE = 70;
constexpr int ARM_DEBUG_ETM_RSCTYPE_INVALID = 71;
