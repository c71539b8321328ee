/*
 * Keeps the trace pad reservations in a malloc'd state block and hands them to the SoC's
 * programming routine. Reserve and unreserve only edit the block's entries; the pads change when
 * program passes the whole array on, and the routine records the original pad values in that same
 * array. Every entry point but open checks the block's tag before using it.
 */
#include "cv3_pinmux.h"

#include <cstdlib>

#include "cv3_pinmux_internal.h"
#include "ip_driver.h"

struct cv3_pinmux_state {
    uint32_t tag;
    IpTargetAccess_t* access;
    PinmuxProgram_t program;
    uint32_t deviceId;
    PinEntry_t pins[kPinmuxPads];
};

namespace {

constexpr uint32_t kTraceMuxModeBits = 0xF;

// The entry of the function's pad; null for a function without pad.
PinEntry_t* PinOf(cv3_pinmux_state& state, uint32_t functionId)
{
    // Searches by function id and does not index with it, so an id of 26 or more runs off the end
    // of the search and gives null, never an access outside the array.
    for (PinEntry_t& pin : state.pins) {
        if (pin.descriptor->functionId == functionId) {
            return &pin;
        }
    }
    return nullptr;
}

}  // namespace

int CV3_PINMUX_open(const SocCellOpen_t* open, cv3_pinmux_state** handle)
{
    IP_LOG_ENTRY();
    if (open == nullptr || open->access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    const PinmuxSoc_t* soc = cv3_pinmux_find_soc(open->deviceId);
    if (soc == nullptr) {
        return kIpIdentityMismatch;
    }
    auto* state = static_cast<cv3_pinmux_state*>(std::malloc(sizeof(cv3_pinmux_state)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    // malloc leaves the memory unset, so each field has to be given a value here before the handle
    // goes out.
    state->tag = kSocCellTag;
    state->access = open->access;
    state->program = soc->program;
    state->deviceId = open->deviceId;
    for (std::size_t index = 0; index < kPinmuxPads; ++index) {
        // Each entry starts unreserved with its save still pending, so a program right after open
        // touches no pad.
        state->pins[index] = {&(*soc->pads)[index], false, true, 0, 0};
    }
    // Written after the last check that can fail, so a refused open leaves the record as it was.
    open->access->base = soc->registerBase;
    *handle = state;
    return kIpOk;
}

int CV3_PINMUX_reserve_debug_function(cv3_pinmux_state* handle, uint32_t functionId)
{
    IP_LOG_ENTRY();
    // A bad handle and a function without pad both end as null, and the block is searched only
    // once its tag has matched.
    PinEntry_t* pin = ip_handle_is(handle, kSocCellTag) ? PinOf(*handle, functionId) : nullptr;
    if (pin == nullptr) {
        return kIpBadParameter;
    }
    // The save state is left alone: reserving a pad again after it was programmed keeps the first
    // saved value, and replaces a restore that is still waiting.
    pin->reserved = true;
    pin->value = pin->descriptor->traceMuxMode & kTraceMuxModeBits;
    return kIpOk;
}

// A programmed pad stays reserved, with its saved value, so that the next
// program puts it back as it was.
int CV3_PINMUX_unreserve_debug_function(cv3_pinmux_state* handle, uint32_t functionId)
{
    IP_LOG_ENTRY();
    PinEntry_t* pin = ip_handle_is(handle, kSocCellTag) ? PinOf(*handle, functionId) : nullptr;
    if (pin == nullptr) {
        return kIpBadParameter;
    }
    if (pin->savePending) {
        pin->reserved = false;
    } else {
        pin->reserved = true;
        pin->value = pin->savedValue;
    }
    return kIpOk;
}

int CV3_PINMUX_program(cv3_pinmux_state* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kSocCellTag)) {
        return kIpBadParameter;
    }
    return handle->program(handle->access, handle->pins);
}

int CV3_PINMUX_close(cv3_pinmux_state* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kSocCellTag)) {
        return kIpBadParameter;
    }
    // Pads keep what was last programmed. To give them back, unreserve them and program once more
    // before closing, as the saved values live in this block.
    ip_close_tagged(handle, kSocCellTag);
    return kIpOk;
}
