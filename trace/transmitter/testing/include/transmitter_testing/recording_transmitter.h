// A scripted transmitter for receiver tests. Every call is appended to a log
// as "<Operation>(<channel>[, <arguments>])", its input arguments in order as
// numbers (a stream operation's name as its text), out-parameters and object
// pointers left out: "SetFCKDivideFactorEx(0, 23)", "StreamEnable(0, ITM)";
// Initialize, which has no channel, as "Initialize()". Each operation then
// answers the result scripted for it (by default XMTR_OK), or throws the
// Qx::Kel::Lumen::lumenToolsError scripted for it. The out values of
// GetTraceStatus, GetXmtrCharacter, GetTraceType, GetFrameSyncArray and
// GetNumberOfFCKClockSteps are the ones set (by default left untouched);
// every other out-parameter is left untouched. The log and the script may be
// used from any thread.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "xmtr_base.h"

namespace QxTesting {

class RecordingTransmitter : public Qx::Kel::Trace::CXmtrBase {
public:
    // The result of one operation, by its name, from now on.
    void Script(const std::string& operation, eResult result);
    // The operation throws a lumenToolsError (Error) with the text from now
    // on, after logging its call.
    void Throw(const std::string& operation, const std::string& text);

    // The out values.
    void SetTraceStatus(unsigned status);
    void SetXmtrCharacter(unsigned character);
    void SetTraceType(Qx::Kel::Trace::_eTraceType type);
    void SetFrameSync(std::vector<int> periods);
    void SetClockSteps(int steps);

    // The calls so far, in the order they came.
    std::vector<std::string> Log() const;
    void ClearLog();

    eResult Initialize(Qx::Kel::Lumen::TargetAdapter* target) override;
    eResult ReleaseChannel(int channel) override;
    eResult ProgramChannel(int channel) override;
    eResult EnablePort(int channel) override;
    eResult FlushBuffer(int channel) override;
    eResult ShutdownPort(int channel) override;
    eResult AddExport(int channel, Qx::Kel::Trace::CExportBase* exportObject) override;
    eResult RemoveExports(int channel) override;
    eResult SetCalibrationMode(int channel, int mode) override;
    eResult SetTestMode(int channel, Qx::Kel::Trace::_eTraceMode mode, int pattern) override;
    eResult SetFCKDivideFactor(int channel, int value) override;
    eResult SetFCKDivideFactorEx(int channel, int value) override;
    eResult SetSyncPeriod(int channel, unsigned period) override;
    eResult GetPortWidth(int channel, int* width) override;
    eResult GetNumberOfFCKClockSteps(int channel, int* count) override;
    eResult GetFCKDivideFactor(int channel, int step, float* factor) override;
    eResult AllocatePin(int channel, Qx::Kel::Trace::ePinUsage usage, int bit, int pin,
                        Qx::Kel::Trace::_eReceiverType receiver) override;
    eResult AllocatePinAny(int channel, Qx::Kel::Trace::ePinUsage usage, int value, int* bit, int* pin) override;
    eResult EnableMemoryWriteTrace(int channel, int on) override;
    eResult EnableMemoryReadTrace(int channel, int on) override;
    eResult EnablePCTrace(int channel, int on) override;
    eResult EnablePipelineTiming(int channel, int on) override;
    eResult TraceEmulationTiming(int channel, int on) override;
    eResult TraceHPI(int channel, int on) override;
    eResult StallEnable(int channel, int on) override;
    eResult AllowDBGStall(int channel, int on) override;
    eResult AllowHPIStall(int channel, int on) override;
    eResult ReleasePin(int channel, int pin, Qx::Kel::Trace::_eReceiverType receiver) override;
    eResult SetPortWidth(int channel, int width) override;
    eResult DtfOperation(int channel, Qx::Kel::Trace::_eDtfOperation operation) override;
    eResult SetFunctionMode(int channel, Qx::Kel::Trace::_eTraceMode mode) override;
    eResult GetDivideFactorArray(int channel, const float** array, int* count) override;
    eResult GetFrameSyncArray(int channel, const int** array, int* count) override;
    eResult GetTraceStatus(int channel, unsigned* status) override;
    eResult ResetTraceStatus(int channel, unsigned mask) override;
    eResult GetXmtrCharacter(int channel, unsigned* character) override;
    eResult EndTrace(int channel, bool flag) override;
    eResult GetTracePinCnt(int channel, unsigned* count) override;
    eResult GetDRMMappingType(int channel, Qx::Kel::Trace::_eDRMMappingType* type) override;
    eResult SetETMCycleAccurateTracing(int channel, bool on) override;
    eResult SetETMTraceCPRT(int channel, bool on) override;
    eResult SuppressETMDataOnFIFOFull(int channel, bool on) override;
    eResult GetTraceType(int channel, Qx::Kel::Trace::_eTraceType* type) override;
    eResult SetClockingType(int channel, Qx::Kel::Trace::_eSTMClockingMode mode) override;
    eResult GetEnableStreamsNameArray(int channel, std::vector<std::string>& names) override;
    eResult StreamEnable(int channel, const std::string& stream) override;
    eResult StreamDisable(int channel, const std::string& stream) override;
    eResult SetPinProtocol(int channel, int protocol) override;
    eResult SetTimestampPrescale(int channel, unsigned prescale) override;
    eResult EnablePins(int channel) override;

private:
    // Logs the call, then throws or answers as scripted.
    eResult Record(const char* operation, const std::string& arguments);

    mutable std::mutex mutex_;
    std::vector<std::string> log_;
    std::map<std::string, eResult> results_;
    std::map<std::string, std::string> throws_;
    std::optional<unsigned> traceStatus_;
    std::optional<unsigned> xmtrCharacter_;
    std::optional<Qx::Kel::Trace::_eTraceType> traceType_;
    std::optional<std::vector<int>> frameSync_;
    std::optional<int> clockSteps_;
};

}  // namespace QxTesting
