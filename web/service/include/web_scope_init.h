// The web trace service's start: loading WebScope.so makes the one
// WebScopeInit of the process, whose server thread listens on a free port of
// 127.0.0.1 and serves for as long as the process lives. The port is what a
// browser front end connects to.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/export.h"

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

    // The port is stored before has-port, so that a reader that sees
    // has-port true finds the port in place.
    std::atomic<uint16_t> port_{0};
    std::atomic<bool> hasPort_{false};
};
