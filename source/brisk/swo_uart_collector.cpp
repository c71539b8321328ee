/*
 * Records a serial port into a file in three stages. The constructor programs the line, drops
 * stale input, creates the file and sets running_. Run then loops over CopyOneRead until Stop
 * clears running_ or a copy fails, and the destructor gives the port back and closes the file. The
 * thread in Run uses port_ and file_ without a lock, so Run must have returned before the object
 * is destroyed; only the two atomic flags are meant to be touched from another thread meanwhile.
 */
#include "swo_uart_collector.h"

#include <cerrno>
#include <cmath>
#include <stdexcept>

#include "platform/filesystem.h"
#include "platform_log.h"

namespace EvxTrace {
namespace Trace {

namespace {

constexpr const char* kConstructor = "EvxTrace::Trace::SwoUARTCollector_t::SwoUARTCollector_t";
constexpr const char* kSetState = "EvxTrace::Trace::SwoUARTCollector_t::SetDesiredCommunicationState";
constexpr const char* kRun = "EvxTrace::Trace::SwoUARTCollector_t::Run";
constexpr const char* kDestructor = "EvxTrace::Trace::SwoUARTCollector_t::~SwoUARTCollector_t";

constexpr const char* kCalibrationFailed =
    "Failed to calibrate prescalar automatically. Please set prescalar manually in Receiver settings";
// The largest value of the unit's 13-bit prescaler register.
constexpr uint32_t kLargestPrescaler = 8191;
// A rate the port programs this many percent off the requested one is
// refused by the calibration.
constexpr double kAcceptedDeviationPercent = 5.0;
// Bytes per read; a mid-range probe's drain takes this many further reads.
constexpr std::size_t kReadSize = 100;
// At 100 bytes a read, the drain copies at most 1000 bytes.
constexpr int kDrainReads = 10;

}  // namespace

// When a constructor throws, C++ does not run the class's own destructor, so each step that fails
// after the port is open has to restore and close it itself.
SwoUARTCollector_t::SwoUARTCollector_t(SwoUartSettings_t& settings)
    : comPort_(settings.comPort), midRangeProbe_(settings.midRangeProbe)
{
    int result = port_.Open(comPort_);
    if (result != 0) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kConstructor, "Failed to open COM%d with error code = %d", comPort_, result);
        throw std::runtime_error("Failed to open COM port.");
    }
    // Reads wait up to 100 ms for a first byte rather than return at once,
    // so that the copy loop does not spin; what arrives is still copied as
    // soon as it is read.
    uint32_t originalRate = 0;
    result = port_.GetBaudRate(originalRate);
    if (result != 0) {
        Fail("Failed to get current Comm state with error code = %d", result, "Failed to get COM port state");
    }
    PLATFORM_LOG(PLATFORM_LOG_COMMON, kConstructor, "Original Debug Probe Baudrate = %d",
                 static_cast<int>(originalRate));

    SetDesiredCommunicationState(settings);

    // Bytes from before this recording are not its trace.
    uint32_t queued = 0;
    // This follows the programming of the line, so bytes received at the earlier rate are dropped
    // too. A failed purge or count does not stop the recording.
    if (port_.Purge() == 0 && port_.QueuedBytes(queued) == 0) {
        char stale[kReadSize];
        // Only the number of bytes counted beforehand is dropped, so a target that keeps sending
        // cannot hold the loop here: 250 queued bytes take reads of up to 100, 100 and 50.
        while (queued > 0) {
            std::size_t received = 0;
            if (port_.Read(stale, queued < kReadSize ? queued : kReadSize, received) != 0 || received == 0) {
                break;
            }
            // The clamp keeps the unsigned count from wrapping below zero.
            queued -= static_cast<uint32_t>(received > queued ? queued : received);
        }
    }

    uint32_t programmedRate = 0;
    result = port_.GetBaudRate(programmedRate);
    if (result != 0) {
        Fail("Failed to get programmed Comm state with error code = %d", result,
             "Failed to get programmed COM port state");
    }
    PLATFORM_LOG(PLATFORM_LOG_COMMON, kConstructor,
                 "UART configuration: Target: System Clock = %d, Baudrate=%d, Prescalar=%d",
                 static_cast<int>(settings.systemClockHz), static_cast<int>(baudRate_),
                 static_cast<int>(settings.prescaler));
    PLATFORM_LOG(PLATFORM_LOG_COMMON, kConstructor, "UART configuration: Debug Probe: Baudrate=%d",
                 static_cast<int>(programmedRate));

    // Created new, truncating the last recording's file.
    errno = 0;
    file_ = Platform::OpenSharedFile(settings.dataFilePath, "wb+");
    if (file_ == nullptr) {
        // The error is saved first because Restore and Close may change errno; EIO stands in when
        // the open set none.
        const int error = errno != 0 ? errno : EIO;
        port_.Restore();
        port_.Close();
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kConstructor, "Failed to open binary file %s with error code %d",
                     settings.dataFilePath.c_str(), error);
        throw std::runtime_error("Failed to open binary file for trace data storage");
    }
    // Set last, once port and file are both ready; Run copies nothing in its main loop while this
    // is false.
    running_ = true;
}

