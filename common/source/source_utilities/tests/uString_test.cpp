/*
 * Exercises the uString text helpers: parsing and formatting numbers, unit prefixes, replacing,
 * splitting, trimming and reading booleans. Many of the tests walk a local table of inputs and
 * expected results and stream the input into the assertion, so that a failing row can be told from
 * the others. Output strings often start with a marker such as "old" or "kept", which shows
 * whether a call replaces or appends. Refused input is expected as an exception, in several places
 * with its exact message. One test compares with an external command and skips itself when that
 * command gives no usable result.
 */
#include "uString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace QX_KEL;

// Parsing stops at the first character that does not fit, and what was read up to there is the
// result. "08" starts as octal and 8 is no octal digit, so the integers give 0 while the double
// gives 8. For "0x1f" the double passes over the prefix and reads decimal digits up to the f,
// which gives 1.
TEST(ToNumber, ReadsCLiteralConventionsForEveryType)
{
    // "-1" is not refused for the unsigned types: it wraps to their largest value. ToWholeNumber
    // differs here and gives no value for it.
    const uint32_t u32Max = std::numeric_limits<uint32_t>::max();
    const uint64_t u64Max = std::numeric_limits<uint64_t>::max();
    const struct {
        const char* text;
        uint32_t u32;
        int32_t i32;
        uint64_t u64;
        long signedLong;
        double real;
    } cases[] = {
        // Integers follow the prefix; a double ignores the base the prefix selects.
        {"0", 0, 0, 0, 0, 0.0},
        {"0x1f", 31, 31, 31, 31, 1.0},
        {"0x1A", 26, 26, 26, 26, 1.0},
        {"0X10", 16, 16, 16, 16, 10.0},
        {"0x10", 16, 16, 16, 16, 10.0},
        {"0x", 0, 0, 0, 0, 0.0},
        {"017", 15, 15, 15, 15, 17.0},
        {"010", 8, 8, 8, 8, 10.0},
        {"08", 0, 0, 0, 0, 8.0},
        {"12abc", 12, 12, 12, 12, 12.0},
        {"abc", 0, 0, 0, 0, 0.0},
        {" 42", 42, 42, 42, 42, 42.0},
        {"-1", u32Max, -1, u64Max, -1, -1.0},
        {"1.5", 1, 1, 1, 1, 1.5},
        {"2.5e3", 2, 2, 2, 2, 2500.0},
        {"0.5", 0, 0, 0, 0, 0.5},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(uString::ToNumber<uint32_t>(row.text), row.u32) << row.text;
        EXPECT_EQ(uString::ToNumber<int32_t>(row.text), row.i32) << row.text;
        EXPECT_EQ(uString::ToNumber<uint64_t>(row.text), row.u64) << row.text;
        EXPECT_EQ(uString::ToNumber<long>(row.text), row.signedLong) << row.text;
        EXPECT_DOUBLE_EQ(uString::ToNumber<double>(row.text), row.real) << row.text;
    }
    // uint8_t is a character type to the standard streams, so a plain stream extraction would take
    // just the '6' and give 54.
    EXPECT_EQ(uString::ToNumber<uint8_t>("65"), 65) << "digits, not a character";
}

// The instances the trace-side set-up of the decode units uses: the process
// id read back, the date fields and the id appended to the log name.
TEST(NumericText, TraceSetUpInstances)
{
    const struct {
        const char* text;
        unsigned long long value;
    } reads[] = {
        {"0x1F", 31}, {"017", 15}, {"17", 17}, {"0", 0}, {"0x", 0}, {"12 34", 12},
    };
    // The prefix alone decides the base: "17" stays 17 while "017" is octal, 8 + 7 = 15. "12 34"
    // ends at the blank.
    for (const auto& row : reads) {
        EXPECT_EQ(uString::ToNumber<unsigned long long>(row.text), row.value) << row.text;
    }
    EXPECT_THROW(uString::ToNumber<unsigned long long>(nullptr), uString::error);

    const struct {
        std::streamsize width;
        char fill;
        const char* appended;
    } appends[] = {
        {2, '0', "07"},
        {2, 0, "7"},  // the blank fill is dropped with the word's leading blanks
    };
    for (const auto& row : appends) {
        // The width counts for the number alone, not for the text already there: "d=" followed by
        // 7 at width 2 gives "d=07".
        std::string text = "d=";
        EXPECT_EQ(uString::AppendNumber<int>(text, 7, std::ios_base::fmtflags(), 0, row.width, row.fill),
                  std::string("d=") + row.appended);
    }
    std::string text;
    // The largest value needs all 64 bits, so a detour through a signed type or a double would
    // change the digits.
    EXPECT_EQ(uString::AppendNumber<unsigned long long>(text, std::numeric_limits<unsigned long long>::max()),
              "18446744073709551615");
}

