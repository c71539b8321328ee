// One SQL literal as a client writes it in a filter value ("4096", "0x1A",
// "12.75", "'main'", "NULL"), parsed into the value it stands for so that it
// is bound as a parameter, never pasted into a statement's text.
//
// Accepted, with blanks around: NULL in any case; a signed decimal integer
// (outside 64 bits a real, as SQLite reads it); a signed 0x hexadecimal
// integer of 1 to 16 digits (the 64 bits as a signed integer, as SQLite
// reads it, which refuses to negate the smallest); a signed decimal real with an optional exponent; a text in
// single quotes, two quotes inside standing for one. Anything else (a blob
// literal, TRUE or FALSE, a column name, an expression, two literals) is no
// literal.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace WebDb {

struct SqlLiteral {
    enum class Kind { Null, Integer, Real, Text };

    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text;

    bool operator==(const SqlLiteral& other) const
    {
        return kind == other.kind && integer == other.integer && real == other.real && text == other.text;
    }
};

// The literal the whole text is, or nothing.
std::optional<SqlLiteral> ParseSqlLiteral(const std::string& text);

// Binds the literal to parameter `index` (1-based) by its kind; SQLite's
// result. A text is bound without a copy, so the literal must outlive the
// statement's next step.
int Bind(sqlite3_stmt* statement, int index, const SqlLiteral& literal);

}  // namespace WebDb
