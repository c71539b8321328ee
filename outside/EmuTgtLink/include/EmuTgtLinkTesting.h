// Seams of the target-access stand-in for tests.
//
// The simulated processors come from the file named by EMUTGTLINK_PROCESSORS,
// read once on first use, and from EmuTgtLinkTest_SimulateProcessor. Each
// line of the file is
//     <kind> <state> <global name>
// with kind "arm" or "other" and state 0 or 1; the name is the rest of the
// line. Blank lines and lines starting with '#' are skipped; malformed lines
// are reported on standard error and skipped.
#pragma once

#include "platform/dynamic_library.h"
#include "platform/export.h"

constexpr const char* kEmuTgtLinkProcessorsVariable = "EMUTGTLINK_PROCESSORS";

// Adds the processor to the simulation or changes it. A change of kind makes
// a new adapter; adapters handed out before stay valid and keep their kind.
// False for a null or empty name.
QX_EXPORT_C bool EmuTgtLinkTest_SimulateProcessor(const char* globalName, bool arm, bool state);
using EmuTgtLinkTest_SimulateProcessor_t = bool (*)(const char* globalName, bool arm, bool state);

namespace EmuTgtLinkTesting {

// EmuTgtLinkTest_SimulateProcessor of the library bound by name, the way the
// device binds it; false when the library cannot be found.
inline bool SimulateProcessor(const char* globalName, bool arm, bool state)
{
    static const auto simulate = reinterpret_cast<EmuTgtLinkTest_SimulateProcessor_t>(
        Platform::FindSymbol(Platform::OpenLibrary("EmuTgtLink.dll"), "EmuTgtLinkTest_SimulateProcessor"));
    return simulate != nullptr && simulate(globalName, arm, state);
}

}  // namespace EmuTgtLinkTesting
