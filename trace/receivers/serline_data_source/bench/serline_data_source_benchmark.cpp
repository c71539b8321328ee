// The serial-wire data source over a channel driver whose raw trace file
// holds 256 MiB, from the page cache: the whole file paged in 64 KiB buffers
// as a decoder pages it (DataSeekStart, then DataSeekNext until the end
// record), beside plain 64 KiB read calls of the file, timed in the same
// iterations; data_source_to_plain is the plain reads' time over the data
// source's. Run by hand:
//
//     build/benchmarks/serline_data_source_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "data_record_stream.h"
#include "filled_channel.h"
#include "serline_data_source.h"

namespace {

using namespace SerlineBenchmarks;
using Qx::Kel::Trace::DataRecord;
using Qx::Kel::Trace::DataRecordReader;
using Qx::Kel::Trace::DataSeekNext;
using Qx::Kel::Trace::DataSeekStart;

// Pages the whole channel; the sample bytes delivered.
std::size_t PageThrough(Qx::Kel::Trace::SerlineDataSource& source)
{
    std::vector<std::uint8_t> page(kPlainBlock);
    std::size_t delivered = 0;
    for (std::uint32_t seek = DataSeekStart;; seek = DataSeekNext) {
        std::uint32_t written = 0;
        source.SeekReadTraceData(seek, 0, page.data(), static_cast<std::uint32_t>(page.size()), &written, 0, 0);
        DataRecordReader reader(page.data(), written,
                                Qx::Kel::Trace::DataElementFormat(Qx::Kel::Trace::DataElementFormat::kBytes));
        DataRecord record;
        DataRecordReader::Result result;
        while ((result = reader.Next(record)) == DataRecordReader::kRecord) {
            delivered += record.count;
        }
        if (result != DataRecordReader::kMore || written == 0) {
            return delivered;
        }
    }
}

void BM_PagesAgainstPlainRead(benchmark::State& state)
{
    FilledChannel channel;
    if (!channel.Ok()) {
        state.SkipWithError("the raw trace file could not be written");
        return;
    }
    Qx::Kel::Trace::SerlineDataSource source;
    source.SetChannelDriver(&channel.Driver());
    double sourceSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        const std::size_t delivered = PageThrough(source);
        sourceSeconds += Seconds(start);
        start = Clock::now();
        const std::size_t bytes = PlainRead(channel.RawPath());
        plainSeconds += Seconds(start);
        if (delivered != kFileBytes || bytes != kFileBytes) {
            state.SkipWithError("a read ended short of the file");
            return;
        }
    }
    const double megabytes = static_cast<double>(kFileBytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["data_source_MBps"] = megabytes / sourceSeconds;
    state.counters["plain_read_MBps"] = megabytes / plainSeconds;
    state.counters["data_source_to_plain"] = plainSeconds / sourceSeconds;
}
BENCHMARK(BM_PagesAgainstPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
