// What the profile database's benchmarks share: timing both sides of a case
// by turns, medians, new profile files and the sqlite3 program run on a
// script.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web_db_testing/profile_load.h"

class ProfileDB;

namespace ProfileBench {

constexpr int kRounds = 5;

double Median(std::vector<double> values);

// The seconds the work takes.
double SecondsOf(const std::function<void()>& work);

// The profile file beside the image.
std::string ProfileFile(const std::string& image);

// A new profile file of the image with one executable (id 1); with a run,
// that run (id 1) has no counts yet.
std::unique_ptr<ProfileDB> NewProfile(const std::string& image, bool withRun);

// The sqlite3 program on the file with the script as its input, its output
// thrown away; throws when it fails.
void RunSqlite3Script(const std::string& file, const std::string& script);

void WriteText(const std::string& path, const std::string& text);

// A program of files of functions ("file<f>.c" in "/src", "f<f>_<n>"), each
// function of line records of instructionsPerLine 4-byte instructions from
// 0x10000 on and one range of all its instructions.
std::vector<ProfileDbTesting::SourceFile> MakeProgram(int files, int functionsPerFile, int linesPerFunction,
                                                      int instructionsPerLine);

// The times of both sides, each round one of each by turns, the order
// turning every round: kRounds rounds per iteration of the state. False
// after a side threw, with the state skipped with its reason.
bool ByTurns(benchmark::State& state, const std::function<double()>& oursRound,
             const std::function<double()>& peerRound, std::vector<double>& ours, std::vector<double>& peers);

// The median of the rounds' ratios of the peer's time to ours: above 1 is
// faster than the peer.
double MedianRatio(const std::vector<double>& ours, const std::vector<double>& peers);

}  // namespace ProfileBench
