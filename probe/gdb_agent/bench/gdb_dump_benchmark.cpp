// DumpAgainstGdbserver: gdb-multiarch's "dump binary memory" of 16 MiB,
// timed inside gdb around the command, from the simulated Cortex-M core
// through gdb_agent_host (the probe package's sim_board.dat) and from
// gdb_bench_target's block under gdbserver, by turns for three rounds, all on
// 127.0.0.1. gdb_dump_rounds.py runs the programs and prints a line a dump
// (passed on to the standard error stream) and the medians. Counters: each
// side's median seconds and MiB/s, and ratio, the agent's time over
// gdbserver's. Goal: ratio at most 1.5.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr double kMiB = 16;
constexpr const char* kRounds = "3";

void DumpAgainstGdbserver(benchmark::State& state)
{
    const std::string command = std::string("'") + QX_PYTHON3 + "' '" + QX_DUMP_ROUNDS + "' '" + QX_AGENT_HOST + "' '" +
                                QX_PROBE_PACKAGE_DIR + "' '" + QX_PROBE_PACKAGE_DIR + "/boards/sim_board.dat' '" +
                                QX_BENCH_TARGET + "' " + kRounds + " 2>&1";
    for (auto _ : state) {
        FILE* rounds = popen(command.c_str(), "r");
        if (rounds == nullptr) {
            state.SkipWithError("gdb_dump_rounds.py cannot be started");
            return;
        }
        std::string last;
        char line[4096];
        while (std::fgets(line, sizeof line, rounds) != nullptr) {
            std::fputs(line, stderr);
            last = line;
        }
        const int status = pclose(rounds);
        double agent = 0;
        double gdbserver = 0;
        if (status != 0 || std::sscanf(last.c_str(), "agent_seconds %lf gdbserver_seconds %lf", &agent, &gdbserver) != 2 ||
            agent <= 0 || gdbserver <= 0) {
            state.SkipWithError("gdb_dump_rounds.py failed (its output above)");
            return;
        }
        state.SetIterationTime(agent);
        state.counters["agent_s"] = agent;
        state.counters["agent_MiB/s"] = kMiB / agent;
        state.counters["gdbserver_s"] = gdbserver;
        state.counters["gdbserver_MiB/s"] = kMiB / gdbserver;
        state.counters["ratio"] = agent / gdbserver;
    }
}
BENCHMARK(DumpAgainstGdbserver)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
