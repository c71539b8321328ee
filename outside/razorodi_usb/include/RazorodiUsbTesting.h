// Controls of the board's USB driver stand-in (build/bin/razorodi_usb.so)
// for tests.
//
// Boards: none by default; each one added has a USB serial number and the
// simulated microcontroller it debugs. InitializeRazorodiDeviceByIndex opens
// the board at that position for the board family's vendor and product
// identifiers and interface GUID only. RazorodiEndpoint0Transfer answers the
// standard request for string descriptor 3 (request type 0x80, request 6,
// value 0x0303, index 0x0409): byte 0 the descriptor's length, byte 1 its
// type 3, the serial number in UTF-16LE from byte 2, cut to the length
// asked; any other request fails. Packets written are taken whole; reads
// give 0 bytes, at once.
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
// A null text is "(null)".
#pragma once

#include <cstdint>

#include "platform/export.h"

// No boards, an empty log, every handle closed.
QX_EXPORT_C void RazorodiUsbSim_Reset();
using RazorodiUsbSim_Reset_t = void (*)();
QX_EXPORT_C void RazorodiUsbSim_ClearBoards();
using RazorodiUsbSim_ClearBoards_t = void (*)();
// A board at the end of the list.
QX_EXPORT_C void RazorodiUsbSim_AddBoard(const char* serial, const char* targetName);
using RazorodiUsbSim_AddBoard_t = void (*)(const char*, const char*);
// Copies the log, lines ended by "\n", cut to fit the capacity with its
// terminator; returns the whole log's length.
QX_EXPORT_C uint32_t RazorodiUsbSim_CallLog(char* buffer, uint32_t capacity);
using RazorodiUsbSim_CallLog_t = uint32_t (*)(char*, uint32_t);
QX_EXPORT_C void RazorodiUsbSim_ClearCallLog();
using RazorodiUsbSim_ClearCallLog_t = void (*)();

#include <string>
#include <vector>

#include "platform/held_library.h"
#include "stand_in_support/call_log.h"

namespace RazorodiUsbTesting {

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

private:
    Platform::HeldLibrary library_;
};

}  // namespace RazorodiUsbTesting
