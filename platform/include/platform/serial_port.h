// Serial ports: the listing of the USB serial devices a debug probe offers
// and a port opened by its number to receive a byte stream.
//
// Listing: every /sys/class/tty/ttyACM<k> and ttyUSB<k> that has a USB
// device, numbered k + 1 and k + 101, named by the USB interface string
// (else the product string) + " (COM<number>)". When QX_TEST_SERIAL_PORTS
// names a file, its lines "<number>\t<friendly name>\t<device path>" are
// the listing instead.
//
// A listed path "sim:<options>" is a simulated port, for tests: options
// separated by ",": "max-baud=N" (a rate above N reads back as N),
// "fail=<call>" (open, timeouts, get, set, purge, queue, read, break or
// restore: that call fails with EIO) and "fail=<call>@<n>" (the call fails
// from its n-th use on that port on). A simulated port never receives a
// byte; its waiting reads wait as a real one's do.
//
// Calls report failure as an errno number, 0 for success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

struct SerialPortEntry {
    int number = 0;
    std::string friendlyName;
    std::string devicePath;
};

// By number.
std::vector<SerialPortEntry> ListSerialPorts();

class SerialPort {
public:
    SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    // Restores and closes a port still open.
    ~SerialPort();

    // Opens the listed port of that number for reading, without making it
    // the controlling terminal, and keeps its line settings for Restore.
    // ENOENT when no port has the number, EBUSY when this object holds one.
    int Open(int number);
    bool IsOpen() const;

    // Reads wait up to 100 ms for a first byte and then return what has
    // arrived (SetRawLine sets the same).
    int SetReadTimeouts();
    // The bit rate the port is programmed with, as the driver reports it.
    int GetBaudRate(uint32_t& rate);
    // Raw 8 data bits, no parity, one stop bit, no flow control, modem
    // lines ignored, at any rate; reads wait up to 100 ms for a first byte.
    int SetRawLine(uint32_t rate);
    // Drops what was received and not read, and what waits to be sent.
    int Purge();
    // The bytes received and not read yet.
    int QueuedBytes(uint32_t& count);
    // At most size bytes; waits up to 100 ms when none are waiting, then
    // receives 0. EIO once the port is hung up: its device went away.
    int Read(void* buffer, std::size_t size, std::size_t& received);
    // At most size of the bytes received already; never waits ("read" of a
    // simulated port).
    int ReadQueued(void* buffer, std::size_t size, std::size_t& received);
    int SendBreak();
    // The line settings kept at Open.
    int Restore();
    // Closes the port; EBADF when none is open.
    int Close();

private:
    struct Simulated;

    int fd_ = -1;
    std::unique_ptr<Simulated> simulated_;
    std::vector<unsigned char> savedSettings_;
};

}  // namespace Platform
