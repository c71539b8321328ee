// Decoded trace rows for the execution-count accumulator, laid out as the
// engine's reading worker hands them over, and a profiling run written from
// the accumulator's counts the way the engine's writer does: for the tests,
// the benchmark and profile_db_tool.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "profile_processor.h"
#include "trace_columns.h"

class ProfileDB;

namespace ProfileDbTesting {

// Number columns of these byte widths laid out back to back from offset 0,
// named "c0", "c1", ...
ColumnInfo BackToBackLayout(const std::vector<std::uint32_t>& widths);

// A block of rows in a layout: the data and valid buffers.
class TraceRows {
public:
    explicit TraceRows(const ColumnInfo& layout) : layout_(layout) {}

    // One row holding the given columns (index -> value, written as an
    // unsigned little-endian number of the column's width; past 8 bytes
    // zeros), the others not valid. An index outside the layout is ignored.
    void Add(const std::map<std::uint32_t, std::uint64_t>& values);

    int Count() const { return count_; }
    unsigned char* Data() { return data_.data(); }
    unsigned char* Valid() { return valid_.data(); }

private:
    ColumnInfo layout_;
    int count_ = 0;
    std::vector<unsigned char> data_;
    std::vector<unsigned char> valid_;
};

// Copies the counts into the three parallel arrays in the map's order and
// adds them as one run of the executable: ProfileDB::AddRun's result.
int AddRunFromCounts(ProfileDB& database, const ProfileProcessor::CountMap& counts, const std::string& comments,
                     const std::string& settings, std::int64_t date, std::uint32_t executableId);

}  // namespace ProfileDbTesting
