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

}  // namespace WebDb
