// The DSP core's trace options as properties and as the route's settings,
// and the trace attributes it answers.
#include <cstdint>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "platform_log.h"
#include "property_tree_helpers.h"
#include "q5_core_target.h"
#include "q5_trace_options.h"
#include "uConfig.h"
#include "uString.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

using ReferenceCounting::Held;
using TargetOperations::IProperty;

// The DSP core's option rows; each is a boolean property whose description
// is its name.
struct Q5OptionRow_t {
    std::int32_t id;
    const char* name;
    const char* path;
    // Rows with this set are passed over by AddTraceProperties while the kStallCpu option is 0.
    // Their stored bytes are not touched by that, so an earlier choice is still there when
    // stalling is switched on again.
    bool needsStall;  // offered only while the CPU is stalled
};

// One table drives the defaults, the property tree and the reading back from it.
// UpdateTraceOptions finds a row by comparing the property's name with the row's name, so the
// names must stay distinct, and the text shown to the user is also the lookup key.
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

// Ties one key of the settings section to the option byte it loads and stores.
struct Q5SettingKey_t {
    const char* key;
    std::int32_t option;
};

// kSmallFrameSize has no row here because it is stored as a word, not as a boolean; the load and
// store methods handle it on their own after this table.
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
// Loading compares the stored text with kSmallFrame alone, so text other than that selects the
// large frame and raises no error.
constexpr const char* kFrameSizeKey = "DSP_EXPORTFRAMESIZE";
constexpr const char* kSmallFrame = "Low";
constexpr const char* kLargeFrame = "High";

// Picks out the two options that SetTraceConfiguration loads in a separate pass, because these are
// the ones with a legacy key to fall back on.
bool IsStallException(std::int32_t option)
{
    return option == kStallInDbgmCode || option == kStallInHpiCode;
}

// Exceptions from GetVariable pass through uncaught; SetTraceConfiguration depends on that to
// choose between the legacy key and the defaults.
bool ReadSetting(const QX_KEL::uConfig& settings, const char* key)
{
    return QX_KEL::uString::ToBool(settings.GetVariable(key, kSettingsSection).value.c_str());
}

// GetTraceAttribute looks names up here. The four event bit rows share one value source, and the
// last column, 0 to 3, is what tells them apart.
constexpr DspAttributeRow_t kAttributes[] = {
    {"Trace Mode", DspAttributeValue::kTraceMode, kAttributeNumber, 0},
    {"Encoding Mode", DspAttributeValue::kEncodingMode, kAttributeNumber, 0},
    {"Number of XEG", DspAttributeValue::kCategoryCount, kAttributeNumber, 0},
    // Values the DSP core keeps and nothing sets.
    {"Memory Mode", DspAttributeValue::kFixed, kAttributeNumber, 0},
    {"CEMU Status", DspAttributeValue::kFixed, kAttributeNumber, 0},
    {"CycleModeDelta", DspAttributeValue::kFixed, kAttributeYesNo, 0},
    {"Event Bit0", DspAttributeValue::kEventBit, kAttributeName, 0},
    {"Event Bit1", DspAttributeValue::kEventBit, kAttributeName, 1},
    {"Event Bit2", DspAttributeValue::kEventBit, kAttributeName, 2},
    {"Event Bit3", DspAttributeValue::kEventBit, kAttributeName, 3},
    {"ATBID", DspAttributeValue::kAtid, kAttributeNumber, 0},
    // The decoder's data format.
    {"Protocol", DspAttributeValue::kFixed, kAttributeNumber, 4},
};

constexpr const char* kUnknownAttribute = "Unknown attribute";

}  // namespace

