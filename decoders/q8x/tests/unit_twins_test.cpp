// Forms that stand in the spaces of several units: their rows describe the
// same instruction, whichever unit executes it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "descriptor_columns.h"
#include "opcode_table.h"
#include "row_table_file.h"
#include "space_rows.h"

namespace {

using q8x::OpcodeDescriptor;
using q8x::OpcodeTable;
using q8xtesting::EndsWith;
using q8xtesting::KeysOf;

struct PlacedRow {
    std::string space;
    int32_t key;
    const OpcodeDescriptor* row;
};

// The spaces of the functional units C, L, S, M, N, P and D (not those of
// branches, stores, streams and unit-less words, whose forms of one name
// differ in their displacement fields).
bool IsUnitSpace(const std::string& space)
{
    return !space.empty() && std::string("CLSMNPD").find(space[0]) != std::string::npos && space != "CSTX" &&
           space != "CREGZ" && space != "SE" && space.compare(0, 2, "ST") != 0;
}

// The rows of every unit space, grouped by form name.
std::map<std::string, std::vector<PlacedRow>> RowsByForm(const OpcodeTable& table)
{
    std::map<std::string, std::vector<PlacedRow>> byForm;
    for (int position = 1; position < q8x::kTablePositions; ++position) {
        const std::string space(q8x::kSpaceAtPosition[position]);
        if (IsUnitSpace(space)) {
            for (const auto& [key, row] : table.Space(position)) {
                byForm[row.formName].push_back({space, key, &row});
            }
        }
    }
    return byForm;
}

// Twins agree in every column but the variant name and formId, with two
// exceptions: a C-unit row keeps kindCode 0, and a move-constant row without
// condition (_MVKNC) has constant fields of its own.
TEST(UnitTwins, RowsOfOneFormAgree)
{
    const OpcodeTable table;
    for (const auto& [form, rows] : RowsByForm(table)) {
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const PlacedRow& first = rows[0];
            const PlacedRow& twin = rows[i];
            SCOPED_TRACE(first.row->variantName + " and " + twin.row->variantName);
            std::vector<std::string> firstColumns = q8xtesting::Columns(*first.row);
            std::vector<std::string> twinColumns = q8xtesting::Columns(*twin.row);
            // opId, formName, operandKinds, mnemonic, operandAccess, opClass and the flags.
            for (const std::size_t column : {0, 3, 5, 6, 7, 8, 9, 10, 11}) {
                EXPECT_EQ(firstColumns[column], twinColumns[column]) << "column " << column;
            }
            if (EndsWith(first.space, "_MVKNC") == EndsWith(twin.space, "_MVKNC")) {
                EXPECT_EQ(first.row->operandFormat, twin.row->operandFormat);
            }
            if (first.space[0] == 'C' || twin.space[0] == 'C') {
                EXPECT_EQ((first.space[0] == 'C' ? first : twin).row->kindCode, 0);
            } else {
                EXPECT_EQ(first.row->kindCode, twin.row->kindCode);
            }
        }
    }
}

TEST(UnitTwins, FormsOfM1SN2SEP1SAndP2SStandInNoOtherSpace)
{
    const OpcodeTable table;
    for (const auto& [form, rows] : RowsByForm(table)) {
        for (const PlacedRow& placed : rows) {
            if (placed.space == "M1S" || placed.space == "N2SE" || placed.space == "P1S" || placed.space == "P2S") {
                EXPECT_EQ(rows.size(), 1u) << form;
            }
        }
    }
}

// The rows of other units' spaces that carry the form of `row`.
std::vector<PlacedRow> TwinsInOtherUnits(const std::map<std::string, std::vector<PlacedRow>>& byForm,
                                         const std::string& space, const OpcodeDescriptor& row)
{
    std::vector<PlacedRow> twins;
    for (const PlacedRow& placed : byForm.at(row.formName)) {
        if (placed.space[0] != space[0]) {
            twins.push_back(placed);
        }
    }
    return twins;
}

