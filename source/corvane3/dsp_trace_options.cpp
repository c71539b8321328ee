// The trace options of both DSP core targets as properties and, for the DSP
// core, as the route's settings; and the trace attributes both answer.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "platform_log.h"
#include "property_tree_helpers.h"
#include "q5_trace_options.h"
#include "target_q5.h"
#include "target_q9.h"
#include "uConfig.h"
#include "uString.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

using ReferenceCounting::Held;
using TargetOperations::IProperty;

#define Q5_FUNCTION(operation) "EvxTrace::Corvane3::TargetQ5_t::" operation
#define Q9_FUNCTION(operation) "EvxTrace::Corvane3::TargetQ9_t::" operation

// The DSP core's option rows; each is a boolean property whose description
// is its name.
struct Q5OptionRow_t {
    std::int32_t id;
    const char* name;
    const char* path;
    bool needsStall;  // offered only while the CPU is stalled
};

constexpr Q5OptionRow_t kQ5OptionRows[] = {
    {kTraceProgramFlow, "Trace program flow", "Advanced Options/Global Data Stream/", false},
    {kTraceTiming, "Trace timing", "Advanced Options/Global Data Stream/", false},
    {kTraceMemoryReads, "Trace memory reads", "Advanced Options/Global Data Stream/", false},
    {kTraceMemoryWrites, "Trace memory writes", "Advanced Options/Global Data Stream/", false},
    {kTraceRealtimeInterrupts, "Trace realtime interrupts", "Advanced Options/Halt Collection Options/", false},
    {kTraceEmulationHalts, "Trace time of emulation halts", "Advanced Options/Halt Collection Options/", false},
    {kStallCpu, "Stall CPU to prevent data loss", "Advanced Options/Minimize Data Loss/", false},
    {kStallInDbgmCode, "Stall during DBGM protected code", "Advanced Options/Minimize Data Loss/", true},
    {kStallInHpiCode, "Stall during HPI protected code", "Advanced Options/Minimize Data Loss/", true},
    {kSmallFrameSize, "Use small frame size", "Advanced Options/Data Export/", false},
};

// The settings of the route's file, in the order they are stored.
constexpr const char* kSettingsSection = "CHANNEL-SETUP";

struct Q5SettingKey_t {
    const char* key;
    std::int32_t option;
};

constexpr Q5SettingKey_t kQ5SettingKeys[] = {
    {"DSP_STALLCPU", kStallCpu},
    {"DSP_DBGMSTALLS", kStallInDbgmCode},
    {"DSP_HPISTALLS", kStallInHpiCode},
    {"DSP_ENABLEPC", kTraceProgramFlow},
    {"DSP_ENABLEREAD", kTraceMemoryReads},
    {"DSP_ENABLETIME", kTraceTiming},
    {"DSP_ENABLEWRITE", kTraceMemoryWrites},
    {"DSP_TRACERTI", kTraceRealtimeInterrupts},
    {"DSP_TRACEEMUHALTS", kTraceEmulationHalts},
};
// Older files hold one key for both stall exceptions.
constexpr const char* kLegacyStallsKey = "DSP_DBGMHPISTALLS";
constexpr const char* kFrameSizeKey = "DSP_EXPORTFRAMESIZE";
constexpr const char* kSmallFrame = "Low";
constexpr const char* kLargeFrame = "High";

bool IsStallException(std::int32_t option)
{
    return option == kStallInDbgmCode || option == kStallInHpiCode;
}

bool ReadSetting(const QX_KEL::uConfig& settings, const char* key)
{
    return QX_KEL::uString::ToBool(settings.GetVariable(key, kSettingsSection).value.c_str());
}

// What a trace attribute answers.
enum class AttributeValue {
    kTraceMode,
    kEncodingMode,
    kCategoryCount,
    kEventBit,  // the name of the row's event category, "" when none
    kAtid,
    kProtocol,
    kSyncFrequency,
    kZero,  // values the DSP core keeps and nothing sets
};

struct TraceAttributeRow_t {
    const char* name;
    AttributeValue value;
    std::int32_t kind;
    std::int32_t category;
};

// The decoder's data format, which the protocol attribute repeats.
constexpr std::int32_t kDspProtocol = 4;
// The vector-DSP core's fixed answer; its transmitter's own period does not
// change it.
constexpr std::uint32_t kSyncFrequency = 1024;

