/*
 * Connects one Cortex-A15 core's trace, through the cluster funnel, the TPIU-side funnel, the
 * replicator and the TPIU, to an external receiver channel. The constructor looks up each cell
 * once, and the later methods work on those stored pointers. _Connect claims an ATB id, connects
 * the cells and then the channel; _Disconnect takes the same chain down from the receiver end back
 * to the core. Capture goes through the channel, while the transmitter operations act on the core,
 * the TPIU and the pin manager, and can be called from the receiver plug-in's own thread.
 */
#include "trace_route_arm_vanta.h"

#include "cell_targets.h"
#include "corvane2_device.h"
#include "pin_manager.h"
#include "platform_log.h"
#include "soc_route_undo_list.h"
#include "target_cortexa15.h"
#include "trace_receiver_vanta.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

using SocCommon::ConstructRoute;
using SocCommon::RequireTarget;
using SocCommon::RouteUndoList_t;

// Handed to the base class at construction. _Enable reads its no-channel text back through
// Texts(), while _Disable uses the separate constant below.
const SocCommon::VantaRouteTexts_t kArmRoute = {
    "EvxTrace::Corvane2::TraceRouteArmVanta_t",
    "Internal error: no channel exists",
    "Invalid state.  No channel exists",
    true,
    "Calibrate called but it does nothing",
    true,
};
// What _Disable says without a channel.
constexpr const char* kNoChannelToDisable = "Invalid state.  No channel exists";
// The trailing space matters, as each use appends the rest of the sentence: for a core X the
// constructor builds "Internal Error: target object returned for X was not an a15".
constexpr const char* kWrongClassPrefix = "Internal Error: target object returned ";

// The debug resource manager's functions of the TPIU's pins and of the pin
// the Cortex-A15 route claims before programming the pins.
constexpr uint32_t kTpiuClockFunction = 4;
constexpr uint32_t kTpiuDataFunction = 5;
constexpr uint32_t kArmControlPin = 3;
constexpr uint32_t kArmControlFunction = 6;
// The receiver's pin usage of the TPIU clock.
constexpr uint32_t kClockPinUsage = 18;
// The TPIU-side funnel's inputs.
constexpr uint32_t kTpiuFunnelPorts = 8;

}  // namespace

TraceRouteArmVanta_t* TraceRouteArmVanta_t::Construct(Corvane2Device_t* device, const std::string& cpuName,
                                                      std::string& error)
{
    return ConstructRoute<TraceRouteArmVanta_t>(device, cpuName, error);
}

// The order of the look-ups matters in one place: the TPIU-side funnel is found by the TPIU's
// name, so LookUpTpiu has to come before LookUpFunnel. The cluster funnel is a different cell,
// found by the CPU's name.
TraceRouteArmVanta_t::TraceRouteArmVanta_t(Corvane2Device_t* device, const std::string& cpuName)
    : SocCommon::TraceRouteTpiuVanta_t(device, cpuName, kArmRoute)
{
    std::string error;
    TargetBase_t* core = device->GetTarget(cpuName, error);
    a15 = RequireTarget<TargetCortexA15_t>(core, error,
                                           kWrongClassPrefix + ("for " + cpuName) + " was not an a15");
    source = a15;
    clusterFunnel = LookUpAs<SocCommon::TargetCsTf_t>(cpuName, SocCommon::RouteCell::Funnel,
                                                      std::string(kWrongClassPrefix) + "was not a trace funnel");
    LookUpReplicator(cpuName, std::string(kWrongClassPrefix) + "was not a trace replicator");
    LookUpTpiu(cpuName, std::string(kWrongClassPrefix) + "was not a TPIU");
    LookUpFunnel(tpiu->Name(), std::string(kWrongClassPrefix) + "was not a trace funnel");
    LookUpPinManager(cpuName, std::string(kWrongClassPrefix) + "was not a pin manager");
    LookUpExportClock(cpuName, std::string(kWrongClassPrefix) + "was not an export clock");
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("TraceRouteArmVanta_t").c_str(), "Created trace route %p (%s to TPIU)",
                 static_cast<void*>(this), cpuName.c_str());
}

TraceRouteArmVanta_t::~TraceRouteArmVanta_t()
{
    // Has to be called from this destructor: once its body has ended, virtual calls made by the
    // base destructor no longer reach this class's overrides.
    EndRoute();
}

// ---------------------------------------------------------------------------
// Connection