// 123 C-unit rows carry a form of another unit; their twins stand at other
// keys but the half-precision conversions and the selects, and have kindCode
// 2 only in the half moves, the VSHLM and VSHRM rows and the selects.
TEST(UnitTwins, CUnitFormsInOtherUnitsAsListed)
{
    const OpcodeTable table;
    const auto byForm = RowsByForm(table);
    std::map<std::string, std::size_t> rowsWithTwins;
    std::set<std::pair<std::string, int32_t>> twinsAtTheSameKey;
    std::set<std::string> twinsWithKindCode2;
    for (int position = 1; position < q8x::kTablePositions; ++position) {
        const std::string space(q8x::kSpaceAtPosition[position]);
        if (!IsUnitSpace(space) || space[0] != 'C') {
            continue;
        }
        for (const auto& [key, row] : table.Space(position)) {
            const std::vector<PlacedRow> twins = TwinsInOtherUnits(byForm, space, row);
            rowsWithTwins[space] += twins.empty() ? 0 : 1;
            for (const PlacedRow& twin : twins) {
                if (twin.key == key) {
                    twinsAtTheSameKey.insert({space, key});
                }
                if (twin.row->kindCode == 2) {
                    twinsWithKindCode2.insert(q8xtesting::OperationName(row));
                }
            }
        }
    }
    // All of C1S_E, C2S_E, C2S_MV and the selects; 26 of C1S and 66 of C2S.
    const std::map<std::string, std::size_t> expected = {
        {"C1S", 26},   {"C1S_E", 3},   {"C1SM", 0},   {"C2S", 66},   {"C2SDUP", 0}, {"C2SM", 0},
        {"C2S_E", 24}, {"C2S_MV", 2},  {"C3SP", 1},   {"C3SP_E", 1},
    };
    EXPECT_EQ(rowsWithTwins, expected);
    const std::set<std::pair<std::string, int32_t>> sameKeys = {
        {"C1S", 311}, {"C1S", 313}, {"C1S", 315}, {"C1S", 317}, {"C3SP", 0}, {"C3SP_E", 1}};
    EXPECT_EQ(twinsAtTheSameKey, sameKeys);
    for (const std::string& operation : twinsWithKindCode2) {
        EXPECT_TRUE(operation == "VHHMV" || operation == "VHLMV" || operation == "VLHMV" || operation == "VLLMV" ||
                    operation.rfind("VSHLM", 0) == 0 || operation.rfind("VSHRM", 0) == 0 || operation == "VSEL")
            << operation;
    }
    EXPECT_EQ(twinsWithKindCode2.count("VSEL"), 1u);
}

// The forms of the M unit's two-source, extended, move and select spaces
// that the L, S, C and D units hold too.
TEST(UnitTwins, MUnitFormsInOtherUnitsAsListed)
{
    const OpcodeTable table;
    const auto byForm = RowsByForm(table);
    const auto keyIn = [&byForm](const std::string& form, const std::string& space) {
        for (const PlacedRow& placed : byForm.at(form)) {
            if (placed.space == space) {
                return placed.key;
            }
        }
        return int32_t{-1};
    };
    std::set<int32_t> inLAndS;
    std::set<int32_t> sameKeyInLAndS;
    std::set<std::string> inC2S;
    std::set<std::string> inD2SSA;
    std::size_t m2sAlone = 0;
    for (const auto& [key, row] : table.Space(q8x::SpacePosition("M2S"))) {
        const int32_t l2sKey = keyIn(row.formName, "L2S");
        const int32_t s2sKey = keyIn(row.formName, "S2S");
        EXPECT_EQ(l2sKey >= 0, s2sKey >= 0) << row.variantName;
        if (l2sKey >= 0) {
            inLAndS.insert(key);
            if (l2sKey == key && s2sKey == key) {
                sameKeyInLAndS.insert(key);
            }
        }
        if (keyIn(row.formName, "C2S") >= 0) {
            inC2S.insert(row.formName);
        }
        if (keyIn(row.formName, "D2SSA") >= 0) {
            inD2SSA.insert(q8xtesting::OperationName(row));
        }
        // The N unit shares the M unit's words but for bit 13.
        std::size_t twinsBeyondMAndN = 0;
        for (const PlacedRow& twin : TwinsInOtherUnits(byForm, "M2S", row)) {
            twinsBeyondMAndN += twin.space[0] != 'N' ? 1 : 0;
        }
        m2sAlone += twinsBeyondMAndN == 0 ? 1 : 0;
    }
    EXPECT_EQ(inLAndS.size(), 43u);
    EXPECT_EQ(sameKeyInLAndS, KeysOf("9,11-15,56-63"));
    EXPECT_EQ(inC2S.size(), 42u);
    EXPECT_EQ(inC2S.count("GETP_kkd"), 0u);
    EXPECT_EQ(inD2SSA, q8xtesting::NamesOf("ADDW,ADDD,SUBW,SUBD,SUBRW,SUBRD,XORW,ORW,ANDNW,ANDW"));
    EXPECT_EQ(m2sAlone, 50u);
    EXPECT_EQ(std::make_pair(keyIn("GETP_kkd", "L2S"), keyIn("GETP_kkd", "S2S")), std::make_pair(228, 230));

    std::set<int32_t> m2seSameKeys;
    for (const auto& [key, row] : table.Space(q8x::SpacePosition("M2S_E"))) {
        SCOPED_TRACE(row.variantName);
        const int32_t l2seKey = keyIn(row.formName, "L2S_E");
        const int32_t s2seKey = keyIn(row.formName, "S2S_E");
        EXPECT_GE(l2seKey, 0);
        EXPECT_GE(s2seKey, 0);
        EXPECT_GE(keyIn(row.formName, "C2S_E"), 0);
        if (l2seKey == key && s2seKey == key) {
            m2seSameKeys.insert(key);
        }
    }
    EXPECT_EQ(m2seSameKeys, KeysOf("25,27-31"));

    // The moves of a constant stand at keys 74, 76, 77 here and 194, 196, 197 in the L and S units.
    for (const char* kind : {"MVK", "MVKNC"}) {
        for (const auto& [key, row] : table.Space(q8x::SpacePosition(std::string("M2S_") + kind))) {
            for (const char* unit : {"L", "S"}) {
                EXPECT_EQ(keyIn(row.formName, std::string(unit) + "2S_" + kind), key + 120) << row.variantName;
            }
        }
    }
}

