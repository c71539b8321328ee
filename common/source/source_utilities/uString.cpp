/*
 * Reads numbers and booleans from text, formats numbers, picks unit prefixes, and replaces, splits
 * and trims strings. ToNumber reads leniently through a stream and throws for null or empty text,
 * while ToWholeNumber reads strictly through the strto functions and answers failure with an empty
 * optional. FromDoubleWithPrefix joins GetDecimalPrefix and FromDouble, and Split repeats
 * SplitFirst until nothing is left. The number templates are defined here, so other sources can
 * link only the types instantiated below them.
 */
#include "uString.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace QX_KEL {
namespace uString {

namespace {

// Names the type that ToNumber extracts from the stream before casting to T. Extracting straight
// into an 8-bit type would take one character: "65" would give 54, the code of '6', instead of 65.
template <typename T>
struct StreamType {
    using type = T;
};
// 8-bit types go through a 32-bit integer, so that digits read as a number.
template <>
struct StreamType<uint8_t> {
    using type = uint32_t;
};
template <>
struct StreamType<int8_t> {
    using type = int32_t;
};

}  // namespace

template <typename T>
T ToNumber(const char* text)
{
    if (text == nullptr) {
        throw error("unable to convert null string to numeric");
    }
    if (*text == '\0') {
        throw error("unable to convert empty string to numeric");
    }
    if (std::strcmp(text, "0") == 0) {
        return T(0);
    }
    const char* digits = text;
    std::ios_base::fmtflags base = std::ios_base::dec;
    // The prefix is cut off and its base handed to the stream: "0x1F" reads "1F" as 31, "017"
    // reads "17" as 15. A sign in front hides the prefix, so "-010" is read as decimal -10.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (text[2] == '\0') {
            return T(0);
        }
        digits = text + 2;
        base = std::ios_base::hex;
    } else if (text[0] == '0') {
        digits = text + 1;
        base = std::ios_base::oct;
    }
    std::istringstream stream(digits);
    // A floating-point number is read as decimal whatever its prefix.
    if constexpr (!std::is_floating_point_v<T>) {
        // The mask clears the stream's default decimal flag first; without it both flags would be
        // set and the hex or octal choice lost.
        stream.setf(base, std::ios_base::basefield);
    }
    typename StreamType<T>::type value{};
    // A text with no number leaves 0 in the value; an overflow the limit.
    stream >> value;
    return static_cast<T>(value);
}

template uint8_t ToNumber<uint8_t>(const char*);
template int8_t ToNumber<int8_t>(const char*);
template uint32_t ToNumber<uint32_t>(const char*);
template int32_t ToNumber<int32_t>(const char*);
template long ToNumber<long>(const char*);
template uint64_t ToNumber<uint64_t>(const char*);
template unsigned long long ToNumber<unsigned long long>(const char*);
template double ToNumber<double>(const char*);

template <typename T>
std::optional<T> ToWholeNumber(const char* text, int base)
{
    if (text == nullptr) {
        return std::nullopt;
    }
    const char* start = text;
    while (std::isspace(static_cast<unsigned char>(*start)) != 0) {
        ++start;
    }
    const bool negative = *start == '-';
    // strtoull accepts a minus and wraps, reading "-1" as 18446744073709551615 without an error,
    // which no range check could catch for uint64_t.
    if (std::is_unsigned_v<T> && (negative || *start == '+')) {
        return std::nullopt;
    }
    char* end = nullptr;
    // The strto functions set errno only on failure, so a value left by an earlier call would
    // reject a good number.
    errno = 0;
    T value{};
    if constexpr (std::is_unsigned_v<T>) {
        const unsigned long long read = std::strtoull(start, &end, base);
        // Catches values that fit the wide type but not T, such as 4294967296 for uint32_t.
        if (read > std::numeric_limits<T>::max()) {
            return std::nullopt;
        }
        value = static_cast<T>(read);
    } else {
        const long long read = std::strtoll(start, &end, base);
        if (read < std::numeric_limits<T>::min() || read > std::numeric_limits<T>::max()) {
            return std::nullopt;
        }
        value = static_cast<T>(read);
    }
    if (end == start || errno != 0) {
        return std::nullopt;
    }
    while (std::isspace(static_cast<unsigned char>(*end)) != 0) {
        ++end;
    }
    // "08" in base 0 ends up here: octal reading stops at the 8, and the leftover gives no result.
    if (*end != '\0') {
        return std::nullopt;
    }
    return value;
}

