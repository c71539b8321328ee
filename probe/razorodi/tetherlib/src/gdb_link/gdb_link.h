// The GDB client's link to the board's firmware over the USB bulk
// interface, inside the GDB back end: the link record, its receive thread,
// the framing of requests and the wait for their replies (gdb_link.cpp),
// and one request's exchange as the operations make it (gdb_exchange.cpp).
// The operations (gdb_session.cpp, gdb_memory.cpp) run with the library
// lock held, so one request is outstanding at a time; the receive thread is
// the only other thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "razorodi_usb.h"

namespace TetherLib {

// The largest framed packet: '$', the payload as sent, '#' and two digits.
constexpr std::size_t kLargestFrame = 2088;
constexpr uint32_t kReplyTimeoutMs = 4000;

// No device handle held.
inline const RAZORODI_HANDLE kNoDevice = reinterpret_cast<RAZORODI_HANDLE>(~uintptr_t{0});

// Whether a device handle is held, and which.
struct GdbLinkRecord {
    uint32_t status = 0;
    // Set while a device handle is held; its clearing stops the receive
    // thread.
    std::atomic<bool> open{false};
    RAZORODI_HANDLE device = kNoDevice;
};

// Binds the board's USB driver and opens the board at that position: 0, or
// 1 (nothing held, the driver given back).
uint32_t OpenGDBHandle(GdbLinkRecord* link, uint64_t location);
// Terminates a held handle and gives the driver back; the open flag cleared
// in every case. The terminate's result, 1 without a handle or a record.
uint32_t CloseGDBHandle(GdbLinkRecord* link);
// The receive thread: reads the board 512 bytes at a time (100 ms each)
// into the receiver while the link is open, 1 ms apart when nothing came.
uint32_t GDBThread(void* unused);
// Shuts a link in any state: the thread stopped and awaited, the receiver
// and the handle closed, the connected flag cleared. Always 0.
uint32_t GDBCommonClose();

// The connected flag: set by GDBInit after the firmware answered.
bool GdbConnected();
void SetGdbConnected(bool connected);

// 0 when the framed payload fits kLargestFrame, else
// TETHER_STATUS_NO_MEMORY (13): one byte more for each '}', '#' or '$'.
uint32_t GDBCheckPacketLength(const uint8_t* payload, std::size_t length);
// Frames the payload and writes it in one USB write: 0; 2 for a null
// payload; 1 with no link; 13 when too long (nothing sent); 4 when the
// write failed or took fewer bytes.
uint32_t GDBSendPacket(const uint8_t* payload, std::size_t length);
// Waits up to 4000 ms for the reply and copies at most `maximum` bytes: 0;
// 4 on time-out; 1 for a reply longer than the receive buffer.
uint32_t GDBGetPacket(uint8_t* destination, std::size_t maximum, std::size_t* length);
// Before every request: nothing received is taken for its reply.
void GDBResetReceive();

// What one request and its reply came to: the send's status, then the
// wait's (GDBGetPacket), and the reply's bytes copied.
struct Transaction {
    uint32_t sent;
    uint32_t replied;
    std::size_t length;
};
Transaction Transact(const uint8_t* payload, std::size_t length, uint8_t* reply, std::size_t maximum);

// The statuses an operation gives for a request that did not go out and
// for a reply that did not come; kTheSendStatus passes the send's own on.
constexpr uint32_t kTheSendStatus = 0xFFFFFFFF;
struct ExchangeStatuses {
    uint32_t failedSend;
    uint32_t noReply;
};
// Sends the request and takes its reply (at most `maximum` bytes): 0, the
// operation's status for a failed send or a missing reply, 1 for a reply
// too long.
uint32_t Exchange(const std::string& payload, std::size_t maximum, std::string& reply, ExchangeStatuses statuses);
// The same, and 1 unless the reply begins with one of the texts.
uint32_t ExchangeExpecting(const std::string& payload, std::initializer_list<const char*> expected,
                           ExchangeStatuses statuses);
// A request's text as printf makes it (at most 63 characters).
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "qRcmd," and the command as two lower-case hex digits per byte.
std::string MonitorPayload(const std::string& command);

}  // namespace TetherLib
