// The browser's view of a trace's decoded rows: its output columns, the
// formatter that turns block rows into JSON rows by them, and the readers
// over the blocks the reading worker keeps: a page, a thinned-out graph,
// the most recent rows and the whole trace as comma-separated text.
#include <json/value.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "object_file_info.h"
#include "trace_app.h"
#include "trace_cells.h"
#include "trace_db.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace {

// The codes are compared by order as well as by value: RowFormatter::Skip treats each code up to
// kTransformFolder as one that moves the previous value on, so a new code among the first four
// changes Skip too. The numbers stored in transforms_ must be these same ones.
constexpr int kTransformIndex = 0;
constexpr int kTransformName = 1;
constexpr int kTransformFile = 2;
constexpr int kTransformFolder = 3;
constexpr int kTransformDisassemble = 4;
constexpr int kTransformLine = 5;
constexpr int kTransformRow = 6;
constexpr int kTransformTime = 7;
constexpr int kTransformNone = 8;
// The format matters just for plain number columns; text columns and transformed columns return
// their cell before it is looked at.
constexpr int kFormatUnsigned = 0;
constexpr int kFormatHex = 1;
constexpr int kFormatDefault = 2;
// Stored when a column names no datatype, and also when it names one that dataTypes_ does not
// hold.
constexpr int kDatatypeNotGiven = 2;

// Bounds how many rows SaveAsCsv holds as JSON at one time.
constexpr std::uint32_t kCsvPageRows = 1024;
constexpr const char* kUnknownFunction = "n/a";

// "Trace Status" texts that tell of lost trace.
bool ReportsGap(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can have for bytes from 0x80 up.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Parts of words match as well, so "FIFO Overflow" counts and so would any text with "gap"
    // inside a longer word.
    return lower.find("bad") != std::string::npos || lower.find("overflow") != std::string::npos ||
           lower.find("gap") != std::string::npos;
}

// "0x" and upper-case hexadecimal digits, two a byte.
Json::Value HexCell(std::uint64_t value, int bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Room for the prefix and 16 digits, so bytes must be at most 8.
    char text[2 + 16];
    text[0] = '0';
    text[1] = 'x';
    const int digits = bytes * 2;
    // Digits are filled from the last to the first, which pads with zeros: 0x1F with 2 bytes gives
    // "0x001F". Bits above the given width are dropped.
    for (int i = digits - 1; i >= 0; --i) {
        text[2 + i] = kDigits[value & 0xF];
        value >>= 4;
    }
    return Json::Value(text, text + 2 + digits);
}

Json::Value DecimalCell(std::uint64_t value)
{
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits, so to_chars cannot
    // run out of room. The cell is a text, since a JSON number read as a double is exact only up
    // to 2^53.
    char text[20];
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    return Json::Value(text, end);
}

// Formats the rows of one block by the operation's output columns. One
// object is one run of look-ups: the transforms' "previous transformed
// value" and the last function record live as long as it does.
class RowFormatter {
public:
    // Resolves each output column against the decoder's columns once, so that Format and Skip need
    // no look-up by name for each row. Both columnInfo and columnProcessing must be set before;
    // the block is held by reference and must outlive the formatter.
    RowFormatter(WebOperation& operation, const TraceBlock& block)
        : operation_(operation),
          block_(block),
          rowBytes_(operation.columnInfo->RowBytes()),
          validBytes_(operation.columnInfo->ValidBytes()),
          clock_(operation.traceApp ? operation.traceApp->m_clockFrequency : 0.0)
    {
        const ColumnInfo& info = *operation.columnInfo;
        const ColumnProcessingTable& table = *operation.columnProcessing;
        columns_.reserve(table.count);
        for (std::uint32_t k = 0; k < table.count; ++k) {
            Column column;
            column.source = table.source[k];
            column.transform = table.transform[k];
            column.format = table.format[k];
            // A source the decoder does not have is never valid.
            column.exists = column.source >= 0 && static_cast<std::uint32_t>(column.source) < info.count;
            if (column.exists) {
                const auto s = static_cast<std::uint32_t>(column.source);
                column.offset = info.offsets[s];
                column.byteSize = info.byteSizes[s];
                column.isText = info.textFlags[s] != 0;
                // The decoder's own column name decides, not the heading the browser gave the
                // output column, so gaps are still counted when the column is renamed.
                column.isTraceStatus = info.names[s] == "Trace Status";
                // A column that reaches past the row's end counts as missing: with 24 bytes a row,
                // offset 20 and size 8 end at 28, and its cells become null.
                column.exists = column.offset + static_cast<std::uint32_t>(column.byteSize) <= rowBytes_;
            }
            columns_.push_back(column);
        }
    }

