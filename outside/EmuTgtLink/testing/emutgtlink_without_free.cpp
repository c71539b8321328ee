// An EmuTgtLink library that lacks FreeTgtAccess, for the tests of callers
// that must then keep the adapters they took: NewTgtAccess hands out the
// simulated adapters of the library itself, loaded by its path, whose
// controls and counts the tests reach the same way.
#include "EmuTgtLink.h"
#include "platform/dynamic_library.h"

int NewTgtAccess(const char* cpu, Qx::Kel::Lumen::TargetAdapter** adapter)
{
    static const auto simulated = reinterpret_cast<NewTgtAccess_t>(
        Platform::FindSymbol(Platform::OpenLibrary(QX_SIMULATED_EMUTGTLINK), "NewTgtAccess"));
    return simulated != nullptr ? simulated(cpu, adapter) : -1;
}
