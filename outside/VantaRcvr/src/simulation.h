// The state the stand-in's receivers and drivers share with the test
// controls: what status and samples to serve, which transmitter calls to make,
// the faults, the call log and the objects kept after their end.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {
class CXmtrBase;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace VantaRcvrSimulation {

struct Status {
    int32_t code;
    std::string text;
    uint32_t flags;  // bit n: flag n of the channel status record
};

struct TransmitterCall {
    std::string operation;
    std::vector<int> arguments;
};
using CallScript = std::vector<TransmitterCall>;

// Null for a text that does not read (an unknown operation, a wrong number of
// arguments, a bad number).
std::optional<CallScript> ParseCallScript(const char* text);

// An object whose life the receiver plug-in's rules end; kept until the
// simulation is reset, so that a late call is caught instead of reaching
// freed memory.
class Retirable {
public:
    virtual ~Retirable() = default;
    void Retire() { retired_ = true; }
    bool Retired() const { return retired_; }

private:
    std::atomic<bool> retired_{false};
};

class Simulation {
public:
    static Simulation& Instance();

    // Logs the call; throws when the object has retired or a fault is set for
    // the operation (answers true for a null-result fault).
    bool Enter(const Retirable* object, const char* operation, const std::string& details);
    void Log(const std::string& line);
    std::string LogText() const;

    // The scripted status, or nothing when the driver's own state decides.
    std::optional<Status> NextStatus();
    void SetStatus(Status status, bool replace);

    std::vector<uint64_t> Samples() const;
    void SetSamples(std::vector<uint64_t> samples);

    // The scripts; nothing means the default.
    std::optional<CallScript> StartCalls() const;
    std::optional<CallScript> StopCalls() const;
    void SetStartCalls(std::optional<CallScript> script);
    void SetStopCalls(std::optional<CallScript> script);

    // Runs the script on the transmitter, on this thread or the stand-in's
    // own, logging each call and its result.
    void RunCalls(Qx::Kel::Trace::CXmtrBase* transmitter, int channel, CallScript script);
    void SetOwnThread(bool ownThread);
    void WaitIdle();

    void SetFault(const std::string& operation, int kind);
    uint32_t LateCalls() const;

    // Keeps a retired object until the reset.
    void Keep(std::unique_ptr<Retirable> object);

    void Reset();

private:
    Simulation() = default;
    static void MakeCalls(Qx::Kel::Trace::CXmtrBase* transmitter, int channel, const CallScript& script,
                          const char* thread);

    mutable std::mutex mutex_;
    std::deque<Status> statuses_;
    std::vector<uint64_t> samples_;
    std::optional<CallScript> startCalls_;
    std::optional<CallScript> stopCalls_;
    bool ownThread_ = false;
    std::map<std::string, int> faults_;
    std::vector<std::string> log_;
    uint32_t lateCalls_ = 0;
    std::vector<std::unique_ptr<Retirable>> kept_;
    std::mutex workerMutex_;
    std::thread worker_;
};

}  // namespace VantaRcvrSimulation