template std::optional<uint32_t> ToWholeNumber<uint32_t>(const char*, int);
template std::optional<uint64_t> ToWholeNumber<uint64_t>(const char*, int);
template std::optional<int64_t> ToWholeNumber<int64_t>(const char*, int);

// The divisor is a power of 1024 even when the SI names are chosen: 1536 gives "k" or "Ki" and
// 1024, so the caller's quotient is 1.5. A uint32_t stays below 2^32, so no row above power 30 is
// reached.
double GetUnitPrefix(std::string& prefix, uint32_t value, bool symbol, bool binary)
{
    struct Prefix {
        int power;
        const char* siName;
        const char* siSymbol;
        const char* binaryName;
        const char* binarySymbol;
    };
    static const Prefix kPrefixes[] = {
        {80, "yotta", "Y", "yobi", "Yi"}, {70, "zetta", "Z", "zebi", "Zi"}, {60, "exa", "E", "exbi", "Ei"},
        {50, "peta", "P", "pebi", "Pi"},  {40, "tera", "T", "tebi", "Ti"},  {30, "giga", "G", "gibi", "Gi"},
        {20, "mega", "M", "mebi", "Mi"},  {10, "kilo", "k", "kibi", "Ki"},
    };
    const double amount = static_cast<double>(value);
    for (const Prefix& row : kPrefixes) {
        const double threshold = std::ldexp(1.0, row.power);
        if (threshold <= amount) {
            if (binary) {
                prefix = symbol ? row.binarySymbol : row.binaryName;
            } else {
                prefix = symbol ? row.siSymbol : row.siName;
            }
            return threshold;
        }
    }
    prefix.clear();
    return 1.0;
}

double GetDecimalPrefix(std::string& prefix, double value, bool symbol)
{
    struct Prefix {
        double threshold;
        const char* name;
        const char* symbol;
    };
    // The factor of each row is its threshold.
    static const Prefix kPrefixes[] = {
        {1e24, "yotta", "Y"}, {1e21, "zetta", "Z"}, {1e18, "exa", "E"},   {1e15, "peta", "P"},
        {1e12, "tera", "T"},  {1e9, "giga", "G"},   {1e6, "mega", "M"},   {1e3, "kilo", "k"},
        {1, "", ""},          {1e-3, "milli", "m"}, {1e-6, "micro", "u"}, {1e-9, "nano", "n"},
        {1e-12, "pico", "p"}, {1e-15, "femto", "f"}, {1e-18, "atto", "a"}, {1e-21, "zepto", "z"},
    };
    // The rows must stay in descending order, as the first one reached wins: 0.002 fails 1 and
    // stops at 1e-3. A NaN fails every comparison and falls through to yocto.
    for (const Prefix& row : kPrefixes) {
        if (value >= row.threshold) {
            prefix = symbol ? row.symbol : row.name;
            return row.threshold;
        }
    }
    prefix = symbol ? "y" : "yocto";
    return 1e-24;
}

const char* FromDouble(double value, std::string& text, bool append, const char* format)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format != nullptr ? format : "%f", value);
    if (append) {
        text += buffer;
    } else {
        text = buffer;
    }
    return text.c_str();
}

const char* FromDoubleWithPrefix(double value, std::string& text, bool append, const char* format, bool symbol)
{
    std::string prefix;
    const double factor = GetDecimalPrefix(prefix, value, symbol);
    // 1500000 reaches 1e6 and is formatted as 1.5. The prefix goes on afterwards with +=, so it
    // follows the number whether that replaced or extended the text.
    FromDouble(value / factor, text, append, format);
    text += prefix;
    return text.c_str();
}

