// Build tool: turns the checked-in row tables of the vector-DSP opcode table
// (the opcode spaces' rows and the memory-access rows) into the C++ filler of
// the table: static arrays of plain rows and one loop per array. Any fault in
// a row table stops the build with the file and line of the fault.
//
//   opcode_filler_gen OPCODE_ROWS.tsv MEMORY_ACCESS_ROWS.tsv OUTPUT.cpp
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "opcode_spaces.h"

namespace {

// A fault in an input file, reported as "file:line: message".
class RowTableError : public std::runtime_error {
public:
    RowTableError(const std::string& path, std::size_t line, const std::string& message)
        : std::runtime_error(path + ":" + std::to_string(line) + ": " + message)
    {
    }
};

enum class ColumnType { Space, Int32, Uint8, Char, Text };

struct Column {
    const char* name;
    ColumnType type;
    const char* cppType;  // of the generated row's member
};

// A row table: its columns in file order (the generated row has the same
// members, a space resolved to its position) and the column that keys it.
struct RowTable {
    const char* rowType;
    const char* arrayName;
    std::vector<Column> columns;
    std::size_t keyColumn;
};

const RowTable kDescriptorTable = {
    "DescriptorRow",
    "kDescriptorRows",
    {
        {"space", ColumnType::Space, "int"},
        {"key", ColumnType::Int32, "int32_t"},
        {"opId", ColumnType::Int32, "int32_t"},
        {"variantName", ColumnType::Text, "const char*"},
        {"formId", ColumnType::Int32, "int32_t"},
        {"formName", ColumnType::Text, "const char*"},
        {"operandFormat", ColumnType::Text, "const char*"},
        {"operandKinds", ColumnType::Text, "const char*"},
        {"mnemonic", ColumnType::Text, "const char*"},
        {"operandAccess", ColumnType::Text, "const char*"},
        {"opClass", ColumnType::Int32, "int32_t"},
        {"flag1", ColumnType::Uint8, "uint8_t"},
        {"flag2", ColumnType::Uint8, "uint8_t"},
        {"flag3", ColumnType::Uint8, "uint8_t"},
        {"kindCode", ColumnType::Int32, "int32_t"},
    },
    1,
};

const RowTable kMemoryAccessTable = {
    "MemoryAccessRow",
    "kMemoryAccessRows",
    {
        {"opId", ColumnType::Int32, "int32_t"},
        {"kindLetter", ColumnType::Char, "char"},
        {"sizeCode", ColumnType::Uint8, "uint8_t"},
        {"sizeBytes", ColumnType::Int32, "int32_t"},
        {"flag1", ColumnType::Uint8, "uint8_t"},
        {"flag2", ColumnType::Uint8, "uint8_t"},
        {"flag3", ColumnType::Uint8, "uint8_t"},
    },
    0,
};

struct ParsedRow {
    std::size_t line;
    std::vector<std::string> literals;  // one C++ literal per column
    int position = 0;                   // the Space column's position, if any
    int64_t key = 0;                    // the key column's value
};

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

std::string Join(const std::vector<std::string>& parts, const char* separator)
{
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        joined += (i == 0 ? "" : separator) + parts[i];
    }
    return joined;
}

// A decimal number with an optional minus sign, within [minimum, maximum].
bool ParseDecimal(const std::string& text, int64_t minimum, int64_t maximum, int64_t& value)
{
    const std::size_t digitsFrom = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (text.size() == digitsFrom || text.size() - digitsFrom > 18 ||
        text.find_first_not_of("0123456789", digitsFrom) != std::string::npos) {
        return false;
    }
    value = std::stoll(text);
    return value >= minimum && value <= maximum;
}

// The characters of a text between the quotes of a C++ literal.
std::string Escaped(const std::string& text, char quote)
{
    std::string escaped;
    for (const unsigned char c : text) {
        if (c == quote || c == '\\') {
            escaped += '\\';
            escaped += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            escaped += static_cast<char>(c);
        } else {
            const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                  static_cast<char>('0' + ((c >> 3) & 7)),
                                  static_cast<char>('0' + (c & 7)), '\0'};
            escaped += octal;
        }
    }
    return escaped;
}

