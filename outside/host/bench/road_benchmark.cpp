// The user's road at the scale a user records: for each trace kind, a
// capture that wraps the largest buffer a vell2 route offers (a router built
// with 4 MiB of RAM), through the stages of the road (user_road/
// road_session.h): (a) reading the buffer out through the session's channel
// driver and the target adapter, (b) every row through PipeFactory.so's
// decoder, (c) saving the trace data file, (d) reopening it through the file
// channel driver and reading every row again; beside them, in the same run,
// the decoder library alone over the same bytes, paged out as decoder_rows
// does. It prints each stage's time a MiB of capture and share of the road,
// the ratio of the decoder alone to the whole road, that of the road's own
// costs (read-out, save and reopening) to the decode, and the peak memory
// the road added. Run by hand:
//
//     build/benchmarks/road_benchmark
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "arm_trace_testing/trace_encoders.h"
#include "chip_id_lookup.h"
#include "decoder_testing/byte_map_program_source.h"
#include "decoder_testing/decoder_host.h"
#include "decoder_testing/file_record_source.h"
#include "decoder_testing/map_config_manager.h"
#include "host_testing/host_rows.h"
#include "host_testing/installation.h"
#include "lumenToolsError.h"
#include "qx_testing/temporary_folder.h"
#include "uDll.h"
#include "user_road/road_programs.h"
#include "user_road/road_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kRouterBase = 0x9C005000;
constexpr uint32_t kLargestRamSizeCode = 11;
constexpr uint32_t kTableRamSizeCode = 3;
constexpr double kMiB = 1024.0 * 1024.0;
// The blocks the decoder alone reads, as the decoders read their data
// sources.
constexpr uint32_t kAloneBlockBytes = 0x10000;

// One trace kind's road: its CPU and router, what makes the trace, and the
// decoder alone's set-up.
struct Kind {
    const char* cpu;
    uint64_t routerBase;
    std::function<void(UserRoad::Road&)> makeTrace;
    const char* library;
    // The program image the decoder reads, at its address, if any.
    uint32_t imageAddress;
    std::string programFile;
};

// The road's router built with the largest RAM while it lives, with the SoC
// tables' again after.
class LargestRouter {
public:
    explicit LargestRouter(uint64_t base) : base_(base) { Build(kLargestRamSizeCode); }
    ~LargestRouter() { Build(kTableRamSizeCode); }
    LargestRouter(const LargestRouter&) = delete;
    LargestRouter& operator=(const LargestRouter&) = delete;

private:
    void Build(uint32_t code) const
    {
        const int router = EmuTgtLinkTesting::FindModel("vell2/CsDap_0", 1, base_);
        if (router <= 0 || !EmuTgtLinkTesting::SetModelValue(router, "ramSizeCode", code)) {
            throw std::runtime_error("the router cannot be built anew");
        }
    }

    uint64_t base_;
};

// The system-trace decoder's chip identification, as the session gives it.
class ChipIdentification {
public:
    ChipIdentification()
    {
        if (!library_.FindAndLoad("ChipIdLookup")) {
            throw std::runtime_error("no ChipIdLookup");
        }
        destroy_ = library_.GetFunction<Qx::Kel::Trace::DestroyChipIdLookupFunction>(
            Qx::Kel::Trace::kDestroyChipIdLookup);
        lookup_ = library_.GetFunction<Qx::Kel::Trace::CreateChipIdLookupFunction>(
            Qx::Kel::Trace::kCreateChipIdLookup)();
    }
    ~ChipIdentification() { destroy_(lookup_, 0); }
    ChipIdentification(const ChipIdentification&) = delete;
    ChipIdentification& operator=(const ChipIdentification&) = delete;

    Qx::Kel::Trace::CChipIdLookup* Lookup() { return lookup_; }

private:
    QX_KEL::uDll library_;
    Qx::Kel::Trace::DestroyChipIdLookupFunction destroy_ = nullptr;
    Qx::Kel::Trace::CChipIdLookup* lookup_ = nullptr;
};

