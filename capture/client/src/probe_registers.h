// The capture probe's registers that a capture channel programs and reads,
// 16 bits wide each, by channel n and line (line 0 the export clock, lines 1
// to 7 the data lines). Capture registers are reached with access kind 1,
// the second block's with kind 2.
#pragma once

#include <cstdint>

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {
namespace ProbeRegisters {

constexpr uint32_t kCaptureAccess = 1;
constexpr uint32_t kSecondBlockAccess = 2;

// A line's two calibration registers sit at its slot: the clock's is the
// last of the channel's block, the data lines' from its start.
constexpr uint32_t CalSlotOffset(uint32_t line)
{
    return line == 0 ? 30 : 2 * (line - 1);
}
// A: bit 15 enable, bits 8-14 receiver pin, bits 0-7 delay.
constexpr uint32_t CalA(uint32_t channel, uint32_t line)
{
    return 0x08008100 + 64 * channel + CalSlotOffset(line);
}
// B: bits 12-15 filter, bit 11 stretch sign, bits 8-10 stretch magnitude,
// bits 5-7 plateau code, bits 0-4 debounce.
constexpr uint32_t CalB(uint32_t channel, uint32_t line)
{
    return 0x08008120 + 64 * channel + CalSlotOffset(line);
}

// The oversampling capture, shared by the channels.
constexpr uint32_t kOvsControl = 0x08008206;
// Bit 15 high, bit 9 full, bits 0-8 the words waiting.
constexpr uint32_t OvsFifoStatus(uint32_t line)
{
    return 0x0800820C + 8 * line;
}
// Each read takes the next word of the line's samples.
constexpr uint32_t OvsFifoData(uint32_t line)
{
    return 0x0800820E + 8 * line;
}

// Bit 15 the channel's error flag; written with the line mask to clear.
constexpr uint32_t OvsErrorStatus(uint32_t channel)
{
    return 0x08008010 + 2 * channel;
}
// One error bit a line, in line-mask layout; written with 0x800F to clear.
constexpr uint32_t OvsLineErrors(uint32_t channel)
{
    return 0x08008020 + 2 * channel;
}
constexpr uint32_t StmProtocol(uint32_t channel)
{
    return 0x08008018 + 2 * channel;
}
constexpr uint32_t StmTimeout(uint32_t channel)
{
    return 0x08008040 + 2 * channel;
}
// Bit 0 switches the channel's STM decoder on.
constexpr uint32_t StmControl(uint32_t channel)
{
    return 0x08008050 + 2 * channel;
}
// Idle when (value & 0x9F) == 0x80.
constexpr uint32_t LinkStatus(uint32_t channel)
{
    return 0x08008060 + 2 * channel;
}
// Bit 12: the capture buffer has wrapped.
constexpr uint32_t kCaptureStatus = 0x0800100A;

// The frequency counter: the period (cpi) in 24 bits, the count in 32.
constexpr uint32_t CounterPeriodLow(uint32_t channel)
{
    return 0x080080E0 + 4 * channel;
}
constexpr uint32_t CounterPeriodHigh(uint32_t channel)
{
    return 0x080080E2 + 4 * channel;
}
constexpr uint32_t CounterCountLow(uint32_t channel)
{
    return 0x080080F0 + 4 * channel;
}
constexpr uint32_t CounterCountHigh(uint32_t channel)
{
    return 0x080080F2 + 4 * channel;
}

// The second block: bit 1 of its status asks for a reset pulse on its
// control.
constexpr uint32_t kSecondBlockStatus = 0x01C70404;
constexpr uint32_t kSecondBlockControl = 0x01C40044;

}  // namespace ProbeRegisters
}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
