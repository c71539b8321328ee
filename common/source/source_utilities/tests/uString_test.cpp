#include "uString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using namespace QX_KEL;

TEST(ToNumber, ReadsCLiteralConventionsForEveryType)
{
    const uint32_t u32Max = std::numeric_limits<uint32_t>::max();
    const uint64_t u64Max = std::numeric_limits<uint64_t>::max();
    const struct {
        const char* text;
        uint32_t u32;
        int32_t i32;
        uint64_t u64;
        double real;
    } cases[] = {
        // Integers follow the prefix; a double ignores the base the prefix selects.
        {"0", 0, 0, 0, 0.0},
        {"0x1F", 31, 31, 31, 1.0},
        {"0X10", 16, 16, 16, 10.0},
        {"0x", 0, 0, 0, 0.0},
        {"017", 15, 15, 15, 17.0},
        {"08", 0, 0, 0, 8.0},
        {"12abc", 12, 12, 12, 12.0},
        {"abc", 0, 0, 0, 0.0},
        {" 42", 42, 42, 42, 42.0},
        {"-1", u32Max, -1, u64Max, -1.0},
        {"1.5", 1, 1, 1, 1.5},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(uString::ToNumber<uint32_t>(row.text), row.u32) << row.text;
        EXPECT_EQ(uString::ToNumber<int32_t>(row.text), row.i32) << row.text;
        EXPECT_EQ(uString::ToNumber<uint64_t>(row.text), row.u64) << row.text;
        EXPECT_DOUBLE_EQ(uString::ToNumber<double>(row.text), row.real) << row.text;
    }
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
        std::string text = "d=";
        EXPECT_EQ(uString::AppendNumber<int>(text, 7, std::ios_base::fmtflags(), 0, row.width, row.fill),
                  std::string("d=") + row.appended);
    }
    std::string text;
    EXPECT_EQ(uString::AppendNumber<unsigned long long>(text, std::numeric_limits<unsigned long long>::max()),
              "18446744073709551615");
}

TEST(ToNumber, NullAndEmptyTextThrow)
{
    try {
        uString::ToNumber<uint32_t>(nullptr);
        FAIL();
    } catch (const uString::error& e) {
        EXPECT_STREQ(e.what(), "unable to convert null string to numeric");
    }
    try {
        uString::ToNumber<double>("");
        FAIL();
    } catch (const source_utilities_error& e) {
        EXPECT_STREQ(e.what(), "unable to convert empty string to numeric");
    }
}

TEST(ToWholeNumber, OnlyATextThatIsOneNumber)
{
    using U32 = std::optional<uint32_t>;
    using I64 = std::optional<int64_t>;
    const struct {
        const char* text;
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
    for (const auto& row : cases) {
        EXPECT_EQ(uString::ToWholeNumber<uint32_t>(row.text, row.base), row.u32) << row.text;
        EXPECT_EQ(uString::ToWholeNumber<int64_t>(row.text, row.base), row.i64) << row.text;
    }
    EXPECT_EQ(uString::ToWholeNumber<uint64_t>(nullptr), std::nullopt);
    EXPECT_EQ(uString::ToWholeNumber<uint64_t>("18446744073709551615"), std::numeric_limits<uint64_t>::max());
}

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
        for (int flags = 0; flags < 4; ++flags) {
            std::string prefix = "old";
            EXPECT_EQ(uString::GetUnitPrefix(prefix, row.value, flags & 1, flags & 2), row.divisor) << row.value;
            EXPECT_EQ(prefix, row.names[flags]) << row.value << " flags " << flags;
        }
    }
}

TEST(Replace, DoesNotRescanInsertedText)
{
    std::string text = "aaa";
    EXPECT_EQ(uString::Replace(text, "a", "aa"), "aaaaaa");
    text = "x.dll";
    EXPECT_EQ(uString::Replace(text, ".dll", ""), "x");
    text = "a/b/c";
    EXPECT_EQ(uString::Replace(text, "/", "\\"), "a\\b\\c");
    text = "unchanged";
    EXPECT_EQ(uString::Replace(text, "", "x"), "unchanged");
    EXPECT_THROW(uString::Replace(text, nullptr, "x"), uString::error);
    EXPECT_THROW(uString::Replace(text, "x", nullptr), uString::error);
}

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
        EXPECT_EQ(uString::Split(pieces, row.text, ","), row.pieces.size() + 1) << row.text;
        pieces.erase(pieces.begin());
        EXPECT_EQ(pieces, row.pieces) << row.text;
    }
    std::vector<std::string> pieces;
    EXPECT_THROW(uString::Split(pieces, nullptr, ","), uString::error);
    EXPECT_THROW(uString::Split(pieces, "a", nullptr), uString::error);
}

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

TEST(Trim, RemovesCharactersOfTheSet)
{
    std::string text = "abc \r\n";
    EXPECT_EQ(uString::TrimRight(text, " \t\r\n"), "abc");
    text = "   ";
    EXPECT_EQ(uString::TrimLeft(text, " "), "");
    text = "\t x ";
    EXPECT_EQ(uString::TrimLeft(text, " \t"), "x ");
}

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
            ADD_FAILURE() << row.message;
        } catch (const uString::error& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(AppendNumber, AppliesStreamOptions)
{
    std::string text = "n=";
    EXPECT_EQ(uString::AppendNumber(text, 7u), "n=7");
    text.clear();
    EXPECT_EQ(uString::AppendNumber(text, 7, std::ios_base::fmtflags(), 0, 4, '0'), "0007");
    text.clear();
    EXPECT_EQ(uString::AppendNumber(text, 255u, std::ios_base::hex), "ff");
    text.clear();
    EXPECT_EQ(uString::AppendNumber(text, 3.14159265, std::ios_base::fmtflags(), 3), "3.14");
    text.clear();
    EXPECT_EQ(uString::AppendNumber(text, uint64_t(1) << 40), "1099511627776");
}

TEST(FromInt, ReplacesOrAppends)
{
    std::string text = "x";
    EXPECT_STREQ(uString::FromInt(12, text, 0), "12");
    EXPECT_STREQ(uString::FromInt(255, text, 1, "-%02X"), "12-FF");
}

}  // namespace
