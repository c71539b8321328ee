#include "dsp_trace_settings.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "device_config_manager.h"
#include "setting_value_text.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

enum class SettingKind { Number, EventBit, ZelProtocol };

struct SettingKey {
    const char* key;
    SettingKind kind;
    // The number's member, or the event bit's index.
    std::int32_t DspTraceSettings::*number;
    int eventBit;
};

// In the order of the stored forms.
const SettingKey kSettingKeys[] = {
    {"Trace Mode", SettingKind::Number, &DspTraceSettings::traceMode, 0},
    {"Encoding Mode", SettingKind::Number, &DspTraceSettings::encodingMode, 0},
    {"Sync Frequency", SettingKind::Number, &DspTraceSettings::syncFrequency, 0},
    {"Number of XEG", SettingKind::Number, &DspTraceSettings::xegCount, 0},
    {"Memory Mode", SettingKind::Number, &DspTraceSettings::memoryMode, 0},
    {"CEMU Status", SettingKind::Number, &DspTraceSettings::cemuStatus, 0},
    {"Event Bit0", SettingKind::EventBit, nullptr, 0},
    {"Event Bit1", SettingKind::EventBit, nullptr, 1},
    {"Event Bit2", SettingKind::EventBit, nullptr, 2},
    {"Event Bit3", SettingKind::EventBit, nullptr, 3},
    {"ZEL_Protocol", SettingKind::ZelProtocol, nullptr, 0},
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

// The value as the stored forms write it: numbers and the Zel protocol in
// decimal, names as they are.
std::string ValueText(const DspTraceSettings& settings, const SettingKey& row)
{
    switch (row.kind) {
    case SettingKind::Number:
        return std::to_string(settings.*row.number);
    case SettingKind::EventBit:
        return settings.eventBits[row.eventBit];
    case SettingKind::ZelProtocol:
        return settings.zelProtocol ? "1" : "0";
    }
    return std::string();
}

// Sets the key's setting from a value text; the two stored forms read the Zel
// protocol differently, so the caller tells it.
void ApplyValueText(DspTraceSettings& settings, const SettingKey& row, const std::string& value, bool zelProtocol)
{
    switch (row.kind) {
    case SettingKind::Number:
        settings.*row.number = IntegerText(value);
        break;
    case SettingKind::EventBit:
        settings.eventBits[row.eventBit] = value;
        break;
    case SettingKind::ZelProtocol:
        settings.zelProtocol = zelProtocol;
        break;
    }
}

std::string FormatLines(const DspTraceSettings& settings, const char* separator)
{
    std::string text;
    for (const SettingKey& row : kSettingKeys) {
        text += std::string(row.key) + separator + ValueText(settings, row) + "\n";
    }
    return text;
}

std::string& TrimRight(std::string& text, const char* characters)
{
    text.erase(text.find_last_not_of(characters) + 1);
    return text;
}

std::string& TrimLeft(std::string& text, const char* characters)
{
    text.erase(0, std::min(text.find_first_not_of(characters), text.size()));
    return text;
}

}  // namespace

bool GetSetting(const DspTraceSettings& settings, const std::string& key, TracePropertyValue& value)
{
    value.kind = TracePropertyValue::kNumber;
    if (key == kCycleModeDeltaKey) {
        value.kind = TracePropertyValue::kFlag;
        value.number = settings.cycleModeDelta ? 1 : 0;
        return true;
    }
    const SettingKey* row = FindKey(key);
    if (row == nullptr) {
        return false;
    }
    switch (row->kind) {
    case SettingKind::Number:
        value.number = static_cast<std::uint32_t>(settings.*row->number);
        break;
    case SettingKind::EventBit:
        value.kind = TracePropertyValue::kText;
        value.text = settings.eventBits[row->eventBit];
        break;
    case SettingKind::ZelProtocol:
        value.kind = TracePropertyValue::kFlag;
        value.number = settings.zelProtocol ? 1 : 0;
        break;
    }
    return true;
}

bool SetSetting(DspTraceSettings& settings, const std::string& key, const TracePropertyValue& value)
{
    const SettingKey* row = FindKey(key);
    if (row == nullptr) {
        return false;
    }
    switch (row->kind) {
    case SettingKind::Number:
        settings.*row->number = static_cast<std::int32_t>(value.number);
        break;
    case SettingKind::EventBit:
        settings.eventBits[row->eventBit] = value.text;
        break;
    case SettingKind::ZelProtocol:
        settings.zelProtocol = (value.number & 0xFF) != 0;
        break;
    }
    return true;
}

std::string FormatSettingsFile(const DspTraceSettings& settings)
{
    return FormatLines(settings, " = ");
}

bool ReadSettingsFile(const std::string& content, DspTraceSettings& settings, std::string& unknownKey)
{
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        TrimRight(line, "\r");
        const std::string::size_type equals = line.find('=');
        std::string key = line.substr(0, equals);
        std::string value = equals != std::string::npos ? line.substr(equals + 1) : std::string();
        TrimRight(key, "= ");
        TrimLeft(value, "= ");
        if (key.empty()) {
            continue;
        }
        const SettingKey* row = FindKey(key);
        if (row == nullptr) {
            unknownKey = key;
            return false;
        }
        ApplyValueText(settings, *row, value, IntegerText(value) != 0);
    }
    return true;
}

std::string FormatSectionText(const DspTraceSettings& settings)
{
    return FormatLines(settings, "=");
}

void ReadSectionText(const std::string& text, DspTraceSettings& settings)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::string::size_type equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string value;
        for (const char character : line.substr(equals + 1)) {
            if (character != '\r' && character != '\t') {
                value += character;
            }
        }
        const SettingKey* row = FindKey(line.substr(0, equals));
        if (row == nullptr) {
            continue;
        }
        // Only a "0" is false here.
        ApplyValueText(settings, *row, value, value != "0");
    }
}

void ReadSectionVersion1(const unsigned char* data, std::size_t size, DspTraceSettings& settings)
{
    settings.zelProtocol = false;
    std::int32_t* const numbers[] = {&settings.traceMode, &settings.xegCount, &settings.encodingMode,
                                     &settings.memoryMode, &settings.cemuStatus};
    std::size_t position = 0;
    for (std::int32_t* number : numbers) {
        if (size - position < 4) {
            return;
        }
        std::uint32_t value = 0;
        for (int byte = 0; byte < 4; ++byte) {
            value |= static_cast<std::uint32_t>(data[position + byte]) << (8 * byte);
        }
        *number = static_cast<std::int32_t>(value);
        position += 4;
    }
    for (std::string& name : settings.eventBits) {
        if (position == size) {
            return;
        }
        const auto* start = reinterpret_cast<const char*>(data + position);
        const void* end = std::memchr(start, 0, size - position);
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - start)
                                                  : size - position;
        name.assign(start, length);
        position = std::min(size, position + length + 1);
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
