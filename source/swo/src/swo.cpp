#include "swo.h"

#include <cstdlib>

#include "ip_driver.h"
#include "ip_unit_steps.h"
#include "swo_access.h"

// The record is a copy.
struct SwoState_t {
    uint32_t tag;
    IpTargetAccess_t access;
};

namespace {

constexpr uint32_t kSwoTag = 0x110D21;

constexpr IpCoreSightLock_t kLock = {SWO_READ_LOCKSTAT, SWO_WRITE_LOCKACC};
constexpr IpFormatter_t kFormatter = {SWO_READ_FFCR, SWO_WRITE_FFCR, SWO_READ_FFSR};

// Trace sink, trace port; the upper bits of DEVTYPE vary between units.
constexpr uint32_t kTracePortDevType = 0x11;
constexpr uint32_t kDevTypeBits = 0xFF;

constexpr uint32_t kNormalOutput = 0;
// No formatting, no continuous mode, no flush or trigger settings.
constexpr uint32_t kFormatterBypassed = 0;
constexpr uint32_t kAsynchronousNrz = 2;
constexpr uint32_t kOnePinPort = 1;
// EnFTC and EnFCont.
constexpr uint32_t kFormatterModeBits = 0x3;

int CheckTracePort(const IpTargetAccess_t* access)
{
    uint32_t devType = 0;
    const int result = SWO_READ_DEVTYPE(access, &devType);
    if (result != kIpOk) {
        return result;
    }
    return (devType & kDevTypeBits) == kTracePortDevType ? kIpOk : kIpIdentityMismatch;
}

}  // namespace

int SWO_open(IpTargetAccess_t* const* access, SwoState_t** handle)
{
    if (handle != nullptr) {
        *handle = nullptr;
    }
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    ip_block_ptr<SwoState_t> state(static_cast<SwoState_t*>(std::malloc(sizeof(SwoState_t))));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kSwoTag, **access};
    const IpTargetAccess_t* record = &state->access;
    int result = ip_coresight_unlock(record, kLock);
    if (result != kIpOk || (result = CheckTracePort(record)) != kIpOk) {
        return result;
    }
    // The unit answers to its identity; a set-up write that fails shows as
    // trace that does not arrive, not as a failed open.
    SWO_WRITE_TEST_MODE(record, kNormalOutput);
    SWO_WRITE_FFCR(record, kFormatterBypassed);
    SWO_WRITE_ACPR(record, 0);
    SWO_WRITE_SPPR(record, kAsynchronousNrz);
    SWO_WRITE_CSPSR(record, kOnePinPort);
    *handle = state.release();
    return kIpOk;
}

void SWO_close(SwoState_t* handle)
{
    ip_close_tagged(handle, kSwoTag);
}

void SWO_set_prescaler(SwoState_t* handle, uint32_t prescaler)
{
    if (ip_handle_is(handle, kSwoTag)) {
        SWO_WRITE_ACPR(&handle->access, prescaler);
    }
}

void SWO_set_formatter(SwoState_t* handle, uint32_t mode)
{
    uint32_t ffcr = 0;
    if (ip_handle_is(handle, kSwoTag) && SWO_READ_FFCR(&handle->access, &ffcr) == kIpOk) {
        SWO_WRITE_FFCR(&handle->access, mode | (ffcr & ~kFormatterModeBits));
    }
}

int SWO_flush(SwoState_t* handle)
{
    if (!ip_handle_is(handle, kSwoTag)) {
        return kIpBadParameter;
    }
    return ip_formatter_flush(&handle->access, kFormatter);
}
