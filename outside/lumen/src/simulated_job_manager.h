// The stand-in's state: what the simulated job manager knows and keeps, and
// what the test controls (LumenTesting.h) set and read. One per process,
// under its lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LumenTesting.h"
#include "lumen_job_manager.h"
#include "lumen_tools.h"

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

// The code comparator a hardware breakpoint job holds on its target.
struct Comparator {
    Qx::Kel::Lumen::TgtTarget* target = nullptr;
    std::uint32_t index = 0;
};

// A job event queued for one client of the manager.
struct JobEvent {
    Qx::Kel::Lumen::LMClientBaseIF* client = nullptr;
    std::int32_t id = 0;
    int kind = 0;
};

struct State {
    std::mutex lock;
    // Signalled when a job event's delivery ends or one is queued.
    std::condition_variable jobEventsChanged;
    std::map<std::string, std::uint32_t> cpus;
    // In the order they registered.
    std::map<std::uint32_t, std::vector<Qx::Kel::Lumen::LMClientBaseIF*>> clients;
    std::vector<LumenTesting::SubmittedJob> jobs;
    std::int32_t nextJob = 1;
    // The targets AddTarget was given, by id from 1, and the comparators of
    // the hardware breakpoint jobs.
    std::map<std::int32_t, Qx::Kel::Lumen::TgtTarget*> targets;
    std::int32_t nextTarget = 1;
    std::map<std::int32_t, Comparator> comparators;
    std::map<std::uint32_t, CpuAnswers> cpuAnswers;
    std::map<std::int32_t, JobAnswers> jobAnswers;
    std::map<std::string, Failure> failures;
    std::string callLog;
    // What LumenTest_CallLog hands out.
    std::string callLogCopy;
    int exportCalls = 0;
    bool nullJobManager = false;
    // The cleanup registry's callbacks, in the order they registered.
    std::vector<Qx::Kel::Lumen::CleanupCallbackIF*> cleanupCallbacks;
    // The manager's clients per id, in the order they were added.
    std::map<std::int32_t, std::vector<Qx::Kel::Lumen::LMClientBaseIF*>> managerClients;
    // The job events not yet delivered, in the order queued, and the client
    // a delivery is calling (null between deliveries).
    std::deque<JobEvent> jobEvents;
    Qx::Kel::Lumen::LMClientBaseIF* delivering = nullptr;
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

// The process's one manager (lumen_manager.cpp).
Qx::Kel::Lumen::lumenToolsMgrIF& TheManager();

// Fails as scripted: throws for the failures that throw, and answers true
// when the caller is to give its negative answer.
bool Fail(const Failure& failure);

// The failure scripted for an export of that name; no call is logged.
Failure ExportFailure(const char* exportName);

}  // namespace LumenStandIn
