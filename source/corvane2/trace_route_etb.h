// What the routes of the second-generation SoC into an on-chip trace buffer
// ("ETB") share beyond the route base: the CPU target, whose trace they
// record, and the buffer target, the sink, with their settings file,
// properties and attributes (the sink's first), the decoder information,
// and the steps that need nothing of the path. TbrEtbRoute_t adds what the
// routes into a trace buffer router share.
//
// A route's constructor finds its targets and sets the path (SetPath) once;
// a route with a missing target is never made, so the steps need not check
// for one.
#pragma once

#include <cstdint>
#include <string>

#include "soc_tbr_capture.h"
#include "trace_faces.h"
#include "trace_route_base.h"

namespace EvxTrace {
namespace SocCommon {
class RouteUndoList_t;
}  // namespace SocCommon

namespace Corvane2 {

class Corvane2Device_t;
class TargetTbr_t;

class TraceRouteEtb_t : public TraceRouteBase_t {
protected:
    // Throws std::runtime_error "NULL device" without a device. dataFormat
    // is the data-source kind of the decoder path.
    TraceRouteEtb_t(Corvane2Device_t* device, const std::string& cpuName, int32_t dataFormat);

    // The CPU target as the base's source and the buffer as its sink.
    template <typename Cpu, typename Buffer>
    void SetPath(Cpu& cpu, Buffer& buffer)
    {
        source = &cpu;
        sink = &buffer;
        cpuTrace_ = &cpu;
        cpuConfig_ = &cpu;
        sinkConfig_ = &buffer;
    }

    // The CPU target's, then the sink's.
    bool _CreateTraceProperties(TargetOperations::IProperty* property) override;
    bool _RefreshTraceProperties(TargetOperations::IProperty* property) override;
    bool _SetConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _SaveConfiguration(const std::string& settingsPath, std::string& error) override;
    // Nothing to calibrate; nothing to prepare unless the route says so.
    bool _Calibrate(TraceStatus_t& record, std::string& error) override;
    bool _Initialize(std::string& error) override;
    // The sink's, the CPU target's, then the route's own (RouteAttribute);
    // else "Unknown attribute".
    bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                            std::string& error) override;
    // The sink's, then the CPU target's; else "Unknown or read only
    // attribute".
    bool _SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    // The route's data format, the CPU target's trace kind and decoder.
    bool _GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                  std::string& error) override;

    // An attribute of the route's own; none unless the route has one.
    virtual bool RouteAttribute(const std::string& name, std::string& value);

    Corvane2Device_t& soc_;
    TraceSource_t* cpuTrace_ = nullptr;

private:
    const int32_t dataFormat_;
    TraceConfig_t* cpuConfig_ = nullptr;
    TraceConfig_t* sinkConfig_ = nullptr;
};

// What a route into a trace buffer router says of itself.
struct TbrEtbRow_t {
    // The route's end of capture; its first field is the stop step's log
    // function.
    SocCommon::TbrStopTexts_t stopTexts;
    // The enable step's log function, and the error statuses of a router
    // that does not start and of a source whose trace does not.
    const char* enableFunction;
    const char* startCaptureFailure;
    const char* sourceEnableFailure;
    // The text of the recording record.
    const char* recordingText;
};

// A route into a trace buffer router: the ATB id the router gives the
// source, the router's capture and the source's trace started and stopped,
// the router's end of capture (its part of the stop sequence; the poll,
// which stops a full buffer through the route's _Disable; the words of the
// last stop), its samples and its rewind.
class TbrEtbRoute_t : public TraceRouteEtb_t {
protected:
    TbrEtbRoute_t(Corvane2Device_t* device, const std::string& cpuName, const TbrEtbRow_t& row);

    template <typename Cpu>
    void SetPath(Cpu& cpu, TargetTbr_t& tbr)
    {
        TraceRouteEtb_t::SetPath(cpu, tbr);
        tbr_ = &tbr;
    }

    // The router's capture, then the source's trace; a source that does not
    // start stops the router again.
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    // The source's trace off, then the router's end of capture, also when
    // the source refuses.
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    // Only rewinds the router's buffer.
    bool _Reset(TraceStatus_t& record, bool option, std::string& error) override;
    bool _ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                   std::string& error) override;
    void _CheckRecordingStatus(TraceStatus_t& record) override;
    uint64_t _DataAvailable() override;

    // The first step of _Connect: an ATB id from the router into the
    // source, given back by the undo list or by ReleaseAtid.
    bool TakeAtid(SocCommon::RouteUndoList_t& undo, std::string& error);
    void ReleaseAtid();

    TargetTbr_t* tbr_ = nullptr;

private:
    const TbrEtbRow_t& row_;
    SocCommon::TbrCaptureControl_t capture_;
    uint32_t atid_ = 0;
};

}  // namespace Corvane2
}  // namespace EvxTrace
