// The copy of a probe's serial-wire output from its serial port into the raw
// trace file, one collector per recording, run on a thread of its own.
// Construction does the whole set-up: the port opened and programmed for
// the serial-wire bit rate (with the automatic prescaler, the highest rate
// the port really runs at within 5 % of the one asked), stale input dropped,
// the file created anew. Run copies what arrives until Stop; with the break
// on stop the probe then gets a break and a short drain of what it still
// held.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/serial_port.h"
#include "uThread.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

class UARTDataCollector : public QX_KEL::uRunnable {
public:
    // Opens the port numbered portNumber, programs it for traceClock (Hz,
    // above 0) / (prescaler + 1) and creates the file at filePath. With
    // autoPrescaler the prescaler is searched for and left in prescaler.
    // Throws lumenToolsError (severity Error) with the failing step's text
    // and leaves nothing open: a port already programmed is restored first.
    UARTDataCollector(uint32_t portNumber, double traceClock, bool autoPrescaler, uint32_t& prescaler,
                      const std::string& filePath, bool sendBreakOnStop);
    UARTDataCollector(const UARTDataCollector&) = delete;
    UARTDataCollector& operator=(const UARTDataCollector&) = delete;
    // Purges the port, restores the settings it had and closes it, then
    // closes the file; port failures are logged. When Run was entered it
    // waits for Run to finish first (at most one read's wait).
    ~UARTDataCollector() override;

    // Copies every byte the port delivers into the file until Stop or a
    // failed read or write; throws nothing.
    void Run() override;
    // Asks Run to end, at the latest after its current read (100 ms).
    void Stop() { running_ = false; }
    bool IsFinished() const { return finished_; }

private:
    void SetDesiredCommunicationState(bool autoPrescaler, uint32_t& prescaler, double traceClock);
    // Drops what the port received before the recording.
    void DiscardQueuedInput();
    void OpenTraceFile(const std::string& filePath);
    // Logs the record (when not null) with the error number, restores and
    // closes the port and throws the text.
    [[noreturn]] void Fail(const char* logFormat, int errorNumber, const char* text);
    // Writes all of the bytes; false, logged, when the file refuses them.
    bool WriteToFile(const char* bytes, std::size_t count);
    void DrainAfterBreak();

    uint32_t portNumber_;
    uint32_t baudRate_ = 0;
    const bool sendBreakOnStop_;
    Platform::SerialPort port_;
    std::FILE* file_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<bool> runEntered_{false};
    std::atomic<bool> finished_{false};
};

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
