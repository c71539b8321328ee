#include "etb_receiver.h"

#include <algorithm>

#include "etb_channel_driver.h"
#include "lumenToolsError.h"
#include "onchip_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

using QX_KEL::uLogger;

CETBReceiver::~CETBReceiver()
{
    for (ETBChannelDriver* channel : channels_) {
        delete channel;
    }
}

void CETBReceiver::OnTargetStateChange(const char* cpuName, uint32_t state)
{
    if (cpuName == nullptr) {
        return;
    }
    targetStates_[cpuName] = static_cast<int>(state);
    for (ETBChannelDriver* channel : channels_) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Get channel driver for CPU %s.", cpuName);
        channel->SetTargetState(cpuName, static_cast<int>(state));
    }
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
    ++channelCounter_;
    return channel;
}

void CETBReceiver::ReleaseChannel(CChannelDriver* driver)
{
    if (driver == nullptr) {
        return;
    }
    const auto found = std::find(channels_.begin(), channels_.end(), driver);
    if (found == channels_.end()) {
        return;
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Releasing channel for CPU: %s.", (*found)->CpuName());
    ETBChannelDriver* channel = *found;
    channels_.erase(found);
    delete channel;
}

int CETBReceiver::GetTargetState(const char* cpuName) const
{
    if (cpuName == nullptr) {
        return 0;
    }
    const auto found = targetStates_.find(cpuName);
    return found != targetStates_.end() ? found->second : 0;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
