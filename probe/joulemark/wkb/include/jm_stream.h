// One measurement stream of the IDE-hosted library: the probe opened on the
// board configuration, a measurement manager set up and calibrated over it,
// started and stopped as the host asks, every message through the host's
// callback.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DataStreamHost.h"
#include "emulator_comm.h"
#include "joulemark_manager.h"

namespace Joulemark {

enum class StreamState : uint32_t {
    kReady = 0,       // set up and calibrated
    kStarted = 1,
    kStopped = 2,
    kCleanedUp = 3,   // the manager, the probe access and the port released
    kIncomplete = 4,  // under construction, or built without a manager after the two-pin report
};

class JMStream final : public KTFCallbacks::IDataStream {
public:
    // Opens the probe, makes the manager for the parameters (the power
    // settings filled in here) and calibrates it; alive is the factory's
    // flag, set to 1 once the stream is built and to 0 by Release. Throws
    // JMException with the text to report, after releasing what it made.
    // Without a manager, on a 2-pin cJTAG connection with digital state
    // asked for, it reports why and is built in state kIncomplete.
    JMStream(const std::string& boardConfigPath, uint8_t* alive, const JoulemarkManagerParams& params,
             KTFCallbacks::IMessageCallback* callback);
    // Releases the manager, the probe access and the port, without reports.
    ~JMStream() override;
    JMStream(const JMStream&) = delete;
    JMStream& operator=(const JMStream&) = delete;

    // Start from kReady or kStopped; a started stream stays as it is.
    void Start();
    void Stop();
    // Stops the measurement, cleans the manager up and releases it, the probe
    // access and the port: kCleanedUp.
    void Cleanup();
    // Cleans up, clears the factory's flag and deletes the stream.
    void Release() override;

    StreamState State() const { return state_; }

private:
    void Open();
    void ReleaseProbe();
    // Whether the missing manager is told by the two-pin report.
    bool ReportedTwoPinCJtag();
    void Report(const char* text) const;
    void ReportLastError() const;

    // The port and the probe it gives; the probe access reads probeHandle_.
    void* portHandle_ = nullptr;
    void* probeHandle_ = nullptr;
    // The board data the port was opened on, unloaded after the port closes.
    char* boardData_ = nullptr;
    uint32_t boardIndex_ = 0;
    std::unique_ptr<IEmulatorComm> probeAccess_;
    std::unique_ptr<IJoulemarkManager> manager_;
    JoulemarkManagerParams params_;
    KTFCallbacks::IMessageCallback* const callback_;
    uint8_t* const alive_;
    StreamState state_ = StreamState::kIncomplete;
    const std::string boardConfigPath_;
};

}  // namespace Joulemark