const char* FromInt(unsigned value, std::string& text, int append, const char* format)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof(buffer), format != nullptr ? format : "%d", value);
    if (append == 1) {
        text += buffer;
    } else {
        text = buffer;
    }
    return text.c_str();
}

std::string& Replace(std::string& text, const char* search, const char* replacement)
{
    if (search == nullptr) {
        throw error("unable to perform string replacement from null original text");
    }
    if (replacement == nullptr) {
        throw error("unable to perform string replacement with null replacement text");
    }
    const std::size_t searchLength = std::strlen(search);
    // An empty search matches at every position, so with a non-empty replacement the loop below
    // would never end.
    if (searchLength == 0) {
        return text;
    }
    const std::size_t replacementLength = std::strlen(replacement);
    std::string::size_type position = text.find(search);
    while (position != std::string::npos) {
        text.replace(position, searchLength, replacement, replacementLength);
        // Resuming behind the inserted text keeps "a" to "aa" from matching its own output
        // forever.
        position = text.find(search, position + replacementLength);
    }
    return text;
}

int SplitFirst(const char* text, std::string& head, std::string& tail, const char* delimiter)
{
    if (text == nullptr) {
        throw error("unable to split null string");
    }
    if (delimiter == nullptr) {
        throw error("unable to split with null delimeter");
    }
    // The text may be one of the outputs' own characters (Split passes the
    // rest both in and out), so it is copied first.
    const std::string whole(text);
    const std::size_t delimiterLength = std::strlen(delimiter);
    // An empty delimiter counts as not found. Found at 0 instead, it would return the whole text
    // as tail each time and Split would never finish.
    const std::string::size_type position =
        delimiterLength == 0 ? std::string::npos : whole.find(delimiter, 0, delimiterLength);
    if (position != std::string::npos) {
        head = whole.substr(0, position);
        tail = whole.substr(position + delimiterLength);
        return 2;
    }
    head = whole;
    tail.clear();
    return whole.empty() ? 0 : 1;
}

std::size_t Split(std::vector<std::string>& pieces, const char* text, const char* delimiter)
{
    if (text == nullptr) {
        throw error("unable to split null string");
    }
    if (delimiter == nullptr) {
        throw error("unable to split with null delimeter");
    }
    std::string rest(text);
    std::string head;
    // "a,,b," gives "a", "" and "b": after the last delimiter the rest is empty and SplitFirst
    // returns 0. A rest without a delimiter becomes the last piece and is cleared, which ends the
    // loop on the next call.
    while (SplitFirst(rest.c_str(), head, rest, delimiter) != 0) {
        pieces.push_back(head);
    }
    return pieces.size();
}

std::string& TrimLeft(std::string& text, const char* characters)
{
    text.erase(0, text.find_first_not_of(characters));
    return text;
}

std::string& TrimRight(std::string& text, const char* characters)
{
    const std::string::size_type last = text.find_last_not_of(characters);
    // "ab  " has its last kept character at 1, so erasing starts at 2. With nothing to keep, it
    // starts at 0.
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

bool ToBool(const char* text)
{
    if (text == nullptr) {
        throw error("unable to convert null string to boolean");
    }
    if (*text == '\0') {
        throw error("unable to convert empty string to boolean");
    }
    // The match is exact: "1", "yes" or " true" falls through to the throw.
    for (const char* spelling : {"true", "TRUE", "True"}) {
        if (std::strcmp(text, spelling) == 0) {
            return true;
        }
    }
    for (const char* spelling : {"false", "FALSE", "False"}) {
        if (std::strcmp(text, spelling) == 0) {
            return false;
        }
    }
    throw error(std::string("unable to convert \"") + text + "\" to boolean");
}

}  // namespace uString
}  // namespace QX_KEL
