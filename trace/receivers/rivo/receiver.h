// The high-speed receiver: one channel driver per CPU whose trace the
// high-speed capture probe records, all on the process's capture front end
// (which starts the data-server gateway). It binds the device identifier
// library ChipIdLookup, whose object the drivers ask for the probe and the
// CPUs' device entries, and prepares a data source for saved trace files
// from RivoDataSource over a driver of VedraFileChannelDriver. It forwards
// the host's target-state notifications to the CPU's driver, which starts
// and stops the capture when the channel records with the target.
//
// Outside libraries, bound by base name for the receiver's life.
// Not synchronised: callers serialise the receiver's operations; each driver
// locks itself. Failures are thrown as RivoRcvr::Error.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "channel_driver.h"
#include "chip_id_lookup.h"
#include "data_source.h"
#include "receiver_access.h"
#include "receiver_plugin.h"
#include "uDll.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {
class FrontEnd_1;
}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

class Receiver : public CReceiver, public ReceiverAccess {
public:
    // Binds ChipIdLookup (code 9), makes the file data source when it can
    // (its failures dropped), acquires the front end and makes the device
    // identifier (code 3). A failure gives back what was taken, in reverse
    // order.
    Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    // Deletes the drivers, releases the front end, destroys the device
    // identifier, the file channel driver and the data source, and unloads
    // the libraries. A failure on the way is logged; the rest still goes.
    ~Receiver() override;

    // 3, 4 not connected; 5, 6 running; 7, 8 halted: with the channel's
    // "targetSync", a running CPU starts the recording and the last halted
    // or gone CPU stops it. Nothing for a null name or a CPU without a
    // driver; failures pass on.
    void OnTargetStateChange(const char* cpuName, uint32_t state) override;
    // State 0 (a trace job changed) goes to the CPU's driver; failures are
    // dropped.
    void OnTraceSystemStateChange(const char* cpuName, uint32_t state) override;

    uint32_t GetNumAttachedCpus() override;
    uint32_t GetAttachedCpuNames(char** names) override;
    // A driver's Error passes on; a standard exception is logged and
    // answers null. Nothing is kept then.
    ChannelDriver* AllocateChannel(const char* cpuName, CXmtrBase* transmitter, uint32_t transmitterChannel,
                                   uint32_t value) override;
    // Null does nothing; code 1 for a driver this receiver does not keep.
    void ReleaseChannel(CChannelDriver* driver) override;
    // The front end's "maxChnls".
    uint32_t GetNumChannels() override;
    // Always code 1: the data source of a saved file is GetFileDataSource's.
    CDataSource* GetDataSourceForCpuName(const char* cpuName) override;
    // The first driver of exactly that name, else the first driver (callers
    // of one channel may name the CPU in another form); null without drivers.
    ChannelDriver* GetChannelDriverForCpuName(const char* cpuName) override;
    uint32_t GetNextAvailableChannelNum() override;
    uint32_t GetTotalNumPins(uint32_t function) override;
    void GetPinsForFunction(uint32_t function, uint32_t* pins, uint32_t count) override;
    // Null when RivoDataSource or VedraFileChannelDriver could not make one.
    CDataSource* GetFileDataSource() override;

    CChipIdLookup* GetChipIdLookup() override;
    QX_KEL::RIVO::CLIENT::FrontEnd* GetFrontEnd() override;

private:
    void LoadDll(const char* baseName, std::unique_ptr<QX_KEL::uDll>& field);
    void LoadChipIdLookup();
    void LoadFileDataSource();
    ChannelDriver* FindChannelDriver(const char* cpuName);
    // The destruction's steps for what is held; each failure logged.
    void Release();

    CreateChipIdLookupFunction createChipIdLookup_ = nullptr;
    DestroyChipIdLookupFunction destroyChipIdLookup_ = nullptr;
    QX_KEL::RIVO::CLIENT::FrontEnd_1* frontEnd_ = nullptr;
    CChipIdLookup* chipIdLookup_ = nullptr;
    std::vector<ChannelDriver*> channelDrivers_;
    // Unloaded in reverse order: the file channel driver's library first.
    std::unique_ptr<QX_KEL::uDll> chipIdLookupDll_;
    std::unique_ptr<QX_KEL::uDll> dataSourceDll_;
    std::unique_ptr<QX_KEL::uDll> fileChannelDriverDll_;
    CDataSourceBillow* fileDataSource_ = nullptr;
    CChannelDriver* fileChannelDriver_ = nullptr;
};

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
