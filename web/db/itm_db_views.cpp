// ItmDB's four views: the software-logging page, the data-watchpoint
// variable page, the exception page and the PC-sample function profile.
#include <cmath>
#include <cstdio>
#include <mutex>

#include "itm_db.h"
#include "sql_parameters.h"
#include "web_operation.h"

namespace {

// A log entry that has grown past this many bytes is closed: the channel's
// next write opens a new one.
constexpr std::size_t kLogEntryBytes = 200;

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* const text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                           : std::string();
}

std::uint32_t ColumnUInt32(sqlite3_stmt* statement, int column)
{
    return static_cast<std::uint32_t>(sqlite3_column_int64(statement, column));
}

// x cut (not rounded) to `decimals` decimals; the largest double, which marks
// a minimum never taken, comes out as infinity.
double Cut(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::floor(x * scale) / scale;
}

Json::Value Strings(std::initializer_list<const char*> texts)
{
    Json::Value array(Json::arrayValue);
    for (const char* text : texts) {
        array.append(text);
    }
    return array;
}

std::string Percentage(std::uint32_t count, std::uint32_t total)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", total != 0 ? count * 100.0 / total : 0.0);
    return text;
}

}  // namespace

template <typename OnRow>
int ItmDB::StepRange(sqlite3_stmt* statement, std::uint32_t afterRow, int rowLimit, OnRow&& onRow)
{
    // A statement that failed to prepare: its message stays in lastError.
    if (statement == nullptr) {
        return -2;
    }
    // The bounds in 64 bits, so that a range ending past 2^31 stays a range.
    const std::int64_t first = afterRow;
    if (WebDb::BindAll(statement, first, first + rowLimit) != SQLITE_OK) {
        KeepConnectionMessage();
        return -2;
    }
    for (int steps = 0; steps < rowLimit; ++steps) {
        const int stepped = sqlite3_step(statement);
        if (stepped == SQLITE_DONE) {
            break;
        }
        if (stepped != SQLITE_ROW) {
            KeepConnectionMessage();
            return -2;
        }
        const int result = onRow(statement);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int ItmDB::FinishRange(sqlite3_stmt* statement, int result)
{
    if (statement == nullptr) {
        return result;
    }
    // After a failed step the reset repeats the step's error, already kept.
    if (sqlite3_reset(statement) != SQLITE_OK && result == 0) {
        KeepConnectionMessage();
        return -4;
    }
    return result;
}

int ItmDB::ReadLoggingPage(Json::Value& out, std::uint32_t afterRow, int rowLimit, int& entries)
{
    entries = 0;
    const std::lock_guard<std::recursive_mutex> hold(lock);
    if (operation == nullptr) {
        return 0;
    }
    out = Json::Value(Json::arrayValue);
    std::string text;
    bool open = false;  // a write of openChannel continues the last entry
    std::uint32_t openChannel = 0;
    const int result = StepRange(loggingQuery, afterRow, rowLimit, [&](sqlite3_stmt* row) {
        const std::string type = ColumnText(row, 0);
        const std::uint32_t channel = ColumnUInt32(row, 2);
        if (!open || channel != openChannel) {
            text.clear();
            Json::Value entry(Json::arrayValue);
            entry.append(sqlite3_column_double(row, 1));
            entry.append(Json::UInt(channel));
            out.append(entry);
        }
        if (type == "Character") {
            text += ColumnText(row, 4);
        } else if (type == "Binary") {
            text += std::to_string(ColumnUInt32(row, 3));
        } else {
            return -3;
        }
        out[out.size() - 1][2] = text;
        open = text.size() <= kLogEntryBytes;
        openChannel = channel;
        return 0;
    });
    if (result == 0) {
        entries = static_cast<int>(out.size());
    }
    return FinishRange(loggingQuery, result);
}

struct ItmDB::VariableSnapshot {
    std::map<std::uint64_t, std::uint32_t> index;
    std::vector<std::string> names;
};

int ItmDB::ReadVariablePage(Json::Value& out, std::uint32_t afterRow, int rowLimit, int& entries)
{
    entries = 0;
    const std::lock_guard<std::recursive_mutex> hold(lock);
    if (operation == nullptr) {
        return 0;
    }
    VariableSnapshot snapshot;
    {
        const std::lock_guard<std::mutex> statistics(operation->lock);
        snapshot.index = variableIndex;
        snapshot.names = variableNames;
    }
    Json::Value header(Json::arrayValue);
    header.append("Time(ms)");
    for (const std::string& name : snapshot.names) {
        header.append(name + " Rd");
        header.append(name + " Wr");
    }
    out["header"] = header;
    Json::Value& data = out["data"] = Json::Value(Json::arrayValue);
    std::uint32_t current = 0;
    int written = 0;
    const int result = StepRange(variableQuery, afterRow, rowLimit, [&](sqlite3_stmt* row) {
        const std::string type = ColumnText(row, 0);
        if (type.find(kWatchAddressPrefix) != std::string::npos) {
            // An address row selects the variable of the value rows after it.
            // The address is read whole, as the hook registered it.
            const auto found = snapshot.index.find(WebDb::ColumnUInt64(row, 2));
            if (found == snapshot.index.end()) {
                return -1;
            }
            current = found->second;
            return 0;
        }
        const bool read = type.find("Read") != std::string::npos;
        Json::Value cells(Json::arrayValue);
        cells.append(sqlite3_column_double(row, 1));
        for (std::uint32_t k = 0; k < snapshot.names.size(); ++k) {
            const Json::Value value = k == current ? Json::Value(Json::UInt(ColumnUInt32(row, 2))) : Json::Value();
            cells.append(read ? value : Json::Value());
            cells.append(read ? Json::Value() : value);
        }
        data.append(cells);
        ++written;
        return 0;
    });
    if (result == 0) {
        entries = written;
    }
    return FinishRange(variableQuery, result);
}

struct ItmDB::ExceptionSnapshot {
    std::map<std::uint32_t, std::uint32_t> index;
    std::vector<std::string> names;
    std::vector<ItmExceptionStats> stats;

    // The index of a number; 0 for one never seen.
    Json::Value IndexOf(std::uint32_t number) const
    {
        const auto found = index.find(number);
        return Json::UInt(found != index.end() ? found->second : 0);
    }
};

int ItmDB::ReadExceptionPage(Json::Value& out, std::uint32_t afterRow, int rowLimit, int& entries)
{
    entries = 0;
    const std::lock_guard<std::recursive_mutex> hold(lock);
    if (operation == nullptr) {
        return 0;
    }
    ExceptionSnapshot snapshot;
    {
        const std::lock_guard<std::mutex> statistics(operation->lock);
        snapshot.index = exceptionIndex;
        snapshot.names = exceptionNames;
        snapshot.stats = exceptionStats;
    }
    out["header"] = Strings({"Time(ms)", "EventType", "EventInfo"});
    Json::Value& data = out["data"] = Json::Value(Json::arrayValue);
    double lastTime = 0;
    int written = 0;
    const int result = StepRange(exceptionQuery, afterRow, rowLimit, [&](sqlite3_stmt* row) {
        const std::string type = ColumnText(row, 0);
        const std::uint32_t number = ColumnUInt32(row, 2);
        lastTime = sqlite3_column_double(row, 1);
        if (number == 0) {
            return 0;
        }
        Json::Value event(Json::arrayValue);
        event.append(snapshot.IndexOf(number));
        for (const auto& kind : {std::make_pair("Entry", 1), std::make_pair("Exit", 2), std::make_pair("Return", 3)}) {
            if (type.find(kind.first) != std::string::npos) {
                event.append(kind.second);
                break;
            }
        }
        Json::Value info(Json::arrayValue);
        info.append(event);
        const auto* const others = static_cast<const unsigned char*>(sqlite3_column_blob(row, 4));
        const int othersBytes = sqlite3_column_bytes(row, 4);
        for (int at = 0; others != nullptr && at + 4 <= othersBytes; at += 4) {
            const std::uint32_t other = others[at] | others[at + 1] << 8 | others[at + 2] << 16 |
                                        static_cast<std::uint32_t>(others[at + 3]) << 24;
            Json::Value pair(Json::arrayValue);
            pair.append(snapshot.IndexOf(other));
            pair.append(0);
            info.append(pair);
        }
        Json::Value cells(Json::arrayValue);
        cells.append(lastTime);
        cells.append(0);
        cells.append(info);
        data.append(cells);
        ++written;
        return 0;
    });
    if (result != 0) {
        return FinishRange(exceptionQuery, result);
    }
    Json::Value timerange(Json::arrayValue);
    timerange.append(0.0);
    timerange.append(lastTime);
    out["timerange"] = timerange;
    std::vector<std::uint32_t> numbers(snapshot.names.size());
    for (const auto& entry : snapshot.index) {
        numbers[entry.second] = entry.first;
    }
    Json::Value& excstats = out["excstats"] = Json::Value(Json::arrayValue);
    Json::Value& exclist = out["exclist"] = Json::Value(Json::arrayValue);
    for (std::size_t j = 0; j < snapshot.names.size(); ++j) {
        const ItmExceptionStats& stats = snapshot.stats[j];
        Json::Value cells(Json::arrayValue);
        cells.append(snapshot.names[j]);
        cells.append(Json::UInt(numbers[j]));
        cells.append(Json::UInt(stats.completed));
        cells.append(Json::UInt(stats.preempted));
        cells.append(Cut(stats.rateHz, 1));
        for (const double ms :
             {stats.minMs, stats.maxMs, stats.meanMs, stats.minOwnMs, stats.maxOwnMs, stats.meanOwnMs}) {
            cells.append(Cut(ms, 4));
        }
        excstats.append(cells);
        Json::Value listed(Json::objectValue);
        listed["name"] = snapshot.names[j];
        listed["num"] = Json::UInt(numbers[j]);
        exclist.append(listed);
    }
    entries = written;
    return FinishRange(exceptionQuery, 0);
}

struct ItmDB::ProfileSnapshot {
    std::map<std::string, FunctionSamples> functions;
    std::map<std::uint64_t, std::uint32_t> unmatched;
    std::vector<std::string> files;
    std::vector<std::string> directories;
    std::uint32_t sleep = 0;
    std::uint32_t total = 0;
};

int ItmDB::ReadFunctionProfile(Json::Value& out, int& entries)
{
    entries = 0;
    ProfileSnapshot snapshot;
    {
        const std::lock_guard<std::recursive_mutex> hold(lock);
        if (operation == nullptr) {
            return 0;
        }
        const std::lock_guard<std::mutex> statistics(operation->lock);
        snapshot.functions = functionSamples;
        snapshot.unmatched = unmatchedPcSamples;
        snapshot.files = functionFiles;
        snapshot.directories = functionDirectories;
        snapshot.sleep = sleepSamples;
        snapshot.total = totalSamples;
    }
    out["header"] = Strings({"Function", "Count", "Percentage", "File", "Directory"});
    Json::Value& data = out["data"] = Json::Value(Json::arrayValue);
    const auto addRow = [&](const std::string& function, std::uint32_t count, const std::string& file,
                            const std::string& directory) {
        Json::Value row(Json::objectValue);
        row["Function"] = function;
        row["Count"] = Json::UInt(count);
        row["Percentage"] = Percentage(count, snapshot.total);
        row["File"] = file;
        row["Directory"] = directory;
        data.append(row);
    };
    for (const auto& function : snapshot.functions) {
        addRow(function.first, function.second.count, snapshot.files[function.second.order],
               snapshot.directories[function.second.order]);
    }
    for (const auto& pc : snapshot.unmatched) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(pc.first));
        addRow(text, pc.second, "_unknown_", "_unknown_");
    }
    addRow("_core_is_in_sleep_", snapshot.sleep, "", "");
    entries = static_cast<int>(data.size());
    return 0;
}
