// The simulated capture probe behind every client of the stand-in: its
// registers with the capture hardware behind them, its capture buffer, the faults and notifications tests arm, and
// the access log. One per process, never destroyed (a host may give clients
// back at exit); every member is safe from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture_buffer.h"
#include "probe_model.h"
#include "verification_capture.h"
#include "rivo_data_client.h"

namespace RivoSim {

using Callback = QX_KEL::RIVO::DataClient::Callback;

// A notification a test armed for the next call of an operation: onStatus
// of the value, onMessage of the value and texts, or onData of value zero
// bytes.
struct Notification {
    enum Kind { kStatus, kMessage, kData };
    std::string operation;
    bool fromThread = false;
    Kind kind = kStatus;
    int32_t value = 0;
    std::string first;
    std::string second;
};

// What a faulty operation throws.
struct Fault {
    enum Kind { kRuntimeError, kDataClientException };
    std::string text;
    Kind kind = kRuntimeError;
};

// The names of the operations that faults and notifications name:
// "createDataClient" and the operations of the client and its channel.
bool IsOperation(const std::string& name);

class SimulatedProbe {
public:
    static SimulatedProbe& Instance();

    SimulatedProbe(const SimulatedProbe&) = delete;
    SimulatedProbe& operator=(const SimulatedProbe&) = delete;

    // Also sets the clock registers to their defaults (SetClock(50000000,
    // 21, 3)).
    void Reset();

    // The probe's reference clock in Hz, its multiplier and divider, as
    // its clock registers hold them: the clock's low and high halves at
    // 0x08000030 and 0x08000032, multiplier << 8 | divider at 0x08000034.
    void SetClock(uint32_t hz, uint32_t multiplier, uint32_t divider);

    void SetRegister(uint32_t access, uint32_t address, uint32_t value);
    // Each record is one access, logged in order; a register never written
    // reads 0.
    void Read(QX_KEL::RIVO::RegisterAccess* records, int32_t count);
    void Write(const QX_KEL::RIVO::RegisterAccess* records, int32_t count);

    // The capture hardware's signals and faults (probe_model.h).
    void SetExportClock(double hz);
    void SetJitter(double percent);
    void SetLineSignal(uint32_t line, int32_t skew, int32_t stretch);
    void SetDataBits(uint32_t line, std::vector<uint8_t> bits);
    void SetFifoFault(uint32_t line, ProbeModel::FifoFault fault);

    // The capture buffer and its source (capture_buffer.h).
    void SetCaptureBytes(const unsigned char* bytes, uint32_t length, uint64_t ready);
    void SetCaptureRate(double bytesPerSecond);
    void SetSilentUpload(bool silent);
    // The error status and line errors of channel 0 that each recording
    // sets as it starts; both 0: none.
    void SetRecordingErrors(uint32_t errorStatus, uint32_t lineErrors);
    // The pattern a target-side transmitter sends for the next count
    // recordings, which then take framed packets of it; false for a pattern
    // or pin count verification_capture.h does not know.
    bool SetTargetPattern(const std::string& name, uint32_t pins, uint32_t count);
    // The fault of the next recording that takes framed pattern packets.
    void SetVerificationFault(const VerificationFault& fault);
    // A channel's recording into a buffer of its size and mode, and its end.
    void StartRecording(uint32_t size, bool wrap);
    void StopRecording();
    // The bytes ready, as the 32-bit status can tell them.
    uint32_t BytesReady();
    // Takes up to n of the bytes ready and hands them to the callback in
    // blocks of at most kDeliveryBlock bytes, on the calling thread.
    void Deliver(uint32_t n, Callback* callback);
    static constexpr uint32_t kDeliveryBlock = CaptureBuffer::kDeliveryBlock;

    // A null text ends the operation's fault.
    bool Fail(const std::string& operation, const char* text, Fault::Kind kind = Fault::kRuntimeError);
    bool FailsCreate();
    void Arm(const Notification& notification);

    // The callback of the channel opened last, which notifications reach.
    void SetCallback(Callback* callback);
    // Forgets the callback when it is this one, once every notification
    // thread has ended.
    void ForgetCallback(Callback* callback);

    // The start of an operation: ends the notification threads that are
    // done, logs the line, brings a recording's fill up to date (a channel
    // operation), makes the notifications due for the operation on this
    // thread (a stop-mode buffer that has come to be full first:
    // onStatus(0)), then throws its fault. Answers the notifications to be
    // made from a thread once it has returned.
    std::vector<Notification> Enter(const std::string& operation, const std::string& line);
    // Makes the notifications on a thread of the stand-in.
    void NotifyFromThread(std::vector<Notification> notifications);
    // Waits for every notification thread.
    void JoinNotifiers();

    void Log(const std::string& line);
    // The lines kept, each ended by a line feed.
    std::string LogText();
    // The most lines the log keeps; older ones are dropped (the file named
    // by RIVO_SIM_LOG keeps them all).
    static constexpr std::size_t kKeptLogLines = 1 << 18;

private:
    SimulatedProbe();
    void SetClockLocked(uint32_t hz, uint32_t multiplier, uint32_t divider);
    // The running recording takes framed packets of the pattern, with the
    // armed verification fault, which it uses up.
    void RecordPatternLocked(const std::string& name, uint32_t pins);

    // Calls the callback (none: dropped) and logs the notification.
    void Make(Callback* callback, const Notification& notification);
    void LogLocked(const std::string& line);
    void LogLocked(const std::vector<std::string>& lines);

    std::mutex mutex_;
    RegisterMap registers_;
    ProbeModel model_;
    CaptureBuffer capture_;
    std::string targetPattern_;
    uint32_t targetPins_ = 0;
    uint32_t targetCaptures_ = 0;
    VerificationFault verificationFault_;
    uint32_t recordingErrorStatus_ = 0;
    uint32_t recordingLineErrors_ = 0;
    std::map<std::string, Fault> faults_;
    std::vector<Notification> armed_;
    Callback* callback_ = nullptr;
    std::vector<std::thread> notifiers_;
    std::deque<std::string> log_;
};

// A scope over one operation: Enter at its start, the thread notifications
// at its end.
class Operation {
public:
    Operation(const std::string& operation, const std::string& line)
        : afterwards_(SimulatedProbe::Instance().Enter(operation, line))
    {
    }
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    std::vector<Notification> afterwards_;
};

// Applies the file RIVO_SIM_SCENARIO names, one control a line; a missing
// variable applies nothing. False, with the line and its fault logged, at the
// first bad line or when the file cannot be read.
bool ApplyScenario();

}  // namespace RivoSim
