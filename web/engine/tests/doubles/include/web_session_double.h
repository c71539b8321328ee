// A test double of the session library qx_evxt_session for the engine's
// operations: its EVXT_GetSessionManager hands out a manager of one live
// session without devices, whose operation servers are scripted ones
// (host_testing/scripted_operation_server.h), per CPU name and kind (1 event
// triggering, 2 capture).
//
// A server exists once a test asked for it (WebSessionDouble_Server) and
// lives as long as the process; the session hands it out with one reference
// for the caller, and answers null with "No server for <cpu>" for a CPU and
// kind that has none. The module lies in build/testbin/web_session_double;
// a test tree links it as the installation's qx_evxt_session.so.
//
// The session's calls go into a journal, one line each:
//     ConnectToSession | ConnectToSession null | DisconnectSession |
//     GetEvxOperationServer <cpu> | GetCaptureOperationServer <cpu>
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "host_testing/scripted_operation_server.h"
#include "platform/export.h"
#include "platform/held_library.h"

// The scripts and the journal back to their defaults (a manager, a live
// session, servers); the servers stay, each Reset.
QX_EXPORT_C void WebSessionDouble_Reset();
// EVXT_GetSessionManager answers null.
QX_EXPORT_C void WebSessionDouble_SetManagerMissing(bool missing);
// ConnectToSession answers null with "No live session".
QX_EXPORT_C void WebSessionDouble_SetSessionMissing(bool missing);
// The session's getters answer null, "No server for <cpu>", for every CPU.
QX_EXPORT_C void WebSessionDouble_SetServersMissing(bool missing);
// The server of the CPU and kind, made when missing.
QX_EXPORT_C HostTesting::ScriptedOperationServer* WebSessionDouble_Server(const char* cpu, int kind);
// Connections of the live session not yet given back.
QX_EXPORT_C int WebSessionDouble_Connections();
// The journal, lines ended by "\n"; valid until the next call into the
// double.
QX_EXPORT_C const char* WebSessionDouble_Journal();

namespace WebEngineTesting {

// The double as a test drives it: the module of the tree's path, which the
// engine loaded from there.
class SessionDouble {
public:
    explicit SessionDouble(const std::string& path) : library_(path, "the web session double") {}

    void Reset() const { library_.Bind<void (*)()>("WebSessionDouble_Reset")(); }
    void SetManagerMissing(bool missing) const
    {
        library_.Bind<void (*)(bool)>("WebSessionDouble_SetManagerMissing")(missing);
    }
    void SetSessionMissing(bool missing) const
    {
        library_.Bind<void (*)(bool)>("WebSessionDouble_SetSessionMissing")(missing);
    }
    void SetServersMissing(bool missing) const
    {
        library_.Bind<void (*)(bool)>("WebSessionDouble_SetServersMissing")(missing);
    }
    HostTesting::ScriptedOperationServer& Server(const std::string& cpu, int kind) const
    {
        return *library_.Bind<HostTesting::ScriptedOperationServer* (*)(const char*, int)>(
            "WebSessionDouble_Server")(cpu.c_str(), kind);
    }
    int Connections() const { return library_.Bind<int (*)()>("WebSessionDouble_Connections")(); }
    std::vector<std::string> Journal() const
    {
        std::vector<std::string> lines;
        std::istringstream journal(library_.Bind<const char* (*)()>("WebSessionDouble_Journal")());
        for (std::string line; std::getline(journal, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    Platform::HeldLibrary library_;
};

}  // namespace WebEngineTesting
