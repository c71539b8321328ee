// The table in force read out: one page as the browser's JSON cells, every
// row as comma-separated text, or the whole table into another SQLite file.
#include <json/json.h>
#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <ostream>
#include <string>

#include "one_off_statement.h"
#include "trace_db.h"

namespace {

// The column description's codes that decide a cell's form.
constexpr int kStringDatatype = 1;
constexpr int kHexFormat = 1;
constexpr int kRowNumberTransform = 6;
constexpr int kTimeMsTransform = 7;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The hexadecimal digits of a number stored in `width` bytes (1, 2, 4 or 8:
// the low 8, 16, 32 or 64 bits); 0 digits for any other width.
unsigned HexDigitCount(unsigned width)
{
    return width == 1 || width == 2 || width == 4 || width == 8 ? width * 2 : 0;
}

// Writes the digits upper-case into `end` backwards; the first digit.
char* WriteHexDigits(char* end, std::uint64_t value, unsigned digits)
{
    for (unsigned index = 0; index < digits; ++index) {
        *--end = kHexDigits[value & 0xF];
        value >>= 4;
    }
    return end;
}

char* WriteDecimalDigits(char* end, std::uint64_t value)
{
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

// Whole milliseconds of a running time, truncated towards zero, as the
// 64 bits an integer of the same value would have.
std::uint64_t WholeMilliseconds(double value)
{
    if (!(value > -9.2e18 && value < 9.2e18)) {
        return 0;
    }
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

// The value of a row's column. Each sqlite3_column_* call takes the
// serialized connection's mutex; a cell is read through its value instead,
// one such call. The value is one that SQLite calls unprotected, safe to
// read here because every user of the connection holds the database's lock.
sqlite3_value* CellValue(sqlite3_stmt* statement, std::uint32_t column)
{
    return sqlite3_column_value(statement, static_cast<int>(column));
}

// A row's "sizes" value: the width byte of each column of the description.
class RowSizes {
public:
    RowSizes(sqlite3_stmt* statement, std::uint32_t sizesColumn) : RowSizes(CellValue(statement, sizesColumn)) {}
    explicit RowSizes(sqlite3_value* sizes)
        : bytes_(static_cast<const unsigned char*>(sqlite3_value_blob(sizes))), length_(sqlite3_value_bytes(sizes))
    {
    }
    // 0 past the value's end.
    unsigned Width(std::uint32_t column) const
    {
        return bytes_ != nullptr && static_cast<int>(column) < length_ ? bytes_[column] : 0;
    }

private:
    const unsigned char* bytes_;
    int length_;
};

// Steps the statement through at most `limit` rows, handing each to onRow,
// which answers false to stop early: SQLITE_DONE at the end, after `limit`
// rows or when stopped, else the failed step's result (before any reset, so
// that the connection's message is still the step's).
template <typename OnRow>
int StepRows(sqlite3_stmt* statement, std::int64_t limit, OnRow&& onRow)
{
    for (std::int64_t index = 0; index < limit; ++index) {
        const int step = sqlite3_step(statement);
        if (step != SQLITE_ROW) {
            return step;
        }
        if (!onRow()) {
            break;
        }
    }
    return SQLITE_DONE;
}

// A text cell needs quotes when it would otherwise split its line: a comma,
// a quote or a line break inside.
bool NeedsQuotes(const char* text, int length)
{
    for (int index = 0; index < length; ++index) {
        const char c = text[index];
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            return true;
        }
    }
    return false;
}

// The text as one CSV cell: as it is, or in quotes with each quote doubled.
void AppendCsvText(std::string& cell, const char* text, int length)
{
    if (!NeedsQuotes(text, length)) {
        cell.append(text, static_cast<std::size_t>(length));
        return;
    }
    cell += '"';
    for (int index = 0; index < length; ++index) {
        if (text[index] == '"') {
            cell += '"';
        }
        cell += text[index];
    }
    cell += '"';
}

const char* TextOf(sqlite3_value* value, int& length)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    length = sqlite3_value_bytes(value);
    return text != nullptr ? text : "";
}

// The page cell of one column of the row.
Json::Value PageCell(const ColumnProcessingTable& columns, sqlite3_stmt* statement, std::uint32_t column,
                     unsigned width)
{
    sqlite3_value* const cell = CellValue(statement, column);
    const int transform = columns.transform[column];
    if (transform == kTimeMsTransform) {
        return sqlite3_value_double(cell);
    }
    const int type = sqlite3_value_type(cell);
    if (type == SQLITE_NULL) {
        return Json::Value();
    }
    if (transform == kRowNumberTransform) {
        return Json::UInt64(sqlite3_value_int64(cell));
    }
    // A text kept in a column of another datatype is still a text.
    if (columns.datatype[column] == kStringDatatype || type == SQLITE_TEXT) {
        int length = 0;
        const char* text = TextOf(cell, length);
        return Json::Value(text, text + length);
    }
    const auto value = static_cast<std::uint64_t>(sqlite3_value_int64(cell));
    if (columns.format[column] != kHexFormat) {
        return Json::UInt64(value);
    }
    const unsigned digits = HexDigitCount(width);
    if (digits == 0) {
        return Json::Value();
    }
    char buffer[16];
    const char* first = WriteHexDigits(buffer + sizeof buffer, value, digits);
    return Json::Value(first, buffer + sizeof buffer);
}

// The text cell of one column of the row, without its separator.
void AppendCsvCell(std::string& cell, const ColumnProcessingTable& columns, sqlite3_stmt* statement,
                   std::uint32_t column, unsigned width)
{
    sqlite3_value* const stored = CellValue(statement, column);
    const int type = sqlite3_value_type(stored);
    if (type == SQLITE_NULL) {
        return;
    }
    if (columns.datatype[column] == kStringDatatype || type == SQLITE_TEXT) {
        int length = 0;
        const char* text = TextOf(stored, length);
        AppendCsvText(cell, text, length);
        return;
    }
    const std::uint64_t value = type == SQLITE_FLOAT ? WholeMilliseconds(sqlite3_value_double(stored))
                                                     : static_cast<std::uint64_t>(sqlite3_value_int64(stored));
    char buffer[20];
    char* const end = buffer + sizeof buffer;
    if (columns.format[column] != kHexFormat) {
        cell.append(WriteDecimalDigits(end, value), end);
        return;
    }
    const unsigned digits = HexDigitCount(width);
    if (digits != 0) {
        cell += "0x";
        cell.append(WriteHexDigits(end, value, digits), end);
    }
}

// The display name with every blank an underscore.
std::string ExportName(const std::string& displayName)
{
    std::string name = displayName;
    for (char& c : name) {
        if (c == ' ') {
            c = '_';
        }
    }
    return name;
}

// The name as an SQL identifier in double quotes, each quote inside doubled.
std::string QuotedIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

int TraceDB::ReadPage(Json::Value& rows, int afterRow, int rowCount, unsigned& rowsRead)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (!schemaCreated) {
        return -1;
    }
    rows = Json::Value(Json::arrayValue);
    rowsRead = 0;
    if (rowCount <= 0) {
        return 0;
    }
    sqlite3_stmt* const page = pageCurrent;
    sqlite3_bind_int(page, 1, rowCount);
    sqlite3_bind_int(page, 2, afterRow);
    const int end = StepRows(page, rowCount, [&] {
        ++rowsRead;
        Json::Value& row = rows.append(Json::Value(Json::arrayValue));
        const RowSizes sizes(page, columnCount);
        for (std::uint32_t column = 0; column < columnCount; ++column) {
            row.append(PageCell(columns, page, column, sizes.Width(column)));
        }
        return true;
    });
    if (end != SQLITE_DONE) {
        KeepConnectionMessage();
    }
    sqlite3_reset(page);
    return end == SQLITE_DONE ? 0 : -2;
}

int TraceDB::WriteCsv(std::ostream& out)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (!schemaCreated) {
        return -1;
    }
    sqlite3_stmt* const all = allCurrent;
    sqlite3_reset(all);
    std::string cell;
    bool written = true;
    const int end = StepRows(all, std::numeric_limits<std::int64_t>::max(), [&] {
        const RowSizes sizes(all, columnCount);
        for (std::uint32_t column = 0; column < columnCount; ++column) {
            cell.clear();
            AppendCsvCell(cell, columns, all, column, sizes.Width(column));
            cell += column + 1 < columnCount ? ',' : '\n';
            out.write(cell.data(), static_cast<std::streamsize>(cell.size()));
        }
        written = static_cast<bool>(out);
        return written;
    });
    if (end != SQLITE_DONE) {
        KeepConnectionMessage();
    } else if (!written) {
        lastError = "Failed to write the comma-separated text";
    }
    sqlite3_reset(all);
    return end == SQLITE_DONE && written ? 0 : -2;
}

