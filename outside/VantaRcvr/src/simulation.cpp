/*
 * Keeps one process-wide record of scripted behaviour and logs what happens against it.
 * ParseCallScript turns text into a list of transmitter calls; RunCalls plays such a list through
 * MakeCalls and Call, on the calling thread or on a worker, and the outcomes become log lines.
 * Receivers and drivers pass through Enter, which logs them, turns away retired objects and raises
 * injected faults. One mutex guards the scripted state and the log, a second guards the worker
 * thread. The first must not be held while a script runs, because logging takes it.
 */
#include "simulation.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "VantaRcvrTesting.h"
#include "lumenToolsError.h"
#include "xmtr_base.h"

namespace VantaRcvrSimulation {

namespace {

using Qx::Kel::Trace::CXmtrBase;

// Operations a script may name, with their argument count.
const struct {
    const char* operation;
    // Counts only what the script writes. The channel is left out because Call supplies it, so
    // "SetPortWidth 4" has one argument although the transmitter gets two.
    std::size_t arguments;
} kOperations[] = {
    {"ProgramChannel", 0},     {"EnablePort", 0},          {"ShutdownPort", 0},
    {"FlushBuffer", 0},        {"EnablePins", 0},          {"SetPortWidth", 1},
    {"AllocatePin", 3},        {"SetTestMode", 2},         {"SetFunctionMode", 1},
    {"SetFCKDivideFactor", 1}, {"SetFCKDivideFactorEx", 1}, {"GetNumberOfFCKClockSteps", 0},
    {"GetTraceStatus", 0},     {"GetTraceType", 0},        {"Calibrate", 0},
};

std::string Join(const std::vector<int>& numbers)
{
    std::string text;
    for (int number : numbers) {
        text += (text.empty() ? "" : ", ") + std::to_string(number);
    }
    return text;
}

using Qx::Kel::Trace::_eTraceMode;

std::string Result(int result)
{
    return std::to_string(result);
}

// Puts the channel in front of the script's arguments, so AllocatePin with 1, 0, 5 on channel 2
// reads "xmtr AllocatePin(2, 1, 0, 5) = 0 on caller thread" when the call answers 0. It takes the
// simulation's mutex through Log, so no caller may hold that mutex.
void LogCall(int channel, const std::string& operation, const std::vector<int>& arguments, const std::string& result,
             const char* thread)
{
    std::vector<int> all = {channel};
    all.insert(all.end(), arguments.begin(), arguments.end());
    Simulation::Instance().Log("xmtr " + operation + "(" + Join(all) + ") = " + result + " on " + thread + " thread");
}

// Makes one call and answers its result as text.
std::string Call(CXmtrBase& transmitter, int channel, const TransmitterCall& call, const char* thread)
{
    // The indexing into the arguments below has no check of its own. It relies on the counts in
    // kOperations, which ParseCallScript enforces; scripts built directly in code must keep to the
    // same counts.
    const std::string& op = call.operation;
    const std::vector<int>& a = call.arguments;
    if (op == "ProgramChannel") return Result(transmitter.ProgramChannel(channel));
    if (op == "EnablePort") return Result(transmitter.EnablePort(channel));
    if (op == "ShutdownPort") return Result(transmitter.ShutdownPort(channel));
    if (op == "FlushBuffer") return Result(transmitter.FlushBuffer(channel));
    if (op == "EnablePins") return Result(transmitter.EnablePins(channel));
    if (op == "SetPortWidth") return Result(transmitter.SetPortWidth(channel, a[0]));
    // The receiver type is fixed here and is not a script argument, so it does not show in the log
    // either.
    if (op == "AllocatePin") {
        return Result(transmitter.AllocatePin(channel, Qx::Kel::Trace::ePinUsage(a[0]), a[1], a[2],
                                              Qx::Kel::Trace::RECEIVER_TYPE_HIGH_SPEED));
    }
    if (op == "SetTestMode") return Result(transmitter.SetTestMode(channel, _eTraceMode(a[0]), a[1]));
    if (op == "SetFunctionMode") return Result(transmitter.SetFunctionMode(channel, _eTraceMode(a[0])));
    if (op == "SetFCKDivideFactor") return Result(transmitter.SetFCKDivideFactor(channel, a[0]));
    if (op == "SetFCKDivideFactorEx") return Result(transmitter.SetFCKDivideFactorEx(channel, a[0]));
    if (op == "GetNumberOfFCKClockSteps") {
        // Starts at -1 so that the log shows when the transmitter left the count unwritten.
        int count = -1;
        const int result = transmitter.GetNumberOfFCKClockSteps(channel, &count);
        return Result(result) + " count " + std::to_string(count);
    }
    if (op == "GetTraceStatus") {
        unsigned status = 0;
        const int result = transmitter.GetTraceStatus(channel, &status);
        return Result(result) + " status " + std::to_string(status);
    }
    if (op == "GetTraceType") {
        Qx::Kel::Trace::_eTraceType type = Qx::Kel::Trace::TRACE_TYPE_UNKNOWN;
        const int result = transmitter.GetTraceType(channel, &type);
        return Result(result) + " type " + std::to_string(type);
    }
    // Calibrate: every clock step with a test pattern, then back to tracing.
    int steps = 0;
    LogCall(channel, "GetNumberOfFCKClockSteps", {},
            Result(transmitter.GetNumberOfFCKClockSteps(channel, &steps)) + " count " + std::to_string(steps), thread);
    // The limit of 64 bounds the loop whatever count the transmitter reports: a count of 3 tries
    // steps 0, 1 and 2, a count of 1000 stops after step 63. A zero or negative count tries none.
    for (int step = 0; step < steps && step < 64; ++step) {
        LogCall(channel, "SetFCKDivideFactorEx", {step}, Result(transmitter.SetFCKDivideFactorEx(channel, step)),
                thread);
        LogCall(channel, "SetTestMode", {Qx::Kel::Trace::TRACE_MODE_TEST_PATTERN, 0},
                Result(transmitter.SetTestMode(channel, Qx::Kel::Trace::TRACE_MODE_TEST_PATTERN, 0)), thread);
    }
    // This last call gets no log line of its own. Its result becomes the result on the Calibrate
    // line, which MakeCalls writes after the lines for the single steps.
    return Result(transmitter.SetFunctionMode(channel, _eTraceMode(1)));
}

}  // namespace

// Reads one call per line or per semicolon, so "SetPortWidth 4; EnablePort" gives two calls. A
// null or blank text gives an empty script, which is a valid result and differs from the null
// answer for a bad one. One bad entry rejects the whole text, so a script is never half accepted.
std::optional<CallScript> ParseCallScript(const char* text)
{
    CallScript script;
    std::string all = text != nullptr ? text : "";
    for (char& character : all) {
        if (character == ';') {
            character = '\n';
        }
    }
    std::istringstream lines(all);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        TransmitterCall call;
        if (!(words >> call.operation)) {
            continue;
        }
        std::string word;
        while (words >> word) {
            char* end = nullptr;
            // Base 0 lets the prefix choose the base: "16", "0x10" and "020" all give 16. The end
            // pointer then rejects words with no digits and words with a tail, such as "4x".
            const long number = std::strtol(word.c_str(), &end, 0);
            if (end == word.c_str() || *end != '\0') {
                return std::nullopt;
            }
            call.arguments.push_back(static_cast<int>(number));
        }
        bool known = false;
        for (const auto& row : kOperations) {
            // Name and count must match in the same row, so "SetPortWidth" without a number is
            // refused just like an unknown name.
            known = known || (call.operation == row.operation && call.arguments.size() == row.arguments);
        }
        if (!known) {
            return std::nullopt;
        }
        script.push_back(std::move(call));
    }
    return script;
}