// What two spaces hold in common, by key and by form name.
struct SpacePair {
    std::set<int32_t> sameForm;       // keys where both hold one form
    std::set<int32_t> otherForms;     // keys where they hold different forms
    std::set<int32_t> onlyFirst;
    std::set<int32_t> onlySecond;
    std::size_t sharedForms = 0;      // form names in both, at any key
    std::map<std::string, std::pair<int32_t, int32_t>> movedForms;  // form: key in first, key in second
    std::map<int32_t, std::string> formsOnlyFirst;   // key: form
    std::map<int32_t, std::string> formsOnlySecond;
};

SpacePair Compare(const OpcodeTable& table, const std::string& first, const std::string& second)
{
    const auto& firstRows = table.Space(q8x::SpacePosition(first));
    const auto& secondRows = table.Space(q8x::SpacePosition(second));
    SpacePair pair;
    std::map<std::string, int32_t> secondKeyOfForm;
    for (const auto& [key, row] : secondRows) {
        secondKeyOfForm[row.formName] = key;
        if (firstRows.count(key) == 0) {
            pair.onlySecond.insert(key);
        }
    }
    std::set<std::string> firstForms;
    for (const auto& [key, row] : firstRows) {
        firstForms.insert(row.formName);
        const auto twin = secondRows.find(key);
        if (twin == secondRows.end()) {
            pair.onlyFirst.insert(key);
        } else {
            (twin->second.formName == row.formName ? pair.sameForm : pair.otherForms).insert(key);
        }
        const auto inSecond = secondKeyOfForm.find(row.formName);
        if (inSecond == secondKeyOfForm.end()) {
            pair.formsOnlyFirst[key] = row.formName;
        } else {
            ++pair.sharedForms;
            if (inSecond->second != key) {
                pair.movedForms[row.formName] = {key, inSecond->second};
            }
        }
    }
    for (const auto& [key, row] : secondRows) {
        if (firstForms.count(row.formName) == 0) {
            pair.formsOnlySecond[key] = row.formName;
        }
    }
    return pair;
}

