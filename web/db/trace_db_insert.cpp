// Storing the reading worker's deliveries of decoded records in TraceTable:
// one transaction per delivery, full batches through the persistent batch
// statement, the rest through a statement of its own, and each column's value
// taken from its field or derived from it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "record_fields.h"
#include "sql_parameters.h"
#include "trace_app.h"
#include "trace_db.h"
#include "web_operation.h"

namespace {

// Transform codes of the column description.
enum Transform {
    kFunctionInfoIndex = 0,
    kFunctionName = 1,
    kFileName = 2,
    kDirectoryName = 3,
    kLineNumber = 5,
    // Takes no parameter of its own: the stored rowid serves as the row number.
    kRowNumber = 6,
    kTimeMs = 7,
    kNone = 8,
};

// Static storage, so it can be bound with SQLITE_STATIC and never copied.
const char kNotAvailable[] = "n/a";

using WebDb::IsNumberSize;
using WebDb::PoolText;
using WebDb::ReadLittleEndian;

// Matches anywhere in the text and in either case: "Buffer OVERFLOW" counts as a gap. An empty
// text matches nothing.
bool ReportsGap(const char* text, std::uint32_t length)
{
    std::string lower(text, length);
    // The lambda takes unsigned char because std::tolower is undefined for a negative char, which
    // bytes above 127 can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("bad") != std::string::npos || lower.find("overflow") != std::string::npos ||
           lower.find("gap") != std::string::npos;
}

// Turns a failed bind into an exception. The "SQLITE" at the start of the message matters:
// InsertRecords tests that prefix to decide where lastError comes from.
void Check(int result)
{
    if (result != SQLITE_OK) {
        throw std::runtime_error("SQLITE binding error");
    }
}

}  // namespace

// Answers 0 whatever happens, and no exception leaves it. A failure of the insert shows only in
// lastError.
int TraceDB::OnDecodedRecords(int count, unsigned char* records, unsigned char* validFlags,
                              Qx::Kel::Trace::TracePosition* /*positions*/, const std::string& stringPool)
{
    try {
        // The mutex is recursive, so InsertRecords can take it again on this thread.
        std::lock_guard<std::recursive_mutex> hold(lock);
        ReadClockOnce();
        // A delivery with no records and no arrays serves only to get the clock read.
        if (count == 0 && records == nullptr && validFlags == nullptr) {
            return 0;
        }
        InsertRecords(count, records, validFlags, stringPool);
    } catch (...) {
        // The reading worker goes on whatever happened here.
    }
    return 0;
}

// A negative clockHz means not read yet. Once the operation is known the value becomes 0 or more
// and the look-up is not repeated, even if no app was found; with 0, BindRow adds no time.
void TraceDB::ReadClockOnce()
{
    // Before the schema no operation is known; its clock is read at the
    // first delivery after it.
    if (clockHz >= 0 || operation == nullptr) {
        return;
    }
    const std::shared_ptr<CTraceApp> app = CTraceApp::GetInstance(operation->traceIndex);
    clockHz = app != nullptr ? app->m_clockFrequency : 0;
}

