// One trace output of the chip (one TPIU) towards the external receiver. The
// connection holds the plug-in's channel driver while any channel on the
// output is connected, keeps the receiver settings the routes ask for and
// those last applied, maps the plug-in's channel status to the route status,
// and is itself the transmitter the plug-in drives: each transmitter
// operation is carried out on a route of one of its channels.
//
// Locks: the channel operations hold the receiver lock, which serialises
// every connection of the receiver. Applying new settings stops and restarts
// the other connections from inside one connection's enable, so a lock per
// connection would be taken in either order; under the one lock no order
// exists to invert. The transmitter operations come from the plug-in, also
// from its own threads while a channel operation holds that lock, so they
// take only the channel-table lock, only while they copy the table, and call
// the routes outside it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "channel_options.h"
#include "trace_option_tables.h"
#include "trace_status.h"
#include "xmtr_base.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CChannelDriver;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace TargetOperations {
class IProperty;
}  // namespace TargetOperations

namespace EvxTrace {

class TraceRouteVanta_t;

namespace Trace {

class VantaReceiver_t;

class VantaConnection_t : public Qx::Kel::Trace::CXmtrBase {
public:
    VantaConnection_t(VantaReceiver_t* receiver, const std::string& outputName, const std::string& transmitterType,
                      const std::string& transmitterVersion);
    // Releases the channel driver.
    ~VantaConnection_t() override;

    VantaConnection_t(const VantaConnection_t&) = delete;
    VantaConnection_t& operator=(const VantaConnection_t&) = delete;

    const std::string& GetOutputName() const { return outputName_; }

    // Channel operations, by channel name. Results are true on success; a
    // failure leaves its text in error. Nothing throws.
    bool AddChannel(const std::string& name, std::string& error);
    bool Connect(const std::string& name, std::string& error);
    bool Disconnect(const std::string& name, std::string& error);
    bool Enable(const std::string& name, bool startFlag, std::string& error);
    bool Disable(const std::string& name, std::string& error);
    // The receiver's forms, for the whole output.
    bool Enable(bool startFlag, std::string& error);
    bool Disable(std::string& error);
    bool IsRecording();
    bool TraceStatus(const std::string& name, TraceStatus_t& status, std::string& error);
    bool AvailableData(const std::string& name, uint64_t& count, std::string& error);
    bool ReadData(const std::string& name, uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer,
                  uint64_t& samplesRead, std::string& error);
    // Reads the requested settings from the file: for the first channel, or
    // while none are loaded.
    void SetConfiguration(const std::string& name, const std::string& settingsFile);
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType, std::string& error);
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error);

    // The settings "Pins", "Buffer size" and "Trace Buffer Type" as host
    // properties (vanta_connection_properties.cpp).
    void AddTraceProperties(TargetOperations::IProperty* root);
    void RefreshTraceProperties(TargetOperations::IProperty* property);

    // Releases the channel driver when there is one; the receiver calls it
    // before it gives the plug-in's receiver back.
    void ReleaseChannelDriver();

