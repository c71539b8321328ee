// The classification rules of the instruction-word decoder, as data: a bit
// test per rule, and the opcode spaces the rule asks, each with the recipe of
// the key it cuts out of the word. One loop walks them; the first rule whose
// test passes decides the word.
#include <cstddef>

#include "opcode_table.h"
#include "word_fields.h"

namespace q8x {

namespace {

// A key: the unsigned field of bits `lowFirst`-`lowLast`, with the field of
// bits `highFirst`-`highLast` above it (none when highLast < highFirst).
struct KeyRecipe {
    int lowFirst;
    int lowLast;
    int highFirst;
    int highLast;
};

constexpr KeyRecipe Bits(int first, int last)
{
    return {first, last, 0, -1};
}

constexpr KeyRecipe Above(int highFirst, int highLast, int lowFirst, int lowLast)
{
    return {lowFirst, lowLast, highFirst, highLast};
}

int32_t CutKey(uint32_t word, const KeyRecipe& recipe)
{
    const uint32_t low = Field(word, recipe.lowFirst, recipe.lowLast);
    const uint32_t high = Field(word, recipe.highFirst, recipe.highLast);
    return static_cast<int32_t>((high << (recipe.lowLast - recipe.lowFirst + 1)) | low);
}

// Keys used by several rules.
constexpr KeyRecipe kKeyD = Above(20, 25, 5, 7);  // bits 20-25 x 8 + bits 5-7
constexpr KeyRecipe kKeyG = Bits(5, 13);
constexpr KeyRecipe kKeyV = Bits(5, 12);

// A rule's test: (word & mask) equals value or otherValue, and, when
// anyOfMask is not 0, at least one of its bits is set.
struct WordTest {
    uint32_t mask;
    uint32_t value;
    uint32_t otherValue;
    uint32_t anyOfMask;
};

constexpr WordTest Is(uint32_t mask, uint32_t value)
{
    return {mask, value, value, 0};
}

constexpr WordTest IsEither(uint32_t mask, uint32_t value, uint32_t otherValue)
{
    return {mask, value, otherValue, 0};
}

constexpr WordTest IsWithAnyOf(uint32_t mask, uint32_t value, uint32_t anyOfMask)
{
    return {mask, value, value, anyOfMask};
}

bool Passes(uint32_t word, const WordTest& test)
{
    const uint32_t masked = word & test.mask;
    if (masked != test.value && masked != test.otherValue) {
        return false;
    }
    return test.anyOfMask == 0 || (word & test.anyOfMask) != 0;
}

struct SpaceQuery {
    int position;  // 0 ends the list
    KeyRecipe key;
};

constexpr SpaceQuery Ask(std::string_view space, KeyRecipe key)
{
    return {SpacePosition(space), key};
}

// How a rule asks its spaces: in turn until one holds the key, or just the
// one that bits 10-11 of the word choose.
enum class Asking { InTurn, ByBits10To11 };

constexpr int kMaxSpacesPerRule = 4;

struct ClassRule {
    WordTest test;
    WordClass::Kind kind;  // Found: ask `spaces`; an extension kind: no lookup
    Asking asking;
    SpaceQuery spaces[kMaxSpacesPerRule];
};

constexpr ClassRule Rule(WordTest test, SpaceQuery first, SpaceQuery second = {},
                         SpaceQuery third = {}, SpaceQuery fourth = {})
{
    return {test, WordClass::Kind::Found, Asking::InTurn, {first, second, third, fourth}};
}

constexpr ClassRule ChosenByBits10To11(WordTest test, SpaceQuery when0, SpaceQuery when1,
                                       SpaceQuery when2, SpaceQuery when3)
{
    return {test, WordClass::Kind::Found, Asking::ByBits10To11, {when0, when1, when2, when3}};
}

constexpr ClassRule Extension(WordTest test, WordClass::Kind kind)
{
    return {test, kind, Asking::InTurn, {}};
}

// Word fields the tests look at: class = bits 2-4 (mask 0x1C), unit field =
// bits 8-13 (0x3F00), side field = bits 24-25 (0x3000000), bits 1-4
// (0x1E), bits 2-9 (0x3FC), pair = bits 10-11 (0xC00).
constexpr uint32_t kClass = 0x1C;
constexpr uint32_t kUnitField = 0x3F00;
constexpr uint32_t kSideField = 0x3000000;
constexpr uint32_t kBits1To4 = 0x1E;
constexpr uint32_t kBits2To9 = 0x3FC;
constexpr uint32_t kPair = 0xC00;
constexpr uint32_t kBit13 = 1u << 13;
constexpr uint32_t kBit24 = 1u << 24;
constexpr uint32_t kBit25 = 1u << 25;

// Class values in place (bits 2-4), and bits 2-9 values in place.
constexpr uint32_t Class(uint32_t value) { return value << 2; }
constexpr uint32_t Bits2To9(uint32_t value) { return value << 2; }
constexpr uint32_t Bits1To4(uint32_t value) { return value << 1; }
constexpr uint32_t Pair(uint32_t value) { return value << 10; }

constexpr ClassRule kRules[] = {
    // Class 0: the L unit.
    /*  1 */ Rule(Is(kClass | kUnitField, Class(0)), Ask("L1S", kKeyD), Ask("L1S_E", kKeyD)),
    /*  2 */ Rule(Is(kClass | kUnitField | kSideField, Class(0) | 0x800 | 0x1000000), Ask("L2S_MV", kKeyG)),
    /*  3 */ Rule(Is(kClass | 0x3FC0 | kSideField, Class(0) | 0x18C0 | 0x2000000), Ask("L2S_MVKNC_S64", kKeyG)),
    /*  4 */ Rule(Is(kClass | kUnitField | kBit24, Class(0) | 0x1800 | kBit24), Ask("L2S_MVK", kKeyG)),
    /*  5 */ Rule(Is(kClass | kUnitField | kSideField, Class(0) | 0x1800), Ask("L2S_MVKNC", kKeyG)),
    /*  6 */ Rule(Is(kClass, Class(0)), Ask("L2S", kKeyG), Ask("L2S_E", kKeyG)),
    /*  7 */ Rule(Is(kBits2To9, Bits2To9(142)), Ask("L3SP", Bits(10, 10)), Ask("L3SP_E", Bits(10, 10))),
    // Class 1: the S unit, under the same tests.
    /*  8 */ Rule(Is(kClass | kUnitField, Class(1)), Ask("S1S", kKeyD), Ask("S1S_E", kKeyD)),
    /*  9 */ Rule(Is(kClass | kUnitField | kSideField, Class(1) | 0x800 | 0x1000000), Ask("S2S_MV", kKeyG)),
    /* 10 */ Rule(Is(kClass | 0x3FC0 | kSideField, Class(1) | 0x18C0 | 0x2000000), Ask("S2S_MVKNC_S64", kKeyG)),
    /* 11 */ Rule(Is(kClass | kUnitField | kBit24, Class(1) | 0x1800 | kBit24), Ask("S2S_MVK", kKeyG)),
    /* 12 */ Rule(Is(kClass | kUnitField | kSideField, Class(1) | 0x1800), Ask("S2S_MVKNC", kKeyG)),
    /* 13 */ Rule(Is(kClass, Class(1)), Ask("S2S", kKeyG), Ask("S2S_E", kKeyG)),
    /* 14 */ Rule(Is(kBits2To9, Bits2To9(150)), Ask("S3SP", Bits(10, 10)), Ask("S3SP_E", Bits(10, 10))),
    // Class 2: the M and N units.
    /* 15 */ Rule(Is(kClass | kUnitField, Class(2)), Ask("M1S", kKeyD)),
    /* 16 */ Rule(Is(kClass | kUnitField | kSideField, Class(2) | 0x800 | 0x1000000), Ask("M2S_MV", kKeyV)),
    /* 17 */ Rule(Is(kClass | kUnitField | kBit24, Class(2) | 0x900 | kBit24), Ask("M2S_MVK", kKeyV)),
    /* 18 */ Rule(Is(kClass | kUnitField | kSideField, Class(2) | 0x900), Ask("M2S_MVKNC", kKeyV)),
    /* 19 */ Rule(Is(kClass | kBit13, Class(2)), Ask("M2S", kKeyV), Ask("M2S_E", kKeyV)),
    /* 20 */ Rule(Is(kBits2To9, Bits2To9(158)), Ask("M3SP", Bits(10, 10)), Ask("M3SP_E", Bits(10, 10))),
    /* 21 */ Rule(Is(kClass | kUnitField | kSideField, Class(2) | 0x2100 | 0x1000000), Ask("N2S_MV", kKeyV)),
    /* 22 */ Rule(Is(kClass, Class(2)), Ask("N2S", kKeyV), Ask("N2SE", kKeyV)),
    // Bits 1-4 = 7: the C unit, and the unit-less words.
    /* 23 */ Rule(Is(kBits1To4 | kUnitField, Bits1To4(7)), Ask("C1S", kKeyD), Ask("C1S_E", kKeyD)),
    /* 24 */ Rule(Is(0x3FFE, 0x427 << 1), Ask("UNL", Bits(14, 18))),
    /* 25 */ Rule(Is(0x3FFE, 0x407 << 1), Ask("C2SDUP", Bits(20, 24))),
    /* 26 */ Rule(Is(kBits1To4 | 0x3F80, Bits1To4(7) | 0x3D80), Ask("C1SM", Bits(20, 25))),
    /* 27 */ Rule(Is(kBits1To4 | (1u << 10), Bits1To4(7) | (1u << 10)), Ask("C2SM", Above(11, 13, 7, 9))),
    /* 28 */ Rule(Is(kBits1To4 | kUnitField | kSideField, Bits1To4(7) | 0x1000 | 0x1000000), Ask("C2S_MV", kKeyG)),
    /* 29 */ Rule(Is(kBits1To4, Bits1To4(7)), Ask("C2S", kKeyG), Ask("C2S_E", kKeyG)),
    /* 30 */ Rule(Is(kBits2To9, Bits2To9(166)), Ask("C3SP", Bits(10, 10)), Ask("C3SP_E", Bits(10, 10))),
    // Bits 1-8 = 13: the P unit.
    /* 31 */ Rule(IsWithAnyOf(0x1FE, 13 << 1, 0x3E00), Ask("P2S", Bits(9, 13))),
    /* 32 */ Rule(Is(0x1FE, 13 << 1), Ask("P1S", Bits(20, 25))),
    // The D units.
    /* 33 */ ChosenByBits10To11(IsEither(kBits1To4 | kBit25, Bits1To4(6) | kBit25, Bits1To4(10) | kBit25),
                                Ask("D2SE", Bits(5, 11)), Ask("D2S", Bits(5, 11)),
                                Ask("D2SDUP", Bits(5, 11)), Ask("D2SUNPK", Bits(5, 11))),
    /* 34 */ Rule(IsEither(0x7E, 30 << 1, 62 << 1), Ask("D2SSA_MV", Bits(7, 13)), Ask("D2SSA", Bits(7, 13)),
                  Ask("D2SSA_E", Bits(7, 13)), Ask("D2SSA_ADDKPC", Bits(7, 13))),
    /* 35 */ Rule(IsEither(kBits1To4, Bits1To4(6), Bits1To4(10)), Ask("D2SS", Bits(5, 9))),
    // Class 4: lookup table, stores and streams.
    /* 36 */ Rule(Is(kClass | kPair | kBit25, Class(4) | Pair(2)), Ask("LUT", Bits(5, 9))),
    /* 37 */ Rule(Is(kClass | kBit25, Class(4)), Ask("ST2SS_K0", Bits(5, 7)), Ask("ST2SS_S27", Bits(5, 7)),
                  Ask("ST2SS", Bits(5, 7)), Ask("STPRED", Bits(5, 7))),
    /* 38 */ Rule(Is(kClass | kPair, Class(4) | Pair(1)), Ask("SE", Bits(5, 9))),
    /* 39 */ Rule(Is(kClass | kPair, Class(4) | Pair(2)), Ask("ST2SPCK_P", Bits(5, 9)), Ask("ST2SPCK", Bits(5, 9))),
    /* 40 */ Rule(Is(kClass | kPair, Class(4) | Pair(0)), Ask("ST2SE_P", Bits(5, 9)), Ask("ST2SE", Bits(5, 9))),
    /* 41 */ Rule(Is(kClass | kPair, Class(4) | Pair(3)), Ask("ST2S_K0", Above(25, 25, 5, 11)),
                  Ask("ST2S_S27", Above(25, 25, 5, 11)), Ask("ST2S_P", Above(25, 25, 5, 11)),
                  Ask("ST2S", Above(25, 25, 5, 11))),
    // Branches and extension words.
    /* 42 */ Rule(Is(0x3FF, 0x1E), Ask("BRO", Bits(10, 13))),
    /* 43 */ Rule(Is(0x1F, 0x1E), Ask("BRK", Above(27, 27, 5, 7)), Ask("BRKNC", Bits(5, 7))),
    /* 44 */ Extension(IsEither(0x1F, 0x17, 0x1F), WordClass::Kind::ConstantExtension),
    /* 45 */ Extension(Is(0x7F, 0x1D), WordClass::Kind::ConditionExtension0),
    /* 46 */ Extension(Is(0x7F, 0x5D), WordClass::Kind::ConditionExtension1),
};

static_assert(sizeof(kRules) / sizeof(kRules[0]) == 46, "46 classification rules");

}  // namespace

WordClass OpcodeTable::ClassifyWord(uint32_t word) const
{
    for (const ClassRule& rule : kRules) {
        if (!Passes(word, rule.test)) {
            continue;
        }
        WordClass result;
        if (rule.kind != WordClass::Kind::Found) {
            result.kind = rule.kind;
            return result;
        }
        std::size_t first = 0;
        std::size_t end = kMaxSpacesPerRule;
        if (rule.asking == Asking::ByBits10To11) {
            first = Field(word, 10, 11);
            end = first + 1;
        }
        for (std::size_t i = first; i < end && rule.spaces[i].position != 0; ++i) {
            const SpaceQuery& query = rule.spaces[i];
            const int32_t key = CutKey(word, query.key);
            if (FindDescriptor(query.position, key) != Space(query.position).end()) {
                result.kind = WordClass::Kind::Found;
                result.position = query.position;
                result.key = key;
                return result;
            }
        }
        return result;  // a miss in the rule's last space is final
    }
    return WordClass{};
}

}  // namespace q8x
