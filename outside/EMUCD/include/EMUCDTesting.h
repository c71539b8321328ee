// Seams of the DSP channel-driver library's stand-in for tests.
//
// The stand-in exports ConnectChannelServer and CreateChannelServer, which
// each hand out a new recording legacy channel server
// (source/trace/include/channel_server.h), and DisconnectChannelServer and
// DestroyChannelServer, which take one back. A server answers the receivers
// and CPUs a test adds, hands the channel events a test sends to its
// registered clients, and its GetChannelDriver (slot 18) gives, for any CPU
// name, a driver answering the attribute "ZEL Source" with type 0 and value
// "0" until a test scripts it. Servers and drivers are kept until
// EMUCDTest_Reset, so that a late call is logged rather than a crash.
//
// Call log, one line per call into the stand-in: the export's or the
// operation's name, then its text and number arguments, blank-separated
// ("(null)" for a null text):
//     ConnectChannelServer | CreateChannelServer | DisconnectChannelServer |
//     DestroyChannelServer | GetChannelDriver <cpu> | GetAttribute <cpu> <name> |
//     RegisterForEvents | GetRcvrInfo <index> | SelectRcvr <cpu> <index> | ...
#pragma once

#include <cstdint>

#include "platform/export.h"

// Everything back to its defaults: the "ZEL Source" answer, a server and a
// driver handed out, an empty log; earlier servers and drivers are freed.
QX_EXPORT_C void EMUCDTest_Reset();
using EMUCDTest_Reset_t = void (*)();
// The answer of "ZEL Source": its type and value text, or (throws) a
// Qx::Kel::Lumen::lumenToolsError.
QX_EXPORT_C void EMUCDTest_SetZelSource(std::int32_t type, const char* value, bool throws);
using EMUCDTest_SetZelSource_t = void (*)(std::int32_t, const char*, bool);
// ConnectChannelServer answers null from now on.
QX_EXPORT_C void EMUCDTest_SetNullServer(bool on);
using EMUCDTest_SetNullServer_t = void (*)(bool);
// ConnectChannelServer and CreateChannelServer throw a
// Qx::Kel::Lumen::lumenToolsError (Error) from now on.
QX_EXPORT_C void EMUCDTest_SetServerError(bool on);
using EMUCDTest_SetServerError_t = void (*)(bool);
// A receiver the servers list, with the CPUs connected to it (names
// separated by commas).
QX_EXPORT_C void EMUCDTest_AddReceiver(const char* name, const char* cpuNames);
using EMUCDTest_AddReceiver_t = void (*)(const char*, const char*);
// A CPU the servers list as tracing and attached, and describe.
QX_EXPORT_C void EMUCDTest_AddCpu(const char* name, std::uint32_t family, std::uint32_t subfamily);
using EMUCDTest_AddCpu_t = void (*)(const char*, std::uint32_t, std::uint32_t);
// A channel event of that status code to the registered clients of every
// server; the number of clients reached.
QX_EXPORT_C int EMUCDTest_SendChannelEvent(const char* cpuName, std::int32_t code);
using EMUCDTest_SendChannelEvent_t = int (*)(const char*, std::int32_t);
// The calls logged under that name.
QX_EXPORT_C int EMUCDTest_CallCount(const char* call);
using EMUCDTest_CallCount_t = int (*)(const char*);
// GetChannelDriver leaves the driver pointer as it was from now on.
QX_EXPORT_C void EMUCDTest_SetNoDriver(bool on);
using EMUCDTest_SetNoDriver_t = void (*)(bool);
// The call log, lines ended by "\n"; valid until the next call into the
// stand-in.
QX_EXPORT_C const char* EMUCDTest_CallLog();
using EMUCDTest_CallLog_t = const char* (*)();

#include <sstream>
#include <string>
#include <vector>

#include "platform/held_library.h"

namespace EMUCDTesting {

// The stand-in as a test drives it: loaded by name as its users load it,
// reset when made.
class Controls {
public:
    Controls() : library_("EMUCD", "EMUCD")
    {
        library_.Bind<EMUCDTest_Reset_t>("EMUCDTest_Reset")();
    }
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    void SetZelSource(std::int32_t type, const char* value, bool throws = false) const
    {
        library_.Bind<EMUCDTest_SetZelSource_t>("EMUCDTest_SetZelSource")(type, value, throws);
    }
    void SetNullServer(bool on) const { library_.Bind<EMUCDTest_SetNullServer_t>("EMUCDTest_SetNullServer")(on); }
    void SetNoDriver(bool on) const { library_.Bind<EMUCDTest_SetNoDriver_t>("EMUCDTest_SetNoDriver")(on); }
    void SetServerError(bool on) const { library_.Bind<EMUCDTest_SetServerError_t>("EMUCDTest_SetServerError")(on); }
    void AddReceiver(const char* name, const char* cpuNames) const
    {
        library_.Bind<EMUCDTest_AddReceiver_t>("EMUCDTest_AddReceiver")(name, cpuNames);
    }
    void AddCpu(const char* name, std::uint32_t family, std::uint32_t subfamily) const
    {
        library_.Bind<EMUCDTest_AddCpu_t>("EMUCDTest_AddCpu")(name, family, subfamily);
    }
    int SendChannelEvent(const char* cpuName, std::int32_t code) const
    {
        return library_.Bind<EMUCDTest_SendChannelEvent_t>("EMUCDTest_SendChannelEvent")(cpuName, code);
    }
    int CallCount(const char* call) const { return library_.Bind<EMUCDTest_CallCount_t>("EMUCDTest_CallCount")(call); }
    std::vector<std::string> CallLog() const
    {
        std::vector<std::string> lines;
        std::istringstream log(library_.Bind<EMUCDTest_CallLog_t>("EMUCDTest_CallLog")());
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    Platform::HeldLibrary library_;
};

}  // namespace EMUCDTesting
