// The control functions of the SoC boards (EmuTgtLinkTesting.h). No
// exception leaves the library.
#include <cstdio>
#include <exception>

#include "EmuTgtLinkModels.h"
#include "adapter_events.h"
#include "soc/soc_boards.h"
#include "soc/soc_maps.h"

using EmuTgtLinkSimulation::FindSocMap;
using EmuTgtLinkSimulation::FindSocProcessor;
using EmuTgtLinkSimulation::SocBoards;
using EmuTgtLinkSimulation::SocMap;
using EmuTgtLinkSimulation::SocProcessor;

// Answers questions about the SoC maps and turns a board into a simulated SoC, reporting failures
// as return values. The lookup only reads a map and gives 1 for a processor found, 0 for a known
// SoC without it and -1 otherwise, while the simulation goes through the shared SocBoards
// instance.
int EmuTgtLinkTest_FindSocProcessor(const char* soc, const char* processor, uint32_t* processorId)
{
    if (soc == nullptr) {
        return -1;
    }
    try {
        const SocMap* map = FindSocMap(soc);
        if (map == nullptr) {
            return -1;
        }
        // A null processor name counts as not found, so it tests the SoC name alone: 0 if known,
        // -1 if not.
        const SocProcessor* found = processor != nullptr ? FindSocProcessor(*map, processor) : nullptr;
        if (found == nullptr) {
            return 0;
        }
        // Written only when the result is 1; otherwise the caller's variable keeps its value.
        if (processorId != nullptr) {
            *processorId = found->processorId;
        }
        return 1;
    } catch (const std::exception&) {
        return -1;
    }
}

bool EmuTgtLinkTest_SimulateSoc(const char* board, const char* soc)
{
    if (board == nullptr || *board == '\0' || soc == nullptr) {
        return false;
    }
    try {
        // The announcement needs the names Simulate returns, so if Simulate throws, nothing is
        // announced.
        const std::vector<std::string> added = SocBoards::Instance().Simulate(board, soc);
        EmuTgtLinkSimulation::AnnounceAdded(added);
        return true;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "EmuTgtLink: board %s as %s: %s\n", board, soc, failure.what());
        return false;
    }
}