int TraceDB::InsertRecords(int count, const unsigned char* records, const unsigned char* validFlags,
                           const std::string& stringPool)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (!schemaCreated) {
        return -1;
    }
    // A count of zero or less passes with null arrays and ends as an empty transaction.
    if (count > 0 && (records == nullptr || validFlags == nullptr)) {
        lastError = "Delivery without records";
        return -1;
    }
    ReadClockOnce();
    const std::uint32_t recordSize = recordLayout.RowBytes();
    const std::uint32_t flagBytes = recordLayout.ValidBytes();
    // Records and flags are two parallel arrays, each with its own stride. The index is widened
    // before multiplying so that the offset of a late record cannot wrap at 32 bits.
    const auto presenceOf = [&](std::uint32_t index) {
        return FieldPresence{validFlags + static_cast<std::size_t>(index) * flagBytes, flagBytes};
    };
    const auto recordAt = [&](std::uint32_t index) { return records + static_cast<std::size_t>(index) * recordSize; };

    sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
    std::uint32_t remaining = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    std::uint32_t next = 0;
    sqlite3_stmt* remainder = nullptr;
    int result = 0;
    try {
        // Strictly greater, so the remainder is never empty for a delivery that has records. With
        // 100 rows per batch, 250 records make two batches and a remainder of 50, while exactly
        // 100 go entirely through the remainder.
        while (remaining > rowsPerBatch) {
            for (std::uint32_t r = 0; r < rowsPerBatch; ++r, ++next) {
                try {
                    BindRow(insertBatch, static_cast<int>(r), recordAt(next), presenceOf(next), stringPool);
                } catch (...) {
                    // Replaces the message of the bind that failed, so lastError gets this fixed
                    // text and not the connection's.
                    throw std::runtime_error("error in bindRow");
                }
                // Counted when bound, before the step has stored the row; AfterFailedInsert
                // corrects the count if the step fails.
                rowCount.fetch_add(1, std::memory_order_relaxed);
            }
            if (sqlite3_step(insertBatch) != SQLITE_DONE) {
                throw std::runtime_error("SQLITE insert error");
            }
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the next batch depends on this.
            if (sqlite3_reset(insertBatch) != SQLITE_OK) {
                throw std::runtime_error("SQLITE reset error");
            }
            remaining -= rowsPerBatch;
        }
        if (remaining > 0) {
            // The number of value groups varies with the delivery, so this statement is prepared
            // anew each time.
            const std::string sql = insertSql + WebDb::ValuesGroups(remaining, parametersPerRow);
            if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &remainder, nullptr) != SQLITE_OK) {
                remainder = nullptr;
                throw std::runtime_error("SQLITE prepare error");
            }
            for (std::uint32_t r = 0; r < remaining; ++r, ++next) {
                BindRow(remainder, static_cast<int>(r), recordAt(next), presenceOf(next), stringPool);
                rowCount.fetch_add(1, std::memory_order_relaxed);
            }
            if (sqlite3_step(remainder) != SQLITE_DONE) {
                throw std::runtime_error("SQLITE insert error");
            }
            const int finalized = sqlite3_finalize(remainder);
            // Cleared before the result is checked: the handlers below pass this pointer on to be
            // finalized, which must not happen twice.
            remainder = nullptr;
            if (finalized != SQLITE_OK) {
                throw std::runtime_error("SQLITE finalize error");
            }
        }
    } catch (const std::runtime_error& error) {
        // The connection's message is taken before AfterFailedInsert runs, because its own SQLite
        // calls would replace it.
        if (std::strncmp(error.what(), "SQLITE", 6) == 0) {
            KeepConnectionMessage();
        } else {
            lastError = error.what();
        }
        AfterFailedInsert(remainder);
    } catch (...) {
        KeepConnectionMessage();
        AfterFailedInsert(remainder);
        result = -1;
    }
    // Reached after a failure too, so batches stored before it are committed along with the
    // transaction.
    sqlite3_exec(db, "END TRANSACTION;", nullptr, nullptr, nullptr);
    return result;
}

