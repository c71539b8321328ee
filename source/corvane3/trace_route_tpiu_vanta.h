// What every route of the platform to the external receiver shares: the
// trace leaves the SoC through the ATB replicator, the trace funnel and the
// TPIU on the trace pins (pin manager), clocked by the trace export clock,
// and is captured by the route's channel of the "Vanta Trace" receiver.
//
// The layer owns the cells the routes look up (with their texts), the
// receiver channel made on demand, the ATB id from the TPIU's pool, the
// flush-in cross-trigger from the source to the TPIU, the forwarding of the
// route steps to the channel, the steps that do nothing, and every
// transmitter operation but the port's start and stop (the source's
// business), which the receiver plug-in calls without the route mutex
// (trace_route_tpiu_port.cpp). A route adds its source, its lookup order,
// its connect and disconnect sequences and its attribute chain.
//
// A route's destructor calls EndRoute(): its own steps must run while it is
// whole, and the channel goes back to the receiver only after the last
// disconnection.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "trace_route_vanta.h"
#include "xtrig_types.h"

namespace EvxTrace {

class PinManager_t;
class TraceConfig_t;

namespace Trace {
class VantaChannel_t;
class VantaReceiver_t;
}  // namespace Trace

namespace SocCommon {
class RouteUndoList_t;
}  // namespace SocCommon

namespace Corvane3 {

class Corvane3Device_t;
class TargetAtbRep_t;
class TargetCV3ExportClock_t;
class TargetCsTf_t;
class TargetGtc_t;
class TargetPinManager_t;
class TargetTpiu_t;
using SocCommon::RouteUndoList_t;

// How a route names a replicator or TPIU of the wrong class: without the
// component ("... returned was not a replicator") or with the name the
// lookup was made with ("... returned for Armv7m3_0 was not an ATB_REP").
enum class WrongCellWording { Plain, Named };

// What differs between the routes in the steps they share: texts and logging.
struct VantaRouteTexts_t {
    // The qualified class name, the function prefix of its log records.
    const char* className;
    // The error status of _Enable and _Disable without a channel.
    const char* noChannelText;
    // The error status of _ReadData without a channel.
    const char* readNoChannelText;
    // Whether the channel steps and the steps that do nothing log what they
    // do (reading, checking, "... called but it does nothing").
    bool logsSteps;
};

class TraceRouteTpiuVanta_t : public TraceRouteVanta_t {
public:
    // The flush-in trigger's function kind at the cross-trigger manager.
    static constexpr int32_t kFlushTriggerKind = 3;

    ~TraceRouteTpiuVanta_t() override;

    // The transmitter operations (trace_route_tpiu_port.cpp). The port's
    // start and stop and the source's stop are the route's own.
    std::string GetOutputName() override;
    bool FlushBuffer() override;
    bool SetFunctionMode(int32_t mode, std::string& error) override;
    bool SetTestMode(int32_t mode, int32_t pattern, std::string& error) override;
    bool DisablePins(std::string& error) override;
    bool ResetTraceStatus(uint32_t mask, std::string& error) override;
    bool EnablePins(std::string& error) override;
    uint32_t GetNumberOfClockSteps() override;
    bool GetDivideFactor(uint32_t step, float* divideFactor, std::string& error) override;
    bool SetClockStep(uint32_t step, std::string& error) override;
    bool AllocatePin(uint32_t pin, uint32_t usage, uint32_t dataIndex, std::string& error) override;
    bool ReleasePins(std::string& error) override;
    bool SetTriggerCount(uint32_t count, std::string& error) override;
    std::vector<uint32_t> GetTracePins() override;
    bool SetTraceDataOutputWidth(uint64_t width, std::string& error) override;
    bool GetPortWidth(uint64_t& width, std::string& error) override;
    std::vector<int32_t> GetClockAndDataPins() override;
    std::string GetTransmitterType(std::string& version) override;

    // Whether a flush trigger is configured, and its trigger group.
    bool HasFlushTrigger() const { return flushTrigger_.load() != kXTriggerUnset; }
    int32_t FlushTrigger() const { return flushTrigger_.load(); }

protected:
    // Throws std::runtime_error "NULL device" without a third-generation
    // device.
    TraceRouteTpiuVanta_t(DeviceBase_t* device, const std::string& cpuName, const VantaRouteTexts_t& texts);

    // The cell lookups through the device's trace topology. A missing cell
    // throws std::runtime_error with the lookup's text, one of the wrong
    // class with the cell's text. The TPIU becomes the sink, the pin
    // manager the pin-manager slot; the funnel and the pin manager are
    // looked up from the TPIU's name.
    void LookUpReplicator(WrongCellWording wording);
    void LookUpTpiu(WrongCellWording wording);
    void LookUpFunnel();
    void LookUpPinManager();
    void LookUpExportClock();
    // Missing or of the wrong class: the lookup's text.
    void LookUpTimestampCounter();

