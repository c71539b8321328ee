// The on-chip buffer receiver: one channel driver per traced CPU, and the
// last target state the debugger reported for each CPU, which it passes on to
// every channel driver so that capture starts and stops with the CPU. The
// receiver hands out no data source: a decoder reads through the channel
// driver or a saved file.
//
// Not synchronised: callers serialise the allocations, releases and
// notifications. Each channel driver serialises its own hardware operations.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chip_id_lookup.h"
#include "etb_channel_driver.h"
#include "receiver_plugin.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {


class CETBReceiver : public CReceiver {
public:
    // Loads the device identifier library ChipIdLookup and keeps the object
    // it makes for the receiver's life, shared with every channel; without
    // the library or the object the channels' initialisation fails.
    CETBReceiver();
    // The device identifier (may be null) is shared with every channel and
    // outlives the receiver.
    explicit CETBReceiver(CChipIdLookup* identifier) : identifier_(identifier) {}
    CETBReceiver(const CETBReceiver&) = delete;
    CETBReceiver& operator=(const CETBReceiver&) = delete;
    // Destroys the channels still allocated, in allocation order, then gives
    // back the identifier it made.
    ~CETBReceiver() override;

    // Records the state under the CPU name, then passes it to every channel
    // driver, each deciding whether the CPU concerns it. A driver's failed
    // start or stop reaches the caller; the drivers after it are not told.
    // A null name does nothing.
    void OnTargetStateChange(const char* cpuName, uint32_t state) override;
    // State 0 (a trace job was modified): a recording channel of the CPU is
    // stopped and started again, and its stop reason becomes "job
    // modified". Errors are swallowed.
    void OnTraceSystemStateChange(const char* cpuName, uint32_t state) override;

    uint32_t GetNumAttachedCpus() override;
    uint32_t GetAttachedCpuNames(char** names) override;
    // A new driver of the CPU's channel on the transmitter; a second driver
    // for the same CPU is allowed. Throws for a null name.
    ETBChannelDriver* AllocateChannel(const char* cpuName, CXmtrBase* transmitter, uint32_t transmitterChannel,
                                      uint32_t reserved) override;
    // Removes and destroys a driver of this receiver; null does nothing.
    void ReleaseChannel(CChannelDriver* driver) override;
    uint32_t GetNumChannels() override;
    // Always throws: this receiver has no data source.
    CDataSource* GetDataSourceForCpuName(const char* cpuName) override;
    // The first driver of that CPU name (exact); null when none.
    ETBChannelDriver* GetChannelDriverForCpuName(const char* cpuName) override;
    // One more than the number of allocations ever made.
    uint32_t GetNextAvailableChannelNum() override;
    uint32_t GetTotalNumPins(uint32_t function) override;
    void GetPinsForFunction(uint32_t function, uint32_t* pins, uint32_t count) override;
    CDataSource* GetFileDataSource() override { return nullptr; }

    // Starts the CPU's channel unless it records; stops it when it records.
    // Errors and unknown CPUs are ignored.
    virtual void StartRecording(const char* cpuName);
    virtual void StopRecording(const char* cpuName);

    // The state last recorded for the CPU; 0 for a null or unknown name.
    int GetTargetState(const char* cpuName) const;

private:
    // Starts (unless recording) or stops (when recording) the CPU's channel.
    void RecordByName(const char* cpuName, bool start);

    QX_KEL::uDll identifierLibrary_;
    bool ownsIdentifier_ = false;
    CChipIdLookup* identifier_ = nullptr;
    uint32_t channelCounter_ = 0;
    std::vector<ETBChannelDriver*> channels_;
    std::map<std::string, int> targetStates_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