TEST(ToNumber, NullAndEmptyTextThrow)
{
    try {
        // FAIL() returns from the test function, so a call that does not throw also skips the
        // empty-text check below.
        uString::ToNumber<uint32_t>(nullptr);
        FAIL();
    } catch (const uString::error& e) {
        EXPECT_STREQ(e.what(), "unable to convert null string to numeric");
    }
    // This one is caught as source_utilities_error, so the exception for empty text must be
    // reachable through that type too, not just as uString::error.
    try {
        uString::ToNumber<double>("");
        FAIL();
    } catch (const source_utilities_error& e) {
        EXPECT_STREQ(e.what(), "unable to convert empty string to numeric");
    }
}

// The strict counterpart of ToNumber: blanks around the number are accepted, but trailing letters,
// a bare "0x" or a value outside the type give nullopt instead of a partial result or an
// exception.
TEST(ToWholeNumber, OnlyATextThatIsOneNumber)
{
    using U32 = std::optional<uint32_t>;
    using I64 = std::optional<int64_t>;
    const struct {
        const char* text;
        // Base 0 lets the prefix choose, so "017" is 15. Base 16 reads "E0" as 224 with or without
        // a leading 0x.
        int base;
        U32 u32;
        I64 i64;
    } cases[] = {
        {"0xE0", 0, 0xE0, 0xE0},
        {"224", 0, 224, 224},
        {"017", 0, 15, 15},
        {" 12 ", 0, 12, 12},
        {"E0", 16, 0xE0, 0xE0},
        {"0xe0", 16, 0xE0, 0xE0},
        {"12abc", 0, std::nullopt, std::nullopt},
        {"abc", 0, std::nullopt, std::nullopt},
        {"", 0, std::nullopt, std::nullopt},
        {"0x", 0, std::nullopt, std::nullopt},
        {"-1", 0, std::nullopt, -1},
        {"0x100000000", 0, std::nullopt, 0x100000000LL},
    };
    // Each text is read at both types because the range check depends on the type: 0x100000000 is
    // 2^32, one more than a uint32_t holds, yet it fits an int64_t.
    for (const auto& row : cases) {
        EXPECT_EQ(uString::ToWholeNumber<uint32_t>(row.text, row.base), row.u32) << row.text;
        EXPECT_EQ(uString::ToWholeNumber<int64_t>(row.text, row.base), row.i64) << row.text;
    }
    // Null gives nullopt here, where ToNumber throws.
    EXPECT_EQ(uString::ToWholeNumber<uint64_t>(nullptr), std::nullopt);
    EXPECT_EQ(uString::ToWholeNumber<uint64_t>("18446744073709551615"), std::numeric_limits<uint64_t>::max());
}

// The divisor is the largest power of 1024 not above the value: 1048575, one below 2^20, still
// takes 1024. A uint32_t ends below 2^32, so giga is the highest prefix it can reach.
TEST(GetUnitPrefix, PowersOf1024ByFlags)
{
    const struct {
        uint32_t value;
        double divisor;
        const char* names[4];  // (symbol, binary): (f,f) (t,f) (f,t) (t,t)
    } cases[] = {
        {1023, 1.0, {"", "", "", ""}},
        {1024, 1024.0, {"kilo", "k", "kibi", "Ki"}},
        {(1u << 20) - 1, 1024.0, {"kilo", "k", "kibi", "Ki"}},
        {1u << 31, std::ldexp(1.0, 30), {"giga", "G", "gibi", "Gi"}},
        {std::numeric_limits<uint32_t>::max(), std::ldexp(1.0, 30), {"giga", "G", "gibi", "Gi"}},
    };
    for (const auto& row : cases) {
        // Bit 0 of the counter is the symbol flag and bit 1 the binary flag, which matches the
        // order of names: 2 means (false, true) and picks "kibi".
        for (int flags = 0; flags < 4; ++flags) {
            // The old content must be gone in each case, also for 1023, whose prefix is empty.
            std::string prefix = "old";
            // The divisors are powers of two and so exact in a double, which allows EXPECT_EQ
            // rather than a tolerance.
            EXPECT_EQ(uString::GetUnitPrefix(prefix, row.value, flags & 1, flags & 2), row.divisor) << row.value;
            EXPECT_EQ(prefix, row.names[flags]) << row.value << " flags " << flags;
        }
    }
}

