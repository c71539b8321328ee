// The rows a host reads from a decoder: every column added, pages read from
// the start of the trace to its end, each row one line of its cells by
// column name ("Trace Status" and the text columns as text, the others as
// the cell's bytes in hex). Only the decoder interface is used, as a host
// uses it: the row layout is the one fmtr_in.h describes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fmtr_in.h"

namespace HostTesting {

inline std::vector<std::string> DecodedRows(Qx::Kel::Trace::CFmtrIn& decoder, unsigned maxPages = 20)
{
    struct Column {
        std::string name;
        bool asText;
        unsigned offset;
        unsigned size;
    };
    int count = 0;
    decoder.GetNumberOfColumns(&count);
    std::vector<Column> columns;
    unsigned rowSize = 0;
    for (int index = 0; index < count; ++index) {
        int inputCode = 0, bitSize = 0, bytes = 0;
        bool isText = false;
        std::string name, shortName, description;
        decoder.GetColumnInfo(index, &inputCode, &bitSize, &isText, name, shortName, description);
        decoder.GetColumnByteSize(static_cast<unsigned>(bitSize), &bytes);
        const bool asText = isText || name == "Trace Status";
        decoder.AddColumn(index, asText);
        columns.push_back({name, asText, rowSize, asText ? 6u : static_cast<unsigned>(bytes)});
        rowSize += columns.back().size;
    }
    constexpr unsigned kPageRows = 64;
    const std::size_t validBytes = (columns.size() + 7) / 8;
    std::vector<std::uint8_t> data(kPageRows * rowSize);
    std::vector<std::uint8_t> valid(kPageRows * validBytes);
    std::vector<Qx::Kel::Trace::TracePosition> positions(kPageRows);
    std::string text;
    std::vector<std::string> rows;
    Qx::Kel::Trace::eTraceSeek seek = Qx::Kel::Trace::eTraceSeekStart;
    for (unsigned page = 0; page < maxPages; ++page) {
        unsigned read = 0;
        const Qx::Kel::Trace::TracePosition none{};
        decoder.SeekRead(seek, 0, &none, kPageRows, &read, data.data(), positions.data(), valid.data(), text);
        for (unsigned row = 0; row < read; ++row) {
            std::string line;
            for (std::size_t column = 0; column < columns.size(); ++column) {
                if ((valid[row * validBytes + column / 8] >> (column % 8) & 1) == 0) {
                    continue;
                }
                const std::uint8_t* cell = data.data() + row * rowSize + columns[column].offset;
                std::string value;
                if (columns[column].asText) {
                    const std::uint32_t start = cell[0] | cell[1] << 8 | cell[2] << 16 |
                                                static_cast<std::uint32_t>(cell[3]) << 24;
                    const std::uint32_t length = cell[4] | cell[5] << 8;
                    value = text.substr(start, length);
                } else {
                    for (unsigned byte = 0; byte < columns[column].size; ++byte) {
                        char pair[3];
                        std::snprintf(pair, sizeof(pair), "%02x", cell[byte]);
                        value += pair;
                    }
                }
                line += (line.empty() ? "" : " | ") + columns[column].name + "=" + value;
            }
            rows.push_back(line);
        }
        if (read < kPageRows) {
            break;
        }
        seek = Qx::Kel::Trace::eTraceSeekNextPage;
    }
    return rows;
}

}  // namespace HostTesting
