/*
 * Pins down how one 32-bit word is sorted into an opcode space and a key, and what decoding that
 * word then yields. The ClassifyWord tests go from words that must reach a given space, through
 * extension words, to words that must be refused. Where a rule needs a row to hit, EnsureKey
 * plants one in a local table first, so the planted rows last no longer than that table. The
 * DecodeInstruction tests then check the effect filled in for a refused word and for words of
 * several spaces.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "opcode_table.h"

namespace {

using q8x::OpcodeTable;
using q8x::SpacePosition;
using q8x::WordClass;

// Gives the space a row under `key` unless it holds one: a rule is shown by
// the word finding the key it cuts, also in spaces without rows so far, and in
// a later space of a chain under a key the spaces before it lack.
void EnsureKey(OpcodeTable& table, std::string_view space, int32_t key)
{
    const int position = SpacePosition(space);
    // A row already present stays as it is, so the real tables are tested wherever they hold the
    // key. The end iterator has to come from the same position that was searched.
    if (table.FindDescriptor(position, key) == table.Space(position).end()) {
        // An added row gets only a name here; the classification tests compare kind, position and
        // key, none of which is read from the row.
        table.InsertDescriptor(position, key).variantName = "TEST_" + std::string(space);
    }
}

// Shared by two tests that read it differently: in kFoundCases the space and key are the expected
// answer, while in the miss cases they name a row that must not be reached.
struct WordCase {
    const char* what;
    uint32_t word;
    const char* space;
    // In a miss case this is the key the later space would use, not the one the deciding rule
    // cuts. 0x00B0080E has 11 in bits 20-23 for C2SDUP, but shifted right by 5 its low half gives
    // 64 for C2S.
    int32_t key;
};

// One word per classification rule (and per space of a rule's chain, found
// when the spaces before it miss), with the space and key it must reach.
const WordCase kFoundCases[] = {
    {"1 L1S", 0x00500060, "L1S", 43},
    {"1 L1S_E", 0x00500060, "L1S_E", 43},
    {"2 L2S_MV", 0x01000840, "L2S_MV", 66},
    {"3 L2S_MVKNC_S64", 0x020018C0, "L2S_MVKNC_S64", 198},
    {"4 L2S_MVK", 0x01001860, "L2S_MVK", 195},
    {"5 L2S_MVKNC", 0x00001820, "L2S_MVKNC", 193},
    {"6 L2S", 0x00002040, "L2S", 258},
    {"6 L2S_E", 0x00000220, "L2S_E", 17},
    {"7 L3SP", 0x00000238, "L3SP", 0},
    {"7 L3SP_E", 0x00000638, "L3SP_E", 1},
    {"8 S1S", 0x00500044, "S1S", 42},
    {"8 S1S_E", 0x00500044, "S1S_E", 42},
    {"9 S2S_MV", 0x01000844, "S2S_MV", 66},
    {"10 S2S_MVKNC_S64", 0x020018C4, "S2S_MVKNC_S64", 198},
    {"11 S2S_MVK", 0x01001864, "S2S_MVK", 195},
    {"12 S2S_MVKNC", 0x00001824, "S2S_MVKNC", 193},
    {"13 S2S", 0x00000104, "S2S", 8},
    {"13 S2S_E", 0x00000104, "S2S_E", 8},
    {"14 S3SP", 0x00000658, "S3SP", 1},
    {"14 S3SP_E", 0x00000658, "S3SP_E", 1},
    {"15 M1S", 0x00500068, "M1S", 43},
    {"16 M2S_MV", 0x01000848, "M2S_MV", 66},
    {"17 M2S_MVK", 0x01000928, "M2S_MVK", 73},
    {"18 M2S_MVKNC", 0x00000928, "M2S_MVKNC", 73},
    {"19 M2S", 0x00000428, "M2S", 33},
    {"19 M2S_E", 0x00000428, "M2S_E", 33},
    {"20 M3SP", 0x00000678, "M3SP", 1},
    {"20 M3SP_E", 0x00000678, "M3SP_E", 1},
    {"21 N2S_MV", 0x01002128, "N2S_MV", 9},
    {"22 N2S", 0x00002228, "N2S", 17},
    {"22 N2SE", 0x00002228, "N2SE", 17},
    {"23 C1S", 0x0050006E, "C1S", 43},
    {"23 C1S_E", 0x0050006E, "C1S_E", 43},
    {"24 UNL", 0x0000884E, "UNL", 2},
    {"25 C2SDUP", 0x0030080E, "C2SDUP", 3},
    {"26 C1SM", 0x00503D8E, "C1SM", 5},
    {"27 C2SM", 0x0000158E, "C2SM", 19},
    {"28 C2S_MV", 0x0100102E, "C2S_MV", 129},
    {"29 C2S", 0x0000022E, "C2S", 17},
    {"29 C2S_E", 0x0000022E, "C2S_E", 17},
    {"30 C3SP", 0x00000698, "C3SP", 1},
    {"30 C3SP_E", 0x00000698, "C3SP_E", 1},
    {"31 P2S", 0x00000A1A, "P2S", 5},
    {"32 P1S", 0x0070001A, "P1S", 7},
    {"33 D2SE, bits 10-11 0, unit 1", 0x020000AC, "D2SE", 5},
    {"33 D2S, bits 10-11 1, unit 2", 0x02000434, "D2S", 33},
    {"33 D2SDUP, bits 10-11 2", 0x020008CC, "D2SDUP", 70},
    {"33 D2SUNPK, bits 10-11 3", 0x02000C8C, "D2SUNPK", 100},
    {"34 D2SSA_MV, bits 1-6 30", 0x000004BC, "D2SSA_MV", 9},
    {"34 D2SSA, bits 1-6 62", 0x000004FC, "D2SSA", 9},
    {"34 D2SSA_E", 0x000004BC, "D2SSA_E", 9},
    {"34 D2SSA_ADDKPC", 0x000004BC, "D2SSA_ADDKPC", 9},
    {"35 D2SS, unit 1", 0x0000006C, "D2SS", 3},
    {"35 D2SS, unit 2", 0x00000074, "D2SS", 3},
    {"36 LUT", 0x00000890, "LUT", 4},
    {"37 ST2SS_K0", 0x00000050, "ST2SS_K0", 2},
    {"37 ST2SS_S27", 0x00000090, "ST2SS_S27", 4},
    {"37 ST2SS", 0x00000010, "ST2SS", 0},
    {"37 STPRED", 0x00000090, "STPRED", 4},
    {"38 SE", 0x02000510, "SE", 8},
    {"39 ST2SPCK_P", 0x02000870, "ST2SPCK_P", 3},
    {"39 ST2SPCK", 0x02000870, "ST2SPCK", 3},
    {"40 ST2SE_P", 0x02000070, "ST2SE_P", 3},
    {"40 ST2SE", 0x02000070, "ST2SE", 3},
    {"41 ST2S_K0", 0x02000C50, "ST2S_K0", 226},
    {"41 ST2S_S27", 0x02000E10, "ST2S_S27", 240},
    {"41 ST2S_P", 0x02000E10, "ST2S_P", 240},
    {"41 ST2S", 0x02000E10, "ST2S", 240},
    // Branches, from the rows present.
    {"42 BRO 3", 0x00000C1E, "BRO", 3},
    {"42 BRO 4", 0x0000101E, "BRO", 4},
    {"42 BRO 5", 0x0000141E, "BRO", 5},
    {"42 BRO 6", 0x0000181E, "BRO", 6},
    {"42 BRO 7", 0x00001C1E, "BRO", 7},
    {"43 BRK key 2, bit 27 clear", 0x0000005E, "BRK", 2},
    {"43 BRK key 10, bit 27 set", 0x0800005E, "BRK", 10},
    {"43 BRK key 1", 0x0000003E, "BRK", 1},
    {"43 BRK key 11", 0x0800007E, "BRK", 11},
    {"43 BRKNC key 4, bit 27 clear", 0x0000009E, "BRKNC", 4},
    {"43 BRKNC key 4, bit 27 set", 0x0800009E, "BRKNC", 4},
    {"43 BRKNC key 5, bit 27 set", 0x080000BE, "BRKNC", 5},
};

// Keys are cut differently per space. 0x00500060 has 5 in bits 20-23 and 3 in bits 5-7, and 5 * 8
// + 3 gives L1S key 43; 0x00002040 shifted right by 5 gives L2S key 258. For BRK, bit 27 adds 8 to
// bits 5-7, so 0x0800005E gives 10, while BRKNC gives 4 with or without that bit.
TEST(ClassifyWord, EveryRuleFindsItsSpace)
{
    for (const WordCase& c : kFoundCases) {
        SCOPED_TRACE(std::string("rule ") + c.what);
        // Each case needs a new table. D2SSA_MV, D2SSA_E and D2SSA_ADDKPC are all tested with word
        // 0x000004BC and key 9, so a row kept from one case would catch the word of the next.
        OpcodeTable table;
        EnsureKey(table, c.space, c.key);
        const WordClass found = table.ClassifyWord(c.word);
        EXPECT_EQ(found.kind, WordClass::Kind::Found);
        EXPECT_EQ(found.position, SpacePosition(c.space));
        EXPECT_EQ(found.key, c.key);
    }
}

// The cases pair sparse words with nearly full ones to show that the upper bits do not matter. Low
// five bits of 0x17 or 0x1F mean a constant extension; with 0x1D, bit 6 chooses between condition
// extension 0 (0x1D) and 1 (0x5D, and 0xDD with bit 7 set too).
TEST(ClassifyWord, ExtensionWordsNeedNoLookup)
{
    const OpcodeTable table;
    struct Case {
        uint32_t word;
        WordClass::Kind kind;
    };
    const Case cases[] = {
        {0x00000017, WordClass::Kind::ConstantExtension},
        {0xFFFFFFF7, WordClass::Kind::ConstantExtension},
        {0x0000001F, WordClass::Kind::ConstantExtension},
        {0x1234567F, WordClass::Kind::ConstantExtension},
        {0x0000001D, WordClass::Kind::ConditionExtension0},
        {0xFFFFFF1D, WordClass::Kind::ConditionExtension0},
        {0x0000005D, WordClass::Kind::ConditionExtension1},
        {0xFFFFFFDD, WordClass::Kind::ConditionExtension1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.ClassifyWord(c.word).kind, c.kind) << std::hex << c.word;
    }
}

TEST(ClassifyWord, WordsNoSpaceAcceptsAreInvalid)
{
    // No row is added here, because the result rests on the table's own gaps: 0x00000104 is
    // refused now, yet the same word is found in S2S once key 8 is planted there. Adding rows to
    // the table can therefore turn one of these cases into a hit.
    const OpcodeTable table;
    struct Case {
        const char* what;
        uint32_t word;
    };
    const Case cases[] = {
        {"BRO key 0", 0x0000001E},
        {"BRO key 2", 0x0000081E},
        {"BRO key 8", 0x0000201E},
        {"BRO key 15", 0x00003C1E},
        {"BRK key 9: bits 5-7 1, bit 27 set", 0x0800003E},
        {"bits 5-7 6", 0x000000DE},
        {"bits 5-7 7, bit 27 set", 0x080000FE},
        {"bits 5-7 0, bits 8-9 not both 0", 0x0000011E},
        {"class 0 word whose key no L space holds", 0x00000000},
        {"class 1 word whose key no S space holds", 0x00000104},
        {"a word that fits no rule", 0x00000018},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.ClassifyWord(c.word).kind, WordClass::Kind::Invalid) << c.what;
    }
}

// The first rule a word passes decides it, even when a later rule's space
// holds the key it would cut.
TEST(ClassifyWord, AMissInTheDecidingRuleIsFinal)
{
    // The word, and the space of a later rule that holds the key.
    const WordCase cases[] = {
        {"C2SDUP key 11, whose C2S key would be 64", 0x00B0080E, "C2S", 64},
        {"C1SM key 1, whose C2S key would be 492", 0x00103D8E, "C2S", 492},
        {"C2SM key 1, whose C2S key would be 36", 0x0000048E, "C2S_E", 36},
        {"C2S_MV key 130", 0x0100104E, "C2S", 130},
        {"M2S_MV key 68", 0x01000888, "M2S", 68},
        {"M2S_MVK key 72", 0x01000908, "M2S", 72},
        {"M2S_MVKNC key 72", 0x00000908, "M2S_E", 72},
        {"N2S_MV key 10", 0x01002148, "N2S", 10},
        {"P1S key 2, whose P2S key would be 0", 0x0020001A, "P2S", 0},
        {"P2S key 6 of a word whose P1S key 0 is held", 0x00000C1A, "P1S", 0},
        {"L2S_MVK key 192, held by L2S", 0x01001800, "L2S", 192},
        {"L2S_MVKNC key 193, held by L2S_E", 0x00001820, "L2S_E", 193},
        {"LUT key 5, whose store key would be 5", 0x000008B0, "ST2SS_K0", 5},
        {"class 0 word whose key only S2S holds", 0x00000100, "S2S", 8},
        {"D2S word with bits 10-11 1 whose key only D2SE holds", 0x02000614, "D2SE", 48},
    };
    // Each case holds only while the deciding space lacks its own key. A classifier that fell
    // through to later rules would come back with Found, since the planted row is waiting there.
    for (const WordCase& c : cases) {
        OpcodeTable table;
        EnsureKey(table, c.space, c.key);
        EXPECT_EQ(table.ClassifyWord(c.word).kind, WordClass::Kind::Invalid) << c.what;
    }
}

TEST(DecodeInstruction, InvalidWordThrowsAndSetsOnlySizeAndWord)
{
    OpcodeTable table;
    // Starts all four extension words at zero, so the check at the end shows that the failed
    // decode left them alone.
    table.ClearExtensionWords();
    q8x::InstructionEffect effect;
    try {
        // 0x201E shifted right by 10 gives BRO key 8, one of the keys refused above.
        table.DecodeInstruction(0x0000201E, effect, 0x1000);
        // Reached only if the call returns; FAIL leaves the test at once, so the checks below run
        // only after a throw.
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid instruction encoding");
    }
    // A default-constructed effect supplies the expected kind, so the comparison shows that the
    // field was left untouched. Size and word are the exceptions: they are filled in before the
    // throw, and a caller that catches it can still read them.
    q8x::InstructionEffect expected;
    expected.size = 4;
    expected.word = 0x201E;
    EXPECT_EQ(effect.kind, expected.kind);
    EXPECT_EQ(effect.size, expected.size);
    EXPECT_EQ(effect.word, expected.word);
    EXPECT_EQ(effect.condition, 0);
    EXPECT_EQ(effect.cycles, 0u);
    EXPECT_EQ(effect.target, 0u);
    EXPECT_EQ(effect.unitNumber, 0);
    // The OR is zero only if all four words are zero, so one comparison covers them.
    EXPECT_EQ(table.conditionExtension0 | table.conditionExtension1 | table.constantExtension0 |
                  table.constantExtension1,
              0u);
}

TEST(DecodeInstruction, CallsTheHandlerOfTheSpaceFound)
{
    OpcodeTable table;
    // Key 33 serves the vector load, as 0x434 shifted right by 5 is 33; UNL key 0 serves the NOP.
    EnsureKey(table, "D2S", 33);
    EnsureKey(table, "UNL", 0);
    table.ClearExtensionWords();
    struct Case {
        const char* what;
        uint32_t word;
        int32_t kind;
        uint32_t cycles;
        // Branch offsets count 4-byte words from the address passed in: 0x0000025E has 2 from bit
        // 8 up, so at 0x1000 the target is 0x1000 + 2 * 4 = 0x1008. The other cases expect 0, RET
        // included.
        uint64_t target;
        int32_t unitNumber;
    };
    const Case cases[] = {
        {"RET__BRO", 0x00000C1E, 2, 1, 0, 0},
        {"B_K_BRKNC at 0x1000, offset 1", 0x0000019E, 3, 1, 0x1004, 0},
        {"B_K_BRK at 0x1000, offset 2", 0x0000025E, 3, 1, 0x1008, 0},
        {"vector load, unit 2", 0x02000434, 5, 1, 0, 2},
        {"NOP of 3 cycles", 0x0020084E, 1, 3, 0, 0},
        {"constant extension", 0x00000017, 0, 0, 0, 0},
    };
    // One table serves all cases in order, with the extension word last, so no other case is
    // decoded after it.
    for (const Case& c : cases) {
        // A new effect per case keeps a value such as the branch target from carrying over into a
        // case that expects 0.
        q8x::InstructionEffect effect;
        table.DecodeInstruction(c.word, effect, 0x1000);
        EXPECT_EQ(effect.size, 4u) << c.what;
        EXPECT_EQ(effect.word, c.word) << c.what;
        EXPECT_EQ(effect.kind, c.kind) << c.what;
        EXPECT_EQ(effect.cycles, c.cycles) << c.what;
        EXPECT_EQ(effect.target, c.target) << c.what;
        EXPECT_EQ(effect.unitNumber, c.unitNumber) << c.what;
    }
}

}  // namespace