// The error number arrives by value, so the clean-up cannot alter what is logged. logFormat must
// take exactly one int.
void SwoUARTCollector_t::Fail(const char* logFormat, int errorNumber, const char* text)
{
    port_.Restore();
    port_.Close();
    PLATFORM_LOG(PLATFORM_LOG_ERROR, kConstructor, logFormat, errorNumber);
    throw std::runtime_error(text);
}

void SwoUARTCollector_t::SetDesiredCommunicationState(SwoUartSettings_t& settings)
{
    if (settings.prescalerAuto) {
        settings.prescaler = 0;
    }
    baudRate_ = settings.systemClockHz / (settings.prescaler + 1);
    int result = port_.SetRawLine(baudRate_);
    if (result != 0) {
        Fail("Failed to set Comm state with error code = %d", result, "Failed to set requested COM port state");
    }
    // A prescaler set by hand is used as it is, without comparing the rate the port really runs
    // at.
    if (!settings.prescalerAuto) {
        return;
    }
    // The smallest divider whose rate the probe's port runs at: a port that
    // cannot run at a rate programs another one, and the next divider is
    // tried.
    double requested = settings.systemClockHz;
    // With a 48 MHz clock and a port that programs 12 MHz for anything faster, prescalers 0, 1 and
    // 2 ask for 48, 24 and 16 MHz and miss by 75, 50 and 25 %; prescaler 3 asks for 12 MHz and is
    // accepted.
    for (;;) {
        uint32_t programmed = 0;
        result = port_.GetBaudRate(programmed);
        if (result != 0) {
            Fail("Failed to get programmed Comm state with error code = %d", result, kCalibrationFailed);
        }
        // The subtraction is done in double, so a programmed rate above the requested one gives a
        // negative deviation rather than an unsigned wrap.
        const double deviation = (requested - programmed) * 100.0 / requested;
        if (std::fabs(deviation) <= kAcceptedDeviationPercent) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kSetState, "Auto Prescalar is = %d",
                         static_cast<int>(settings.prescaler));
            return;
        }
        // Tested after the comparison, so the largest prescaler is still tried before giving up.
        if (settings.prescaler == kLargestPrescaler) {
            port_.Restore();
            port_.Close();
            throw std::runtime_error(kCalibrationFailed);
        }
        ++settings.prescaler;
        baudRate_ = settings.systemClockHz / (settings.prescaler + 1);
        requested = baudRate_;
        result = port_.SetRawLine(baudRate_);
        // A port that reports an error for a rate ends the calibration; only one that quietly
        // programs another rate leads to the next prescaler.
        if (result != 0) {
            Fail("Failed to set Comm state with error code = %d", result,
                 "Failed to configure COM port during prescalar calibration. Please set prescalar manually in "
                 "Receiver settings");
        }
    }
}

bool SwoUARTCollector_t::CopyOneRead()
{
    char buffer[kReadSize];
    std::size_t received = 0;
    const int result = port_.Read(buffer, sizeof buffer, received);
    if (result != 0) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kRun, "Reading COM port failed with error code %d", result);
        return false;
    }
    // A silent line is not a failure: returning true lets Run look at running_ again, so Stop also
    // works when nothing arrives.
    if (received == 0) {
        return true;
    }
    errno = 0;
    // Flushing after each read lets a reader of the file see the bytes while the recording still
    // runs.
    if (std::fwrite(buffer, 1, received, file_) != received || std::fflush(file_) != 0) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kRun, "Writing to binary file failed with error code %d",
                     errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

void SwoUARTCollector_t::Run()
{
    while (running_ && CopyOneRead()) {
    }
    // Reached after a failed copy as well as after Stop.
    if (midRangeProbe_) {
        const int result = port_.SendBreak();
        if (result != 0) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kRun, "Failed to send Comm break state with error code = %d", result);
        }
        // An empty read uses up one of the ten turns but does not end the drain; a failed one
        // does.
        for (int read = 0; read < kDrainReads && CopyOneRead(); ++read) {
        }
    }
    // Set after the last use of port and file, so a true IsFinished means Run no longer touches
    // them.
    finished_ = true;
}

SwoUARTCollector_t::~SwoUARTCollector_t()
{
    // This does not wait for Run to return.
    running_ = false;
    if (port_.IsOpen()) {
        // A failing step is only logged, so the later ones still run and the port is still closed.
        int result = port_.Purge();
        if (result != 0) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kDestructor, "Purge Comm failed with error code = %d.", result);
        }
        result = port_.Restore();
        if (result != 0) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kDestructor, "Restoring communication state failed with error code %d",
                         result);
        }
        result = port_.Close();
        if (result != 0) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kDestructor, "Releasing port handle failed with error code %d", result);
        }
    }
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace Trace
}  // namespace EvxTrace
