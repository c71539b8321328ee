// The agent's system object: Create's work, and what the library keeps for
// the process (the package root the drivers' paths start from).
#pragma once

#include <string>

#include "GdbAgentHost.h"

namespace PYL_GDB_AGENT {

// The one system object, made at the first call; null, with the reason in
// error, when it cannot be made. Installs the message sink that hands every
// agent line to it.
GdbAgentSystemImpl* CreateSystem(std::string& error);
// Hands every finished message line to GetSystem's Output, so that a
// message before Create makes the system object.
void RouteMessagesToSystem();
// CreateSystem with a scratch error text.
GdbAgentSystemImpl* GetSystem();

// The package's root folder as the last Configure found it ("" before, "../.."
// when none was found), ending in "/" when found.
std::string PackageRoot();
// Sets it; Configure does, and tests of what is made under a root.
void SetPackageRoot(const std::string& root);

}  // namespace PYL_GDB_AGENT
