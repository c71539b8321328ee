// An executable's debug information as the object-file reader hands it to
// the profile database, and the load in the reader's calling order, for the
// tests, the benchmark and profile_db_tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ProfileDB;

namespace ProfileDbTesting {

struct LineRecord {
    std::uint64_t line = 0;
    std::uint64_t first = 0;  // first address of the line's code
    std::uint64_t last = 0;   // last address of it, inclusive
};

struct Function {
    std::string name;
    std::vector<LineRecord> lines;
    std::vector<std::vector<std::uint64_t>> ranges;  // the instruction addresses of each range
};

struct SourceFile {
    std::string name;
    std::string directory;
    std::vector<Function> functions;
};

// Begins a transaction, creates the temporary instruction table, adds every
// file, function and line record (stop = last + 1) and each range's
// addresses, builds the instruction map and commits: 0. A failure after the
// transaction began rolls it back: -1, the reason in database.GetLastError().
int LoadExecutable(ProfileDB& database, std::uint32_t executableId, const std::vector<SourceFile>& files);

}  // namespace ProfileDbTesting
