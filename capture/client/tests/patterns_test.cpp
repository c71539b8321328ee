/*
 * Exercises the pattern checkers that CreatePattern makes and the bit-stream helpers CountOnes,
 * CountCommonOnes and BitCorrelation. The pattern tests are tables of words: a checker gets the
 * previous word, the next word and the caller's valid flag, and returns true for an error. The
 * stream tests compare the helpers with slow bit-by-bit counts over seeded random words. Those
 * counts rest on BitOf, which fixes the order in which bits are numbered.
 */
#include "patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "capture_exception.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;

// Every word of every cycle, with the word that must follow it.
TEST(Pattern, EachWordOfACycleExpectsItsSuccessor)
{
    // The rows of a name and pin count close a cycle. The four-pin walk repeats the nibbles 0, 1,
    // 2, 4, 8, and with four nibbles to a word it takes five words to come round: 0x0124, 0x8012,
    // 0x4801, 0x2480, 0x1248.
    const struct {
        const char* name;
        int pins;
        uint16_t previous;
        uint16_t next;
    } cases[] = {
        {"a5", 1, 0x5555, 0x5555},   {"a5", 2, 0x6666, 0x6666},   {"a5", 4, 0x5A5A, 0x5A5A},
        {"f0", 1, 0x5555, 0x5555},   {"f0", 2, 0x3333, 0x3333},   {"f0", 4, 0x0F0F, 0x0F0F},
        {"ramp0", 1, 0x5555, 0x5555}, {"ramp0", 2, 0x1B1B, 0x1B1B}, {"ramp0", 4, 0x0123, 0x4567},
        {"ramp0", 4, 0x4567, 0x89AB}, {"ramp0", 4, 0x89AB, 0xCDEF}, {"ramp0", 4, 0xCDEF, 0x0123},
        {"ramp", 4, 0xCDEF, 0x0123},
        {"ramp1", 1, 0xAAAA, 0xAAAA}, {"ramp1", 2, 0x6C6C, 0x6C6C}, {"ramp1", 4, 0x1234, 0x5678},
        {"ramp1", 4, 0x5678, 0x9ABC}, {"ramp1", 4, 0x9ABC, 0xDEF0}, {"ramp1", 4, 0xDEF0, 0x1234},
        {"walk", 1, 0x5555, 0x5555}, {"walk", 2, 0x1861, 0x8618}, {"walk", 2, 0x8618, 0x6186},
        {"walk", 2, 0x6186, 0x1861}, {"walk", 4, 0x0124, 0x8012}, {"walk", 4, 0x8012, 0x4801},
        {"walk", 4, 0x4801, 0x2480}, {"walk", 4, 0x2480, 0x1248}, {"walk", 4, 0x1248, 0x0124},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.pins) + " " + std::to_string(row.previous));
        const auto pattern = CreatePattern(row.name, row.pins);
        bool valid = true;
        EXPECT_FALSE(pattern->check(row.previous, row.next, valid));
        EXPECT_TRUE(valid);
        // One flipped bit must be enough, for example 0x5455 in place of 0x5555. valid is still
        // true from the call above, so this word is judged and not merely used to get back in
        // step.
        EXPECT_TRUE(pattern->check(row.previous, row.next ^ 0x0100, valid));
        EXPECT_FALSE(valid);
    }
    // This pattern has one cycle of three words for every pin count tried, 3 and 8 included.
    for (int pins : {1, 2, 3, 4, 8}) {
        const auto pattern = CreatePattern("ff0", pins);
        const uint16_t cycle[] = {0x0FF0, 0xFF0F, 0xF0FF};
        for (int index = 0; index < 3; ++index) {
            // Set anew for each step: the error provoked at the end of a step may leave it false,
            // and the next word would then go unjudged.
            bool valid = true;
            EXPECT_FALSE(pattern->check(cycle[index], cycle[(index + 1) % 3], valid)) << pins;
            // Neighbouring words of the cycle all differ, so a repeated word is an error.
            EXPECT_TRUE(pattern->check(cycle[index], cycle[index], valid)) << pins;
        }
    }
}

