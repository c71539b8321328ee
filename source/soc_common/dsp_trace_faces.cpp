/*
 * Answers the trace questions asked of a DSP core: its decoder, its receivers and the texts of its
 * attributes. An attribute is answered in two steps: FindAttribute picks the row for a name, and
 * AttributeText turns that row into text from the category store, the ATID or the row's own
 * number.
 */
#include "dsp_trace_faces.h"

#include <cstdint>
#include <string>

#include "platform_log.h"
#include "receiver_names.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// The data format of a DSP core's trace for the session's decoder path.
constexpr std::int32_t kDspDataFormat = 4;

}  // namespace

// The receiver list is the same for every DSP core: the on-chip buffer first, then the external
// receiver.
DspTraceFaces_t::DspTraceFaces_t(const std::string& name, const char* moduleKind, const DspCoreKind_t& core,
                                 const char* decoderName)
    : name_(name),
      kind_(moduleKind),
      core_(core),
      decoderName_(decoderName),
      receiverKinds_{Trace::kEtbReceiverName, Trace::kVantaTraceReceiverName}
{
}

bool DspTraceFaces_t::GetDecoderInfo(std::int32_t& decoderType, std::string& decoderName)
{
    decoderType = kDspDataFormat;
    decoderName = decoderName_;
    return true;
}

// Accepts every attribute, logs its name and stores nothing; value and error text are ignored.
bool DspTraceFaces_t::SetTraceAttribute(const std::string& name, const std::string&, std::string&)
{
    const std::string function = FunctionName("SetTraceAttribute");
    PLATFORM_LOG_ENTRY(function.c_str());
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Set the attribute %s.", name.c_str());
    return true;
}

// Exact, case-sensitive search; the first of equal names wins. The result points into the caller's
// table, and null means the name is unknown.
const DspAttributeRow_t* DspTraceFaces_t::FindAttribute(const DspAttributeRow_t* rows, std::size_t count,
                                                        const std::string& name)
{
    for (std::size_t index = 0; index < count; ++index) {
        if (name == rows[index].name) {
            return &rows[index];
        }
    }
    return nullptr;
}

std::string DspTraceFaces_t::AttributeText(const DspAttributeRow_t& row, const EventCategoryStore_t& categories) const
{
    switch (row.value) {
    case DspAttributeValue::kTraceMode:
        return std::to_string(categories.TraceMode());
    case DspAttributeValue::kEncodingMode:
        return std::to_string(categories.EncodingMode());
    case DspAttributeValue::kCategoryCount:
        return std::to_string(static_cast<std::uint32_t>(categories.CategoryCount()));
    case DspAttributeValue::kEventBit: {
        const auto found = categories.EventCategories().find(static_cast<std::int32_t>(row.argument));
        // An event bit that no job has named gives an empty text. Using find keeps the lookup from
        // adding an entry.
        return found != categories.EventCategories().end() ? found->second : std::string();
    }
    case DspAttributeValue::kAtid:
        return std::to_string(atid_);
    case DspAttributeValue::kFixed:
        // A fixed attribute leaves the switch and is answered with the row's argument as a decimal
        // number.
        break;
    }
    return std::to_string(row.argument);
}

}  // namespace SocCommon
}  // namespace EvxTrace
