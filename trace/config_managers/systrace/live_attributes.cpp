// The channel attributes of the live receiver that the manager reads into its
// settings, one row per attribute in the order they are read.
#include "config_manager_log.h"
#include "receiver_plugin.h"
#include "setting_value_text.h"
#include "systrace_device_config_manager_impl.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// The attribute types: a flag "0" or "1", a decimal integer, a decimal
// floating-point number. Before the first read the record holds none of
// them.
constexpr std::int32_t kFlagType = 0;
constexpr std::int32_t kIntegerType = 2;
constexpr std::int32_t kNumberType = 6;
constexpr std::int32_t kNoType = 7;
constexpr std::int32_t kNoSecondType = -1;

// How a value text becomes the setting.
enum class Reading {
    Integer,      // integer text
    Number,       // number text, truncated toward zero
    IntegerFlag,  // integer text, set when not 0
};

// What becomes of the setting when the attribute has another type, or its
// read throws.
enum class Fallback {
    Keep,
    Clear,  // a flag becomes false
    One,    // a clock becomes 1
};

struct LiveAttributeRead {
    const char* attribute;
    std::int32_t type;
    Reading reading;
    // A second type taken, and how it reads.
    std::int32_t secondType;
    Reading secondReading;
    std::int32_t StmTraceSettings::*number;
    bool StmTraceSettings::*flag;
    Fallback otherType;
    // Logged with the type the attribute had; none when null.
    const char* typeWarning;
    Fallback onFailure;
    const char* failure;
    // Logged with the stored value after a read that did not throw; none
    // when null.
    const char* readLine;
};

constexpr LiveAttributeRead NumberRead(const char* attribute, std::int32_t StmTraceSettings::*number,
                                       const char* failure)
{
    return {attribute,      kIntegerType,  Reading::Integer, kNoSecondType, Reading::Integer, number, nullptr,
            Fallback::Keep, nullptr,       Fallback::Keep,   failure,       nullptr};
}

constexpr LiveAttributeRead FlagRead(const char* attribute, std::int32_t type, bool StmTraceSettings::*flag,
                                     Fallback otherType, const char* failure)
{
    return {attribute, type,    Reading::IntegerFlag, kNoSecondType,   Reading::Integer, nullptr,
            flag,      otherType, nullptr,            Fallback::Clear, failure,          nullptr};
}

const LiveAttributeRead kLiveAttributeReads[] = {
    {"Trace Clock Frequency", kNumberType, Reading::Number, kIntegerType, Reading::Integer,
     &StmTraceSettings::traceClockHz, nullptr, Fallback::Keep,
     "STM DCM LoadConfigurationLive: get PYLH_TRACE_ATTRIBUTE_TRACE_CLOCK_FREQ received incorrect attribute type: "
     "%d. Expecting either integer or double,",
     Fallback::One, "STM DCM LoadConfigurationLive: get PYLH_TRACE_ATTRIBUTE_TRACE_CLOCK_FREQ failed",
     "m_rivo_fclock_Hz = %d"},
    {"Device Clock Frequency", kNumberType, Reading::Number, kIntegerType, Reading::Number,
     &StmTraceSettings::targetClockHz, nullptr, Fallback::Keep,
     "STM DCM LoadConfigurationLive: get PYLH_TRACE_ATTRIBUTE_TIMING_CLOCK_FREQ received incorrect attribute type: "
     "%d. Expecting either integer or double,",
     Fallback::One, "STM DCM LoadConfigurationLive: get PYLH_TRACE_ATTRIBUTE_TIMING_CLOCK_FREQ failed",
     "m_rivo_targetclock_Hz = %d"},
    // The receivers give this name with its trailing blank.
    NumberRead("Trace Data Pin Size ", &StmTraceSettings::targetPins,
               "STM DCM LoadConfigurationLive: get PYLH_TRACE_ATTRIBUTE_TRACE_DATAPINS failed"),
    FlagRead("ETB Data Flip Needed", kFlagType, &StmTraceSettings::dataFlip, Fallback::Clear,
             "STM DCM LoadConfigurationLive: get ETB_STM_DATA_FLIP failed"),
    FlagRead("ETB Head Present 0", kIntegerType, &StmTraceSettings::headPresent0, Fallback::Clear,
             "STM DCM LoadConfigurationLive: get ETB_STM_HEAD_PRESENT_0 failed"),
    FlagRead("ETB Head Present 1", kIntegerType, &StmTraceSettings::headPresent1, Fallback::Clear,
             "STM DCM LoadConfigurationLive: get ETB_STM_HEAD_PRESENT_1 failed"),
    NumberRead("ETB Head Pointer 0", &StmTraceSettings::headPointer0,
               "STM DCM LoadConfigurationLive: get ETB_STM_HEAD_POINTER_0 failed"),
    NumberRead("ETB Head Pointer 1", &StmTraceSettings::headPointer1,
               "STM DCM LoadConfigurationLive: get ETB_STM_HEAD_POINTER_1 failed"),
    FlagRead("Buffer Wrapped", kFlagType, &StmTraceSettings::bufferWrapped, Fallback::Keep,
             "STM DCM LoadConfigurationLive: get ETB_TRACE_BUFFER_FULL failed"),
    FlagRead("STM_LumenToolsLib_Import", kFlagType, &StmTraceSettings::lumenToolsLibImport, Fallback::Clear,
             "STM DCM LoadConfigurationLive: get STM_LUMENLIB_IMPORT failed"),
    FlagRead("ZEL Source", kFlagType, &StmTraceSettings::zelProtocol, Fallback::Keep,
             "STM DCM LoadConfigurationLive: get ZEL_SOURCE failed"),
};

void Store(StmTraceSettings& settings, const LiveAttributeRead& row, Reading reading, const char* value)
{
    const std::string text = value != nullptr ? value : "";
    switch (reading) {
    case Reading::Integer:
        settings.*row.number = IntegerText(text);
        break;
    case Reading::Number:
        settings.*row.number = NumberText(text);
        break;
    case Reading::IntegerFlag:
        settings.*row.flag = IntegerText(text) != 0;
        break;
    }
}

void FallBack(StmTraceSettings& settings, const LiveAttributeRead& row, Fallback fallback)
{
    switch (fallback) {
    case Fallback::Keep:
        break;
    case Fallback::Clear:
        settings.*row.flag = false;
        break;
    case Fallback::One:
        settings.*row.number = 1;
        break;
    }
}

}  // namespace

void SystraceDeviceConfigManagerImpl::ReadLiveAttributes(CChannelDriver& driver)
{
    // One record serves every read and keeps what the last read left in it.
    TraceAttribute attribute{nullptr, kNoType, ""};
    for (const LiveAttributeRead& row : kLiveAttributeReads) {
        try {
            driver.GetAttribute(row.attribute, attribute);
        } catch (...) {
            FallBack(settings_, row, row.onFailure);
            LogConfigManagerError("%s", row.failure);
            continue;
        }
        if (attribute.type == row.type) {
            Store(settings_, row, row.reading, attribute.value);
        } else if (attribute.type == row.secondType) {
            Store(settings_, row, row.secondReading, attribute.value);
        } else {
            FallBack(settings_, row, row.otherType);
            if (row.typeWarning != nullptr) {
                LogConfigManagerWarning(row.typeWarning, attribute.type);
            }
        }
        if (row.readLine != nullptr) {
            LogConfigManagerMessage(row.readLine, settings_.*row.number);
        }
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
