// The routes to the external receiver through the TPIU: cells, ATB id,
// flush trigger and the route steps they share. The transmitter operations
// are in soc_trace_route_tpiu_port.cpp.
#include "soc_trace_route_tpiu_vanta.h"

#include <stdexcept>

#include "device_base.h"
#include "pin_manager.h"
#include "platform_log.h"
#include "soc_export_clock.h"
#include "soc_route_status_records.h"
#include "soc_route_undo_list.h"
#include "soc_target_atbrep.h"
#include "soc_target_cstf.h"
#include "soc_target_tpiu.h"
#include "trace_faces.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// Finds the cell lookup face of the device. A null device and a device without that face both end
// in the exception, because dynamic_cast gives null for either, so cells_ can be a plain
// reference.
RouteCellLookup_t& CellLookupOf(DeviceBase_t* device)
{
    auto* lookup = dynamic_cast<RouteCellLookup_t*>(device);
    if (lookup == nullptr) {
        throw std::runtime_error("NULL device");
    }
    return *lookup;
}

}  // namespace

// Throws when the device offers no cell lookup, so a constructed route can use cells_ without a
// check.
TraceRouteTpiuVanta_t::TraceRouteTpiuVanta_t(DeviceBase_t* device, const std::string& cpuName,
                                             const VantaRouteTexts_t& texts)
    : VantaChannelRoute_t(device, cpuName, texts), cells_(CellLookupOf(device))
{
}

// ---------------------------------------------------------------------------
// Cells

TargetBase_t* TraceRouteTpiuVanta_t::LookUp(const std::string& componentName, RouteCell cell)
{
    // A missing cell ends in an exception that carries the lookup's own text; the caller never
    // gets a null pointer.
    std::string error;
    TargetBase_t* target = cells_.GetRouteCell(componentName, cell, error);
    if (target == nullptr) {
        throw std::runtime_error(error);
    }
    return target;
}

void TraceRouteTpiuVanta_t::LookUpReplicator(const std::string& componentName, const std::string& wrongClass)
{
    replicator = LookUpAs<TargetAtbRep_t>(componentName, RouteCell::Replicator, wrongClass);
}

void TraceRouteTpiuVanta_t::LookUpTpiu(const std::string& componentName, const std::string& wrongClass)
{
    tpiu = LookUpAs<TargetTpiu_t>(componentName, RouteCell::Tpiu, wrongClass);
    // The TPIU is also the sink of these routes, so both pointers must be set together.
    sink = tpiu;
}

void TraceRouteTpiuVanta_t::LookUpFunnel(const std::string& componentName, const std::string& wrongClass)
{
    funnel = LookUpAs<TargetCsTf_t>(componentName, RouteCell::Funnel, wrongClass);
}

void TraceRouteTpiuVanta_t::LookUpPinManager(const std::string& componentName, const std::string& wrongClass)
{
    // The lookup yields the PinManager_t face, and the cast finds the TargetBase_t side of the
    // same object. The pin operations go through the face, while the name comes from the target.
    auto* face = LookUpAs<PinManager_t>(componentName, RouteCell::PinManager, wrongClass);
    TakePinManager(dynamic_cast<TargetBase_t*>(face), face);
}

// Sets both pointers to the pin manager in one place so that they stay a pair. The transmitter
// operations test pins for null and do without pin handling then.
void TraceRouteTpiuVanta_t::TakePinManager(TargetBase_t* target, PinManager_t* face)
{
    pins = face;
    pinManager = target;
}

void TraceRouteTpiuVanta_t::LookUpExportClock(const std::string& componentName, const std::string& wrongClass)
{
    // As with the pin manager, two pointers are kept to one cell: clock_ for the clock steps and
    // exportClock for its target side.
    clock_ = LookUpAs<ExportClock_t>(componentName, RouteCell::ExportClock, wrongClass);
    exportClock = dynamic_cast<TargetBase_t*>(clock_);
}

// The pin manager is left out on purpose of this test: a route without one still works, whereas
// the transmitter operations that call this use the TPIU or the clock without a further check.
bool TraceRouteTpiuVanta_t::CellsComplete() const
{
    return replicator != nullptr && funnel != nullptr && tpiu != nullptr && clock_ != nullptr;
}

bool TraceRouteTpiuVanta_t::ConnectCell(TargetBase_t* cell, RouteUndoList_t& undo, std::string& error)
{
    // Connecting goes through the undo list and not straight to the cell, so that the list knows
    // which cells were connected if a later step fails.
    return undo.Connect(*cell, error);
}

