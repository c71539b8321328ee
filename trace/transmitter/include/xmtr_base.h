// The trace transmitter interface shared by receiver libraries, transmitter
// libraries and the platform libraries: CXmtrBase is what a receiver drives
// for one trace export, CExportBase the per-channel export behind a
// transmitter.
//
// Both classes cross library boundaries as tables of virtual operations: the
// declaration order below is the slot order every implementation and caller
// relies on, so never reorder, insert or remove an operation. Neither class
// has data. The constructors, destructors, assignments and CExportBase's
// default bodies are exported by each library that compiles xmtr_base.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"

// Result of the transmitter operations. Callers count 0 to 2 as success and
// every other value as failure.
enum eResult : int32_t {
    XMTR_OK = 0,
    XMTR_OK_ALSO = 1,          // counted as success; no transmitter returns it
    XMTR_NOT_PROVIDED = 2,     // the export does not provide the operation
    XMTR_NOT_SUPPORTED = 3,    // "Export does not support this function"
    XMTR_FAILED = 7,           // failed, with a message where the operation has one
    XMTR_FAILED_SILENT = 9,    // failed without raising an error
};

namespace Qx {
namespace Kel {
namespace Lumen {
class TargetAdapter;
}  // namespace Lumen

namespace Trace {

// Trace function and test modes; 1 to 9 are in use, 5 selects test patterns.
enum _eTraceMode : int32_t {
    TRACE_MODE_NONE = 0,
    TRACE_MODE_TEST_PATTERN = 5,
};

enum _eDtfOperation : int32_t {
    DTF_OPERATION_NONE = 0,
};

enum ePinUsage : int32_t {
    PIN_USAGE_PTI_DATA = 12,
    PIN_USAGE_PTI_CLOCK = 13,
    PIN_USAGE_TPIU_CLOCK = 18,
    PIN_USAGE_TPIU_DATA = 19,
    PIN_USAGE_TPIU_CONTROL = 20,  // the port's second single pin
};

enum _eReceiverType : int32_t {
    RECEIVER_TYPE_HIGH_SPEED = 0,
    RECEIVER_TYPE_ON_CHIP = 1,
};

enum _eSTMClockingMode : int32_t {
    STM_CLOCKING_DEFAULT = 0,
};

enum _eDRMMappingType : int32_t {
    DRM_MAPPING_DEFAULT = 0,
};

enum _eTraceType : int32_t {
    TRACE_TYPE_DSP = 0,
    TRACE_TYPE_PTI = 1,
    TRACE_TYPE_TPIU = 4,
    TRACE_TYPE_TPIU_LITE = 5,
    TRACE_TYPE_TPIU_SWO = 6,
    TRACE_TYPE_UNKNOWN = 7,
};

// The export of one channel. Optional operations answer XMTR_NOT_PROVIDED
// (number queries 0) and set a message out-parameter to null; other
// out-parameters are left as they are.
class QX_EXPORT CExportBase {
public:
    CExportBase();
    CExportBase(const CExportBase& other);
    virtual ~CExportBase();
    CExportBase& operator=(const CExportBase& other);

    virtual eResult ProgramChannel() = 0;
    virtual eResult ShutdownPort() = 0;
    virtual eResult ReleaseChannel() = 0;
    virtual eResult EnablePort() = 0;
    virtual eResult FlushBuffer(const char** message) = 0;
    virtual eResult SetFunctionMode(_eTraceMode mode, const char** message);
    virtual eResult SetTestMode(_eTraceMode mode, int pattern, const char** message);
    virtual eResult SetCalibrationMode(int mode, const char** message);
    virtual int GetNumberOfValidPortWidth(const char** message);
    virtual int GetValidPortWidth(int index, const char** message);
    virtual eResult SetPortWidth(int width, const char** message);
    virtual eResult DtfOperation(_eDtfOperation operation, const char** message);
    virtual int GetNumberOfFCKClockSteps(const char** message);
    virtual double GetFCKDivideFactor(int step, const char** message);
    virtual eResult SetFCKDivideFactor(int value, const char** message);
    virtual eResult SetFCKDivideFactorEx(int value, const char** message);
    virtual eResult SetSyncPeriod(unsigned period, const char** message);
    virtual int GetPortWidth();
    virtual eResult GetDivideFactorArray(const float** array, int* count, const char** message);
    virtual eResult GetXmtrCharacter(unsigned& character);
    virtual eResult GetFrameSyncArray(const int** array, int* count, const char** message);
    virtual eResult EndTrace(bool flag) = 0;
    virtual eResult GetTracePinCnt(unsigned& count);
    virtual eResult AllocatePin(int value, int channel, ePinUsage usage, int bit, int pin, _eReceiverType receiver);
    virtual eResult AllocatePinAny(ePinUsage usage, int value, int* bit, int* pin);
    virtual eResult ReleasePin(int pin, _eReceiverType receiver);
    virtual eResult GetTraceType(_eTraceType& type);
    virtual eResult EnableMemoryWriteTrace(int on);
    virtual eResult EnableMemoryReadTrace(int on);
    virtual eResult EnablePCTrace(int on);
    virtual eResult EnablePipelineTiming(int on);
    virtual eResult TraceEmulationTiming(int on);
    virtual eResult TraceHPI(int on);
    virtual eResult StallEnable(int on);
    virtual eResult AllowDBGStall(int on);
    virtual eResult AllowHPIStall(int on);
    virtual eResult GetTraceStatus(unsigned& status);
    virtual eResult ResetTraceStatus(unsigned mask);
    virtual eResult GetDRMMappingType(_eDRMMappingType& type);
    virtual eResult SetETMTraceCPRT(bool on);
    virtual eResult SetETMCycleAccurateTracing(bool on);
    virtual eResult SuppressETMDataOnFIFOFull(bool on);
    virtual eResult SetClockingType(_eSTMClockingMode mode);
    virtual eResult GetEnableStreamsNameArray(std::vector<std::string>& names);
    virtual eResult StreamEnable(const std::string& stream);
    virtual eResult StreamDisable(const std::string& stream);
    virtual eResult SetTimestampPrescale(unsigned prescale, const char** message);
    virtual eResult EnablePins(int on);
};

// The transmitter a receiver library drives for one trace export. Every
// operation but the destructor and Initialize takes the receiver's channel
// number first. Besides its result, a transmitter may report a failure by
// throwing Qx::Kel::Lumen::lumenToolsError, as the dispatcher does.
class QX_EXPORT CXmtrBase {
public:
    CXmtrBase();
    CXmtrBase(const CXmtrBase& other);
    virtual ~CXmtrBase();
    CXmtrBase& operator=(const CXmtrBase& other);

