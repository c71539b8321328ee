// The chip maker's MPSSE JTAG kit as the debug library uses it: a kit
// object over the loaded D2XX driver (d2xx_loader.h) that opens a channel by
// serial number and location, sets the GPIO pins, initialises the MPSSE
// engine into Run-Test/Idle, scans the instruction or a data register at
// once or through the channel's queue, clocks Run-Test/Idle and closes. Its
// statuses: 0, a D2XX status passed through, kKitIoError for a failed or
// short write or read, kKitNoSynchronisation when the engine does not echo
// the bad-command test, and kKitBadArgument.
//
// A scan goes from Run-Test/Idle back to it: 0x4B to Shift-IR (TMS 1, 1, 0,
// 0) or Shift-DR (1, 0, 0), all bits but the last clocked with 0x19 and
// 0x1B (0x39 and 0x3B when it captures), the last with TMS 1, 1, 0 (Exit1,
// Update, Run-Test/Idle) by 0x4B (0x6B), TDI held at that bit. Bits go out
// and come back least significant first; a capture of n bits fills
// (n + 7) / 8 bytes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ftd2xx.h"

namespace FtdiJtagKit {

using KitHandle = uint32_t;
using KitStatus = uint32_t;

constexpr KitStatus kKitOk = 0;
constexpr KitStatus kKitIoError = 4;
constexpr KitStatus kKitNoSynchronisation = 20;
constexpr KitStatus kKitBadArgument = 21;

// The final TAP state of every scan: Run-Test/Idle.
constexpr uint32_t kRunTestIdle = 2;
// The longest scan.
constexpr uint32_t kLongestScanBits = 4096;

// One of the four GPIO pins above the JTAG pins of the low byte.
struct GpioPin {
    bool output;
    bool high;
};

class JtagKit {
public:
    JtagKit() = default;
    JtagKit(const JtagKit&) = delete;
    JtagKit& operator=(const JtagKit&) = delete;

    // Opens the channel of that serial number; one at another location is
    // closed again and refused with FT_DEVICE_NOT_FOUND. Every call needs
    // the D2XX driver loaded (FT_INVALID_HANDLE without it).
    KitStatus JTAG_OpenEx(const char* serial, uint32_t location, KitHandle* handle);
    // Pin n is ADBUS3 + n; TCK and TDI are set low, TMS high. Written at
    // once and kept for JTAG_InitDevice.
    KitStatus JTAG_SetGPIOs(KitHandle handle, const GpioPin (&pins)[4]);
    // MPSSE mode, the synchronisation test, the clock divisor, the kept
    // pins, then Test-Logic-Reset and Run-Test/Idle.
    KitStatus JTAG_InitDevice(KitHandle handle, uint16_t divisor);
    // The handle is forgotten when the channel closed.
    KitStatus JTAG_Close(KitHandle handle);

    // A scan of bitCount bits (1 to kLongestScanBits, all held in the
    // byteCount bytes given) ending in finalState, which must be
    // kRunTestIdle. The instruction register when `instruction`, else the
    // data register.
    KitStatus JTAG_Write(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data,
                         uint32_t byteCount, uint32_t finalState);
    // A scan with TDI low; the captured bits into the buffer, their byte
    // count in *readCount.
    KitStatus JTAG_Read(KitHandle handle, bool instruction, uint32_t bitCount, uint8_t* buffer, uint32_t* readCount,
                        uint32_t finalState);
    KitStatus JTAG_WriteRead(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data,
                             uint32_t byteCount, uint8_t* buffer, uint32_t* readCount, uint32_t finalState);
    // The channel's queue: scans collected, then sent in one write and
    // their captures taken in at most one read.
    KitStatus JTAG_ClearQueue(KitHandle handle);
    KitStatus JTAG_QueueWrite(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data,
                              uint32_t byteCount, uint32_t finalState);
    KitStatus JTAG_QueueRead(KitHandle handle, bool instruction, uint32_t bitCount, uint32_t finalState);
    KitStatus JTAG_QueueWriteRead(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data,
                                  uint32_t byteCount, uint32_t finalState);
    // Runs the queue and empties it: the captures of its reading scans one
    // after the other into the buffer, their byte count in *readCount.
    KitStatus JTAG_RunQueue(KitHandle handle, uint8_t* buffer, uint32_t* readCount);
    // That many TCK cycles (at most 65536) in Run-Test/Idle.
    KitStatus JTAG_ClockPulses(KitHandle handle, uint32_t count);

private:
    struct Channel {
        FT_HANDLE device;
        uint8_t pinValue;
        uint8_t pinDirection;
        // The queue: the commands, and the bit count of each capturing scan.
        std::vector<uint8_t> queuedCommands;
        std::vector<uint32_t> queuedCaptures;
    };

    Channel* Find(KitHandle handle);
    // The channel, while the D2XX driver is loaded.
    Channel* Usable(KitHandle handle);
    // A scan sent at once (capturing into the buffer when there is one), or
    // added to the channel's queue.
    KitStatus ScanNow(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data, uint32_t byteCount,
                      uint32_t finalState, uint8_t* buffer, uint32_t* readCount);
    KitStatus ScanLater(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data,
                        uint32_t byteCount, uint32_t finalState, bool captures);
    // Adds the scan to the commands; kKitOk or kKitBadArgument.
    static KitStatus AddScan(std::vector<uint8_t>& commands, bool instruction, uint32_t bitCount,
                             const uint8_t* data, uint32_t byteCount, uint32_t finalState, bool captures);
    // Sends the commands, then reads and unpacks the captures.
    static KitStatus Exchange(FT_HANDLE device, const std::vector<uint8_t>& commands,
                              const std::vector<uint32_t>& captures, uint8_t* buffer, uint32_t* readCount);

    std::map<KitHandle, Channel> channels_;
    KitHandle lastHandle_ = 0;
};

}  // namespace FtdiJtagKit
