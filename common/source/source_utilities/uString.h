// Text helpers: numbers to and from text with C literal conventions, unit
// prefixes, replacement, splitting, trimming and booleans.
#pragma once

#include <cstdint>
#include <ios>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "source_utilities_error.h"

namespace QX_KEL {
namespace uString {

class error : public source_utilities_error {
public:
    using source_utilities_error::source_utilities_error;
};

// Appends the value as a stream writes it, taken back as one word: leading
// blanks are dropped and the text ends at the first blank, so a width with
// the default fill adds nothing visible while a fill of '0' gives leading
// zeros. Non-zero flags are added to the stream's format flags (a base, float
// or alignment flag replacing the default of its group); a non-zero
// precision, width or fill is applied.
template <typename T>
std::string& AppendNumber(std::string& text, T value, std::ios_base::fmtflags flags = std::ios_base::fmtflags(),
                          std::streamsize precision = 0, std::streamsize width = 0, char fill = 0)
{
    std::ostringstream stream;
    // A base, float or alignment flag replaces the stream's default of its
    // group (a hex flag or'ed onto the default dec would still print decimal).
    for (const std::ios_base::fmtflags group :
         {std::ios_base::basefield, std::ios_base::floatfield, std::ios_base::adjustfield}) {
        if ((flags & group) != std::ios_base::fmtflags()) {
            stream.setf(flags & group, group);
        }
    }
    stream.setf(flags & ~(std::ios_base::basefield | std::ios_base::floatfield | std::ios_base::adjustfield));
    if (precision != 0) {
        stream.precision(precision);
    }
    if (width != 0) {
        stream.width(width);
    }
    if (fill != 0) {
        stream.fill(fill);
    }
    stream << value;
    std::istringstream written(stream.str());
    std::string word;
    written >> word;
    text += word;
    return text;
}

// Reads a number written as a C literal: "0x" hexadecimal, a leading "0"
// octal, otherwise decimal. Reading stops at the first character that does
// not belong to the number; a text with no number gives 0. Null or empty text
// throws. A floating-point T reads the characters after the prefix as a
// decimal number ("0x1A" is 1, "010" is 10). Instantiated for uint8_t,
// int8_t, uint32_t, int32_t, long, uint64_t, unsigned long long (a type apart
// from uint64_t here) and double.
template <typename T>
T ToNumber(const char* text);

// Reads a text that is one number and nothing else, in the base given (0:
// the C literal conventions, "0x" hexadecimal and a leading "0" octal; 16
// takes an optional "0x"), blanks around it allowed. Nothing for null, for
// text beside the number ("12abc"), for a value out of T's range, or for a
// sign on an unsigned T. Instantiated for uint32_t, uint64_t and int64_t.
template <typename T>
std::optional<T> ToWholeNumber(const char* text, int base = 0);

// Names the largest power of 1024 not above the value ("k", "kilo", "Ki",
// "kibi", ...) and returns it as the divisor; below 1024 the prefix is empty
// and the divisor 1.
double GetUnitPrefix(std::string& prefix, uint32_t value, bool symbol, bool binary);

// Names the decimal prefix of the value, the largest power of 1000 from
// yotta (1e24) down to zepto (1e-21) that the value reaches, as its name
// ("mega") or symbol ("M"), and returns its factor. From 1 to below 1000 the
// prefix is empty and the factor 1; values below 1e-21, zero and negative
// values take yocto with the factor 1e-24. The prefix text is replaced.
double GetDecimalPrefix(std::string& prefix, double value, bool symbol);

// Formats the value with the printf format ("%f" when none), cut to 1023
// characters, and replaces the text with it or appends it. Returns the text's
// characters.
const char* FromDouble(double value, std::string& text, bool append, const char* format = nullptr);

// As FromDouble, of the value divided by its decimal prefix's factor, the
// prefix's name or symbol appended: 1500000 with "%.1f" gives "1.5M".
const char* FromDoubleWithPrefix(double value, std::string& text, bool append, const char* format, bool symbol);

// Formats the value with the printf format ("%d" when none) and replaces the
// text with it, or appends it when append is 1. Returns the text's characters.
const char* FromInt(unsigned value, std::string& text, int append, const char* format = nullptr);

// Replaces every occurrence of search; inserted text is not searched again.
std::string& Replace(std::string& text, const char* search, const char* replacement);

// Splits at the first delimiter: 2 when found (head before, tail after), else
// head is the whole text and the result is 1, or 0 for an empty text.
int SplitFirst(const char* text, std::string& head, std::string& tail, const char* delimiter);

// Appends the pieces between delimiters (no empty last piece) and returns the
// vector's new size.
std::size_t Split(std::vector<std::string>& pieces, const char* text, const char* delimiter);

std::string& TrimLeft(std::string& text, const char* characters);
std::string& TrimRight(std::string& text, const char* characters);

// "true", "TRUE", "True", "false", "FALSE" and "False"; anything else throws.
bool ToBool(const char* text);

}  // namespace uString
}  // namespace QX_KEL
