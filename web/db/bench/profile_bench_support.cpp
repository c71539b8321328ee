/*
 * Times two sides of a benchmark and prepares their inputs. ByTurns collects one time per side and
 * round, and Median and MedianRatio reduce those times to the reported figures. The profile,
 * script and program helpers build what the rounds work on. Failures in NewProfile and
 * RunSqlite3Script are thrown, so inside a round they end up in ByTurns, which turns them into a
 * skipped benchmark.
 */
#include "profile_bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "profile_db.h"
#include "web_db_testing/sqlite_program.h"

namespace ProfileBench {

double Median(std::vector<double> values)
{
    // Only the middle element has to be in its sorted place, so a full sort is not needed; the
    // by-value parameter keeps the caller's order intact. There must be at least one value. An
    // even count gives the upper middle: 1, 2, 3, 4 gives 3.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ProfileFile(const std::string& image)
{
    std::filesystem::path file(image);
    return file.replace_filename(file.stem().string() + "_profile.sqlite").string();
}

std::unique_ptr<ProfileDB> NewProfile(const std::string& image, bool withRun)
{
    // A file left by an earlier round would bring its rows along, so it goes before the database
    // is opened.
    std::filesystem::remove(ProfileFile(image));
    auto database = std::make_unique<ProfileDB>(image);
    std::uint32_t executable = 0;
    // The order matters: AddExecutable fills in the id that AddRun then refers to.
    if (!database->GetLastError().empty() || database->AddExecutable(image, 1, "b1", executable) != 0 ||
        (withRun && database->AddRun("", "", 2, nullptr, nullptr, nullptr, 0, executable) != 0)) {
        throw std::runtime_error("cannot make the profile of " + image + ": " + database->GetLastError());
    }
    return database;
}

void RunSqlite3Script(const std::string& file, const std::string& script)
{
    using ProfileDbTesting::ShellQuoted;
    // With -bail the program stops at the first error, which the exit status checked below then
    // reports.
    const std::string command =
        "sqlite3 -batch -bail " + ShellQuoted(file) + " < " + ShellQuoted(script) + " > /dev/null";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("the sqlite3 program failed: " + command);
    }
}

void WriteText(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so a process started afterwards
    // reads the whole text.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<ProfileDbTesting::SourceFile> MakeProgram(int files, int functionsPerFile, int linesPerFunction,
                                                      int instructionsPerLine)
{
    const std::uint64_t lineBytes = 4 * static_cast<std::uint64_t>(instructionsPerLine);
    std::vector<ProfileDbTesting::SourceFile> program;
    // The address runs on across functions and files, so no two line records overlap.
    std::uint64_t address = 0x10000;
    for (int file = 0; file < files; ++file) {
        ProfileDbTesting::SourceFile& source = program.emplace_back();
        source.name = "file" + std::to_string(file) + ".c";
        source.directory = "/src";
        for (int function = 0; function < functionsPerFile; ++function) {
            ProfileDbTesting::Function& code = source.functions.emplace_back();
            code.name = "f" + std::to_string(file) + "_" + std::to_string(function);
            std::vector<std::uint64_t>& range = code.ranges.emplace_back();
            for (int line = 0; line < linesPerFunction; ++line, address += lineBytes) {
                // The last address is inclusive: four instructions make 16 bytes, so the first
                // record covers 0x10000 to 0x1000F and the next starts at 0x10010.
                code.lines.push_back({static_cast<std::uint64_t>(line) + 1, address, address + lineBytes - 1});
                for (std::uint64_t instruction = 0; instruction < lineBytes; instruction += 4) {
                    range.push_back(address + instruction);
                }
            }
        }
    }
    return program;
}

bool ByTurns(benchmark::State& state, const std::function<double()>& oursRound,
             const std::function<double()>& peerRound, std::vector<double>& ours, std::vector<double>& peers)
{
    try {
        for (auto _ : state) {
            for (int round = 0; round < kRounds; ++round) {
                if (round % 2 == 0) {
                    ours.push_back(oursRound());
                    peers.push_back(peerRound());
                } else {
                    peers.push_back(peerRound());
                    ours.push_back(oursRound());
                }
            }
        }
    } catch (const std::exception& error) {
        // The vectors may now differ in length, so callers must not pass them to MedianRatio.
        state.SkipWithError(error.what());
        return false;
    }
    return true;
}

double MedianRatio(const std::vector<double>& ours, const std::vector<double>& peers)
{
    std::vector<double> ratios;
    for (std::size_t round = 0; round < ours.size(); ++round) {
        // Pairing by round compares times taken close together: ours 1, 2, 4 and peers 3, 2, 8
        // give 3, 1, 2, so the median is 2, where the ratio of the medians would be 1.5.
        ratios.push_back(peers[round] / ours[round]);
    }
    return Median(ratios);
}

}  // namespace ProfileBench
