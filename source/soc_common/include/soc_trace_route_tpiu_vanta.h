// What the routes of the SoC platforms share whose trace leaves the SoC
// through the ATB replicator, a trace funnel and the TPIU on the trace pins
// (pin manager), clocked by the trace export clock, for the external
// receiver.
//
// The layer owns the cells the routes look up, the ATB id from the TPIU's
// pool, the optional flush-in cross-trigger from the source to the TPIU,
// the steps that do nothing, and every transmitter operation but the port's
// start and stop (the source's business), which the receiver plug-in calls
// without the route mutex (soc_trace_route_tpiu_port.cpp). A route adds its
// source, its lookups in its own order with its own texts, its connect and
// disconnect sequences and its attribute chain.
//
// The cells come from the device through its RouteCellLookup_t face, by the
// role they play on the path; each platform's device maps a role to its own
// target type.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "soc_route_construction.h"
#include "soc_vanta_channel_route.h"
#include "xtrig_types.h"

namespace EvxTrace {

class PinManager_t;

namespace SocCommon {

class ExportClock_t;
class RouteUndoList_t;
class TargetAtbRep_t;
class TargetCsTf_t;
class TargetTpiu_t;

// The cells of a route to the external receiver, by their role.
enum class RouteCell { Replicator, Funnel, Tpiu, PinManager, ExportClock };

// The device's hook for the layer's lookups.
class RouteCellLookup_t {
public:
    // The target of the role on the trace path of the component, made on
    // first use; null with the reason in error.
    virtual TargetBase_t* GetRouteCell(const std::string& componentName, RouteCell cell, std::string& error) = 0;

protected:
    ~RouteCellLookup_t() = default;
};

class TraceRouteTpiuVanta_t : public VantaChannelRoute_t {
public:
    // The flush-in trigger's function kind at the cross-trigger manager.
    static constexpr int32_t kFlushTriggerKind = 3;

    // The transmitter operations (soc_trace_route_tpiu_port.cpp). The port's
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

protected:
    // Throws std::runtime_error "NULL device" without a device that has the
    // lookup hook.
    TraceRouteTpiuVanta_t(DeviceBase_t* device, const std::string& cpuName, const VantaRouteTexts_t& texts);

    // The target of the role for the component; throws std::runtime_error
    // with the device's text when there is none.
    TargetBase_t* LookUp(const std::string& componentName, RouteCell cell);
    // The same as the class, else throws wrongClass.
    template <typename Cell>
    Cell* LookUpAs(const std::string& componentName, RouteCell cell, const std::string& wrongClass)
    {
        std::string error;
        return RequireTarget<Cell>(cells_.GetRouteCell(componentName, cell, error), error, wrongClass);
    }
    // The cells the layer keeps, as LookUpAs; the TPIU becomes the sink, the
    // pin manager the pin-manager slot.
    void LookUpReplicator(const std::string& componentName, const std::string& wrongClass);
    void LookUpTpiu(const std::string& componentName, const std::string& wrongClass);
    void LookUpFunnel(const std::string& componentName, const std::string& wrongClass);
    void LookUpPinManager(const std::string& componentName, const std::string& wrongClass);
    void LookUpExportClock(const std::string& componentName, const std::string& wrongClass);
    // A pin manager the route found itself.
    void TakePinManager(TargetBase_t* target, PinManager_t* face);

    // An ATB id from the TPIU's pool; false with the TPIU's text.
    bool TakeAtid(uint32_t& atid, std::string& error);
    // Logs "Releasing ATID %d" and gives the id back to the TPIU's pool.
    void ReleaseAtid(uint32_t atid, const char* operation);

    // Configures the flush-in trigger from the source's trigger face to the
    // TPIU's and marks the TPIU cross-trigger connected. The manager's text
    // (also that of a missing manager) is left in error; the trigger group
    // the manager assigned is kept even then, for DeconfigureFlushTrigger.
    // Routes without a flush trigger never call it.
    void ConfigureFlushTrigger(XTrigger_t* source, std::string& error);
    // Deconfigures a configured trigger; the TPIU's mark stays.
    void DeconfigureFlushTrigger();
    // Arms the configured trigger again after it fired.
    void ReapplyFlushTrigger();

    // Connects a cell; on success adds its disconnection to the undo list.
    static bool ConnectCell(TargetBase_t* cell, RouteUndoList_t& undo, std::string& error);
    // Logs "Disconnecting trace for %s" and disconnects the cell, if any.
    void DisconnectCell(TargetBase_t* cell, const char* operation);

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
    // What the pins need before they are programmed; nothing here.
    virtual void PreparePins() {}
    // Sets the port width on the TPIU and the pin manager; false with the
    // text of the one that refuses.
    virtual bool ApplyPortWidth(uint64_t width, std::string& error) = 0;

    TargetAtbRep_t* replicator = nullptr;
    TargetCsTf_t* funnel = nullptr;
    TargetTpiu_t* tpiu = nullptr;
    PinManager_t* pins = nullptr;
    TargetBase_t* exportClock = nullptr;

private:
    RouteCellLookup_t& cells_;
    ExportClock_t* clock_ = nullptr;
    // Read by the port's stop on the plug-in's threads too.
    std::atomic<int32_t> flushTrigger_{kXTriggerUnset};
    // Written by the transmitter operations, which run without the route
    // mutex on the plug-in's threads.
    std::atomic<uint64_t> outputWidth_{0};
    std::atomic<bool> testMode_{false};
};

}  // namespace SocCommon
}  // namespace EvxTrace