    // Qx::Kel::Trace::CXmtrBase (vanta_connection_transmitter.cpp).
    eResult Initialize(Qx::Kel::Lumen::TargetAdapter* target) override;
    eResult ReleaseChannel(int channel) override;
    eResult ProgramChannel(int channel) override;
    eResult EnablePort(int channel) override;
    eResult FlushBuffer(int channel) override;
    eResult ShutdownPort(int channel) override;
    eResult AddExport(int channel, Qx::Kel::Trace::CExportBase* exportObject) override;
    eResult RemoveExports(int channel) override;
    eResult SetCalibrationMode(int channel, int mode) override;
    eResult SetTestMode(int channel, Qx::Kel::Trace::_eTraceMode mode, int pattern) override;
    eResult SetFCKDivideFactor(int channel, int value) override;
    eResult SetFCKDivideFactorEx(int channel, int value) override;
    eResult SetSyncPeriod(int channel, unsigned period) override;
    eResult GetPortWidth(int channel, int* width) override;
    eResult GetNumberOfFCKClockSteps(int channel, int* count) override;
    eResult GetFCKDivideFactor(int channel, int step, float* factor) override;
    eResult AllocatePin(int channel, Qx::Kel::Trace::ePinUsage usage, int bit, int pin,
                        Qx::Kel::Trace::_eReceiverType receiver) override;
    eResult AllocatePinAny(int channel, Qx::Kel::Trace::ePinUsage usage, int value, int* bit, int* pin) override;
    eResult EnableMemoryWriteTrace(int channel, int on) override;
    eResult EnableMemoryReadTrace(int channel, int on) override;
    eResult EnablePCTrace(int channel, int on) override;
    eResult EnablePipelineTiming(int channel, int on) override;
    eResult TraceEmulationTiming(int channel, int on) override;
    eResult TraceHPI(int channel, int on) override;
    eResult StallEnable(int channel, int on) override;
    eResult AllowDBGStall(int channel, int on) override;
    eResult AllowHPIStall(int channel, int on) override;
    eResult ReleasePin(int channel, int pin, Qx::Kel::Trace::_eReceiverType receiver) override;
    eResult SetPortWidth(int channel, int width) override;
    eResult DtfOperation(int channel, Qx::Kel::Trace::_eDtfOperation operation) override;
    eResult SetFunctionMode(int channel, Qx::Kel::Trace::_eTraceMode mode) override;
    eResult GetDivideFactorArray(int channel, const float** array, int* count) override;
    eResult GetFrameSyncArray(int channel, const int** array, int* count) override;
    eResult GetTraceStatus(int channel, unsigned* status) override;
    eResult ResetTraceStatus(int channel, unsigned mask) override;
    eResult GetXmtrCharacter(int channel, unsigned* character) override;
    eResult EndTrace(int channel, bool flag) override;
    eResult GetTracePinCnt(int channel, unsigned* count) override;
    eResult GetDRMMappingType(int channel, Qx::Kel::Trace::_eDRMMappingType* type) override;
    eResult SetETMCycleAccurateTracing(int channel, bool on) override;
    eResult SetETMTraceCPRT(int channel, bool on) override;
    eResult SuppressETMDataOnFIFOFull(int channel, bool on) override;
    eResult GetTraceType(int channel, Qx::Kel::Trace::_eTraceType* type) override;
    eResult SetClockingType(int channel, Qx::Kel::Trace::_eSTMClockingMode mode) override;
    eResult GetEnableStreamsNameArray(int channel, std::vector<std::string>& names) override;
    eResult StreamEnable(int channel, const std::string& stream) override;
    eResult StreamDisable(int channel, const std::string& stream) override;
    eResult SetPinProtocol(int channel, int protocol) override;
    eResult SetTimestampPrescale(int channel, unsigned prescale) override;
    eResult EnablePins(int channel) override;

private:
    struct ChannelEntry {
        int index = -1;
        bool active = false;
    };

    // The steps behind Enable and Disable; the receiver lock is held.
    bool enable(bool startFlag, std::string& error);
    bool disable(std::string& error);
    bool start(bool startFlag, std::string& reason);
    bool stop(std::string& text);
    bool is_recording();
    bool ApplyConfiguration(std::string& error);
    void release_channel_driver();

    // The route of the first channel, or of the named channel; null with the
    // reason in error.
    TraceRouteVanta_t* GetRoute(std::string& error);
    TraceRouteVanta_t* GetRouteFor(const std::string& name, std::string& error);
    // Copies of the channel table's parts, taken under the table lock.
    std::string FirstChannel();
    std::vector<std::string> ChannelNames(bool activeOnly);
    bool HasChannel(const std::string& name);

    // Property helpers (vanta_connection_properties.cpp).
    void SetPropertyFromOption(const TraceOption_t& row, TargetOperations::IProperty* property);
    void SetOptionFromProperty(const TraceOption_t& row, TargetOperations::IProperty* property);
    void RefreshProperties(TargetOperations::IProperty& node, const std::string& parentPath);
    std::vector<std::string> OfferedValues(const TraceOption_t& row) const;

    VantaReceiver_t* const receiver_;
    const std::string outputName_;
    const std::string transmitterType_;
    const std::string transmitterVersion_;

    // Guards channels_, firstChannel_ and the divide-factor table, which the
    // transmitter operations read from the plug-in's threads.
    std::mutex tableLock_;
    std::map<std::string, ChannelEntry> channels_;
    std::string firstChannel_;
    std::vector<float> divideFactors_;
    bool divideFactorsBuilt_ = false;

    int nextIndex_ = 0;
    Qx::Kel::Trace::CChannelDriver* driver_ = nullptr;
    Qx::Kel::Trace::VantaRcvr::ChannelOptions applied_;
    Qx::Kel::Trace::VantaRcvr::ChannelOptions requested_;
    std::vector<uint32_t> tracePins_;
    TraceStatus_t lastStatus_;
    std::map<std::string, int32_t> propertyIds_;
    std::map<int32_t, const TraceOption_t*> optionRows_;
    bool settingsLoaded_ = false;
    bool configurationApplied_ = false;
};

}  // namespace Trace
}  // namespace EvxTrace