// Runs in the constructor and again after a failed load. It writes just the bytes of the table's
// rows.
void Q5CoreTarget_t::DefaultTraceOptions()
{
    PLATFORM_LOG_ENTRY(FunctionName("DefaultTraceOptions").c_str());
    for (const Q5OptionRow_t& row : kQ5OptionRows) {
        // This compares ids, not table positions: each option whose id is at most
        // kTraceMemoryWrites starts on and the others start off. A new id numbered below that
        // limit would therefore be on by default.
        traceOptions_[Q5OptionByte(row.id)] = row.id <= kTraceMemoryWrites ? 1 : 0;
    }
}

void Q5CoreTarget_t::AddTraceProperties(IProperty* root)
{
    PLATFORM_LOG_ENTRY(FunctionName("AddTraceProperties").c_str());
    for (const Q5OptionRow_t& row : kQ5OptionRows) {
        if (row.needsStall && traceOptions_[Q5OptionByte(kStallCpu)] == 0) {
            continue;
        }
        IProperty* property = AddPropertyPath(root, row.path, row.name, row.name, kBooleanKind);
        // A property that could not be had is skipped, and the remaining rows are still added.
        if (property != nullptr) {
            UpdateTraceProperty(row.id, property);
        }
    }
}

void Q5CoreTarget_t::UpdateTraceProperty(std::int32_t id, IProperty* property)
{
    const std::string function = FunctionName("UpdateTraceProperty");
    const char* const kFunction = function.c_str();
    PLATFORM_LOG_ENTRY(kFunction);
    const char* name = property->GetName();
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s: Setting property \"%s\" from trace option", ClassName(),
                 name != nullptr ? name : "");
    // The range check comes before Q5OptionByte is used as an index; an id outside it leaves the
    // property's value as it was. The check relies on kTraceProgramFlow being the lowest option id
    // and kSmallFrameSize the highest.
    if (id >= kTraceProgramFlow && id <= kSmallFrameSize) {
        SetBooleanValue(property, traceOptions_[Q5OptionByte(id)] != 0);
    }
}

// Copies the values in the tree back into the option bytes. The tree's root is not matched against
// the options itself, just what lies below it.
void Q5CoreTarget_t::RefreshTraceProperties(IProperty* tree)
{
    PLATFORM_LOG_ENTRY(FunctionName("RefreshTraceProperties").c_str());
    if (tree == nullptr) {
        return;
    }
    const std::vector<Held<IProperty>> children = SubPropertiesOf(*tree);
    if (!children.empty()) {
        // These are plain pointers to the properties that children holds, so children has to stay
        // in scope until the call returns.
        const std::vector<IProperty*> properties = PointersOf(children);
        UpdateTraceOptions(properties.data(), properties.size());
    }
}

// Walks the tree depth first. Group nodes such as "Advanced Options" match no row and merely lead
// to their children. An option with no property in the tree keeps its byte, as the stall
// exceptions do when they were not offered.
void Q5CoreTarget_t::UpdateTraceOptions(IProperty* const* properties, std::size_t count)
{
    PLATFORM_LOG_ENTRY(FunctionName("UpdateTraceOptions").c_str());
    for (std::size_t index = 0; index < count; ++index) {
        IProperty* property = properties[index];
        if (property == nullptr) {
            continue;
        }
        const char* name = property->GetName();
        // A std::string must not be built from a null pointer; the empty string used instead
        // matches no row.
        const std::string propertyName = name != nullptr ? name : "";
        for (const Q5OptionRow_t& row : kQ5OptionRows) {
            if (propertyName == row.name) {
                UpdateTraceOption(row.name, row.id, property);
            }
        }
        // Children are visited whether or not the property itself matched a row.
        const std::vector<Held<IProperty>> children = SubPropertiesOf(*property);
        if (!children.empty()) {
            const std::vector<IProperty*> below = PointersOf(children);
            UpdateTraceOptions(below.data(), below.size());
        }
    }
}

void Q5CoreTarget_t::UpdateTraceOption(const char* name, std::int32_t id, IProperty* property)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, FunctionName("UpdateTraceOption").c_str(),
                 "%s : Setting receiver option \"%s\"", ClassName(), name);
    const bool value = GetBooleanProperty(property, name);
    if (id >= kTraceProgramFlow && id <= kSmallFrameSize) {
        traceOptions_[Q5OptionByte(id)] = value ? 1 : 0;
    }
}

