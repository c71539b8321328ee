/*
 * Keeps the state of one simulated probe for the whole process: registers, capture buffer, armed
 * faults and notifications, the current callback and the log, all behind one mutex. A client's
 * call passes through Enter(), which logs it, brings the recording up to date, makes the armed
 * notifications and throws the armed fault. What is to come from a thread is started when the
 * Operation ends and joined before the next call goes on. Callbacks run without the mutex, since
 * logging them takes it again. Methods whose names end in Locked expect it to be held.
 */
#include "simulated_probe.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/environment.h"

namespace RivoSim {

namespace {

using Registers::kCaptureAccess;
// The reference clock of a probe as it comes: 50 MHz, multiplied by 21 and
// divided by 3.
constexpr uint32_t kDefaultClockHz = 50000000;
// With the default clock this gives 50 MHz * 21 / 3 = 350 MHz.
constexpr uint32_t kDefaultMultiplier = 21;
constexpr uint32_t kDefaultDivider = 3;

// The names a fault or notification can be armed for. They must match the first argument of each
// Operation letter for letter, or what is armed never strikes.
constexpr const char* kOperations[] = {
    "createDataClient", "connect", "disconnect", "read",    "write", "openChannel", "closeChannel",
    "start",            "status",  "peek",       "request", "stop",  "cancel",      "flush",
};
// The calls of a channel, at which a recording's fill is brought up to date.
constexpr const char* kChannelOperations[] = {"start", "status", "peek", "request", "stop", "cancel", "flush"};

// Channel 0's error status and line errors, and the capture status with its
// wrap bit.
constexpr uint32_t kErrorStatus = 0x08008010;
constexpr uint32_t kLineErrors = 0x08008020;
constexpr uint32_t kCaptureStatus = 0x0800100A;
constexpr uint32_t kWrapped = 0x1000;

// The longest line, "write" with a ten-digit access, has 38 characters and fits the buffer.
std::string RegisterLine(const char* kind, const QX_KEL::RIVO::RegisterAccess& record)
{
    char line[64];
    std::snprintf(line, sizeof line, "%s %" PRIu32 " 0x%08" PRIx32 " 0x%08" PRIx32, kind, record.access,
                  record.address, record.value);
    return line;
}

std::string NotificationLine(const Notification& notification)
{
    if (notification.kind == Notification::kStatus) {
        return "onStatus " + std::to_string(notification.value);
    }
    if (notification.kind == Notification::kData) {
        return "onData " + std::to_string(notification.value);
    }
    return "onMessage " + std::to_string(notification.value) + " " + notification.first + " " + notification.second;
}

}  // namespace

bool IsOperation(const std::string& name)
{
    return std::find(std::begin(kOperations), std::end(kOperations), name) != std::end(kOperations);
}

// Allocated and never destroyed: threads and clients may still use the probe while the process
// ends, and destroying a joinable std::thread would terminate the process.
SimulatedProbe& SimulatedProbe::Instance()
{
    static SimulatedProbe& probe = *new SimulatedProbe;
    return probe;
}

SimulatedProbe::SimulatedProbe()
{
    // No lock is needed, as no other thread can reach the object before its construction ends. The
    // clock registers are written first because the model is then reset with them.
    SetClockLocked(kDefaultClockHz, kDefaultMultiplier, kDefaultDivider);
    model_.Reset(registers_);
}

// Puts back the defaults but keeps the current callback, so an open channel goes on being
// notified. A log file already written is not touched.
void SimulatedProbe::Reset()
{
    // Comes before the lock, because the threads need the mutex to log, and before the clearing,
    // so that their last lines are cleared too.
    JoinNotifiers();
    std::lock_guard<std::mutex> lock(mutex_);
    registers_.clear();
    SetClockLocked(kDefaultClockHz, kDefaultMultiplier, kDefaultDivider);
    model_.Reset(registers_);
    capture_.Reset();
    targetCaptures_ = 0;
    verificationFault_ = VerificationFault();
    recordingErrorStatus_ = 0;
    recordingLineErrors_ = 0;
    faults_.clear();
    armed_.clear();
    log_.clear();
}

void SimulatedProbe::SetClock(uint32_t hz, uint32_t multiplier, uint32_t divider)
{
    std::lock_guard<std::mutex> lock(mutex_);
    SetClockLocked(hz, multiplier, divider);
}

// Splits the clock over two 16-bit registers and packs the ratio into a third. 50000000 is
// 0x02FAF080: low 0xF080, high 0x02FA; 21 and 3 give 0x1503.
void SimulatedProbe::SetClockLocked(uint32_t hz, uint32_t multiplier, uint32_t divider)
{
    registers_[{kCaptureAccess, Registers::kClockLow}] = hz & 0xFFFF;
    registers_[{kCaptureAccess, Registers::kClockHigh}] = hz >> 16;
    registers_[{kCaptureAccess, Registers::kClockRatio}] = (multiplier & 0xFF) << 8 | (divider & 0xFF);
}

void SimulatedProbe::SetRegister(uint32_t access, uint32_t address, uint32_t value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    registers_[{access, address}] = value;
}

// Fills in each record's value. The model answers first; otherwise the stored register counts, and
// one never written reads as 0.
void SimulatedProbe::Read(QX_KEL::RIVO::RegisterAccess* records, int32_t count)
{
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int32_t index = 0; index < count; ++index) {
        QX_KEL::RIVO::RegisterAccess& record = records[index];
        if (!model_.Read(registers_, record.access, record.address, record.value)) {
            const auto found = registers_.find({record.access, record.address});
            record.value = found != registers_.end() ? found->second : 0;
        }
        lines.push_back(RegisterLine("read", record));
    }
    // The lines are logged in one go, so the log file is opened once for the whole call.
    LogLocked(lines);
}

