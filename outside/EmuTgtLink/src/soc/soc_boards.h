// Boards simulated as a SoC (soc_maps.h): the board's TAP, every processor of
// the SoC under "<board>/<processor>", each describing itself with its
// processor id, and the models of the SoC's cells at their places, each trace
// source's output connected to its router. A target configuration chooses a
// board's SoC; the configuration parser asks for the board when it reads the
// file (EmuTgtLinkTest_SimulateSoc).
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace EmuTgtLinkSimulation {

class SocBoards {
public:
    static SocBoards& Instance();

    // Simulates the board as the SoC. A board already simulated as that SoC
    // stays as it is (its memory, its models' state); one simulated as
    // another SoC is made afresh. Throws std::invalid_argument for an
    // unknown SoC and std::runtime_error when a model cannot be placed.
    // Answers the processors new to the simulation, in the SoC's order.
    std::vector<std::string> Simulate(const std::string& board, const std::string& soc);

private:
    SocBoards() = default;

    std::mutex mutex_;
    // Board -> the SoC it is simulated as.
    std::map<std::string, std::string> boards_;
};

}  // namespace EmuTgtLinkSimulation
