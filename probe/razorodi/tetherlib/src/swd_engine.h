// The SWD engine over the MPSSE channel of the board's USB chip: the link's
// opening, closing and hardware reset, single transfers sent and answered at
// once, and the command queue, which collects transfers into one USB write
// and at most one USB read. Its buffers live from SWDOpen to SWDClose (one
// SWD link per process).
//
// A request is 0x81 OR APnDP (0 debug port, 2 access port) OR RnW (4) OR
// (register << 1) OR parity (0x20, over APnDP, RnW and A[3:2]). A write is 22
// bytes: the request, the line released, five cycles (turnaround, the ack
// unread, turnaround), the line driven, 32 data bits, their parity and two
// idle cycles; a read 16: the request, the line released, 3 bits in (the
// ack), 4 bytes in, 3 bits in (parity and turnaround), the line driven. Its
// answer is 6 bytes: the ack in bits 7:5 of byte 0 (1 OK), the data in bytes
// 1 to 4.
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
constexpr std::size_t kSwdWriteTransferBytes = 22;
constexpr std::size_t kSwdReadTransferBytes = 16;

// APnDP as the callers pass it.
constexpr uint32_t kSwdDebugPort = 0;
constexpr uint32_t kSwdAccessPort = 2;

// Opens the entry's device by its serial number in MPSSE mode and brings
// the target's port from JTAG to SWD at the frequency (at most 6 MHz):
// 0 or the D2XX status of the open or of the bit mode. The queue's buffers
// are made first and given back when the open fails.
uint32_t SWDOpen(const TetherEnumEntry& entry, uint32_t frequencyHz, FT_HANDLE* handle);
// FT_Close's status; the queue's buffers are given back.
uint32_t SWDClose(FT_HANDLE handle);
// The host drives the line, 10 ms pass, again: the second write's status.
uint32_t SWDHardwareReset(FT_HANDLE handle);
// Whether the queue's buffers are held (from SWDOpen to SWDClose).
bool SwdQueueHeld();

// One write transfer: 0, a D2XX status, or TETHER_STATUS_FAILED when the
// write was short. The ack is not read: a refused write shows in the sticky
// error flag.
uint32_t SWDWrite(FT_HANDLE handle, uint32_t registerAddress, uint32_t apNotDp, uint32_t value);
// One read transfer: 0 with the value; a D2XX status, TETHER_STATUS_FAILED
// for a short write or read; when it was not answered OK the line is
// recovered and the value is 0: TETHER_STATUS_ACCESS_FAULT after a good
// recovery, else what the recovery answered.
uint32_t SWDRead(FT_HANDLE handle, uint32_t registerAddress, uint32_t apNotDp, uint32_t* value);

// Empties the queue.
void SWDClearCmdSequence();
// 0, or 1 when the queue is full (or not held) and nothing was added.
uint32_t SWDAddWriteCmd(uint32_t registerAddress, uint32_t apNotDp, uint32_t value);
uint32_t SWDAddReadCmd(uint32_t registerAddress, uint32_t apNotDp);
// Sends the queue in one write and reads 6 bytes per read in one read: 0, a
// D2XX status, or 1 on a short write or read. The queue stays as it was.
uint32_t SWDExecuteCmdSequence(FT_HANDLE handle);
// The next read's answer: 1 with its data when it was OK; otherwise the
// line is recovered, the value is 0 and the answer stays next:
// TETHER_STATUS_ACCESS_FAULT after a good recovery,
// TETHER_STATUS_LINE_RECOVERY_FAILED after a failed one. No answer left:
// TETHER_STATUS_ACCESS_FAULT.
uint32_t SWDGetCmdSequenceData(FT_HANDLE handle, uint32_t* value);
// A line reset, idle cycles and an IDCODE read: 0 when it was answered OK,
// TETHER_STATUS_LINE_RECOVERY_FAILED when not, or a D2XX status.
uint32_t SWDErrorRecovery(FT_HANDLE handle);

}  // namespace TetherLib
