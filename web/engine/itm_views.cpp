// The views of ITM traces built from the blocks the reading worker keeps:
// every row as text, the data watchpoints' variables, the exceptions and the
// software messages; and the views an ITM trace database reads for itself,
// which are only checked and handed over here.
//
// The ITM decoder's columns these views read: 1 the stimulus port of a
// software message, 2 a message's characters or an exception's name, 3 a
// message's value, a watchpoint's address or data, or an exception's number,
// 5 the text that tells the row's kind, 9 the time since the row before. A
// row's validity is the 16-bit word of its first two valid bytes, so only
// columns 0 to 15 can hold a value; a column the decoder does not have never
// does, and a text whose slice leaves the block's string table reads as ""
// (trace_cells.h).
#include <json/value.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "itm_db.h"
#include "object_file_info.h"
#include "trace_cells.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace {

constexpr std::uint32_t kChannelColumn = 1;
constexpr std::uint32_t kCharactersColumn = 2;
constexpr std::uint32_t kValueColumn = 3;
constexpr std::uint32_t kMessageColumn = 5;
constexpr std::uint32_t kTimeDeltaColumn = 9;
constexpr std::uint32_t kValidityColumns = 16;
// What a number cell of a size other than 1, 2, 4 or 8 bytes shows.
constexpr std::uint64_t kBadSize = 0xbad0bad0;

// One row of a block, read through the operation's columns.
class ItmRow {
public:
    ItmRow(const ColumnInfo& columns, const TraceBlock& block, std::uint32_t row)
        : columns_(columns),
          data_(block.data.get() + std::size_t{row} * columns.RowBytes()),
          strings_(block.strings)
    {
        const unsigned char* const valid = block.valid.get() + std::size_t{row} * columns.ValidBytes();
        validity_ = valid[0];
        if (columns.ValidBytes() >= 2) {
            validity_ = static_cast<std::uint16_t>(validity_ | valid[1] << 8);
        }
    }

    bool Valid(std::uint32_t column) const
    {
        return column < kValidityColumns && column < columns_.count && (validity_ >> column & 1u) != 0;
    }
    bool IsText(std::uint32_t column) const { return columns_.textFlags[column] != 0; }
    // The number of the column; false, with 0, for a size other than 1, 2,
    // 4 or 8 bytes.
    bool ReadNumber(std::uint32_t column, std::uint64_t& value) const
    {
        return TraceCells::ReadNumber(data_ + columns_.offsets[column], columns_.byteSizes[column], value);
    }
    std::uint64_t Number(std::uint32_t column) const
    {
        std::uint64_t value = 0;
        ReadNumber(column, value);
        return value;
    }
    // The column's text; "" for a number column or a slice beyond the table.
    std::string_view Text(std::uint32_t column) const
    {
        std::string_view text;
        if (!IsText(column) || !TraceCells::ReadText(data_ + columns_.offsets[column], strings_, text)) {
            return {};
        }
        return text;
    }
    // The message text of column 5, "" when it holds none.
    std::string_view Message() const { return Valid(kMessageColumn) ? Text(kMessageColumn) : std::string_view(); }
    std::uint64_t TimeDelta() const { return Valid(kTimeDeltaColumn) ? Number(kTimeDeltaColumn) : 0; }

private:
    const ColumnInfo& columns_;
    const unsigned char* data_;
    const std::string& strings_;
    std::uint16_t validity_ = 0;
};

// Calls visit(row) for every row of the blocks from `first` up to the count
// there was when the walk began, and blockDone() after each block.
template <typename Visit, typename BlockDone>
void WalkBlocks(WebOperation& operation, std::size_t first, const Visit& visit, const BlockDone& blockDone)
{
    std::size_t count = 0;
    {
        const std::lock_guard<std::mutex> hold(operation.lock);
        count = operation.blocks.Size();
    }
    const ColumnInfo& columns = *operation.columnInfo;
    for (std::size_t index = first; index < count; ++index) {
        const TraceBlock& block = operation.blocks[index];
        for (std::uint32_t row = 0; row < block.rows; ++row) {
            visit(ItmRow(columns, block, row));
        }
        blockDone();
    }
}

