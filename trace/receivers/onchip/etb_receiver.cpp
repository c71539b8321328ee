/*
 * Keeps the channel drivers of the traced CPUs and turns state notifications and recording
 * requests by CPU name into calls on them. Drivers are owned by the channel list from allocation
 * until release or destruction, so the pointers handed out are borrowed. A lookup by name gives
 * the oldest match: with two drivers for one CPU, recording requests reach the first, while target
 * state changes go to both. A driver's status is read before it is started or stopped.
 */
#include "etb_receiver.h"

#include <algorithm>
#include <cstring>

#include "etb_channel_driver.h"
#include "etb_channel_internal.h"
#include "lumenToolsError.h"
#include "onchip_log.h"
#include "receiver_entry.h"

namespace Qx {
namespace Kel {
namespace Trace {

using QX_KEL::uLogger;

namespace {

constexpr const char* kIdentifierLibrary = "ChipIdLookup";
// A fixed capacity reported by GetNumChannels, not the number of drivers allocated.
constexpr uint32_t kMaxChannels = 1000;

}  // namespace

// A failed load does not throw; it is logged and the identifier stays null, which the destructor
// allows for.
CETBReceiver::CETBReceiver() : ownsIdentifier_(true)
{
    if (!identifierLibrary_.FindAndLoad(kIdentifierLibrary, -1)) {
        LogOnchipRecord(1, uLogger::kError,
                        "ETB Receiver: Cannot load device identification library. Bad installation.");
        return;
    }
    const auto create = identifierLibrary_.GetFunction<CreateChipIdLookupFunction>(kCreateChipIdLookup);
    if (create != nullptr) {
        identifier_ = create();
    }
}

CETBReceiver::~CETBReceiver()
{
    // The channels go before the identifier because each was constructed with a pointer to it.
    for (ETBChannelDriver* channel : channels_) {
        delete channel;
    }
    channels_.clear();
    if (ownsIdentifier_ && identifier_ != nullptr) {
        // The object is given back through the library that made it. The library is still loaded
        // here, as members are destroyed after this body has run.
        const auto destroy = identifierLibrary_.GetFunction<DestroyChipIdLookupFunction>(kDestroyChipIdLookup);
        if (destroy != nullptr) {
            destroy(identifier_, 0);
        }
    }
    LogOnchipRecord(2, uLogger::kMessage, "ETB Receiver: destroying completed.");
}

void CETBReceiver::OnTargetStateChange(const char* cpuName, uint32_t state)
{
    if (cpuName == nullptr) {
        return;
    }
    // Stored before the drivers are told, so GetTargetState gives the new state even if one of
    // them throws.
    targetStates_[cpuName] = static_cast<int>(state);
    for (ETBChannelDriver* channel : channels_) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Get channel driver for CPU %s.", cpuName);
        channel->SetTargetState(cpuName, static_cast<int>(state));
    }
}

void CETBReceiver::OnTraceSystemStateChange(const char* cpuName, uint32_t state)
{
    if (state != kJobModifiedDisableResume) {
        return;
    }
    try {
        ETBChannelDriver* channel = GetChannelDriverForCpuName(cpuName);
        if (channel == nullptr) {
            return;
        }
        ChannelStatus status;
        channel->GetChannelStatus(status);
        if (status.code == ChannelStatus::kRecording) {
            // A recording channel is stopped before it is started again; an idle one is not
            // started.
            channel->StopRecording();
            channel->StartRecording(0);
        }
        // Set after the restart, and for an idle channel too. If the stop or the start throws, the
        // reason stays unchanged.
        channel->SetStopReason(ETBChannelDriver::kJobModified);
    } catch (const Lumen::lumenToolsErrorIF&) {
        // The driver logged its own failure; the notification goes on.
    }
}

uint32_t CETBReceiver::GetNumAttachedCpus()
{
    const auto count = static_cast<uint32_t>(channels_.size());
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Get total attached CPUs : %d.", static_cast<int>(count));
    return count;
}

// The caller provides one buffer per attached CPU. A null array just returns the count, so the
// needed size can be asked for first.
uint32_t CETBReceiver::GetAttachedCpuNames(char** names)
{
    if (names != nullptr) {
        for (std::size_t index = 0; index < channels_.size(); ++index) {
            CopyReceiverCpuName(names[index], channels_[index]->CpuName());
            LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Get attached CPU %d - %s.", static_cast<int>(index),
                            names[index]);
        }
    }
    return static_cast<uint32_t>(channels_.size());
}

ETBChannelDriver* CETBReceiver::AllocateChannel(const char* cpuName, CXmtrBase* transmitter,
                                                uint32_t transmitterChannel, uint32_t)
{
    if (cpuName == nullptr) {
        LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Invalid CPU name at to allocate channel.");
        throw Lumen::lumenToolsError("Invalid CPU name at CETBReceiver::AllocateChannel.",
                                     Lumen::lumenToolsErrorIF::Error);
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Creating new ETB channel driver for %s.", cpuName);
    auto* channel =
        new ETBChannelDriver(this, identifier_, cpuName, transmitter, static_cast<int>(transmitterChannel));
    channels_.push_back(channel);
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Current ETB channel is %u.", channelCounter_);
    // Counts allocations and is not lowered by a release. After two allocations and one release it
    // is 2, and GetNextAvailableChannelNum gives 3.
    ++channelCounter_;
    return channel;
}

void CETBReceiver::ReleaseChannel(CChannelDriver* driver)
{
    if (driver == nullptr) {
        return;
    }
    // The pointer is compared, not followed, so a driver that is not in the list is left alone.
    const auto found = std::find(channels_.begin(), channels_.end(), driver);
    if (found == channels_.end()) {
        return;
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Releasing channel for CPU: %s.", (*found)->CpuName());
    // The pointer is copied first because erase invalidates the iterator. Removing the entry
    // before the delete keeps the list free of dangling pointers.
    ETBChannelDriver* channel = *found;
    channels_.erase(found);
    delete channel;
}

uint32_t CETBReceiver::GetNumChannels()
{
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Get max channel numbers: %d.", static_cast<int>(kMaxChannels));
    return kMaxChannels;
}

CDataSource* CETBReceiver::GetDataSourceForCpuName(const char*)
{
    LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Cannot get data source.");
    ThrowChannelError(kTraceReceiverTitle, "Cannot get data source.", Lumen::lumenToolsErrorIF::Information);
}

ETBChannelDriver* CETBReceiver::GetChannelDriverForCpuName(const char* cpuName)
{
    LogOnchipRecord(3, uLogger::kFunction, "ETB Receiver: GetChannelDriverForCpuName");
    // Lets the notification and recording methods pass their name on unchecked and test just the
    // result.
    if (cpuName == nullptr) {
        return nullptr;
    }
    for (ETBChannelDriver* channel : channels_) {
        if (std::strcmp(channel->CpuName(), cpuName) == 0) {
            LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Get channel driver for CPU %s.", cpuName);
            return channel;
        }
    }
    return nullptr;
}

uint32_t CETBReceiver::GetNextAvailableChannelNum() { return channelCounter_ + 1; }

uint32_t CETBReceiver::GetTotalNumPins(uint32_t)
{
    LogOnchipRecord(3, uLogger::kFunction, "ETB Receiver: GetTotalNumPins");
    return 0;
}

void CETBReceiver::GetPinsForFunction(uint32_t, uint32_t*, uint32_t)
{
    // The caller's array stays untouched, in line with the pin total of 0.
    LogOnchipRecord(3, uLogger::kFunction, "ETB Receiver: GetPinsForFunction");
}

void CETBReceiver::StartRecording(const char* cpuName) { RecordByName(cpuName, true); }

void CETBReceiver::StopRecording(const char* cpuName) { RecordByName(cpuName, false); }

// Shared by StartRecording and StopRecording, with the flag choosing the direction.
void CETBReceiver::RecordByName(const char* cpuName, bool start)
{
    try {
        ETBChannelDriver* channel = GetChannelDriverForCpuName(cpuName);
        if (channel == nullptr) {
            return;
        }
        ChannelStatus status;
        channel->GetChannelStatus(status);
        const bool recording = status.code == ChannelStatus::kRecording;
        LogOnchipRecord(1, uLogger::kMessage,
                        start ? "ETB Rcvr: Start Recording channel status = %d." : "ETB Rcvr: Stop Recording channel status = %d.",
                        status.code);
        // Repeated requests have no effect: a start on a recording channel and a stop on an idle
        // one both fall through.
        if (start && !recording) {
            channel->StartRecording(0);
        } else if (!start && recording) {
            channel->StopRecording();
        }
    } catch (const Lumen::lumenToolsErrorIF&) {
        // The driver logged its own failure.
    }
}

int CETBReceiver::GetTargetState(const char* cpuName) const
{
    if (cpuName == nullptr) {
        return 0;
    }
    const auto found = targetStates_.find(cpuName);
    // The result does not tell an unknown CPU from one whose reported state was 0.
    return found != targetStates_.end() ? found->second : 0;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
