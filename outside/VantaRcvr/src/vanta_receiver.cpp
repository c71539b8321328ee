/*
 * Implements a receiver that hands out channel drivers and plays scripted transmitter calls when a
 * channel starts or stops. CreateRcvr and DestroyRcvr share one counted receiver; the receiver
 * owns its drivers, and each driver moves from not configured through ready and recording to
 * stopped. Public methods report to the simulation first, which may throw for a retired object or
 * an injected fault before anything changes. Ended receivers and released drivers are handed to
 * the simulation instead of being deleted, after the worker thread has finished.
 */
#include "vanta_receiver.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "VantaRcvrTesting.h"
#include "lumenToolsError.h"
#include "platform/export.h"
#include "xmtr_base.h"

namespace VantaRcvrSimulation {

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::ChannelStatus;

constexpr uint32_t kChannelLimit = 8;

// Never returns, so a method with a return value may end in it. Locks held by the caller are
// released as the exception unwinds.
[[noreturn]] void Refuse(const std::string& text)
{
    throw lumenToolsError("VantaRcvr: " + text, lumenToolsError::Error);
}

// The value of a key of the XML-like settings file; empty when absent.
std::string SettingOf(const std::string& text, const std::string& key)
{
    const std::string open = "<" + key + ">";
    const std::size_t start = text.find(open);
    if (start == std::string::npos) {
        return std::string();
    }
    const std::size_t end = text.find("</" + key + ">", start);
    // For "<PIN_MAP>3,4</PIN_MAP>" the start is 0, the opening tag has 9 characters and the end is
    // 12, so 3 characters from position 9 give "3,4". A missing closing tag counts as an absent
    // key.
    return end == std::string::npos ? std::string() : text.substr(start + open.size(), end - start - open.size());
}

// Guards the two variables below, which change together: the pointer is set exactly while the
// count is above zero.
std::mutex receiverMutex;
Receiver* receiver = nullptr;
uint32_t receiverCount = 0;

}  // namespace

ChannelDriver::ChannelDriver(std::string cpuName, Qx::Kel::Trace::CXmtrBase* transmitter, uint32_t channel)
    : cpuName_(std::move(cpuName)), transmitter_(transmitter), channel_(static_cast<int>(channel))
{
}

void ChannelDriver::Enter(const char* operation, const std::string& details)
{
    // The answer for a null-result fault is dropped here, so on a driver such a fault has no
    // effect; the throwing faults do work. The CPU name comes first in the details, which tells
    // channels apart in the log.
    Simulation::Instance().Enter(this, operation, details.empty() ? cpuName_ : cpuName_ + " " + details);
}

void ChannelDriver::GetAttribute(const char* name, Qx::Kel::Trace::TraceAttribute&)
{
    // The external receiver's channels are asked for no attribute.
    Enter("GetAttribute", name != nullptr ? name : "(null)");
    Refuse(std::string("unknown attribute ") + (name != nullptr ? name : "(null)"));
}

bool ChannelDriver::GetUserConfiguration()
{
    Enter("GetUserConfiguration");
    return false;
}

void ChannelDriver::SetConfiguration(const char* settingsPath)
{
    Enter("SetConfiguration", settingsPath != nullptr ? settingsPath : "(null)");
    if (settingsPath == nullptr) {
        Refuse("no settings file");
    }
    std::ifstream file(settingsPath);
    if (!file) {
        Refuse(std::string("cannot read settings file ") + settingsPath);
    }
    std::ostringstream text;
    text << file.rdbuf();
    // Taken only once the file has been read, so a file that cannot be opened leaves the earlier
    // settings and state untouched.
    const std::lock_guard<std::mutex> lock(mutex_);
    configuration_ = text.str();
    // New settings during or after a recording replace the text but do not move the state back to
    // ready.
    if (state_ == State::NotConfigured) {
        state_ = State::Ready;
    }
}

// Allowed from every state but not configured, so a stopped channel can start again. The state
// changes before the calls run, and a failing transmitter call does not undo it, since its error
// only goes to the log.
void ChannelDriver::StartRecording(uint8_t flag)
{
    Enter("StartRecording", std::to_string(flag));
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == State::NotConfigured) {
            Refuse("channel " + cpuName_ + " is not configured");
        }
        state_ = State::Recording;
    }
    std::optional<CallScript> script = Simulation::Instance().StartCalls();
    // Must run outside the lock above, because DefaultStartCalls reads the settings through
    // Configuration, which locks the same mutex. A script that is set but empty makes no calls;
    // only an unset one falls back to the default.
    RunCalls(script ? *script : DefaultStartCalls());
}

