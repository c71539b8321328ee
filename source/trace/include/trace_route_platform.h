// A trace route: the path that trace of one CPU (or other trace source) takes
// to one receiver. A device creates each route on first use, owns it and
// deletes it through its virtual destructor; the device's trace operations
// and the trace operations of the host reach the route through this
// interface.
//
// Implemented by the trace routes subsystem (source/trace, on the route base
// EvxTrace::TraceRouteBase_t); declared here so that devices and the session
// can drive routes. Every operation that drives the route holds the route's
// own lock (the name, status and module queries take none), and the route
// counts its connections. Errors come back as false with the reason in
// the error text; nothing is thrown.
//
// The members are declared in slot order; the session library calls them
// across the library boundary, so never reorder, insert or remove one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "trace_status.h"

namespace TargetOperations {
class IProperty;
}

namespace EvxTrace {

class TraceModule_t;

class QX_EXPORT TraceRoutePlatform_t {
public:
    // Kinds of the modules on a route's path (GetModules).
    enum ModuleKind : int32_t {
        ModuleSource = 1,
        ModuleSink = 2,
        ModuleAuxiliary = 3,
        // The route's further modules, any number.
        ModuleOther = 4,
        ModulePinManager = 5,
    };

    // The route's own settings file, "TraceCntrl-<cpu>-<receiver>.xml" in the
    // user's trace settings folder. Takes no lock, so that any thread may ask.
    virtual std::string GetSettingsFileName() = 0;
    // Copies the current status record; always true.
    virtual bool GetStatus(TraceStatus_t& status) = 0;
    // When connected already, counts one more connection and succeeds.
    // Otherwise connects the receiver and the on-chip path, counts the first
    // connection and starts the route's status thread.
    virtual bool Connect(std::string& error) = 0;
    // Drops one connection; the last one stops the status thread, stops
    // recording and disconnects the receiver. Nothing without connections.
    virtual void Disconnect() = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsRecording() = 0;
    // The local name of the CPU the route was made for.
    virtual std::string GetSourceName() = 0;
    // One calibration step while the status asks for one; true at once
    // otherwise.
    virtual bool Calibrate(std::string& error) = 0;
    // Starts recording ("Route is not connected" when not connected); the
    // flag asks the route to reset its buffer first.
    virtual bool Enable(bool resetBuffer, std::string& error) = 0;
    virtual bool Disable(std::string& error) = 0;
    virtual bool Reset(bool option, std::string& error) = 0;
    // The name of the receiver the route was made for.
    virtual std::string GetReceiverType() = 0;
    // Loads the route's settings from the named settings file.
    virtual bool SetConfiguration(const std::string& configuration, std::string& error) = 0;
    // Value types: 0 a boolean "0" or "1", 2 a decimal integer, 6 a decimal
    // real number.
    virtual bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                   std::string& error) = 0;
    virtual bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) = 0;
    // The number of 64-bit trace samples ready to read.
    virtual uint64_t DataAvailable() = 0;
    virtual bool ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                          std::string& error) = 0;
    virtual bool GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                         std::string& error) = 0;
    // Builds the receiver's option properties under the host's "Receiver"
    // property the first time, afterwards takes their values back into the
    // route's settings.
    virtual bool UpdateReceiverProperties(TargetOperations::IProperty* receiverProperty) = 0;
    // Replaces the list with the trace modules of that kind on the route's
    // path (ModuleKind); empty for a kind the route has none of.
    virtual void GetModules(int32_t kind, std::vector<TraceModule_t*>& modules) = 0;
    // Disconnects, ends the status thread and tells the device
    // (OnTraceRouteDestroyed).
    virtual ~TraceRoutePlatform_t() = default;
    // A run-state change of a CPU of the device; routes of other CPUs ignore
    // it.
    virtual void OnTargetStateChange(const std::string& cpuLocalName, int32_t state) = 0;
};

}  // namespace EvxTrace