    virtual eResult Initialize(Qx::Kel::Lumen::TargetAdapter* target) = 0;
    virtual eResult ReleaseChannel(int channel) = 0;
    virtual eResult ProgramChannel(int channel) = 0;
    virtual eResult EnablePort(int channel) = 0;
    virtual eResult FlushBuffer(int channel) = 0;
    virtual eResult ShutdownPort(int channel) = 0;
    virtual eResult AddExport(int channel, CExportBase* exportObject) = 0;
    virtual eResult RemoveExports(int channel) = 0;
    virtual eResult SetCalibrationMode(int channel, int mode) = 0;
    virtual eResult SetTestMode(int channel, _eTraceMode mode, int pattern) = 0;
    virtual eResult SetFCKDivideFactor(int channel, int value) = 0;
    virtual eResult SetFCKDivideFactorEx(int channel, int value) = 0;
    virtual eResult SetSyncPeriod(int channel, unsigned period) = 0;
    virtual eResult GetPortWidth(int channel, int* width) = 0;
    virtual eResult GetNumberOfFCKClockSteps(int channel, int* count) = 0;
    virtual eResult GetFCKDivideFactor(int channel, int step, float* factor) = 0;
    virtual eResult AllocatePin(int channel, ePinUsage usage, int bit, int pin, _eReceiverType receiver) = 0;
    // Reserved by the platform libraries' transmitters, which answer 0.
    virtual eResult AllocatePinAny(int channel, ePinUsage usage, int value, int* bit, int* pin) = 0;
    virtual eResult EnableMemoryWriteTrace(int channel, int on) = 0;
    virtual eResult EnableMemoryReadTrace(int channel, int on) = 0;
    virtual eResult EnablePCTrace(int channel, int on) = 0;
    virtual eResult EnablePipelineTiming(int channel, int on) = 0;
    virtual eResult TraceEmulationTiming(int channel, int on) = 0;
    virtual eResult TraceHPI(int channel, int on) = 0;
    virtual eResult StallEnable(int channel, int on) = 0;
    virtual eResult AllowDBGStall(int channel, int on) = 0;
    virtual eResult AllowHPIStall(int channel, int on) = 0;
    virtual eResult ReleasePin(int channel, int pin, _eReceiverType receiver) = 0;
    virtual eResult SetPortWidth(int channel, int width) = 0;
    virtual eResult DtfOperation(int channel, _eDtfOperation operation) = 0;
    virtual eResult SetFunctionMode(int channel, _eTraceMode mode) = 0;
    virtual eResult GetDivideFactorArray(int channel, const float** array, int* count) = 0;
    virtual eResult GetFrameSyncArray(int channel, const int** array, int* count) = 0;
    virtual eResult GetTraceStatus(int channel, unsigned* status) = 0;
    virtual eResult ResetTraceStatus(int channel, unsigned mask) = 0;
    virtual eResult GetXmtrCharacter(int channel, unsigned* character) = 0;
    virtual eResult EndTrace(int channel, bool flag) = 0;
    virtual eResult GetTracePinCnt(int channel, unsigned* count) = 0;
    virtual eResult GetDRMMappingType(int channel, _eDRMMappingType* type) = 0;
    virtual eResult SetETMCycleAccurateTracing(int channel, bool on) = 0;
    virtual eResult SetETMTraceCPRT(int channel, bool on) = 0;
    virtual eResult SuppressETMDataOnFIFOFull(int channel, bool on) = 0;
    virtual eResult GetTraceType(int channel, _eTraceType* type) = 0;
    virtual eResult SetClockingType(int channel, _eSTMClockingMode mode) = 0;
    virtual eResult GetEnableStreamsNameArray(int channel, std::vector<std::string>& names) = 0;
    virtual eResult StreamEnable(int channel, const std::string& stream) = 0;
    virtual eResult StreamDisable(int channel, const std::string& stream) = 0;
    // Reserved by the platform libraries' transmitters, which answer 0.
    virtual eResult SetPinProtocol(int channel, int protocol) = 0;
    virtual eResult SetTimestampPrescale(int channel, unsigned prescale) = 0;
    virtual eResult EnablePins(int channel) = 0;
};

// The factory pair every transmitter library exports by name with C linkage.
// CreateXmtr answers null when it cannot make the transmitter asked for;
// DestroyXmtr ignores null.
using CreateXmtrFunction = CXmtrBase* (*)(int type, int mode);
using DestroyXmtrFunction = void (*)(CXmtrBase* transmitter);
constexpr const char kCreateXmtrExport[] = "CreateXmtr";
constexpr const char kDestroyXmtrExport[] = "DestroyXmtr";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