bool TraceRouteArmVanta_t::_Connect(TraceStatus_t& record, std::string& error)
{
    std::string channelError;
    Trace::VantaChannel_t* channel = GetChannel(channelError);
    if (channel == nullptr) {
        return FailStep(channelError, error);
    }

    // A connection that fails part way undoes what it did, last first, and
    // gives the ATB id back.
    RouteUndoList_t undo;
    uint32_t atid = 0;
    if (!TakeAtid(atid, error)) {
        return false;
    }
    // Added first and so undone last, after every connected cell has been undone. The id is
    // captured by value because the undo may run while the method is returning.
    undo.Add([this, atid] { ReleaseAtid(atid, "_Connect"); });
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_Connect").c_str(), "Setting %s ATID to %d", cpuName.c_str(),
                 static_cast<int>(atid));
    a15->SetAtid(atid);

    // Runs from the trace source towards the pins, and _Disconnect goes through the cells in
    // reverse. The casts give the list a single element type, without which the loop could not
    // deduce it. A cell added here needs its counterpart in _Disconnect.
    for (TargetBase_t* cell : {static_cast<TargetBase_t*>(a15), static_cast<TargetBase_t*>(clusterFunnel),
                               static_cast<TargetBase_t*>(funnel), static_cast<TargetBase_t*>(replicator),
                               static_cast<TargetBase_t*>(tpiu), exportClock, pinManager}) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_Connect").c_str(), "Connecting trace for %s",
                     cell->Name().c_str());
        if (!ConnectCell(cell, undo, error)) {
            return false;
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_Connect").c_str(), "Connecting vanta receiver channel");
    if (!channel->Connect(error)) {
        return false;
    }
    // Must follow the last step that can fail: a return before this point undoes the cells and the
    // id, and after it the connection stands. The port enabling below does not affect the result.
    undo.Keep();

    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_Connect").c_str(), "Enabling port %d on %s", 0,
                 clusterFunnel->Name().c_str());
    // The core's trace enters the cluster funnel at port 0, whichever CPU the route serves; on the
    // TPIU-side funnel ports 0 to 7 are all opened.
    clusterFunnel->EnablePort(0);
    for (uint32_t port = 0; port < kTpiuFunnelPorts; ++port) {
        funnel->EnablePort(port);
    }
    _CheckRecordingStatus(record);
    return true;
}

void TraceRouteArmVanta_t::_Disconnect(TraceStatus_t& record)
{
    // Read before any cell is disconnected, so that the id released further down is the one the
    // core held while connected.
    const uint32_t atid = a15->GetAtid();
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_Disconnect").c_str(), "Disconnecting vanta receiver channel");
    if (Trace::VantaChannel_t* channel = Channel()) {
        // The channel's error text is dropped, and the cells are disconnected whatever the channel
        // answers.
        std::string error;
        channel->Disconnect(error);
    }
    _CheckRecordingStatus(record);
    DisconnectCell(pinManager, "_Disconnect");
    DisconnectCell(exportClock, "_Disconnect");
    ReleaseAtid(atid, "_Disconnect");
    DisconnectCell(tpiu, "_Disconnect");
    DisconnectCell(replicator, "_Disconnect");
    DisconnectCell(funnel, "_Disconnect");
    DisconnectCell(clusterFunnel, "_Disconnect");
    DisconnectCell(a15, "_Disconnect");
    // Set last, so that the record reports the disconnection whatever the status check above put
    // in these two fields.
    record.code = TraceStatusCode::Disconnected;
    record.text = "Trace disconnected";
}

// ---------------------------------------------------------------------------
// Capture

bool TraceRouteArmVanta_t::_Enable(TraceStatus_t& record, bool resetBuffer, std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_Enable").c_str(), "Enabling Vanta Trace Receiver");
    Trace::VantaChannel_t* channel = Channel();
    if (channel == nullptr) {
        return FailStep(Texts().noChannelText, error);
    }
    return EnableChannel(*channel, record, resetBuffer, SocCommon::ReceiverPreparation::StartedAndDone, error);
}

bool TraceRouteArmVanta_t::_Disable(TraceStatus_t& record, std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_Disable").c_str(), "Disabling Vanta Trace Receiver");
    Trace::VantaChannel_t* channel = Channel();
    if (channel == nullptr) {
        return FailStep(kNoChannelToDisable, error);
    }
    return DisableChannel(*channel, record, error);
}

// ---------------------------------------------------------------------------
// Settings, properties and attributes: the core's first

bool TraceRouteArmVanta_t::_SetConfiguration(const std::string& settingsPath, std::string& error)
{
    return ConfigureSourceAndChannel(a15, settingsPath, error);
}

