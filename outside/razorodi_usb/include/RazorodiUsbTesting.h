// Controls of the board's USB driver stand-in (build/bin/razorodi_usb.so)
// for tests.
//
// Boards: none by default; each one added has a USB serial number and the
// simulated microcontroller (outside/sim_target) its firmware debugs.
// InitializeRazorodiDeviceByIndex opens the board at that position for the
// board family's vendor and product identifiers and interface GUID only; an
// open to use (mode 1) starts with no reply of an earlier link on its way.
// RazorodiEndpoint0Transfer answers the standard request for string
// descriptor 3 (request type 0x80, request 6, value 0x0303, index 0x0409):
// byte 0 the descriptor's length, byte 1 its type 3, the serial number in
// UTF-16LE from byte 2, cut to the length asked; any other request fails.
//
// The bulk endpoints carry the GDB remote protocol to the board's firmware.
// WriteRazorodiUSBPacket takes the bytes whole and hands each complete frame
// "$<payload>#<two hex digits>" to the firmware: bytes between frames ('+',
// '-') are ignored, a '$' starts a frame anew (one cut short is dropped),
// '}' escapes are undone, and a frame whose checksum (the sum of the bytes
// sent between '$' and '#', modulo 256) is wrong gets no reply. No
// acknowledgement is sent for any frame. Each reply is queued as "$" +
// payload + "#" + checksum, with '#', '$', '}' and '*' sent as '}' and the
// byte XOR 0x20, the checksum over the bytes as sent. ReadRazorodiUSBPacket
// gives at most 512 queued reply bytes (and at most the capacity and the
// read chunk), waiting up to its time-out while none are queued; then 0
// bytes (0).
//
// The firmware reaches its part through the part's bus (SimTarget_BusRead,
// SimTarget_BusWrite) and, for the resets by the pin, its reset pin. Replies,
// numbers in lower- or upper-case hex:
//   qRcmd,<command as hex> -> a monitor command's reply (below), "E01" for
//     another command
//   qSupported -> "PacketSize=828"
//   ? -> halts the core (DHCSR 0xA05F0003, then S_HALT awaited) -> "S00"
//   c -> runs the core (C_HALT and C_STEP cleared, C_DEBUGEN set) -> "OK"
//   S -> one step (C_STEP set, then S_HALT awaited) -> "S00"
//   x<address>,<count> -> "OK:" + the bytes; "E07:" + the bytes read before
//     a bus error; "E99" for a count above the read limit
//   X<address>,<count>:<bytes> -> "OK"; "E07" at a bus error
//     (memory in the widest accesses the address and count allow: words,
//     halfwords, bytes)
//   P<selector>=<8 hex digits, byte 0 first> -> DCRDR, then DCRSR with bit
//     16, S_REGRDY awaited -> "OK"
//   p<selector> -> DCRSR, S_REGRDY awaited, DCRDR -> 8 hex digits, byte 0
//     first
//     (both: "E01" while the core runs or for a selector above 0x7F)
//   Z1,<address> -> the first code comparator (FP_COMP0 on, as many as
//     FP_CTRL's NUM_CODE says) that is not enabled takes it: "OK"; "E01"
//     when none is free or the address is 0x20000000 or above
//   z1,<address> -> the first comparator holding it is cleared: "OK"; "E01"
//     when none holds it
//   vFlashErase:<address>,<length> -> each page (1 KiB << flash-page-code)
//     the range touches erased through FMA and FMC; both 0: the whole flash
//     -> "OK"
//   vFlashWrite:<address>:<bytes> -> each word programmed through FMD, FMA
//     and FMC, a byte outside the data as 0xFF -> "OK"
//   anything else -> "" (not known)
// Monitor commands ("OK" when done):
//   "debug clock " + one byte 0 to 4: the debug clock's code, kept ("E01"
//     for another byte)
//   "set vectorcatch 0": DEMCR's vector catches (bits 0 and 4-10) cleared
//   "debug disable": DHCSR written back without C_DEBUGEN
//   "debug creset": DEMCR 0x01000001, AIRCR 0x05FA0001 (VECTRESET)
//   "debug sreset": DHCSR 0xA05F0003, DEMCR 0x01000001, AIRCR 0x05FA0004
//     (SYSRESETREQ)
//     (both: S_RESET_ST awaited to show and to clear)
//   "debug hreset", "debug unlock": the reset pin low, then high
// A poll of the firmware gives up after 1001 DHCSR reads or 1000 flash
// controller reads: "E04". A failed access of another step: "E07".
//
// Test module: build/testbin/razorodi_usb_incomplete/razorodi_usb.so is the
// same driver without RazorodiEndpoint0Transfer.
//
// Call log, one line per call, ending " = <result>":
//   InitializeRazorodiDevice <vendor> <product> <guid> <mode> |
//   InitializeRazorodiDeviceByIndex <vendor> <product> <guid> <position> <mode>
//   (identifiers as 4 lower-case hex digits; the result 1 for a board
//   opened, 0 for none) |
//   RazorodiEndpoint0Transfer <type> <request> <value> <index> (hex: 2, 2, 4
//   and 4 digits) <length> <count moved> |
//   TerminateRazorodiDevice | WriteRazorodiUSBPacket <each byte as 2 hex
//   digits> | ReadRazorodiUSBPacket <capacity> <count received>
// A read that timed out with nothing is not logged. A null text is
// "(null)".
#pragma once