void TraceDB::AfterFailedInsert(sqlite3_stmt* remainder)
{
    // Reset comes first, as bindings cannot be changed on a statement still in mid-step. Clearing
    // them then drops the pointers into this delivery's string pool, which were bound without a
    // copy.
    sqlite3_reset(insertBatch);
    sqlite3_clear_bindings(insertBatch);
    // Does nothing for a null pointer, the case when a full batch failed.
    sqlite3_finalize(remainder);
    // Rows bound but refused are not in the table: the count follows the
    // table again, so that row numbers and rowids keep agreeing.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT max(rowid) FROM TraceTable", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        // The maximum over an empty table is NULL, which reads as 0.
        rowCount = static_cast<std::uint64_t>(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
}

// Binds one row's group of parameters: one for each column but the row number, then the sizes
// blob, then the extras. That order must match the insert statement's column order. Texts and
// sizes are bound without copying, so the pool and rowSizes must stay in place until the statement
// is stepped.
void TraceDB::BindRow(sqlite3_stmt* statement, int row, const unsigned char* record, const FieldPresence& presence,
                      const std::string& stringPool)
{
    // Parameters count from 1: with 5 per row, row 2 starts at 11.
    int parameter = row * static_cast<int>(parametersPerRow) + 1;
    // Each row of a batch has its own slice, since all the blobs are read together at the step.
    unsigned char* sizes = rowSizes.data() + static_cast<std::size_t>(row) * columnCount;
    const std::uint32_t recordSize = recordLayout.RowBytes();
    sameFunction = false;

    // The row's one function look-up per address, shared by its function
    // columns.
    bool looked = false;
    std::uint64_t lookedAddress = 0;
    const ObjectFileInfo::FunctionRecord* function = nullptr;
    // The early return is more than a saving. After the first look-up lastFunction is already this
    // row's function, so a second one for the file column would find it equal and wrongly set
    // sameFunction.
    const auto lookUp = [&](std::uint64_t address) {
        if (looked && lookedAddress == address) {
            return;
        }
        looked = true;
        lookedAddress = address;
        function = objectFile->LookupFunction(address);
        if (function == nullptr) {
            sameFunction = false;
        } else {
            sameFunction = function == lastFunction;
            lastFunction = function;
        }
    };

    for (std::uint32_t c = 0; c < columnCount; ++c) {
        // Stays 0 unless a plain number is bound below.
        sizes[c] = 0;
        const int transform = columns.transform[c];
        if (transform == kRowNumber) {
            continue;
        }
        const int source = columns.source[c];
        const std::uint32_t field = static_cast<std::uint32_t>(source);
        // The sum is formed in 64 bits so that a large offset cannot wrap and pass the test.
        const bool inLayout = source >= 0 && field < recordLayout.count && recordLayout.byteSizes[field] > 0 &&
                              std::uint64_t{recordLayout.offsets[field]} + recordLayout.byteSizes[field] <= recordSize;
        // The parameter is still used up, by a NULL, so that later columns keep their places.
        if (!inLayout || !presence.Has(field)) {
            Check(sqlite3_bind_null(statement, parameter++));
            continue;
        }
        const unsigned char* bytes = record + recordLayout.offsets[field];
        const int size = recordLayout.byteSizes[field];
        const bool isText = recordLayout.textFlags[field] != 0;

        if (size >= 6 && recordLayout.names[field] == "Trace Status") {
            const char* text = nullptr;
            std::uint32_t length = 0;
            if (PoolText(bytes, stringPool, text, length) && ReportsGap(text, length) && operation != nullptr) {
                operation->gapCount.fetch_add(1, std::memory_order_relaxed);
            }
        }

        int bound = SQLITE_OK;
        if (transform == kNone) {
            const char* text = nullptr;
            std::uint32_t length = 0;
            if (isText) {
                bound = size >= 6 && PoolText(bytes, stringPool, text, length)
                            ? sqlite3_bind_text(statement, parameter, text, static_cast<int>(length), SQLITE_STATIC)
                            : sqlite3_bind_null(statement, parameter);
            } else if (IsNumberSize(size)) {
                bound = sqlite3_bind_int64(statement, parameter,
                                           static_cast<sqlite3_int64>(ReadLittleEndian(bytes, size)));
                // The page and CSV readers take the count of hexadecimal digits from this: a width
                // of 4 gives 8 digits.
                sizes[c] = static_cast<unsigned char>(size);
            } else {
                bound = sqlite3_bind_null(statement, parameter);
            }
            Check(bound);
            ++parameter;
            continue;
        }

        // Six-byte fields are accepted here, unlike in the plain case above; any other odd size
        // reads as 0.
        const std::uint64_t value = IsNumberSize(size) || size == 6 ? ReadLittleEndian(bytes, size) : 0;
        switch (transform) {
        case kFunctionInfoIndex:
            if (objectFile == nullptr) {
                bound = sqlite3_bind_null(statement, parameter);
            } else {
                lookUp(value);
                // 0 stands for an address with no known function, NULL for having no object file
                // at all.
                bound = sqlite3_bind_int64(statement, parameter, function != nullptr ? function->index : 0);
            }
            break;
        case kFunctionName:
        case kFileName:
        case kDirectoryName: {
            if (objectFile == nullptr) {
                // Without an object file no change of function can be seen, so the row leaves
                // functionChangeCount alone.
                sameFunction = true;
                bound = sqlite3_bind_null(statement, parameter);
                break;
            }
            lookUp(value);
            const std::string* text = nullptr;
            if (function != nullptr) {
                text = transform == kFunctionName ? &function->name
                       : transform == kFileName   ? &function->file
                                                  : &function->folder;
            }
            if (text == nullptr) {
                bound = sqlite3_bind_text(statement, parameter, kNotAvailable, 3, SQLITE_STATIC);
            } else if (text->empty()) {
                bound = sqlite3_bind_null(statement, parameter);
            } else {
                // The record lives as long as the object file.
                bound = sqlite3_bind_text(statement, parameter, text->data(), static_cast<int>(text->size()),
                                          SQLITE_STATIC);
            }
            break;
        }
        case kLineNumber: {
            std::uint32_t line = 0;
            bound = objectFile != nullptr && objectFile->GetSourceLine(value, &line, nullptr)
                        ? sqlite3_bind_int64(statement, parameter, line)
                        : sqlite3_bind_null(statement, parameter);
            break;
        }
        case kTimeMs:
            if (clockHz > 0) {
                // A running total over all rows, so records must be bound in order. At 1000000 Hz
                // a value of 2500 adds 2.5 ms; the cast to double keeps the fraction.
                elapsedMs += static_cast<double>(value * 1000u) / clockHz;
            }
            bound = sqlite3_bind_double(statement, parameter, elapsedMs);
            break;
        default:
            bound = sqlite3_bind_null(statement, parameter);
            break;
        }
        Check(bound);
        ++parameter;
    }
    Check(sqlite3_bind_blob(statement, parameter++, sizes, static_cast<int>(columnCount), SQLITE_STATIC));
    Check(BindRowExtras(statement, parameter, record, presence, stringPool));
}

// Rows in an unbroken run of one function share a number: functions A, A, B after a count of 7
// store 8, 8, 9 if the function before was not A. Relies on sameFunction as BindRow left it for
// this row.
int TraceDB::BindRowExtras(sqlite3_stmt* statement, int firstParameter, const unsigned char* /*record*/,
                           const FieldPresence& /*presence*/, const std::string& /*stringPool*/)
{
    if (!hasFunctionColumns) {
        return SQLITE_OK;
    }
    if (!sameFunction) {
        ++functionChangeCount;
    }
    return sqlite3_bind_int64(statement, firstParameter, static_cast<sqlite3_int64>(functionChangeCount));
}
