// Build tool: turns the checked-in row table of the vector-DSP opcode spaces
// into the C++ filler of the opcode table, a static array of plain rows and
// one loop that inserts them. Any fault in the row table stops the build with
// the file and line of the fault.
//
//   opcode_filler_gen OPCODE_ROWS.tsv OUTPUT.cpp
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

enum class ColumnType { Space, Int32, Uint8, Text };

struct Column {
    const char* name;
    ColumnType type;
    const char* cppType;  // of the generated row's member
};

// The columns of the opcode row table, in file order; the generated row has
// the same members, the space resolved to its position.
const Column kDescriptorColumns[] = {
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
};
constexpr std::size_t kKeyColumn = 1;

struct ParsedRow {
    std::size_t line;
    std::vector<std::string> literals;  // one C++ literal per column
    int position = 0;                   // the Space column's position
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

std::string CppString(const std::string& text)
{
    std::string literal = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            literal += static_cast<char>(c);
        } else {
            const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                  static_cast<char>('0' + ((c >> 3) & 7)),
                                  static_cast<char>('0' + (c & 7)), '\0'};
            literal += octal;
        }
    }
    return literal + "\"";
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

// Reads a row table: the header line naming `columns`, then one row per
// line, every field checked against its column's type.
std::vector<ParsedRow> ReadTable(const std::string& path, const std::vector<Column>& columns)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw RowTableError(path, 0, "cannot be read");
    }
    std::vector<std::string> names;
    for (const Column& column : columns) {
        names.push_back(column.name);
    }
    std::string line;
    std::size_t lineNumber = 1;
    if (!std::getline(file, line) || line != Join(names, "\t")) {
        throw RowTableError(path, lineNumber, "the header must be the column names, tab-separated: " +
                                                  Join(names, " "));
    }
    std::vector<ParsedRow> rows;
    while (std::getline(file, line)) {
        ++lineNumber;
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() != columns.size()) {
            throw RowTableError(path, lineNumber, std::to_string(fields.size()) + " columns, " +
                                                      std::to_string(columns.size()) + " expected");
        }
        ParsedRow row;
        row.line = lineNumber;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Column& column = columns[i];
            const std::string& field = fields[i];
            int64_t number = 0;
            switch (column.type) {
            case ColumnType::Space:
                row.position = q8x::FindSpacePosition(field);
                if (row.position == 0) {
                    throw RowTableError(path, lineNumber, "unknown opcode space '" + field + "'");
                }
                row.literals.push_back(std::to_string(row.position));
                break;
            case ColumnType::Int32:
            case ColumnType::Uint8: {
                const bool isByte = column.type == ColumnType::Uint8;
                if (!ParseDecimal(field, isByte ? 0 : std::numeric_limits<int32_t>::min(),
                                  isByte ? 255 : std::numeric_limits<int32_t>::max(), number)) {
                    throw RowTableError(path, lineNumber,
                                        std::string(column.name) + " '" + field + "' is no " +
                                            (isByte ? "number 0-255" : "32-bit decimal number"));
                }
                row.literals.push_back(std::to_string(number));
                if (i == kKeyColumn) {
                    row.key = number;
                }
                break;
            }
            case ColumnType::Text:
                row.literals.push_back(CppString(field));
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    if (rows.empty()) {
        throw RowTableError(path, lineNumber, "the table holds no rows");
    }
    return rows;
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
                throw RowTableError(path, row.line, "rows of space " + space +
                                                        " are split: a space's rows stand together");
            }
            if (lastPosition != 0 && FillRank(row.position) < FillRank(lastPosition)) {
                throw RowTableError(path, row.line,
                                    "space " + space + " is out of the fill order: it comes before " +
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

std::string RowStruct(const char* name, const std::vector<Column>& columns)
{
    std::ostringstream text;
    text << "struct " << name << " {\n";
    for (const Column& column : columns) {
        text << "    " << column.cppType << ' '
             << (column.type == ColumnType::Space ? "position" : column.name) << ";\n";
    }
    text << "};\n";
    return text.str();
}

std::string RowArray(const char* type, const char* name, const std::vector<ParsedRow>& rows)
{
    std::ostringstream text;
    text << "const " << type << ' ' << name << "[] = {\n";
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

std::string Filler(const std::string& rowsPath, const std::vector<ParsedRow>& descriptorRows)
{
    const std::vector<Column> columns(std::begin(kDescriptorColumns), std::end(kDescriptorColumns));
    std::ostringstream text;
    text << "// Generated by opcode_filler_gen from " << FileName(rowsPath) << ". Do not edit.\n"
         << "#include \"opcode_table.h\"\n\n"
         << "namespace q8x {\n\nnamespace {\n\n"
         << RowStruct("DescriptorRow", columns) << '\n'
         << RowArray("DescriptorRow", "kDescriptorRows", descriptorRows) << '\n'
         << "}  // namespace\n\n"
         << "// Every row the same way: a temporary descriptor, the keyed insert of\n"
         << "// its key, and a copy into the entry, which replaces a present row.\n"
         << "void OpcodeTable::Populate()\n{\n"
         << "    for (const DescriptorRow& row : kDescriptorRows) {\n"
         << "        const OpcodeDescriptor descriptor(row.opId, row.variantName, row.formId, row.formName,\n"
         << "                                          row.operandFormat, row.operandKinds, row.mnemonic,\n"
         << "                                          row.operandAccess, row.opClass, row.flag1, row.flag2,\n"
         << "                                          row.flag3, row.kindCode);\n"
         << "        InsertDescriptor(row.position, row.key) = descriptor;\n"
         << "    }\n}\n\n"
         << "}  // namespace q8x\n";
    return text.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: opcode_filler_gen OPCODE_ROWS.tsv OUTPUT.cpp\n";
        return 2;
    }
    const std::string rowsPath = argv[1];
    const std::string outputPath = argv[2];
    try {
        const std::vector<ParsedRow> rows = ReadTable(
            rowsPath, std::vector<Column>(std::begin(kDescriptorColumns), std::end(kDescriptorColumns)));
        CheckFillOrder(rowsPath, rows);
        const std::string filler = Filler(rowsPath, rows);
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