// The value is divided by the factor of its row, printed with the format, and the prefix is put
// behind it: 1500000 / 1e6 prints as "1.5", then "M". Zero and negative values lie below every
// threshold and fall to the last row, so -5 / 1e-24 gives "-5e+24y". A null format prints six
// decimals.
TEST(FromDoubleWithPrefix, DecimalPrefixesByTable)
{
    const struct {
        double value;
        const char* format;
        const char* withSymbol;
        const char* withName;
    } cases[] = {
        {1500000, "%.1f", "1.5M", "1.5mega"},
        {0.0025, "%g", "2.5m", "2.5milli"},
        {999, "%g", "999", "999"},
        {0, nullptr, "0.000000y", "0.000000yocto"},
        {-5, "%g", "-5e+24y", "-5e+24yocto"},
        // Each threshold takes its own row, just below it the row under.
        {1e24, "%g", "1Y", "1yotta"},
        {1e21, "%g", "1Z", "1zetta"},
        {1e18, "%g", "1E", "1exa"},
        {1e15, "%g", "1P", "1peta"},
        {1e12, "%g", "1T", "1tera"},
        {1e9, "%g", "1G", "1giga"},
        {1e6, "%g", "1M", "1mega"},
        {1e3, "%g", "1k", "1kilo"},
        {999.5, "%g", "999.5", "999.5"},
        {1, "%g", "1", "1"},
        {1e-3, "%g", "1m", "1milli"},
        {1e-6, "%g", "1u", "1micro"},
        {1e-9, "%g", "1n", "1nano"},
        {1e-12, "%g", "1p", "1pico"},
        {1e-15, "%g", "1f", "1femto"},
        {1e-18, "%g", "1a", "1atto"},
        {1e-21, "%g", "1z", "1zepto"},
        {1e-22, "%g", "100y", "100yocto"},
        {2e27, "%g", "2000Y", "2000yotta"},
    };
    // The returned C string and the output string must agree. With the third argument false each
    // call replaces the text, so neither "old" nor the first result may show in the second.
    for (const auto& row : cases) {
        std::string text = "old";
        EXPECT_STREQ(uString::FromDoubleWithPrefix(row.value, text, false, row.format, true), row.withSymbol)
            << row.value;
        EXPECT_EQ(text, row.withSymbol);
        EXPECT_STREQ(uString::FromDoubleWithPrefix(row.value, text, false, row.format, false), row.withName)
            << row.value;
    }

    std::string prefix = "old";
    EXPECT_EQ(uString::GetDecimalPrefix(prefix, 2.5e6, false), 1e6);
    EXPECT_EQ(prefix, "mega");
    // 0.5 is below 1 and takes the row under it, 1e-3, so it would be shown as 500 of that unit.
    EXPECT_EQ(uString::GetDecimalPrefix(prefix, 0.5, true), 1e-3);
    EXPECT_EQ(prefix, "m");
    // The factor 1 has an empty prefix, which must also clear the "m" left by the call before.
    EXPECT_EQ(uString::GetDecimalPrefix(prefix, 5, true), 1.0);
    EXPECT_EQ(prefix, "");

    std::string text = "f=";
    EXPECT_STREQ(uString::FromDoubleWithPrefix(2.5e6, text, true, "%.2f", true), "f=2.50M");
    // Appending builds on the line above, and without a format the number has six decimals.
    EXPECT_STREQ(uString::FromDouble(0.5, text, true), "f=2.50M0.500000");
    EXPECT_STREQ(uString::FromDouble(0.5, text, false, "%.1f"), "0.5");
}

