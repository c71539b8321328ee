// The on-chip buffer receiver: one channel driver per traced CPU, and the
// last target state the debugger reported for each CPU, which it passes on to
// every channel driver so that capture starts and stops with the CPU.
//
// Not synchronised: callers serialise the allocations, releases and
// notifications. Each channel driver serialises its own hardware operations.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chip_id_lookup.h"
#include "receiver_plugin.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CXmtrBase;
class ETBChannelDriver;

class CETBReceiver : public CTargetStateNotification {
public:
    // The device identifier (may be null) is shared with every channel and
    // outlives the receiver.
    explicit CETBReceiver(CChipIdLookup* identifier) : identifier_(identifier) {}
    CETBReceiver(const CETBReceiver&) = delete;
    CETBReceiver& operator=(const CETBReceiver&) = delete;
    // Destroys the channels still allocated, in allocation order.
    virtual ~CETBReceiver();

    // Records the state under the CPU name, then passes it to every channel
    // driver, each deciding whether the CPU concerns it. A driver's failed
    // start or stop reaches the caller; the drivers after it are not told.
    // A null name does nothing.
    void OnTargetStateChange(const char* cpuName, uint32_t state) override;

    // A new driver of the CPU's channel on the transmitter; a second driver
    // for the same CPU is allowed. Throws for a null name.
    ETBChannelDriver* AllocateChannel(const char* cpuName, CXmtrBase* transmitter, uint32_t transmitterChannel,
                                      uint32_t reserved);
    // Removes and destroys a driver of this receiver; null does nothing.
    void ReleaseChannel(CChannelDriver* driver);

    // The state last recorded for the CPU; 0 for a null or unknown name.
    int GetTargetState(const char* cpuName) const;

private:
    CChipIdLookup* identifier_;
    uint32_t channelCounter_ = 0;
    std::vector<ETBChannelDriver*> channels_;
    std::map<std::string, int> targetStates_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