    // Appends row's cells to rows.
    void Format(std::uint32_t row, Json::Value& rows)
    {
        // The row index is widened to size_t before the multiplication, so that the byte offset of
        // a late row is not worked out in 32 bits on a 64-bit platform.
        const unsigned char* const data = block_.data.get() + std::size_t{row} * rowBytes_;
        const unsigned char* const valid = block_.valid.get() + std::size_t{row} * validBytes_;
        // The row's array is appended first and filled in place. It gets one cell for each output
        // column, null where there is no value, so cell positions match the columns.
        Json::Value& cells = rows.append(Json::Value(Json::arrayValue));
        for (const Column& column : columns_) {
            // The test of exists must come first: a negative source turns into a huge unsigned
            // index, which would look far outside the row's valid bits.
            if (!column.exists || !TraceCells::IsValid(valid, static_cast<std::uint32_t>(column.source))) {
                cells.append(Json::Value());
            } else if (column.transform == kTransformNone) {
                cells.append(Plain(column, data + column.offset));
            } else {
                cells.append(Transformed(column, data + column.offset, row));
            }
        }
    }

    // What Format would leave behind for the row without its cells: the
    // gaps counted and the previous transformed value moved on.
    void Skip(std::uint32_t row)
    {
        const unsigned char* const data = block_.data.get() + std::size_t{row} * rowBytes_;
        const unsigned char* const valid = block_.valid.get() + std::size_t{row} * validBytes_;
        for (const Column& column : columns_) {
            if (!column.exists || !TraceCells::IsValid(valid, static_cast<std::uint32_t>(column.source))) {
                continue;
            }
            // Gaps are counted under the same conditions as in Plain, so a row adds the same
            // amount to gapCount whether it is formatted or skipped. A transformed status column
            // counts in neither.
            if (column.transform == kTransformNone) {
                std::string_view text;
                if (column.isText && column.isTraceStatus &&
                    TraceCells::ReadText(data + column.offset, block_.strings, text) && ReportsGap(text)) {
                    ++operation_.gapCount;
                }
            } else if (column.transform <= kTransformFolder) {
                // These are the four transforms that set previous_ in Transformed; line, row and
                // time leave it alone there and so are passed over here. No function record is
                // looked up, because that cache saves work but does not change a cell.
                previous_ = Value(column, data + column.offset);
                hasPrevious_ = true;
            }
        }
    }

private:
    // One output column joined to its place in the decoded row. While exists is false, the offset,
    // size and flags must not be used to read.
    struct Column {
        int source = 0;
        int transform = kTransformNone;
        int format = kFormatDefault;
        bool exists = false;
        std::uint32_t offset = 0;
        int byteSize = 0;
        bool isText = false;
        bool isTraceStatus = false;
    };

    // Makes the cell of a column without a transform. Unreadable text gives null, and an unknown
    // width or format gives a message as the cell, so one bad column does not stop the rest of the
    // row.
    Json::Value Plain(const Column& column, const unsigned char* at)
    {
        if (column.isText) {
            std::string_view text;
            if (!TraceCells::ReadText(at, block_.strings, text)) {
                return Json::Value();
            }
            if (column.isTraceStatus && ReportsGap(text)) {
                ++operation_.gapCount;
            }
            // Start and end are passed rather than a C string, so the view needs no terminating
            // zero and the text is not cut at one inside it.
            return Json::Value(text.data(), text.data() + text.size());
        }
        std::uint64_t value = 0;
        if (!TraceCells::ReadNumber(at, column.byteSize, value)) {
            return Json::Value("Illegal width");
        }
        switch (column.format) {
        case kFormatUnsigned:
            return DecimalCell(value);
        case kFormatHex:
        case kFormatDefault:
            // The column's own width sets the number of digits: 255 in a 4-byte column gives
            // "0x000000FF".
            return HexCell(value, column.byteSize);
        default:
            return Json::Value("Illegal format");
        }
    }