// The seven small S spaces are their L twins but for the space in the
// variant names and the formIds, row by row as the filler inserts them, the
// repeated key 198 of the _MVKNC_S64 spaces included.
TEST(UnitTwins, SmallSSpacesAreTheirLTwinsButForNames)
{
    const std::vector<q8xtesting::TableRow> rows = q8xtesting::ReadRowTable();
    const auto rowsOf = [&rows](const std::string& space) {
        std::vector<std::pair<int32_t, std::vector<std::string>>> found;
        for (const q8xtesting::TableRow& line : rows) {
            if (line.space == space) {
                std::vector<std::string> columns = q8xtesting::Columns(line.row);
                const std::string& name = line.row.variantName;
                EXPECT_TRUE(EndsWith(name, "_" + space)) << name;
                columns[1] = name.substr(0, name.size() - space.size());
                columns[2] = "";  // the formId
                found.emplace_back(line.key, columns);
            }
        }
        return found;
    };
    for (const std::string pair : {"1S_E", "3SP", "3SP_E", "2S_MV", "2S_MVK", "2S_MVKNC", "2S_MVKNC_S64"}) {
        SCOPED_TRACE(pair);
        const auto sRows = rowsOf("S" + pair);
        EXPECT_FALSE(sRows.empty());
        EXPECT_EQ(sRows, rowsOf("L" + pair));
    }
    const OpcodeTable table;
    EXPECT_TRUE(table.Space(25).empty());
    EXPECT_TRUE(table.Space(36).empty());
}

TEST(UnitTwins, S1SAndL1SDifferAsListed)
{
    const SpacePair pair = Compare(OpcodeTable(), "S1S", "L1S");
    EXPECT_EQ(pair.sameForm.size() + pair.otherForms.size(), 72u);
    EXPECT_EQ(pair.otherForms, KeysOf("68,70"));
    const std::map<std::string, std::pair<int32_t, int32_t>> moved = {{"MVPD_pd", {68, 70}}, {"MVPW_pd", {70, 68}}};
    EXPECT_EQ(pair.movedForms, moved);
    EXPECT_EQ(pair.onlyFirst, KeysOf("32,34,41,43,45,47,96,98,100,240,245,249,251,321,323,325,327,384-389,409,411,"
                                     "413,415"));
    EXPECT_EQ(pair.onlySecond, KeysOf("99,101,103,108,192-200,202-206,243"));
}

TEST(UnitTwins, S2SEAndL2SEDifferAsListed)
{
    const OpcodeTable table;
    const SpacePair pair = Compare(table, "S2S_E", "L2S_E");
    EXPECT_EQ(table.Space(q8x::SpacePosition("S2S_E")).size(), 57u);
    EXPECT_EQ(table.Space(q8x::SpacePosition("L2S_E")).size(), 57u);
    EXPECT_EQ(pair.sameForm.size(), 50u);
    EXPECT_EQ(pair.otherForms, KeysOf("380,382"));
    // The signed and unsigned compares trade places, REPLACEV moves.
    const std::map<std::string, std::pair<int32_t, int32_t>> moved = {
        {"CMPGEW_rkr", {380, 372}},  {"CMPGED_dkr", {382, 374}}, {"CMPGEUW_rkr", {364, 380}},
        {"CMPGEUD_dkr", {366, 382}}, {"REPLACEV_dkkkv", {54, 99}}};
    EXPECT_EQ(pair.movedForms, moved);
    const std::map<int32_t, std::string> onlyS = {{321, "MVCI_dcr"}, {323, "MVCI_crd"}};
    const std::map<int32_t, std::string> onlyL = {{332, "REPLACE_dkkd"}, {333, "VREPLACE_vkkv"}};
    EXPECT_EQ(pair.formsOnlyFirst, onlyS);
    EXPECT_EQ(pair.formsOnlySecond, onlyL);
}