std::string Literal(const std::string& path, std::size_t line, const Column& column, const std::string& field,
                    ParsedRow& row)
{
    switch (column.type) {
    case ColumnType::Space:
        row.position = q8x::FindSpacePosition(field);
        if (row.position == 0) {
            throw RowTableError(path, line, "unknown opcode space '" + field + "'");
        }
        return std::to_string(row.position);
    case ColumnType::Int32:
    case ColumnType::Uint8: {
        const bool isByte = column.type == ColumnType::Uint8;
        int64_t number = 0;
        if (!ParseDecimal(field, isByte ? 0 : std::numeric_limits<int32_t>::min(),
                          isByte ? 255 : std::numeric_limits<int32_t>::max(), number)) {
            throw RowTableError(path, line, std::string(column.name) + " '" + field + "' is no " +
                                                (isByte ? "number 0-255" : "32-bit decimal number"));
        }
        return std::to_string(number);
    }
    case ColumnType::Char:
        if (field.size() != 1) {
            throw RowTableError(path, line, std::string(column.name) + " '" + field + "' is no single character");
        }
        return "'" + Escaped(field, '\'') + "'";
    case ColumnType::Text:
        break;
    }
    return "\"" + Escaped(field, '"') + "\"";
}

// Reads a row table: the header line naming its columns, then one row per
// line, every field checked against its column's type.
std::vector<ParsedRow> ReadTable(const std::string& path, const RowTable& table)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw RowTableError(path, 0, "cannot be read");
    }
    std::vector<std::string> names;
    for (const Column& column : table.columns) {
        names.push_back(column.name);
    }
    std::string line;
    std::size_t lineNumber = 1;
    if (!std::getline(file, line) || line != Join(names, "\t")) {
        throw RowTableError(path, lineNumber,
                            "the header must be the column names, tab-separated: " + Join(names, " "));
    }
    std::vector<ParsedRow> rows;
    while (std::getline(file, line)) {
        ++lineNumber;
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() != table.columns.size()) {
            throw RowTableError(path, lineNumber, std::to_string(fields.size()) + " columns, " +
                                                      std::to_string(table.columns.size()) + " expected");
        }
        ParsedRow row;
        row.line = lineNumber;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            row.literals.push_back(Literal(path, lineNumber, table.columns[i], fields[i], row));
        }
        row.key = std::stoll(row.literals[table.keyColumn]);
        rows.push_back(std::move(row));
    }
    if (rows.empty()) {
        throw RowTableError(path, lineNumber, "the table holds no rows");
    }
    return rows;
}

int FillRank(int position)
{
    const std::string_view name = q8x::kSpaceAtPosition[position];
    int rank = 0;
    for (const std::string_view space : q8x::kSpacesInFillOrder) {
        if (space == name) {
            return rank;
        }
        ++rank;
    }
    return -1;
}

// The spaces stand one after the other in the fill order, each space's rows
// together and in ascending key order (a repeated key replaces the row
// before it, so it may stand twice).
void CheckFillOrder(const std::string& path, const std::vector<ParsedRow>& rows)
{
    std::vector<bool> filled(q8x::kTablePositions, false);
    int lastPosition = 0;
    int64_t lastKey = 0;
    for (const ParsedRow& row : rows) {
        const std::string space(q8x::kSpaceAtPosition[row.position]);
        if (row.position != lastPosition) {
            if (filled[row.position]) {
                throw RowTableError(path, row.line,
                                    "rows of space " + space + " are split: a space's rows stand together");
            }
            if (lastPosition != 0 && FillRank(row.position) < FillRank(lastPosition)) {
                throw RowTableError(path, row.line, "space " + space + " is out of the fill order: it comes before " +
                                                        std::string(q8x::kSpaceAtPosition[lastPosition]));
            }
            filled[row.position] = true;
            lastPosition = row.position;
        } else if (row.key < lastKey) {
            throw RowTableError(path, row.line, "key " + std::to_string(row.key) + " of space " + space +
                                                    " follows key " + std::to_string(lastKey) +
                                                    ": keys stand in ascending order");
        }
        lastKey = row.key;
    }
}

