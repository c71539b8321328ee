// The columns the framework defines for the Arm CPU rows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "arm_decoder_tables.h"
#include "bin_fmtr_table.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/table_read.h"
#include "host_cpu_ids.h"

namespace {

using namespace Qx::Kel::Trace;

// "<name>|<short name>|<bits>|<input id>[|text]" of each defined column.
std::vector<std::string> DefinedColumns(ArmCpuTable tableKind, std::uint32_t cpuId, bool hierarchicalDecode,
                                        std::uint32_t receiverBits)
{
    CpuInfo cpu;
    // The row is looked up by family id, so the CPU id is mapped first; a test may pass any id of
    // a family.
    FillArmCpuRow(cpu, CpuInfo::GetFamilyId(cpuId), 0, tableKind);
    DecoderTesting::ScriptedDataSource dataSource;
    // The receiver column is announced even when its width is 0. The cases with 0 bits expect no
    // such column, so the width decides whether it appears.
    dataSource.SetRawDataColumn(receiverBits, "Receiver State", "RCV", "What the receiver saw");
    if (hierarchicalDecode) {
        dataSource.SetHierarchicalDecode(1);
    }
    DecoderConfiguration configuration;
    BinFmtrTable table;
    // The columns are settled during this call, so the CPU row and the data source have to be
    // complete before it.
    table.Initialize(&cpu, &configuration, nullptr, &dataSource, nullptr);
    std::vector<std::string> columns;
    for (const DecoderTesting::DefinedColumn& column : DecoderTesting::DefinedColumns(table)) {
        std::ostringstream row;
        row << column.name << "|" << column.shortName << "|" << column.bitSize << "|" << column.inputCode
            << (column.text ? "|text" : "");
        columns.push_back(row.str());
        // Descriptions are left out of the row text and only have to be present.
        EXPECT_FALSE(column.description.empty()) << column.name;
    }
    return columns;
}

// The order is the column order, and the code below relies on it by position: 0, 2 and 5 are the
// addresses, 10 is the trace status flag.
const std::vector<std::string> kArm32Columns = {
    "Program Address|PA|32|60",     "Program Data|PD|32|83",
    "Read Address|RA|32|66",        "Read Data|RD|64|67",
    "Read Size (In Bits)|RS|8|78",  "Write Address|WA|32|64",
    "Write Data|WD|64|65",          "Write Size (In Bits)|WS|8|77",
    "Cycles|Cycles|64|59",          "Trace Status|Trace Status|64|80|text",
    "Trace Status Flag|TSF|1|127",  "Global Time Stamp|GTS|64|149",
};

// Takes the list by value, so the shared constant stays as it is. The new column goes in front of
// position `at`; in nested calls the outer position counts the column the inner call has already
// inserted.
std::vector<std::string> With(std::vector<std::string> columns, std::size_t at, std::string column)
{
    columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(at), std::move(column));
    return columns;
}

// Gives the form for a 64-bit core: the three address columns grow to 64 bits while program data
// stays at 32, since A64 instructions are still 32 bits wide.
std::vector<std::string> Wide(std::vector<std::string> columns)
{
    for (std::size_t i : {0, 2, 5}) {
        columns[i].replace(columns[i].find("|32|"), 4, "|64|");
    }
    return columns;
}

