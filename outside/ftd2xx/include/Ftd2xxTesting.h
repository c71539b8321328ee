// Controls of the D2XX driver's stand-in (build/bin/ftd2xx.so) for tests.
//
// Devices: by default one dual-channel board, "Vodazi Evaluation Board A"
// (serial "QXB0001A", location 0x1011, wired to the simulated part "mcu0"
// of outside/sim_target) and "Vodazi Evaluation Board B" ("QXB0001B",
// 0x1012, wired to nothing). A busy device is one another program holds
// open: it is listed with FT_FLAGS_OPENED and FT_OpenEx refuses it with
// FT_DEVICE_NOT_OPENED, as it refuses a device open already; an unknown
// serial number gives FT_DEVICE_NOT_FOUND.
//
// Channel: after FT_SetBitMode(..., FT_BITMODE_MPSSE) the bytes written are
// MPSSE commands, which may be split over several writes. After
// FT_SetBitMode(mask, FT_BITMODE_SYNC_BITBANG) each byte written sets the
// output pins of the mask at once (an edge of ADBUS0 where its bit 0
// changes), and one byte is read back for it: the pins as the byte found
// them (the outputs' levels, ADBUS2 from the wire when an input, other
// inputs 0), at most 64 KiB kept; FT_SetBaudRate has no effect on it. In
// any other mode bytes are taken and dropped; closing the device ends the
// mode.
//   0x80/0x82 value direction: the low or high pins, kept; 0x81: reads the
//   low pins (1 byte: the output pins' levels, ADBUS2 from the wire, other
//   inputs 0); 0x86 low high: the clock divisor, kept; 0x85, 0x87: no
//   effect;
//   0x19, 0x39 (length - 1 as 2 bytes, data), 0x2C (length - 1 as 2 bytes):
//   bytes clocked out, in and out, in; 0x1B, 0x3B, 0x4B, 0x6B (bits - 1,
//   data), 0x2E (bits - 1): bits clocked out, in and out, on TMS, on TMS
//   with reading, in; least significant bit first, bits read in entering at
//   bit 7; bit 7 of a TMS command's byte is ADBUS1 meanwhile;
//   any other opcode: answered with 0xFA and the opcode.
// Clocking is the chip's, idle low: a cycle is a rising then a falling edge
// of ADBUS0; an opcode with bit 0 set changes its output after falling
// edges (the first bit before the first rising edge), else after rising
// edges; one with bit 2 set samples ADBUS2 at falling edges, else at rising
// edges. A device wired to no part reads every bit as 0.
// FT_Read gives what waits and never blocks; FT_Purge with FT_PURGE_RX drops
// it, with FT_PURGE_TX a command not yet complete.
//
// The wire to the part (per device, kept across closes and opens, made
// anew by Ftd2xxSim_Reset):
//   Pins: ADBUS0 SWCLK/TCK. In MPSSE mode the data line is ADBUS1 while
//   ADBUS3 is high and ADBUS1 an output; in bit-bang mode it is ADBUS3
//   while that is an output; else it is the part's output, high when
//   undriven. The switch detector and the SW-DP see it, ADBUS2 reads it in
//   SWD and TDO in JTAG. The TAP takes TMS from ADBUS3, TDI from ADBUS1.
//   ADBUS5, while an output, is the part's nSRST in every mode (the JTAG
//   kit's GPIO pin 2): low holds the part in reset, the rising edge resets
//   its system (SimTarget_ResetPin); FT_Close releases it, and so does a
//   device taken away.
//   The SWJ-DP starts in JTAG; 50 or more high cycles of the data line, then
//   0xE79E (least significant bit first) switch it to SWD, 0xE73C to JTAG.
//   SWD: the part samples at rising edges and drives after them; a request's
//   bits count only while the host drives the line, and one with a bad
//   start, stop, park or parity bit gets no answer. A read: the request,
//   the ack on the next three edges (the host reads it at their falling
//   edges), 32 data bits, parity, then the line released. A write: the
//   request, the ack, a turnaround (the five cycles the host clocks with the
//   line released), the host's data from the 14th rising edge, its parity,
//   two idle cycles; a write refused or of bad parity is dropped. After the
//   switch the SW-DP waits for a line reset (50 high cycles).
//   JTAG: a 16-state TAP; behind a router by default (6-bit IR: 4 IDCODE
//   0x0B5C05A9, 5 the type register 0x00004C30, 7 CONNECT, 8 bits, 0x89
//   connects, 2 ROUTER, 32 bits, whose write of scan-path register 0x20 + n
//   with bit 13 set selects TAP n; else BYPASS). A selection of TAP 0 takes
//   effect after 10 Run-Test/Idle cycles: the chain is then the debug TAP
//   alone (4-bit IR: 8 ABORT, 10 DPACC, 11 APACC, 14 IDCODE, else BYPASS),
//   until Test-Logic-Reset brings the router back alone.
//   FTD2XX_SIM_VCD names a VCD file of the first device driven: timescale
//   1 ns, a half period of 50 ns, a change 10 ns after its edge, and each
//   FT_Write half a period after the last; signals swclk, swdio, tck, tms,
//   tdi, tdo and nsrst (an undriven one reads 1); flushed after each
//   FT_Write.
//
// Wire events, one line per event any device's wire sees, in either mode:
//   line-reset <high cycles>: a run of 50 or more high cycles of the data
//     line ended, by a low cycle or by FT_Close;
//   to-swd | to-jtag: the sequence 0xE79E or 0xE73C after such a run,
//     whether or not the port was in the other protocol;
//   nsrst <0|1>: the reset pin changed.
//
// Call log, one line per call, ending " = <status>":
//   FT_CreateDeviceInfoList | FT_GetDeviceInfoList |
//   FT_OpenEx <serial> <flag> | FT_Close |
//   FT_SetBitMode <mask as 2 hex digits> <mode> | FT_SetLatencyTimer <ms> |
//   FT_SetBaudRate <baud> | FT_Purge <mask> |
//   FT_Write <each byte as 2 lower-case hex digits, one blank between> |
//   FT_Read <asked> <given>
// A null text is "(null)". Each line also goes to the file FTD2XX_SIM_LOG
// names, when it is set.
#pragma once

