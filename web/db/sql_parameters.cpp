#include "sql_parameters.h"

#include <algorithm>
#include <cstdio>

namespace WebDb {

int ParameterLimit(sqlite3* db, int budget)
{
    // A negative new value only reads the limit.
    return std::min(sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1), budget);
}

std::string ParameterMark(unsigned n)
{
    char text[16];
    std::snprintf(text, sizeof text, "?%03u", n);
    return text;
}

std::string ValuesGroups(std::uint32_t rows, std::uint32_t perRow)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(rows) * perRow * 6);
    unsigned n = 1;
    for (std::uint32_t r = 0; r < rows; ++r) {
        text += r == 0 ? "(" : ", (";
        for (std::uint32_t p = 0; p < perRow; ++p, ++n) {
            if (p != 0) {
                text += ", ";
            }
            text += ParameterMark(n);
        }
        text += ')';
    }
    return text;
}

}  // namespace WebDb