bool TraceDB::SaveAs(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (!schemaCreated) {
        lastError = "No schema created";
        return false;
    }
    // SQLite reads a name beginning "file:" as a URI, whose query could
    // change how the file is opened, and ":memory:" or "" as no file at all:
    // "./" keeps each a file name.
    std::string fileName = path;
    if (fileName.empty() || fileName == ":memory:" || fileName.compare(0, 5, "file:") == 0) {
        fileName.insert(0, "./");
    }
    {
        WebDb::OneOffStatement attach(db, "ATTACH DATABASE ? AS SaveDB");
        if (attach.Bind(1, fileName) != SQLITE_OK || attach.Step() != SQLITE_DONE) {
            KeepConnectionMessage();
            return false;
        }
    }
    std::string selectList;
    for (std::uint32_t column = 0; column < columnCount; ++column) {
        if (column != 0) {
            selectList += ", ";
        }
        const std::string& stored = selectColumns[column];
        selectList += stored == "rowid" && filterActive ? "c000" : stored;
        selectList += " AS " + QuotedIdentifier(ExportName(columns.names[column]));
    }
    const bool saved = Exec("DROP TABLE IF EXISTS SaveDB.TraceTable") == 0 &&
                       Exec("CREATE TABLE SaveDB.TraceTable AS  SELECT " + selectList +
                            (filterActive ? " FROM main.FilterTable" : " FROM main.TraceTable")) == 0;
    if (!saved) {
        KeepingLastError([this] { Exec("DETACH DATABASE SaveDB"); });
        return false;
    }
    return Exec("DETACH DATABASE SaveDB") == 0;
}