// A reported error clears valid; the next word only brings the checker back
// in step, even when it is wrong too.
TEST(Pattern, AReportedErrorIsFollowedByResynchronisation)
{
    const auto f0 = CreatePattern("f0", 4);
    bool valid = true;
    EXPECT_FALSE(f0->check(0x0F0F, 0x0F0F, valid));
    EXPECT_TRUE(valid);
    EXPECT_TRUE(f0->check(0x0F0F, 0x0F0E, valid));
    EXPECT_FALSE(valid);
    // The previous word is the faulty 0x0F0E, yet no error is returned because valid came in
    // false. The call sets it back to true, so the later 0x0000 is reported again.
    EXPECT_FALSE(f0->check(0x0F0E, 0x0F0F, valid));
    EXPECT_TRUE(valid);
    EXPECT_FALSE(f0->check(0x0F0F, 0x0F0F, valid));
    EXPECT_TRUE(f0->check(0x0F0F, 0x0000, valid));

    // A previous word outside the pattern is an error whatever follows.
    const auto ramp = CreatePattern("ramp0", 4);
    valid = true;
    // 0x1234 belongs to the ramp1 cycle, not to ramp0. Neither a proper ramp0 word nor 0x5678, its
    // successor in ramp1, makes up for that. valid is set by hand before both calls, since a false
    // flag would hide the error.
    EXPECT_TRUE(ramp->check(0x1234, 0x0123, valid));
    valid = true;
    EXPECT_TRUE(ramp->check(0x1234, 0x5678, valid));

    // This checker accepts any pair of words, and also a pin count of 3, which several others
    // refuse.
    const auto none = CreatePattern("none", 3);
    for (uint16_t word : {0x0000, 0x1234, 0xFFFF}) {
        valid = true;
        EXPECT_FALSE(none->check(word, 0x4321, valid));
        EXPECT_TRUE(valid);
    }
}

// Creating checks the name; checking checks the pin count.
TEST(Pattern, NamesAndPinCountsThatHaveNoChecker)
{
    const struct {
        const char* name;
        int pins;
        const char* text;
    } unsupported[] = {
        {"a5", 3, "unsupported number of pins for a5 pattern"},
        {"f0", 8, "unsupported number of pins for f0 pattern"},
        {"ramp0", 3, "unsupported number of pins for ramp pattern"},
        {"ramp", 0, "unsupported number of pins for ramp pattern"},
        {"ramp1", 3, "unsupported number of pins ramp pattern"},
        {"walk", 3, "unsupported number of pins walking 1 pattern"},
        {"lfsr", 1, "automatic lfsr pattern verification not supported"},
    };
    for (const auto& row : unsupported) {
        const auto pattern = CreatePattern(row.name, row.pins);
        bool valid = true;
        // CreatePattern stays outside the try block, so an exception thrown at creation fails the
        // test instead of passing for the one expected from check.
        try {
            pattern->check(0, 0, valid);
            ADD_FAILURE() << row.name;
        } catch (const Exception& error) {
            EXPECT_EQ(error.status(), Exception::eFAIL);
            EXPECT_STREQ(error.text(), row.text);
        }
    }

    // Here what() is compared, which puts the status name, its number and a fixed phrase before
    // the detail. The null row has no detail. Names are case-sensitive: "ramp" is known, "RAMP" is
    // not.
    const struct {
        const char* name;
        int status;
        const char* message;
    } badNames[] = {
        {nullptr, Exception::eNULL, "eNULL(4) : null parameter"},
        {"RAMP", Exception::eFAIL, "eFAIL(1) : operation failed : unknown pattern RAMP"},
        {"", Exception::eFAIL, "eFAIL(1) : operation failed : unknown pattern "},
    };
    for (const auto& row : badNames) {
        try {
            CreatePattern(row.name, 4);
            ADD_FAILURE() << row.message;
        } catch (const Exception& error) {
            EXPECT_EQ(error.status(), row.status);
            EXPECT_STREQ(error.what(), row.message);
        }
    }
}

TEST(Pattern, OnesDensityByPattern)
{
    // For ff0 the cycle 0x0FF0, 0xFF0F, 0xF0FF holds 8 + 12 + 12 = 32 ones in 48 bits, hence 2/3.
    // lfsr has a density although its check throws.
    const struct {
        const char* name;
        double density;
    } cases[] = {
        {"none", 0.5}, {"f0", 0.5}, {"a5", 0.5},    {"ff0", 2.0 / 3.0}, {"ramp0", 0.5},
        {"ramp", 0.5}, {"ramp1", 0.5}, {"walk", 0.2}, {"lfsr", 0.5},
    };
    for (const auto& row : cases) {
        EXPECT_DOUBLE_EQ(CreatePattern(row.name, 2)->onesDensity(), row.density) << row.name;
    }
}

// The stream's bit k, as the helpers number bits.
bool BitOf(const std::vector<uint16_t>& words, uint64_t bit)
{
    // Bits run from the lowest of the first word upwards: bit 17 is bit 1 of words[1]. There is no
    // bounds check, so callers keep bit below 16 times the word count.
    return ((words[bit / 16] >> (bit % 16)) & 1) != 0;
}

std::vector<uint16_t> RandomWords(std::size_t count, unsigned seed)
{
    // A fixed seed gives the same words on every run, so a failure can be repeated.
    std::mt19937 generator(seed);
    std::vector<uint16_t> words(count);
    for (uint16_t& word : words) {
        word = static_cast<uint16_t>(generator());
    }
    return words;
}

