// The checked-in row table as the filler reads it: every line, in file order,
// the rows that a later row of the same key replaces included.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "opcode_records.h"

namespace q8xtesting {

struct TableRow {
    std::string space;
    int32_t key = 0;
    q8x::OpcodeDescriptor row;
};

inline std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The rows of tables/opcode_rows.tsv; a line that is no row is a test failure.
inline std::vector<TableRow> ReadRowTable()
{
    std::vector<TableRow> rows;
    std::ifstream file(Q8X_OPCODE_ROWS);
    if (!file) {
        ADD_FAILURE() << "cannot read " << Q8X_OPCODE_ROWS;
        return rows;
    }
    std::string line;
    std::getline(file, line);  // the header
    while (std::getline(file, line)) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 15) {
            ADD_FAILURE() << "not a row: " << line;
            continue;
        }
        const auto number = [](const std::string& text) { return static_cast<int32_t>(std::stol(text)); };
        const auto flag = [&](const std::string& text) { return static_cast<uint8_t>(number(text)); };
        rows.push_back({f[0], number(f[1]),
                        q8x::OpcodeDescriptor(number(f[2]), f[3].c_str(), number(f[4]), f[5].c_str(), f[6].c_str(),
                                              f[7].c_str(), f[8].c_str(), f[9].c_str(), number(f[10]),
                                              flag(f[11]), flag(f[12]), flag(f[13]), number(f[14]))});
    }
    return rows;
}

}  // namespace q8xtesting
