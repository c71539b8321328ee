// The cross-trigger interface driver: routes a trigger input onto a
// cross-trigger channel (CTIINEN) or a channel onto a trigger output
// (CTIOUTEN), enables the interface, acknowledges trigger outputs and reads
// the trigger and channel status. Functions and results as every cell
// driver's (ip_driver.h); the handle is a tagged state block.
#pragma once

#include <cstdint>

#include "target_access.h"

struct cscti_state;

// A channel outside the interface's channels.
constexpr int kCsCtiBadChannel = 81;
// A trigger outside 0..7 (enable, disable) or the interface's triggers
// (acknowledge, trigger status).
constexpr int kCsCtiBadTrigger = 82;
// The snapshot of CSCTI_read_registers: CTICONTROL, CTIINEN0-7, CTIOUTEN0-7.
constexpr int kCsCtiRegisterSnapshotWords = 17;

// Routing directions of enable and disable.
constexpr uint32_t kCsCtiTriggerInToChannel = 0;
constexpr uint32_t kCsCtiChannelToTriggerOut = 1;

// Unlocks the interface, checks it is a cross-trigger interface and reads
// its channel and trigger counts from DEVID. Outputs are written only on
// success; the count pointers may be null. 0, 1, 2, 4, 5, 7 or 9.
int CSCTI_open(IpTargetAccess_t* const* access, cscti_state** handle, uint32_t* channels, uint32_t* triggers);

// Sets (enable) or clears (disable) the channel's bit in the trigger's
// CTIINEN (direction 0) or CTIOUTEN (direction 1); another direction changes
// no mapping. Enable then writes CTICONTROL = 1; disable leaves it alone.
int CSCTI_enable(cscti_state* handle, uint32_t channel, uint32_t direction, uint32_t trigger);
int CSCTI_disable(cscti_state* handle, uint32_t channel, uint32_t direction, uint32_t trigger);

// Acknowledges trigger output `trigger`; the channel is only range-checked.
int CSCTI_ack_trigger(cscti_state* handle, uint32_t channel, uint32_t trigger);

// Reads the kCsCtiRegisterSnapshotWords registers in order, stopping at the
// first failed read.
int CSCTI_read_registers(cscti_state* handle, uint32_t* words);

// One bit of a status register; the flag is untouched on a bad index.
int CSCTI_is_trigger_in_active(cscti_state* handle, uint32_t index, bool* active);
int CSCTI_is_trigger_out_active(cscti_state* handle, uint32_t index, bool* active);
int CSCTI_is_channel_in_active(cscti_state* handle, uint32_t index, bool* active);
int CSCTI_is_channel_out_active(cscti_state* handle, uint32_t index, bool* active);

// Frees an open block; anything else is ignored. Always 0.
int CSCTI_close(cscti_state* handle);
