// The scripted test double of the session library qx_evxt_session, for the
// pipe factory's tests: a module named qx_evxt_session in
// build/testbin/session_double (never build/bin), found by the loader's
// search when that folder comes first on LD_LIBRARY_PATH
// (qx_add_test(... LIBRARY_PATH_FIRST ...)).
//
// Its EVXT_GetSessionManager hands out a manager whose sessions a test
// scripts: the live session and sessions of trace-file names, each with
// devices that a platform library supports or not, CPUs on the devices and
// routes from a CPU to a receiver with a data type and a connected state.
// A session counts the references handed out and given back. A supported
// device's channel server records every call and answers GetTracingCpus and
// GetAttachedCores with the device's CPUs (replacing the list, as the
// session's device servers do); an unsupported device has no channel server
// and builds nothing. RegisterGlobalComponent puts the CPU on the named
// device. A supported device's CreateTraceDecoder makes a TraceDecoder_t
// with a configuration manager and a program data source of its own (or
// answers null, as scripted); Release deletes it.
//
// Sessions are named "live" and "file:<name>" in the call log, one line per
// call:
//     ConnectToSession <session> | DisconnectSession <session> |
//     RegisterForTraceEvents <session> | UnregisterForTraceEvents <session> |
//     RegisterGlobalComponent <session> <device> <cpu> <parent> <id> <instance> <address> <trace id> |
//     SetProgramFile <device> <cpu> <file> | Disconnect <device> |
//     CreateTraceDecoder <device> <receiver> <cpu> <program file> <trace file> |
//     Release <cpu> | <device>.<channel-server operation> <arguments>
// An empty text shows as "".
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/held_library.h"

// Everything back to its defaults: no sessions, decoders made, an empty log;
// the objects of earlier scripts are freed.
QX_EXPORT_C void SessionDouble_Reset();
// A session of the trace file (null: the live session), without devices.
QX_EXPORT_C void SessionDouble_AddSession(const char* file);
// A device of the session, added to it when not there yet.
QX_EXPORT_C void SessionDouble_AddDevice(const char* file, const char* device, bool supported);
// A CPU of the device (added, supported, when not there yet).
QX_EXPORT_C void SessionDouble_AddCpu(const char* file, const char* device, const char* cpu);
// A route of the device's from the CPU (which the device need not hold yet)
// to the receiver.
QX_EXPORT_C void SessionDouble_AddRoute(const char* file, const char* device, const char* cpu,
                                        const char* receiver, std::int32_t dataType, bool connected);
// What CreateTraceDecoder answers: a decoder (with or without a
// configuration manager), or null with "No decoder for <cpu>".
QX_EXPORT_C void SessionDouble_SetDecoders(bool made, bool withManager);
// Every device's Disconnect throws a std::runtime_error after it is logged.
QX_EXPORT_C void SessionDouble_SetDisconnectThrows(bool on);
// The configuration manager and program data source of the last decoder
// made.
QX_EXPORT_C void SessionDouble_LastDecoderParts(void** manager, void** programSource);
QX_EXPORT_C std::int32_t SessionDouble_LiveDecoders();
// References of the session handed out and not given back.
QX_EXPORT_C std::int32_t SessionDouble_References(const char* file);
// The call log, lines ended by "\n"; valid until the next call into the
// double.
QX_EXPORT_C const char* SessionDouble_CallLog();

namespace PipeFactoryTesting {

// The double as a test drives it: loaded by name as the pipe factory loads
// it, reset when made.
class SessionDouble {
public:
    SessionDouble() : library_("qx_evxt_session", "the session double")
    {
        Reset();
    }
    SessionDouble(const SessionDouble&) = delete;
    SessionDouble& operator=(const SessionDouble&) = delete;

    void Reset() const { library_.Bind<void (*)()>("SessionDouble_Reset")(); }
    // nullptr names the live session throughout.
    void AddSession(const char* file) const { library_.Bind<void (*)(const char*)>("SessionDouble_AddSession")(file); }
    void AddDevice(const char* file, const char* device, bool supported) const
    {
        library_.Bind<void (*)(const char*, const char*, bool)>("SessionDouble_AddDevice")(file, device, supported);
    }
    void AddCpu(const char* file, const char* device, const char* cpu) const
    {
        library_.Bind<void (*)(const char*, const char*, const char*)>("SessionDouble_AddCpu")(file, device, cpu);
    }
    void AddRoute(const char* file, const char* device, const char* cpu, const char* receiver,
                  std::int32_t dataType, bool connected) const
    {
        library_.Bind<void (*)(const char*, const char*, const char*, const char*, std::int32_t, bool)>(
            "SessionDouble_AddRoute")(file, device, cpu, receiver, dataType, connected);
    }
    void SetDecoders(bool made, bool withManager) const
    {
        library_.Bind<void (*)(bool, bool)>("SessionDouble_SetDecoders")(made, withManager);
    }
    void SetDisconnectThrows(bool on) const { library_.Bind<void (*)(bool)>("SessionDouble_SetDisconnectThrows")(on); }
    void LastDecoderParts(void** manager, void** programSource) const
    {
        library_.Bind<void (*)(void**, void**)>("SessionDouble_LastDecoderParts")(manager, programSource);
    }
    std::int32_t LiveDecoders() const { return library_.Bind<std::int32_t (*)()>("SessionDouble_LiveDecoders")(); }
    std::int32_t References(const char* file) const
    {
        return library_.Bind<std::int32_t (*)(const char*)>("SessionDouble_References")(file);
    }
    std::vector<std::string> CallLog() const
    {
        std::vector<std::string> lines;
        std::istringstream log(library_.Bind<const char* (*)()>("SessionDouble_CallLog")());
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // The lines of the log that start with the text.
    std::vector<std::string> Calls(const std::string& start) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : CallLog()) {
            if (line.compare(0, start.size(), start) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

private:
    Platform::HeldLibrary library_;
};

}  // namespace PipeFactoryTesting
