// Throughput of the decoder framework's data path: the parse of decode-unit
// output into rows, beside a plain memcpy of the same bytes, and the routing
// of records to their units.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bin_fmtr_table.h"
#include "decoder_records.h"
#include "decoder_router.h"

namespace {

using namespace Qx::Kel::Trace;

constexpr std::uint32_t kStreamRows = 1000000;
constexpr std::uint8_t kAddressColumn = 11;
constexpr std::uint8_t kTextColumn = 1;

// A unit that defines the columns of the benchmark's stream and writes one
// fixed row for every record.
class BenchmarkUnit : public CDecoderUnitIF {
public:
    explicit BenchmarkUnit(std::vector<std::uint32_t> masters) : masters_(std::move(masters)) {}

    void SetDeviceConfigManager(CDeviceConfigManager*) override {}
    void SetChipIdLookup(CChipIdLookup*) override {}
    void GetUnitKind(std::uint32_t* kind) override { *kind = 0; }
    void GetMasterIds(std::vector<std::uint32_t>& ids) override { ids = masters_; }
    void SetMasterIds(const std::vector<std::uint32_t>& ids) override { masters_ = ids; }
    void Reserved(std::uint32_t, std::uint32_t) override {}
    // Column i is entered under firstIndex + i, since the registry may already hold other columns.
    // The count is reported even when it is 0, as it is for the units of BM_Route.
    void RegisterColumns(std::vector<ColumnRef>& registry, std::uint32_t firstIndex, std::uint32_t* count) override
    {
        *count = columns_;
        for (std::uint32_t i = 0; i < columns_; ++i) {
            registry.push_back({"C" + std::to_string(i), firstIndex + i});
        }
    }
    // Must agree with the bytes that Stream writes: four for the address column, one for a plain
    // column, and a length with characters for the text column. The last two strings are left
    // untouched.
    void GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize, bool* isText,
                       std::string& name, std::string&, std::string&) override
    {
        *inputCode = 140;
        *bitSize = column == kAddressColumn ? 32 : 8;
        *isText = column == kTextColumn;
        name = "C" + std::to_string(column);
    }
    void AddColumn(std::uint32_t, bool) override {}
    void Decode(std::uint32_t, const std::uint8_t* record, std::uint32_t room, std::uint8_t* out,
                std::uint32_t* written) override
    {
        // Eight bytes: column 0 with the record's second byte, the address column with four fixed
        // bytes, and the end of the row. The record must be at least two bytes long.
        const std::uint8_t row[] = {0, record[1], kAddressColumn, 1, 2, 3, 4, kOutputEndOfRow};
        // Checked before anything is written, so a refusal leaves the output as it was and tells
        // the caller the size needed, 8.
        if (room < sizeof(row)) {
            throw DecodeError{kDecodeErrorNoRoom, sizeof(row)};
        }
        std::memcpy(out, row, sizeof(row));
        *written = sizeof(row);
    }
    void Reset() override {}

    // The stream's unit: twelve columns, 1 a text, 11 the address.
    void DefineStreamColumns() { columns_ = 12; }

private:
    std::vector<std::uint32_t> masters_;
    // Stays 0 until DefineStreamColumns is called, so a unit used just for routing offers no
    // columns.
    std::uint32_t columns_ = 0;
};

// A unit-mode table over the stream's columns: 0 (one byte) and 11 (four
// bytes) added, and 1 as text when asked.
struct StreamTable {
    explicit StreamTable(bool withText)
    {
        // Has to come first: the unit answers with its current column count, and a table set up
        // earlier would find no columns to add.
        unit.DefineStreamColumns();
        router.SetUnits({&unit}, &configuration);
        cpu.Decoder_Type = kDecoderTypeUnits;
        table.Initialize(&cpu, &configuration, nullptr, nullptr, nullptr);
        table.AddSourceColumns(&router);
        table.AddColumn(0, false);
        table.AddColumn(kAddressColumn, false);
        if (withText) {
            // Added last, so the layout of the other two columns is the same with and without
            // text.
            table.AddColumn(kTextColumn, true);
        }
    }

    // Members are destroyed in reverse order, so the table goes first and the unit, whose address
    // the router was given, goes last.
    BenchmarkUnit unit{{5}};
    CDecoderRouter router;
    DecoderConfiguration configuration;
    CpuInfo cpu;
    BinFmtrTable table;
};

// kStreamRows rows, each a one-byte value, a new sample's address and, when
// asked, a 16-character text; then the end marker.
std::vector<std::uint8_t> Stream(bool withText)
{
    std::vector<std::uint8_t> stream;
    const char text[] = "0123456789abcdef";
    for (std::uint32_t row = 0; row < kStreamRows; ++row) {
        // The address is the row number, lowest byte first: row 70000 is 0x11170 and gives 70 11
        // 01 00. The fourth byte can be a constant 0 because kStreamRows is below 2^24. The
        // address therefore differs from row to row, which makes each row a new sample.
        const std::uint8_t items[] = {0,
                                      static_cast<std::uint8_t>(row),
                                      kAddressColumn,
                                      static_cast<std::uint8_t>(row),
                                      static_cast<std::uint8_t>(row >> 8),
                                      static_cast<std::uint8_t>(row >> 16),
                                      0};
        stream.insert(stream.end(), std::begin(items), std::end(items));
        if (withText) {
            // The column and the text length, 16, as four bytes with the lowest first. A row takes
            // 8 bytes without text and 8 + 5 + 16 = 29 with it.
            const std::uint8_t head[] = {kTextColumn, 16, 0, 0, 0};
            stream.insert(stream.end(), std::begin(head), std::end(head));
            // Exactly 16 characters; the literal's closing zero stays out.
            stream.insert(stream.end(), text, text + 16);
        }
        stream.push_back(kOutputEndOfRow);
    }
    // Both parse loops stop at this marker, which is never passed to the table as the start of a
    // call.
    stream.push_back(kOutputEndOfData);
    return stream;
}