    // The value a transform reads: 0 for a text column and for source 0.
    static std::uint64_t Value(const Column& column, const unsigned char* at)
    {
        std::uint64_t value = 0;
        if (column.source != 0) {
            TraceCells::ReadNumber(at, column.byteSize, value);
        }
        return value;
    }

    // The function record that holds the address; null for none. A record
    // is reused only for the very address it was looked up for.
    const ObjectFileInfo::FunctionRecord* Record(std::uint64_t address)
    {
        // hasRecord_ tells "nothing looked up yet" from a look-up of address 0. A null result is
        // kept too, so a run of rows at an address without a function searches once.
        if (!hasRecord_ || recordAddress_ != address) {
            record_ = operation_.objectFile != nullptr ? operation_.objectFile->LookupFunction(address) : nullptr;
            recordAddress_ = address;
            hasRecord_ = true;
        }
        return record_;
    }

    // Makes the cell of a column with a transform. previous_ is one value for the whole formatter,
    // not one a column, so the index, name, file and folder columns of a row hand it on from left
    // to right.
    Json::Value Transformed(const Column& column, const unsigned char* at, std::uint32_t row)
    {
        const std::uint64_t value = Value(column, at);
        switch (column.transform) {
        case kTransformIndex: {
            std::uint32_t index = 0;
            // A repeated value gives index 0 instead of a new search. With a single index column,
            // the values 0x100, 0x100, 0x200 search for the first, give 0 for the second and
            // search again for the third. Without an object file each cell is 0.
            if (!(hasPrevious_ && value == previous_) && operation_.objectFile != nullptr) {
                operation_.objectFile->FindFunction(value, index);
            }
            previous_ = value;
            hasPrevious_ = true;
            return Json::Value(index);
        }
        case kTransformName:
        case kTransformFile:
        case kTransformFolder: {
            const ObjectFileInfo::FunctionRecord* const record = Record(value);
            // Moved on before the null check, so that an address without a function counts as the
            // previous value too, just as Skip has it.
            previous_ = value;
            hasPrevious_ = true;
            if (record == nullptr) {
                return Json::Value(kUnknownFunction);
            }
            const std::string& text = column.transform == kTransformName   ? record->name
                                      : column.transform == kTransformFile ? record->file
                                                                           : record->folder;
            return Json::Value(text);
        }
        case kTransformLine: {
            std::uint32_t line = 0;
            if (operation_.objectFile != nullptr && operation_.objectFile->GetSourceLine(value, &line, nullptr)) {
                return Json::Value(line);
            }
            return Json::Value();
        }
        case kTransformRow:
            // The row's number in the whole trace: row 5 of a block that starts at 2000 gives
            // 2005. The source's value is not used, but Format still needs the source to exist and
            // be valid to get here.
            return Json::Value(static_cast<Json::UInt64>(block_.firstRow + row));
        case kTransformTime:
            // A value of 500 with a clock of 1,000,000 gives 500,000 / 1,000,000 = 0.5. A clock of
            // 0, which also stands for no trace application, gives 0.0 rather than a division by
            // zero.
            return Json::Value(clock_ == 0.0 ? 0.0 : static_cast<double>(value * 1000u) / clock_);
        case kTransformDisassemble:
        default:
            return Json::Value();
        }
    }

    // Not const, because formatting and skipping both add to its gapCount.
    WebOperation& operation_;
    const TraceBlock& block_;
    const std::uint32_t rowBytes_;
    const std::uint32_t validBytes_;
    const double clock_;
    std::vector<Column> columns_;
    std::uint64_t previous_ = 0;
    bool hasPrevious_ = false;
    const ObjectFileInfo::FunctionRecord* record_ = nullptr;
    std::uint64_t recordAddress_ = 0;
    bool hasRecord_ = false;
};

