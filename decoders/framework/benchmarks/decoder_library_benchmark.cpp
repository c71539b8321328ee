// Rows per second that a host gets out of a decoder library through
// SeekRead, beside a memcpy of the same row bytes, and what the text
// buffer's reservation costs a page: TestStreamDecoder over a stream that
// alternates the test unit's value rows and the default unit's rows with a
// text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoder_testing/decoder_page.h"
#include "decoder_testing/stream_decoder_library.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTesting;

constexpr std::uint32_t kMessages = 100000;
const std::vector<AddedColumn> kColumns{{StreamDecoderLibrary::kMasterColumn, false},
                                      {StreamDecoderLibrary::kDataMessageColumn, true},
                                      {StreamDecoderLibrary::kUnitColumn, false}};
// The row layout of kColumns: a byte, a text cell and four bytes.
constexpr std::size_t kRowBytes = 1 + 6 + 4;
// The text of a default-unit row: the payload in hexadecimal.
constexpr std::size_t kTextBytes = 8;

std::unique_ptr<StreamDecoderLibrary> SetUpLibrary()
{
    auto library =
        std::make_unique<StreamDecoderLibrary>(std::string(QX_DECODER_TEST_DATA) + "/stream_device.txt", kMessages);
    library->unitLibrary_.Control().recordStreamCalls = false;
    AddColumns(library->Decoder(), kColumns);
    return library;
}

// Pages through the whole stream, over and over; the text buffer is the
// page's own, so every read but the first finds its room reserved.
void BM_SeekReadPages(benchmark::State& state)
{
    const auto rows = static_cast<unsigned>(state.range(0));
    const std::unique_ptr<StreamDecoderLibrary> library = SetUpLibrary();
    DecoderPage page(library->Decoder(), kColumns, rows);
    eTraceSeek kind = eTraceSeekStart;
    std::int64_t rowsRead = 0;
    for (auto _ : state) {
        unsigned returned = page.Read(kind);
        if (returned == 0) {
            returned = page.Read(eTraceSeekStart);
        }
        kind = eTraceSeekNextPage;
        rowsRead += returned;
    }
    state.SetItemsProcessed(rowsRead);
}
BENCHMARK(BM_SeekReadPages)->ArgName("rows")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor: copying a page's row bytes, positions, validity bytes and
// texts.
void BM_MemcpyOfAPage(benchmark::State& state)
{
    const auto rows = static_cast<std::size_t>(state.range(0));
    const std::size_t bytes = rows * (kRowBytes + sizeof(TracePosition) + 1) + rows / 2 * kTextBytes;
    const std::vector<std::uint8_t> from(bytes, 0x5A);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
}
BENCHMARK(BM_MemcpyOfAPage)->ArgName("rows")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A first read: a new page, whose text buffer gets its 64 MiB reserved.
void BM_FirstRead(benchmark::State& state)
{
    const auto rows = static_cast<unsigned>(state.range(0));
    const std::unique_ptr<StreamDecoderLibrary> library = SetUpLibrary();
    for (auto _ : state) {
        DecoderPage page(library->Decoder(), kColumns, rows);
        benchmark::DoNotOptimize(page.Read(eTraceSeekStart));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
}
BENCHMARK(BM_FirstRead)->ArgName("rows")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Later reads from the start: the page and its reserved text buffer are
// kept.
void BM_LaterRead(benchmark::State& state)
{
    const auto rows = static_cast<unsigned>(state.range(0));
    const std::unique_ptr<StreamDecoderLibrary> library = SetUpLibrary();
    DecoderPage page(library->Decoder(), kColumns, rows);
    page.Read(eTraceSeekStart);
    for (auto _ : state) {
        benchmark::DoNotOptimize(page.Read(eTraceSeekStart));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
}
BENCHMARK(BM_LaterRead)->ArgName("rows")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
