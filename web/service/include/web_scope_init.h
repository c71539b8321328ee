// The web trace service's start: loading WebScope.so makes the one
// WebScopeInit of the process, whose server thread listens on a free port of
// 127.0.0.1 and serves until the process exits. The port is what a browser
// front end connects to.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/export.h"

class CommandServer;

class WebScopeInit {
public:
    // The process's one object, made on the first call (the library's load).
    QX_EXPORT static WebScopeInit* getInstance();
    // The listening port; 0 until the server listens.
    QX_EXPORT uint16_t getPortNumber();
    // True once the server listens; never false again.
    QX_EXPORT bool hasPortNumber();

    WebScopeInit(const WebScopeInit&) = delete;
    WebScopeInit& operator=(const WebScopeInit&) = delete;

private:
    // Starts the server thread; throws when it cannot be started.
    WebScopeInit();
    static void RunServer(WebScopeInit* self);
    // On the server thread as each connection is accepted: takes up what the
    // host's asking for the port published, and at the first connection
    // registers StopAtExit with the process's exit handlers.
    void OnConnection();
    // The exit handler (also run when the library is unloaded): StopServer
    // on the one object. Nothing escapes it.
    static void StopAtExit();
    // Stops the event loop and waits at most kExitWait for the server thread
    // to end, then joins it; from the server thread itself it only stops.
    void StopServer();

    // The port is stored before has-port, so that a reader that sees
    // has-port true finds the port in place.
    std::atomic<uint16_t> port_{0};
    std::atomic<bool> hasPort_{false};
    // Set (release) by the two getters. The server thread starts in the
    // library's first initialiser, before the static objects of its other
    // files (among them the strings a handshake reads) are made, and the end
    // of the load is nothing it can wait for. A client connects once the
    // host, which asks after the load, has the port: each connection's first
    // step reads this flag (acquire), so that the server thread sees the
    // whole library made.
    std::atomic<bool> portAsked_{false};
    // Joined at exit when it ends in time; the object is never destroyed,
    // so a thread left running never ends the process.
    std::thread serverThread_;
    // Guards the server while its loop may run, the stop and the end.
    std::mutex serverLock_;
    std::condition_variable serverEnded_;
    CommandServer* server_ = nullptr;
    // The server once its loop has ended: never destroyed, since the
    // connections' workers may still send and close through it, and held
    // here so that what it owns stays reachable rather than lost.
    CommandServer* endedServer_ = nullptr;
    bool stopping_ = false;
    bool ended_ = false;
    // The server thread's alone.
    bool watchingForExit_ = false;
};