void SimulatedProbe::Write(const QX_KEL::RIVO::RegisterAccess* records, int32_t count)
{
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int32_t index = 0; index < count; ++index) {
        const QX_KEL::RIVO::RegisterAccess& record = records[index];
        // Stored before the model is told, so that the model finds the new value among the
        // registers. Records apply in order, so of two for one address the last remains.
        registers_[{record.access, record.address}] = record.value;
        model_.Wrote(registers_, record.access, record.address, record.value);
        lines.push_back(RegisterLine("write", record));
    }
    LogLocked(lines);
}

void SimulatedProbe::SetExportClock(double hz)
{
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetExportClock(hz);
}

void SimulatedProbe::SetJitter(double percent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetJitter(percent);
}

void SimulatedProbe::SetLineSignal(uint32_t line, int32_t skew, int32_t stretch)
{
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetLineSignal(line, skew, stretch);
}

void SimulatedProbe::SetDataBits(uint32_t line, std::vector<uint8_t> bits)
{
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetDataBits(line, std::move(bits));
}

void SimulatedProbe::SetFifoFault(uint32_t line, ProbeModel::FifoFault fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetFifoFault(line, fault);
}

void SimulatedProbe::SetCaptureBytes(const unsigned char* bytes, uint32_t length, uint64_t ready)
{
    // Null bytes give an empty range whatever the length. The copy is made before the lock is
    // taken.
    std::vector<unsigned char> pattern(bytes, bytes + (bytes != nullptr ? length : 0));
    std::lock_guard<std::mutex> lock(mutex_);
    capture_.SetBytes(std::move(pattern), ready);
}

void SimulatedProbe::SetCaptureRate(double bytesPerSecond)
{
    std::lock_guard<std::mutex> lock(mutex_);
    capture_.SetRate(bytesPerSecond);
}

void SimulatedProbe::SetSilentUpload(bool silent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    capture_.SetSilentUpload(silent);
}

void SimulatedProbe::SetRecordingErrors(uint32_t errorStatus, uint32_t lineErrors)
{
    std::lock_guard<std::mutex> lock(mutex_);
    recordingErrorStatus_ = errorStatus;
    recordingLineErrors_ = lineErrors;
}

