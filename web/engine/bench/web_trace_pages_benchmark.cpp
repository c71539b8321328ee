// The page formatter and the JSON writer against JsonCpp alone:
// - BM_PageAgainstJsonCpp/<rows>: pages of 1,000 and 32,768 rows of ten
//   output columns (hexadecimal and decimal numbers, two texts, a
//   "functionName" and a "lineNumber" transform over a program of 1,000
//   functions, a "rowNumber") made by WebLumenTools::FormatRows and written
//   as the service writes its messages, beside JsonCpp building and writing
//   the same page from cells formatted in advance (the library's floor), by
//   turns in five rounds. Counters: both rates in rows a second and the
//   ratio (floor's time over ours); goal at least 0.5.
// - BM_ReducedGraph: GetReducedGraphData of 500 rows over 1 M rows in
//   blocks of 32,768; milliseconds a call.
#include <benchmark/benchmark.h>

#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "config_manager_testing/test_profile.h"
#include "object_file_info.h"
#include "qx_testing/temporary_folder.h"
#include "trace_app.h"
#include "web_java_interface.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace {

using Clock = std::chrono::steady_clock;

// An odd count gives Median a true middle: with five values it returns index 2 of the sorted list.
constexpr int kRounds = 5;
// Program and MakeBlock both build on these constants and must keep agreeing. 1000 functions of
// 0x100 bytes cover 256000 bytes from 0x10000, and 0x100 / 0x20 gives the 8 lines of each
// function.
constexpr std::uint32_t kFunctions = 1000;
constexpr std::uint64_t kCodeBase = 0x10000;
constexpr std::uint64_t kFunctionBytes = 0x100;
constexpr std::uint64_t kLineBytes = 0x20;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The vector is taken by value, so sorting leaves the caller's order alone. It must hold at least
// one value; an even count gives the upper of the two middle ones.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A program of kFunctions functions of 8 lines each, as the object-file
// reader's description gives it.
class Program {
public:
    Program()
    {
        // The reader library is named before info_ is built at the end of this constructor.
        ObjectFileInfo::SetReaderLibrary(QX_BIN_DIR "/qx_objread.so");
        const std::string folder = folder_.Path().string();
        std::ofstream(Path()) << "program";
        std::ofstream(folder_ / "app.c") << std::string(80, 'x') << "\n";
        Json::Value description(Json::objectValue);
        Json::Value& functions = description["functions"];
        Json::Value lines(Json::arrayValue);
        for (std::uint32_t f = 0; f < kFunctions; ++f) {
            // Functions lie end to end: f = 1 covers 0x10100 up to 0x10200, where f = 2 begins, so
            // no address in the range falls between two functions.
            const std::uint64_t start = kCodeBase + f * kFunctionBytes;
            Json::Value function(Json::objectValue);
            function["name"] = "function_" + std::to_string(f);
            function["source"].append(folder);
            function["source"].append("app.c");
            Json::Value range(Json::arrayValue);
            range.append(Json::UInt64(start));
            range.append(Json::UInt64(start + kFunctionBytes));
            function["ranges"].append(range);
            function["section"] = 1;
            functions.append(function);
            // Each entry holds 1, 0, start and end. For f = 1 the first is 1, 0, 0x10100, 0x10120
            // and the next starts at 0x10120. All of them carry the same 1, matching the single
            // line written to app.c.
            for (std::uint64_t at = start; at < start + kFunctionBytes; at += kLineBytes) {
                Json::Value line(Json::arrayValue);
                line.append(Json::UInt64(1));
                line.append(Json::UInt64(0));
                line.append(Json::UInt64(at));
                line.append(Json::UInt64(at + kLineBytes));
                lines.append(line);
            }
        }
        Json::Value file(Json::objectValue);
        file["texts"].append(folder);
        file["texts"].append("app.c");
        file["lines"] = lines;
        description["sourceFiles"].append(file);
        // The temporary stream closes at the end of this statement, so the description is complete
        // on disk before ObjectFileInfo is constructed from the path beside it.
        std::ofstream(Path() + ".objinfo.json") << Json::writeString(Json::StreamWriterBuilder(), description);
        info_ = std::make_unique<ObjectFileInfo>(Path());
    }
    std::string Path() const { return folder_ / "app.out"; }
    // The method is const yet gives a mutable reference, which lets a const Program supply the
    // non-const pointer that operation.objectFile takes.
    ObjectFileInfo& Info() const { return *info_; }

private:
    // Declared before info_, so it is destroyed after it: the folder outlasts the object built
    // from its files.
    QxTesting::TemporaryFolder folder_;
    std::unique_ptr<ObjectFileInfo> info_;
};

