// The vector-DSP core's trace options, edited as properties through its
// transmitter's option store, and the trace attributes it answers.
#include <cstdint>
#include <iterator>
#include <string>

#include "platform_log.h"
#include "target_q9.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

using TargetOperations::IProperty;

#define Q9_FUNCTION(operation) "EvxTrace::Corvane3::TargetQ9_t::" operation

constexpr DspAttributeRow_t kAttributes[] = {
    {"ATBID", DspAttributeValue::kAtid, kAttributeNumber, 0},
    // The decoder's data format.
    {"Protocol", DspAttributeValue::kFixed, kAttributeNumber, 4},
    {"Trace Mode", DspAttributeValue::kTraceMode, kAttributeNumber, 0},
    {"Encoding Mode", DspAttributeValue::kEncodingMode, kAttributeNumber, 0},
    // A fixed answer; the transmitter's own period does not change it.
    {"Sync Frequency", DspAttributeValue::kFixed, kAttributeNumber, 1024},
    {"Number of XEG", DspAttributeValue::kCategoryCount, kAttributeNumber, 0},
    {"Event Bit0", DspAttributeValue::kEventBit, kAttributeName, 0},
    {"Event Bit1", DspAttributeValue::kEventBit, kAttributeName, 1},
    {"Event Bit2", DspAttributeValue::kEventBit, kAttributeName, 2},
    {"Event Bit3", DspAttributeValue::kEventBit, kAttributeName, 3},
};

}  // namespace

void TargetQ9_t::RefreshTraceProperties(IProperty* tree)
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("RefreshTraceProperties"));
    traceConfig_.RefreshProperties(tree);
}

void TargetQ9_t::AddTraceProperties(IProperty* root)
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("AddTraceProperties"));
    traceConfig_.InitializeProperties(root);
}

void TargetQ9_t::SetTraceConfiguration(QX_KEL::uConfig&)
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("SetTraceConfiguration"));
}

void TargetQ9_t::GetTraceConfiguration(QX_KEL::uConfig&)
{
    static constexpr const char* kFunction = Q9_FUNCTION("GetTraceConfiguration");
    PLATFORM_LOG_ENTRY(kFunction);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s : storing global settings", ClassName());
}

bool TargetQ9_t::GetTraceAttribute(const std::string& name, std::string& value, std::int32_t& valueType,
                                   std::string& error)
{
    static constexpr const char* kFunction = Q9_FUNCTION("GetTraceAttribute");
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "ETB Channel Driver: Get the attribute %s.", name.c_str());
    const DspAttributeRow_t* row = FindAttribute(kAttributes, std::size(kAttributes), name);
    if (row == nullptr) {
        error = "Unknown attribute";
        return false;
    }
    value = AttributeText(*row, EventCategories());
    valueType = row->kind;
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
