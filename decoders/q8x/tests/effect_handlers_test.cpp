/*
 * Calls OpcodeTable's effect handlers directly, with no descriptor lookup in between, and checks
 * the InstructionEffect each call leaves behind. The handlers share one piece of state, the
 * extension words held by the table, so a test clears or sets those words first, then invokes the
 * handler, then reads the record. A table of cases drives the common checks of kind, condition,
 * unit, cycles and target. Further tests take the condition codes one by one, the words with kinds
 * or cycle counts of their own, the handlers that store extension words, and the arithmetic of
 * branch targets.
 */
#include <gtest/gtest.h>

#include <string>

#include "opcode_table.h"

namespace {

using q8x::InstructionEffect;
using q8x::OpcodeTable;

using Invoke = void (*)(OpcodeTable& table, uint32_t word, InstructionEffect& effect);

// The member pointer is a template argument, so every instantiation is an ordinary function that
// fits Invoke. That lets handlers of two signatures stand side by side in one case table.
template <void (OpcodeTable::*Handler)(uint32_t, InstructionEffect&)>
void Plain(OpcodeTable& table, uint32_t word, InstructionEffect& effect)
{
    (table.*Handler)(word, effect);
}

// Counterpart of Plain for handlers that also need the address of the word. The address is fixed,
// so a case that depends on it cannot be stated through Invoke; RelativeBranchTargets calls such
// handlers itself.
template <void (OpcodeTable::*Handler)(uint32_t, InstructionEffect&, uint64_t)>
void AtAddress(OpcodeTable& table, uint32_t word, InstructionEffect& effect)
{
    (table.*Handler)(word, effect, 0x1000);
}

// A record whose every field holds something, to show what a handler leaves.
InstructionEffect Filled()
{
    InstructionEffect effect;
    // The value 99 is no kind, condition, cycle count or unit number expected in kHandlerCases, so
    // a result field that a handler forgets to write fails its comparison. With a zeroed record, a
    // forgotten field would look the same as one set to 0.
    effect.kind = 99;
    effect.address = 0xAAAA;
    effect.imageAddress = 0xBBBB;
    effect.size = 4;
    effect.word = 0xCCCC;
    effect.condition = 99;
    effect.cycles = 99;
    effect.target = 0xDDDD;
    effect.unitNumber = 99;
    return effect;
}

// These four fields are the caller's, not the handler's: packet decoding fills them per slot. The
// constants must stay equal to those in Filled().
void ExpectUntouchedByHandler(const InstructionEffect& effect)
{
    EXPECT_EQ(effect.address, 0xAAAAu);
    EXPECT_EQ(effect.imageAddress, 0xBBBBu);
    EXPECT_EQ(effect.size, 4u);
    EXPECT_EQ(effect.word, 0xCCCCu);
}

// The condition of a handler comes from one 4-bit field of one condition-
// extension word (the field of the word's unit), else, where the handler has
// a fallback, from the word itself.
enum class Source { E0, E1, None };

// One handler with a word for each unit it serves and the results expected of it. A handler
// without a pair repeats its single field position in unit2Field, and the test then runs unit 1
// only. Where there are two units, the words differ in the bits that choose the unit, for example
// 0x30302040 and 0x30302042 for EffectLUnit, which differ in bit 1.
struct HandlerCase {
    const char* name;
    Invoke invoke;
    int32_t kind;
    Source source;
    int unit1Field;  // lowest bit of the unit's field in the extension word
    int unit2Field;
    uint32_t unit1Word;  // a word for unit 1 (or the only unit)
    uint32_t unit2Word;  // 0: the handler has no pair of units
    int32_t unit1Number;
    int32_t unit2Number;
    int32_t fallbackCode;  // the code the words' own condition field gives; 0 without fallback
};

// The words carry 3 in bits 20-23 and 28-31 (code 2) and 1 in the two-bit
// fields they have (code 2): only handlers with a fallback may read them.
const HandlerCase kHandlerCases[] = {
    {"EffectRelativeBranchNc", AtAddress<&OpcodeTable::EffectRelativeBranchNc>, 3, Source::E1, 16, 16,
     0x3030009E, 0, 0, 0, 0},
    {"EffectRelativeBranch", AtAddress<&OpcodeTable::EffectRelativeBranch>, 3, Source::E1, 16, 16,
     0x3030005E, 0, 0, 0, 2},
    {"EffectOtherBranch", Plain<&OpcodeTable::EffectOtherBranch>, 1, Source::E1, 16, 16, 0x30301C1E, 0, 0, 0, 2},
    {"EffectCUnit", Plain<&OpcodeTable::EffectCUnit>, 1, Source::E1, 20, 20, 0x3030022E, 0, 0, 0, 0},
    {"EffectCUnitMove", Plain<&OpcodeTable::EffectCUnitMove>, 1, Source::E1, 20, 20, 0x3030122E, 0, 0, 0, 2},
    {"EffectPUnit", Plain<&OpcodeTable::EffectPUnit>, 1, Source::E1, 16, 16, 0x3030001A, 0, 0, 0, 0},
    {"EffectLUnit", Plain<&OpcodeTable::EffectLUnit>, 1, Source::E0, 28, 24, 0x30302040, 0x30302042, 1, 2, 0},
    {"EffectLUnitMove", Plain<&OpcodeTable::EffectLUnitMove>, 1, Source::E0, 28, 24, 0x31300840, 0x31300842,
     1, 2, 2},
    {"EffectSUnitOneSource", Plain<&OpcodeTable::EffectSUnitOneSource>, 1, Source::E0, 20, 16, 0x30300004,
     0x30300006, 1, 2, 0},
    {"EffectSUnitTwoSource", Plain<&OpcodeTable::EffectSUnitTwoSource>, 1, Source::E0, 20, 16, 0x30302044,
     0x30302046, 1, 2, 0},
    {"EffectSUnit", Plain<&OpcodeTable::EffectSUnit>, 1, Source::E0, 20, 16, 0x30302044, 0x30302046, 1, 2, 0},
    {"EffectSUnitMove", Plain<&OpcodeTable::EffectSUnitMove>, 1, Source::E0, 20, 16, 0x31300844, 0x31300846,
     1, 2, 2},
    {"EffectMUnit", Plain<&OpcodeTable::EffectMUnit>, 1, Source::E1, 28, 24, 0x30300428, 0x3030042A, 1, 2, 0},
    {"EffectMUnitMove", Plain<&OpcodeTable::EffectMUnitMove>, 1, Source::E1, 28, 24, 0x31300828, 0x3130082A,
     1, 2, 2},
    {"EffectNUnit", Plain<&OpcodeTable::EffectNUnit>, 1, Source::E1, 12, 8, 0x30302228, 0x3030222A, 1, 2, 0},
    {"EffectLookupTable", Plain<&OpcodeTable::EffectLookupTable>, 1, Source::E0, 12, 8, 0x30300890,
     0x30300892, 1, 2, 0},
    {"EffectStreamControl", Plain<&OpcodeTable::EffectStreamControl>, 1, Source::E0, 12, 8, 0x32300450,
     0x32300452, 1, 2, 0},
    {"EffectStore", Plain<&OpcodeTable::EffectStore>, 4, Source::E0, 12, 8, 0x32300C50, 0x32300C52, 1, 2, 0},
    {"EffectScalarStore", Plain<&OpcodeTable::EffectScalarStore>, 4, Source::E0, 12, 8, 0x30300150,
     0x30300152, 1, 2, 2},
    {"EffectDUnitArithmetic", Plain<&OpcodeTable::EffectDUnitArithmetic>, 1, Source::E0, 12, 8, 0x303004BC,
     0x303004FC, 1, 2, 0},
    {"EffectScalarLoad", Plain<&OpcodeTable::EffectScalarLoad>, 5, Source::E0, 12, 8, 0x3030046C, 0x30300474,
     1, 2, 2},
    {"EffectVectorLoad", Plain<&OpcodeTable::EffectVectorLoad>, 5, Source::E0, 12, 8, 0x3230042C, 0x32300434,
     1, 2, 0},
    {"EffectUnitless", Plain<&OpcodeTable::EffectUnitless>, 1, Source::None, 0, 0, 0x3030884E, 0, 0, 0, 0},
};

// Returns a reference so that the test can assign through it. Source::None would end up at
// conditionExtension1, so callers must deal with it beforehand.
uint32_t& ExtensionWord(OpcodeTable& table, Source source)
{
    return source == Source::E0 ? table.conditionExtension0 : table.conditionExtension1;
}

// Runs each handler, for each of its units, through six states of the extension word. The table is
// shared by all the cases, which is why the extension words are cleared at the start of every
// step.
TEST(EffectHandlers, KindConditionAndUnitOfEveryHandler)
{
    OpcodeTable table;
    for (const HandlerCase& c : kHandlerCases) {
        const bool paired = c.unit2Word != 0;
        for (int unit = 1; unit <= (paired ? 2 : 1); ++unit) {
            SCOPED_TRACE(std::string(c.name) + " unit " + std::to_string(unit));
            const uint32_t word = unit == 1 ? c.unit1Word : c.unit2Word;
            const int field = unit == 1 ? c.unit1Field : c.unit2Field;
            // For a handler without a pair this equals field, and no neighbouring value is then
            // placed in the extension word.
            const int otherField = unit == 1 ? c.unit2Field : c.unit1Field;
            struct Step {
                const char* what;
                uint32_t ownField;  // the unit's field in the extension word; ~0u: no extension word
                int32_t condition;
            };
            // Fields 1, 14 and 15 give code 13 even where the handler has a fallback: a field that
            // is not 0 settles the condition, and the word's own bits are not consulted. A handler
            // that reads no extension word stays at 0.
            const int32_t noFallbackOr13 = c.source == Source::None ? 0 : 13;
            // A field of 0 must act exactly like a missing extension word, so the first two steps
            // expect the same code. Field 6 stands for the ordinary range, where the code is the
            // field less one, here 5.
            const Step steps[] = {
                {"no extension word", ~0u, c.fallbackCode},
                {"extension field 0", 0, c.fallbackCode},
                {"extension field 6", 6, c.source == Source::None ? 0 : 5},
                {"extension field 1", 1, noFallbackOr13},
                {"extension field 14", 14, noFallbackOr13},
                {"extension field 15", 15, noFallbackOr13},
            };
            for (const Step& step : steps) {
                SCOPED_TRACE(step.what);
                table.ClearExtensionWords();
                if (step.ownField != ~0u) {
                    // The other unit's field holds 9 (code 8), which must not be read.
                    const uint32_t other = otherField != field ? 9u << otherField : 0;
                    // For unit 1 of EffectLUnit and field 6 this is 6 << 28 | 9 << 24 =
                    // 0x69000000, and for unit 2 it is 0x96000000. Reading the wrong half would
                    // give code 8 instead of 5.
                    const uint32_t extension = (step.ownField << field) | other;
                    // Both words are filled, because a handler that takes no condition must ignore
                    // either one.
                    if (c.source == Source::None) {
                        table.conditionExtension0 = table.conditionExtension1 = extension;
                    } else {
                        ExtensionWord(table, c.source) = extension;
                    }
                }
                InstructionEffect effect = Filled();
                c.invoke(table, word, effect);
                EXPECT_EQ(effect.kind, c.kind);
                EXPECT_EQ(effect.condition, step.condition);
                EXPECT_EQ(effect.unitNumber, unit == 1 ? c.unit1Number : c.unit2Number);
                EXPECT_EQ(effect.cycles, 1u);
                // A relative branch computes its target from the address, which
                // RelativeBranchTargets covers. The other handlers must overwrite the 0xDDDD from
                // Filled() with 0.
                if (c.kind != q8x::EffectKind::BranchRelative) {
                    EXPECT_EQ(effect.target, 0u);
                }
                ExpectUntouchedByHandler(effect);
            }
        }
    }
}

// Walks every value of both encodings of a condition: the 4-bit field of an extension word and the
// 2-bit field that a scalar store carries itself.
TEST(EffectHandlers, ConditionTables)
{
    OpcodeTable table;
    // Field 0 means no condition, fields 2 to 13 give the field less one, and 1, 14 and 15 share
    // code 13. Field 9, for instance, gives code 8.
    const int32_t fourBit[16] = {0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13};
    for (uint32_t field = 0; field < 16; ++field) {
        table.conditionExtension1 = field << 20;
        InstructionEffect effect;
        table.EffectCUnit(0x22E, effect);
        EXPECT_EQ(effect.condition, fourBit[field]) << "field " << field;
    }
    // Here the code is the field plus one, except that 3 wraps to 0, so field 0 already names a
    // condition. The field sits in bits 8-9: field 1 makes the word 0x150, which gives code 2.
    const int32_t twoBit[4] = {1, 2, 3, 0};
    // The loop above leaves an extension word behind. The 2-bit field is a fallback and counts
    // only while the store's extension field is 0, so the words must be cleared first.
    table.ClearExtensionWords();
    for (uint32_t field = 0; field < 4; ++field) {
        InstructionEffect effect;
        table.EffectScalarStore(0x50 | (field << 8), effect);
        EXPECT_EQ(effect.condition, twoBit[field]) << "field " << field;
    }
}

// Some handlers pick another kind for a few keys. Most of these cases are paired with a
// neighbouring key that must keep kind 1, so that a test for a range of keys in place of the exact
// key would show.
TEST(EffectHandlers, SpecialKinds)
{
    OpcodeTable table;
    struct Case {
        const char* what;
        Invoke invoke;
        uint32_t word;
        int32_t kind;
    };
    // The keys come from bits of the word. 0x00400044 has bit 22 (worth 32) and bit 6 (worth 2),
    // so its S1S key is 34. 0x2C04 shifted right by 5 is 352, the value for RETE, and 0x2C24 gives
    // 353.
    const Case cases[] = {
        {"BA_D_S1S, key 32", Plain<&OpcodeTable::EffectSUnitOneSource>, 0x00400004, 2},
        {"CALLA_D_S1S, key 34", Plain<&OpcodeTable::EffectSUnitOneSource>, 0x00400044, 2},
        {"S1S key 33", Plain<&OpcodeTable::EffectSUnitOneSource>, 0x00400024, 1},
        {"RETE_DD_S2S, bits 5-13 352", Plain<&OpcodeTable::EffectSUnitTwoSource>, 0x00002C04, 2},
        {"S2S bits 5-13 353", Plain<&OpcodeTable::EffectSUnitTwoSource>, 0x00002C24, 1},
        {"RET__BRO", Plain<&OpcodeTable::EffectOtherBranch>, 0x00000C1E, 2},
        {"RETS__BRO", Plain<&OpcodeTable::EffectOtherBranch>, 0x0000101E, 2},
        {"SECCALL_K_BRO", Plain<&OpcodeTable::EffectOtherBranch>, 0x0000141E, 1},
        {"SEOPEN_DKV_SE, key 1", Plain<&OpcodeTable::EffectStreamControl>, 0x02000430, 7},
        {"SEOPENSC_DKK_SE, key 9", Plain<&OpcodeTable::EffectStreamControl>, 0x02000530, 7},
        {"SERSTR_KKV_SE, key 8", Plain<&OpcodeTable::EffectStreamControl>, 0x02000510, 8},
        {"SE key 2", Plain<&OpcodeTable::EffectStreamControl>, 0x02000450, 1},
    };
    for (const Case& c : cases) {
        InstructionEffect effect;
        c.invoke(table, c.word, effect);
        EXPECT_EQ(effect.kind, c.kind) << c.what;
    }
}

// A NOP lasts for its field in bits 20-25 plus one, so 63 gives 64 cycles. IDLE gives the largest
// 32-bit value, which no NOP can reach. The last case carries the same field of 63 under another
// key and must still take one cycle, as the field is a count for NOP alone.
TEST(EffectHandlers, CyclesOfUnitlessWords)
{
    OpcodeTable table;
    struct Case {
        const char* what;
        uint32_t word;
        uint32_t cycles;
    };
    const Case cases[] = {
        {"NOP with bits 20-25 0", 0x0000084E, 1},
        {"NOP with bits 20-25 63", 0x03F0084E, 64},
        {"IDLE", 0x0000484E, 0xFFFFFFFFu},
        {"other key", 0x03F0884E, 1},
    };
    for (const Case& c : cases) {
        InstructionEffect effect;
        table.EffectUnitless(c.word, effect);
        EXPECT_EQ(effect.cycles, c.cycles) << c.what;
        EXPECT_EQ(effect.kind, 1) << c.what;
    }
}

// An extension word does nothing by itself: its handler keeps the whole word, low bits included,
// for later words of the packet. The effect is zeroed, so its 0 cycles cannot raise a packet's
// maximum.
TEST(EffectHandlers, ExtensionHandlersStoreTheWordAndZeroTheEffect)
{
    struct Case {
        const char* what;
        void (OpcodeTable::*handler)(uint32_t, InstructionEffect&);
        uint32_t word;
        uint32_t OpcodeTable::*stored;
    };
    // The two constant extension words share one handler, which chooses the destination by the
    // word itself: low bits 23 (10111b) and 31 (11111b) differ in bit 3 only.
    const Case cases[] = {
        {"condition extension 0", &OpcodeTable::SetConditionExtension0, 0x12345600u | 0x1D,
         &OpcodeTable::conditionExtension0},
        {"condition extension 1", &OpcodeTable::SetConditionExtension1, 0xFEDCBA80u | 0x5D,
         &OpcodeTable::conditionExtension1},
        {"constant extension, low bits 23", &OpcodeTable::SetConstantExtension, 0xFFFFFFE0u | 23,
         &OpcodeTable::constantExtension0},
        {"constant extension, low bits 31", &OpcodeTable::SetConstantExtension, 0x12345660u | 31,
         &OpcodeTable::constantExtension1},
    };
    uint32_t OpcodeTable::*const all[] = {&OpcodeTable::constantExtension0, &OpcodeTable::constantExtension1,
                                          &OpcodeTable::conditionExtension0, &OpcodeTable::conditionExtension1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpcodeTable table;
        table.ClearExtensionWords();
        InstructionEffect effect = Filled();
        (table.*c.handler)(c.word, effect);
        // Checking all four members shows that the word went to its own place and nowhere else.
        // This relies on the clearing above, since the others are expected to be 0.
        for (uint32_t OpcodeTable::*word : all) {
            EXPECT_EQ(table.*word, word == c.stored ? c.word : 0u);
        }
        EXPECT_EQ(effect.kind, 0);
        EXPECT_EQ(effect.condition, 0);
        EXPECT_EQ(effect.cycles, 0u);
        EXPECT_EQ(effect.target, 0u);
        EXPECT_EQ(effect.unitNumber, 0);
        ExpectUntouchedByHandler(effect);
    }
}

// The target is the address rounded down to a 64-byte block plus four times the signed word
// offset. From 0x103C, an offset of -1 gives 0x1000 - 4 and not 0x103C - 4.
TEST(EffectHandlers, RelativeBranchTargets)
{
    struct Case {
        const char* what;
        void (OpcodeTable::*handler)(uint32_t, InstructionEffect&, uint64_t);
        uint32_t word;
        uint64_t address;
        uint32_t constantExtension0;
        uint64_t target;
    };
    const auto nc = &OpcodeTable::EffectRelativeBranchNc;
    const auto brk = &OpcodeTable::EffectRelativeBranch;
    // A BRK word has its offset in bits 8-26. With bit 27 clear, those 19 bits are signed. With
    // bit 27 set, bits 5-31 of the constant extension word become the upper 27 bits of a 46-bit
    // signed offset. An extension word of 0x37 has an upper part of 1, which is 1 << 19 words or 1
    // << 21 bytes. With no extension word the upper part is 0, so the offset cannot be negative.
    const Case cases[] = {
        {"BRKNC, bits 8-31 all set, from the block's start", nc, 0xFFFFFF9E, 0x1000 + 60, 0, 0x1000 - 4},
        {"BRKNC, one word forward", nc, 0x0000019E, 0x1000, 0, 0x1004},
        {"BRKNC below address 0 wraps", nc, 0xFFFFFF9E, 0x0, 0, 0xFFFFFFFFFFFFFFFCu},
        {"BRK, 19-bit -1", brk, 0x07FFFF5E, 0x2010, 0, 0x2000 - 4},
        {"BRK, largest 19-bit offset", brk, 0x03FFFF5E, 0x2000, 0, 0x2000 + 0x3FFFF * 4},
        {"BRK bit 27, no constant extension: never negative", brk, 0x0FFFFF5E, 0x2000, 0, 0x2000 + 0x7FFFF * 4},
        {"BRK bit 27, constant extension all set: negative", brk, 0x0800005E, 0x400000, 0xFFFFFFF7,
         0x400000 - (uint64_t{1} << 21)},
        {"BRK bit 27, constant extension bit 5", brk, 0x0800005E, 0x0, 0x37, uint64_t{1} << 21},
        {"BRK bit 27, 46-bit offset beyond 32 bits", brk, 0x0800015E, 0x0, 0x40000017,
         (uint64_t{0x2000000} << 21) + 4},
    };
    for (const Case& c : cases) {
        OpcodeTable table;
        table.ClearExtensionWords();
        // Set after the clearing, which would otherwise wipe it out.
        table.constantExtension0 = c.constantExtension0;
        InstructionEffect effect;
        (table.*c.handler)(c.word, effect, c.address);
        EXPECT_EQ(effect.target, c.target) << c.what;
        EXPECT_EQ(effect.kind, 3) << c.what;
    }
}

}  // namespace
