// The library's exports.
#include <exception>

#include "EmuTgtLink.h"
#include "EmuTgtLinkTesting.h"
#include "simulated_processors.h"

using EmuTgtLinkSimulation::SimulatedProcessors;

int NewTgtAccess(const char* cpu, Qx::Kel::Lumen::TargetAdapter** adapter)
{
    if (cpu == nullptr || adapter == nullptr) {
        return -1;
    }
    try {
        Qx::Kel::Lumen::TargetAdapter* found = SimulatedProcessors::Instance().Find(cpu);
        if (found == nullptr) {
            return -1;
        }
        *adapter = found;
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

bool EmuTgtLinkTest_SimulateProcessor(const char* globalName, bool arm, bool state)
{
    if (globalName == nullptr || *globalName == '\0') {
        return false;
    }
    try {
        SimulatedProcessors::Instance().Simulate(globalName, arm, state);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