template <typename Visit>
void WalkBlocks(WebOperation& operation, const Visit& visit)
{
    WalkBlocks(operation, 0, visit, [] {});
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Lower-case hexadecimal without prefix, as "%llx" prints.
std::string Hexadecimal(std::uint64_t value)
{
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    return std::string(text, end);
}

// The checks every block view makes, in order; the operation, or null with
// the result in `failure`.
WebOperation* BlockViewOperation(WebLumenTools& engine, int handle, bool whileReading, int& failure)
{
    WebOperation* const operation = engine.FindTrace(handle, failure);
    if (operation == nullptr) {
        return nullptr;
    }
    if (!operation->columnInfo) {
        engine.SetLastError("Column information not read");
        failure = -3;
        return nullptr;
    }
    if (!operation->readDone.load() && !(whileReading && operation->reading.load())) {
        engine.SetLastError("Trace data not read yet");
        failure = -4;
        return nullptr;
    }
    return operation;
}

constexpr const char* kNoItmDatabase = "Itm Trace database handle is invalid";
constexpr const char* kItmDatabaseFailed = "Itm Trace database read failed";

// The trace database of a database view's operation, shared so that it
// outlives a trace destroyed meanwhile; null with the result in `failure`.
std::shared_ptr<TraceDB> ViewDatabase(WebLumenTools& engine, int handle, int& failure)
{
    const WebOperation* const operation = engine.FindTrace(handle, failure);
    if (operation == nullptr) {
        return nullptr;
    }
    if (!operation->traceDb) {
        engine.SetLastError(kNoItmDatabase);
        failure = -2;
    }
    return operation->traceDb;
}

using ItmPage = int (ItmDB::*)(Json::Value& out, std::uint32_t afterRow, int rowLimit, int& entries);

int ReadItmPage(WebLumenTools& engine, int handle, std::uint32_t first, ItmPage page, Json::Value& result,
                std::uint32_t& available, std::uint32_t& count)
{
    int failure = 0;
    const std::shared_ptr<TraceDB> database = ViewDatabase(engine, handle, failure);
    if (!database) {
        return failure;
    }
    // No rows from `first` on, also when it lies beyond the end: nothing to
    // read, from a database of any kind.
    const std::uint64_t rows = database->RowCount();
    const std::uint64_t left = first < rows ? rows - first : 0;
    available = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, std::numeric_limits<std::uint32_t>::max()));
    count = 0;
    if (available == 0) {
        return 0;
    }
    auto* const itm = dynamic_cast<ItmDB*>(database.get());
    if (itm == nullptr) {
        engine.SetLastError(kNoItmDatabase);
        return -2;
    }
    int entries = 0;
    const int limit = static_cast<int>(std::min<std::uint32_t>(available, std::numeric_limits<int>::max()));
    const int status = (itm->*page)(result, first, limit, entries);
    if (status != 0) {
        engine.SetLastError(kItmDatabaseFailed);
        return status;
    }
    count = static_cast<std::uint32_t>(entries);
    return 0;
}

// A row of the timed views: [time, ...].
Json::Value TimedRow(std::uint64_t time)
{
    Json::Value row(Json::arrayValue);
    row.append(Json::UInt64(time));
    return row;
}

}  // namespace

int WebLumenTools::ReadItmTraceData(int handle, std::uint32_t& count, Json::Value& result)
{
    int failure = 0;
    WebOperation* const operation = BlockViewOperation(*this, handle, false, failure);
    if (operation == nullptr) {
        return failure;
    }
    const ColumnInfo& columns = *operation->columnInfo;
    Json::Value& header = result["header"] = Json::Value(Json::arrayValue);
    for (const std::string& name : columns.names) {
        header.append(name);
    }
    Json::Value& data = result["data"] = Json::Value(Json::arrayValue);
    count = 0;
    WalkBlocks(*operation, [&](const ItmRow& row) {
        Json::Value& cells = data.append(Json::Value(Json::arrayValue));
        for (std::uint32_t column = 0; column < columns.count; ++column) {
            if (!row.Valid(column)) {
                cells.append("");
            } else if (row.IsText(column)) {
                const std::string_view text = row.Text(column);
                cells.append(Json::Value(text.data(), text.data() + text.size()));
            } else {
                std::uint64_t value = 0;
                cells.append(Hexadecimal(row.ReadNumber(column, value) ? value : kBadSize));
            }
        }
        ++count;
    });
    return 0;
}