#include <cstdint>

#include "platform/export.h"

// No boards, an empty log, every handle closed.
QX_EXPORT_C void RazorodiUsbSim_Reset();
using RazorodiUsbSim_Reset_t = void (*)();
QX_EXPORT_C void RazorodiUsbSim_ClearBoards();
using RazorodiUsbSim_ClearBoards_t = void (*)();
// A board at the end of the list, its firmware over the part of that name
// (none for an empty name: every access fails).
QX_EXPORT_C void RazorodiUsbSim_AddBoard(const char* serial, const char* targetName);
using RazorodiUsbSim_AddBoard_t = void (*)(const char*, const char*);
// Copies the log, lines ended by "\n", cut to fit the capacity with its
// terminator; returns the whole log's length.
QX_EXPORT_C uint32_t RazorodiUsbSim_CallLog(char* buffer, uint32_t capacity);
using RazorodiUsbSim_CallLog_t = uint32_t (*)(char*, uint32_t);
QX_EXPORT_C void RazorodiUsbSim_ClearCallLog();
using RazorodiUsbSim_ClearCallLog_t = void (*)();

// The controls of the board at a position (nothing done for none):
//
// Its request log: a line per frame received, exactly as written, with
// bytes outside 0x20-0x7E and '\' as \xNN (two lower-case hex digits),
// copied as the call log is.
QX_EXPORT_C uint32_t RazorodiUsbSim_Requests(uint32_t position, char* buffer, uint32_t capacity);
using RazorodiUsbSim_Requests_t = uint32_t (*)(uint32_t, char*, uint32_t);
QX_EXPORT_C void RazorodiUsbSim_ClearRequests(uint32_t position);
using RazorodiUsbSim_ClearRequests_t = void (*)(uint32_t);
// Each read gives at most that many bytes (0: 512).
QX_EXPORT_C void RazorodiUsbSim_SetReadChunk(uint32_t position, uint32_t bytes);
using RazorodiUsbSim_SetReadChunk_t = void (*)(uint32_t, uint32_t);
// Bytes sent before every reply ('+', '-', junk without '$').
QX_EXPORT_C void RazorodiUsbSim_SetNoise(uint32_t position, const char* text);
using RazorodiUsbSim_SetNoise_t = void (*)(uint32_t, const char*);
// An x request of more bytes answers "E99" (0: no limit).
QX_EXPORT_C void RazorodiUsbSim_SetReadLimit(uint32_t position, uint32_t bytes);
using RazorodiUsbSim_SetReadLimit_t = void (*)(uint32_t, uint32_t);
// A fault for `count` requests after the first `skip` (requests are the
// writes from this call on, one frame each as the debug library writes
// them), replacing the last one; a null or empty kind clears it:
//   "reply": the reply's payload is `text`, the request not carried out;
//   "bad-checksum": the reply's checksum is wrong (by one);
//   "late": the reply becomes readable `ms` after the request;
//   "none": carried out, no reply;
//   "short-write": the write takes one byte less (its count says so), so
//     that the frame is cut short;
//   "read-fail": the first read that would give the reply fails (1, no
//     bytes); the next gives it.
// 0, or -1 for another kind or no board.
QX_EXPORT_C int32_t RazorodiUsbSim_Fault(uint32_t position, const char* kind, uint32_t skip, uint32_t count,
                                         const char* text, uint32_t ms);
