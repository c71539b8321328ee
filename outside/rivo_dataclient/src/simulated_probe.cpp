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
constexpr uint32_t kDefaultMultiplier = 21;
constexpr uint32_t kDefaultDivider = 3;

constexpr const char* kOperations[] = {
    "createDataClient", "connect", "disconnect", "read",    "write", "openChannel", "closeChannel",
    "start",            "status",  "peek",       "request", "stop",  "cancel",      "flush",
};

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
    return "onMessage " + std::to_string(notification.value) + " " + notification.first + " " + notification.second;
}

}  // namespace

bool IsOperation(const std::string& name)
{
    return std::find(std::begin(kOperations), std::end(kOperations), name) != std::end(kOperations);
}

SimulatedProbe& SimulatedProbe::Instance()
{
    static SimulatedProbe& probe = *new SimulatedProbe;
    return probe;
}

SimulatedProbe::SimulatedProbe()
{
    SetClockLocked(kDefaultClockHz, kDefaultMultiplier, kDefaultDivider);
    model_.Reset(registers_);
}

void SimulatedProbe::Reset()
{
    JoinNotifiers();
    std::lock_guard<std::mutex> lock(mutex_);
    registers_.clear();
    SetClockLocked(kDefaultClockHz, kDefaultMultiplier, kDefaultDivider);
    model_.Reset(registers_);
    pattern_.clear();
    tile_.reset();
    position_ = 0;
    ready_ = 0;
    faults_.clear();
    armed_.clear();
    log_.clear();
}

void SimulatedProbe::SetClock(uint32_t hz, uint32_t multiplier, uint32_t divider)
{
    std::lock_guard<std::mutex> lock(mutex_);
    SetClockLocked(hz, multiplier, divider);
}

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
    LogLocked(lines);
}

void SimulatedProbe::Write(const QX_KEL::RIVO::RegisterAccess* records, int32_t count)
{
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int32_t index = 0; index < count; ++index) {
        const QX_KEL::RIVO::RegisterAccess& record = records[index];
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
    std::vector<unsigned char> pattern(bytes, bytes + (bytes != nullptr ? length : 0));
    if (pattern.empty()) {
        pattern.push_back(0);
    }
    auto tile = std::make_shared<std::vector<unsigned char>>();
    tile->reserve(kDeliveryBlock + 2 * pattern.size());
    while (tile->size() < kDeliveryBlock + pattern.size()) {
        tile->insert(tile->end(), pattern.begin(), pattern.end());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    pattern_ = std::move(pattern);
    tile_ = std::move(tile);
    position_ = 0;
    ready_ = ready;
}

uint32_t SimulatedProbe::BytesReady()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(std::min<uint64_t>(ready_, std::numeric_limits<uint32_t>::max()));
}

void SimulatedProbe::Deliver(uint32_t n, Callback* callback)
{
    for (uint32_t left = n; left != 0;) {
        std::shared_ptr<const std::vector<unsigned char>> tile;
        std::size_t start = 0;
        uint32_t length = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            length = static_cast<uint32_t>(std::min<uint64_t>({left, ready_, kDeliveryBlock}));
            if (length == 0) {
                return;
            }
            tile = tile_;
            start = position_;
            position_ = (position_ + length) % pattern_.size();
            ready_ -= length;
        }
        left -= length;
        if (callback != nullptr) {
            callback->onData(tile->data() + start, length);
        }
    }
}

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
    armed_.push_back(notification);
}

void SimulatedProbe::SetCallback(Callback* callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = callback;
}

void SimulatedProbe::ForgetCallback(Callback* callback)
{
    JoinNotifiers();
    std::lock_guard<std::mutex> lock(mutex_);
    if (callback_ == callback) {
        callback_ = nullptr;
    }
}

std::vector<Notification> SimulatedProbe::Enter(const std::string& operation, const std::string& line)
{
    JoinNotifiers();
    std::vector<Notification> now;
    std::vector<Notification> afterwards;
    Callback* callback = nullptr;
    std::optional<Fault> fault;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        LogLocked(line);
        for (auto armed = armed_.begin(); armed != armed_.end();) {
            if (armed->operation == operation) {
                (armed->fromThread ? afterwards : now).push_back(*armed);
                armed = armed_.erase(armed);
            } else {
                ++armed;
            }
        }
        callback = callback_;
        const auto found = faults_.find(operation);
        if (found != faults_.end()) {
            fault = found->second;
        }
    }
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

void SimulatedProbe::Make(Callback* callback, const Notification& notification)
{
    if (callback != nullptr) {
        if (notification.kind == Notification::kStatus) {
            callback->onStatus(notification.value);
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

Operation::~Operation()
{
    try {
        SimulatedProbe::Instance().NotifyFromThread(std::move(afterwards_));
    } catch (const std::exception& error) {
        SimulatedProbe::Instance().Log(std::string("notification thread not started: ") + error.what());
    }
}

}  // namespace RivoSim
