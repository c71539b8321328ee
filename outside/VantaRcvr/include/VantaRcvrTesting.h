// Seams of the external receiver's plug-in stand-in for tests.
//
// The stand-in exports CreateRcvr and DestroyRcvr (trace/receivers/include/
// receiver_plugin.h) over one simulated receiver per process. Its channel
// drivers keep the transmitter they were allocated with and, while a test
// does not say otherwise:
// - report a status that follows their state: 1 "Ready to calibrate" before
//   SetConfiguration, 16 "Ready to record" after it, 6 "Recording" between
//   StartRecording and StopRecording, 11 "Stopped by user" after a stop;
// - make the transmitter calls of a port start on StartRecording
//   (SetPortWidth with the settings file's NUM_DATA_PINS, AllocatePin 18 for
//   the first pin of its PIN_MAP and 19 for each further pin, from the last to
//   the second, EnablePins, EnablePort) and ShutdownPort on StopRecording.
//
// Transmitter call scripts are texts of calls separated by ';' or line ends,
// each an operation and its decimal arguments (the channel comes first
// implicitly): "SetPortWidth 4; AllocatePin 18 0 3; EnablePins; EnablePort".
// Operations: ProgramChannel, EnablePort, ShutdownPort, FlushBuffer,
// EnablePins, SetPortWidth w, AllocatePin usage bit pin, SetTestMode mode
// pattern, SetFunctionMode mode, SetFCKDivideFactor v, SetFCKDivideFactorEx v,
// GetNumberOfFCKClockSteps, GetTraceStatus, GetTraceType, and Calibrate (over
// every clock step the transmitter reports: SetFCKDivideFactorEx step and
// SetTestMode 5 0; then SetFunctionMode 1).
//
// Every call into the stand-in, and every transmitter call with its result
// and thread, adds a line to the call log:
//     CreateRcvr | DestroyRcvr | AllocateChannel <cpu> <channel> |
//     <driver operation> <cpu> [<arguments>] |
//     xmtr <operation>(<arguments>) = <result or "threw <text>"> on caller|own thread |
//     late <operation>
// A call on the receiver or a driver after the last DestroyRcvr (or on a
// released driver) is logged as "late", counted and refused with
// lumenToolsError; the objects are kept until VantaRcvrTest_Reset.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/export.h"

// Fault kinds of VantaRcvrTest_InjectFault.
constexpr int kVantaRcvrFaultNone = 0;            // clears the operation's fault
constexpr int kVantaRcvrFaultNullResult = 1;      // CreateRcvr or AllocateChannel answers null
constexpr int kVantaRcvrFaultToolsError = 2;      // throws Qx::Kel::Lumen::lumenToolsError
constexpr int kVantaRcvrFaultOtherException = 3;  // throws std::runtime_error

// Status flags of VantaRcvrTest_SetStatus: bit n is flag n of the record.
constexpr uint32_t kVantaRcvrFlagConfigured = 1u << 0;
constexpr uint32_t kVantaRcvrFlagCanStart = 1u << 1;
constexpr uint32_t kVantaRcvrFlagIdle = 1u << 2;
constexpr uint32_t kVantaRcvrFlagCanStop = 1u << 3;
constexpr uint32_t kVantaRcvrFlagDataAvailable = 1u << 4;

// Everything back to its defaults: status, samples, call scripts, thread mode,
// faults, log and late calls; released and destroyed objects are freed. Waits
// for the stand-in's own thread first.
QX_EXPORT_C void VantaRcvrTest_Reset();
using VantaRcvrTest_Reset_t = void (*)();

// The status every driver reports from now on, in place of the one that
// follows its state; queued statuses are dropped.
QX_EXPORT_C void VantaRcvrTest_SetStatus(int32_t code, const char* text, uint32_t flags);
using VantaRcvrTest_SetStatus_t = void (*)(int32_t, const char*, uint32_t);
// Appends a status to the script: each status query takes the next, and the
// last one stays.
QX_EXPORT_C void VantaRcvrTest_QueueStatus(int32_t code, const char* text, uint32_t flags);
using VantaRcvrTest_QueueStatus_t = void (*)(int32_t, const char*, uint32_t);

// The captured samples every driver serves.
QX_EXPORT_C void VantaRcvrTest_SetSamples(const uint64_t* samples, uint32_t count);
using VantaRcvrTest_SetSamples_t = void (*)(const uint64_t*, uint32_t);

// The transmitter calls of StartRecording and StopRecording; null restores
// the default, "" makes none. False for a script that does not read.
QX_EXPORT_C bool VantaRcvrTest_SetStartCalls(const char* script);
using VantaRcvrTest_SetStartCalls_t = bool (*)(const char*);
QX_EXPORT_C bool VantaRcvrTest_SetStopCalls(const char* script);
using VantaRcvrTest_SetStopCalls_t = bool (*)(const char*);
// Runs the calls on the transmitter of the channel allocated for the CPU (a
// calibration, say). False when there is no such channel or the script does
// not read.
QX_EXPORT_C bool VantaRcvrTest_RunCalls(const char* cpuName, const char* script);
using VantaRcvrTest_RunCalls_t = bool (*)(const char*, const char*);
// Transmitter calls run on the calling thread (the default) or on a thread of
// the stand-in's own, one script after the other.
QX_EXPORT_C void VantaRcvrTest_SetOwnThread(bool ownThread);
using VantaRcvrTest_SetOwnThread_t = void (*)(bool);
// Waits until the stand-in's own thread has made its calls.
QX_EXPORT_C void VantaRcvrTest_WaitIdle();
using VantaRcvrTest_WaitIdle_t = void (*)();

