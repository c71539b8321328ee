// The generator of the table's filler refuses a malformed row table, naming
// the file and line, and writes no filler then.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"

namespace {

const std::string kHeader =
    "space\tkey\topId\tvariantName\tformId\tformName\toperandFormat\toperandKinds\tmnemonic\t"
    "operandAccess\topClass\tflag1\tflag2\tflag3\tkindCode\n";
const std::string kBrk1 = "BRK\t1\t85\tBNL_K_BRK\t196\tBNL_k\tBK_s19\tk\tbnl_k\tr\t1\t0\t0\t0\t0\n";
const std::string kBrk2 = "BRK\t2\t86\tB_K_BRK\t198\tB_k\tBK_s19\tk\tb_k\tr\t1\t0\t0\t0\t0\n";
const std::string kBrknc4 = "BRKNC\t4\t86\tB_K_BRKNC\t197\tB_k\tBK_s24\tk\tb_k\tr\t1\t0\t0\t0\t0\n";

const std::string kAccessHeader = "opId\tkindLetter\tsizeCode\tsizeBytes\tflag1\tflag2\tflag3\n";
const std::string kAccess45 = "45\tm\t3\t8\t0\t0\t0\n";
const std::string kAccess539 = "539\tk\t3\t128\t0\t1\t0\n";

struct Generated {
    QxTesting::ProgramRun run;
    bool fillerWritten;
    std::string filler;
};

Generated Generate(const std::string& rows, const std::string& accessRows = kAccessHeader + kAccess539)
{
    QxTesting::TemporaryFolder folder;
    QxTesting::WriteFile(folder.Path() / "rows.tsv", rows);
    QxTesting::WriteFile(folder.Path() / "access.tsv", accessRows);
    Generated generated;
    generated.run = QxTesting::RunProgram(std::string(Q8X_FILLER_GEN) + " '" + (folder / "rows.tsv") + "' '" +
                                           (folder / "access.tsv") + "' '" + (folder / "filler.cpp") + "'");
    generated.fillerWritten = std::filesystem::exists(folder.Path() / "filler.cpp");
    generated.filler = QxTesting::ReadFile(folder.Path() / "filler.cpp");
    return generated;
}

TEST(OpcodeFillerGen, RefusesAMalformedRowTable)
{
    const std::string goodRows = kHeader + kBrk1;
    const std::string goodAccess = kAccessHeader + kAccess45;
    struct Case {
        const char* what;
        std::string rows;
        std::string accessRows;
        const char* where;  // "<file>:<line>: " and the start of the message
    };
    const Case cases[] = {
        {"another header", "space\tkey\n" + kBrk1, goodAccess, "rows.tsv:1: the header"},
        {"no header", "", goodAccess, "rows.tsv:1: the header"},
        {"too few columns", kHeader + kBrk1 + "BRK\t2\t86\n", goodAccess, "rows.tsv:3: 3 columns, 15 expected"},
        {"too many columns", kHeader + kBrk1.substr(0, kBrk1.size() - 1) + "\t0\n", goodAccess,
         "rows.tsv:2: 16 columns, 15 expected"},
        {"key not a number", kHeader + "BRK\tx1" + kBrk1.substr(5), goodAccess, "rows.tsv:2: key 'x1'"},
        {"opId not decimal", kHeader + "BRK\t1\t0x55" + kBrk1.substr(8), goodAccess, "rows.tsv:2: opId '0x55'"},
        {"flag beyond a byte", kHeader + kBrk1.substr(0, kBrk1.size() - 8) + "256\t0\t0\t0\n", goodAccess,
         "rows.tsv:2: flag1 '256'"},
        {"kindCode beyond 32 bits", kHeader + kBrk1.substr(0, kBrk1.size() - 2) + "4294967296\n", goodAccess,
         "rows.tsv:2: kindCode '4294967296'"},
        {"empty number", kHeader + "BRK\t" + kBrk1.substr(5), goodAccess, "rows.tsv:2: key ''"},
        {"unknown space", kHeader + "BRX" + kBrk1.substr(3), goodAccess, "rows.tsv:2: unknown opcode space 'BRX'"},
        {"a row for position 25", kHeader + "25" + kBrk1.substr(3), goodAccess,
         "rows.tsv:2: unknown opcode space '25'"},
        {"a space's rows split", kHeader + kBrk1 + kBrknc4 + kBrk2, goodAccess,
         "rows.tsv:4: rows of space BRK are split"},
        {"spaces out of the fill order", kHeader + kBrknc4 + kBrk1, goodAccess,
         "rows.tsv:3: space BRK is out of the fill order"},
        {"keys out of order", kHeader + kBrk2 + kBrk1, goodAccess, "rows.tsv:3: key 1 of space BRK follows key 2"},
        {"no rows", kHeader, goodAccess, "rows.tsv:1: the table holds no rows"},
        {"memory access: another header", goodRows, "opId\tkindLetter\n" + kAccess45, "access.tsv:1: the header"},
        {"memory access: too few columns", goodRows, kAccessHeader + "45\tm\t3\n",
         "access.tsv:2: 3 columns, 7 expected"},
        {"memory access: kind letter of two characters", goodRows, kAccessHeader + "45\tmm\t3\t8\t0\t0\t0\n",
         "access.tsv:2: kindLetter 'mm' is no single character"},
        {"memory access: size not a number", goodRows, kAccessHeader + "45\tm\t3\teight\t0\t0\t0\n",
         "access.tsv:2: sizeBytes 'eight'"},
        {"memory access: opIds out of order", goodRows, kAccessHeader + kAccess539 + kAccess45,
         "access.tsv:3: opId 45 follows opId 539"},
        {"memory access: an opId twice", goodRows, kAccessHeader + kAccess45 + kAccess45,
         "access.tsv:3: opId 45 follows opId 45"},
        {"memory access: no rows", goodRows, kAccessHeader, "access.tsv:1: the table holds no rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Generated generated = Generate(c.rows, c.accessRows);
        EXPECT_EQ(generated.run.exitStatus, 1);
        EXPECT_NE(generated.run.errors.find(c.where), std::string::npos) << generated.run.errors;
        EXPECT_FALSE(generated.fillerWritten);
    }
}

TEST(OpcodeFillerGen, WritesOneArrayOfRowsAndOneLoop)
{
    // A repeated key stands twice: the second row replaces the first.
    const Generated generated = Generate(kHeader + kBrk1 + kBrk1 + kBrk2 + kBrknc4);
    ASSERT_EQ(generated.run.exitStatus, 0) << generated.run.errors;
    EXPECT_NE(generated.filler.find("{1, 1, 85, \"BNL_K_BRK\", 196, \"BNL_k\", \"BK_s19\", \"k\", \"bnl_k\", "
                                    "\"r\", 1, 0, 0, 0, 0},\n"),
              std::string::npos)
        << generated.filler;
    EXPECT_NE(generated.filler.find("{2, 4, 86, \"B_K_BRKNC\""), std::string::npos);
    EXPECT_NE(generated.filler.find("for (const DescriptorRow& row : kDescriptorRows)"), std::string::npos);
    EXPECT_NE(generated.filler.find("{539, 'k', 3, 128, 0, 1, 0},\n"), std::string::npos);
    // The memory-access rows close the filling.
    EXPECT_LT(generated.filler.find("for (const DescriptorRow& row : kDescriptorRows)"),
              generated.filler.find("for (const MemoryAccessRow& row : kMemoryAccessRows)"));
    EXPECT_EQ(generated.filler.find("std::string"), std::string::npos);
}

TEST(OpcodeFillerGen, TextsBecomeSafeStringLiterals)
{
    const Generated generated =
        Generate(kHeader + "BRK\t1\t85\tA\"B\\C\t196\tBNL_k\tBK_s19\tk\tbnl_k\tr\t1\t0\t0\t0\t0\n");
    ASSERT_EQ(generated.run.exitStatus, 0) << generated.run.errors;
    EXPECT_NE(generated.filler.find("\"A\\\"B\\\\C\""), std::string::npos) << generated.filler;
}

}  // namespace