    // The first call of every route's destructor: drops every connection
    // (the route's own steps run), then gives the channel back to the
    // receiver and logs it. A second call does nothing.
    void EndRoute();

    // The route's channel, made on first need (the device's receiver, then
    // its channel for this route); null with the receiver's text when that
    // fails, and tried again at the next call.
    Trace::VantaChannel_t* GetChannel(std::string& error);
    Trace::VantaChannel_t* Channel() const { return channel_; }
    // The error status with the text, also left in error; false.
    bool FailStep(const std::string& text, std::string& error);

    // An ATB id from the TPIU's pool; false with the TPIU's text.
    bool TakeAtid(uint32_t& atid, std::string& error);
    // Logs "Releasing ATID %d" and gives the id back to the TPIU's pool.
    void ReleaseAtid(uint32_t atid, const char* operation);

    // Configures the flush-in trigger from the source's trigger face to the
    // TPIU's and marks the TPIU cross-trigger connected. The manager's text
    // (also that of a missing manager) is left in error; the trigger group
    // the manager assigned is kept even then, for DeconfigureFlushTrigger.
    void ConfigureFlushTrigger(XTrigger_t* source, std::string& error);
    // Deconfigures a configured trigger; the TPIU's mark stays.
    void DeconfigureFlushTrigger();
    // Arms the configured trigger again after it fired.
    void ReapplyFlushTrigger();

    // Connects a cell; on success adds its disconnection to the undo list.
    static bool ConnectCell(TargetBase_t* cell, RouteUndoList_t& undo, std::string& error);
    // Logs "Disconnecting trace for %s" and disconnects the cell, if any.
    void DisconnectCell(TargetBase_t* cell, const char* operation);

    // The channel's share of the steps.
    // Lets the channel fill the record; nothing without a channel.
    void ReadChannelStatus(TraceStatus_t& record);
    // The channel's data count; 0 without a channel.
    uint64_t ChannelDataAvailable();
    // The channel's read; the error status with the route's text without one.
    bool ReadChannelData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                         std::string& error);
    // Hands the settings file to the channel (made on demand); false
    // without a channel.
    bool ConfigureChannel(const std::string& settingsFile, std::string& error);
    // Adds or refreshes the channel's properties (made on demand); false
    // without a channel.
    bool AddChannelProperties(TargetOperations::IProperty* property, bool refresh);
    // Asks a trace-configuration face, then the channel when there is one.
    static bool AskAttribute(TraceConfig_t* config, const std::string& name, std::string& value, int32_t& valueType,
                             std::string& error);
    static bool TellAttribute(TraceConfig_t* config, const std::string& name, const std::string& value,
                              std::string& error);
    bool AskChannelAttribute(const std::string& name, std::string& value, int32_t& valueType, std::string& error);
    bool TellChannelAttribute(const std::string& name, const std::string& value, std::string& error);

    // The steps that are the same on every route of the family.
    bool _Reset(TraceStatus_t& record, bool option, std::string& error) final;
    bool _SaveConfiguration(const std::string& settingsPath, std::string& error) final;
    bool _Calibrate(TraceStatus_t& record, std::string& error) final;
    bool _Initialize(std::string& error) final;
    // Data format 2 and the source's decoder.
    bool _GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                  std::string& error) override;

    // Whether the cells the route needs are all there; the transmitter
    // operations that program them fail quietly otherwise.
    virtual bool CellsComplete() const;

    // "<class>::<operation>", the function of a log record.
    std::string Function(const char* operation) const;
    // Logs the step's line under "<class>::<operation>" when the route logs
    // its steps.
    void LogStep(const char* operation, const char* format, int value = 0) const;
    const VantaRouteTexts_t& Texts() const { return texts_; }

    Corvane3Device_t* const soc;
    TargetAtbRep_t* replicator = nullptr;
    TargetCsTf_t* funnel = nullptr;
    TargetTpiu_t* tpiu = nullptr;
    PinManager_t* pins = nullptr;
    TargetPinManager_t* pinTarget = nullptr;
    TargetCV3ExportClock_t* exportClock = nullptr;
    TargetGtc_t* gtc = nullptr;

private:
    // The target of the type serving the component, or a throw.
    TargetBase_t* LookUp(const std::string& componentName, int32_t type);
    void ReleaseChannel();

    const VantaRouteTexts_t texts_;
    Trace::VantaReceiver_t* receiver_ = nullptr;
    Trace::VantaChannel_t* channel_ = nullptr;
    // Read by the port's stop on the plug-in's threads too.
    std::atomic<int32_t> flushTrigger_{kXTriggerUnset};
    // Written by the transmitter operations, which run without the route
    // mutex on the plug-in's threads.
    std::atomic<uint64_t> outputWidth_{0};
    std::atomic<bool> testMode_{false};
};

}  // namespace Corvane3
}  // namespace EvxTrace