// Arguments: rows per page, with a text column (1) or not (0).
void BM_FormatUnitOutput(benchmark::State& state)
{
    const auto pageRows = static_cast<std::uint32_t>(state.range(0));
    const bool withText = state.range(1) != 0;
    StreamTable stream(withText);
    const std::vector<std::uint8_t> bytes = Stream(withText);
    // RowSize depends on the columns added, so the buffer is sized after the table is set up.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(pageRows) * stream.table.RowSize());
    std::vector<TracePosition> positions(pageRows);
    std::vector<std::uint8_t> valid(pageRows);
    std::string text;

    for (auto _ : state) {
        TracePosition counters;
        std::uint32_t at = 0;
        std::uint32_t rows = 0;
        while (at < bytes.size() && bytes[at] != kOutputEndOfData) {
            // Every page is bound to the same buffers, so later pages overwrite earlier ones and
            // memory use stays that of one page.
            stream.table.BeginRead(pageRows, data.data(), positions.data(), valid.data(), &text);
            bool full = false;
            // One call may stop before the page is full, so the parse goes on from the bytes it
            // reports as consumed. The counters and the row count run on across pages.
            while (!full && at < bytes.size() && bytes[at] != kOutputEndOfData) {
                std::uint32_t consumed = 0;
                stream.table.FormatUnitOutput(static_cast<std::uint32_t>(bytes.size()) - at, &counters,
                                              bytes.data() + at, &consumed, &rows, &full);
                at += consumed;
            }
        }
        benchmark::DoNotOptimize(data.data());
        // A parse that dropped rows would look faster than it is, so the result is thrown away
        // instead.
        if (rows != kStreamRows) {
            state.SkipWithError("rows lost");
        }
    }
    state.SetItemsProcessed(state.iterations() * kStreamRows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FormatUnitOutput)
    ->ArgNames({"page", "text"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

// The floor: copying the same stream bytes.
void BM_MemcpyOfTheStream(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = Stream(state.range(0) != 0);
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        // The stream is the same as in BM_FormatUnitOutput for the same text setting, so the rates
        // of the two can be compared directly.
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the copied bytes count as used, so the compiler can't drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStreamRows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemcpyOfTheStream)->ArgName("text")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Binding a page whose text buffer already has room: the buffer is kept.
// Beside it, what each page would pay if the 64 MiB were reserved anew.
void BM_BeginReadKeepsTheTextBuffer(benchmark::State& state)
{
    StreamTable stream(true);
    std::vector<std::uint8_t> data(stream.table.RowSize());
    TracePosition position;
    std::uint8_t valid = 0;
    std::string text;
    // Twice the reserve size, made before timing starts, so BeginRead finds enough room at every
    // pass.
    text.reserve(2 * BinFmtrTable::kTextReserveBytes);
    for (auto _ : state) {
        stream.table.BeginRead(1, data.data(), &position, &valid, &text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_BeginReadKeepsTheTextBuffer);

void BM_TextBufferReservedAnew(benchmark::State& state)
{
    for (auto _ : state) {
        std::string text;
        // The string lives for one pass, so both the allocation and its release are timed.
        text.reserve(BinFmtrTable::kTextReserveBytes);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_TextBufferReservedAnew);

// Records routed per second: a time stamp and a message per batch, the
// messages spread over the masters.
void BM_Route(benchmark::State& state)
{
    const auto masters = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::unique_ptr<BenchmarkUnit>> units;
    std::vector<CDecoderUnitIF*> order;
    for (std::uint32_t master = 0; master < masters; ++master) {
        units.push_back(std::make_unique<BenchmarkUnit>(std::vector<std::uint32_t>{master}));
        // The router gets plain pointers while units keeps ownership. They stay valid as the
        // vector grows, because the units themselves don't move.
        order.push_back(units.back().get());
    }
    DecoderConfiguration configuration;
    CDecoderRouter router;
    router.SetUnits(order, &configuration);

    // The time stamp record fills the first kWordRecordBytes bytes, so the message starts right
    // behind it and its second byte is the master.
    std::uint8_t batch[kWordRecordBytes + 10] = {kRecordTimestamp, 1, 2, 3, 4, 0, 0, 0, 0,
                                                 kRecordMessage,   0, 3, 4, 2, 0, 0, 0, 0xAB, 0xCD};
    // Larger than the 8-byte row, so Decode never throws for lack of room.
    std::uint8_t out[64];
    std::uint32_t message = 0;
    for (auto _ : state) {
        // Takes the masters in turn: with 8 of them the ids run 0 to 7 and start again. The
        // largest count, 64, keeps the id within a byte.
        batch[kWordRecordBytes + 1] = static_cast<std::uint8_t>(message++ % masters);
        std::uint32_t written = 0;
        bool noRow = false;
        router.Route(2, batch, sizeof(out), out, &written, &noRow, message);
        benchmark::DoNotOptimize(out);
    }
    // Each call routes two records, the time stamp and the message.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_Route)->ArgName("masters")->Arg(1)->Arg(8)->Arg(64);

}  // namespace
