// The dispatcher transmitter: forwards each CXmtrBase operation to the
// exports registered on the operation's channel, in registration order. It
// owns its exports; an export registered on several channels is destroyed
// once, when its last entry leaves the list.
#pragma once

#include <vector>

#include "xmtr_base.h"

namespace Qx {
namespace Kel {
namespace Trace {

class XmtrDummy : public CXmtrBase {
public:
    XmtrDummy() = default;
    XmtrDummy(const XmtrDummy&) = delete;
    XmtrDummy& operator=(const XmtrDummy&) = delete;
    ~XmtrDummy() override;

    eResult Initialize(Qx::Kel::Lumen::TargetAdapter* target) override;
    eResult ReleaseChannel(int channel) override;
    eResult ProgramChannel(int channel) override;
    eResult EnablePort(int channel) override;
    eResult FlushBuffer(int channel) override;
    eResult ShutdownPort(int channel) override;
    // A null export is not registered and gives XMTR_FAILED_SILENT.
    eResult AddExport(int channel, CExportBase* exportObject) override;
    eResult RemoveExports(int channel) override;
    eResult SetCalibrationMode(int channel, int mode) override;
    eResult SetTestMode(int channel, _eTraceMode mode, int pattern) override;
    eResult SetFCKDivideFactor(int channel, int value) override;
    eResult SetFCKDivideFactorEx(int channel, int value) override;
    eResult SetSyncPeriod(int channel, unsigned period) override;
    eResult GetPortWidth(int channel, int* width) override;
    eResult GetNumberOfFCKClockSteps(int channel, int* count) override;
    eResult GetFCKDivideFactor(int channel, int step, float* factor) override;
    eResult AllocatePin(int channel, ePinUsage usage, int bit, int pin, _eReceiverType receiver) override;
    eResult AllocatePinAny(int channel, ePinUsage usage, int value, int* bit, int* pin) override;
    eResult EnableMemoryWriteTrace(int channel, int on) override;
    eResult EnableMemoryReadTrace(int channel, int on) override;
    eResult EnablePCTrace(int channel, int on) override;
    eResult EnablePipelineTiming(int channel, int on) override;
    eResult TraceEmulationTiming(int channel, int on) override;
    eResult TraceHPI(int channel, int on) override;
    eResult StallEnable(int channel, int on) override;
    eResult AllowDBGStall(int channel, int on) override;
    eResult AllowHPIStall(int channel, int on) override;
    eResult ReleasePin(int channel, int pin, _eReceiverType receiver) override;
    eResult SetPortWidth(int channel, int width) override;
    eResult DtfOperation(int channel, _eDtfOperation operation) override;
    eResult SetFunctionMode(int channel, _eTraceMode mode) override;
    eResult GetDivideFactorArray(int channel, const float** array, int* count) override;
    eResult GetFrameSyncArray(int channel, const int** array, int* count) override;
    eResult GetTraceStatus(int channel, unsigned* status) override;
    eResult ResetTraceStatus(int channel, unsigned mask) override;
    eResult GetXmtrCharacter(int channel, unsigned* character) override;
    eResult EndTrace(int channel, bool flag) override;
    eResult GetTracePinCnt(int channel, unsigned* count) override;
    eResult GetDRMMappingType(int channel, _eDRMMappingType* type) override;
    eResult SetETMCycleAccurateTracing(int channel, bool on) override;
    eResult SetETMTraceCPRT(int channel, bool on) override;
    eResult SuppressETMDataOnFIFOFull(int channel, bool on) override;
    eResult GetTraceType(int channel, _eTraceType* type) override;
    // The export's 0 or 2 is the result.
    eResult SetClockingType(int channel, _eSTMClockingMode mode) override;
    eResult GetEnableStreamsNameArray(int channel, std::vector<std::string>& names) override;
    eResult StreamEnable(int channel, const std::string& stream) override;
    eResult StreamDisable(int channel, const std::string& stream) override;
    eResult SetPinProtocol(int channel, int protocol) override;
    eResult SetTimestampPrescale(int channel, unsigned prescale) override;
    eResult EnablePins(int channel) override;

    // The first export of the channel at list index *cursor or later; sets
    // *cursor past it. Null when the channel has no further export.
    virtual CExportBase* NextExport(int channel, unsigned* cursor);

private:
    struct Entry {
        CExportBase* exportObject;
        int channel;
    };

    // The export that single operations ask.
    CExportBase* FirstExport(int channel);
    template <typename Operation>
    void DispatchPlain(int channel, const char* failure, Operation operation, bool notProvidedGoesOn = true);
    template <typename Operation>
    void DispatchWithMessage(int channel, const char* failure, Operation operation);

    std::vector<Entry> exports_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
