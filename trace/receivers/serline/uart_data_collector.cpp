#include "uart_data_collector.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <limits>
#include <thread>

#include "SetUpTraceLogging.h"
#include "lumenToolsError.h"
#include "platform/filesystem.h"
#include "uLogLine.h"
#include "uLogger.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

namespace {

constexpr const char* kComponent = "SerlineRcvr_UARTCollector";

constexpr const char* kCalibrationFailed =
    "Failed to calibrate prescalar automatically. Please set prescalar manually in Receiver settings";
constexpr const char* kCalibrationSetFailed =
    "Failed to configure COM port during prescalar calibration. Please set prescalar manually in Receiver settings";
constexpr const char* kReadFailed = "%s: Reading COM port failed with error code %d";
constexpr const char* kWriteFailed = "%s: Writing to binary file failed with error code %d";

// The largest value of the trace port's 13-bit prescaler.
constexpr uint32_t kLargestPrescaler = 8191;
// A rate the port programs further off the requested one moves the search
// on to the next prescaler.
constexpr double kAcceptedDeviationPercent = 5.0;
// A read takes what has arrived, up to this much, so that a fast line is
// copied in few system calls.
constexpr std::size_t kCopyReadSize = 4096;
// After the break the probe hands over what it still held: this many reads
// of at most kDrainReadSize bytes, a millisecond apart.
constexpr int kDrainReads = 10;
constexpr std::size_t kDrainReadSize = 100;

// An error record of the module's trace log, written at level 1 and up.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

void LogError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    QX_KEL::VLogLineAt(1, QX_KEL::uLogger::kError, format, arguments);
    va_end(arguments);
}

// The bit rate of the trace clock divided by prescaler + 1, truncated
// toward zero (and kept within the 32 bits a port rate has).
uint32_t RateOf(double rate)
{
    return rate >= static_cast<double>(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max()
                                                                             : static_cast<uint32_t>(rate);
}

double RequestedRate(double traceClock, uint32_t prescaler)
{
    return traceClock / (static_cast<double>(prescaler) + 1.0);
}

}  // namespace

UARTDataCollector::UARTDataCollector(uint32_t portNumber, double traceClock, bool autoPrescaler,
                                     uint32_t& prescaler, const std::string& filePath, bool sendBreakOnStop)
    : portNumber_(portNumber), sendBreakOnStop_(sendBreakOnStop)
{
    QX_KEL::SetUpTraceLogging();

    int result = port_.Open(static_cast<int>(portNumber_));
    if (result != 0) {
        LogError("%s: Failed to open COM%d with error code = %d", kComponent, static_cast<int>(portNumber_), result);
        throw Lumen::lumenToolsError("Failed to open COM port", Lumen::lumenToolsErrorIF::Error);
    }
    result = port_.SetReadTimeouts();
    if (result != 0) {
        Fail("%s: Failed to set COM port Comm Timeouts with error code = %d", result,
             "Failed to setup COM port communication");
    }
    uint32_t savedRate = 0;
    result = port_.GetBaudRate(savedRate);
    if (result != 0) {
        Fail("%s: Failed to get current Comm state with error code = %d", result, "Failed to get COM port state");
    }
    LogError("%s: Original emulator Baud rate = %d", kComponent, static_cast<int>(savedRate));

    SetDesiredCommunicationState(autoPrescaler, prescaler, traceClock);
    DiscardQueuedInput();

    uint32_t programmedRate = 0;
    result = port_.GetBaudRate(programmedRate);
    if (result != 0) {
        Fail("%s: Failed to get programmed Comm state with error code = %d", result,
             "Failed to get programmed COM port state");
    }
    LogError("%s: UART configuration: Target: Trace Clock = %lf, Baud rate=%d, Prescalar=%d", kComponent, traceClock,
             static_cast<int>(baudRate_), static_cast<int>(prescaler));
    LogError("%s: UART configuration: Emulator: Baud rate=%d", kComponent, static_cast<int>(programmedRate));

    OpenTraceFile(filePath);
    running_ = true;
}

