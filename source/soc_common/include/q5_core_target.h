// The target of one DSP core (Q5), as both SoC generations have it: its job
// manager over the core's event-triggering driver (Q5_EVX_*), reached
// through one access bundle on the core's page; a trace source,
// configuration and module with its option store, over the core's trace
// unit (at 0x01BC0000 on the core's page) and its ADTF; and a member of the
// cross-trigger infrastructure on a trace driver handle of its own.
//
// Each generation's TargetQ5_t derives from it: it reads the core's access
// from its own detail record and names its generation in a Q5CoreKind_t row
// (log names, property database, error base, the port width it starts
// with, whether a connection that could not open answers true), and adds
// the transmitter operations its routes call by its names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp_core_target.h"
#include "dsp_evx_calls.h"
#include "dsp_trace_driver_handle.h"
#include "dsp_trace_faces.h"
#include "q5_trace_options.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace SocCommon {

// The DSP core's traits of the shared frame.
struct Q5Build {
    using Calls = Q5EvxCalls;
    using Settings = Q5JobSettings_t;
    using JobStatus = Q5EvxJobStatus;
    static constexpr bool kModifiable = false;
};

// What tells the DSP core target of one SoC generation from the other's.
struct Q5CoreKind_t {
    // Log names, property database and error base of the target class.
    DspCoreKind_t core;
    // The trace port's width until a route sets another.
    std::uint8_t portWidth;
    // Whether ConnectTrace and XtrigInfraConnect answer true also when the
    // transmitter could not be opened; what needs it then answers "Q5 Trace
    // not connected" (or false, for the cross-trigger lines).
    bool connectAnswersTrue;
};

// Where the core's blocks are: its registers through the core itself, on a
// page; its ADTF at a base, through a component on a page.
struct Q5CoreAccess_t {
    std::uint8_t corePage;
    std::int32_t coreComponentId;
    std::uint32_t adtfBase;
    std::uint8_t adtfPage;
    std::int32_t adtfComponentId;
};

class Q5CoreTarget_t : public DspCoreTarget_t<Q5Build>, public XTriggerInfra_t, public DspTraceFaces_t {
public:
    ~Q5CoreTarget_t() override;

    TraceSource_t* GetTraceSource() override { return this; }
    TraceModule_t* GetTraceModule() override { return this; }
    TraceConfig_t* GetTraceConfig() override { return this; }
    // The core's fixed identification; the name from the adapter's
    // processor, else the component name.
    void _GetCpuInfo(CpuInfo_t& info) override;

    // Cross-trigger infrastructure (q5_xtrig_infra.cpp): the core's
    // global-breakpoint lines, group 2 with two channels.
    static constexpr std::int32_t kXtrigInfraType = 2;
    std::int32_t GetXtrigInfraType() override { return kXtrigInfraType; }
    bool XtrigInfraConnect(std::string& error) override;
    std::int32_t GetXtrigInfraNumChannels(std::string& error) override;
    bool XtrigInfraProgram(bool enable, std::int32_t channel, std::int32_t triggerIn, std::int32_t triggerOut,
                           std::string& error) override;
    bool XtrigAck(std::int32_t channel, std::int32_t triggerIndex, std::string& error) override;
    void XtrigInfraDisconnect() override;
    bool XtrigInfraReadRegisters() override { return false; }
    bool XtrigInfraIsTrigInActive(std::int32_t index, bool& active) override;
    bool XtrigInfraIsTrigOutActive(std::int32_t index, bool& active) override;
    bool XtrigInfraIsChannelInActive(std::int32_t index, bool& active) override;
    bool XtrigInfraIsChannelOutActive(std::int32_t index, bool& active) override;

    // Trace connection (q5_trace_connection.cpp).
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    bool EnableTrace(std::string& error) override;
    bool DisableTrace(std::string& error) override;
    // What the DSP core's routes call: one transmitter flush per 80 bytes of
    // the count, rounded up; the TR_SYNC value of the next enable (always
    // true); a route function mode 1 to 9 with a test pattern 0 to 3, or
    // 255 for none, for the next enable.
    bool FlushTransmitter(std::uint32_t byteCount, std::string& error);
    bool SetTraceSinkIndex(std::uint32_t value, std::string& error);
    bool SetTraceMode(std::int32_t mode, std::int32_t pattern, std::string& error);

    // Trace options and attributes (q5_trace_options.cpp).
    void RefreshTraceProperties(TargetOperations::IProperty* tree) override;
    void AddTraceProperties(TargetOperations::IProperty* root) override;
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
    bool GetTraceAttribute(const std::string& name, std::string& value, std::int32_t& valueType,
                           std::string& error) override;
    const Q5TraceOptions_t& TraceOptions() const { return traceOptions_; }

protected:
    // Throws std::runtime_error for a null device, and what the device
    // throws for an unknown component. The kind outlives the target.
    Q5CoreTarget_t(SocDevice_t* device, const std::string& name, const Q5CoreKind_t& kind,
                   const Q5CoreAccess_t& access, const Q5EvxCalls& calls);

    // The bundle on the core's page, then Q5_EVX_open with base 0.
    bool ConnectDriver(JobErrorCallback* callback) override;

    // The width of the next enable.
    void SetPortWidth(std::uint8_t width) { traceOptions_[kQ5PortWidthByte] = width; }
    // The pins handed to the transmitter at every enable; while empty, the
    // transmitter takes its built-in pin map.
    std::vector<Q5TrcPin>& TracePins() { return tracePins_; }

private:
    // Options 1 to 4 on, the rest off.
    void DefaultTraceOptions();
    void UpdateTraceProperty(std::int32_t id, TargetOperations::IProperty* property);
    void UpdateTraceOptions(TargetOperations::IProperty* const* properties, std::size_t count);
    void UpdateTraceOption(const char* name, std::int32_t id, TargetOperations::IProperty* property);
    // Builds the trace unit's bundle into the block and opens a transmitter
    // handle over it and the ADTF record.
    bool OpenTraceUnit(TraceBlock_t& unit, IpTargetAccess_t* adtf, Q5TrcState*& state, std::string& error);
    // A connection's answer: the handle's, or true where the kind says so.
    bool ConnectionAnswer(bool connected) const { return connected || q5Kind_.connectAnswersTrue; }

    const Q5CoreKind_t& q5Kind_;
    const Q5CoreAccess_t access_;
    std::unique_ptr<TargetAccess_t> evxAccess_;
    Q5TraceOptions_t traceOptions_{};
    std::vector<Q5TrcPin> tracePins_;
    // Blocks: 0 the trace unit, 1 the ADTF.
    Q5TraceHandle_t traceHandle_;
    bool traceEnabled_ = false;
    std::uint32_t syncValue_ = 0;
    // Block 0: the trace unit.
    Q5TraceHandle_t xtrigHandle_;
};

}  // namespace SocCommon
}  // namespace EvxTrace
