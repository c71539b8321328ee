// The trace faces of a DSP core target: its trace source, configuration and
// module. What both kinds answer alike is here: the module is named after
// the component, with the kind's text and version "1.0"; the trace is data
// format 4 for the kind's decoder library; the core offers the receivers
// "ETB" and "Vanta Trace", writes into the system trace macrocell and keeps
// the trace source id that its trace connection takes at open; and the
// trace attributes are answered from a table of rows. Each kind answers the
// rest: its options, its attribute table and its connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp_core_target.h"
#include "dsp_job_settings.h"
#include "trace_faces.h"

namespace EvxTrace {
namespace SocCommon {

// The value kinds of a trace attribute's answer.
inline constexpr std::int32_t kAttributeYesNo = 0;
inline constexpr std::int32_t kAttributeNumber = 2;
inline constexpr std::int32_t kAttributeName = 5;

// What a trace attribute answers: the event-trace jobs' summary (trace
// mode, encoding mode, number of event categories), the name of an event
// bit's category ("" when none), the trace source id, or a fixed number.
enum class DspAttributeValue { kTraceMode, kEncodingMode, kCategoryCount, kEventBit, kAtid, kFixed };

struct DspAttributeRow_t {
    const char* name;
    DspAttributeValue value;
    std::int32_t kind;
    // The event bit of kEventBit, the number of kFixed.
    std::uint32_t argument;
};

class DspTraceFaces_t : public TraceSource_t, public TraceConfig_t, public TraceModule_t {
public:
    // moduleKind is the module's type text ("Q5"); the target kind names
    // the log records; decoderName is the base name of the decoder library.
    DspTraceFaces_t(const std::string& name, const char* moduleKind, const DspCoreKind_t& core,
                    const char* decoderName);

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
    // "EvxTrace::<platform>::<class>::<operation>", the name of a log record.
    std::string FunctionName(const char* operation) const { return core_.FunctionName(operation); }
    const char* ClassName() const { return core_.className; }

    // The first of the rows whose name equals the attribute's, exactly; null
    // when none does.
    static const DspAttributeRow_t* FindAttribute(const DspAttributeRow_t* rows, std::size_t count,
                                                  const std::string& name);
    // The row's value as text, in decimal: the modes signed, the other
    // numbers unsigned.
    std::string AttributeText(const DspAttributeRow_t& row, const EventCategoryStore_t& categories) const;

    std::uint32_t atid_ = 0;

private:
    const std::string name_;
    const char* const kind_;
    const DspCoreKind_t& core_;
    const char* const decoderName_;
    const std::vector<std::string> receiverKinds_;
};

}  // namespace SocCommon

// The third-generation platform's code names them as before.
namespace Corvane3 {
using SocCommon::DspAttributeRow_t;
using SocCommon::DspAttributeValue;
using SocCommon::DspTraceFaces_t;
using SocCommon::kAttributeName;
using SocCommon::kAttributeNumber;
using SocCommon::kAttributeYesNo;
}  // namespace Corvane3

}  // namespace EvxTrace
