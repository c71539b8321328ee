// Every instruction word made of the bits that a classification rule or a key
// reads (bits 0-13, 20-25 and 27; for unit-less words also the key bits
// 14-18), classified twice: by the table's classifier and by a second one,
// written here from the rule lists of each group of spaces, rule by rule in
// their order. The two must agree on every word; every row of every space
// that is asked must be found by some word, but the rows that an earlier
// space of their rule shadows; and decoding a word throws nothing but the
// invalid-encoding error.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "opcode_table.h"
#include "space_rows.h"

namespace {

using q8x::OpcodeTable;
using q8x::SpacePosition;
using q8x::WordClass;

uint32_t Bits(uint32_t word, int first, int last)
{
    return (word >> first) & ((1u << (last - first + 1)) - 1);
}

bool Bit(uint32_t word, int bit)
{
    return ((word >> bit) & 1) != 0;
}

// What one rule makes of a word: the spaces it is asked in, in turn, each
// with its key, or an extension word, which needs no lookup.
struct Asked {
    WordClass::Kind kind = WordClass::Kind::Found;
    std::vector<std::pair<int, int32_t>> spaces;
};

Asked InTurn(std::initializer_list<const char*> spaces, uint32_t key)
{
    Asked asked;
    for (const char* space : spaces) {
        asked.spaces.emplace_back(SpacePosition(space), static_cast<int32_t>(key));
    }
    return asked;
}

Asked Extension(WordClass::Kind kind)
{
    Asked asked;
    asked.kind = kind;
    return asked;
}

using Rules = std::optional<Asked>;

// Branch and extension words.
Rules BranchRules(uint32_t w)
{
    if ((w & 0x3FF) == 0x1E) {
        return InTurn({"BRO"}, Bits(w, 10, 13));
    }
    if ((w & 0x1F) == 0x1E) {
        Asked asked = InTurn({"BRK"}, Bits(w, 27, 27) * 8 + Bits(w, 5, 7));
        asked.spaces.emplace_back(SpacePosition("BRKNC"), Bits(w, 5, 7));
        return asked;
    }
    if ((w & 0x1F) == 0x17 || (w & 0x1F) == 0x1F) {
        return Extension(WordClass::Kind::ConstantExtension);
    }
    if ((w & 0x7F) == 0x1D) {
        return Extension(WordClass::Kind::ConditionExtension0);
    }
    if ((w & 0x7F) == 0x5D) {
        return Extension(WordClass::Kind::ConditionExtension1);
    }
    return std::nullopt;
}

// Loads and D-unit arithmetic.
Rules LoadRules(uint32_t w)
{
    if (Bits(w, 1, 4) == 6 || Bits(w, 1, 4) == 10) {
        if (!Bit(w, 25)) {
            return InTurn({"D2SS"}, Bits(w, 5, 9));
        }
        const char* const byBits10To11[] = {"D2SE", "D2S", "D2SDUP", "D2SUNPK"};
        return InTurn({byBits10To11[Bits(w, 10, 11)]}, Bits(w, 5, 11));
    }
    if (Bits(w, 1, 6) == 30 || Bits(w, 1, 6) == 62) {
        return InTurn({"D2SSA_MV", "D2SSA", "D2SSA_E", "D2SSA_ADDKPC"}, Bits(w, 7, 13));
    }
    return std::nullopt;
}

uint32_t KeyD(uint32_t w)
{
    return Bits(w, 20, 25) * 8 + Bits(w, 5, 7);
}

// The C unit; its rule 2 leaves the unit-less words to their own space.
Rules CUnitRules(uint32_t w)
{
    const bool cUnit = Bits(w, 1, 4) == 7;
    if (cUnit && Bits(w, 8, 13) == 0) {
        return InTurn({"C1S", "C1S_E"}, KeyD(w));
    }
    if ((w & 0x3FFE) == 0x84E) {
        return std::nullopt;
    }
    if ((w & 0x3FFE) == 0x80E) {
        return InTurn({"C2SDUP"}, Bits(w, 20, 24));
    }
    if (cUnit && (w & 0x3F80) == 0x3D80) {
        return InTurn({"C1SM"}, Bits(w, 20, 25));
    }
    if (cUnit && Bit(w, 10)) {
        return InTurn({"C2SM"}, Bits(w, 11, 13) * 8 + Bits(w, 7, 9));
    }
    if (cUnit && Bits(w, 8, 13) == 0x10 && Bits(w, 24, 25) == 1) {
        return InTurn({"C2S_MV"}, Bits(w, 5, 13));
    }
    if (cUnit) {
        return InTurn({"C2S", "C2S_E"}, Bits(w, 5, 13));
    }
    if ((w & 0x3FC) == 0x298) {
        return InTurn({"C3SP", "C3SP_E"}, Bit(w, 10));
    }
    return std::nullopt;
}

// The L and S units share their rules 1-7, told apart by bits 2-4 and the
// select value of bits 2-9; each has its own rule 8 (lookup table, streams).
struct TwinUnit {
    uint32_t classBits;   // bits 2-4
    uint32_t selectBits;  // bits 2-9 of the select words
    const char* spaces[11];  // 1S, 1S_E, 2S_MV, 2S_MVKNC_S64, 2S_MVK, 2S_MVKNC, 2S, 2S_E, 3SP, 3SP_E, rule 8
    uint32_t rule8Bits10To11;
    bool rule8Bit25;
};

const TwinUnit kLUnit = {0, 0x8E,
                         {"L1S", "L1S_E", "L2S_MV", "L2S_MVKNC_S64", "L2S_MVK", "L2S_MVKNC", "L2S", "L2S_E", "L3SP",
                          "L3SP_E", "LUT"},
                         2, false};
const TwinUnit kSUnit = {1, 0x96,
                         {"S1S", "S1S_E", "S2S_MV", "S2S_MVKNC_S64", "S2S_MVK", "S2S_MVKNC", "S2S", "S2S_E", "S3SP",
                          "S3SP_E", "SE"},
                         1, true};

Rules TwinUnitRules(uint32_t w, const TwinUnit& unit)
{
    const char* const* s = unit.spaces;
    if (Bits(w, 2, 4) == unit.classBits) {
        const uint32_t key = Bits(w, 5, 13);
        if (Bits(w, 8, 13) == 0) {
            return InTurn({s[0], s[1]}, KeyD(w));
        }
        if (Bits(w, 8, 13) == 0x08 && Bits(w, 24, 25) == 1) {
            return InTurn({s[2]}, key);
        }
        if (Bits(w, 6, 13) == 0x63 && Bits(w, 24, 25) == 2) {
            return InTurn({s[3]}, key);
        }
        if (Bits(w, 8, 13) == 0x18 && Bit(w, 24)) {
            return InTurn({s[4]}, key);
        }
        if (Bits(w, 8, 13) == 0x18 && Bits(w, 24, 25) == 0) {
            return InTurn({s[5]}, key);
        }
        return InTurn({s[6], s[7]}, key);
    }
    if (Bits(w, 2, 9) == unit.selectBits) {
        return InTurn({s[8], s[9]}, Bit(w, 10));
    }
    if (Bits(w, 2, 4) == 4 && Bits(w, 10, 11) == unit.rule8Bits10To11 && Bit(w, 25) == unit.rule8Bit25) {
        return InTurn({s[10]}, Bits(w, 5, 9));
    }
    return std::nullopt;
}

// Stores and the unit-less words.
Rules StoreRules(uint32_t w)
{
    if ((w & 0x3FFE) == 0x84E) {
        return InTurn({"UNL"}, Bits(w, 14, 18));
    }
    if (Bits(w, 2, 4) != 4) {
        return std::nullopt;
    }
    if (!Bit(w, 25) && Bits(w, 10, 11) != 2) {
        return InTurn({"ST2SS_K0", "ST2SS_S27", "ST2SS", "STPRED"}, Bits(w, 5, 7));
    }
    if (Bit(w, 25) && Bits(w, 10, 11) == 0) {
        return InTurn({"ST2SE_P", "ST2SE"}, Bits(w, 5, 9));
    }
    if (Bit(w, 25) && Bits(w, 10, 11) == 2) {
        return InTurn({"ST2SPCK_P", "ST2SPCK"}, Bits(w, 5, 9));
    }
    if (Bit(w, 25) && Bits(w, 10, 11) == 3) {
        return InTurn({"ST2S_K0", "ST2S_S27", "ST2S_P", "ST2S"}, Bits(w, 25, 25) * 128 + Bits(w, 5, 11));
    }
    return std::nullopt;
}

// The M, N and P units.
Rules MNPUnitRules(uint32_t w)
{
    if (Bits(w, 2, 4) == 2) {
        const uint32_t unitField = Bits(w, 8, 13);
        const uint32_t key = Bits(w, 5, 12);
        if (unitField == 0) {
            return InTurn({"M1S"}, KeyD(w));
        }
        if (unitField == 0x08 && Bits(w, 24, 25) == 1) {
            return InTurn({"M2S_MV"}, key);
        }
        if (unitField == 0x09 && Bit(w, 24)) {
            return InTurn({"M2S_MVK"}, key);
        }
        if (unitField == 0x09 && Bits(w, 24, 25) == 0) {
            return InTurn({"M2S_MVKNC"}, key);
        }
        if (!Bit(w, 13)) {
            return InTurn({"M2S", "M2S_E"}, key);
        }
        if (unitField == 0x21 && Bits(w, 24, 25) == 1) {
            return InTurn({"N2S_MV"}, key);
        }
        return InTurn({"N2S", "N2SE"}, key);
    }
    if ((w & 0x3FC) == 0x278) {
        return InTurn({"M3SP", "M3SP_E"}, Bit(w, 10));
    }
    if ((w & 0x1FE) == 0x1A) {
        return Bits(w, 9, 13) == 0 ? InTurn({"P1S"}, Bits(w, 20, 25)) : InTurn({"P2S"}, Bits(w, 9, 13));
    }
    return std::nullopt;
}

// The rules of every group; a word that two groups take is reported.
Rules AllRules(uint32_t w, int& groupsTaking)
{
    Rules taken;
    groupsTaking = 0;
    for (const Rules& rules : {BranchRules(w), LoadRules(w), CUnitRules(w), TwinUnitRules(w, kLUnit),
                               TwinUnitRules(w, kSUnit), StoreRules(w), MNPUnitRules(w)}) {
        if (rules) {
            ++groupsTaking;
            taken = rules;
        }
    }
    return taken;
}

// The first space asked that holds its key; a miss in the last is final.
WordClass Resolve(const OpcodeTable& table, const Rules& rules)
{
    WordClass result;
    if (!rules) {
        return result;
    }
    if (rules->kind != WordClass::Kind::Found) {
        result.kind = rules->kind;
        return result;
    }
    for (const auto& [position, key] : rules->spaces) {
        if (table.FindDescriptor(position, key) != table.Space(position).end()) {
            result.kind = WordClass::Kind::Found;
            result.position = position;
            result.key = key;
            return result;
        }
    }
    return result;
}

// The words of the sweep: every combination of bits 0-13, 20-25 and 27, and
// for a unit-less word (bits 1-13 0x427) every value of its key bits 14-18.
std::vector<uint32_t> SweepWords()
{
    std::vector<uint32_t> words;
    words.reserve((1u << 21) + (1u << 13));
    for (uint32_t n = 0; n < (1u << 21); ++n) {
        const uint32_t word = (n & 0x3FFF) | Bits(n, 14, 19) << 20 | Bits(n, 20, 20) << 27;
        words.push_back(word);
        if ((word & 0x3FFE) == 0x84E) {
            for (uint32_t key = 1; key < 32; ++key) {
                words.push_back(word | key << 14);
            }
        }
    }
    return words;
}

TEST(ClassificationSweep, BothClassifiersAgreeAndEveryRowIsFound)
{
    OpcodeTable table;
    std::vector<std::array<bool, 512>> found(q8x::kTablePositions, std::array<bool, 512>{});
    std::array<bool, q8x::kTablePositions> asked{};
    int failures = 0;
    const auto fail = [&failures](uint32_t word, const std::string& what) {
        if (++failures <= 10) {
            ADD_FAILURE() << "word 0x" << std::hex << word << ": " << what;
        }
    };

    for (const uint32_t word : SweepWords()) {
        int groupsTaking = 0;
        const Rules rules = AllRules(word, groupsTaking);
        if (groupsTaking > 1) {
            fail(word, "taken by " + std::to_string(groupsTaking) + " groups of rules");
        }
        if (rules) {
            for (const auto& [position, key] : rules->spaces) {
                asked[position] = true;
            }
        }
        const WordClass expected = Resolve(table, rules);
        const WordClass classified = table.ClassifyWord(word);
        if (classified.kind != expected.kind || classified.position != expected.position ||
            classified.key != expected.key) {
            fail(word, "ClassifyWord gives position " + std::to_string(classified.position) + " key " +
                           std::to_string(classified.key) + ", the rules position " +
                           std::to_string(expected.position) + " key " + std::to_string(expected.key));
        }
        if (classified.kind == WordClass::Kind::Found) {
            found[classified.position][classified.key] = true;
        }

        q8x::InstructionEffect effect;
        try {
            table.DecodeInstruction(word, effect, 0x1000);
            if (classified.kind == WordClass::Kind::Invalid) {
                fail(word, "decoded although invalid");
            }
        } catch (const std::runtime_error& error) {
            if (classified.kind != WordClass::Kind::Invalid || std::string(error.what()) != "Invalid instruction encoding") {
                fail(word, std::string("threw ") + error.what());
            }
        } catch (...) {
            fail(word, "threw something other than std::runtime_error");
        }
    }
    EXPECT_EQ(failures, 0);

    // An earlier space of the same rule holds every key of these rows.
    const std::pair<const char*, const char*> shadowed[] = {
        {"ST2SS_S27", nullptr}, {"STPRED", nullptr}, {"ST2SS", "2,3"}, {"ST2SE", nullptr},
        {"ST2SPCK", nullptr},   {"ST2S_S27", nullptr}, {"ST2S", nullptr}, {"ST2S_P", "226,230,234,238"},
    };
    EXPECT_EQ(table.Space(SpacePosition("ST2SS")).at(2).variantName, "STW_RM_ST2SS");
    EXPECT_EQ(table.Space(SpacePosition("ST2SS")).at(3).variantName, "STD_DM_ST2SS");
    std::set<int> neverAsked;
    for (int position = 1; position < q8x::kTablePositions; ++position) {
        if (!asked[position]) {
            neverAsked.insert(position);
            continue;
        }
        const std::string space(q8x::kSpaceAtPosition[position]);
        for (const auto& [key, row] : table.Space(position)) {
            bool isShadowed = false;
            for (const auto& [name, keys] : shadowed) {
                isShadowed |= space == name && (keys == nullptr || q8xtesting::KeysOf(keys).count(key) != 0);
            }
            EXPECT_NE(found[position][key], isShadowed) << row.variantName;
        }
    }
    EXPECT_EQ(neverAsked, (std::set<int>{4, 5, 25, 36, 55}));
}

}  // namespace
