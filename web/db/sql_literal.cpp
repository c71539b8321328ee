#include "sql_literal.h"

#include <cstdlib>
#include <limits>
#include <string_view>

#include <locale.h>

namespace WebDb {

namespace {

bool IsBlank(char c)
{
    // SQLite's own white space.
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexDigit(char c)
{
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsNullWord(std::string_view text)
{
    static constexpr std::string_view kNull = "null";
    if (text.size() != kNull.size()) {
        return false;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char lower = text[index] >= 'A' && text[index] <= 'Z' ? static_cast<char>(text[index] - 'A' + 'a')
                                                                     : text[index];
        if (lower != kNull[index]) {
            return false;
        }
    }
    return true;
}

SqlLiteral Integer(std::int64_t value)
{
    SqlLiteral literal;
    literal.kind = SqlLiteral::Kind::Integer;
    literal.integer = value;
    return literal;
}

SqlLiteral Real(double value)
{
    SqlLiteral literal;
    literal.kind = SqlLiteral::Kind::Real;
    literal.real = value;
    return literal;
}

// The decimal real of the text (sign included), read in the C locale
// whatever the process's locale says the decimal point is.
double DecimalReal(std::string_view text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

// "'it''s'" gives "it's"; a lone quote inside is no text literal.
std::optional<SqlLiteral> QuotedText(std::string_view text)
{
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') {
        return std::nullopt;
    }
    SqlLiteral literal;
    literal.kind = SqlLiteral::Kind::Text;
    const std::string_view inner = text.substr(1, text.size() - 2);
    literal.text.reserve(inner.size());
    for (std::size_t index = 0; index < inner.size(); ++index) {
        if (inner[index] == '\'') {
            if (index + 1 >= inner.size() || inner[index + 1] != '\'') {
                return std::nullopt;
            }
            ++index;
        }
        literal.text += inner[index];
    }
    return literal;
}

// The unsigned value of 1 to 16 hex digits, negated as SQLite negates it:
// the 64 bits are a signed integer first, whose smallest value SQLite
// refuses to negate ("hex literal too big").
std::optional<SqlLiteral> Hexadecimal(bool negative, std::string_view digits)
{
    if (digits.empty() || digits.size() > 16) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    const auto bits = static_cast<std::int64_t>(value);
    if (!negative) {
        return Integer(bits);
    }
    if (bits == std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return Integer(-bits);
}

// Digits, optionally a point and more digits (at least one digit on either
// side), optionally an exponent: an integer unless a point or an exponent
// makes it a real; an integer outside 64 bits is a real too.
std::optional<SqlLiteral> Decimal(bool negative, std::string_view signedText, std::string_view body)
{
    std::size_t position = 0;
    std::size_t wholeDigits = 0;
    while (position < body.size() && IsDigit(body[position])) {
        ++position;
        ++wholeDigits;
    }
    bool isReal = false;
    std::size_t fractionDigits = 0;
    if (position < body.size() && body[position] == '.') {
        isReal = true;
        ++position;
        while (position < body.size() && IsDigit(body[position])) {
            ++position;
            ++fractionDigits;
        }
    }
    if (wholeDigits + fractionDigits == 0) {
        return std::nullopt;
    }
    if (position < body.size() && (body[position] == 'e' || body[position] == 'E')) {
        isReal = true;
        ++position;
        if (position < body.size() && (body[position] == '+' || body[position] == '-')) {
            ++position;
        }
        std::size_t exponentDigits = 0;
        while (position < body.size() && IsDigit(body[position])) {
            ++position;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
    }
    if (position != body.size()) {
        return std::nullopt;
    }
    if (!isReal) {
        // At most 2^63 for a negative number, 2^63 - 1 for a positive one.
        const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
        std::uint64_t value = 0;
        bool fits = true;
        for (const char c : body) {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (value > (limit - digit) / 10) {
                fits = false;
                break;
            }
            value = value * 10 + digit;
        }
        if (fits) {
            return Integer(negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value));
        }
    }
    return Real(DecimalReal(signedText));
}

}  // namespace

std::optional<SqlLiteral> ParseSqlLiteral(const std::string& text)
{
    const std::string_view literal = Trimmed(text);
    if (literal.empty()) {
        return std::nullopt;
    }
    if (IsNullWord(literal)) {
        return SqlLiteral{};
    }
    if (literal.front() == '\'') {
        return QuotedText(literal);
    }
    std::string_view body = literal;
    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        return Hexadecimal(negative, body.substr(2));
    }
    return Decimal(negative, literal, body);
}

int Bind(sqlite3_stmt* statement, int index, const SqlLiteral& literal)
{
    switch (literal.kind) {
    case SqlLiteral::Kind::Integer:
        return sqlite3_bind_int64(statement, index, literal.integer);
    case SqlLiteral::Kind::Real:
        return sqlite3_bind_double(statement, index, literal.real);
    case SqlLiteral::Kind::Text:
        return sqlite3_bind_text(statement, index, literal.text.data(), static_cast<int>(literal.text.size()),
                                 SQLITE_STATIC);
    case SqlLiteral::Kind::Null:
        break;
    }
    return sqlite3_bind_null(statement, index);
}

}  // namespace WebDb