// The cycle is built only to find out whether name and pins are good, and is then dropped. On
// false the pattern set earlier stays in force.
bool SimulatedProbe::SetTargetPattern(const std::string& name, uint32_t pins, uint32_t count)
{
    std::vector<uint16_t> cycle;
    if (!PatternCycle(name, pins, cycle)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    targetPattern_ = name;
    targetPins_ = pins;
    targetCaptures_ = count;
    return true;
}

void SimulatedProbe::SetVerificationFault(const VerificationFault& fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    verificationFault_ = fault;
}

// Fills the running recording with packets of the pattern. It relies on capture_.Size(), so the
// recording must have been started first.
void SimulatedProbe::RecordPatternLocked(const std::string& name, uint32_t pins)
{
    std::vector<uint16_t> cycle;
    PatternCycle(name, pins, cycle);
    capture_.UsePackets(VerificationPackets(cycle, capture_.Size(), verificationFault_));
    // A fault spoils one recording of a pattern; the next one is built without it.
    verificationFault_ = VerificationFault();
    LogLocked("pattern capture " + name + " " + std::to_string(pins));
}

void SimulatedProbe::StartRecording(uint32_t size, bool wrap)
{
    std::lock_guard<std::mutex> lock(mutex_);
    capture_.Start(size, wrap, CaptureBuffer::Clock::now());
    // Each recording uses up one: a count of 2 covers this recording and the next, and the third
    // falls back to what is otherwise set.
    if (targetCaptures_ != 0) {
        --targetCaptures_;
        RecordPatternLocked(targetPattern_, targetPins_);
    }
    // Clears the wrap bit of the last recording and leaves the other status bits alone.
    registers_[{kCaptureAccess, kCaptureStatus}] &= ~kWrapped;
    // One value other than zero is enough to write both registers, so 5 and 0 put 0 in the line
    // errors. With both zero the registers keep what they hold.
    if (recordingErrorStatus_ != 0 || recordingLineErrors_ != 0) {
        registers_[{kCaptureAccess, kErrorStatus}] = recordingErrorStatus_;
        registers_[{kCaptureAccess, kLineErrors}] = recordingLineErrors_;
    }
}

void SimulatedProbe::StopRecording()
{
    std::lock_guard<std::mutex> lock(mutex_);
    capture_.Stop();
}

uint32_t SimulatedProbe::BytesReady()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Clipped rather than cut off: 5000000000 bytes are reported as 4294967295, where a bare cast
    // would give 705032704.
    return static_cast<uint32_t>(std::min<uint64_t>(capture_.Ready(), std::numeric_limits<uint32_t>::max()));
}

// Hands over up to n bytes in blocks. The mutex is held only while a block is taken, so the
// callback may use the probe again, for example to stop the recording.
void SimulatedProbe::Deliver(uint32_t n, Callback* callback)
{
    for (uint32_t left = n; left != 0;) {
        CaptureBuffer::Block block;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!capture_.Delivers()) {
                return;
            }
            block = capture_.Take(left);
        }
        // The capture has no more to give, so the request ends short of n.
        if (block.length == 0) {
            return;
        }
        left -= block.length;
        // Without a callback the bytes are still taken from the capture.
        if (callback != nullptr) {
            callback->onData(block.Bytes(), block.length);
        }
    }
}

// Keeps at most one fault for each operation: a second replaces the first, and a null text removes
// it.
bool SimulatedProbe::Fail(const std::string& operation, const char* text, Fault::Kind kind)
{
    if (!IsOperation(operation)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (text != nullptr) {
        faults_[operation] = Fault{text, kind};
    } else {
        faults_.erase(operation);
    }
    return true;
}

bool SimulatedProbe::FailsCreate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return faults_.count("createDataClient") != 0;
}

void SimulatedProbe::Arm(const Notification& notification)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Several may wait for one operation; they are made at its next call, in the order they were
    // armed.
    armed_.push_back(notification);
}

void SimulatedProbe::SetCallback(Callback* callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = callback;
}

void SimulatedProbe::ForgetCallback(Callback* callback)
{
    // Once the threads are joined, none still holds the callback that the caller is about to drop.
    // This must happen before the lock, which they need to finish.
    JoinNotifiers();
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the current callback is cleared, so closing an older channel leaves a newer one's in
    // place.
    if (callback_ == callback) {
        callback_ = nullptr;
    }
}