// Each opId once, ascending.
void CheckAscendingOpIds(const std::string& path, const std::vector<ParsedRow>& rows)
{
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].key <= rows[i - 1].key) {
            throw RowTableError(path, rows[i].line, "opId " + std::to_string(rows[i].key) + " follows opId " +
                                                        std::to_string(rows[i - 1].key) +
                                                        ": each opId once, in ascending order");
        }
    }
}

std::string RowArray(const RowTable& table, const std::vector<ParsedRow>& rows)
{
    std::ostringstream text;
    text << "struct " << table.rowType << " {\n";
    for (const Column& column : table.columns) {
        text << "    " << column.cppType << ' ' << (column.type == ColumnType::Space ? "position" : column.name)
             << ";\n";
    }
    text << "};\n\nconst " << table.rowType << ' ' << table.arrayName << "[] = {\n";
    for (const ParsedRow& row : rows) {
        text << "    {" << Join(row.literals, ", ") << "},\n";
    }
    text << "};\n";
    return text.str();
}

std::string FileName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

std::string Filler(const std::string& descriptorPath, const std::vector<ParsedRow>& descriptorRows,
                   const std::string& memoryAccessPath, const std::vector<ParsedRow>& memoryAccessRows)
{
    std::ostringstream text;
    text << "// Generated by opcode_filler_gen from " << FileName(descriptorPath) << " and "
         << FileName(memoryAccessPath) << ". Do not edit.\n"
         << "#include \"opcode_table.h\"\n\n"
         << "namespace q8x {\n\nnamespace {\n\n"
         << RowArray(kDescriptorTable, descriptorRows) << '\n'
         << RowArray(kMemoryAccessTable, memoryAccessRows) << '\n'
         << "}  // namespace\n\n"
         << "// Every row the same way: a temporary record, the keyed insert of its\n"
         << "// key, and a copy into the entry, which replaces a present row. The\n"
         << "// memory-access table comes last.\n"
         << "void OpcodeTable::Populate()\n{\n"
         << "    for (const DescriptorRow& row : kDescriptorRows) {\n"
         << "        const OpcodeDescriptor descriptor(row.opId, row.variantName, row.formId, row.formName,\n"
         << "                                          row.operandFormat, row.operandKinds, row.mnemonic,\n"
         << "                                          row.operandAccess, row.opClass, row.flag1, row.flag2,\n"
         << "                                          row.flag3, row.kindCode);\n"
         << "        InsertDescriptor(row.position, row.key) = descriptor;\n"
         << "    }\n"
         << "    for (const MemoryAccessRow& row : kMemoryAccessRows) {\n"
         << "        InsertMemoryAccess(row.opId) =\n"
         << "            MemoryAccessInfo(row.kindLetter, row.sizeCode, row.sizeBytes, row.flag1, row.flag2, row.flag3);\n"
         << "    }\n}\n\n"
         << "}  // namespace q8x\n";
    return text.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: opcode_filler_gen OPCODE_ROWS.tsv MEMORY_ACCESS_ROWS.tsv OUTPUT.cpp\n";
        return 2;
    }
    const std::string descriptorPath = argv[1];
    const std::string memoryAccessPath = argv[2];
    const std::string outputPath = argv[3];
    try {
        const std::vector<ParsedRow> descriptorRows = ReadTable(descriptorPath, kDescriptorTable);
        CheckFillOrder(descriptorPath, descriptorRows);
        const std::vector<ParsedRow> memoryAccessRows = ReadTable(memoryAccessPath, kMemoryAccessTable);
        CheckAscendingOpIds(memoryAccessPath, memoryAccessRows);
        const std::string filler = Filler(descriptorPath, descriptorRows, memoryAccessPath, memoryAccessRows);
        std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
        output << filler;
        output.close();
        if (!output) {
            std::cerr << outputPath << ": cannot be written\n";
            std::remove(outputPath.c_str());
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
