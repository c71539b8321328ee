// Traces of operations: their creation over the trace application, their
// program file, capture, the decoder's columns and the reading worker, which
// reads the decoded trace into blocks (or a row sink) on a detached thread
// and reports its progress to the engine's clients.
#include <json/value.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "object_file_info.h"
#include "out_file_registry.h"
#include "profile_processor.h"
#include "trace_app.h"
#include "trace_db.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace {

// The first read seeks with kSeekStart; each later one goes on with kSeekNextPage, even after a
// read without rows.
constexpr int kSeekStart = 0;
constexpr int kSeekNextPage = 3;
// The least time between two progress reports during a reading; the final report does not wait for
// it.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Between empty reads while capture runs, so that the worker does not spin.
constexpr auto kIdleRead = std::chrono::milliseconds(10);

// One block's buffers of `rows` rows.
struct BufferSet {
    std::unique_ptr<unsigned char[]> data;
    std::unique_ptr<unsigned char[]> valid;
    std::unique_ptr<Qx::Kel::Trace::TracePosition[]> positions;

    // Returns false if one of the buffers cannot be had; the others are freed with the set. The
    // extra byte keeps the size above zero for rows of no bytes.
    bool Allocate(std::uint32_t rows, std::uint32_t rowBytes, std::uint32_t validBytes)
    {
        data.reset(new (std::nothrow) unsigned char[std::size_t{rows} * rowBytes + 1]);
        valid.reset(new (std::nothrow) unsigned char[std::size_t{rows} * validBytes + 1]);
        positions.reset(new (std::nothrow) Qx::Kel::Trace::TracePosition[rows]);
        return data && valid && positions;
    }
};

// The buffers cut to exactly `rows` rows.
void Shrink(BufferSet& set, std::uint32_t rows, std::uint32_t rowBytes, std::uint32_t validBytes)
{
    // Filled completely before it replaces the old set, so a failed allocation loses no rows. The
    // caller must not ask for more rows than the old set holds.
    BufferSet exact;
    if (!exact.Allocate(rows, rowBytes, validBytes)) {
        return;  // the full-size buffers stay, which hold the rows as well
    }
    std::memcpy(exact.data.get(), set.data.get(), std::size_t{rows} * rowBytes);
    std::memcpy(exact.valid.get(), set.valid.get(), std::size_t{rows} * validBytes);
    std::copy(set.positions.get(), set.positions.get() + rows, exact.positions.get());
    set = std::move(exact);
}

// Ends a reading on every way out: readDone set, reading cleared, the worker
// no longer counted.
class ReadingEnd {
public:
    explicit ReadingEnd(WebOperation& operation) : operation_(operation) { ++operation_.activeReaders; }
    ~ReadingEnd()
    {
        // readDone is set before reading is cleared. In the other order there would be a moment
        // with both false, in which StartTraceReading could start a second worker.
        operation_.readDone.store(true);
        operation_.reading.store(false);
        --operation_.activeReaders;
    }
    ReadingEnd(const ReadingEnd&) = delete;
    ReadingEnd& operator=(const ReadingEnd&) = delete;

private:
    WebOperation& operation_;
};

