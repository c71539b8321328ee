// The CSV writer's rate: 1,000,000 mode-0 rows through DataStreamCSV into a
// file, beside a baseline that formats the same rows with std::to_chars
// (fixed, four decimals) into one buffer, made beforehand, and writes it
// with one fwrite. Both files must be equal. Prints the rows per second of
// each and the writer's share of the baseline's rate. Run by hand:
//
//     build/benchmarks/joulemark_csv_benchmark [benchmark options]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data_stream_csv.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 1000000;

struct Sample {
    double time;     // ms
    double voltage;  // mV
    double current;  // nA
    double energy;   // 0.1 uJ
};

// A measurement at 256 kHz: the writer gets one sample more than it writes,
// the last staying pending.
std::vector<Sample> Samples()
{
    std::vector<Sample> samples;
    samples.reserve(kRows + 1);
    double energy = 0;
    for (int index = 0; index <= kRows; ++index) {
        const double current = 1200000.0 + (index % 1000) * 37.5;
        energy += current * 3.3 / 256000.0 / 100.0;
        samples.push_back(Sample{index / 256.0, 3300.0 - (index % 7) * 0.125, current, energy});
    }
    return samples;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteThroughTheWriter(const std::vector<Sample>& samples, const std::string& path)
{
    // A duration: no progress line.
    Joulemark::DataStreamCSV writer(path, 0, 1, 0);
    writer.Configure(0, 2);
    for (const Sample& sample : samples) {
        writer.OnEnergySample(sample.time, sample.voltage, sample.current, sample.energy);
    }
}

constexpr char kHeader[] = "Time(ms),Voltage(mV),Current(nA),Energy(uJ)\n";

// The rows formatted into the buffer, made once beside the loop so that the
// baseline times the formatting and the write alone.
void WriteTheBaseline(const std::vector<Sample>& samples, const std::string& path, std::vector<char>& buffer)
{
    char* at = std::copy(std::begin(kHeader), std::end(kHeader) - 1, buffer.data());
    char* const end = buffer.data() + buffer.size();
    for (int index = 0; index < kRows; ++index) {
        const Sample& sample = samples[static_cast<std::size_t>(index)];
        for (double value : {sample.time, sample.voltage, sample.current, sample.energy / 10.0}) {
            at = std::to_chars(at, end, value, std::chars_format::fixed, 4).ptr;
            *at++ = ',';
        }
        at[-1] = '\n';
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(buffer.data(), 1, static_cast<std::size_t>(at - buffer.data()), file);
    std::fclose(file);
}

void BM_CsvWriterAgainstToChars(benchmark::State& state)
{
    const std::vector<Sample> samples = Samples();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("joulemark_csv_benchmark_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string writerPath = (folder / "writer.csv").string();
    const std::string baselinePath = (folder / "baseline.csv").string();
    std::vector<char> buffer(sizeof kHeader + static_cast<std::size_t>(kRows) * 160);
    double writerSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        WriteThroughTheWriter(samples, writerPath);
        writerSeconds += Seconds(start);
        start = Clock::now();
        WriteTheBaseline(samples, baselinePath, buffer);
        baselineSeconds += Seconds(start);
        state.PauseTiming();
        const bool equal = FileText(writerPath) == FileText(baselinePath);
        state.ResumeTiming();
        if (!equal) {
            state.SkipWithError("the writer's file differs from the baseline's");
            break;
        }
    }
    std::filesystem::remove_all(folder);
    const double rows = static_cast<double>(kRows) * static_cast<double>(state.iterations());
    state.counters["writer_rows_per_s"] = rows / writerSeconds;
    state.counters["baseline_rows_per_s"] = rows / baselineSeconds;
    state.counters["writer_to_baseline"] = baselineSeconds / writerSeconds;
}
BENCHMARK(BM_CsvWriterAgainstToChars)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