// Decoder columns: Index (4), Address (4), Data (8), Cycles (8), Kind (2),
// Text (6), Trace Status (6).
void DescribeColumns(WebOperation& operation)
{
    auto info = std::make_unique<ColumnInfo>();
    info->count = 7;
    info->names = {"Index", "Address", "Data", "Cycles", "Kind", "Text", "Trace Status"};
    info->byteSizes = {4, 4, 8, 8, 2, 6, 6};
    info->textFlags = {0, 0, 0, 0, 0, 1, 1};
    info->kinds = {0, 0, 0, 0, 0, 0, 0};
    // Columns are packed without gaps: the offsets come out as 0, 4, 8, 16, 24, 26 and 32, and a
    // row takes 38 bytes. The masks run from 1 to 0x40, one bit a column, which is why MakeBlock
    // can mark a full row with one byte.
    std::uint32_t offset = 0;
    for (std::uint32_t c = 0; c < info->count; ++c) {
        info->offsets.push_back(offset);
        info->validMasks.push_back(1u << c);
        offset += static_cast<std::uint32_t>(info->byteSizes[c]);
    }
    operation.columnInfo = std::move(info);
    auto table = std::make_unique<ColumnProcessingTable>();
    table->names = {"Index", "Address", "Data", "Cycles", "Kind", "Text", "Status", "Function", "Line", "Row"};
    // The lists are parallel, one entry for each output column, so a new column needs an entry in
    // all of them. Function and Line both draw on decoder column 1 (Address), and Row draws on
    // column 0 (Index).
    table->source = {0, 1, 2, 3, 4, 5, 6, 1, 1, 0};
    table->format = {1, 1, 1, 0, 2, 2, 2, 1, 1, 1};
    table->transform = {8, 8, 8, 8, 8, 8, 8, 1, 5, 6};
    table->datatype = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    table->count = static_cast<std::uint32_t>(table->names.size());
    operation.columnProcessing = std::move(table);
}

// Writes the lowest byte first and drops whatever does not fit: 0x1234 in 2 bytes becomes 0x34,
// 0x12. At most 8 bytes may be asked for, since a larger shift would exceed the 64-bit value.
void Put(unsigned char* at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// rows rows from firstRow: addresses walk the program in steps of 4 bytes,
// a text of its own a row, every 64th row's status an overflow.
TraceBlock MakeBlock(const ColumnInfo& info, std::uint64_t firstRow, std::uint32_t rows)
{
    TraceBlock block;
    block.firstRow = firstRow;
    block.rows = rows;
    const std::uint32_t rowBytes = info.RowBytes();
    // The array starts uninitialised; the Put calls below fill all 38 bytes of each row. The count
    // is widened to size_t first so that the product is not computed in 32 bits.
    block.data.reset(new unsigned char[std::size_t{rows} * rowBytes]);
    block.valid.reset(new unsigned char[rows]);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint64_t row = firstRow + r;
        unsigned char* const at = block.data.get() + std::size_t{r} * rowBytes;
        Put(at + info.offsets[0], row, 4);
        // Row 65 gets 0x10000 + 260 = 0x10104, in function_1. The remainder brings row 64000 back
        // to 0x10000, so however many rows are made, each address stays inside the program.
        Put(at + info.offsets[1], kCodeBase + (row * 4) % (kFunctions * kFunctionBytes), 4);
        // The unsigned product wraps modulo 2^64, which is well defined and makes the values
        // differ widely from row to row.
        Put(at + info.offsets[2], row * 0x9E3779B97F4A7C15ull, 8);
        Put(at + info.offsets[3], row * 3, 8);
        Put(at + info.offsets[4], row % 7, 2);
        const std::string text = "message " + std::to_string(row);
        // A text cell is a 4-byte position in block.strings and a 2-byte length. The position is
        // the size before the text is appended, so the append must come after. In the first block
        // "message 0" is at 0 with length 9, its status "Overflow" at 9 with length 8, and row 1's
        // text at 17.
        Put(at + info.offsets[5], block.strings.size(), 4);
        Put(at + info.offsets[5] + 4, text.size(), 2);
        block.strings += text;
        const std::string status = row % 64 == 0 ? "Overflow" : "OK";
        Put(at + info.offsets[6], block.strings.size(), 4);
        Put(at + info.offsets[6] + 4, status.size(), 2);
        block.strings += status;
        block.valid[r] = 0x7F;
    }
    return block;
}

