// The parsed target configuration: boards with their probe settings and
// processor trees, and the faults a test asked the parser to inject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace CfgTree {

// One "name=value" line of a board data file section.
struct ProbeSetting {
    std::string section;  // "scanlib", "brdk", "dot7" or "swd"
    std::string name;
    std::string value;
};

struct Processor {
    std::string name;
    std::string dataFile;
    uint32_t id = 0;
    std::map<std::string, uint32_t> properties;
    std::string parentName;             // empty at the top of the tree
    std::optional<std::size_t> parent;  // index on the same board
};

struct Board {
    std::string name;
    std::string dataFile;
    // The SoC the simulation makes the board, when the configuration names
    // one.
    std::string soc;
    std::map<std::string, uint32_t> properties;
    std::vector<ProbeSetting> probe;
    std::vector<Processor> processors;
};

// Makes a call fail with the message: the calls that match (by export name,
// and by board when one is given) succeed "after" times, then fail "count"
// times (a negative count: for ever).
struct Fault {
    std::string call;
    std::string board;
    std::string message;
    long after = 0;
    long count = -1;
    long seen = 0;
    long failed = 0;
};

class Configuration {
public:
    std::vector<Board> boards;
    std::vector<Fault> faults;

    // Throws the message of the first fault that fires for this call; a call
    // that concerns no board passes null.
    void CheckFault(const char* call, const Board* board);
};

}  // namespace CfgTree
