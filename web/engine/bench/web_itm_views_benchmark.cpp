// The ITM views of blocks over 1 M rows scripted as the ITM decoder gives
// them (the trace made and read over the tree whose PipeFactory.so is the
// double): ReadItmTraceData and ReadItmExceptionProfiling, each answer built
// and written as JSON text, beside JsonCpp alone building and writing an
// answer of the same shape from values prepared in advance (the library's
// floor), by turns in rounds so that a busy machine slows both alike. Prints
// the rows a second of each and the ratio (the floor's time over the view's).
#include <benchmark/benchmark.h>

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "web_java_interface.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCpu = "vell2/Armv7m_0";
constexpr std::uint32_t kRows = 1000000;
constexpr int kRounds = 5;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Written(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

// The four events the rows take turns with: two nested exceptions entered
// and exited in reverse.
struct Event {
    const char* message;
    std::uint32_t number;
    const char* name;
};
constexpr Event kEvents[] = {{"Exception Entry", 11, "SysTick"},
                             {"Exception Entry", 15, "IRQ0"},
                             {"Exception Exit", 15, "IRQ0"},
                             {"Exception Exit", 11, "SysTick"}};

// The engine over the double's tree with one trace of kRows ITM rows read
// into its blocks.
class Bench {
public:
    Bench()
    {
        ConfigManagerTesting::TestProfile();
        WebJavaInterface::getInstance()->setBaseDir(QX_TRACE_TREE "/wkb_base/");
        engine_ = WebLumenTools::GetInstance();
        if (engine_ == nullptr) {
            throw std::runtime_error("no engine over " QX_TRACE_TREE);
        }
        pipe_.AddCpu(kCpu, "");
        pipe_.AddReceiver("ETB");
        // The ITM decoder's columns as the views read them.
        pipe_.AddColumn("Index", 1, 32, false);
        pipe_.AddColumn("Channel", 2, 8, false);
        pipe_.AddColumn("Text", 3, 0, true);
        pipe_.AddColumn("Value", 4, 64, false);
        pipe_.AddColumn("Short", 5, 16, false);
        pipe_.AddColumn("Message", 6, 0, true);
        pipe_.AddColumn("Wide", 7, 32, false);
        pipe_.AddColumn("Seven", 8, 32, false);
        pipe_.AddColumn("Eight", 9, 32, false);
        pipe_.AddColumn("Delta", 10, 64, false);
        std::string rows;
        rows.reserve(std::size_t{kRows} * 48);
        for (std::uint32_t row = 0; row < kRows; ++row) {
            const Event& event = kEvents[row % 4];
            rows += "0=" + std::to_string(row) + "|1=1|2=" + event.name + "|3=" + std::to_string(event.number) +
                    "|5=" + event.message + "|9=" + std::to_string(row % 7 + 1) + "\n";
        }
        pipe_.SetRows(rows);

        handle_ = WebOperation::CreateHandle();
        WebOperation& record = *WebOperation::FindHandle(handle_);
        record.kind = WebOperation::kTrace;
        record.name = kCpu;
        std::vector<std::string> names;
        if (Locked([&] { return engine_->CreateTrace(handle_); }) != 0 ||
            Locked([&] { return engine_->ReadTraceColumnNames(handle_, names); }) != 0 ||
            Locked([&] { return engine_->FetchTraceData(handle_); }) != 0) {
            throw std::runtime_error("no trace: " + engine_->LastError());
        }
        while (!record.readDone.load() || record.activeReaders.load() != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (record.rowsRead.load() != kRows) {
            throw std::runtime_error("the trace holds " + std::to_string(record.rowsRead.load()) + " rows");
        }
        columnNames_ = names;
        Prepare();
    }
    ~Bench()
    {
        Locked([&] { return engine_->DestroyTrace(handle_); });
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // The view's answer written; its length.
    std::size_t View(int (WebLumenTools::*view)(int, std::uint32_t&, Json::Value&))
    {
        std::uint32_t count = 0;
        Json::Value table(Json::objectValue);
        if (Locked([&] { return (engine_->*view)(handle_, count, table); }) != 0 || count != kRows) {
            throw std::runtime_error("the view failed: " + engine_->LastError());
        }
        return Written(table).size();
    }

    // JsonCpp alone: ReadItmTraceData's shape from the prepared cells.
    std::size_t RowsFloor() const
    {
        Json::Value table(Json::objectValue);
        Json::Value& header = table["header"] = Json::Value(Json::arrayValue);
        for (const std::string& name : columnNames_) {
            header.append(name);
        }
        Json::Value& data = table["data"] = Json::Value(Json::arrayValue);
        for (std::uint32_t row = 0; row < kRows; ++row) {
            Json::Value& cells = data.append(Json::Value(Json::arrayValue));
            cells.append(indexes_[row]);
            for (const std::string& cell : cells_[row % cells_.size()]) {
                cells.append(cell);
            }
        }
        return Written(table).size();
    }

    // JsonCpp alone: ReadItmExceptionProfiling's shape from the prepared
    // times and events.
    std::size_t ExceptionsFloor() const
    {
        Json::Value table(Json::objectValue);
        Json::Value& data = table["data"] = Json::Value(Json::arrayValue);
        for (std::uint32_t row = 0; row < kRows; ++row) {
            Json::Value& cells = data.append(Json::Value(Json::arrayValue));
            cells.append(Json::UInt64(times_[row]));
            cells.append(0);
            Json::Value& events = cells.append(Json::Value(Json::arrayValue));
            for (const std::vector<int>& prepared : events_[row % 4]) {
                Json::Value& event = events.append(Json::Value(Json::arrayValue));
                for (const int value : prepared) {
                    event.append(value);
                }
            }
        }
        Json::Value& header = table["header"] = Json::Value(Json::arrayValue);
        for (const char* name : {"Time", "EventType", "EventInfo"}) {
            header.append(name);
        }
        table["timerange"].append(0);
        table["timerange"].append(Json::UInt64(times_.back()));
        for (const Event& event : {kEvents[0], kEvents[1]}) {
            Json::Value& entry = table["exclist"].append(Json::Value(Json::objectValue));
            entry["num"] = event.number;
            entry["name"] = event.name;
        }
        return Written(table).size();
    }

private:
    template <typename Call>
    int Locked(const Call& call)
    {
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        return call();
    }

    // The cells, times and events of the rows as the views give them, made
    // before the floor is timed: each row's index cell and time, and the
    // other cells of the four kinds of row.
    void Prepare()
    {
        for (const Event& event : kEvents) {
            cells_.push_back({"1", event.name, event.number == 11 ? "b" : "f", "", event.message, "", "", "", "1"});
        }
        std::uint64_t time = 0;
        char hex[16];
        for (std::uint32_t row = 0; row < kRows; ++row) {
            time += row % 7 + 1;
            times_.push_back(time);
            std::snprintf(hex, sizeof hex, "%x", row);
            indexes_.emplace_back(hex);
        }
        events_ = {{{0, 1}}, {{1, 1}, {0, 0}}, {{1, 2}, {0, 0}}, {{0, 2}}};
    }

    WebLumenTools* engine_ = nullptr;
    ConfigManagerTesting::PipeFactoryDouble pipe_;
    int handle_ = -1;
    std::vector<std::string> columnNames_;
    std::vector<std::string> indexes_;
    std::vector<std::vector<std::string>> cells_;
    std::vector<std::uint64_t> times_;
    std::vector<std::vector<std::vector<int>>> events_;
};

// Each round times the view and its floor, the order turning every round.
template <typename View, typename Floor>
void ViewAgainstFloor(benchmark::State& state, const View& view, const Floor& floor)
{
    std::vector<double> viewTimes, floorTimes, ratios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double viewTime = 0;
            double floorTime = 0;
            for (int side = 0; side < 2; ++side) {
                const bool viewNow = (side == 0) == (round % 2 == 0);
                const Clock::time_point start = Clock::now();
                benchmark::DoNotOptimize(viewNow ? view() : floor());
                (viewNow ? viewTime : floorTime) = Seconds(Clock::now() - start);
            }
            viewTimes.push_back(viewTime);
            floorTimes.push_back(floorTime);
            ratios.push_back(floorTime / viewTime);
        }
    }
    state.counters["view_Mrows/s"] = kRows / Median(viewTimes) / 1e6;
    state.counters["jsoncpp_Mrows/s"] = kRows / Median(floorTimes) / 1e6;
    state.counters["ratio"] = Median(ratios);
}

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

void RowsAgainstJsonCpp(benchmark::State& state)
{
    Bench& bench = TheBench();
    ViewAgainstFloor(
        state, [&] { return bench.View(&WebLumenTools::ReadItmTraceData); }, [&] { return bench.RowsFloor(); });
}

void ExceptionsAgainstJsonCpp(benchmark::State& state)
{
    Bench& bench = TheBench();
    ViewAgainstFloor(
        state, [&] { return bench.View(&WebLumenTools::ReadItmExceptionProfiling); },
        [&] { return bench.ExceptionsFloor(); });
}

}  // namespace

BENCHMARK(RowsAgainstJsonCpp)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExceptionsAgainstJsonCpp)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
