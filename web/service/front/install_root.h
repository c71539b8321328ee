// The host installation's root folder from the path of a module that lies
// four folder levels below it (<root>/wkb_base/probe/analysis/bin/<module>).
#pragma once

#include <string>

// The path cut before the fifth "/" from its end; "" when it has fewer.
std::string InstallRootOf(const std::string& modulePath);
