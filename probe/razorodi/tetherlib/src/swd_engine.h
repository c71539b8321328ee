// The SWD engine over the MPSSE channel of the board's USB chip: the link's
// opening and closing, and the command queue's buffers, which live from
// SWDOpen to SWDClose (one SWD link per process).
#pragma once

#include <cstddef>
#include <cstdint>

#include "TetherLib.h"
#include "ftd2xx.h"

namespace TetherLib {

// The command queue's room.
constexpr std::size_t kSwdQueueTransfers = 2978;
constexpr std::size_t kSwdQueueCommandBytes = 64 * 1024;
constexpr std::size_t kSwdResponseBytes = 6;

// Opens the entry's device by its serial number in MPSSE mode and brings
// the target's port from JTAG to SWD at the frequency (at most 6 MHz):
// 0 or the D2XX status of the open or of the bit mode. The queue's buffers
// are made first and given back when the open fails.
uint32_t SWDOpen(const TetherEnumEntry& entry, uint32_t frequencyHz, FT_HANDLE* handle);
// FT_Close's status; the queue's buffers are given back.
uint32_t SWDClose(FT_HANDLE handle);
// Whether the queue's buffers are held (from SWDOpen to SWDClose).
bool SwdQueueHeld();

}  // namespace TetherLib