// Begins an operation and returns the notifications that a thread is to make after it. Those for
// this thread are made before the return, and also before an armed fault is thrown.
std::vector<Notification> SimulatedProbe::Enter(const std::string& operation, const std::string& line)
{
    // The last operation's threads finish first, so their log lines stand above this one's. A
    // callback running on such a thread must not call an operation, as it would wait for itself.
    JoinNotifiers();
    std::vector<Notification> now;
    std::vector<Notification> afterwards;
    Callback* callback = nullptr;
    std::optional<Fault> fault;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        LogLocked(line);
        if (std::find(std::begin(kChannelOperations), std::end(kChannelOperations), operation) !=
            std::end(kChannelOperations)) {
            // The generator is programmed once the recording has started.
            std::string pattern;
            uint32_t pins = 0;
            // Tested only while the recording has no byte yet, and before the fill, so that the
            // first bytes already come from the pattern.
            if (capture_.AwaitsFirstByte() && ProbeModel::GeneratorPattern(registers_, pattern, pins)) {
                RecordPatternLocked(pattern, pins);
            }
            if (capture_.Fill(model_, registers_, CaptureBuffer::Clock::now())) {
                Notification full;
                full.operation = operation;
                // The notice that Fill() asks for goes ahead of those armed for the operation.
                now.push_back(full);
            }
            if (capture_.Wrapped()) {
                // The bit stays set until the next recording starts.
                registers_[{kCaptureAccess, kCaptureStatus}] |= kWrapped;
            }
        }
        for (auto armed = armed_.begin(); armed != armed_.end();) {
            if (armed->operation == operation) {
                (armed->fromThread ? afterwards : now).push_back(*armed);
                // Each armed notification is made once. The erase gives the next position, so the
                // iterator moves on only in the other branch.
                armed = armed_.erase(armed);
            } else {
                ++armed;
            }
        }
        callback = callback_;
        const auto found = faults_.find(operation);
        if (found != faults_.end()) {
            // Copied and not removed: the fault strikes again at the next call.
            fault = found->second;
        }
    }
    // Made after the mutex is released, since Make() logs and a std::mutex cannot be locked twice
    // by one thread.
    for (const Notification& notification : now) {
        Make(callback, notification);
    }
    if (fault && fault->kind == Fault::kDataClientException) {
        throw QX_KEL::RIVO::DataClient::Exception(fault->text);
    }
    if (fault) {
        throw std::runtime_error(fault->text);
    }
    return afterwards;
}

// Starts one thread that makes all the notifications in order. It uses the callback current at
// this moment, which stays usable because ForgetCallback() joins the thread before letting go.
void SimulatedProbe::NotifyFromThread(std::vector<Notification> notifications)
{
    if (notifications.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Callback* callback = callback_;
    notifiers_.emplace_back([this, callback, notifications = std::move(notifications)] {
        for (const Notification& notification : notifications) {
            Make(callback, notification);
        }
    });
}

// Takes the threads out under the mutex but joins them outside it: each must lock it to log before
// it can end.
void SimulatedProbe::JoinNotifiers()
{
    std::vector<std::thread> notifiers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notifiers.swap(notifiers_);
    }
    for (std::thread& notifier : notifiers) {
        notifier.join();
    }
}

void SimulatedProbe::Log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    LogLocked(line);
}

// Holds the kept lines only; older ones have been dropped once the limit was reached.
std::string SimulatedProbe::LogText()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    for (const std::string& line : log_) {
        text += line;
        text += '\n';
    }
    return text;
}

// Must be called without the mutex. The line is logged after the callback returns, so whatever the
// callback caused to be logged stands above it.
void SimulatedProbe::Make(Callback* callback, const Notification& notification)
{
    if (callback != nullptr) {
        if (notification.kind == Notification::kStatus) {
            callback->onStatus(notification.value);
        } else if (notification.kind == Notification::kData) {
            // Data is all zeros, of the armed length: 16 gives 16 bytes, and a negative length
            // gives none.
            const std::vector<unsigned char> zeros(static_cast<std::size_t>(std::max(notification.value, 0)));
            callback->onData(zeros.data(), static_cast<uint32_t>(zeros.size()));
        } else {
            callback->onMessage(notification.value, notification.first.c_str(), notification.second.c_str());
        }
    }
    Log(NotificationLine(notification) + (callback != nullptr ? "" : " (no channel)"));
}

void SimulatedProbe::LogLocked(const std::string& line)
{
    LogLocked(std::vector<std::string>{line});
}

void SimulatedProbe::LogLocked(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        // The oldest line makes room for the new one, so the log kept in memory never outgrows the
        // limit; the file receives every line.
        if (log_.size() == kKeptLogLines) {
            log_.pop_front();
        }
        log_.push_back(line);
    }
    // The file is opened once for the lines of one call.
    if (const std::optional<std::string> path = Platform::GetEnvironmentVariable("RIVO_SIM_LOG")) {
        std::ofstream file(*path, std::ios::app);
        for (const std::string& line : lines) {
            file << line << '\n';
        }
    }
}

// Runs when the client's method is done, so the threads see its effects, such as a callback just
// set. Starting a thread can throw, and an exception leaving a destructor would end the process,
// so it is logged instead.
Operation::~Operation()
{
    try {
        SimulatedProbe::Instance().NotifyFromThread(std::move(afterwards_));
    } catch (const std::exception& error) {
        SimulatedProbe::Instance().Log(std::string("notification thread not started: ") + error.what());
    }
}

}  // namespace RivoSim
