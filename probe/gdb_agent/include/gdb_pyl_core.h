// One served core: its target adapter, its TCP byte stream on the core's
// port and the thread that waits for a GDB client, connects the target for
// it and goes back to waiting, until it is asked to end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "gdb_adapter.h"
#include "gdb_io.h"
#include "uThread.h"

namespace PYL_GDB_AGENT {

// The setting that opens the servers to other hosts: "any" listens on every
// IPv4 address, an address listens on that one; unset, loopback only.
constexpr const char* kBindSetting = "QX_GDB_AGENT_BIND";

class GdbPylCore : public QX_KEL::uRunnable {
public:
    // Takes the adapter over; a null one throws "Null adapter".
    explicit GdbPylCore(GdbAdapter* adapter);
    GdbPylCore(const GdbPylCore&) = delete;
    GdbPylCore& operator=(const GdbPylCore&) = delete;
    // Asks the thread to end and waits for it before the byte stream and the
    // adapter go.
    ~GdbPylCore() override;

    // Stores the port and makes the byte stream (not listening yet) and the
    // thread object; true.
    bool Init(uint32_t port);
    // Starts the thread: false without a thread object or while a thread of
    // this core runs; a thread that ended is replaced by a new one.
    bool Start();
    // Asks the thread to end and waits up to 1000 ms; a thread still busy
    // with a client keeps serving it (the request is withdrawn), and after
    // 1000 ms more the result tells whether it has ended. True without a
    // thread object.
    bool Stop();
    // "Connected to client", "Waiting for client" (a thread was started) or
    // "Not Running".
    std::string GetStatusText() const;

    uint32_t port() const { return port_; }
    bool HasThread() const { return thread_ != nullptr; }
    // A thread was started (it may have ended since).
    bool IsStarted() const { return thread_ != nullptr && thread_->IsStarted(); }
    // Waits up to the time-out for a started thread to end: false once it
    // has; true while it runs and for a thread never started.
    bool IsRunning(uint32_t milliseconds);

    // The thread.
    void Run() override;

private:
    std::unique_ptr<GdbAdapter> adapter_;
    std::unique_ptr<IGdbIo> io_;
    std::unique_ptr<QX_KEL::uThread> thread_;
    uint32_t port_ = 0xFFFFFFFF;
    std::atomic<bool> exitRequested_{false};
    std::atomic<bool> clientConnected_{false};
    // Set by the destructor: ends a served client as well as the waiting.
    std::atomic<bool> released_{false};
};

// A new core over the adapter, or null with the reason in error.
GdbPylCore* CreateServerCore(GdbAdapter* adapter, std::string& error);

}  // namespace PYL_GDB_AGENT
