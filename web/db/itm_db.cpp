// ItmDB's table column, view statements, row hook and life cycle; the views
// are in itm_db_views.cpp.
#include "itm_db.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "record_fields.h"
#include "web_operation.h"

namespace {

// Sample-layout fields of an ITM record.
constexpr std::uint32_t kChannelField = 1;
// These numbers serve twice: FieldValue and FieldText use them as indexes into recordLayout, and
// PrepareItmStatements compares them with columns.source, so both must number the fields alike.
constexpr std::uint32_t kTextField = 2;
constexpr std::uint32_t kValueField = 3;
constexpr std::uint32_t kTypeField = 5;
// A field whose timeMs column is not the row's time.
constexpr int kNotTimeField = 10;
constexpr int kTimeMsTransform = 7;

}  // namespace

ItmDB::ItmDB() = default;

// Runs before the base destructor, so the connection is still open here. The three view statements
// must be finalized first, because SQLite does not fully close a connection that still has
// prepared statements.
ItmDB::~ItmDB()
{
    if (db != nullptr) {
        sqlite3_interrupt(db);
    }
    FinalizeItmStatements();
}

// Finalizing a null statement does nothing, so this may run at any time and more than once. The
// nulls it leaves are what CreateSchema tests to see whether the statements have to be prepared.
void ItmDB::FinalizeItmStatements()
{
    for (sqlite3_stmt** statement : {&loggingQuery, &exceptionQuery, &variableQuery}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

int ItmDB::CreateSchema(WebOperation& operation)
{
    const std::lock_guard<std::recursive_mutex> hold(lock);
    // The base goes first: it creates TraceTable and fills columns and columnMap, and the view
    // statements are built from these and would not prepare without the table.
    const int result = TraceDB::CreateSchema(operation);
    if (result != 0) {
        return result;
    }
    // A repeated schema of equal columns keeps statements already prepared;
    // after a failed prepare it tries again from none.
    if (loggingQuery != nullptr && exceptionQuery != nullptr && variableQuery != nullptr) {
        return 0;
    }
    FinalizeItmStatements();
    return PrepareItmStatements();
}

// Adds exactly one column, so BindRowExtras has exactly one parameter to bind per row. The three
// lists are parallel and must grow together.
int ItmDB::AddExtraColumns(int& nextColumnNumber)
{
    tableColumns.push_back("itmcustom");
    selectColumns.push_back("itmcustom");
    columnTypes.push_back("BLOB");
    ++nextColumnNumber;
    return 0;
}

// Finds the table columns by the record field they come from, then prepares the three views; the
// last matching column wins. A column that is not found leaves its name empty, which makes the
// logging text malformed ("SELECT c001,,c003") and ends in -4.
int ItmDB::PrepareItmStatements()
{
    std::string type;
    std::string time;
    std::string channel;
    std::string value;
    std::string text;
    for (std::uint32_t c = 0; c < columns.count; ++c) {
        const auto found = columnMap.find(columns.names[c]);
        const std::string name = found != columnMap.end() ? found->second : std::string();
        switch (columns.source[c]) {
        case kTypeField:
            type = name;
            break;
        case kChannelField:
            channel = name;
            break;
        case kValueField:
            value = name;
            break;
        case kTextField:
            text = name;
            break;
        // Caught before the default case, so that a column of this field with the time transform
        // cannot replace the name found for time.
        case kNotTimeField:
            break;
        default:
            if (columns.transform[c] == kTimeMsTransform) {
                time = name;
            }
            break;
        }
    }
    // The range excludes its start and includes its end: 0 and 100 give rows 1 to 100, and 100 and
    // 200 then go on without a repeat. The last parenthesis stays open for each statement to
    // close, which keeps its OR terms inside the range.
    const std::string range = " FROM TraceTable WHERE (rowid > ?001) AND (rowid <= ?002) AND (";
    const struct {
        sqlite3_stmt** statement;
        std::string sql;
    } statements[] = {
        {&loggingQuery, "SELECT " + type + "," + time + "," + channel + "," + value + "," + text + range + type +
                            "='Character' OR " + type + "='Binary')"},
        {&exceptionQuery, "SELECT " + type + "," + time + "," + value + "," + text + "," + "itmcustom" + range + type +
                              " LIKE '%to Exception%' OR " + type + " LIKE '%from Exception%')"},
        {&variableQuery,
         "SELECT " + type + "," + time + "," + value + "," + text + range + type + " LIKE '%Data_WP%')"},
    };
    for (const auto& entry : statements) {
        // The length counts the terminating NUL, which spares SQLite a copy of the text. The
        // persistent flag tells it that the statement will be kept for long.
        if (sqlite3_prepare_v3(db, entry.sql.c_str(), static_cast<int>(entry.sql.size() + 1),
                               SQLITE_PREPARE_PERSISTENT, entry.statement, nullptr) != SQLITE_OK) {
            // The message is taken before any further SQLite call can replace it. Statements
            // prepared earlier in the loop stay, until the next CreateSchema finds one null and
            // starts over.
            KeepConnectionMessage();
            sqlite3_finalize(*entry.statement);
            *entry.statement = nullptr;
            return -4;
        }
    }
    return 0;
}

bool ItmDB::FieldInRecord(std::uint32_t field) const
{
    // The sum is made in 64 bits, so a large offset cannot wrap round and pass as inside the row.
    return field < recordLayout.count && recordLayout.byteSizes[field] > 0 &&
           std::uint64_t{recordLayout.offsets[field]} + recordLayout.byteSizes[field] <= recordLayout.RowBytes();
}

// Answers 0 for a field outside the row or of a width that is no number size, so a caller cannot
// tell these from a stored 0. The presence flags are not consulted.
std::uint64_t ItmDB::FieldValue(const unsigned char* record, std::uint32_t field) const
{
    if (!FieldInRecord(field)) {
        return 0;
    }
    const int size = recordLayout.byteSizes[field];
    return WebDb::IsNumberSize(size) ? WebDb::ReadLittleEndian(record + recordLayout.offsets[field], size) : 0;
}

// The view owns no text, so it must not be kept beyond the delivery. Any failure gives an empty
// view, which matches no event type in BindRowExtras.
std::string_view ItmDB::FieldText(const unsigned char* record, std::uint32_t field, const FieldPresence& presence,
                                  const std::string& stringPool) const
{
    if (!FieldInRecord(field) || recordLayout.textFlags[field] == 0 || recordLayout.byteSizes[field] != 6 ||
        !presence.Has(field)) {
        return std::string_view();
    }
    const char* text = nullptr;
    std::uint32_t length = 0;
    if (!WebDb::PoolText(record + recordLayout.offsets[field], stringPool, text, length)) {
        return std::string_view();
    }
    return std::string_view(text, length);
}

// Each path binds the parameter once, TrackException by itself and the others with null. This
// matters because resetting a statement keeps its old bindings: a row that bound nothing would
// store the value of an earlier batch.
int ItmDB::BindRowExtras(sqlite3_stmt* statement, int firstParameter, const unsigned char* record,
                         const FieldPresence& presence, const std::string& stringPool)
{
    const std::string_view eventType = FieldText(record, kTypeField, presence, stringPool);
    if (eventType == "PC Sample") {
        CountPcSample(record);
    } else if (eventType == "Core is in sleep") {
        const std::lock_guard<std::mutex> hold(operation->lock);
        ++sleepSamples;
        // Sleep samples are part of the total as well, so 25 of them among 100 samples are a
        // quarter of the total.
        ++totalSamples;
    } else if (eventType.substr(0, sizeof kWatchAddressPrefix - 1) == kWatchAddressPrefix) {
        // Only the beginning of the event text was compared; sizeof counts the NUL, hence the 1
        // taken off.
        RegisterWatchAddress(record);
    } else if (eventType == "Entry to Exception" || eventType == "Exit from Exception" ||
               eventType == "Return to Exception") {
        return TrackException(statement, firstParameter, record, eventType, presence, stringPool);
    }
    return sqlite3_bind_null(statement, firstParameter);
}

int ItmDB::CountPcSample(const unsigned char* record)
{
    const std::uint64_t pc = FieldValue(record, kValueField);
    // The look-up takes the object file's own lock; it runs before the
    // operation's is taken, which then guards only the counting.
    const ObjectFileInfo::FunctionRecord* const function =
        objectFile != nullptr ? objectFile->LookupFunction(pc) : nullptr;
    const std::lock_guard<std::mutex> hold(operation->lock);
    // Counted before the function is examined, so the total includes the samples that match no
    // function.
    ++totalSamples;
    if (function == nullptr || function->name.empty() || function->name == "n/a") {
        ++unmatchedPcSamples[pc];
        return 0;
    }
    // The order is the index that the file and folder will have: the third distinct name gets 2. A
    // name already present keeps its entry, and its order, file and folder stay those of the first
    // sample.
    const auto order = static_cast<std::uint32_t>(functionFiles.size());
    const auto inserted = functionSamples.emplace(function->name, FunctionSamples{0, order});
    if (inserted.second) {
        functionFiles.push_back(function->file);
        functionDirectories.push_back(function->folder);
    }
    ++inserted.first->second.count;
    return 0;
}

int ItmDB::RegisterWatchAddress(const unsigned char* record)
{
    const std::uint64_t address = FieldValue(record, kValueField);
    const std::lock_guard<std::mutex> hold(operation->lock);
    if (variableIndex.count(address) != 0) {
        return 0;
    }
    const char* const symbol = objectFile != nullptr ? objectFile->GetSymbolName(address) : nullptr;
    // Room for the 16 digits of a 64-bit address and the NUL. Without a symbol, address 0x20000010
    // is named "20000010".
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(address));
    // The size is read before the name is appended, so the stored index is the position of that
    // name.
    variableIndex.emplace(address, static_cast<std::uint32_t>(variableNames.size()));
    variableNames.push_back(symbol != nullptr ? symbol : hex);
    return 0;
}

// Updates the list of active exceptions and the timing of this one, then binds the other active
// numbers as the row's blob, or null when there are none.
int ItmDB::TrackException(sqlite3_stmt* statement, int firstParameter, const unsigned char* record,
                          std::string_view eventType, const FieldPresence& presence, const std::string& stringPool)
{
    const std::uint32_t number = static_cast<std::uint32_t>(FieldValue(record, kValueField));
    const double now = elapsedMs;
    // Only the inserting thread, holding TraceDB's lock, uses the buffer.
    std::vector<unsigned char>& others = otherExceptions;
    others.clear();
    {
        // The operation's lock covers only the shared statistics and is released before the blob
        // is bound.
        const std::lock_guard<std::mutex> hold(operation->lock);
        if (number == 0) {
            // Number 0 empties the list and touches no statistics, so its row gets null.
            activeExceptions.clear();
        } else {
            auto known = exceptionIndex.find(number);
            if (known == exceptionIndex.end()) {
                // Name, statistics and state share one index, so the three lists grow together,
                // and only here. The references taken below therefore stay valid for the rest of
                // the block.
                known = exceptionIndex.emplace(number, static_cast<std::uint32_t>(exceptionNames.size())).first;
                exceptionNames.emplace_back(FieldText(record, kTextField, presence, stringPool));
                exceptionStats.emplace_back();
                exceptionStates.emplace_back();
            }
            ItmExceptionState& state = exceptionStates[known->second];
            ItmExceptionStats& stats = exceptionStats[known->second];
            const auto active = std::find(activeExceptions.begin(), activeExceptions.end(), number);
            const bool isActive = active != activeExceptions.end();
            if (eventType == "Entry to Exception") {
                if (!isActive) {
                    activeExceptions.push_back(number);
                }
                // The first entry has no predecessor and adds no gap. Entries at 10, 30 and 60 ms
                // add up to 50.
                if (state.lastEntryMs > 0) {
                    state.entryGapsMs += now - state.lastEntryMs;
                }
                state.lastEntryMs = now;
                if (activeExceptions.size() >= 2) {
                    // A newly entered exception is last in the list, so the one before it is the
                    // one interrupted. It was registered when it became active, so the index
                    // look-up finds it.
                    const std::uint32_t belowNumber = activeExceptions[activeExceptions.size() - 2];
                    ItmExceptionState& below = exceptionStates[exceptionIndex[belowNumber]];
                    below.preempted = true;
                    below.preemptedAtMs = now;
                }
            } else if (eventType == "Exit from Exception") {
                if (isActive) {
                    activeExceptions.erase(active);
                }
                const double duration = now - state.lastEntryMs;
                stats.completed += 1;
                if (state.entryGapsMs > 0) {
                    stats.rateHz = 1000 / (state.entryGapsMs / stats.completed);
                }
                stats.totalMs += duration;
                stats.meanMs = stats.totalMs / stats.completed;
                stats.maxMs = std::max(duration, stats.maxMs);
                stats.minMs = std::min(duration, stats.minMs);
                if (state.preempted) {
                    stats.preempted += 1;
                }
                // Own time leaves out the preempted spans. Entered at 10 ms, interrupted at 12,
                // returned to at 15 and left at 20, an exception lasted 10 ms, of which 7 were its
                // own.
                const double own = duration - state.preemptedMs;
                stats.totalOwnMs += own;
                stats.meanOwnMs = stats.totalOwnMs / stats.completed;
                stats.maxOwnMs = std::max(own, stats.maxOwnMs);
                stats.minOwnMs = std::min(own, stats.minOwnMs);
                // Cleared so that the next activation starts without this one's interruptions;
                // lastEntryMs stays, for the gap to the next entry.
                state.preemptedAtMs = 0;
                state.preemptedMs = 0;
                state.preempted = false;
            } else {
                if (!isActive) {
                    activeExceptions.push_back(number);
                }
                state.preempted = true;
                // Adds the span since the interruption; several interruptions of one activation
                // add up until its exit.
                state.preemptedMs += now - state.preemptedAtMs;
            }
            for (const std::uint32_t other : activeExceptions) {
                if (other != number) {
                    // Four bytes per number, lowest first: 15 becomes 0F 00 00 00.
                    for (int b = 0; b < 4; ++b) {
                        others.push_back(static_cast<unsigned char>(other >> (8 * b)));
                    }
                }
            }
        }
    }
    if (others.empty()) {
        return sqlite3_bind_null(statement, firstParameter);
    }
    // SQLite must copy the bytes: the buffer is refilled by later rows of the same batch before
    // the statement runs.
    return sqlite3_bind_blob(statement, firstParameter, others.data(), static_cast<int>(others.size()),
                             SQLITE_TRANSIENT);
}