std::size_t Write(const Json::Value& page)
{
    // The writer is built on the first call and kept, so later calls pay only for writing. Both
    // sides of the page comparison go through it, with the empty indentation giving compact text.
    static const std::unique_ptr<Json::StreamWriter> writer = [] {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    std::ostringstream text;
    writer->write(page, &text);
    return text.str().size();
}

// A cell formatted in advance: a text, a number or nothing.
struct Cell {
    enum Kind { kText, kNumber, kNull } kind = kNull;
    std::string text;
    std::uint64_t number = 0;
};

WebLumenTools* Engine()
{
    // The profile and base directory are set before the instance is asked for. Both callers check
    // the result for null and skip the benchmark.
    ConfigManagerTesting::TestProfile();
    WebJavaInterface::getInstance()->setBaseDir(QX_TRACE_TREE "/wkb_base/");
    return WebLumenTools::GetInstance();
}

void BM_PageAgainstJsonCpp(benchmark::State& state)
{
    WebLumenTools* const engine = Engine();
    if (engine == nullptr) {
        state.SkipWithError("no engine over the trace tree");
        return;
    }
    // Declared before operation, which only borrows a pointer to its ObjectFileInfo, so the
    // program is destroyed last.
    const Program program;
    const auto rows = static_cast<std::uint32_t>(state.range(0));
    WebOperation operation;
    DescribeColumns(operation);
    operation.objectFile = &program.Info();
    const TraceBlock block = MakeBlock(*operation.columnInfo, 0, rows);

    // The floor's cells: the page ours gives, as texts and numbers.
    std::vector<std::vector<Cell>> cells;
    {
        // This formatting happens once, outside the timed rounds, so the floor pays for no
        // conversion of trace data. Numbers are read with asUInt64, which requires them not to be
        // negative; a value neither text nor number stays kNull.
        Json::Value page(Json::arrayValue);
        engine->FormatRows(page, operation, block, 0, rows);
        for (const Json::Value& row : page) {
            std::vector<Cell> line;
            for (const Json::Value& value : row) {
                Cell cell;
                if (value.isString()) {
                    cell.kind = Cell::kText;
                    cell.text = value.asString();
                } else if (value.isNumeric()) {
                    cell.kind = Cell::kNumber;
                    cell.number = value.asUInt64();
                }
                line.push_back(cell);
            }
            cells.push_back(line);
        }
    }
    for (auto _ : state) {
        std::vector<double> ours, floor, ratios;
        for (int round = 0; round < kRounds; ++round) {
            double oursTime = 0;
            double floorTime = 0;
            for (int side = 0; side < 2; ++side) {
                // Even rounds time ours first, odd rounds the floor first: in round 1, side 0
                // compares true with false and picks the floor.
                const bool oursNow = (side == 0) == (round % 2 == 0);
                // The clock covers making the page, filling it and writing it. The page is
                // destroyed at the end of the loop body, after the time is taken, so freeing it
                // counts for neither side.
                const Clock::time_point start = Clock::now();
                Json::Value page(Json::arrayValue);
                if (oursNow) {
                    engine->FormatRows(page, operation, block, 0, rows);
                } else {
                    for (const std::vector<Cell>& line : cells) {
                        Json::Value& row = page.append(Json::Value(Json::arrayValue));
                        for (const Cell& cell : line) {
                            row.append(cell.kind == Cell::kText     ? Json::Value(cell.text)
                                       : cell.kind == Cell::kNumber ? Json::Value(Json::UInt64(cell.number))
                                                                    : Json::Value());
                        }
                    }
                }
                benchmark::DoNotOptimize(Write(page));
                (oursNow ? oursTime : floorTime) = SecondsSince(start);
            }
            ours.push_back(oursTime);
            floor.push_back(floorTime);
            // Above 1 means ours is faster: 30 ms for the floor against 40 ms for ours gives 0.75.
            // The counter is the median of these per-round ratios, not the ratio of the two median
            // times.
            ratios.push_back(floorTime / oursTime);
        }
        state.counters["ours_rows/s"] = rows / Median(ours);
        state.counters["jsoncpp_rows/s"] = rows / Median(floor);
        state.counters["ratio"] = Median(ratios);
    }
}
// One iteration is enough because the rounds loop inside it; a further iteration would only
// overwrite the counters.
BENCHMARK(BM_PageAgainstJsonCpp)->Arg(1000)->Arg(32768)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReducedGraph(benchmark::State& state)
{
    WebLumenTools* const engine = Engine();
    if (engine == nullptr) {
        state.SkipWithError("no engine over the trace tree");
        return;
    }
    // The program must outlive the record's use of it; the pointer is cleared at the end of the
    // function.
    const Program program;
    const int handle = WebOperation::CreateHandle();
    WebOperation& operation = *WebOperation::FindHandle(handle);
    DescribeColumns(operation);
    operation.objectFile = &program.Info();
    operation.traceIndex = 0;
    operation.traceApp = std::make_shared<CTraceApp>();
    // 1048576 rows make exactly 32 blocks of 32768. The total must stay a multiple of the block
    // size, since every block is made full.
    constexpr std::uint32_t kTotal = 1u << 20;
    constexpr std::uint32_t kBlockRows = 32768;
    for (std::uint32_t first = 0; first < kTotal; first += kBlockRows) {
        // The record's own lock is held around each append to its blocks.
        const std::lock_guard<std::mutex> hold(operation.lock);
        operation.blocks.Append(MakeBlock(*operation.columnInfo, first, kBlockRows));
    }
    // The record is filled by hand, without a reading worker. The row count is set once all blocks
    // are in, and the done flag last, so the flag never stands beside an incomplete count.
    operation.rowsRead = kTotal;
    operation.readDone = true;
    std::size_t selected = 0;
    for (auto _ : state) {
        Json::Value rows;
        // The engine lock is taken anew in each iteration, within the timed part, and held across
        // the call.
        const std::lock_guard<boost::mutex> hold(engine->EngineLock());
        engine->GetReducedGraphData(handle, rows, 500);
        selected = rows.size();
    }
    // This is the number of rows in the last answer, not the 500 asked for, so an empty answer
    // shows up as 0.
    state.counters["rows"] = static_cast<double>(selected);
    // The record does not own the object file, so the borrowed pointer is dropped before the
    // handle is released and before program is destroyed.
    operation.objectFile = nullptr;
    WebOperation::ReleaseHandle(handle);
}
// Here the library's own timing is the result, averaged over the five calls; filling the blocks
// comes before the loop and is not counted.
BENCHMARK(BM_ReducedGraph)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// The macro defines main, so a program linked with this source must not define another.
BENCHMARK_MAIN();
