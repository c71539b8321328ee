// The stand-in's state: what the simulated job manager knows and keeps, and
// what the test controls (LumenTesting.h) set and read. One per process,
// under its lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LumenTesting.h"
#include "lumen_job_manager.h"

namespace LumenStandIn {

struct CpuAnswers {
    bool hasPreciseBP = false;
    std::int32_t triggeredJob = -1;
    bool modifiableWhileRunning = false;
    void* object = nullptr;
    std::uint32_t objectValue = 0;
};

struct JobAnswers {
    std::uint64_t count = 0;
    bool overflow = false;
    bool precise = false;
};

struct Failure {
    int kind = LumenTesting::kNoFailure;
    std::string text;
};

struct State {
    std::mutex lock;
    std::map<std::string, std::uint32_t> cpus;
    // In the order they registered.
    std::map<std::uint32_t, std::vector<Qx::Kel::Lumen::LMClientBaseIF*>> clients;
    std::vector<LumenTesting::SubmittedJob> jobs;
    std::int32_t nextJob = 1;
    std::map<std::uint32_t, CpuAnswers> cpuAnswers;
    std::map<std::int32_t, JobAnswers> jobAnswers;
    std::map<std::string, Failure> failures;
    std::string callLog;
    // What LumenTest_CallLog hands out.
    std::string callLogCopy;
    int exportCalls = 0;
    bool nullJobManager = false;
};

// Never destroyed, so that a client unregistering at exit still finds it.
State& TheState();

// Runs the step on the state under its lock; its result.
template <typename Step>
auto Locked(Step step)
{
    State& state = TheState();
    const std::lock_guard<std::mutex> guard(state.lock);
    return step(state);
}

// The process's one job manager.
Qx::Kel::Lumen::JobMgrIF& TheJobManager();

}  // namespace LumenStandIn