int WebLumenTools::ReadItmTraceDataVariableProfiling(int handle, std::uint32_t& count, Json::Value& result)
{
    int failure = 0;
    WebOperation* const operation = BlockViewOperation(*this, handle, false, failure);
    if (operation == nullptr) {
        return failure;
    }
    Json::Value& data = result["data"] = Json::Value(Json::arrayValue);
    std::vector<std::string> variables;
    std::size_t current = 0;
    std::uint64_t time = 0;
    WalkBlocks(*operation, [&](const ItmRow& row) {
        time += row.TimeDelta();
        const std::string_view message = row.Message();
        if (Contains(message, "Data_WP Address Offset:")) {
            const std::uint64_t address = row.Number(kValueColumn);
            const char* const symbol =
                operation->objectFile != nullptr ? operation->objectFile->GetSymbolName(address) : nullptr;
            const std::string name = symbol != nullptr ? std::string(symbol) : Hexadecimal(address);
            const auto known = std::find(variables.begin(), variables.end(), name);
            current = static_cast<std::size_t>(known - variables.begin());
            if (known == variables.end()) {
                variables.push_back(name);
                // The rows so far get the new variable's pair, empty.
                for (Json::Value& earlier : data) {
                    earlier.append(Json::Value());
                    earlier.append(Json::Value());
                }
            }
        } else if (Contains(message, "Data_WP:")) {
            Json::Value& cells = data.append(TimedRow(time));
            for (std::size_t k = 0; k < variables.size(); ++k) {
                cells.append(Json::Value());
                cells.append(Json::Value());
            }
            if (current < variables.size()) {
                const auto position = static_cast<Json::ArrayIndex>(2 * current + (Contains(message, "Read") ? 1 : 2));
                cells[position] = Json::UInt64(row.Number(kValueColumn));
            }
        }
    });
    Json::Value& header = result["header"] = Json::Value(Json::arrayValue);
    header.append("Timestamp");
    for (const std::string& name : variables) {
        header.append(name + " Rd");
        header.append(name + " Wr");
    }
    count = data.size();
    return 0;
}

int WebLumenTools::ReadItmExceptionProfiling(int handle, std::uint32_t& count, Json::Value& result)
{
    int failure = 0;
    WebOperation* const operation = BlockViewOperation(*this, handle, false, failure);
    if (operation == nullptr) {
        return failure;
    }
    struct Exception {
        std::uint32_t number;
        std::string name;
    };
    Json::Value& data = result["data"] = Json::Value(Json::arrayValue);
    std::vector<Exception> exceptions;
    std::vector<Json::UInt> active;
    std::uint64_t time = 0;
    WalkBlocks(*operation, [&](const ItmRow& row) {
        time += row.TimeDelta();
        const std::string_view message = row.Message();
        if (!Contains(message, "Exception")) {
            return;
        }
        const auto number = static_cast<std::uint32_t>(row.Number(kValueColumn));
        if (number == 0) {
            return;
        }
        auto known = std::find_if(exceptions.begin(), exceptions.end(),
                                  [number](const Exception& exception) { return exception.number == number; });
        if (known == exceptions.end()) {
            const std::string_view name = row.Valid(kCharactersColumn) ? row.Text(kCharactersColumn) : "";
            exceptions.push_back(Exception{number, std::string(name)});
            known = exceptions.end() - 1;
        }
        const auto index = static_cast<Json::UInt>(known - exceptions.begin());
        Json::Value& cells = data.append(TimedRow(time));
        cells.append(0);
        Json::Value& events = cells.append(Json::Value(Json::arrayValue));
        Json::Value& event = events.append(Json::Value(Json::arrayValue));
        event.append(index);
        const int type = Contains(message, "Entry")    ? 1
                         : Contains(message, "Exit")   ? 2
                         : Contains(message, "Return") ? 3
                                                       : 0;
        if (type != 0) {
            event.append(type);
        }
        const auto activeAt = std::find(active.begin(), active.end(), index);
        if ((type == 1 || type == 3) && activeAt == active.end()) {
            active.push_back(index);
        } else if (type == 2 && activeAt != active.end()) {
            active.erase(activeAt);
        }
        for (const Json::UInt other : active) {
            if (other != index) {
                Json::Value& beside = events.append(Json::Value(Json::arrayValue));
                beside.append(other);
                beside.append(0);
            }
        }
    });
    Json::Value& header = result["header"] = Json::Value(Json::arrayValue);
    for (const char* name : {"Time", "EventType", "EventInfo"}) {
        header.append(name);
    }
    Json::Value& range = result["timerange"] = Json::Value(Json::arrayValue);
    range.append(0);
    range.append(Json::UInt64(time));
    Json::Value& list = result["exclist"] = Json::Value(Json::arrayValue);
    for (const Exception& exception : exceptions) {
        Json::Value& entry = list.append(Json::Value(Json::objectValue));
        entry["num"] = exception.number;
        entry["name"] = exception.name;
    }
    count = data.size();
    return 0;
}