// Decodes page after page until the trace ends, the reading is cancelled or memory runs out. Rows
// go either to the sink or into new blocks, and the closing reports are sent in each of these
// cases.
void ReadTrace(const std::shared_ptr<WebOperation>& record, const std::shared_ptr<CTraceApp>& app,
               WebLumenTools& engine)
{
    WebOperation& operation = *record;
    // Declared before the buffers, so its destructor runs after theirs and also when a sink or
    // client throws.
    const ReadingEnd end(operation);
    const std::uint32_t rowBytes = operation.columnInfo->RowBytes();
    const std::uint32_t validBytes = operation.columnInfo->ValidBytes();
    const std::uint32_t linesPerPage = operation.linesPerPage;
    const bool toSink = static_cast<bool>(operation.rowSink);
    // The sink gets the two sets in turn, so the rows it was given last stay untouched while the
    // next page is decoded. Blocks instead take over a new set for each page.
    BufferSet sinkSets[2];
    bool buffers = true;
    if (toSink) {
        buffers = sinkSets[0].Allocate(linesPerPage, rowBytes, validBytes) &&
                  sinkSets[1].Allocate(linesPerPage, rowBytes, validBytes);
    }
    if (buffers) {
        auto lastReport = std::chrono::steady_clock::now();
        std::uint32_t counter = 0;
        int seek = kSeekStart;
        int current = 0;
        bool more = true;
        while (more) {
            BufferSet own;
            BufferSet& set = toSink ? sinkSets[current] : own;
            if (!toSink && !own.Allocate(linesPerPage, rowBytes, validBytes)) {
                break;
            }
            const std::uint32_t rows = app->DecodeTraceData(seek, 0, Qx::Kel::Trace::TracePosition{}, linesPerPage,
                                                            set.data.get(), set.valid.get(), set.positions.get());
            // A short page means the end only once capture has stopped. With 1000 lines a page,
            // 2400 rows end at the read of 400, while exactly 2000 rows need a third read that
            // gives 0. The rows of this last read are still kept below.
            more = !(operation.captureStopped.load() && rows != linesPerPage) && !operation.cancelRequested.load();
            if (rows >= 1) {
                if (toSink) {
                    operation.rowSink(static_cast<int>(rows), set.data.get(), set.valid.get(), set.positions.get(),
                                      app->GetStrings());
                    current = 1 - current;
                } else {
                    if (rows < linesPerPage) {
                        Shrink(own, rows, rowBytes, validBytes);
                    }
                    TraceBlock block;
                    // The count before this page is added is the trace row the block starts at.
                    block.firstRow = operation.rowsRead.load();
                    block.rows = rows;
                    block.data = std::move(own.data);
                    block.valid = std::move(own.valid);
                    block.positions = std::move(own.positions);
                    block.strings = app->GetStrings();
                    // Held for the append alone; decoding and shrinking go on without blocking the
                    // page readers.
                    const std::lock_guard<std::mutex> hold(operation.lock);
                    if (!operation.blocks.Append(std::move(block))) {
                        break;  // no room for more rows: the reading ends with what it has
                    }
                }
                // Raised only after the block is in the list, so a reader that sees the new count
                // also finds the rows. A block that could not be appended is not counted.
                operation.rowsRead += rows;
                const auto now = std::chrono::steady_clock::now();
                // Both conditions must hold: with a tableEventPeriod of 4, reads 1, 5, 9 and so on
                // may report, and they do so only if 100 ms have passed. Empty reads do not move
                // the counter.
                if (counter == 0 && now - lastReport >= kProgressInterval) {
                    engine.NotifyTraceTableSize(static_cast<unsigned>(operation.handle), operation.rowsRead.load(),
                                                false, operation.gapCount.load());
                    lastReport = now;
                }
                // The period must not be 0, as it is the divisor here.
                counter = (counter + 1) % operation.tableEventPeriod;
            } else if (more) {
                std::this_thread::sleep_for(kIdleRead);
            }
            seek = kSeekNextPage;
        }
    }
    // Sent even when the buffers could not be allocated, so clients hear of the end in that case
    // too. readDone is still false here and turns true when this function returns.
    engine.NotifyTraceTableSize(static_cast<unsigned>(operation.handle), operation.rowsRead.load(), true,
                                operation.gapCount.load());
    if (toSink) {
        // A call with 0 rows and null buffers tells the sink that no more rows follow; calls with
        // data have at least 1 row.
        operation.rowSink(0, nullptr, nullptr, nullptr, std::string());
    }
    engine.NotifyTargetEvent(operation.name, "TraceDataRead", "Trace data read");
}

// The worker's whole run; nothing may leave the thread.
void RunWorker(std::shared_ptr<WebOperation> record, std::shared_ptr<CTraceApp> app, WebLumenTools* engine)
{
    // An exception that left the thread function would end the whole process. The two shared
    // pointers keep the record and the application alive for the run, but the engine is a plain
    // pointer and must outlive it.
    try {
        ReadTrace(record, app, *engine);
    } catch (...) {
        // A failing sink or notification client ends the reading; ReadingEnd
        // has marked it done.
    }
}

}  // namespace

WebOperation* WebLumenTools::FindTraceOperation(int handle)
{
    WebOperation* const operation = WebOperation::FindHandle(handle);
    if (operation == nullptr) {
        lastError_ = "Operation not found";
    }
    return operation;
}