// Output longer than the 1024-byte buffer is cut to 1023 characters.
TEST(FromDouble, LongOutputIsCut)
{
    std::string text;
    // The format pads "1.0" with blanks on the right to 1100 characters, so the cut falls in the
    // padding and the digits stay at the front.
    uString::FromDouble(1.0, text, false, "%-1100.1f");
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text.find_last_not_of(' '), 2u);
    EXPECT_EQ(text.substr(0, 3), "1.0");
    std::string prefixed = "x";
    uString::FromDoubleWithPrefix(2e6, prefixed, true, "%-1100.1f", true);
    // The cut applies to the printed number alone: one character that was there, 1023 of the
    // number, then the prefix, which is added after the cut and so survives it.
    EXPECT_EQ(prefixed.size(), 1u + 1023u + 1u);
    EXPECT_EQ(prefixed.back(), 'M');
}

// From mega up the prefixes agree with coreutils' numfmt (which writes "K"
// where this writes "k", below the values tried).
TEST(FromDoubleWithPrefix, AgreesWithNumfmt)
{
    const char* values[] = {"1000000",          "1500000",          "1234567",           "999900000",
                            "2500000000",       "12300000000000",   "7000000000000000",  "3200000000000000000",
                            "4000000000000000000000", "5100000000000000000000000"};
    // numfmt rounds away from zero by default, which would turn 1234567 into 1.3M. Rounding to
    // nearest gives 1.2M, as printf does.
    std::string command = "numfmt --to=si --round=nearest --format=%.1f";
    for (const char* value : values) {
        command += std::string(" ") + value;
    }
    // All values go into one command, and numfmt prints a line for each in order, so
    // expected[index] belongs to values[index].
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> expected;
    char line[128];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        // fgets keeps the line end. For a line of nothing else the search gives npos, and npos + 1
        // wraps to 0, which erases it all.
        text.erase(text.find_last_not_of('\n') + 1);
        expected.push_back(text);
    }
    // popen succeeds even if the shell cannot find the command. That shows only in the exit status
    // or in missing lines, so the decision to skip comes after reading.
    if (pclose(pipe) != 0 || expected.size() != std::size(values)) {
        GTEST_SKIP() << "numfmt is not available";
    }
    for (std::size_t index = 0; index < std::size(values); ++index) {
        std::string text;
        uString::FromDoubleWithPrefix(std::stod(values[index]), text, false, "%.1f", true);
        EXPECT_EQ(text, expected[index]) << values[index];
    }
}

// The search goes on behind the inserted text. Rescanning it would never end for "a" replaced by
// "aa".
TEST(Replace, DoesNotRescanInsertedText)
{
    std::string text = "aaa";
    EXPECT_EQ(uString::Replace(text, "a", "aa"), "aaaaaa");
    text = "x.dll";
    EXPECT_EQ(uString::Replace(text, ".dll", ""), "x");
    text = "a/b/c";
    EXPECT_EQ(uString::Replace(text, "/", "\\"), "a\\b\\c");
    text = "unchanged";
    // An empty search text would match at every position, so it leaves the text as it is.
    EXPECT_EQ(uString::Replace(text, "", "x"), "unchanged");
    EXPECT_THROW(uString::Replace(text, nullptr, "x"), uString::error);
    EXPECT_THROW(uString::Replace(text, "x", nullptr), uString::error);
}

// Empty pieces at the start and in the middle are kept, but a delimiter at the end opens no
// further piece: "a," gives one.
TEST(Split, PiecesBetweenDelimiters)
{
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b,,c", {"a", "b", "", "c"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},
        {"", {}},
    };
    for (const auto& row : cases) {
        std::vector<std::string> pieces{"kept"};
        // Split appends and returns the size of the whole vector, so "a,b,,c" gives 4 + 1 with the
        // piece already there.
        EXPECT_EQ(uString::Split(pieces, row.text, ","), row.pieces.size() + 1) << row.text;
        pieces.erase(pieces.begin());
        EXPECT_EQ(pieces, row.pieces) << row.text;
    }
    std::vector<std::string> pieces;
    EXPECT_THROW(uString::Split(pieces, nullptr, ","), uString::error);
    EXPECT_THROW(uString::Split(pieces, "a", nullptr), uString::error);
}

