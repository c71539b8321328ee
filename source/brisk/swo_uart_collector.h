// The copy of a probe's serial-wire output from its serial port into the
// receiver's data file, one per recording, on the receiver's collector
// thread. Construction does the whole set-up: the port opened and read
// back, the line programmed for the rate of the target's clock and the
// prescaler (with the automatic prescaler, the smallest one whose rate the
// port accepts within 5 %), stale input dropped, the data file created.
// Run copies what arrives until Stop; a mid-range probe then gets a break
// and a short drain of what it still held.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "platform/serial_port.h"
#include "swo_receiver.h"
#include "uThread.h"

namespace EvxTrace {
namespace Trace {

class SwoUARTCollector_t : public QX_KEL::uRunnable {
public:
    // Throws std::runtime_error with the failing step's text; a failure
    // leaves the port restored and closed and no file open. With the
    // automatic prescaler the calibrated one is written to the settings.
    explicit SwoUARTCollector_t(SwoUartSettings_t& settings);
    SwoUARTCollector_t(const SwoUARTCollector_t&) = delete;
    SwoUARTCollector_t& operator=(const SwoUARTCollector_t&) = delete;
    // Purges, restores and closes the port, closes the file; failures are
    // logged.
    ~SwoUARTCollector_t() override;

    // Copies each read to the file at once until Stop or a failed read or
    // write.
    void Run() override;
    void Stop() { running_ = false; }
    bool IsFinished() const { return finished_; }

    // The rate asked of the port.
    uint32_t BaudRate() const { return baudRate_; }

private:
    void SetDesiredCommunicationState(SwoUartSettings_t& settings);
    // Restores and closes the port, logs the line with the error number and
    // throws the text.
    [[noreturn]] void Fail(const char* logFormat, int errorNumber, const char* text);
    // One read of at most 100 bytes appended to the file at once; false,
    // logged, when the read or the write fails.
    bool CopyOneRead();

    int32_t comPort_;
    uint32_t baudRate_ = 0;
    Platform::SerialPort port_;
    std::FILE* file_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<bool> finished_{false};
    const bool midRangeProbe_;
};

}  // namespace Trace
}  // namespace EvxTrace