void TraceRouteTpiuVanta_t::DisconnectCell(TargetBase_t* cell, const char* operation)
{
    // Null is accepted, so a caller can pass cells that were not looked up.
    if (cell == nullptr) {
        return;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function(operation).c_str(), "Disconnecting trace for %s",
                 cell->Name().c_str());
    cell->DisconnectTrace();
}

// ---------------------------------------------------------------------------
// ATB id and flush trigger

bool TraceRouteTpiuVanta_t::TakeAtid(uint32_t& atid, std::string& error)
{
    // The TPIU hands out the ATB ids, so it must have been looked up before this is called, and an
    // id must go back to the same TPIU through ReleaseAtid.
    return tpiu->AllocateAtid(atid, error);
}

void TraceRouteTpiuVanta_t::ReleaseAtid(uint32_t atid, const char* operation)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function(operation).c_str(), "Releasing ATID %d", static_cast<int>(atid));
    tpiu->ReleaseAtid(atid);
}

void TraceRouteTpiuVanta_t::ConfigureFlushTrigger(XTrigger_t* source, std::string& error)
{
    XTriggerManager_t* manager = device->GetXTriggerManager(error);
    if (manager != nullptr) {
        // Starts as unset so that, if no group is assigned, flushTrigger_ also stays unset and
        // DeconfigureFlushTrigger has nothing to undo.
        int32_t group = kXTriggerUnset;
        manager->ConfigureTrigger({source, tpiu}, kFlushTriggerKind, group, error);
        flushTrigger_.store(group);
    }
    tpiu->SetCrossTriggerConnected(true);
}

void TraceRouteTpiuVanta_t::DeconfigureFlushTrigger()
{
    // Taking the group and clearing it in one exchange means that a second or concurrent call sees
    // unset and returns, so a group is given back once.
    const int32_t group = flushTrigger_.exchange(kXTriggerUnset);
    if (group == kXTriggerUnset) {
        return;
    }
    std::string error;
    if (XTriggerManager_t* manager = device->GetXTriggerManager(error)) {
        manager->DeconfigureTrigger(group, error);
    }
    // One test covers both a missing manager and a failed removal, since both report through the
    // same text. The group is already forgotten by now and is not tried again.
    if (!error.empty()) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("DeconfigureFlushTrigger").c_str(), "%s", error.c_str());
    }
}

void TraceRouteTpiuVanta_t::ReapplyFlushTrigger()
{
    std::string error;
    XTriggerManager_t* manager = device->GetXTriggerManager(error);
    // Uses the group stored by ConfigureFlushTrigger. A failure is only logged, as the function
    // has no result for the caller.
    if (manager == nullptr || !manager->ReapplyTrigger(tpiu, flushTrigger_.load())) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("ReapplyFlushTrigger").c_str(),
                     "The flush trigger of %s could not be armed again", cpuName.c_str());
    }
}

// ---------------------------------------------------------------------------
// The steps every route of the family shares

bool TraceRouteTpiuVanta_t::_Reset(TraceStatus_t&, bool, std::string&)
{
    LogStep("_Reset", "Reset called but it does nothing");
    return true;
}

bool TraceRouteTpiuVanta_t::_SaveConfiguration(const std::string&, std::string&)
{
    LogStep("_SaveConfiguration", "Set configuration called but it does nothing");
    return true;
}

bool TraceRouteTpiuVanta_t::_Calibrate(TraceStatus_t& record, std::string&)
{
    // A null calibrateText means that this route logs nothing here; the calibration runs either
    // way.
    if (Texts().calibrateText != nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_Calibrate").c_str(), "%s", Texts().calibrateText);
    }
    return CalibrateRoute(record);
}

bool TraceRouteTpiuVanta_t::_Initialize(std::string&)
{
    LogStep("_Initialize", "Initialize called but it does nothing");
    return true;
}

bool TraceRouteTpiuVanta_t::_GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat,
                                                     std::string& decoderName, std::string&)
{
    // Without a source, or with one that has no trace source, the call returns false and leaves
    // the outputs untouched.
    TraceSource_t* traceSource = source != nullptr ? source->GetTraceSource() : nullptr;
    if (traceSource == nullptr) {
        return false;
    }
    // Set before the decoder is asked, so dataFormat is 2 even when GetDecoderInfo then returns
    // false.
    dataFormat = 2;
    return traceSource->GetDecoderInfo(dataType, decoderName);
}

}  // namespace SocCommon
}  // namespace EvxTrace
