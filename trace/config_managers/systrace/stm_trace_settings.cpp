#include "stm_trace_settings.h"

#include "device_config_manager.h"
#include "setting_value_text.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// How a key's value is held and how its value text is read.
enum class KeyKind {
    Number,        // 32-bit, integer text
    Clock,         // 32-bit, number text
    Flag,          // set from a number not 0; text: set unless exactly "0"
    NumericFlag,   // "Needs_Preprocess": text is an integer text
    LowByteFlag,   // "STM_LumenToolsLib_Import": set from the number's low byte
};

struct SettingKey {
    const char* key;
    KeyKind kind;
    std::int32_t StmTraceSettings::*number;
    bool StmTraceSettings::*flag;
    int selector;  // index into mreqInfoSel, or -1
};

constexpr SettingKey NumberKey(const char* key, std::int32_t StmTraceSettings::*number)
{
    return {key, KeyKind::Number, number, nullptr, -1};
}
constexpr SettingKey SelectorKey(const char* key, int index)
{
    return {key, KeyKind::Number, nullptr, nullptr, index};
}
constexpr SettingKey FlagKey(const char* key, bool StmTraceSettings::*flag, KeyKind kind = KeyKind::Flag)
{
    return {key, kind, nullptr, flag, -1};
}

// In the order of the written key section.
const SettingKey kSettingKeys[] = {
    NumberKey("Instruction_Compress", &StmTraceSettings::instructionCompress),
    NumberKey("Data_Compress", &StmTraceSettings::dataCompress),
    SelectorKey("MReqInfo_Sel_0", 0),
    SelectorKey("MReqInfo_Sel_1", 1),
    SelectorKey("MReqInfo_Sel_2", 2),
    SelectorKey("MReqInfo_Sel_3", 3),
    SelectorKey("MReqInfo_Sel_4", 4),
    SelectorKey("MReqInfo_Sel_5", 5),
    SelectorKey("MReqInfo_Sel_6", 6),
    SelectorKey("MReqInfo_Sel_7", 7),
    NumberKey("OCPWP_Probe_ID", &StmTraceSettings::ocpwpProbeId),
    FlagKey("STM_data_flip", &StmTraceSettings::dataFlip),
    FlagKey("HEAD_Present_0", &StmTraceSettings::headPresent0),
    NumberKey("HEAD_Pointer_0", &StmTraceSettings::headPointer0),
    FlagKey("HEAD_Present_1", &StmTraceSettings::headPresent1),
    NumberKey("HEAD_Pointer_1", &StmTraceSettings::headPointer1),
    FlagKey("STM_Buffer_Wrapped", &StmTraceSettings::bufferWrapped),
    FlagKey("ZEL_Protocol", &StmTraceSettings::zelProtocol),
    {"STM_RIVO_fprocess_clock_hz", KeyKind::Clock, &StmTraceSettings::traceClockHz, nullptr, -1},
    {"STM_RIVO_target_clock_hz", KeyKind::Clock, &StmTraceSettings::targetClockHz, nullptr, -1},
    NumberKey("STM_RIVO_target_pins", &StmTraceSettings::targetPins),
    FlagKey("Needs_Preprocess", &StmTraceSettings::needsPreprocess, KeyKind::NumericFlag),
    NumberKey("STM_STP_Version", &StmTraceSettings::stpVersion),
    NumberKey("STM_ATB_Id", &StmTraceSettings::atbId),
    FlagKey("STM_LumenToolsLib_Import", &StmTraceSettings::lumenToolsLibImport, KeyKind::LowByteFlag),
    NumberKey("TALLYSET_EVEVT_GROUP_NUM", &StmTraceSettings::tallysetEventGroupNum),
};

const SettingKey* FindKey(const std::string& key)
{
    for (const SettingKey& row : kSettingKeys) {
        if (key == row.key) {
            return &row;
        }
    }
    return nullptr;
}

std::int32_t& NumberOf(StmTraceSettings& settings, const SettingKey& row)
{
    return row.selector >= 0 ? settings.mreqInfoSel[row.selector] : settings.*row.number;
}

std::int32_t NumberOf(const StmTraceSettings& settings, const SettingKey& row)
{
    return row.selector >= 0 ? settings.mreqInfoSel[row.selector] : settings.*row.number;
}

}  // namespace

bool GetSetting(const StmTraceSettings& settings, const std::string& key, TracePropertyValue& value)
{
    if (key == kCycleModeDeltaKey) {
        value.kind = TracePropertyValue::kFlag;
        value.number = 1;
        return true;
    }
    const SettingKey* row = FindKey(key);
    if (row == nullptr) {
        return false;
    }
    if (row->flag != nullptr) {
        value.kind = TracePropertyValue::kFlag;
        value.number = settings.*row->flag ? 1 : 0;
    } else {
        value.kind = TracePropertyValue::kNumber;
        value.number = static_cast<std::uint32_t>(NumberOf(settings, *row));
    }
    return true;
}

bool SetSetting(StmTraceSettings& settings, const std::string& key, const TracePropertyValue& value)
{
    const SettingKey* row = FindKey(key);
    if (row == nullptr) {
        return false;
    }
    switch (row->kind) {
    case KeyKind::Number:
    case KeyKind::Clock:
        NumberOf(settings, *row) = static_cast<std::int32_t>(value.number);
        break;
    case KeyKind::Flag:
    case KeyKind::NumericFlag:
        settings.*row->flag = value.number != 0;
        break;
    case KeyKind::LowByteFlag:
        settings.*row->flag = (value.number & 0xFFu) != 0;
        break;
    }
    return true;
}

bool ApplyValueText(StmTraceSettings& settings, const std::string& key, const std::string& text)
{
    const SettingKey* row = FindKey(key);
    if (row == nullptr) {
        return false;
    }
    switch (row->kind) {
    case KeyKind::Number:
        NumberOf(settings, *row) = IntegerText(text);
        break;
    case KeyKind::Clock:
        NumberOf(settings, *row) = NumberText(text);
        break;
    case KeyKind::Flag:
    case KeyKind::LowByteFlag:
        settings.*row->flag = text != "0";
        break;
    case KeyKind::NumericFlag:
        settings.*row->flag = IntegerText(text) != 0;
        break;
    }
    return true;
}

std::string FormatKeyLines(const StmTraceSettings& settings)
{
    std::string lines;
    for (const SettingKey& row : kSettingKeys) {
        const std::int32_t number = row.flag != nullptr ? (settings.*row.flag ? 1 : 0) : NumberOf(settings, row);
        lines += row.key;
        lines += " = ";
        lines += std::to_string(number);
        lines += '\n';
    }
    return lines;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
