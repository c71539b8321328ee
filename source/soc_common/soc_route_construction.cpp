/*
 * Loads and saves a route's trace configurations as one XML settings file, and answers two core
 * memory attributes with fixed values. Reading and writing mirror each other: one settings object
 * passes through the configurations in list order, with the file read before the first of them or
 * written after the last. Both return what RunSettingsStep makes of the step.
 */
#include "soc_route_construction.h"

#include "soc_system_trace_source.h"
#include "uConfig.h"

namespace EvxTrace {
namespace SocCommon {

bool ReadRouteSettings(const std::string& path, std::initializer_list<TraceConfig_t*> configurations,
                       std::string& error)
{
    return RunSettingsStep(
        [&] {
            QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
            settings.SetPath(path.c_str());
            settings.Read();
            for (TraceConfig_t* configuration : configurations) {
                configuration->SetTraceConfiguration(settings);
            }
        },
        error);
}

bool WriteRouteSettings(const std::string& path, std::initializer_list<TraceConfig_t*> configurations,
                        std::string& error)
{
    return RunSettingsStep(
        [&] {
            QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
            for (TraceConfig_t* configuration : configurations) {
                configuration->GetTraceConfiguration(settings);
            }
            settings.SetPath(path.c_str());
            // Reached only after each configuration has added its part, so an exception among them
            // leaves the file unwritten.
            settings.Write();
        },
        error);
}

bool GetCoreMemoryAttribute(const std::string& name, std::string& value, int32_t& valueType)
{
    if (name == "TargetMemoryAccessSize") {
        value = "2";
    } else if (name == "TargetEndianity") {
        value = "1";
    } else {
        // Other names leave value and valueType as they were.
        return false;
    }
    valueType = kNumberAttributeType;
    return true;
}

}  // namespace SocCommon
}  // namespace EvxTrace