constexpr TraceAttributeRow_t kQ5Attributes[] = {
    {"Trace Mode", AttributeValue::kTraceMode, kAttributeNumber, 0},
    {"Encoding Mode", AttributeValue::kEncodingMode, kAttributeNumber, 0},
    {"Number of XEG", AttributeValue::kCategoryCount, kAttributeNumber, 0},
    {"Memory Mode", AttributeValue::kZero, kAttributeNumber, 0},
    {"CEMU Status", AttributeValue::kZero, kAttributeNumber, 0},
    {"CycleModeDelta", AttributeValue::kZero, kAttributeYesNo, 0},
    {"Event Bit0", AttributeValue::kEventBit, kAttributeName, 0},
    {"Event Bit1", AttributeValue::kEventBit, kAttributeName, 1},
    {"Event Bit2", AttributeValue::kEventBit, kAttributeName, 2},
    {"Event Bit3", AttributeValue::kEventBit, kAttributeName, 3},
    {"ATBID", AttributeValue::kAtid, kAttributeNumber, 0},
    {"Protocol", AttributeValue::kProtocol, kAttributeNumber, 0},
};

constexpr TraceAttributeRow_t kQ9Attributes[] = {
    {"ATBID", AttributeValue::kAtid, kAttributeNumber, 0},
    {"Protocol", AttributeValue::kProtocol, kAttributeNumber, 0},
    {"Trace Mode", AttributeValue::kTraceMode, kAttributeNumber, 0},
    {"Encoding Mode", AttributeValue::kEncodingMode, kAttributeNumber, 0},
    {"Sync Frequency", AttributeValue::kSyncFrequency, kAttributeNumber, 0},
    {"Number of XEG", AttributeValue::kCategoryCount, kAttributeNumber, 0},
    {"Event Bit0", AttributeValue::kEventBit, kAttributeName, 0},
    {"Event Bit1", AttributeValue::kEventBit, kAttributeName, 1},
    {"Event Bit2", AttributeValue::kEventBit, kAttributeName, 2},
    {"Event Bit3", AttributeValue::kEventBit, kAttributeName, 3},
};

template <std::size_t Rows>
const TraceAttributeRow_t* FindAttribute(const TraceAttributeRow_t (&rows)[Rows], const std::string& name)
{
    for (const TraceAttributeRow_t& row : rows) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

std::string AttributeText(const TraceAttributeRow_t& row, const EventCategoryStore_t& categories, std::uint32_t atid)
{
    switch (row.value) {
    case AttributeValue::kTraceMode:
        return std::to_string(categories.TraceMode());
    case AttributeValue::kEncodingMode:
        return std::to_string(categories.EncodingMode());
    case AttributeValue::kCategoryCount:
        return std::to_string(categories.CategoryCount());
    case AttributeValue::kEventBit: {
        const auto found = categories.EventCategories().find(row.category);
        return found != categories.EventCategories().end() ? found->second : std::string();
    }
    case AttributeValue::kAtid:
        return std::to_string(atid);
    case AttributeValue::kProtocol:
        return std::to_string(kDspProtocol);
    case AttributeValue::kSyncFrequency:
        return std::to_string(kSyncFrequency);
    case AttributeValue::kZero:
        break;
    }
    return "0";
}

constexpr const char* kUnknownAttribute = "Unknown attribute";

}  // namespace

// ---------------------------------------------------------------------------
// The DSP core

void TargetQ5_t::DefaultTraceOptions()
{
    PLATFORM_LOG_ENTRY(Q5_FUNCTION("DefaultTraceOptions"));
    for (const Q5OptionRow_t& row : kQ5OptionRows) {
        traceOptions_[Q5OptionByte(row.id)] = row.id <= kTraceMemoryWrites ? 1 : 0;
    }
}

void TargetQ5_t::AddTraceProperties(IProperty* root)
{
    PLATFORM_LOG_ENTRY(Q5_FUNCTION("AddTraceProperties"));
    for (const Q5OptionRow_t& row : kQ5OptionRows) {
        if (row.needsStall && traceOptions_[Q5OptionByte(kStallCpu)] == 0) {
            continue;
        }
        IProperty* property = AddPropertyPath(root, row.path, row.name, row.name, kBooleanKind);
        if (property != nullptr) {
            UpdateTraceProperty(row.id, property);
        }
    }
}

void TargetQ5_t::UpdateTraceProperty(std::int32_t id, IProperty* property)
{
    static constexpr const char* kFunction = Q5_FUNCTION("UpdateTraceProperty");
    PLATFORM_LOG_ENTRY(kFunction);
    const char* name = property->GetName();
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s: Setting property \"%s\" from trace option", ClassName(),
                 name != nullptr ? name : "");
    if (id >= kTraceProgramFlow && id <= kSmallFrameSize) {
        SetBooleanValue(property, traceOptions_[Q5OptionByte(id)] != 0);
    }
}

void TargetQ5_t::RefreshTraceProperties(IProperty* tree)
{
    PLATFORM_LOG_ENTRY(Q5_FUNCTION("RefreshTraceProperties"));
    if (tree == nullptr) {
        return;
    }
    const std::vector<Held<IProperty>> children = SubPropertiesOf(*tree);
    if (!children.empty()) {
        const std::vector<IProperty*> properties = PointersOf(children);
        UpdateTraceOptions(properties.data(), properties.size());
    }
}