double ReferenceOnes(const std::vector<uint16_t>& words, uint64_t first, uint64_t count)
{
    double ones = 0;
    for (uint64_t i = 0; i < count; ++i) {
        ones += BitOf(words, first + i) ? 1 : 0;
    }
    return ones;
}

// Counts over every split of words and 64-bit groups agree with a count bit
// by bit, also up to the streams' last bit, so that a read past them shows
// under the address sanitizer.
TEST(BitStream, CountsAgreeWithABitByBitCount)
{
    const std::vector<uint16_t> a = RandomWords(40, 1);
    const std::vector<uint16_t> b = RandomWords(40, 2);
    const uint64_t bits = 16 * a.size();
    const uint64_t firsts[] = {0, 1, 15, 16, 17, 63, 64, 100};
    const uint64_t counts[] = {0, 1, 15, 16, 17, 63, 64, 65, 200, 400};
    const uint64_t offsets[] = {0, 1, 7, 16, 33, 64, 81};
    for (uint64_t count : counts) {
        for (uint64_t first : firsts) {
            EXPECT_EQ(CountOnes(a.data(), first, count), ReferenceOnes(a, first, count)) << first << " " << count;
        }
        // For a count of 0 this is 640, one past the last bit, where nothing may be read.
        const uint64_t toTheEnd = bits - count;
        EXPECT_EQ(CountOnes(a.data(), toTheEnd, count), ReferenceOnes(a, toTheEnd, count)) << count;
        for (uint64_t offset : offsets) {
            // The last start makes the window in b end exactly at its last bit: with count 400 and
            // offset 81 it is 159, and 159 + 81 + 400 = 640. The largest count and offset add up
            // to 481, so the subtraction can't wrap.
            for (uint64_t first : {uint64_t{0}, uint64_t{5}, uint64_t{16}, bits - count - offset}) {
                double common = 0;
                for (uint64_t i = 0; i < count; ++i) {
                    common += BitOf(a, first + i) && BitOf(b, first + offset + i) ? 1 : 0;
                }
                EXPECT_EQ(CountCommonOnes(a.data(), b.data(), first, count, offset), common)
                    << first << " " << count << " " << offset;
            }
        }
    }
}

TEST(BitStream, CorrelationOfEqualInverseConstantAndDelayedStreams)
{
    const std::vector<uint16_t> a = RandomWords(256, 3);
    // 3200 of the 4096 bits, which leaves room for the start at 5 and for offsets up to 31 below.
    const uint64_t count = 16 * 200;
    std::vector<uint16_t> inverse(a);
    for (uint16_t& word : inverse) {
        word = static_cast<uint16_t>(~word);
    }
    EXPECT_DOUBLE_EQ(BitCorrelation(a.data(), a.data(), 5, count, 0), 1.0);
    EXPECT_DOUBLE_EQ(BitCorrelation(a.data(), inverse.data(), 5, count, 0), -1.0);

    // A constant stream has no variance, so its correlation is undefined. Either NaN or an
    // infinity is accepted, but not an ordinary number.
    for (uint16_t constant : {uint16_t{0}, uint16_t{0xFFFF}}) {
        const std::vector<uint16_t> flat(a.size(), constant);
        const double correlation = BitCorrelation(a.data(), flat.data(), 0, count, 0);
        EXPECT_TRUE(std::isnan(correlation) || std::isinf(correlation)) << correlation;
    }

    // b is a delayed by k bits: it peaks at offset k.
    for (uint64_t delay : {uint64_t{0}, uint64_t{3}, uint64_t{16}, uint64_t{21}}) {
        std::vector<uint16_t> delayed(a.size(), 0);
        // With a delay of 21, bit 0 of a lands in bit 5 of word 1. The first bits of the copy stay
        // zero, and those pushed past the end are dropped, beyond the range compared below.
        for (uint64_t bit = 0; bit + delay < 16 * a.size(); ++bit) {
            if (BitOf(a, bit)) {
                delayed[(bit + delay) / 16] |= static_cast<uint16_t>(1u << ((bit + delay) % 16));
            }
        }
        uint64_t best = 0;
        // Below any possible correlation, so the first offset is taken whatever its value.
        double bestCorrelation = -2;
        for (uint64_t offset = 0; offset < 32; ++offset) {
            const double correlation = BitCorrelation(a.data(), delayed.data(), 0, count, offset);
            if (correlation > bestCorrelation) {
                bestCorrelation = correlation;
                best = offset;
            }
        }
        EXPECT_EQ(best, delay);
        EXPECT_DOUBLE_EQ(bestCorrelation, 1.0);
    }
}

}  // namespace