void UARTDataCollector::SetDesiredCommunicationState(bool autoPrescaler, uint32_t& prescaler, double traceClock)
{
    if (autoPrescaler) {
        prescaler = 0;
    }
    double requested = RequestedRate(traceClock, prescaler);
    baudRate_ = RateOf(requested);
    int result = port_.SetRawLine(baudRate_);
    if (result != 0) {
        Fail("%s: Failed to set Comm state with error code = %d", result, "Failed to set requested COM port state");
    }
    if (!autoPrescaler) {
        return;
    }
    // A port driver that cannot run at a rate programs a near one it can;
    // the first prescaler whose rate it really runs at within 5 % wins, so
    // the target then sends at that prescaler.
    for (;;) {
        uint32_t programmed = 0;
        result = port_.GetBaudRate(programmed);
        if (result != 0) {
            Fail("%s: Failed to get programmed Comm state with error code = %d", result, kCalibrationFailed);
        }
        const double deviation = (requested - programmed) * 100.0 / requested;
        if (std::fabs(deviation) <= kAcceptedDeviationPercent) {
            LogError("%s: Auto Prescalar is = %d", kComponent, static_cast<int>(prescaler));
            return;
        }
        if (prescaler == kLargestPrescaler) {
            Fail(nullptr, 0, kCalibrationFailed);
        }
        ++prescaler;
        requested = RequestedRate(traceClock, prescaler);
        baudRate_ = RateOf(requested);
        result = port_.SetRawLine(baudRate_);
        if (result != 0) {
            Fail("%s: Failed to set Comm state with error code = %d", result, kCalibrationSetFailed);
        }
    }
}

void UARTDataCollector::DiscardQueuedInput()
{
    // Failures here leave at worst some stale bytes in the recording.
    uint32_t queued = 0;
    if (port_.Purge() != 0 || port_.QueuedBytes(queued) != 0) {
        return;
    }
    char discarded[kCopyReadSize];
    while (queued > 0) {
        std::size_t received = 0;
        if (port_.ReadQueued(discarded, std::min<std::size_t>(queued, sizeof discarded), received) != 0 ||
            received == 0) {
            return;
        }
        queued -= static_cast<uint32_t>(received);
    }
}

void UARTDataCollector::OpenTraceFile(const std::string& filePath)
{
    // Created anew, truncating the last recording's file; not inherited by
    // programs the host starts.
    errno = 0;
    file_ = Platform::OpenSharedFile(filePath, "wbe");
    if (file_ == nullptr) {
        LogError("%s: Failed to open binary file %s with error code %d", kComponent, filePath.c_str(),
                 errno != 0 ? errno : EIO);
        Fail(nullptr, 0, "Failed to open binary file for trace data storage");
    }
}

void UARTDataCollector::Fail(const char* logFormat, int errorNumber, const char* text)
{
    if (logFormat != nullptr) {
        LogError(logFormat, kComponent, errorNumber);
    }
    // The port goes back to the settings it had, also after a failure part
    // way through programming it.
    port_.Restore();
    port_.Close();
    throw Lumen::lumenToolsError(text, Lumen::lumenToolsErrorIF::Error);
}

bool UARTDataCollector::WriteToFile(const char* bytes, std::size_t count)
{
    errno = 0;
    if (std::fwrite(bytes, 1, count, file_) != count || std::fflush(file_) != 0) {
        LogError(kWriteFailed, kComponent, errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

void UARTDataCollector::Run()
{
    runEntered_ = true;
    // Each read waits up to 100 ms for a first byte, so an idle line costs
    // no processor time and Stop is seen within that wait.
    char buffer[kCopyReadSize];
    while (running_) {
        std::size_t received = 0;
        const int result = port_.Read(buffer, sizeof buffer, received);
        if (result != 0) {
            LogError(kReadFailed, kComponent, result);
            break;
        }
        if (received != 0 && !WriteToFile(buffer, received)) {
            break;
        }
    }
    if (sendBreakOnStop_) {
        DrainAfterBreak();
    }
    finished_ = true;
}

void UARTDataCollector::DrainAfterBreak()
{
    const int result = port_.SendBreak();
    if (result != 0) {
        LogError("%s: Failed to send Comm break state with error code = %d", kComponent, result);
    }
    char buffer[kDrainReadSize];
    for (int read = 0; read < kDrainReads; ++read) {
        std::size_t received = 0;
        const int readResult = port_.ReadQueued(buffer, sizeof buffer, received);
        if (readResult != 0) {
            LogError(kReadFailed, kComponent, readResult);
            return;
        }
        if (received != 0 && !WriteToFile(buffer, received)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

UARTDataCollector::~UARTDataCollector()
{
    running_ = false;
    // The handles belong to Run until it has finished.
    while (runEntered_ && !finished_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (port_.IsOpen()) {
        int result = port_.Purge();
        if (result != 0) {
            LogError("%s: Purge Comm failed with error code = %d.", kComponent, result);
        }
        result = port_.Restore();
        if (result != 0) {
            LogError("%s: Restoring communication state failed with error code %d", kComponent, result);
        }
        result = port_.Close();
        if (result != 0) {
            LogError("%s: Releasing port handle failed with error code %d", kComponent, result);
        }
    }
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