// Finds an operation that already has a trace. result is written only on failure (-1 for no
// operation, -2 for no trace), so callers set it to 0 first.
WebOperation* WebLumenTools::FindTrace(int handle, int& result)
{
    WebOperation* const operation = FindTraceOperation(handle);
    if (operation == nullptr) {
        result = -1;
        return nullptr;
    }
    if (operation->traceIndex < 0) {
        lastError_ = "Trace operation not created";
        result = -2;
        return nullptr;
    }
    return operation;
}

int WebLumenTools::CreateTrace(int handle)
{
    return CreateTrace(handle, false, Json::Value());
}

// Gives the operation its trace application and decoder and, if asked, a database that receives
// the rows. The decoder comes from the data file for a trace file and otherwise from the channel
// server's CPU information.
int WebLumenTools::CreateTrace(int handle, bool withDatabase, const Json::Value& parameters)
{
    WebOperation* const operation = FindTraceOperation(handle);
    if (operation == nullptr) {
        return -1;
    }
    if (operation->traceIndex != -1) {
        lastError_ = "Trace already exists for operation";
        return -2;
    }
    const int index = CTraceApp::CreateInstance();
    if (index < 0) {
        lastError_ = "Too many traces";
        return -7;
    }
    operation->traceIndex = index;
    operation->traceApp = CTraceApp::GetInstance(index);
    CTraceApp& app = *operation->traceApp;
    if (operation->kind == WebOperation::kTraceDataFile) {
        const std::string error = app.CreateDecoder(TraceDataFilePath{operation->filePath});
        if (!error.empty()) {
            lastError_ = error;
            return -5;
        }
    } else {
        // Has to come before CreateDecoder, and a failure here means no decoder is tried.
        if (!app.FillCPUInfoFromChannelServer(operation->name)) {
            lastError_ = "Failed to fill CPU info from Channel Server";
            return -3;
        }
        const std::string error = app.CreateDecoder(operation->name);
        if (!error.empty()) {
            lastError_ = error;
            return -4;
        }
    }
    if (!withDatabase) {
        operation->traceDb.reset();
        return 0;
    }
    try {
        operation->traceDb = std::shared_ptr<TraceDB>(CreateTraceDB(parameters));
    } catch (...) {
        lastError_ = "Failed to create temporary trace data base";
        // Undoes the creation, so that traceIndex is -1 again and a later call is not refused with
        // "Trace already exists".
        CTraceApp::DestroyInstance(index);
        operation->traceApp.reset();
        operation->traceIndex = -1;
        return -6;
    }
    // The database lives as long as the record, which the reading worker
    // holds while it delivers.
    TraceDB* const database = operation->traceDb.get();
    // Setting the sink is what makes ReadTrace deliver the rows here instead of keeping blocks.
    operation->rowSink = [database](int rows, unsigned char* data, unsigned char* valid,
                                    Qx::Kel::Trace::TracePosition* positions, const std::string& strings) {
        return database->OnDecodedRecords(rows, data, valid, positions, strings);
    };
    return 0;
}

int WebLumenTools::ReadObjectFile(int handle)
{
    WebOperation* const operation = FindTraceOperation(handle);
    if (operation == nullptr) {
        return -1;
    }
    if (operation->traceIndex < 0) {
        lastError_ = "Trace not created yet";
        return -2;
    }
    // Handle 0 stands for "not read yet", so a program file is taken from the registry once for
    // each operation.
    if (operation->outFileHandle != 0) {
        lastError_ = "Object file already read";
        return -3;
    }
    OutFileRegistry& registry = OutFileRegistry::Instance();
    operation->outFileHandle = registry.GetOutFileHandle(operation->traceApp->m_programFile);
    operation->objectFile = registry.GetObjectFileInfo(operation->outFileHandle);
    return 0;
}

namespace {

int Capture(WebLumenTools& engine, int handle, bool start)
{
    int result = 0;
    WebOperation* const operation = engine.FindTrace(handle, result);
    if (operation == nullptr) {
        return result;
    }
    const std::string error = start ? operation->traceApp->StartRecording() : operation->traceApp->StopRecording();
    // An empty error is stored as well, which clears the message of an earlier failure.
    engine.SetLastError(error);
    // ReadTrace looks at this flag: once it is true, the first page that is not full ends the
    // reading.
    operation->captureStopped.store(!start);
    return error.empty() ? 0 : -3;
}

}  // namespace

int WebLumenTools::StartTraceCapture(int handle)
{
    return Capture(*this, handle, true);
}

int WebLumenTools::StopTraceCapture(int handle)
{
    return Capture(*this, handle, false);
}

