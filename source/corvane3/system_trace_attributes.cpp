#include "system_trace_attributes.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "bwt2.h"
#include "ringacc.h"
#include "system_trace_master_records.h"
#include "target_bwt2.h"
#include "target_ringacc.h"
#include "uString.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

// The longest decode description the decoders take.
constexpr std::size_t kDecodeInfoSize = 1024;

// The master id a prefixed attribute name asks for: the name without the
// first occurrence of the prefix, read as a C number; false when the name
// does not hold the prefix or no number follows it.
bool MasterIdOf(const std::string& name, const char* prefix, uint32_t& masterId)
{
    std::string rest = name;
    const std::size_t at = rest.find(prefix);
    if (at == std::string::npos) {
        return false;
    }
    rest.erase(at, std::char_traits<char>::length(prefix));
    const char* text = rest.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long number = std::strtoul(text, &end, 0);
    if (end == text || errno == ERANGE) {
        return false;
    }
    masterId = static_cast<uint32_t>(number & 0xFFu);
    return true;
}

// The description the driver formats, with the master's name and probe
// domain filled in; false when the driver cannot format it.
template <typename MasterInfo, typename Config>
bool DescribeMaster(const MasterInfo& master, int (*format)(const Config*, char*, std::size_t), std::string& value)
{
    char description[kDecodeInfoSize] = {};
    if (format(&master.config, description, sizeof description) != 0) {
        return false;
    }
    std::string text = description;
    QX_KEL::uString::Replace(text, "MASTERNAME", master.masterName.c_str());
    QX_KEL::uString::Replace(text, "PROBEDOMAIN", std::to_string(master.probeDomain).c_str());
    value = text;
    return true;
}

// The first master of the target class whose id is masterId, described.
template <typename Target, typename Config>
bool DescribeMasterById(const std::vector<TargetBase_t*>& masters, uint32_t masterId,
                        int (*format)(const Config*, char*, std::size_t), std::string& value)
{
    for (TargetBase_t* target : masters) {
        const auto* master = dynamic_cast<const Target*>(target);
        if (master == nullptr) {
            continue;
        }
        const auto info = master->GetMasterInfo();
        if (static_cast<uint32_t>(info.masterId) == masterId) {
            return DescribeMaster(info, format, value);
        }
    }
    return false;
}

template <typename Ids>
std::string JoinIds(const Ids& ids)
{
    std::string text;
    for (const int32_t id : ids) {
        if (!text.empty()) {
            text += ';';
        }
        text += std::to_string(id);
    }
    return text;
}

// The fixed rows of an STP source's attributes.
constexpr struct {
    const char* name;
    const char* value;
    int32_t type;
} kStpSourceAttributes[] = {
    {"STM_STP_Version",      "2", kNumberAttributeType},
    {"STP_Global_Timestamp", "1", kFlagAttributeType},
    {"Needs_Preprocess",     "1", kFlagAttributeType},
    {"STM_data_flip",        "0", kFlagAttributeType},
    {"HEAD_Present_0",       "0", kFlagAttributeType},
    {"HEAD_Present_1",       "0", kFlagAttributeType},
    {"HEAD_Pointer_0",       "0", kNumberAttributeType},
    {"HEAD_Pointer_1",       "0", kNumberAttributeType},
    {"Trace Data Frequency", "1", kFrequencyAttributeType},
    {"Protocol",             "1", kNumberAttributeType},
};

bool AnswerText(const std::string& text, std::string& value, int32_t& valueType)
{
    value = text;
    valueType = kTextAttributeType;
    return true;
}

}  // namespace

bool GetSystemTraceMasterAttribute(const SplitGrayMasterMap_t* splitGrayMasters,
                                   const DecoderMasterList_t* workaroundMasters,
                                   const std::vector<TargetBase_t*>& masters, const std::string& name,
                                   std::string& value, int32_t& valueType)
{
    uint32_t masterId = 0;
    std::string description;
    if (MasterIdOf(name, "BWT2_", masterId) &&
        DescribeMasterById<TargetBwt2_t>(masters, masterId, BWT2_format_decode_info, description)) {
        return AnswerText(description, value, valueType);
    }
    if (MasterIdOf(name, "RA_", masterId) &&
        DescribeMasterById<TargetRingAcc_t>(masters, masterId, RINGACC_format_decode_info, description)) {
        return AnswerText(description, value, valueType);
    }
    if (name == "STP_Global_Timestamp") {
        value = "1";
        valueType = kFlagAttributeType;
        return true;
    }
    if (name == "STP_Split_Gray_Timestamp" && splitGrayMasters != nullptr) {
        std::vector<int32_t> splitGrayIds;
        for (const auto& master : *splitGrayMasters) {
            if (master.second == 0) {
                splitGrayIds.push_back(master.first);
            }
        }
        return !splitGrayIds.empty() && AnswerText(JoinIds(splitGrayIds), value, valueType);
    }
    if (name == kStpWorkaroundMastersAttribute && workaroundMasters != nullptr && !workaroundMasters->empty()) {
        return AnswerText(JoinIds(*workaroundMasters), value, valueType);
    }
    return false;
}

bool GetStpSourceAttribute(const std::string& name, uint32_t atid, std::string& value, int32_t& valueType)
{
    if (name == "ATBID") {
        value = std::to_string(atid);
        valueType = kNumberAttributeType;
        return true;
    }
    for (const auto& row : kStpSourceAttributes) {
        if (name == row.name) {
            value = row.value;
            valueType = row.type;
            return true;
        }
    }
    return false;
}

}  // namespace Corvane3
}  // namespace EvxTrace
