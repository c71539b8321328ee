// A scripted export for transmitter tests: every call is appended to a shared
// log as "<name>:<operation>(<arguments>)", each operation answers the result,
// message and out value scripted for it (by default 0, no message, out values
// untouched), and the destructions are counted.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "xmtr_base.h"

namespace QxTesting {

struct ExportAnswer {
    eResult result = XMTR_OK;
    const char* message = nullptr;  // set into the message out-parameter when not null
    double value = 0.0;             // number answers and out values
    bool setsOut = false;           // whether a reference/pointer out value is written
};

class RecordingExport : public Qx::Kel::Trace::CExportBase {
public:
    // The log and the counter belong to the test and must outlive the export.
    RecordingExport(std::string name, std::vector<std::string>* log, int* destructions = nullptr);
    ~RecordingExport() override;

    // The answer of one operation, by its name.
    void Script(const std::string& operation, ExportAnswer answer);
    // The arrays GetDivideFactorArray and GetFrameSyncArray answer from now
    // on (by default their out values are left untouched).
    void ScriptDivideFactors(std::vector<float> factors) { divideFactors_ = std::move(factors); }
    void ScriptFrameSyncs(std::vector<int> periods) { frameSyncs_ = std::move(periods); }

    eResult ProgramChannel() override;
    eResult ShutdownPort() override;
    eResult ReleaseChannel() override;
    eResult EnablePort() override;
    eResult FlushBuffer(const char** message) override;
    eResult SetFunctionMode(Qx::Kel::Trace::_eTraceMode mode, const char** message) override;
    eResult SetTestMode(Qx::Kel::Trace::_eTraceMode mode, int pattern, const char** message) override;
    eResult SetCalibrationMode(int mode, const char** message) override;
    int GetNumberOfValidPortWidth(const char** message) override;
    int GetValidPortWidth(int index, const char** message) override;
    eResult SetPortWidth(int width, const char** message) override;
    eResult DtfOperation(Qx::Kel::Trace::_eDtfOperation operation, const char** message) override;
    int GetNumberOfFCKClockSteps(const char** message) override;
    double GetFCKDivideFactor(int step, const char** message) override;
    eResult SetFCKDivideFactor(int value, const char** message) override;
    eResult SetFCKDivideFactorEx(int value, const char** message) override;
    eResult SetSyncPeriod(unsigned period, const char** message) override;
    int GetPortWidth() override;
    eResult GetDivideFactorArray(const float** array, int* count, const char** message) override;
    eResult GetXmtrCharacter(unsigned& character) override;
    eResult GetFrameSyncArray(const int** array, int* count, const char** message) override;
    eResult EndTrace(bool flag) override;
    eResult GetTracePinCnt(unsigned& count) override;
    eResult AllocatePin(int value, int channel, Qx::Kel::Trace::ePinUsage usage, int bit, int pin,
                        Qx::Kel::Trace::_eReceiverType receiver) override;
    eResult AllocatePinAny(Qx::Kel::Trace::ePinUsage usage, int value, int* bit, int* pin) override;
    eResult ReleasePin(int pin, Qx::Kel::Trace::_eReceiverType receiver) override;
    eResult GetTraceType(Qx::Kel::Trace::_eTraceType& type) override;
    eResult EnableMemoryWriteTrace(int on) override;
    eResult EnableMemoryReadTrace(int on) override;
    eResult EnablePCTrace(int on) override;
    eResult EnablePipelineTiming(int on) override;
    eResult TraceEmulationTiming(int on) override;
    eResult TraceHPI(int on) override;
    eResult StallEnable(int on) override;
    eResult AllowDBGStall(int on) override;
    eResult AllowHPIStall(int on) override;
    eResult GetTraceStatus(unsigned& status) override;
    eResult ResetTraceStatus(unsigned mask) override;
    eResult GetDRMMappingType(Qx::Kel::Trace::_eDRMMappingType& type) override;
    eResult SetETMTraceCPRT(bool on) override;
    eResult SetETMCycleAccurateTracing(bool on) override;
    eResult SuppressETMDataOnFIFOFull(bool on) override;
    eResult SetClockingType(Qx::Kel::Trace::_eSTMClockingMode mode) override;
    eResult GetEnableStreamsNameArray(std::vector<std::string>& names) override;
    eResult StreamEnable(const std::string& stream) override;
    eResult StreamDisable(const std::string& stream) override;
    eResult SetTimestampPrescale(unsigned prescale, const char** message) override;
    eResult EnablePins(int on) override;

private:
    // Logs the call and returns its scripted answer.
    const ExportAnswer& Record(const char* operation, const std::string& arguments = "");
    eResult Answer(const char* operation, const char** message, const std::string& arguments = "");

    std::string name_;
    std::vector<std::string>* log_;
    int* destructions_;
    std::map<std::string, ExportAnswer> answers_;
    std::optional<std::vector<float>> divideFactors_;
    std::optional<std::vector<int>> frameSyncs_;
};

}  // namespace QxTesting
