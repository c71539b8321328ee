// How the routes of the SoC platforms are made: the factory's Construct
// turns a construction failure into a null route with a text, a route's
// constructor finds its components in the SoC's tables and takes each
// target it needs as its class or throws; and how a route runs a step on
// its settings file.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "target_base.h"
#include "trace_faces.h"

namespace EvxTrace {
namespace SocCommon {

// A new route, or null with the text of the std::runtime_error that its
// constructor threw ("Exception occured creating trace route" for any other
// exception).
template <typename Route, typename Device>
Route* ConstructRoute(Device* device, const std::string& cpuName, std::string& error)
{
    try {
        return new Route(device, cpuName);
    } catch (const std::runtime_error& failure) {
        error = failure.what();
    } catch (...) {
        error = "Exception occured creating trace route";
    }
    return nullptr;
}

// The target as its class. Throws std::runtime_error with the lookup's error
// text when there is no target, and with wrongClass when it is of another
// class.
template <typename Target>
Target* RequireTarget(TargetBase_t* target, const std::string& lookupError, const std::string& wrongClass)
{
    if (target == nullptr) {
        throw std::runtime_error(lookupError);
    }
    auto* typed = dynamic_cast<Target*>(target);
    if (typed == nullptr) {
        throw std::runtime_error(wrongClass);
    }
    return typed;
}

// The name of the component that the lookup gives for the CPU when it is of
// the type; else throws "Internal Error: Could not find appropriate
// <kind>component for <cpu> in the <database> database", the SoC's
// DatabaseName.
template <typename Soc, typename Lookup, typename Type>
std::string FindComponent(const Soc& soc, const Lookup& lookup, Type type, const char* kind,
                          const std::string& cpuName)
{
    try {
        const int32_t id = lookup();
        if (id != 0 && soc.GetComponentEntry(id).targetType == type) {
            return soc.GetComponentName(id);
        }
    } catch (const std::runtime_error&) {
        // Not in the SoC's tables: the text below says so.
    }
    throw std::runtime_error(std::string("Internal Error: Could not find appropriate ") + kind + "component for " +
                             cpuName + " in the " + soc.DatabaseName() + " database");
}

// Runs a settings-file step: a std::exception appends its text to error,
// any other gives "exception occured"; false then.
template <typename Step>
bool RunSettingsStep(const Step& step, std::string& error)
{
    try {
        step();
        return true;
    } catch (const std::exception& failure) {
        error += failure.what();
    } catch (...) {
        error = "exception occured";
    }
    return false;
}

// "TargetMemoryAccessSize" "2" and "TargetEndianity" "1", both numbers: how
// a core's route answers for the core's memory; false for any other name.
bool GetCoreMemoryAttribute(const std::string& name, std::string& value, int32_t& valueType);

// The route's settings file in the XML-like form: read into each
// configuration in turn, or their settings written into it without a header
// line; as RunSettingsStep.
bool ReadRouteSettings(const std::string& path, std::initializer_list<TraceConfig_t*> configurations,
                       std::string& error);
bool WriteRouteSettings(const std::string& path, std::initializer_list<TraceConfig_t*> configurations,
                        std::string& error);

}  // namespace SocCommon
}  // namespace EvxTrace
