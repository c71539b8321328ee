// Seams of the DSP channel-driver library's stand-in for tests.
//
// The stand-in exports ConnectChannelServer, which hands out a channel server
// (source/trace/include/channel_server.h) whose GetChannelDriver (slot 18)
// gives, for any CPU name, a driver answering the attribute "ZEL Source"
// with type 0 and value "0" until a test scripts it; and
// DisconnectChannelServer, which takes such a server back. Servers and
// drivers are kept until EMUCDTest_Reset, so that a late call is logged
// rather than a crash.
//
// Call log, one line per call into the stand-in:
//     ConnectChannelServer | DisconnectChannelServer |
//     GetChannelDriver <cpu> | GetAttribute <cpu> <name>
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
// GetChannelDriver leaves the driver pointer as it was from now on.
QX_EXPORT_C void EMUCDTest_SetNoDriver(bool on);
using EMUCDTest_SetNoDriver_t = void (*)(bool);
// The call log, lines ended by "\n"; valid until the next call into the
// stand-in.
QX_EXPORT_C const char* EMUCDTest_CallLog();
using EMUCDTest_CallLog_t = const char* (*)();

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

namespace EMUCDTesting {

// The stand-in as a test drives it: loaded by name as its users load it,
// reset when made.
class Controls {
public:
    Controls()
    {
        library_ = Platform::OpenLibrary("EMUCD");
        if (library_ == nullptr) {
            throw std::runtime_error("EMUCD does not load: " + Platform::LastLibraryErrorText());
        }
        Bind<EMUCDTest_Reset_t>("EMUCDTest_Reset")();
    }
    ~Controls() { Platform::CloseLibrary(library_); }
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    void SetZelSource(std::int32_t type, const char* value, bool throws = false) const
    {
        Bind<EMUCDTest_SetZelSource_t>("EMUCDTest_SetZelSource")(type, value, throws);
    }
    void SetNullServer(bool on) const { Bind<EMUCDTest_SetNullServer_t>("EMUCDTest_SetNullServer")(on); }
    void SetNoDriver(bool on) const { Bind<EMUCDTest_SetNoDriver_t>("EMUCDTest_SetNoDriver")(on); }
    std::vector<std::string> CallLog() const
    {
        std::vector<std::string> lines;
        std::istringstream log(Bind<EMUCDTest_CallLog_t>("EMUCDTest_CallLog")());
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    template <typename Function>
    Function Bind(const char* name) const
    {
        void* address = Platform::FindSymbol(library_, name);
        if (address == nullptr) {
            throw std::runtime_error(std::string("EMUCD lacks ") + name);
        }
        return reinterpret_cast<Function>(address);
    }

    Platform::LibraryHandle library_ = nullptr;
};

}  // namespace EMUCDTesting