Simulation& Simulation::Instance()
{
    // Never destroyed: drivers may still be asked at exit.
    static Simulation* const simulation = new Simulation();
    return *simulation;
}

// The retirement check, the log line and the fault lookup happen under one lock. A late call is
// counted and logged as "late", then thrown out before any fault is considered. A call that meets
// a fault is still logged normally first. The object may be null for calls that belong to none,
// such as CreateRcvr.
bool Simulation::Enter(const Retirable* object, const char* operation, const std::string& details)
{
    int fault = kVantaRcvrFaultNone;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (object != nullptr && object->Retired()) {
            ++lateCalls_;
            log_.push_back(std::string("late ") + operation);
            throw Qx::Kel::Lumen::lumenToolsError(std::string("VantaRcvr: ") + operation + " called after DestroyRcvr",
                                                  Qx::Kel::Lumen::lumenToolsError::Internal);
        }
        log_.push_back(details.empty() ? std::string(operation) : std::string(operation) + " " + details);
        const auto found = faults_.find(operation);
        fault = found != faults_.end() ? found->second : kVantaRcvrFaultNone;
    }
    switch (fault) {
    case kVantaRcvrFaultToolsError:
        throw Qx::Kel::Lumen::lumenToolsError(std::string("VantaRcvr: injected fault in ") + operation,
                                              Qx::Kel::Lumen::lumenToolsError::Error);
    case kVantaRcvrFaultOtherException:
        throw std::runtime_error(std::string("VantaRcvr: injected exception in ") + operation);
    default:
        // Only the null-result fault gives true, and it takes effect only where the caller looks
        // at the answer.
        return fault == kVantaRcvrFaultNullResult;
    }
}

