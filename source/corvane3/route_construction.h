// How the platform's routes are made: the factory's Construct turns a
// construction failure into a null route with a text, and a route's
// constructor takes each target it needs as its class or throws.
#pragma once

#include <stdexcept>
#include <string>

#include "target_base.h"

namespace EvxTrace {
namespace Corvane3 {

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

}  // namespace Corvane3
}  // namespace EvxTrace
