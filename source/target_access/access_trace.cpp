#include "access_trace.h"

// The arguments are cast to the types the conversions name, so that each
// line's format is checked as it stands.
namespace TargetAccessTrace {

namespace {

unsigned long long Address(uint64_t address)
{
    return address;
}

// Values of 64 bits print with %lx, which is 64 bits wide on this platform.
unsigned long Wide(uint64_t value)
{
    static_assert(sizeof(unsigned long) == sizeof(uint64_t), "%lx prints 64 bits");
    return value;
}

bool Traced(const TargetAccess_t* access, const char* name)
{
    return access != nullptr && name != nullptr;
}

}  // namespace

void ReadMem32(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
               const char* name, uint64_t address, uint32_t value)
{
    if (Traced(access, name)) {
        platform_log(PLATFORM_LOG_TARGET_ACCESS, file, line, function,
                     "READ_MEM_32: mem.taerror= %d  mem.name=%s  mem.address=0x%llx  mem.page=%hhu  mem.value=0x%x  "
                     "wkb.script=liveSess.mem.read(%hhu,0x%llx,32)\n",
                     access->taerror, name, Address(address), access->page, value, access->page, Address(address));
    }
}

void WriteMem32(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
                const char* name, uint64_t address, uint32_t value)
{
    if (Traced(access, name)) {
        platform_log(PLATFORM_LOG_TARGET_ACCESS, file, line, function,
                     "WRITE_MEM_32: mem.taerror= %d  mem.name=%s  mem.address=0x%llx  mem.page=%hhu  mem.value=0x%x  "
                     "wkb.script=liveSess.mem.write(%hhu,0x%llx,0x%x,32)\n",
                     access->taerror, name, Address(address), access->page, value, access->page, Address(address),
                     value);
    }
}

void ReadMem64(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
               const char* name, uint64_t address, uint64_t value)
{
    if (Traced(access, name)) {
        platform_log(PLATFORM_LOG_TARGET_ACCESS, file, line, function,
                     "READ_MEM_64: mem.taerror= %d  mem.name=%s  mem.address=0x%llx  mem.page=%hhu  mem.value=0x%lx  "
                     "wkb.script=liveSess.mem.read(%hhu,0x%llx,32)\n",
                     access->taerror, name, Address(address), access->page, Wide(value), access->page,
                     Address(address));
    }
}

void WriteMem64(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
                const char* name, uint64_t address, uint64_t value)
{
    if (Traced(access, name)) {
        platform_log(PLATFORM_LOG_TARGET_ACCESS, file, line, function,
                     "WRITE_MEM_64: mem.taerror= %d  mem.name=%s  mem.address=0x%llx  mem.page=%hhu  mem.value=0x%lx  "
                     "wkb.script=liveSess.mem.write(%hhu,0x%llx,0x%lx,32)\n",
                     access->taerror, name, Address(address), access->page, Wide(value), access->page,
                     Address(address), Wide(value));
    }
}

void ReadReg32(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
               const char* name, uint32_t value)
{
    if (Traced(access, name)) {
        platform_log(PLATFORM_LOG_TARGET_ACCESS, file, line, function,
                     "READ_REG_32: reg.taerror= %d  reg.name=%s  reg.wkbname=%s  reg.value=0x%x  "
                     "wkb.script=liveSess.expr.eval(\"%s\")\n",
                     access->taerror, name, name, value, name);
    }
}

void WriteReg32(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
                const char* name, uint32_t value)
{
    if (Traced(access, name)) {
        platform_log(PLATFORM_LOG_TARGET_ACCESS, file, line, function,
                     "WRITE_REG_32: reg.taerror= %d  reg.name=%s  reg.wkbname=%s  reg.value=0x%x  "
                     "wkb.script=liveSess.expr.eval(\"%s=0x%x\")\n",
                     access->taerror, name, name, value, name, value);
    }
}

void ReadReg64(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
               const char* name, uint64_t value)
{
    if (Traced(access, name)) {
        platform_log(PLATFORM_LOG_TARGET_ACCESS, file, line, function,
                     "READ_REG_64: reg.taerror= %d  reg.name=%s  reg.wkbname=%s  reg.value=0x%lx  "
                     "wkb.script=liveSess.expr.eval(\"%s\")\n",
                     access->taerror, name, name, Wide(value), name);
    }
}

void WriteReg64(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
                const char* name, uint64_t value)
{
    if (Traced(access, name)) {
        platform_log(PLATFORM_LOG_TARGET_ACCESS, file, line, function,
                     "WRITE_REG_64: reg.taerror= %d  reg.name=%s  reg.wkbname=%s  reg.value=0x%lx  "
                     "wkb.script=liveSess.expr.eval(\"%s=0x%lx\")\n",
                     access->taerror, name, name, Wide(value), name, Wide(value));
    }
}

void ReadBuffer32(const char* file, unsigned line, const char* function, const TargetAccess_t* access,
                  const char* name, uint64_t address, uint32_t length)
{
    if (Traced(access, name)) {
        // The line's fixed form: the count field is the length in decimal
        // behind "0x", the command's count four times the length.
        const int count = static_cast<int>(length);
        const int scriptCount = static_cast<int>(length * 4u);
        platform_log(PLATFORM_LOG_TARGET_ACCESS, file, line, function,
                     "READ_BUFFER_32: mem.taerror= %d  mem.name=%s  mem.address=0x%llx  mem.page=%hhu  mem.count=0x%d  "
                     "wkb.script=liveSess.mem.read(%hhu,0x%llx,%d)\n",
                     access->taerror, name, Address(address), access->page, count, access->page, Address(address),
                     scriptCount);
    }
}

}  // namespace TargetAccessTrace