// The decoder library alone over the capture's bytes, set up as decoder_rows
// sets it up: seconds to page every row out, and the rows.
std::pair<double, uint64_t> DecoderAlone(const Kind& kind, const UserRoad::RoadResult& road,
                                         const std::string& folder)
{
    DecoderTesting::FileRecordSource source(DecoderTesting::FileRecordSource::ReadFile(road.captureFile),
                                            kAloneBlockBytes);
    DecoderTesting::ByteMapProgramSource image;
    if (!kind.programFile.empty()) {
        const std::vector<uint8_t> bytes = DecoderTesting::FileRecordSource::ReadFile(folder + "/" + kind.programFile);
        image.Map(0, bytes);
    }
    DecoderTesting::MapConfigManager map;
    std::unique_ptr<ChipIdentification> chipIds;
    DecoderTesting::DecoderSetup setup;
    setup.cpu = road.Cpu();
    setup.dataSource = &source;
    setup.programData = kind.programFile.empty() ? nullptr : &image;
    setup.configManager = &map;
    map.SetCpu(setup.cpu.cpuId, setup.cpu.kind, road.cpuName);
    if (std::string(kind.library) == "CoresightDecoder") {
        for (const auto& [key, value] : ArmTraceTesting::CoresightSettings(ArmTraceTesting::Protocol::Etmv4, false)) {
            map.SetTraceProperty(key, TracePropertyValue{TracePropertyValue::kNumber, "", value});
        }
    } else if (std::string(kind.library) == "SysStreamDecoder") {
        // STP version 2 of a buffer that wrapped, every master's messages
        // to the default decode unit, as the road's rows are.
        chipIds = std::make_unique<ChipIdentification>();
        setup.lookup = chipIds->Lookup();
        map.SetCpu(setup.cpu.cpuId, setup.cpu.kind, road.cpuName, false);
        for (const auto& [key, value] : {std::pair<const char*, uint32_t>{"STM_STP_Version", 2},
                                         {"STM_Buffer_Wrapped", 1}, {"Needs_Preprocess", 0}}) {
            map.SetTraceProperty(key, TracePropertyValue{TracePropertyValue::kNumber, "", value});
        }
    }
    DecoderTesting::DecoderHost host(kind.library);
    Qx::Kel::Trace::CFmtrIn& decoder = host.Open(setup);
    const Clock::time_point start = Clock::now();
    const HostTesting::RowsRead rows = HostTesting::ReadRows(decoder, nullptr, 4096, 0, false);
    return {std::chrono::duration<double>(Clock::now() - start).count(), rows.count};
}

