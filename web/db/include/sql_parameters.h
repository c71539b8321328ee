// Host parameters of the web service's SQLite statements: how many one
// statement may carry, how they are written into statement texts, and
// binding values to them.
//
// Statements that insert many rows at once (a profiling run's counts, a page
// of trace rows) carry at most kParameterBudget parameters, even where the
// connection allows far more: SQLite's parser and code generator grow faster
// than linearly with the width of a multi-row VALUES list, so very wide
// statements insert slower than a few hundred parameters reused
// (docs/modules/web-databases.md gives the figures).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>

namespace WebDb {

// Parameters per statement that the multi-row inserts aim at.
inline constexpr int kParameterBudget = 999;

// The smaller of the connection's own parameter limit and the budget.
int ParameterLimit(sqlite3* db, int budget);

// The text of numbered parameter n: "?001" to "?999", then "?1000" and so on.
std::string ParameterMark(unsigned n);

// The VALUES list of a multi-row insert: `rows` groups of `perRow` marks,
// numbered on across the groups: "(?001, ?002), (?003, ?004)".
std::string ValuesGroups(std::uint32_t rows, std::uint32_t perRow);

// Binding one value to parameter `index` (1-based); each returns SQLite's
// result. Texts are bound without a copy, so the text must outlive the
// statement's next step; a temporary text is refused at compile time.
// Unsigned 64-bit values are stored as the signed integer of the same bits
// and read back with ColumnUInt64.
inline int Bind(sqlite3_stmt* statement, int index, std::int32_t value)
{
    return sqlite3_bind_int(statement, index, value);
}
inline int Bind(sqlite3_stmt* statement, int index, std::int64_t value)
{
    return sqlite3_bind_int64(statement, index, value);
}
inline int Bind(sqlite3_stmt* statement, int index, std::uint64_t value)
{
    return sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(value));
}
inline int Bind(sqlite3_stmt* statement, int index, const std::string& text)
{
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}
int Bind(sqlite3_stmt* statement, int index, std::string&& text) = delete;

// Binds the values to ?001, ?002, ... in order and stops at the first
// refusal; SQLITE_OK when every value is bound.
template <typename... Values>
int BindAll(sqlite3_stmt* statement, Values&&... values)
{
    int result = SQLITE_OK;
    int index = 0;
    const auto bindNext = [&](auto&& value) {
        if (result == SQLITE_OK) {
            result = Bind(statement, ++index, std::forward<decltype(value)>(value));
        }
    };
    (bindNext(std::forward<Values>(values)), ...);
    return result;
}

inline std::uint64_t ColumnUInt64(sqlite3_stmt* statement, int column)
{
    return static_cast<std::uint64_t>(sqlite3_column_int64(statement, column));
}

}  // namespace WebDb
