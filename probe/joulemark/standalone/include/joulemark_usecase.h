// The measurement context behind a joulemark handle: the set-up checks the
// options, the probe and the target, opens the probe and the CSV writer and
// makes and calibrates a manager; run and stop hand the measurement over
// between the caller's thread and the one that stops it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "data_stream_csv.h"
#include "emulator_comm.h"
#include "joulemark_manager.h"
#include "joulemarkstandalone.h"

namespace Joulemark {

class JoulemarkUsecase {
public:
    JoulemarkUsecase() = default;
    // Releases the manager, the probe access, the CSV writer (which prints its
    // summary) and the probe port, in that order; a run still in progress is
    // stopped first.
    ~JoulemarkUsecase();
    JoulemarkUsecase(const JoulemarkUsecase&) = delete;
    JoulemarkUsecase& operator=(const JoulemarkUsecase&) = delete;

    // The set-up, step by step; the first failing step tells itself on
    // standard output and ends it with its code. What was built stays for the
    // destructor.
    int32_t Init(const JoulemarkConfig& config);
    // Starts the manager and waits until a stop is requested: 0, or the
    // manager's code when it cannot start; -1 once the manager is gone.
    int32_t Run();
    // Requests the stop, waits for the run to leave, stops and cleans the
    // manager up and deletes it: the clean-up's code; -1 once it is gone.
    int32_t Stop();

    uint32_t Mode() const { return mode_; }
    const JoulemarkManagerParams& Params() const { return params_; }

private:
    int32_t CheckTargetSupport();
    int32_t ConnectToTarget();
    void WaitUntilRunIdle() const;

    std::atomic<uint8_t> stopRequested_{0};
    std::atomic<uint8_t> runIdle_{1};
    JoulemarkConfig config_;
    uint32_t mode_ = 0;
    void* probeHandle_ = nullptr;  // the scan-manager handle's
    std::unique_ptr<IEmulatorComm> comm_;
    std::unique_ptr<IJoulemarkManager> manager_;
    std::unique_ptr<DataStreamCSV> notifier_;
    JoulemarkManagerParams params_{};
    void* scanHandle_ = nullptr;
    char* boardData_ = nullptr;
    uint32_t boardIndex_ = 0;
    uint32_t dapFamily_ = 0;
    uint32_t bypassFamily_ = 0;
};

}  // namespace Joulemark
