// The access trace lines of the hardware drivers: after each register or
// memory access through a bundle, one line at platform-log level 256 whose
// tail (from "wkb.script=") is the equivalent command of the host's
// scripting interface, so that a log can be replayed.
//
// A driver writes a line through TA_TRACE, which formats nothing unless the
// platform logger is bound and level 256 is on. A line is written only for an
// access that has a name and a bundle; it shows the bundle's page and its
// taerror after the access.
//
//     TA_TRACE(ReadMem32, "Ns::Class::Function", access, "EVX_CNTL", address, value);
#pragma once

#include <cstdint>

#include "platform_log.h"
#include "target_access.h"

#define TA_TRACE(form, function, ...)                                                       \
    do {                                                                                    \
        if (platform_log_enabled_if_bound(PLATFORM_LOG_TARGET_ACCESS)) {                    \
            TargetAccessTrace::form(__FILE__, __LINE__, (function), __VA_ARGS__);           \
        }                                                                                   \
    } while (0)

// One function per line form, taking the caller's file, line and function.
namespace TargetAccessTrace {

void ReadMem32(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
               const char* name, uint64_t address, uint32_t value);
void WriteMem32(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
                const char* name, uint64_t address, uint32_t value);
void ReadMem64(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
               const char* name, uint64_t address, uint64_t value);
void WriteMem64(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
                const char* name, uint64_t address, uint64_t value);
void ReadReg32(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
               const char* name, uint32_t value);
void WriteReg32(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
                const char* name, uint32_t value);
void ReadReg64(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
               const char* name, uint64_t value);
void WriteReg64(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
                const char* name, uint64_t value);
// length as the block read passed it.
void ReadBuffer32(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
                  const char* name, uint64_t address, uint32_t length);

}  // namespace TargetAccessTrace
