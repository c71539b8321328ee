/*
 * Stands in for a transmitter by writing down each operation as a line of text and answering from
 * what the test has set. The operations all go through Record, which logs the call, throws if a
 * throw is scripted and otherwise returns the scripted result or XMTR_OK. Some getters then copy a
 * preset value to the caller, under a second lock of the same mutex. That mutex guards the log,
 * the scripts and the preset values, so calls may come from several threads. A script or value has
 * to be set before the call it is meant to affect.
 */
#include "transmitter_testing/recording_transmitter.h"

#include <utility>

#include "lumenToolsError.h"

namespace QxTesting {

using namespace Qx::Kel::Trace;

namespace {

// Integers, bools and unscoped enums all convert to this overload, so they are logged as plain
// numbers: true becomes "1" and an enum becomes its value.
std::string Text(long long value)
{
    return std::to_string(value);
}

// Strings are logged without quotes, as in "StreamEnable(0, ITM)".
std::string Text(const std::string& text)
{
    return text;
}

// "<channel>[, <argument>]...".
template <typename... Values>
std::string Arguments(int channel, const Values&... values)
{
    // The fold adds ", " and one value at a time, from left to right: channel 1 with 19 and 3
    // gives "1, 19, 3", and a channel alone gives just "1".
    std::string text = std::to_string(channel);
    ((text += ", " + Text(values)), ...);
    return text;
}

// Sets the out value when one is set and the caller gave a place for it.
template <typename Value, typename Out>
void SetOut(std::mutex& mutex, const std::optional<Value>& value, Out* out)
{
    // The mutex is not recursive, so the caller must not hold it here. Record has released it by
    // the time a getter calls this.
    const std::lock_guard<std::mutex> hold(mutex);
    // With no value set, the caller's variable keeps what it held, which lets a test see that
    // nothing was written.
    if (value && out != nullptr) {
        *out = *value;
    }
}

}  // namespace

// The key has to be the exact method name, because Record looks it up by that text. The result
// holds for every later call of the operation until another Script replaces it.
void RecordingTransmitter::Script(const std::string& operation, eResult result)
{
    const std::lock_guard<std::mutex> hold(mutex_);
    results_[operation] = result;
}

// A scripted throw wins over a scripted result for the same operation. The presence of the key
// decides, so an empty text throws too.
void RecordingTransmitter::Throw(const std::string& operation, const std::string& text)
{
    const std::lock_guard<std::mutex> hold(mutex_);
    throws_[operation] = text;
}

// The value is independent of the scripted result: GetTraceStatus hands it out even when it
// answers with a failure.
void RecordingTransmitter::SetTraceStatus(unsigned status)
{
    const std::lock_guard<std::mutex> hold(mutex_);
    traceStatus_ = status;
}

void RecordingTransmitter::SetXmtrCharacter(unsigned character)
{
    const std::lock_guard<std::mutex> hold(mutex_);
    xmtrCharacter_ = character;
}

void RecordingTransmitter::SetTraceType(_eTraceType type)
{
    const std::lock_guard<std::mutex> hold(mutex_);
    traceType_ = type;
}

// Replacing the periods can free the storage that an earlier GetFrameSyncArray pointed to, so a
// test must not use the old pointer afterwards. An empty list still counts as set and gives a
// count of 0.
void RecordingTransmitter::SetFrameSync(std::vector<int> periods)
{
    const std::lock_guard<std::mutex> hold(mutex_);
    frameSync_ = std::move(periods);
}

void RecordingTransmitter::SetClockSteps(int steps)
{
    const std::lock_guard<std::mutex> hold(mutex_);
    clockSteps_ = steps;
}

// Returns a copy made under the lock, so the caller can walk through it while other threads go on
// logging.
std::vector<std::string> RecordingTransmitter::Log() const
{
    const std::lock_guard<std::mutex> hold(mutex_);
    return log_;
}

// Empties the log alone; scripted results, throws and out values stay in force.
void RecordingTransmitter::ClearLog()
{
    const std::lock_guard<std::mutex> hold(mutex_);
    log_.clear();
}

eResult RecordingTransmitter::Record(const char* operation, const std::string& arguments)
{
    const std::lock_guard<std::mutex> hold(mutex_);
    // Logged before the throw is looked up, so a call that throws leaves its line as well.
    // "SetPinProtocol" with "0, 2" becomes "SetPinProtocol(0, 2)".
    log_.push_back(std::string(operation) + "(" + arguments + ")");
    const auto thrown = throws_.find(operation);
    if (thrown != throws_.end()) {
        // Leaving by exception releases the lock through the guard, so the transmitter can still
        // be used after the throw.
        throw Qx::Kel::Lumen::lumenToolsError(thrown->second, Qx::Kel::Lumen::lumenToolsError::Error);
    }
    const auto result = results_.find(operation);
    return result != results_.end() ? result->second : XMTR_OK;
}

// The adapter is neither used nor logged, so a test may pass null.
eResult RecordingTransmitter::Initialize(Qx::Kel::Lumen::TargetAdapter*)
{
    return Record("Initialize", "");
}

// Operations whose arguments are all inputs.
#define QX_RECORD_CHANNEL(Operation)                       \
    eResult RecordingTransmitter::Operation(int channel)   \
    {                                                      \
        return Record(#Operation, Arguments(channel));     \
    }
// #Operation turns the method name into the logged name, which keeps the log and the Script key
// equal to the name of the method.
QX_RECORD_CHANNEL(ReleaseChannel)
QX_RECORD_CHANNEL(ProgramChannel)
QX_RECORD_CHANNEL(EnablePort)
QX_RECORD_CHANNEL(FlushBuffer)
QX_RECORD_CHANNEL(ShutdownPort)
QX_RECORD_CHANNEL(RemoveExports)
QX_RECORD_CHANNEL(EnablePins)
#undef QX_RECORD_CHANNEL

#define QX_RECORD_ONE(Operation, Type)                                \
    eResult RecordingTransmitter::Operation(int channel, Type value)  \
    {                                                                 \
        return Record(#Operation, Arguments(channel, value));         \
    }
QX_RECORD_ONE(SetCalibrationMode, int)
QX_RECORD_ONE(SetFCKDivideFactor, int)
QX_RECORD_ONE(SetFCKDivideFactorEx, int)
QX_RECORD_ONE(SetSyncPeriod, unsigned)
QX_RECORD_ONE(EnableMemoryWriteTrace, int)
QX_RECORD_ONE(EnableMemoryReadTrace, int)
QX_RECORD_ONE(EnablePCTrace, int)
QX_RECORD_ONE(EnablePipelineTiming, int)
QX_RECORD_ONE(TraceEmulationTiming, int)
QX_RECORD_ONE(TraceHPI, int)
QX_RECORD_ONE(StallEnable, int)
QX_RECORD_ONE(AllowDBGStall, int)
QX_RECORD_ONE(AllowHPIStall, int)
QX_RECORD_ONE(SetPortWidth, int)
QX_RECORD_ONE(DtfOperation, _eDtfOperation)
QX_RECORD_ONE(SetFunctionMode, _eTraceMode)
QX_RECORD_ONE(ResetTraceStatus, unsigned)
QX_RECORD_ONE(EndTrace, bool)
QX_RECORD_ONE(SetETMCycleAccurateTracing, bool)
QX_RECORD_ONE(SetETMTraceCPRT, bool)
QX_RECORD_ONE(SuppressETMDataOnFIFOFull, bool)
QX_RECORD_ONE(SetClockingType, _eSTMClockingMode)
QX_RECORD_ONE(StreamEnable, const std::string&)
QX_RECORD_ONE(StreamDisable, const std::string&)
QX_RECORD_ONE(SetPinProtocol, int)
QX_RECORD_ONE(SetTimestampPrescale, unsigned)
#undef QX_RECORD_ONE

eResult RecordingTransmitter::AddExport(int channel, CExportBase*)
{
    // The export is neither stored nor logged; ownership is not taken here.
    return Record("AddExport", Arguments(channel));
}

eResult RecordingTransmitter::SetTestMode(int channel, _eTraceMode mode, int pattern)
{
    return Record("SetTestMode", Arguments(channel, mode, pattern));
}

eResult RecordingTransmitter::AllocatePin(int channel, ePinUsage usage, int bit, int pin, _eReceiverType receiver)
{
    return Record("AllocatePin", Arguments(channel, usage, bit, pin, receiver));
}

eResult RecordingTransmitter::ReleasePin(int channel, int pin, _eReceiverType receiver)
{
    return Record("ReleasePin", Arguments(channel, pin, receiver));
}

// Operations with out-parameters: the out values are set after the call is
// logged and answered without a throw.
eResult RecordingTransmitter::GetPortWidth(int channel, int*)
{
    // The width has no setter, so the caller's variable is left alone even when the result is
    // XMTR_OK.
    return Record("GetPortWidth", Arguments(channel));
}

eResult RecordingTransmitter::GetNumberOfFCKClockSteps(int channel, int* count)
{
    // Record has to return before SetOut locks the mutex again. If it throws, the out value is
    // skipped.
    const eResult result = Record("GetNumberOfFCKClockSteps", Arguments(channel));
    SetOut(mutex_, clockSteps_, count);
    return result;
}

eResult RecordingTransmitter::GetFCKDivideFactor(int channel, int step, float*)
{
    return Record("GetFCKDivideFactor", Arguments(channel, step));
}

eResult RecordingTransmitter::AllocatePinAny(int channel, ePinUsage usage, int value, int*, int*)
{
    return Record("AllocatePinAny", Arguments(channel, usage, value));
}

eResult RecordingTransmitter::GetDivideFactorArray(int channel, const float**, int*)
{
    return Record("GetDivideFactorArray", Arguments(channel));
}

eResult RecordingTransmitter::GetFrameSyncArray(int channel, const int** array, int* count)
{
    const eResult result = Record("GetFrameSyncArray", Arguments(channel));
    // Locked only after Record has let go of the mutex; taking it earlier would deadlock.
    const std::lock_guard<std::mutex> hold(mutex_);
    if (frameSync_) {
        // The array stays where it is until the next SetFrameSync.
        if (array != nullptr) *array = frameSync_->data();
        // Each out pointer is checked by itself, so a caller may ask for the count without the
        // array.
        if (count != nullptr) *count = static_cast<int>(frameSync_->size());
    }
    return result;
}

eResult RecordingTransmitter::GetTraceStatus(int channel, unsigned* status)
{
    const eResult result = Record("GetTraceStatus", Arguments(channel));
    SetOut(mutex_, traceStatus_, status);
    return result;
}

eResult RecordingTransmitter::GetXmtrCharacter(int channel, unsigned* character)
{
    const eResult result = Record("GetXmtrCharacter", Arguments(channel));
    SetOut(mutex_, xmtrCharacter_, character);
    return result;
}

eResult RecordingTransmitter::GetTracePinCnt(int channel, unsigned*)
{
    return Record("GetTracePinCnt", Arguments(channel));
}

eResult RecordingTransmitter::GetDRMMappingType(int channel, _eDRMMappingType*)
{
    return Record("GetDRMMappingType", Arguments(channel));
}

eResult RecordingTransmitter::GetTraceType(int channel, _eTraceType* type)
{
    const eResult result = Record("GetTraceType", Arguments(channel));
    SetOut(mutex_, traceType_, type);
    return result;
}

eResult RecordingTransmitter::GetEnableStreamsNameArray(int channel, std::vector<std::string>&)
{
    return Record("GetEnableStreamsNameArray", Arguments(channel));
}

}  // namespace QxTesting