// Without output columns of the browser's, every decoder column under its
// own name, in hexadecimal; a trace database lays its table out from them,
// so that it keeps the rows it is given.
void EnsureColumnProcessing(WebOperation& operation)
{
    // A table that is there already is kept, whether it came from SetupColumnProcessing or from an
    // earlier call.
    if (operation.columnProcessing) {
        return;
    }
    // Callers must have read the column information before; it is used here without a check.
    const ColumnInfo& info = *operation.columnInfo;
    auto table = std::make_unique<ColumnProcessingTable>();
    table->count = info.count;
    table->names = info.names;
    for (std::uint32_t i = 0; i < info.count; ++i) {
        table->source.push_back(static_cast<int>(i));
        table->format.push_back(kFormatDefault);
        table->transform.push_back(kTransformNone);
        table->datatype.push_back(kDatatypeNotGiven);
    }
    // Installed before CreateSchema is called, which is handed the whole operation and not the
    // table.
    operation.columnProcessing = std::move(table);
    if (operation.traceDb) {
        operation.traceDb->CreateSchema(operation);
    }
}

// The blocks present now; those below the count stay where they are while
// the worker appends.
std::size_t BlockCount(WebOperation& operation)
{
    // The worker appends under this same lock. Callers take the count once and then read the
    // blocks below it without the lock.
    const std::lock_guard<std::mutex> hold(operation.lock);
    return operation.blocks.Size();
}

// The block that holds the trace row; count when none does. Blocks are
// full but for the last, except those read while capture ran, so the
// arithmetic guess is checked and a search over the first rows follows
// when it misses.
std::size_t BlockOfRow(const TraceBlockList& blocks, std::size_t count, std::uint64_t row, std::uint32_t linesPerPage)
{
    // The range is half open: a block with firstRow 1000 and 400 rows holds 1000 to 1399.
    const auto holds = [&](std::size_t index) {
        const TraceBlock& block = blocks[index];
        return block.firstRow <= row && row < block.firstRow + block.rows;
    };
    // With 1000 lines a page, row 2500 guesses block 2, which is right as long as the blocks
    // before it are full.
    const std::size_t guess = linesPerPage == 0 ? 0 : static_cast<std::size_t>(row / linesPerPage);
    if (guess < count && holds(guess)) {
        return guess;
    }
    std::size_t low = 0;
    std::size_t high = count;
    // Finds the first block that ends after the row. If block 0 has just 400 rows and the next
    // ones 1000, row 2500 is not in block 2 (1400 to 2399); the search moves on to block 3 (2400
    // to 3399).
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (blocks[middle].firstRow + blocks[middle].rows <= row) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // The block is checked once more because low equals count for a row past the last block.
    return low < count && holds(low) ? low : count;
}

// The whole trace's rows at the ascending indexes of selected (each row
// once), formatted block by block as one pass over all rows would.
void FormatSelection(WebOperation& operation, const std::vector<std::uint64_t>& selected, Json::Value& rows)
{
    // Position in selected, moved on only at a match. A duplicate or an index out of order would
    // never match again, and all later selected rows would be skipped.
    std::size_t next = 0;
    const std::size_t count = BlockCount(operation);
    for (std::size_t b = 0; b < count; ++b) {
        // A new formatter for each block, so the previous value does not carry over: an address
        // that repeats across a block border is searched again.
        const TraceBlock& block = operation.blocks[b];
        RowFormatter formatter(operation, block);
        for (std::uint32_t r = 0; r < block.rows; ++r) {
            const std::uint64_t row = block.firstRow + r;
            if (next < selected.size() && selected[next] == row) {
                formatter.Format(r, rows);
                ++next;
            } else {
                // Rows are walked to the end even after the last selected one, so gapCount takes
                // in the whole trace. The cost therefore follows the size of the trace, not of the
                // selection.
                formatter.Skip(r);
            }
        }
    }
}

// Adds up the blocks rather than taking rowsRead, since rowsRead also counts rows that went to a
// sink and left no block.
std::uint64_t TotalRows(WebOperation& operation)
{
    std::uint64_t total = 0;
    const std::size_t count = BlockCount(operation);
    for (std::size_t b = 0; b < count; ++b) {
        total += operation.blocks[b].rows;
    }
    return total;
}