using RazorodiUsbSim_Fault_t = int32_t (*)(uint32_t, const char*, uint32_t, uint32_t, const char*, uint32_t);

#include <string>
#include <vector>

#include "platform/held_library.h"
#include "stand_in_support/call_log.h"

namespace RazorodiUsbTesting {

// A monitor command's request payload as the debug library sends it:
// "qRcmd," and two lower-case hex digits per byte of the command.
inline std::string MonitorRequest(const std::string& command)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string payload = "qRcmd,";
    for (const char character : command) {
        payload += kDigits[static_cast<uint8_t>(character) >> 4];
        payload += kDigits[static_cast<uint8_t>(character) & 0xF];
    }
    return payload;
}

// The stand-in as a test drives it: loaded by name as the debug library
// loads it, reset when made.
class Controls {
public:
    Controls() : library_("razorodi_usb", "the board's USB driver stand-in") { Reset(); }
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    void Reset() const { library_.Bind<RazorodiUsbSim_Reset_t>("RazorodiUsbSim_Reset")(); }
    void ClearBoards() const { library_.Bind<RazorodiUsbSim_ClearBoards_t>("RazorodiUsbSim_ClearBoards")(); }
    void AddBoard(const char* serial, const char* targetName = "mcu0") const
    {
        library_.Bind<RazorodiUsbSim_AddBoard_t>("RazorodiUsbSim_AddBoard")(serial, targetName);
    }
    void ClearCallLog() const { library_.Bind<RazorodiUsbSim_ClearCallLog_t>("RazorodiUsbSim_ClearCallLog")(); }
    std::vector<std::string> CallLog() const
    {
        return StandInSupport::LogLines(library_.Bind<RazorodiUsbSim_CallLog_t>("RazorodiUsbSim_CallLog"));
    }

    std::vector<std::string> Requests(uint32_t position = 0) const
    {
        const auto requests = library_.Bind<RazorodiUsbSim_Requests_t>("RazorodiUsbSim_Requests");
        return StandInSupport::LogLines(
            [&](char* buffer, uint32_t capacity) { return requests(position, buffer, capacity); });
    }
    void ClearRequests(uint32_t position = 0) const
    {
        library_.Bind<RazorodiUsbSim_ClearRequests_t>("RazorodiUsbSim_ClearRequests")(position);
    }
    void SetReadChunk(uint32_t bytes, uint32_t position = 0) const
    {
        library_.Bind<RazorodiUsbSim_SetReadChunk_t>("RazorodiUsbSim_SetReadChunk")(position, bytes);
    }
    void SetNoise(const char* text, uint32_t position = 0) const
    {
        library_.Bind<RazorodiUsbSim_SetNoise_t>("RazorodiUsbSim_SetNoise")(position, text);
    }
    void SetReadLimit(uint32_t bytes, uint32_t position = 0) const
    {
        library_.Bind<RazorodiUsbSim_SetReadLimit_t>("RazorodiUsbSim_SetReadLimit")(position, bytes);
    }
    // 0, or -1 for a kind the stand-in does not know.
    int32_t Fault(const char* kind, uint32_t skip, uint32_t count, const char* text = "", uint32_t ms = 0,
                  uint32_t position = 0) const
    {
        return library_.Bind<RazorodiUsbSim_Fault_t>("RazorodiUsbSim_Fault")(position, kind, skip, count, text, ms);
    }

private:
    Platform::HeldLibrary library_;
};

}  // namespace RazorodiUsbTesting