void TargetQ5_t::UpdateTraceOptions(IProperty* const* properties, std::size_t count)
{
    PLATFORM_LOG_ENTRY(Q5_FUNCTION("UpdateTraceOptions"));
    for (std::size_t index = 0; index < count; ++index) {
        IProperty* property = properties[index];
        if (property == nullptr) {
            continue;
        }
        const char* name = property->GetName();
        const std::string propertyName = name != nullptr ? name : "";
        for (const Q5OptionRow_t& row : kQ5OptionRows) {
            if (propertyName == row.name) {
                UpdateTraceOption(row.name, row.id, property);
            }
        }
        const std::vector<Held<IProperty>> children = SubPropertiesOf(*property);
        if (!children.empty()) {
            const std::vector<IProperty*> below = PointersOf(children);
            UpdateTraceOptions(below.data(), below.size());
        }
    }
}

void TargetQ5_t::UpdateTraceOption(const char* name, std::int32_t id, IProperty* property)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Q5_FUNCTION("UpdateTraceOption"), "%s : Setting receiver option \"%s\"",
                 ClassName(), name);
    const bool value = GetBooleanProperty(property, name);
    if (id >= kTraceProgramFlow && id <= kSmallFrameSize) {
        traceOptions_[Q5OptionByte(id)] = value ? 1 : 0;
    }
}

void TargetQ5_t::SetTraceConfiguration(QX_KEL::uConfig& settings)
{
    static constexpr const char* kFunction = Q5_FUNCTION("SetTraceConfiguration");
    PLATFORM_LOG_ENTRY(kFunction);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Loading trace settings for %s", Name().c_str());
    const auto setOption = [this](std::int32_t option, bool value) {
        traceOptions_[Q5OptionByte(option)] = value ? 1 : 0;
    };
    try {
        for (const Q5SettingKey_t& setting : kQ5SettingKeys) {
            if (!IsStallException(setting.option)) {
                setOption(setting.option, ReadSetting(settings, setting.key));
            }
        }
        setOption(kStallInDbgmCode, false);
        setOption(kStallInHpiCode, false);
        try {
            for (const Q5SettingKey_t& setting : kQ5SettingKeys) {
                if (IsStallException(setting.option)) {
                    setOption(setting.option, ReadSetting(settings, setting.key));
                }
            }
        } catch (const QX_KEL::uConfig::name_error&) {
            const bool stalls = ReadSetting(settings, kLegacyStallsKey);
            setOption(kStallInDbgmCode, stalls);
            setOption(kStallInHpiCode, stalls);
        }
        setOption(kSmallFrameSize, settings.GetVariable(kFrameSizeKey, kSettingsSection).value == kSmallFrame);
        return;
    } catch (const std::exception& failure) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction,
                     "%s : failed to load trace settings for %s, overwriting file with defaults : %s", ClassName(),
                     Name().c_str(), failure.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction,
                     "%s : failed to load trace settings for %s, overwriting file with defaults", ClassName(),
                     Name().c_str());
    }
    DefaultTraceOptions();
    GetTraceConfiguration(settings);
}

void TargetQ5_t::GetTraceConfiguration(QX_KEL::uConfig& settings)
{
    static constexpr const char* kFunction = Q5_FUNCTION("GetTraceConfiguration");
    PLATFORM_LOG_ENTRY(kFunction);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s : storing global settings", ClassName());
    try {
        for (const Q5SettingKey_t& setting : kQ5SettingKeys) {
            settings.SetVariable(setting.key, traceOptions_[Q5OptionByte(setting.option)] != 0 ? "true" : "false",
                                 kSettingsSection);
        }
        settings.SetVariable(kFrameSizeKey, traceOptions_[Q5OptionByte(kSmallFrameSize)] != 0 ? kSmallFrame : kLargeFrame,
                             kSettingsSection);
    } catch (const std::exception& failure) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s : error storing channel settings : %s", ClassName(),
                     failure.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s : error storing channel settings", ClassName());
    }
}

bool TargetQ5_t::GetTraceAttribute(const std::string& name, std::string& value, std::int32_t& valueType,
                                   std::string& error)
{
    static constexpr const char* kFunction = Q5_FUNCTION("GetTraceAttribute");
    PLATFORM_LOG_ENTRY(kFunction);
    const TraceAttributeRow_t* row = FindAttribute(kQ5Attributes, name);
    if (row == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Q5X Target: Unknown attribute %s", name.c_str());
        error = kUnknownAttribute;
        return false;
    }
    value = AttributeText(*row, EventCategories(), atid_);
    valueType = row->kind;
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Q5X Target:Attribute %s = %s", name.c_str(), value.c_str());
    return true;
}

// ---------------------------------------------------------------------------
// The vector-DSP core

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
    const TraceAttributeRow_t* row = FindAttribute(kQ9Attributes, name);
    if (row == nullptr) {
        error = kUnknownAttribute;
        return false;
    }
    value = AttributeText(*row, EventCategories(), atid_);
    valueType = row->kind;
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
