// The serial-wire receiver: one channel driver per CPU whose ITM/DWT trace
// the target sends out on its serial-wire output pin and the debug probe's
// auxiliary COM port delivers. Before it makes a CPU's driver it checks that
// the probe can deliver serial-wire trace (the probe's kind, from its board
// data file), that the device belongs to a family with serial-wire trace and
// that the probe's connection set-up fits the family (device_ids.h, through
// the device identifier), and it takes a target adapter for the CPU. It then
// forwards the host's target-state notifications to the CPU's driver, which
// starts and stops recording.
//
// Outside libraries, bound by base name: ChipIdLookup for the receiver's
// life, EmuTgtLink from the first allocation to the receiver's end (each
// driver's adapter given back to it when the driver goes), ProbeCaps4 for
// the length of one probe query.
//
// Not synchronised: callers serialise the receiver's operations; each driver
// locks itself. Failures are thrown as lumenToolsError with severity Error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "channel_driver.h"
#include "chip_id_lookup.h"
#include "receiver_plugin.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

class Receiver : public CReceiver {
public:
    // Loads ChipIdLookup and makes the device identifier; fails with "Failed
    // to load ChipIdLookup", "Missing exports in device identifier dll" or
    // "Internal error, failed to create device identifier", leaving nothing.
    Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    // Deletes the drivers in allocation order (each stops its recording) and
    // gives their adapters back, then the device identifier; unloads the
    // libraries.
    ~Receiver() override;

    // 3, 4: not connected (a recording stops); 5, 6: running (recording
    // starts); 7, 8: halted (a recording stops). Nothing for a null name or
    // a CPU without a driver; the driver's failures pass on.
    void OnTargetStateChange(const char* cpuName, uint32_t state) override;
    // State 0 (a trace job was modified) goes to the CPU's driver; failures
    // are dropped.
    void OnTraceSystemStateChange(const char* cpuName, uint32_t state) override;

    uint32_t GetNumAttachedCpus() override;
    uint32_t GetAttachedCpuNames(char** names) override;
    // Checks the probe, the device family and its set-up, takes the CPU's
    // target adapter and makes the driver. A failure leaves the receiver as
    // it was, but for the probe kind and CPU name of this attempt and a
    // loaded EmuTgtLink. The same CPU may be allocated twice.
    ChannelDriver* AllocateChannel(const char* cpuName, CXmtrBase* transmitter, uint32_t transmitterChannel,
                                   uint32_t reserved) override;
    // Deletes a driver of this receiver and gives its adapter back; null
    // does nothing, a driver of no allocation fails.
    void ReleaseChannel(CChannelDriver* driver) override;
    uint32_t GetNumChannels() override { return 1; }
    // Always fails: the data source comes from SerlineDataSource.
    CDataSource* GetDataSourceForCpuName(const char* cpuName) override;
    // The first driver allocated for exactly that name; null when none.
    ChannelDriver* GetChannelDriverForCpuName(const char* cpuName) override;
    uint32_t GetNextAvailableChannelNum() override;
    uint32_t GetTotalNumPins(uint32_t) override { return 0; }
    void GetPinsForFunction(uint32_t, uint32_t*, uint32_t) override {}
    CDataSource* GetFileDataSource() override { return nullptr; }

    // The probe kind (probe_query.h) of the last allocation.
    uint32_t ProbeKind() const { return probeKind_; }
    // The probe queries of an allocation, on the CPU of the last one.
    void DetectProbeKind();
    bool HasBoardSetting(const char* section, const char* key, const char* value);
    // Both the SWD protocol and serial-wire output on TDO.
    bool CheckSwdSetup();
    // False only with serial-wire output on TDO without 2-pin cJTAG.
    bool CheckCjtagSetup();
    // Whether the device is of a family with serial-wire trace; fails with
    // the family's target-configuration message when the set-up does not
    // fit.
    bool CheckDeviceSupport();

private:
    struct Channel {
        ChannelDriver* driver;
        Lumen::TargetAdapter* adapter;
    };

    void LoadChipIdLookup();
    Lumen::TargetAdapter* GetCpuAdapter(const char* cpuName);
    // Gives the adapter back to EmuTgtLink, when the library can take it.
    void FreeAdapter(Lumen::TargetAdapter* adapter);
    // Deletes the driver and gives its adapter back.
    void DeleteChannel(const Channel& channel);

    CChipIdLookup* chipIdLookup_ = nullptr;
    std::unique_ptr<QX_KEL::uDll> chipIdLookupDll_;
    CreateChipIdLookupFunction createChipIdLookup_ = nullptr;
    DestroyChipIdLookupFunction destroyChipIdLookup_ = nullptr;
    std::vector<Channel> channelDrivers_;
    std::unique_ptr<QX_KEL::uDll> emuTgtLinkDll_;
    NewTgtAccess_t newAdapterFunction_ = nullptr;
    FreeTgtAccess_t freeAdapterFunction_ = nullptr;
    uint32_t probeKind_ = 0;
    std::string cpuName_;
};

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