// The rows of the trace read whole that select (given the total) picks, in
// ascending order; -3 "Trace data reading not done" before. The default
// columns when there are none.
template <typename Select>
int FormatSelected(WebLumenTools& engine, int handle, Json::Value& rows, const Select& select)
{
    int result = 0;
    WebOperation* const operation = engine.FindTrace(handle, result);
    if (operation == nullptr) {
        return result;
    }
    // The selection depends on the final total, so it has to wait until no more blocks are
    // appended. RowFormatter also reads columnInfo without a check.
    if (!operation->readDone.load() || !operation->columnInfo) {
        engine.SetLastError("Trace data reading not done");
        return -3;
    }
    EnsureColumnProcessing(*operation);
    // Whatever the caller had in rows is dropped here, but only after the error returns above,
    // which leave it as it was.
    rows = Json::Value(Json::arrayValue);
    FormatSelection(*operation, select(TotalRows(*operation)), rows);
    return 0;
}

// A cell's text in a CSV line: as the JSON library gives it (empty for
// null, a text without its quotes), between quotes with every inner quote
// doubled when it holds a separator, a quote or a line break.
void WriteCsvCell(std::ofstream& file, const Json::Value& cell)
{
    const std::string text = cell.isNull() ? std::string() : cell.asString();
    // A cell without special characters is written as it is. The text a"b,c is written as
    // "a""b,c", which a CSV reader takes back as one cell.
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        file << text;
        return;
    }
    file << '"';
    for (const char c : text) {
        if (c == '"') {
            file << '"';
        }
        file << c;
    }
    file << '"';
}

}  // namespace

// Turns the browser's column list into the parallel vectors of a table, one entry a column in each
// of names, source, format, datatype and transform. The table is built aside, so a wrong format or
// transform returns -4 and leaves the columns in use unchanged.
int WebLumenTools::SetupColumnProcessing(int handle, const Json::Value& columns)
{
    int result = 0;
    WebOperation* const operation = FindTrace(handle, result);
    if (operation == nullptr) {
        return result;
    }
    if (!columns.isArray()) {
        lastError_ = "Column info parameter is not a JSON array";
        return -3;
    }
    auto table = std::make_unique<ColumnProcessingTable>();
    table->count = columns.size();
    for (const Json::Value& column : columns) {
        table->names.push_back(column["name"].asString());
        // A column without an index gets source 0, the decoder's first column.
        const int source = column.isMember("index") ? column["index"].asInt() : 0;
        table->source.push_back(source);
        const std::string format = column["format"].asString();
        const auto foundFormat = formats_.find(format);
        if (foundFormat == formats_.end()) {
            lastError_ = "Illegal format specified '" + format + "'";
            return -4;
        }
        table->format.push_back(foundFormat->second);
        int datatype = kDatatypeNotGiven;
        if (column.isMember("datatype")) {
            // An unknown datatype is let through as not given, unlike an unknown format or
            // transform, which ends the call with an error.
            const auto foundType = dataTypes_.find(column["datatype"].asString());
            if (foundType != dataTypes_.end()) {
                datatype = foundType->second;
            }
        }
        table->datatype.push_back(datatype);
        int transform = kTransformNone;
        if (column.isMember("transform")) {
            const Json::Value& description = column["transform"];
            const std::string type = description["type"].asString();
            const auto foundTransform = transforms_.find(type);
            if (foundTransform == transforms_.end()) {
                lastError_ = "Illegal transform specified '" + type + "'";
                return -4;
            }
            // usedColumns is one flat list over all transformed columns: a "using" list adds all
            // its entries, otherwise the column's own source is added. Its positions therefore do
            // not match those of the other vectors.
            if (description.isMember("using") && description["using"].isArray()) {
                for (const Json::Value& used : description["using"]) {
                    table->usedColumns.push_back(used.asInt());
                }
            } else {
                table->usedColumns.push_back(source);
            }
            transform = foundTransform->second;
        }
        table->transform.push_back(transform);
    }
    operation->columnProcessing = std::move(table);
    // The database lays its table out from the decoder's columns too, and
    // keeps the first layout it is given: they are read first.
    if (operation->traceDb && ReadColumnInfo(*operation) == 0) {
        operation->traceDb->CreateSchema(*operation);
    }
    return 0;
}

