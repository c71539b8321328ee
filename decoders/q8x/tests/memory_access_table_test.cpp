// The memory-access table and the rules that tie it to the load and store
// rows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "opcode_table.h"
#include "space_rows.h"

namespace {

using q8x::OpcodeDescriptor;
using q8xtesting::OperationName;
using q8x::OpcodeTable;

// These two sets decide what counts as a memory access in the tests below. A load or store space
// missing from them makes the comparison of op ids fail, because its records would have no row on
// this side.
const std::set<std::string> kLoadSpaces = {"D2S", "D2SE", "D2SDUP", "D2SUNPK", "D2SS"};
const std::set<std::string> kStoreSpaces = {"STPRED",    "ST2S",    "ST2S_P",   "ST2SE",
                                            "ST2SE_P",   "ST2SPCK", "ST2SPCK_P", "ST2SS",
                                            "ST2S_K0",   "ST2S_S27", "ST2SS_K0", "ST2SS_S27"};

// A row together with where it was found, since several rules depend on the space or key and not
// on the descriptor alone. The pointer refers to a descriptor held by the table, so the table must
// outlive the collected rows.
struct SpaceRow {
    std::string space;
    int32_t key;
    const OpcodeDescriptor* row;
};

// The rows of all the spaces go into one list, ordered by space name because the set is sorted.
std::vector<SpaceRow> RowsOf(const OpcodeTable& table, const std::set<std::string>& spaces)
{
    std::vector<SpaceRow> rows;
    for (const std::string& space : spaces) {
        for (const auto& [key, row] : table.Space(q8x::SpacePosition(space))) {
            rows.push_back({space, key, &row});
        }
    }
    return rows;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The table has to be declared before the two lists: members are initialised in order of
// declaration, and both lists are filled from it and point into it. Each test gets a fixture, and
// so a table, of its own.
class MemoryAccessTable : public ::testing::Test {
protected:
    OpcodeTable table;
    std::vector<SpaceRow> loads = RowsOf(table, kLoadSpaces);
    std::vector<SpaceRow> stores = RowsOf(table, kStoreSpaces);
};

TEST_F(MemoryAccessTable, AnswersByOpId)
{
    const auto found = table.FindMemoryAccess(539);  // PFS_KM_D2SS
    // A failed lookup answers with the end iterator, which must not be dereferenced, so the test
    // stops here if the record is absent.
    ASSERT_NE(found, table.MemoryAccessTable().end());
    EXPECT_EQ(found->second.kindLetter, 'k');
    EXPECT_EQ(found->second.sizeCode, 3);
    EXPECT_EQ(found->second.sizeBytes, 128);
    EXPECT_EQ(found->second.endLetter, 'p');
    // An op id of a row that does not touch memory must find nothing, not an empty record.
    EXPECT_EQ(table.FindMemoryAccess(450), table.MemoryAccessTable().end());  // MV_DD_D2SSA_MV
}

TEST_F(MemoryAccessTable, ExactlyTheLoadsAndStoresHaveARecord)
{
    std::set<int32_t> opIds;
    for (const std::vector<SpaceRow>* rows : {&loads, &stores}) {
        for (const SpaceRow& row : *rows) {
            // The insertion reports false for an id already in the set, so this also proves that
            // no two load or store rows share an op id. Sharing would give both the same size and
            // letter.
            EXPECT_TRUE(opIds.insert(row.row->opId).second) << row.row->variantName;
        }
    }
    std::set<int32_t> recorded;
    for (const auto& [opId, access] : table.MemoryAccessTable()) {
        recorded.insert(opId);
    }
    // Equality of the sets works in both directions: a row without a record fails, and so does a
    // record that no row uses.
    EXPECT_EQ(recorded, opIds);
    // No row of another space carries one of these op ids.
    for (int position = 1; position < q8x::kTablePositions; ++position) {
        const std::string space(q8x::kSpaceAtPosition[position]);
        if (kLoadSpaces.count(space) == 0 && kStoreSpaces.count(space) == 0) {
            for (const auto& [key, row] : table.Space(position)) {
                // Records are found by op id alone, so an id reused outside the load and store
                // spaces would make that row look like a memory access.
                EXPECT_EQ(opIds.count(row.opId), 0u) << row.variantName;
            }
        }
    }
}

// The data operand decides the kind letter; the flags mark predicated stores
// (flag1), the accesses other than plain scalar loads (flag2) and the packing,
// interleaving and bit-reversing stores (flag3).
TEST_F(MemoryAccessTable, KindLettersAndFlagsFollowTheRows)
{
    const std::set<std::string> plainScalarLoads = {
        "LDB_MR_D2SS", "LDUB_MR_D2SS", "LDH_MR_D2SS", "LDUH_MR_D2SS", "LDW_MR_D2SS", "LDUW_MR_D2SS",
        "LDD_MD_D2SS", "LDHSWAPB_MR_D2SS", "LDWSWAPH_MR_D2SS", "LDDSWAPW_MD_D2SS"};
    const std::set<std::string> atomics = {"ASW_MRR_D2SS", "ASD_MDD_D2SS", "CASW_MRR_D2SS", "CASD_MDD_D2SS"};
    const std::map<char, char> letterOfRegister = {{'r', 'd'}, {'d', 'd'}, {'v', 'v'}, {'w', 'w'}, {'p', 'p'}};
    // The list being walked tells loads from stores, which is why the loop goes over pointers and
    // compares the address further down.
    for (const std::vector<SpaceRow>* rows : {&loads, &stores}) {
        for (const SpaceRow& placed : *rows) {
            const OpcodeDescriptor& row = *placed.row;
            SCOPED_TRACE(row.variantName);
            // This counts on every row having a record, which ExactlyTheLoadsAndStoresHaveARecord
            // checks.
            const q8x::MemoryAccessInfo& access = table.FindMemoryAccess(row.opId)->second;
            const bool isStore = rows == &stores;
            char letter = 0;
            // The order of the cases matters. Atomics and constant stores are sorted out by name
            // or space first, because the register rule at the end would look up an operand that
            // does not decide their letter.
            if (atomics.count(row.variantName) != 0) {
                letter = 'm';
            } else if (row.variantName == "PFS_KM_D2SS" || Contains(placed.space, "_S27")) {
                letter = 'k';
            } else if (Contains(placed.space, "_K0")) {
                letter = '0';
            } else {
                // A load's data operand is its last; a store's the one before the memory operand.
                const std::string& kinds = row.operandKinds;
                // For kinds "pdm" the last but one is d, so the predicate in front of a predicated
                // store does not disturb the choice. A kind missing from the map throws, so a new
                // register kind cannot slip through.
                letter = letterOfRegister.at(isStore ? kinds[kinds.size() - 2] : kinds.back());
            }
            EXPECT_EQ(access.kindLetter, letter);

            // The spaces are compared by full name, which leaves STPRED out: its rows are expected
            // to have flag1 at 0.
            const bool predicated = isStore && (placed.space == "ST2S_P" || placed.space == "ST2SE_P" ||
                                                placed.space == "ST2SPCK_P");
            EXPECT_EQ(access.flag1, predicated ? 1 : 0);
            // The four atomics join the plain loads here with flag2 at 0. PFS_KM_D2SS is in
            // neither list, so it is expected to have 1, as is every store.
            const bool plain = plainScalarLoads.count(row.variantName) != 0 || atomics.count(row.variantName) != 0;
            EXPECT_EQ(access.flag2, plain ? 0 : 1);
            const std::string operation = OperationName(row);
            // Matching on part of the space name takes in the "_P" twins as well. In the ST2SE
            // spaces the operation name decides row by row, and in STPRED only key 0 is not
            // arranged.
            const bool arranged =
                Contains(placed.space, "ST2SPCK") ||
                (Contains(placed.space, "ST2SE") && (Contains(operation, "INTL") || Contains(operation, "BITR"))) ||
                (placed.space == "STPRED" && placed.key != 0);
            EXPECT_EQ(access.flag3, arranged ? 1 : 0);
        }
    }
}

TEST_F(MemoryAccessTable, KindCodesOfLoadsAndStores)
{
    for (const SpaceRow& placed : loads) {
        const OpcodeDescriptor& row = *placed.row;
        const q8x::MemoryAccessInfo& access = table.FindMemoryAccess(row.opId)->second;
        // Size alone is not enough for a load: PFS_KM_D2SS has 128 bytes but the letter k, so its
        // code stays 0.
        int32_t kindCode = 0;
        if (access.kindLetter == 'm') {
            kindCode = 2;
        } else if (access.kindLetter == 'v' && access.sizeBytes > 8) {
            kindCode = 1;
        }
        EXPECT_EQ(row.kindCode, kindCode) << row.variantName;
    }
    for (const SpaceRow& placed : stores) {
        const OpcodeDescriptor& row = *placed.row;
        const q8x::MemoryAccessInfo& access = table.FindMemoryAccess(row.opId)->second;
        // Either condition suffices for a store. VSTP8B moves just 8 bytes, yet its predicate
        // operand gives it code 2.
        const bool wide = row.operandKinds.find('p') != std::string::npos || access.sizeBytes > 8;
        EXPECT_EQ(row.kindCode, wide ? 2 : 0) << row.variantName;
    }
    for (const char* arithmetic : {"D2SSA_MV", "D2SSA", "D2SSA_E", "D2SSA_ADDKPC"}) {
        for (const auto& [key, row] : table.Space(q8x::SpacePosition(arithmetic))) {
            EXPECT_EQ(row.kindCode, 0) << row.variantName;
        }
    }
}

// ST2S keys are 224 + 4 x L + e: e the element size, L the access of 8, 16,
// 32 or 64 bytes; the element count is in the operation name.
TEST_F(MemoryAccessTable, WideStoreKeysFollowTheOperationNames)
{
    // The element size is a shift, not a byte count: W is 2, so 2W is 2 << 2, or 8 bytes.
    const std::map<char, int> elementSize = {{'B', 0}, {'H', 1}, {'W', 2}, {'D', 3}};
    const std::map<int, int> accessOfBytes = {{8, 0}, {16, 1}, {32, 2}, {64, 3}};
    for (const char* space : {"ST2S", "ST2S_P", "ST2S_K0", "ST2S_S27"}) {
        for (const auto& [key, row] : table.Space(q8x::SpacePosition(space))) {
            SCOPED_TRACE(row.variantName);
            const std::string operation = OperationName(row);
            // The search starts after the first three letters of the name. In "VSTP8D" it stops at
            // the 8, which leads to 8 << 3 = 64 bytes and key 224 + 4 x 3 + 3 = 239.
            const std::size_t digits = operation.find_first_of("0123456789", 3);
            const std::size_t letter = operation.find_first_not_of("0123456789", digits);
            // This catches a name without digits as well as one that ends in them, because a
            // search starting from npos finds nothing either.
            ASSERT_NE(letter, std::string::npos);
            // "VST0K2W": the zero is the constant's, not the count's.
            const std::size_t countFrom = operation.compare(digits, 2, "0K") == 0 ? digits + 2 : digits;
            // The conversion stops at the first character that is not a digit, so "2W" reads as 2.
            const int count = std::stoi(operation.substr(countFrom));
            const int element = elementSize.at(operation.back());
            const int bytes = count << element;
            // For "VST0K2W" the 8 bytes are access 0 and W is 2, giving 226. A byte count outside
            // the four listed throws instead of giving a wrong key.
            EXPECT_EQ(key, 224 + 4 * accessOfBytes.at(bytes) + element);
            EXPECT_EQ(table.FindMemoryAccess(row.opId)->second.sizeBytes, bytes);
        }
    }
}

// A "_P" row is the predicated twin of the row under its key; an "_S27" row
// the stored-constant twin of the "_K0" row.
TEST_F(MemoryAccessTable, TwinRowsDifferOnlyAsNamed)
{
    const std::pair<const char*, const char*> predicated[] = {
        {"ST2S", "ST2S_P"}, {"ST2SE", "ST2SE_P"}, {"ST2SPCK", "ST2SPCK_P"}};
    for (const auto& [plainSpace, twinSpace] : predicated) {
        const auto& plain = table.Space(q8x::SpacePosition(plainSpace));
        const auto& twins = table.Space(q8x::SpacePosition(twinSpace));
        // Equal sizes, together with finding each plain key among the twins, prove that both
        // spaces hold exactly the same keys.
        ASSERT_EQ(plain.size(), twins.size()) << twinSpace;
        for (const auto& [key, row] : plain) {
            SCOPED_TRACE(row.variantName);
            const auto twin = twins.find(key);
            ASSERT_NE(twin, twins.end());
            const std::string operation = OperationName(row);
            // Dropping the first three characters and adding "VSTP" turns "VST8B" into "VSTP8B".
            // The format is handled likewise: its leading "S_" is cut off and put back with the
            // predicate behind it, and the access gains one more read in front.
            EXPECT_EQ(OperationName(twin->second), "VSTP" + operation.substr(3));
            EXPECT_EQ(twin->second.operandKinds, "p" + row.operandKinds);
            EXPECT_EQ(twin->second.operandFormat, "S_P_" + row.operandFormat.substr(2));
            EXPECT_EQ(twin->second.operandAccess, "r" + row.operandAccess);
        }
    }
    const std::pair<const char*, const char*> constants[] = {{"ST2S_K0", "ST2S_S27"}, {"ST2SS_K0", "ST2SS_S27"}};
    for (const auto& [zeroSpace, constantSpace] : constants) {
        const auto& zeros = table.Space(q8x::SpacePosition(zeroSpace));
        const auto& twins = table.Space(q8x::SpacePosition(constantSpace));
        ASSERT_EQ(zeros.size(), twins.size()) << constantSpace;
        for (const auto& [key, row] : zeros) {
            SCOPED_TRACE(row.variantName);
            const auto twin = twins.find(key);
            ASSERT_NE(twin, twins.end());
            std::string operation = OperationName(row);
            // "VST0K2W" becomes "VSTK2W". A "_K0" row whose name lacks "0K" makes the replacement
            // throw.
            operation.replace(operation.find("0K"), 2, "K");
            EXPECT_EQ(OperationName(twin->second), operation);
            // The zero is implied by the operation, so only the memory operand is left in the
            // format; the twin needs the extra s27 field for its constant.
            EXPECT_EQ(row.operandFormat, "S_m");
            EXPECT_EQ(twin->second.operandFormat, "S_s27_m");
        }
    }
}

}  // namespace