TEST(ArmColumns, DefinedByRowHierarchicalDecodeAndReceiverStatus)
{
    using Table = ArmCpuTable;
    // The columns of a CPU whose row has no data trace: reads, writes and their sizes drop out
    // together.
    const std::vector<std::string> withoutDataTrace = {
        "Program Address|PA|32|60",    "Program Data|PD|32|83",          "Cycles|Cycles|64|59",
        "Trace Status|Trace Status|64|80|text", "Trace Status Flag|TSF|1|127", "Global Time Stamp|GTS|64|149"};
    // Hierarchical decode adds the two address columns to the Cortex-M4, which has none, and
    // changes nothing for the Cortex-R5, which has them already. The receiver column takes its
    // width from the data source and stands just before the trace status flag. The DSP widths are
    // the row's byte sizes times 8: 3 bytes of address give 24 bits, 7 and 19 bytes of program
    // data give 56 and 152. Input ids 121 and 122 occur twice in the extended row, once as a value
    // and once as text.
    const struct {
        Table table;
        std::uint32_t cpuId;
        bool hierarchicalDecode;
        std::uint32_t receiverBits;
        std::vector<std::string> columns;
    } cases[] = {
        {Table::Coresight, HostCpuId::kCortexA9, false, 0, kArm32Columns},
        {Table::Cortex, HostCpuId::kCortexR5, true, 0, kArm32Columns},
        {Table::Cortex, 4321, false, 0, kArm32Columns},
        {Table::Coresight, HostCpuId::kCortexA53, false, 0, Wide(kArm32Columns)},
        {Table::Cortex, HostCpuId::kCortexA15, false, 16, With(kArm32Columns, 10, "Receiver State|RCV|16|79|text")},
        {Table::Coresight, HostCpuId::kCortexM4, false, 0, withoutDataTrace},
        {Table::Cortex, HostCpuId::kCortexM4, true, 0,
         With(With(withoutDataTrace, 2, "Read Address|RA|32|66"), 3, "Write Address|WA|32|64")},
        {Table::Cortex, HostCpuId::kLowPowerDspFamily, false, 0,
         {"Program Address|PA|24|60", "Load Address|LA|24|120", "Program Data|PD|56|83", "Cycles|Cycles|64|59",
          "Trace Status|Trace Status|64|80|text", "Trace Status Flag|TSF|1|127", "Global Time Stamp|GTS|64|149"}},
        {Table::Cortex, HostCpuId::kLowPowerDspExtendedFamily, false, 0,
         {"Program Address|PA|24|60",
          "Load Address|LA|24|120",
          "Program Data|PD|152|83",
          "Read Address|RA|24|66",
          "Read Data|RD|32|67",
          "Read Type|RT|4|76|text",
          "Read Size (In Bits)|RS|8|78",
          "Write Address|WA|24|64",
          "Write Data|WD|32|65",
          "Write Type|WT|4|75|text",
          "Write Size (In Bits)|WS|8|77",
          "Cycles|Cycles|64|59",
          "Stall Cycle Data|SCD|2|121",
          "Memory/Cache Event|MCE|0|122",
          "Trace Status|Trace Status|64|80|text",
          "Stall Event Names|Stall Event Names|1024|121|text",
          "Memory Event Names|Memory Event Names|1024|122|text",
          "Trace Status Flag|TSF|1|127",
          "Global Time Stamp|GTS|64|149"}},
    };
    for (const auto& test : cases) {
        // Comparing whole lists checks number, order and content at once. The inputs are printed
        // because all the cases fail on this same line.
        EXPECT_EQ(DefinedColumns(test.table, test.cpuId, test.hierarchicalDecode, test.receiverBits), test.columns)
            << test.cpuId << " hierarchical " << test.hierarchicalDecode << " receiver " << test.receiverBits;
    }
}

TEST(ArmColumns, OnlyTheTraceStatusFlagNeedsAMask)
{
    CpuInfo cpu;
    FillArmCpuRow(cpu, HostCpuId::kCortexA15, 0, ArmCpuTable::Coresight);
    DecoderTesting::ScriptedDataSource dataSource;
    DecoderConfiguration configuration;
    BinFmtrTable table;
    table.Initialize(&cpu, &configuration, nullptr, &dataSource, nullptr);
    // Without a receiver column this row defines the 32-bit list, so its positions serve as column
    // numbers.
    for (int column = 0; column < static_cast<int>(kArm32Columns.size()); ++column) {
        // Both outputs are reset for each column so that no answer carries over from the one
        // before.
        bool needsMask = false;
        std::uint64_t mask = 0;
        table.GetColumnMask(column, &needsMask, &mask);
        // Position 10 is the one-bit trace status flag, hence a mask of 1. For the other columns
        // the mask must stay 0 as well.
        const bool flag = column == 10;
        EXPECT_EQ(needsMask, flag) << kArm32Columns[column];
        EXPECT_EQ(mask, flag ? 1u : 0u) << kArm32Columns[column];
    }
}

}  // namespace