// Loads the options in three steps: the plain booleans, the two stall exceptions, then the frame
// size. An exception that escapes a step abandons the load, and both outer handlers lead to the
// defaults at the end.
void Q5CoreTarget_t::SetTraceConfiguration(QX_KEL::uConfig& settings)
{
    const std::string function = FunctionName("SetTraceConfiguration");
    const char* const kFunction = function.c_str();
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
        // The inner try limits the fallback to the stall exceptions. If DSP_DBGMSTALLS reads as
        // true and DSP_HPISTALLS then raises name_error, the first option is already set, but the
        // legacy value overwrites both. Other exception types go on to the outer handlers.
        try {
            for (const Q5SettingKey_t& setting : kQ5SettingKeys) {
                if (IsStallException(setting.option)) {
                    setOption(setting.option, ReadSetting(settings, setting.key));
                }
            }
        } catch (const QX_KEL::uConfig::name_error&) {
            // An exception raised here leaves the inner handler and reaches the outer ones, so a
            // file with neither form of the keys ends up with defaults.
            const bool stalls = ReadSetting(settings, kLegacyStallsKey);
            setOption(kStallInDbgmCode, stalls);
            setOption(kStallInHpiCode, stalls);
        }
        setOption(kSmallFrameSize, settings.GetVariable(kFrameSizeKey, kSettingsSection).value == kSmallFrame);
        // Only a complete load returns here; falling out of a handler continues below.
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
    // The defaults must be set before storing: they replace whatever a partial load left in the
    // option bytes, and GetTraceConfiguration then writes those bytes into settings.
    DefaultTraceOptions();
    GetTraceConfiguration(settings);
}

// Counterpart of SetTraceConfiguration, also called by it after a failed load. The legacy stalls
// key is not written, since each exception gets its own key. A failure is logged and not reported
// to the caller, and variables set before it remain set.
void Q5CoreTarget_t::GetTraceConfiguration(QX_KEL::uConfig& settings)
{
    const std::string function = FunctionName("GetTraceConfiguration");
    const char* const kFunction = function.c_str();
    PLATFORM_LOG_ENTRY(kFunction);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s : storing global settings", ClassName());
    try {
        for (const Q5SettingKey_t& setting : kQ5SettingKeys) {
            settings.SetVariable(setting.key, traceOptions_[Q5OptionByte(setting.option)] != 0 ? "true" : "false",
                                 kSettingsSection);
        }
        const bool smallFrame = traceOptions_[Q5OptionByte(kSmallFrameSize)] != 0;
        settings.SetVariable(kFrameSizeKey, smallFrame ? kSmallFrame : kLargeFrame, kSettingsSection);
    } catch (const std::exception& failure) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s : error storing channel settings : %s", ClassName(),
                     failure.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s : error storing channel settings", ClassName());
    }
}

// For an unknown name the method sets error and returns false, leaving value and valueType as the
// caller passed them.
bool Q5CoreTarget_t::GetTraceAttribute(const std::string& name, std::string& value, std::int32_t& valueType,
                                   std::string& error)
{
    const std::string function = FunctionName("GetTraceAttribute");
    const char* const kFunction = function.c_str();
    PLATFORM_LOG_ENTRY(kFunction);
    const DspAttributeRow_t* row = FindAttribute(kAttributes, std::size(kAttributes), name);
    if (row == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Q5X Target: Unknown attribute %s", name.c_str());
        error = kUnknownAttribute;
        return false;
    }
    value = AttributeText(*row, EventCategories());
    valueType = row->kind;
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Q5X Target:Attribute %s = %s", name.c_str(), value.c_str());
    return true;
}

}  // namespace SocCommon
}  // namespace EvxTrace