// Appends rows of one block from first on and returns how many it did, which is 0 while the column
// information or the output columns are missing.
int WebLumenTools::FormatRows(Json::Value& rows, WebOperation& operation, const TraceBlock& block,
                              std::uint32_t first, std::uint32_t maximum)
{
    if (!operation.columnInfo || !operation.columnProcessing) {
        return 0;
    }
    RowFormatter formatter(operation, block);
    std::uint32_t done = 0;
    // Stops at the block's end or at maximum, whichever comes first. In a block of 1000 rows,
    // first 900 and maximum 200 give 100 rows; the caller goes on in the next block for the rest.
    for (std::uint32_t row = first; row < block.rows && done < maximum; ++row, ++done) {
        formatter.Format(row, rows);
    }
    return static_cast<int>(done);
}

// Gives one page of rows. If no reading has begun it starts one and returns at once; if one is
// running it waits until the page is filled or the reading ends; then the rows come from the
// database or from the blocks.
int WebLumenTools::ReadTraceDataPage(int handle, std::uint32_t page, std::uint32_t size, Json::Value& rows,
                                     std::uint32_t& count)
{
    int result = 0;
    WebOperation* const operation = FindTrace(handle, result);
    if (operation == nullptr) {
        return result;
    }
    if (ReadColumnInfo(*operation) != 0) {
        lastError_ = "Error in getting column information";
        return -3;
    }
    EnsureColumnProcessing(*operation);
    rows = Json::Value(Json::arrayValue);
    // Page 3 of size 100 covers rows 300 up to but not including 400. Widening page first keeps
    // the product from wrapping at 32 bits.
    const std::uint64_t first = std::uint64_t{page} * size;
    std::uint64_t end = first + size;
    std::uint64_t rowsThere = 0;
    if (!operation->readDone.load()) {
        {
            std::unique_lock<std::mutex> hold(operation->lock);
            // Both flags are tested again under the lock, as StartTraceReading sets reading under
            // it.
            if (!operation->readDone.load() && !operation->reading.load()) {
                // StartTraceReading takes this same mutex, which is not recursive, so keeping it
                // would deadlock. This way out leaves rows empty and count as the caller set it.
                hold.unlock();
                return StartTraceReading(*operation);
            }
        }
        for (;;) {
            bool done = false;
            {
                const std::lock_guard<std::mutex> hold(operation->lock);
                rowsThere = operation->rowsRead.load();
                done = operation->readDone.load();
            }
            // The end of the reading also ends the wait, since the last page may never fill up.
            if (rowsThere >= end || done) {
                break;
            }
            // The sleep is outside the lock's scope, so that the worker can append blocks
            // meanwhile.
            std::this_thread::sleep_for(kReadingWaitStep);
        }
        // A reading cancelled during the wait gives an empty page without an error, even if some
        // of the rows are there.
        if (operation->cancelRequested.load()) {
            count = 0;
            return 0;
        }
    } else {
        rowsThere = operation->rowsRead.load();
    }
    // A page past the end is a success with no rows; SaveAsCsv takes this as its sign to stop.
    if (first >= rowsThere) {
        count = 0;
        return 0;
    }
    // With 2500 rows, page 2 of size 1024 starts at 2048 and its end drops from 3072 to 2500,
    // which leaves 452 rows.
    end = std::min(end, rowsThere);
    if (operation->traceDb) {
        // Never under the operation's lock: the database's lock comes first.
        unsigned rowsOut = 0;
        // With a database the worker hands its rows to the sink and keeps no blocks, so the page
        // has to come from here.
        const int paged = operation->traceDb->ReadPage(rows, static_cast<int>(first), static_cast<int>(end - first),
                                                       rowsOut);
        count = rowsOut;
        if (paged != 0) {
            lastError_ = operation->traceDb->LastError();
        }
        return paged;
    }
    const std::size_t blocks = BlockCount(*operation);
    std::uint32_t formatted = 0;
    std::uint64_t row = first;
    // A page may span blocks: with blocks of 1000 rows, page 1 of size 600 takes rows 600 to 999
    // from block 0 and 1000 to 1199 from block 1. If no block holds the first row, the loop does
    // not run.
    for (std::size_t b = BlockOfRow(operation->blocks, blocks, first, operation->linesPerPage);
         b < blocks && row < end; ++b) {
        const TraceBlock& block = operation->blocks[b];
        const auto inBlock = static_cast<std::uint32_t>(row - block.firstRow);
        const int done =
            FormatRows(rows, *operation, block, inBlock, static_cast<std::uint32_t>(end - row));
        formatted += static_cast<std::uint32_t>(done);
        row += static_cast<std::uint64_t>(done);
    }
    count = formatted;
    return 0;
}