// The result tells the cases apart where head and tail cannot: 0 for empty text, 1 without a
// delimiter, 2 with one, even if both sides are empty. The first delimiter alone divides, so
// "k=x=y" leaves "x=y" as the tail.
TEST(SplitFirst, HeadTailAndCount)
{
    std::string head = "h";
    std::string tail = "t";
    EXPECT_EQ(uString::SplitFirst("=", head, tail, "="), 2);
    EXPECT_EQ(head, "");
    EXPECT_EQ(tail, "");
    EXPECT_EQ(uString::SplitFirst("abc", head, tail, "="), 1);
    EXPECT_EQ(head, "abc");
    EXPECT_EQ(tail, "");
    EXPECT_EQ(uString::SplitFirst("", head, tail, "="), 0);
    EXPECT_EQ(uString::SplitFirst("k=x=y", head, tail, "="), 2);
    EXPECT_EQ(head, "k");
    EXPECT_EQ(tail, "x=y");
    try {
        uString::SplitFirst(nullptr, head, tail, "=");
        FAIL();
    } catch (const uString::error& e) {
        EXPECT_STREQ(e.what(), "unable to split null string");
    }
    try {
        uString::SplitFirst("a", head, tail, nullptr);
        FAIL();
    } catch (const uString::error& e) {
        EXPECT_STREQ(e.what(), "unable to split with null delimeter");
    }
}

// The second argument is a set of characters, not a word to match. Text made up of the set alone
// becomes empty, and each function leaves the other end untouched.
TEST(Trim, RemovesCharactersOfTheSet)
{
    std::string text = "abc \r\n";
    EXPECT_EQ(uString::TrimRight(text, " \t\r\n"), "abc");
    text = "   ";
    EXPECT_EQ(uString::TrimLeft(text, " "), "");
    text = "\t x ";
    EXPECT_EQ(uString::TrimLeft(text, " \t"), "x ");
}

// The text must match a spelling exactly: blanks are not trimmed, so " true" is refused.
TEST(ToBool, OnlySixSpellings)
{
    for (const char* yes : {"true", "TRUE", "True"}) {
        EXPECT_TRUE(uString::ToBool(yes)) << yes;
    }
    for (const char* no : {"false", "FALSE", "False"}) {
        EXPECT_FALSE(uString::ToBool(no)) << no;
    }
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {nullptr, "unable to convert null string to boolean"},
        {"", "unable to convert empty string to boolean"},
        {" true", "unable to convert \" true\" to boolean"},
        {"yes", "unable to convert \"yes\" to boolean"},
    };
    for (const auto& row : refused) {
        try {
            uString::ToBool(row.text);
            // ADD_FAILURE lets the remaining rows run. The message names the row because the text
            // of the first one is null.
            ADD_FAILURE() << row.message;
        } catch (const uString::error& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

// The calls append, so the text is cleared between them.
TEST(AppendNumber, AppliesStreamOptions)
{
    std::string text = "n=";
    EXPECT_EQ(uString::AppendNumber(text, 7u), "n=7");
    text.clear();
    EXPECT_EQ(uString::AppendNumber(text, 7, std::ios_base::fmtflags(), 0, 4, '0'), "0007");
    text.clear();
    EXPECT_EQ(uString::AppendNumber(text, 255u, std::ios_base::hex), "ff");
    text.clear();
    // In the default notation the precision counts significant digits, not decimals: 3 gives
    // "3.14".
    EXPECT_EQ(uString::AppendNumber(text, 3.14159265, std::ios_base::fmtflags(), 3), "3.14");
    text.clear();
    EXPECT_EQ(uString::AppendNumber(text, uint64_t(1) << 40), "1099511627776");
}

// A third argument of 0 replaces the text, 1 appends to it: "x" becomes "12", then "12-FF".
TEST(FromInt, ReplacesOrAppends)
{
    std::string text = "x";
    EXPECT_STREQ(uString::FromInt(12, text, 0), "12");
    EXPECT_STREQ(uString::FromInt(255, text, 1, "-%02X"), "12-FF");
}

}  // namespace