void ChannelDriver::StopRecording()
{
    Enter("StopRecording");
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Stopping a channel that is not recording is logged but makes no transmitter calls and
        // raises no error.
        if (state_ != State::Recording) {
            return;
        }
        state_ = State::Stopped;
    }
    std::optional<CallScript> script = Simulation::Instance().StopCalls();
    RunCalls(script ? *script : CallScript{{"ShutdownPort", {}}});
}

void ChannelDriver::ResumeRecording()
{
    Enter("ResumeRecording");
    Refuse("ResumeRecording is not supported");
}

void ChannelDriver::SaveFile(std::string fileName, int32_t fileType)
{
    Enter("SaveFile", fileName + " " + std::to_string(fileType));
    Refuse("SaveFile is not supported");
}

void ChannelDriver::LoadFile(std::string fileName, uint32_t, int32_t fileType)
{
    Enter("LoadFile", fileName + " " + std::to_string(fileType));
    Refuse("a live channel loads no file");
}

void ChannelDriver::SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount, uint64_t* buffer,
                                      uint32_t* samplesRead)
{
    Enter("SeekReadTraceData", std::to_string(firstSample) + " " + std::to_string(sampleCount));
    if (buffer == nullptr || samplesRead == nullptr) {
        Refuse("null buffer or count");
    }
    const std::vector<uint64_t> samples = Simulation::Instance().Samples();
    uint32_t read = 0;
    // The index is 64 bits wide so that it cannot wrap near the top of the 32-bit range. With 10
    // samples, a request for 4 from sample 8 copies 2 and reports 2; a start past the end reports
    // 0.
    for (uint64_t index = firstSample; index < samples.size() && read < sampleCount; ++index) {
        buffer[read++] = samples[index];
    }
    *samplesRead = read;
}

uint32_t ChannelDriver::GetNumSamples()
{
    Enter("GetNumSamples");
    return static_cast<uint32_t>(Simulation::Instance().Samples().size());
}

const char* ChannelDriver::CpuName()
{
    Enter("CpuName");
    return cpuName_.c_str();
}

void ChannelDriver::GetChannelStatus(ChannelStatus& status)
{
    Enter("GetChannelStatus");
    // A scripted status wins over the driver's own state, and each query may use one up. The state
    // is left alone, so a scripted "stopped" does not stop the channel.
    std::optional<Status> scripted = Simulation::Instance().NextStatus();
    if (!scripted) {
        const std::lock_guard<std::mutex> lock(mutex_);
        switch (state_) {
        case State::NotConfigured:
            scripted = Status{ChannelStatus::kNotConfigured, "Ready to calibrate", 0};
            break;
        case State::Ready:
            scripted = Status{ChannelStatus::kReadyToRecord, "Ready to record",
                              kVantaRcvrFlagConfigured | kVantaRcvrFlagCanStart};
            break;
        case State::Recording:
            scripted = Status{ChannelStatus::kRecording, "Recording", kVantaRcvrFlagConfigured | kVantaRcvrFlagCanStop};
            break;
        case State::Stopped:
            scripted = Status{ChannelStatus::kStoppedByUser, "Stopped by user",
                              kVantaRcvrFlagConfigured | kVantaRcvrFlagCanStart | kVantaRcvrFlagDataAvailable};
            break;
        }
    }
    status.code = scripted->code;
    status.text = scripted->text;
    for (int flag = 0; flag < 5; ++flag) {
        // Spreads the bit mask over the record: a mask of 5 sets flags 0 and 2 and clears 1, 3 and
        // 4. Higher bits are ignored.
        status.flags[flag] = (scripted->flags & (1u << flag)) != 0;
    }
}

std::string ChannelDriver::GetTODStamp(int32_t, uintptr_t)
{
    Enter("GetTODStamp");
    return "Not Implemented";
}

std::string ChannelDriver::Configuration() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return configuration_;
}

void ChannelDriver::RunCalls(CallScript script)
{
    Simulation::Instance().RunCalls(transmitter_, channel_, std::move(script));
}