// True when ReadTraceDataPage would have to wait for this page, so a caller can put the request
// off. It is false for a reading not yet started, where that call returns at once. An unknown
// handle gives false and leaves the last error alone.
bool WebLumenTools::PageRowsPending(int handle, std::uint32_t page, std::uint32_t size)
{
    WebOperation* const operation = WebOperation::FindHandle(handle);
    if (operation == nullptr) {
        return false;
    }
    const std::lock_guard<std::mutex> hold(operation->lock);
    const std::uint64_t end = std::uint64_t{page} * size + size;
    return operation->reading.load() && !operation->readDone.load() && !operation->cancelRequested.load() &&
           operation->rowsRead.load() < end;
}

// Picks at most maximum rows, spread evenly from the first to the last; with enough room for all,
// each row is taken.
int WebLumenTools::GetReducedGraphData(int handle, Json::Value& rows, std::uint32_t maximum)
{
    return FormatSelected(*this, handle, rows, [maximum](std::uint64_t total) {
        std::vector<std::uint64_t> selected;
        if (maximum >= total) {
            for (std::uint64_t row = 0; row < total; ++row) {
                selected.push_back(row);
            }
        } else if (maximum > 0) {
            // j < maximum < total < 2^32: the product fits in 64 bits.
            for (std::uint64_t j = 0; j + 1 < maximum; ++j) {
                // With 10 rows and a maximum of 4 this gives 0, 3 and 6, and the last row 9 is
                // added below. As total is larger than maximum, the step is above 1 and no row
                // comes twice, which FormatSelection needs.
                selected.push_back(j * (total - 1) / (maximum - 1));
            }
            // Added outside the loop, so that a maximum of 1 gives just the last row and does not
            // divide by maximum - 1 = 0.
            selected.push_back(total - 1);
        }
        return selected;
    });
}

int WebLumenTools::GetMostRecentTraceData(int handle, Json::Value& rows, std::uint32_t count)
{
    return FormatSelected(*this, handle, rows, [count](std::uint64_t total) {
        std::vector<std::uint64_t> selected;
        // The comparison comes before the subtraction because total - count would wrap for a count
        // above the total. With 10 rows and a count of 3, rows 7, 8 and 9 are taken.
        for (std::uint64_t row = count >= total ? 0 : total - count; row < total; ++row) {
            selected.push_back(row);
        }
        return selected;
    });
}

bool WebLumenTools::SaveAsCsv(int handle, const std::string& path)
{
    int result = 0;
    WebOperation* const operation = FindTrace(handle, result);
    if (operation == nullptr) {
        return false;
    }
    // Opened only after the handle has been checked, so a wrong handle does not empty an existing
    // file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    if (operation->traceDb) {
        const bool written = operation->traceDb->SchemaCreated() && operation->traceDb->WriteCsv(file) == 0;
        // Closing writes out what is still buffered, so a write error may show only now; fail()
        // must be asked after it.
        file.close();
        return written && !file.fail();
    }
    // Goes page by page until one comes back empty: 2500 rows take pages of 1024, 1024 and 452
    // rows and a fourth, empty one. No heading line is written on this path.
    for (std::uint32_t page = 0;; ++page) {
        Json::Value rows(Json::arrayValue);
        std::uint32_t count = 0;
        result = ReadTraceDataPage(handle, page, kCsvPageRows, rows, count);
        if (result != 0 || count == 0) {
            break;
        }
        for (const Json::Value& row : rows) {
            for (Json::ArrayIndex k = 0; k < row.size(); ++k) {
                if (k > 0) {
                    file << ',';
                }
                WriteCsvCell(file, row[k]);
            }
            file << '\n';
        }
    }
    file.close();
    // An error from a page ends the loop like an empty page does; result tells the two apart.
    return result == 0 && !file.fail();
}