#include <cstdint>

#include "ftd2xx.h"
#include "platform/export.h"

// The default devices (their wires made anew), no failures, empty logs,
// every device closed.
QX_EXPORT_C void Ftd2xxSim_Reset();
using Ftd2xxSim_Reset_t = void (*)();
// No devices at all (open handles become invalid).
QX_EXPORT_C void Ftd2xxSim_ClearDevices();
using Ftd2xxSim_ClearDevices_t = void (*)();
// A device at the end of the list. A serial number is kept to 16
// characters, a description to 64; the target is the simulated
// microcontroller that the device's channel is wired to ("" for none).
QX_EXPORT_C void Ftd2xxSim_AddDevice(const char* description, const char* serial, uint32_t location, int32_t busy,
                                     const char* targetName);
using Ftd2xxSim_AddDevice_t = void (*)(const char*, const char*, uint32_t, int32_t, const char*);
// The router in front of the debug TAP of the device of that serial number
// (0: none, the debug TAP alone); the chain is reset. 0, or -1 for a device
// unknown or wired to no part.
QX_EXPORT_C int32_t Ftd2xxSim_SetRouter(const char* serial, uint32_t idCode, uint32_t type);
using Ftd2xxSim_SetRouter_t = int32_t (*)(const char*, uint32_t, uint32_t);
// After `skip` calls of the function (its name, "FT_Read") the next `count`
// calls fail with the status and move no byte.
QX_EXPORT_C void Ftd2xxSim_FailCall(const char* function, uint32_t skip, uint32_t count, FT_STATUS status);
using Ftd2xxSim_FailCall_t = void (*)(const char*, uint32_t, uint32_t, FT_STATUS);
// Copies the log, lines ended by "\n", cut to fit the capacity with its
// terminator; returns the whole log's length.
QX_EXPORT_C uint32_t Ftd2xxSim_CallLog(char* buffer, uint32_t capacity);
using Ftd2xxSim_CallLog_t = uint32_t (*)(char*, uint32_t);
QX_EXPORT_C void Ftd2xxSim_ClearCallLog();
using Ftd2xxSim_ClearCallLog_t = void (*)();
// The wire events, as the call log.
QX_EXPORT_C uint32_t Ftd2xxSim_WireEvents(char* buffer, uint32_t capacity);
using Ftd2xxSim_WireEvents_t = uint32_t (*)(char*, uint32_t);
QX_EXPORT_C void Ftd2xxSim_ClearWireEvents();
using Ftd2xxSim_ClearWireEvents_t = void (*)();

#include <string>
#include <vector>

#include "platform/held_library.h"
#include "stand_in_support/call_log.h"

namespace Ftd2xxTesting {

// The stand-in as a test drives it: loaded by name as the debug library
// loads it, reset when made.
class Controls {
public:
    Controls() : library_("ftd2xx", "the D2XX driver's stand-in") { Reset(); }
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    void Reset() const { library_.Bind<Ftd2xxSim_Reset_t>("Ftd2xxSim_Reset")(); }
    void ClearDevices() const { library_.Bind<Ftd2xxSim_ClearDevices_t>("Ftd2xxSim_ClearDevices")(); }
    void AddDevice(const char* description, const char* serial, uint32_t location, bool busy = false,
                   const char* targetName = "") const
    {
        library_.Bind<Ftd2xxSim_AddDevice_t>("Ftd2xxSim_AddDevice")(description, serial, location, busy ? 1 : 0,
                                                                   targetName);
    }
    int32_t SetRouter(const char* serial, uint32_t idCode, uint32_t type) const
    {
        return library_.Bind<Ftd2xxSim_SetRouter_t>("Ftd2xxSim_SetRouter")(serial, idCode, type);
    }
    void FailCall(const char* function, uint32_t skip, uint32_t count, FT_STATUS status) const
    {
        library_.Bind<Ftd2xxSim_FailCall_t>("Ftd2xxSim_FailCall")(function, skip, count, status);
    }
    void ClearCallLog() const { library_.Bind<Ftd2xxSim_ClearCallLog_t>("Ftd2xxSim_ClearCallLog")(); }
    std::vector<std::string> CallLog() const
    {
        return StandInSupport::LogLines(library_.Bind<Ftd2xxSim_CallLog_t>("Ftd2xxSim_CallLog"));
    }
    void ClearWireEvents() const { library_.Bind<Ftd2xxSim_ClearWireEvents_t>("Ftd2xxSim_ClearWireEvents")(); }
    std::vector<std::string> WireEvents() const
    {
        return StandInSupport::LogLines(library_.Bind<Ftd2xxSim_WireEvents_t>("Ftd2xxSim_WireEvents"));
    }

private:
    Platform::HeldLibrary library_;
};

}  // namespace Ftd2xxTesting