// Builds the start sequence from the settings: port width, then pins, then enabling pins and port.
// A missing width reads as 0 and is still sent. The argument counts must match those Call expects,
// as no parser checks them here.
CallScript ChannelDriver::DefaultStartCalls() const
{
    const std::string settings = Configuration();
    const int width = std::atoi(SettingOf(settings, "NUM_DATA_PINS").c_str());
    std::vector<int> pins;
    std::istringstream pinMap(SettingOf(settings, "PIN_MAP"));
    std::string pin;
    while (std::getline(pinMap, pin, ',')) {
        if (!pin.empty()) {
            pins.push_back(std::atoi(pin.c_str()));
        }
    }
    CallScript script = {{"SetPortWidth", {width}}};
    if (!pins.empty()) {
        script.push_back({"AllocatePin", {Qx::Kel::Trace::PIN_USAGE_TPIU_CLOCK, 0, pins[0]}});
        // The first pin is the clock and the rest are data, allocated from the highest down. A map
        // of "5,6,7" gives clock 0 on pin 5, data 1 on pin 7, then data 0 on pin 6. The check for
        // an empty map matters, since size minus one would wrap around; a single pin gives a clock
        // and no data.
        for (std::size_t index = pins.size() - 1; index >= 1; --index) {
            script.push_back(
                {"AllocatePin", {Qx::Kel::Trace::PIN_USAGE_TPIU_DATA, static_cast<int>(index) - 1, pins[index]}});
        }
    }
    script.push_back({"EnablePins", {}});
    script.push_back({"EnablePort", {}});
    return script;
}

void Receiver::Enter(const char* operation, const std::string& details)
{
    Simulation::Instance().Enter(this, operation, details);
}

uint32_t Receiver::GetNumAttachedCpus()
{
    Enter("GetNumAttachedCpus");
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(drivers_.size());
}

uint32_t Receiver::GetAttachedCpuNames(char** names)
{
    Enter("GetAttachedCpuNames");
    const std::lock_guard<std::mutex> lock(mutex_);
    // A null array asks for the count alone. Otherwise the caller must provide one buffer per
    // attached CPU, each of kReceiverCpuNameSize bytes; longer names are cut to leave room for the
    // terminator.
    if (names != nullptr) {
        for (std::size_t index = 0; index < drivers_.size(); ++index) {
            const std::string& name = drivers_[index]->Name();
            const std::size_t length = std::min(name.size(), Qx::Kel::Trace::kReceiverCpuNameSize - 1);
            std::memcpy(names[index], name.data(), length);
            names[index][length] = '\0';
        }
    }
    return static_cast<uint32_t>(drivers_.size());
}

Qx::Kel::Trace::CChannelDriver* Receiver::AllocateChannel(const char* cpuName, Qx::Kel::Trace::CXmtrBase* transmitter,
                                                          uint32_t transmitterChannel, uint32_t)
{
    const std::string name = cpuName != nullptr ? cpuName : "";
    // Unlike the receiver's other methods, this one acts on the null-result fault, and does so
    // before it looks at the name or the limit.
    if (Simulation::Instance().Enter(this, "AllocateChannel", name + " " + std::to_string(transmitterChannel))) {
        return nullptr;
    }
    if (cpuName == nullptr) {
        Refuse("no CPU name");
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    // Eight channels may exist at once. The ninth request is refused until one is released.
    if (drivers_.size() >= kChannelLimit) {
        Refuse("no free channel");
    }
    drivers_.push_back(std::make_unique<ChannelDriver>(name, transmitter, transmitterChannel));
    // The receiver keeps ownership. The returned pointer stays valid while the list grows, because
    // the list holds pointers and the driver itself does not move.
    return drivers_.back().get();
}

void Receiver::ReleaseChannel(Qx::Kel::Trace::CChannelDriver* driver)
{
    Enter("ReleaseChannel", driver != nullptr ? std::string() : "(null)");
    if (driver == nullptr) {
        return;
    }
    std::unique_ptr<ChannelDriver> released;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = drivers_.begin(); it != drivers_.end(); ++it) {
            if (it->get() == driver) {
                // Ownership leaves the list under the lock, so the driver can no longer be found
                // by name and a second release of it is refused as unknown.
                released = std::move(*it);
                drivers_.erase(it);
                break;
            }
        }
    }
    if (!released) {
        Refuse("unknown channel driver");
    }
    // Its transmitter calls may still be under way on the stand-in's thread.
    Simulation::Instance().WaitIdle();
    Simulation::Instance().Keep(std::move(released));
}

