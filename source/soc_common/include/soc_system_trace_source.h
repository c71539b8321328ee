// What the targets of the SoCs' system-trace sources share (the trace
// aggregators and the STM-500 of the third generation, the MIPI STM of the
// second): each is a counted cell target over its driver, a trace source of
// the system-trace decoder with its own ATB id, a trace configuration with
// no settings of its own, a trace module and its own job manager, whose
// errors are never reported through the job callback. The job manager loads
// the component's event-triggering property database.
//
// A source class states how it connects and what it is called in its row,
// and fills in its enable and disable, its attributes, its event-trace job
// and its CPU information.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EvxPropertyKit.h"
#include "job_base.h"
#include "platform_log.h"
#include "soc_target_cell.h"
#include "trace_faces.h"

namespace EvxTrace {
namespace SocCommon {

// The value types of trace attributes.
constexpr int32_t kFlagAttributeType = 0;
constexpr int32_t kNumberAttributeType = 2;
constexpr int32_t kTextAttributeType = 5;
constexpr int32_t kFrequencyAttributeType = 6;

struct SystemTraceSourceRow_t {
    // "EvxTrace::<platform>::<class>".
    const char* className;
    CellKind_t kind;
    // What its trace-module face calls it ("STM", "TRACEAGGR").
    const char* moduleKind;
};

template <typename State, auto Open, auto Close>
class SystemTraceSourceTarget_t : public TargetCell_t<State, Open, Close>,
                                  public TraceSource_t,
                                  public TraceConfig_t,
                                  public CellModule_t,
                                  public JobBase_t {
public:
    bool IsModifiableRegardlessOfExecution() override { return true; }
    int32_t LoadEvxDatabase() override { return CreatePropertyDBByName(propertyDatabase_.c_str(), 0); }
    JobBase_t* GetEvxJobManager() override { return this; }
    bool SupportsDebug() override { return true; }
    bool SupportsTrace() override { return true; }
    TraceSource_t* GetTraceSource() override { return this; }
    TraceModule_t* GetTraceModule() override { return this; }
    TraceConfig_t* GetTraceConfig() override { return this; }

    bool GetDecoderInfo(int32_t& decoderType, std::string& decoderName) override
    {
        decoderType = 1;
        decoderName = "SysStreamDecoder";
        return true;
    }
    std::vector<std::string> AvailableReceivers() override { return {"ETB", "Vanta Trace"}; }
    // Only stored: the hardware takes it at the next enable.
    void SetAtid(uint32_t atbId) override { atid_ = atbId; }
    uint32_t GetAtid() override { return atid_; }
    bool IsStmMaster() override { return false; }

    void RefreshTraceProperties(IProperty*) override {}
    void AddTraceProperties(IProperty*) override {}
    void SetTraceConfiguration(QX_KEL::uConfig&) override {}
    void GetTraceConfiguration(QX_KEL::uConfig&) override {}
    // Changes nothing.
    bool SetTraceAttribute(const std::string& name, const std::string&, std::string&) override
    {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("SetTraceAttribute").c_str(), "Set the attribute %s.",
                     name.c_str());
        return true;
    }

protected:
    // Throws the device's std::runtime_error for a component the SoC lacks.
    SystemTraceSourceTarget_t(SocDevice_t* device, const std::string& name, const SystemTraceSourceRow_t& row,
                              std::string propertyDatabase)
        : TargetCell_t<State, Open, Close>(device, name, row.kind),
          CellModule_t(name, row.moduleKind),
          JobBase_t(name.c_str()),
          row_(row),
          propertyDatabase_(std::move(propertyDatabase))
    {
    }

    bool _ProcessError(int32_t, const char*, JobErrorCallback*) override { return true; }

    // The name of the class's operation in the log records.
    std::string Function(const char* operation) const { return ClassFunction(row_.className, operation); }

    // Set by a successful enable, cleared by a successful disable.
    bool traceEnabled_ = false;

private:
    const SystemTraceSourceRow_t& row_;
    const std::string propertyDatabase_;
    uint32_t atid_ = 0;
};

}  // namespace SocCommon
}  // namespace EvxTrace