// A fault of one of the kinds kVantaRcvrFault... on every later call of the
// operation ("CreateRcvr", "AllocateChannel", "SetConfiguration",
// "StartRecording", "StopRecording", "SeekReadTraceData", "GetNumSamples",
// "GetChannelStatus", ...), until cleared or reset.
QX_EXPORT_C bool VantaRcvrTest_InjectFault(const char* operation, int kind);
using VantaRcvrTest_InjectFault_t = bool (*)(const char*, int);

// The call log, one line each ended by a line feed; valid on the calling
// thread until its next VantaRcvrTest_ call.
QX_EXPORT_C const char* VantaRcvrTest_CallLog();
using VantaRcvrTest_CallLog_t = const char* (*)();
// The text of the settings file the CPU's channel was last configured with;
// null when there is no such channel or it was not configured.
QX_EXPORT_C const char* VantaRcvrTest_Configuration(const char* cpuName);
using VantaRcvrTest_Configuration_t = const char* (*)(const char*);
// CreateRcvr calls not yet matched by DestroyRcvr.
QX_EXPORT_C uint32_t VantaRcvrTest_ReceiverCount();
using VantaRcvrTest_ReceiverCount_t = uint32_t (*)();
// Calls refused as late since the last reset.
QX_EXPORT_C uint32_t VantaRcvrTest_LateCalls();
using VantaRcvrTest_LateCalls_t = uint32_t (*)();

namespace VantaRcvrTesting {

// An export of the stand-in bound by name, the way the external receiver
// binds it; null when the library or the export cannot be found.
template <typename Function>
Function BindExport(const char* name)
{
    return reinterpret_cast<Function>(Platform::FindSymbol(Platform::OpenLibrary("VantaRcvr"), name));
}

#define QX_VANTA_RCVR_TEST_CONTROL(name) \
    static const auto bound = BindExport<VantaRcvrTest_##name##_t>("VantaRcvrTest_" #name)

inline void Reset()
{
    QX_VANTA_RCVR_TEST_CONTROL(Reset);
    if (bound != nullptr) {
        bound();
    }
}

inline void SetStatus(int32_t code, const char* text, uint32_t flags)
{
    QX_VANTA_RCVR_TEST_CONTROL(SetStatus);
    if (bound != nullptr) {
        bound(code, text, flags);
    }
}

inline void QueueStatus(int32_t code, const char* text, uint32_t flags)
{
    QX_VANTA_RCVR_TEST_CONTROL(QueueStatus);
    if (bound != nullptr) {
        bound(code, text, flags);
    }
}

inline void SetSamples(const uint64_t* samples, uint32_t count)
{
    QX_VANTA_RCVR_TEST_CONTROL(SetSamples);
    if (bound != nullptr) {
        bound(samples, count);
    }
}

inline bool SetStartCalls(const char* script)
{
    QX_VANTA_RCVR_TEST_CONTROL(SetStartCalls);
    return bound != nullptr && bound(script);
}

inline bool SetStopCalls(const char* script)
{
    QX_VANTA_RCVR_TEST_CONTROL(SetStopCalls);
    return bound != nullptr && bound(script);
}

inline bool RunCalls(const char* cpuName, const char* script)
{
    QX_VANTA_RCVR_TEST_CONTROL(RunCalls);
    return bound != nullptr && bound(cpuName, script);
}

inline void SetOwnThread(bool ownThread)
{
    QX_VANTA_RCVR_TEST_CONTROL(SetOwnThread);
    if (bound != nullptr) {
        bound(ownThread);
    }
}

inline void WaitIdle()
{
    QX_VANTA_RCVR_TEST_CONTROL(WaitIdle);
    if (bound != nullptr) {
        bound();
    }
}

inline bool InjectFault(const char* operation, int kind)
{
    QX_VANTA_RCVR_TEST_CONTROL(InjectFault);
    return bound != nullptr && bound(operation, kind);
}

inline std::string CallLog()
{
    QX_VANTA_RCVR_TEST_CONTROL(CallLog);
    const char* log = bound != nullptr ? bound() : nullptr;
    return log != nullptr ? log : "";
}

inline std::string Configuration(const char* cpuName)
{
    QX_VANTA_RCVR_TEST_CONTROL(Configuration);
    const char* text = bound != nullptr ? bound(cpuName) : nullptr;
    return text != nullptr ? text : "";
}

inline uint32_t ReceiverCount()
{
    QX_VANTA_RCVR_TEST_CONTROL(ReceiverCount);
    return bound != nullptr ? bound() : 0;
}

inline uint32_t LateCalls()
{
    QX_VANTA_RCVR_TEST_CONTROL(LateCalls);
    return bound != nullptr ? bound() : 0;
}

#undef QX_VANTA_RCVR_TEST_CONTROL

}  // namespace VantaRcvrTesting