void Road(benchmark::State& state, const Kind& kind)
{
    HostTesting::Installation installation(QX_BIN_DIR);
    installation.SetUp();
    const QxTesting::TemporaryFolder temporary;
    const std::string folder = UserRoad::FilesFolder(temporary.Path().string());
    UserRoad::RoadTimes total;
    double alone = 0;
    uint64_t bytes = 0;
    uint64_t peak = 0;
    for (auto _ : state) {
        UserRoad::Road road("vell2", kind.cpu);
        road.programFile = kind.programFile;
        road.digest = false;
        road.fileSuffix = "_large";
        kind.makeTrace(road);
        std::unique_ptr<LargestRouter> router;
        const auto makeTrace = road.beforeRecording;
        road.beforeRecording = [&](const std::string& cpu, const std::string& files) {
            router = std::make_unique<LargestRouter>(kind.routerBase);
            if (makeTrace) {
                makeTrace(cpu, files);
            }
        };
        road.afterRoad = [&](const std::string& cpu) {
            router.reset();
            EmuTgtLinkTesting::SetInstructionBudget(cpu.c_str(), 0);
        };
        UserRoad::RoadResult result;
        try {
            result = UserRoad::RunRoad(road, folder);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            return;
        }
        if (result.wrappedAfterReadOut != "1" || result.saved.count != result.live.count) {
            state.SkipWithError("the capture did not wrap, or the saved file gave other rows");
            return;
        }
        double seconds = 0;
        uint64_t rows = 0;
        try {
            std::tie(seconds, rows) = DecoderAlone(kind, result, folder);
        } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
            state.SkipWithError((std::string("the decoder alone: ") + failure.GetErrorText()).c_str());
            return;
        } catch (const std::exception& failure) {
            state.SkipWithError((std::string("the decoder alone: ") + failure.what()).c_str());
            return;
        }
        if (rows != result.live.count) {
            state.SkipWithError(("the decoder alone gave " + std::to_string(rows) + " rows, the road " +
                                 std::to_string(result.live.count)).c_str());
            return;
        }
        total.readOut += result.times.readOut;
        total.liveRows += result.times.liveRows;
        total.save += result.times.save;
        total.reopen += result.times.reopen;
        total.savedRows += result.times.savedRows;
        alone += seconds;
        bytes += result.captureBytes;
        peak = std::max(peak, result.peakRise);
        state.counters["rows"] = static_cast<double>(rows);
    }
    const double mib = static_cast<double>(bytes) / kMiB;
    const double reopenAndRead = total.reopen + total.savedRows;
    const double road = total.readOut + total.liveRows + total.save + reopenAndRead;
    const auto perMiB = [mib](double seconds) { return benchmark::Counter(seconds / mib * 1000.0); };
    state.counters["capture_MiB"] = mib / static_cast<double>(state.iterations());
    state.counters["a_readout_ms_per_MiB"] = perMiB(total.readOut);
    state.counters["b_decode_ms_per_MiB"] = perMiB(total.liveRows);
    state.counters["c_save_ms_per_MiB"] = perMiB(total.save);
    state.counters["d_reopen_ms_per_MiB"] = perMiB(reopenAndRead);
    state.counters["alone_ms_per_MiB"] = perMiB(alone);
    state.counters["a_share"] = total.readOut / road;
    state.counters["b_share"] = total.liveRows / road;
    state.counters["c_share"] = total.save / road;
    state.counters["d_share"] = reopenAndRead / road;
    // The decoder alone over the whole road, and what the road adds to one
    // decode (read-out, save, reopening) over that decode.
    state.counters["road_ratio"] = alone / road;
    state.counters["overhead_ratio"] = (total.readOut + total.save + total.reopen) / total.liveRows;
    state.counters["peak_MiB"] = static_cast<double>(peak) / kMiB;
}

// The bit-test loop for some 1.2 times 4 MiB of ETMv4 trace.
const Kind kEtmv4{"Armv8a_0", kRouterBase,
                  [](UserRoad::Road& road) {
                      road.beforeRecording = [](const std::string& cpu, const std::string& folder) {
                          UserRoad::BitTestLoop::Load(cpu, folder + "/bit_test_loop.bin", 12000000);
                      };
                  },
                  "CoresightDecoder", UserRoad::BitTestLoop::kStart, "bit_test_loop.bin"};

// The vector loop for some 1.2 times 4 MiB of trace, eight rounds in 10 bits.
const Kind kVectorDsp{"Q9x_0", kRouterBase,
                      [](UserRoad::Road& road) {
                          road.withOperation = true;
                          road.beforeRecording = [](const std::string& cpu, const std::string& folder) {
                              UserRoad::VectorLoop::Load(cpu, folder + "/vector_loop.bin", 32000000);
                          };
                      },
                      "Q8xDecoder", UserRoad::VectorLoop::kStart, "vector_loop.bin"};

// Numbered messages for some 1.1 times 4 MiB of STP, twelve bytes each.
const Kind kSystemTrace{"SystemStm", 0x9C015000,
                        [](UserRoad::Road& road) {
                            road.whileRecording = [](const std::string&) {
                                UserRoad::NumberedMessages(385000).Write("vell2");
                            };
                        },
                        "SysStreamDecoder", 0, ""};

void BM_RoadEtmv4(benchmark::State& state)
{
    Road(state, kEtmv4);
}

void BM_RoadVectorDsp(benchmark::State& state)
{
    Road(state, kVectorDsp);
}

void BM_RoadSystemTrace(benchmark::State& state)
{
    Road(state, kSystemTrace);
}

BENCHMARK(BM_RoadEtmv4)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_RoadVectorDsp)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_RoadSystemTrace)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
