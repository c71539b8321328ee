// What the simulation tells the consumers of adapter events
// (EmuTgtLinkEvents.h), on the library's event thread and without its locks;
// each returns once the event is delivered.
#pragma once

#include <string>
#include <vector>

namespace EmuTgtLinkSimulation {

// The processors simulated for the first time, in that order.
void AnnounceAdded(const std::vector<std::string>& processors);
void AnnounceRemoved(const std::string& processor);

}  // namespace EmuTgtLinkSimulation
