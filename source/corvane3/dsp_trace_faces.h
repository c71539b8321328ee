// The trace faces of a DSP core target: its trace source, configuration and
// module. What both kinds answer alike is here: the module is named after
// the component, with the kind's text and version "1.0"; the trace is data
// format 4 for the kind's decoder library; the core offers the receivers
// "ETB" and "Vanta Trace", writes into the system trace macrocell and keeps
// the trace source id that its trace connection takes at open. Each kind
// answers the rest: its options and attributes (dsp_trace_options.cpp) and
// its connection (dsp_trace_connection.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace_faces.h"

namespace EvxTrace {
namespace Corvane3 {

// The value kinds of a trace attribute's answer.
inline constexpr std::int32_t kAttributeYesNo = 0;
inline constexpr std::int32_t kAttributeNumber = 2;
inline constexpr std::int32_t kAttributeName = 5;

class DspTraceFaces_t : public TraceSource_t, public TraceConfig_t, public TraceModule_t {
public:
    // className is the target class's name ("TargetQ5_t"), which names its
    // log records; decoderName the base name of the decoder library.
    DspTraceFaces_t(const std::string& name, const char* kind, const char* className, const char* decoderName);

    bool GetDecoderInfo(std::int32_t& decoderType, std::string& decoderName) override;
    std::vector<std::string> AvailableReceivers() override { return receiverKinds_; }
    // Applies at the next open of the trace connection.
    void SetAtid(std::uint32_t atbId) override { atid_ = atbId; }
    std::uint32_t GetAtid() override { return atid_; }
    bool IsStmMaster() override { return true; }

    // Logs the name and changes nothing.
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;

    std::string GetName() override { return name_; }
    std::string GetTypeName() override { return kind_; }
    std::string GetVersion() override { return "1.0"; }

protected:
    // "EvxTrace::Corvane3::<class>::<operation>", the name of a log record.
    std::string FunctionName(const char* operation) const;
    const char* ClassName() const { return className_; }

    std::uint32_t atid_ = 0;

private:
    const std::string name_;
    const char* const kind_;
    const char* const className_;
    const char* const decoderName_;
    const std::vector<std::string> receiverKinds_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