int WebLumenTools::ReadItmTraceDataSWMessages(int handle, std::uint32_t& count, Json::Value& result)
{
    int failure = 0;
    WebOperation* const operation = BlockViewOperation(*this, handle, true, failure);
    if (operation == nullptr) {
        return failure;
    }
    Json::Value& data = result["data"] = Json::Value(Json::arrayValue);
    bool haveChannel = false;
    std::uint64_t lastChannel = 0;
    std::uint64_t time = 0;
    std::string text;
    // The current row's message, written into it when the row is left; the
    // row stays where it is as the array grows (JsonCpp keeps an array's
    // elements in a map).
    Json::Value* current = nullptr;
    const auto close = [&] {
        if (current != nullptr) {
            (*current)[2] = text;
        }
        text.clear();
    };
    const auto open = [&](std::uint64_t channel) {
        close();
        current = &data.append(TimedRow(time));
        current->append(Json::Int(channel));
        current->append("");
    };
    const auto first = static_cast<std::size_t>(std::max(operation->swMessageBlocksDone, 0));
    WalkBlocks(
        *operation, first,
        [&](const ItmRow& row) {
            time += row.TimeDelta();
            const std::string_view message = row.Message();
            const bool characters = message == "Character";
            if (!characters && message != "Binary") {
                return;
            }
            const std::uint64_t channel = row.Number(kChannelColumn);
            if (!haveChannel || channel != lastChannel) {
                haveChannel = true;
                lastChannel = channel;
                open(channel);
            }
            if (characters) {
                const std::string_view part = row.Valid(kCharactersColumn) ? row.Text(kCharactersColumn) : "";
                text.append(part);
                if (Contains(part, "\n")) {
                    open(channel);
                }
            } else {
                text += std::to_string(static_cast<std::uint32_t>(row.Number(kValueColumn)));
            }
        },
        [&] { ++operation->swMessageBlocksDone; });
    close();
    count = data.size();
    return 0;
}

int WebLumenTools::ReadItmTraceDataLoggingPage(int handle, std::uint32_t first, std::uint32_t /*unused*/,
                                               Json::Value& result, std::uint32_t& available, std::uint32_t& count)
{
    return ReadItmPage(*this, handle, first, &ItmDB::ReadLoggingPage, result, available, count);
}

int WebLumenTools::ReadItmTraceDataVariablePage(int handle, std::uint32_t first, std::uint32_t /*unused*/,
                                                Json::Value& result, std::uint32_t& available, std::uint32_t& count)
{
    return ReadItmPage(*this, handle, first, &ItmDB::ReadVariablePage, result, available, count);
}

int WebLumenTools::ReadItmTraceDataExceptionPage(int handle, std::uint32_t first, std::uint32_t /*unused*/,
                                                 Json::Value& result, std::uint32_t& available, std::uint32_t& count)
{
    return ReadItmPage(*this, handle, first, &ItmDB::ReadExceptionPage, result, available, count);
}

int WebLumenTools::ReadItmTraceDataFuncProfiling(int handle, std::uint32_t& count, Json::Value& result)
{
    int failure = 0;
    const std::shared_ptr<TraceDB> database = ViewDatabase(*this, handle, failure);
    if (!database) {
        return failure;
    }
    auto* const itm = dynamic_cast<ItmDB*>(database.get());
    if (itm == nullptr) {
        lastError_ = kNoItmDatabase;
        return -2;
    }
    int entries = 0;
    const int status = itm->ReadFunctionProfile(result, entries);
    if (status != 0) {
        lastError_ = kItmDatabaseFailed;
        return status;
    }
    count = static_cast<std::uint32_t>(entries);
    return 0;
}