void Simulation::Log(const std::string& line)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(line);
}

std::string Simulation::LogText() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    for (const std::string& line : log_) {
        text += line + "\n";
    }
    return text;
}

// Hands out queued statuses in order but keeps the last one: after queueing A and B, the answers
// are A, B, B and so on. An empty queue gives nothing.
std::optional<Status> Simulation::NextStatus()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (statuses_.empty()) {
        return std::nullopt;
    }
    Status status = statuses_.front();
    if (statuses_.size() > 1) {
        statuses_.pop_front();
    }
    return status;
}

void Simulation::SetStatus(Status status, bool replace)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (replace) {
        statuses_.clear();
    }
    statuses_.push_back(std::move(status));
}

std::vector<uint64_t> Simulation::Samples() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return samples_;
}

void Simulation::SetSamples(std::vector<uint64_t> samples)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    samples_ = std::move(samples);
}

std::optional<CallScript> Simulation::StartCalls() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return startCalls_;
}

std::optional<CallScript> Simulation::StopCalls() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return stopCalls_;
}

void Simulation::SetStartCalls(std::optional<CallScript> script)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    startCalls_ = std::move(script);
}

void Simulation::SetStopCalls(std::optional<CallScript> script)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    stopCalls_ = std::move(script);
}

void Simulation::MakeCalls(CXmtrBase* transmitter, int channel, const CallScript& script, const char* thread)
{
    // An exception ends only its own call; it is logged as the result and the script goes on.
    // Nothing may escape this loop, because on the worker thread an uncaught exception would
    // terminate the process.
    for (const TransmitterCall& call : script) {
        std::string result;
        try {
            result = transmitter != nullptr ? Call(*transmitter, channel, call, thread) : "no transmitter";
        } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
            result = std::string("threw ") + error.GetErrorText();
        } catch (const std::exception& error) {
            result = std::string("threw ") + error.what();
        } catch (...) {
            result = "threw";
        }
        LogCall(channel, call.operation, call.arguments, result, thread);
    }
}

void Simulation::RunCalls(CXmtrBase* transmitter, int channel, CallScript script)
{
    bool ownThread;
    {
        // The flag is copied and the lock released before any call is made, since logging locks
        // the same mutex and would deadlock.
        const std::lock_guard<std::mutex> lock(mutex_);
        ownThread = ownThread_;
    }
    if (!ownThread) {
        MakeCalls(transmitter, channel, script, "caller");
        return;
    }
    const std::lock_guard<std::mutex> lock(workerMutex_);
    // Assigning to a thread that is still joinable terminates the process, so the previous script
    // is joined first. This also keeps scripts in order, one at a time.
    if (worker_.joinable()) {
        worker_.join();
    }
    // The script moves into the thread, but the transmitter is only a pointer, so it must stay
    // alive until WaitIdle returns.
    worker_ = std::thread([transmitter, channel, script = std::move(script)] {
        MakeCalls(transmitter, channel, script, "own");
    });
}

void Simulation::SetOwnThread(bool ownThread)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    ownThread_ = ownThread;
}

void Simulation::WaitIdle()
{
    // Uses the worker's own mutex: the worker needs the other one to log, and joining while
    // holding that would never end.
    const std::lock_guard<std::mutex> lock(workerMutex_);
    if (worker_.joinable()) {
        worker_.join();
    }
}

void Simulation::SetFault(const std::string& operation, int kind)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (kind == kVantaRcvrFaultNone) {
        faults_.erase(operation);
    } else {
        faults_[operation] = kind;
    }
}

uint32_t Simulation::LateCalls() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return lateCalls_;
}

void Simulation::Keep(std::unique_ptr<Retirable> object)
{
    // Retired before it is stored, so no object in the kept list still accepts calls.
    object->Retire();
    const std::lock_guard<std::mutex> lock(mutex_);
    kept_.push_back(std::move(object));
}

void Simulation::Reset()
{
    // Must come first, or a running script could write into the log after it was cleared.
    WaitIdle();
    // Declared outside the lock, so the kept objects are destroyed when the function returns,
    // after the mutex is released. Pointers to them are dangling from then on.
    std::vector<std::unique_ptr<Retirable>> kept;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        statuses_.clear();
        samples_.clear();
        startCalls_.reset();
        stopCalls_.reset();
        ownThread_ = false;
        faults_.clear();
        log_.clear();
        lateCalls_ = 0;
        kept.swap(kept_);
    }
}

}  // namespace VantaRcvrSimulation