// 317 forms stand in both two-source spaces, 282 of them at the same key.
TEST(UnitTwins, S2SAndL2SShareTheListedForms)
{
    const SpacePair pair = Compare(OpcodeTable(), "S2S", "L2S");
    EXPECT_EQ(pair.sharedForms, 317u);
    EXPECT_EQ(pair.sharedForms - pair.movedForms.size(), 282u);
    const std::map<std::string, std::pair<int32_t, int32_t>> moved = {
        {"PCNTGATHERB_prp", {225, 480}}, {"GETP_kkd", {230, 228}},        {"VAVGB_vvv", {304, 360}},
        {"VAVGNRB_vvv", {305, 352}},     {"VAVGH_vvv", {306, 362}},       {"VAVGNRH_vvv", {307, 354}},
        {"VAVGW_vvv", {308, 364}},       {"VAVGNRW_vvv", {309, 356}},     {"VAVGD_vvv", {310, 366}},
        {"VAVGNRD_vvv", {311, 358}},     {"VAVGUB_vvv", {312, 361}},      {"VAVGNRUB_vvv", {313, 353}},
        {"VAVGUH_vvv", {314, 363}},      {"VAVGNRUH_vvv", {315, 355}},    {"VAVGUW_vvv", {316, 365}},
        {"VAVGNRUW_vvv", {317, 357}},    {"VAVGUD_vvv", {318, 367}},      {"VAVGNRUD_vvv", {319, 359}},
        {"CMPGEUW_rrr", {360, 376}},     {"VCMPGEUB_vvp", {361, 377}},    {"CMPGEUD_ddr", {362, 378}},
        {"VCMPGEUH_vvp", {363, 379}},    {"VCMPGEUW_vvp", {365, 381}},    {"VCMPGEUD_vvp", {367, 383}},
        {"CMPGEW_rrr", {376, 368}},      {"VCMPGEB_vvp", {377, 369}},     {"CMPGED_ddr", {378, 370}},
        {"VCMPGEH_vvp", {379, 371}},     {"VCMPGEW_vvp", {381, 373}},     {"VCMPGED_vvp", {383, 375}},
        {"VSHRRD_vkv", {446, 447}},      {"VSHRRD_vvv", {447, 446}},      {"PCNTGATHERH_prp", {488, 482}},
        {"PCNTGATHERW_prp", {489, 484}}, {"PCNTGATHERD_prp", {494, 486}},
    };
    EXPECT_EQ(pair.movedForms, moved);
    const std::map<int32_t, std::string> onlyS = {
        {226, "NLCINIT_ddk"},  {228, "NLCINIT_dkk"},   {320, "MVC_dc"},        {322, "MVC_cd"},
        {329, "VPACKH2_vvv"},  {331, "VPACKH4_vvv"},   {333, "VPACKL2_vvv"},   {335, "VPACKL4_vvv"},
        {337, "VRPACKH_vvv"},  {339, "VPACKP2_vvv"},   {340, "PACKX2_rrd"},    {341, "VPACKX2_vvv"},
        {343, "VPACKLH4_vvv"}, {345, "VPACKLH2_vvv"},  {347, "VPACKHL2_vvv"},  {352, "RETE_dd"},
        {368, "VSPACKHB_vvv"}, {369, "VSPACKUHB_vvv"}, {370, "VSPACKWH_vvv"},  {371, "VSPACKUWH_vvv"},
        {372, "VSPACKDW_vvv"}, {373, "VSPACKUDW_vvv"}, {495, "Q4DSPACKU4_ddd"},
    };
    const std::map<int32_t, std::string> onlyL = {
        {226, "PACKW_rrd"},      {230, "SESAVE_kkv"},     {304, "HWALDAB_vv"},     {306, "HWALDBC_vv"},
        {308, "HWAOPEN_vvk"},    {321, "VLMBDB_vvv"},     {323, "VLMBDH_vvv"},     {325, "VLMBDW_vvv"},
        {327, "VLMBDD_vvv"},     {336, "MODDW_drd"},      {338, "MODW_rrr"},       {340, "MODUDW_drd"},
        {342, "MODUW_rrr"},      {344, "DIVDW_drd"},      {346, "DIVW_rrr"},       {348, "DIVUDW_drd"},
        {350, "DIVUW_rrr"},      {464, "Q4DCMPGTUB_ddr"}, {466, "Q4DCMPGTH_ddr"},  {468, "Q4DCMPEQH_ddr"},
        {470, "Q4DCMPEQB_ddr"},
    };
    EXPECT_EQ(pair.formsOnlyFirst, onlyS);
    EXPECT_EQ(pair.formsOnlySecond, onlyL);
    // By key: 309 shared, different instructions at 27 of them.
    EXPECT_EQ(pair.sameForm.size() + pair.otherForms.size(), 309u);
    EXPECT_EQ(pair.otherForms, KeysOf("226,228,230,304,306,308,340,352,360-363,365,367-371,373,376-379,381,383,446,"
                                      "447"));
    EXPECT_EQ(pair.onlyFirst, KeysOf("225,305,307,309-320,322,329,331,333,335,337,339,341,343,345,347,372,488,489,"
                                     "494,495"));
    EXPECT_EQ(pair.onlySecond, KeysOf("321,323,325,327,336,338,342,344,346,348,350,353-359,364,366,375,464,466,468,"
                                      "470,480,482,484,486"));
}

}  // namespace