// Creating and refreshing make the same two calls, core first and then channel, and differ just in
// the last argument: false here, true in _RefreshTraceProperties. A property source added to one
// belongs in the other too.
bool TraceRouteArmVanta_t::_CreateTraceProperties(TargetOperations::IProperty* property)
{
    AddConfigProperties(a15, property, false);
    AddChannelProperties(property, false);
    return true;
}

bool TraceRouteArmVanta_t::_RefreshTraceProperties(TargetOperations::IProperty* property)
{
    AddConfigProperties(a15, property, true);
    AddChannelProperties(property, true);
    return true;
}

bool TraceRouteArmVanta_t::_GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                              std::string& error)
{
    return AskCoreAttribute(a15, name, value, valueType, error);
}

bool TraceRouteArmVanta_t::_SetTraceAttribute(const std::string& name, const std::string& value, std::string& error)
{
    return TellCoreAttribute(a15, name, value, error);
}

// ---------------------------------------------------------------------------
// Transmitter operations

int32_t TraceRouteArmVanta_t::StopTraceSource(std::string&)
{
    // Nothing is stopped here and the error is left untouched; the core's trace is stopped in
    // DisablePort.
    return 1;
}

bool TraceRouteArmVanta_t::DisablePort(std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("DisablePort").c_str(), "Disabling trace for %s",
                 a15->Name().c_str());
    std::string coreError;
    // Both steps run even if the first fails, so a core that does not stop still has the formatter
    // disabled. If both fail, the core's text replaces the formatter's; if just the formatter
    // fails, its own text stays.
    const bool coreStopped = a15->DisableTrace(coreError);
    const bool formatterStopped = tpiu->DisableFormatter(error);
    if (!coreStopped) {
        error = coreError;
    }
    return coreStopped && formatterStopped;
}

bool TraceRouteArmVanta_t::EnablePort(std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("EnablePort").c_str(), "Enabling Trace on %s", a15->Name().c_str());
    return a15->EnableTrace(error);
}

uint32_t TraceRouteArmVanta_t::GetNumberOfClockSteps()
{
    return 0;
}

void TraceRouteArmVanta_t::PreparePins()
{
    // The method has no result to return, so a refusal of this pin is not reported and the pin
    // programming goes on.
    std::string ignored;
    pins->AllocatePin(kArmControlPin, kArmControlFunction, 0, ignored);
}

bool TraceRouteArmVanta_t::AllocatePin(uint32_t pin, uint32_t usage, uint32_t dataIndex, std::string& error)
{
    // Usage 18 selects the clock function 4; any other usage, such as 19, is taken as trace data
    // and selects function 5.
    const bool clock = usage == kClockPinUsage;
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("AllocatePin").c_str(), "Allocating pin %d for %s",
                 static_cast<int>(pin), clock ? "TPIU clock" : "TPIU trace data");
    if (pins != nullptr &&
        !pins->AllocatePin(pin, clock ? kTpiuClockFunction : kTpiuDataFunction, dataIndex, error)) {
        return false;
    }
    // Reached after the pin manager's refusal has been ruled out, so ReleasePins does not give
    // back a pin that was refused.
    allocatedPins_.Add(pin);
    return true;
}

bool TraceRouteArmVanta_t::ReleasePins(std::string&)
{
    for (uint32_t pin : allocatedPins_.TakeAll()) {
        pins->ReleasePin(pin);
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("ReleasePins").c_str(), "Releasing pin %d ",
                     static_cast<int>(pin));
    }
    return true;
}

std::vector<int32_t> TraceRouteArmVanta_t::GetClockAndDataPins()
{
    return PinOrder(*pins, kTpiuDataFunction);
}

// A width the TPIU refuses puts the pin manager back on the pin-out of the
// width kept, so that the pins the receiver is given match the port.
bool TraceRouteArmVanta_t::ApplyPortWidth(uint64_t width, std::string& error)
{
    // Read before anything changes, as it is the width to go back to. Going from 4 to 12, the pin
    // manager reserves 12 data pins first; if the TPIU then refuses 12, the pin manager is set
    // back to 4. If the pin manager itself refuses, the TPIU has not been touched.
    uint64_t kept = 0;
    std::string unused;
    GetPortWidth(kept, unused);
    if (!pins->ReserveFunction(kTpiuDataFunction, static_cast<uint32_t>(width), error)) {
        return false;
    }
    if (!tpiu->SetPortSize(static_cast<uint32_t>(width), error)) {
        // Writes its text to the unused string, so that the caller still gets the TPIU's reason
        // for the refusal.
        pins->ReserveFunction(kTpiuDataFunction, static_cast<uint32_t>(kept), unused);
        return false;
    }
    return true;
}

}  // namespace Corvane2
}  // namespace EvxTrace
