// The debugger host's set-up of the web trace service, shared by the host's
// stand-in qx_web_host and the in-process host of the service's tests: the
// host's options and their defaults, the environment of the live debug
// session, the wait for the service's port, the host's folders given to the
// service, the live session connected and held, lumen told the session's
// CPUs, and the service told that the debug session is there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session_manager.h"

namespace WebHostSetup {

struct Options {
    // Where the port is written when not empty.
    std::string portFile;
    // The host's base folder (…/wkb_base/) and use-case folder.
    std::string baseFolder;
    std::string usecaseFolder;
    // The live session's target configuration.
    std::string targetFile;
    // The property databases' folder, named when LUMEN_XMLDB is unset.
    std::string propertyDatabases;
    // Programs loaded before the service is told of the session, each
    // "<cpu>=<image>@<pc>".
    std::vector<std::string> loadPrograms;
};

// Reads [--port-file <file>] [--base <folder>] [--usecase-dir <folder>]
// [--target <file>] [--load-program <cpu>=<image>@<pc>]... ; false for
// anything else.
bool ParseArguments(int argc, char** argv, Options& options);

// Fills what is left empty as a host program in that folder ("/" at its end)
// finds it: host_install/wkb_base/, the base, targets/vell2.xml,
// property_db.
void FillDefaults(Options& options, const std::string& programFolder);

// The live session, held from its connection until the object goes.
class LiveSession {
public:
    LiveSession() = default;
    ~LiveSession();
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // Connects through the session library of the base folder; false with
    // the reason in error.
    bool Connect(const std::string& baseFolder, std::string& error);

    // Loads the image (memory bytes from address 0) into the CPU's memory
    // page 0 by words from its first non-zero word on, sets PC to pc and R0
    // to 0 as a debugger leaves a loaded program, makes the image the CPU's
    // program file and registers the CPU for trace. option is
    // "<cpu>=<image>@<pc>"; false with the reason in error.
    bool LoadProgram(const std::string& baseFolder, const std::string& option, std::string& error);

private:
    EvxTrace::ISessionManager_t* manager_ = nullptr;
    EvxTrace::ISession_t* session_ = nullptr;
};

// The whole set-up of a host whose program (or test) links WebScope.so.
class HostSetup {
public:
    // Names the target configuration (and the property databases unless
    // named) in the environment, waits at most 10 s for the service to
    // listen, gives it the base and use-case folders, connects the live
    // session, loads the programs, tells lumen the session's CPUs and tells
    // the service that the debug session is there. False with the reason in error.
    bool Start(const Options& options, std::string& error);
    std::uint16_t Port() const { return port_; }

private:
    LiveSession session_;
    std::uint16_t port_ = 0;
};

}  // namespace WebHostSetup