// Reads the decoder's column layout once and keeps it; later calls return 0 at once. The
// information is stored in the operation only when complete, so a failed call can be repeated.
int WebLumenTools::ReadColumnInfo(WebOperation& operation)
{
    if (operation.columnInfo) {
        return 0;
    }
    std::unique_ptr<ColumnInfo> info(new (std::nothrow) ColumnInfo);
    if (!info) {
        lastError_ = "Memory allocation error";
        return -4;
    }
    CTraceApp* const app = operation.traceApp.get();
    const std::uint32_t count = app == nullptr ? 0 : app->DecoderColumnCount();
    try {
        info->count = count;
        info->byteSizes.assign(count, 0);
        info->textFlags.assign(count, 0);
        info->offsets.assign(count, 0);
        info->kinds.assign(count, 0);
    } catch (const std::bad_alloc&) {
        lastError_ = "Memory allocation error";
        return -4;
    }
    try {
        info->validMasks.resize(count);
    } catch (const std::bad_alloc&) {
        lastError_ = "Memory allocation error";
        return -5;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each column's bit within its 32-bit word: column 3 gives 0x8, and column 33 gives 33 %
        // 32 = 1 and so 0x2.
        info->validMasks[i] = 1u << (i % 32);
    }
    if (app != nullptr && app->HasDecoder() && count > 0) {
        // The decoder writes through plain pointers, so the vectors must already have count
        // entries.
        app->SetupColumns(info->names, info->byteSizes.data(), info->textFlags.data(), info->offsets.data(),
                          info->kinds.data());
    }
    operation.columnInfo = std::move(info);
    return 0;
}

int WebLumenTools::ReadTraceColumnNames(int handle, std::vector<std::string>& names)
{
    WebOperation* const operation = FindTraceOperation(handle);
    if (operation == nullptr) {
        return -1;
    }
    if (ReadColumnInfo(*operation) != 0) {
        lastError_ = "Failed to get column information";
        return -3;
    }
    // The browser's headings take precedence once output columns are set; until then the decoder's
    // own names are given.
    names = operation->columnProcessing ? operation->columnProcessing->names : operation->columnInfo->names;
    return 0;
}

// Starts the reading without waiting for rows; one that is running or done counts as success. The
// column information must have been read before, or StartTraceReading returns -1.
int WebLumenTools::FetchTraceData(int handle)
{
    int result = 0;
    WebOperation* const operation = FindTrace(handle, result);
    if (operation == nullptr) {
        return result;
    }
    if (operation->readDone.load()) {
        return 0;
    }
    {
        // This scope ends before StartTraceReading, which locks the same mutex and tests the flags
        // again, so a start in between does no harm.
        const std::lock_guard<std::mutex> hold(operation->lock);
        if (operation->readDone.load() || operation->reading.load()) {
            return 0;
        }
    }
    return StartTraceReading(*operation);
}

int WebLumenTools::StartTraceReading(WebOperation& operation)
{
    if (!operation.columnInfo) {
        lastError_ = "Missing column information";
        return -1;
    }
    if (operation.traceIndex == -1) {
        lastError_ = "Trace index is -1";
        return -2;
    }
    {
        // Testing and setting reading under one lock lets a single caller through; others that
        // come at the same time return 0 without a second worker.
        const std::lock_guard<std::mutex> hold(operation.lock);
        if (operation.reading.load() || operation.readDone.load()) {
            return 0;
        }
        operation.reading.store(true);
        operation.gapCount.store(0);
    }
    if (operation.objectFile != nullptr && operation.profileProcessor) {
        ProfileProcessor& processor = *operation.profileProcessor;
        // The packet lengths are handed to the profile processor before the worker is started, so
        // they are in place when the first rows arrive.
        operation.objectFile->ListExecutePackets(operation.coreKind, [&](std::uint64_t address, std::uint32_t words) {
            processor.SetPacketLength(address, static_cast<std::int32_t>(words));
        });
    }
    try {
        // The thread gets its own shared pointers to the record and the application, so both stay
        // alive if the operation is removed while the detached worker runs.
        std::thread(RunWorker, WebOperation::FindShared(operation.handle), operation.traceApp, this).detach();
    } catch (...) {
        // Without this a failed thread start would leave reading set, and ReadTraceDataPage would
        // wait for rows that no worker delivers.
        operation.reading.store(false);
        throw;
    }
    return 0;
}
