#include "ip_access.h"

#include "access_trace.h"

namespace {

// Lines are formatted only when someone reads them.
bool Traced(const char* name)
{
    return name != nullptr && platform_log_enabled_if_bound(PLATFORM_LOG_TARGET_ACCESS);
}

TargetAccess_t* BundleOf(const IpTargetAccess_t* access)
{
    return access != nullptr ? access->access : nullptr;
}

int MemoryRead(const IpLogSite_t& site, TargetAccess_t& bundle, uint64_t address, const char* name, uint32_t* value)
{
    const int32_t result = bundle.mem[kTaRead32].Read32(address, value);
    if (Traced(name)) {
        TargetAccessTrace::ReadMem32(site.file, site.line, site.function, &bundle, name, address, *value);
    }
    return result == 0 ? kIpOk : kIpReadFailure;
}

int MemoryWrite(const IpLogSite_t& site, TargetAccess_t& bundle, uint64_t address, const char* name, uint32_t value)
{
    const int32_t result = bundle.mem[kTaWrite32].Write32(address, &value);
    if (Traced(name)) {
        TargetAccessTrace::WriteMem32(site.file, site.line, site.function, &bundle, name, address, value);
    }
    return result == 0 ? kIpOk : kIpWriteFailure;
}

}  // namespace

int ip_read32(const IpLogSite_t& site, const IpTargetAccess_t* access, const IpRegister_t& reg, uint32_t* value)
{
    TargetAccess_t* bundle = BundleOf(access);
    if (bundle == nullptr || value == nullptr) {
        return kIpReadFailure;
    }
    if (access->base != 0) {
        return MemoryRead(site, *bundle, access->base + reg.offset, reg.name, value);
    }
    const int32_t result = bundle->reg[kTaRead32].Read32(reg.name, value);
    if (Traced(reg.name)) {
        TargetAccessTrace::ReadReg32(site.file, site.line, site.function, bundle, reg.name, *value);
    }
    return result == 0 ? kIpOk : kIpReadFailure;
}

int ip_write32(const IpLogSite_t& site, const IpTargetAccess_t* access, const IpRegister_t& reg, uint32_t value)
{
    TargetAccess_t* bundle = BundleOf(access);
    if (bundle == nullptr) {
        return kIpWriteFailure;
    }
    if (access->base != 0) {
        return MemoryWrite(site, *bundle, access->base + reg.offset, reg.name, value);
    }
    const int32_t result = bundle->reg[kTaWrite32].Write32(reg.name, &value);
    if (Traced(reg.name)) {
        TargetAccessTrace::WriteReg32(site.file, site.line, site.function, bundle, reg.name, value);
    }
    return result == 0 ? kIpOk : kIpWriteFailure;
}

int ip_read32_at(const IpLogSite_t& site, const IpTargetAccess_t* access, uint64_t address, const char* name,
                 uint32_t* value)
{
    TargetAccess_t* bundle = BundleOf(access);
    if (bundle == nullptr || value == nullptr) {
        return kIpReadFailure;
    }
    return MemoryRead(site, *bundle, address, name, value);
}

int ip_write32_at(const IpLogSite_t& site, const IpTargetAccess_t* access, uint64_t address, const char* name,
                  uint32_t value)
{
    TargetAccess_t* bundle = BundleOf(access);
    if (bundle == nullptr) {
        return kIpWriteFailure;
    }
    return MemoryWrite(site, *bundle, address, name, value);
}