uint32_t Receiver::GetNumChannels()
{
    Enter("GetNumChannels");
    return kChannelLimit;
}

Qx::Kel::Trace::CDataSource* Receiver::GetDataSourceForCpuName(const char* cpuName)
{
    Enter("GetDataSourceForCpuName", cpuName != nullptr ? cpuName : "(null)");
    Refuse("no data source for a CPU");
}

Qx::Kel::Trace::CChannelDriver* Receiver::GetChannelDriverForCpuName(const char* cpuName)
{
    Enter("GetChannelDriverForCpuName", cpuName != nullptr ? cpuName : "(null)");
    return cpuName != nullptr ? FindDriver(cpuName) : nullptr;
}

uint32_t Receiver::GetNextAvailableChannelNum()
{
    Enter("GetNextAvailableChannelNum");
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(drivers_.size()) + 1;
}

uint32_t Receiver::GetTotalNumPins(uint32_t)
{
    Enter("GetTotalNumPins");
    return 0;
}

void Receiver::GetPinsForFunction(uint32_t, uint32_t*, uint32_t)
{
    Enter("GetPinsForFunction");
}

Qx::Kel::Trace::CDataSource* Receiver::GetFileDataSource()
{
    Enter("GetFileDataSource");
    return nullptr;
}

ChannelDriver* Receiver::FindDriver(const std::string& cpuName)
{
    // Takes the receiver's mutex, so callers must not hold it already. Names may repeat, and then
    // the driver allocated first is returned.
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const std::unique_ptr<ChannelDriver>& driver : drivers_) {
        if (driver->Name() == cpuName) {
            return driver.get();
        }
    }
    return nullptr;
}

// Marks the drivers as well as the receiver. The drivers stay in the list, so they live as long as
// the kept receiver and a late call on one still meets a valid object.
void Receiver::RetireAll()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const std::unique_ptr<ChannelDriver>& driver : drivers_) {
        driver->Retire();
    }
    Retire();
}

Receiver* CurrentReceiver()
{
    const std::lock_guard<std::mutex> lock(receiverMutex);
    return receiver;
}

uint32_t ReceiverCount()
{
    const std::lock_guard<std::mutex> lock(receiverMutex);
    return receiverCount;
}

}  // namespace VantaRcvrSimulation

using VantaRcvrSimulation::Receiver;
using VantaRcvrSimulation::Simulation;

QX_EXPORT_C Qx::Kel::Trace::CReceiver* CreateRcvr()
{
    // Comes before the count is touched, so a faulted creation needs no matching DestroyRcvr.
    if (Simulation::Instance().Enter(nullptr, "CreateRcvr", std::string())) {
        return nullptr;
    }
    const std::lock_guard<std::mutex> lock(VantaRcvrSimulation::receiverMutex);
    // Only the first creation builds a receiver; later ones return the same pointer and raise the
    // count. Two creations therefore need two calls of DestroyRcvr before the receiver ends.
    if (VantaRcvrSimulation::receiverCount == 0) {
        VantaRcvrSimulation::receiver = new Receiver();
    }
    ++VantaRcvrSimulation::receiverCount;
    return VantaRcvrSimulation::receiver;
}

QX_EXPORT_C void DestroyRcvr(Qx::Kel::Trace::CReceiver* destroyed)
{
    // Uses Log and not Enter, so destroying neither raises injected faults nor counts as a late
    // call.
    Simulation::Instance().Log("DestroyRcvr");
    Receiver* ended = nullptr;
    {
        const std::lock_guard<std::mutex> lock(VantaRcvrSimulation::receiverMutex);
        // A null, foreign or already ended receiver is ignored. An ended one keeps its memory
        // until the reset, so until then a new receiver cannot share its address and be ended by
        // mistake.
        if (VantaRcvrSimulation::receiverCount == 0 || destroyed == nullptr ||
            destroyed != VantaRcvrSimulation::receiver) {
            return;
        }
        if (--VantaRcvrSimulation::receiverCount == 0) {
            ended = VantaRcvrSimulation::receiver;
            VantaRcvrSimulation::receiver = nullptr;
        }
    }
    if (ended != nullptr) {
        // The pointer is already cleared and the lock released, so other threads see no receiver
        // during the wait. Running transmitter calls finish before the objects are retired.
        Simulation::Instance().WaitIdle();
        ended->RetireAll();
        Simulation::Instance().Keep(std::unique_ptr<Receiver>(ended));
    }
}
