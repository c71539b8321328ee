#include "gdb_pyl_core.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "server/gdb_rsp_server.h"
#include "system/agent_display.h"
#include "uEnvironment.h"

namespace PYL_GDB_AGENT {

namespace {

// The time a waiting thread gives each accept, which bounds how long a stop
// request of an idle server waits.
constexpr int32_t kAcceptMilliseconds = 100;
constexpr unsigned kStopWaitMilliseconds = 1000;
// "<name padded to 21>text", as printf's "%-21s" pads.
std::string NamedLine(const char* name, const char* text)
{
    // Formatted whole, however long the name.
    std::string shown = name != nullptr ? name : "";
    if (shown.size() < 21) {
        shown.resize(21, ' ');
    }
    return shown + text;
}

// The address the server listens on: loopback unless the setting opens it.
std::string BindAddress()
{
    const std::string setting = QX_KEL::uEnvironment::GetVariable(kBindSetting);
    if (setting.empty()) {
        return GdbTcpipIo::kDefaultBindAddress;
    }
    return setting == "any" ? std::string() : setting;
}

}  // namespace

GdbPylCore::GdbPylCore(GdbAdapter* adapter) : adapter_(adapter)
{
    if (adapter == nullptr) {
        throw std::runtime_error("Null adapter");
    }
}

GdbPylCore::~GdbPylCore()
{
    if (thread_ != nullptr && thread_->IsStarted()) {
        // A served client is let go too (a running target is halted first).
        released_ = true;
        exitRequested_ = true;
        thread_->Wait();
    }
    thread_.reset();
    io_.reset();
    adapter_.reset();
}

bool GdbPylCore::Init(uint32_t port)
{
    port_ = port;
    const std::string address = BindAddress();
    io_ = std::make_unique<GdbTcpipIo>(static_cast<int32_t>(port), address.empty() ? nullptr : address.c_str());
    thread_ = std::make_unique<QX_KEL::uThread>(this);
    return true;
}

bool GdbPylCore::Start()
{
    if (thread_ == nullptr) {
        return false;
    }
    if (thread_->IsStarted()) {
        if (!thread_->Wait(0)) {
            return false;
        }
        thread_ = std::make_unique<QX_KEL::uThread>(this);
    }
    // Cleared before the thread exists, so that a stop asked for at once is
    // not lost.
    exitRequested_ = false;
    return thread_->Start();
}

bool GdbPylCore::Stop()
{
    if (thread_ == nullptr) {
        return true;
    }
    exitRequested_ = true;
    if (thread_->Wait(kStopWaitMilliseconds)) {
        return true;
    }
    exitRequested_ = false;
    return thread_->Wait(kStopWaitMilliseconds);
}

std::string GdbPylCore::GetStatusText() const
{
    if (clientConnected_) {
        return "Connected to client";
    }
    return IsStarted() ? "Waiting for client" : "Not Running";
}

bool GdbPylCore::IsRunning(uint32_t milliseconds)
{
    if (thread_ == nullptr) {
        return false;
    }
    if (!thread_->IsStarted()) {
        return true;
    }
    return !thread_->Wait(milliseconds);
}

void GdbPylCore::Run()
{
    if (io_ == nullptr || adapter_ == nullptr) {
        return;
    }
    // A port that cannot be opened makes every accept time out.
    io_->Open();
    if (adapter_->Open() == 0 && !exitRequested_) {
        do {
            const char* name = adapter_->GetName();
            Show(kProgressLevel, NamedLine(name, "Waiting for client\n"));
            bool accepted = false;
            while (!accepted) {
                const uint32_t result = io_->Accept(kAcceptMilliseconds);
                if (exitRequested_ || released_) {
                    break;
                }
                // A client gone before it could be accepted leaves no peer:
                // wait for the next.
                accepted = result != kGdbIoTimeout && io_->IsConnected() == kGdbIoOk;
            }
            if (!accepted) {
                break;
            }
            Show(kProgressLevel, NamedLine(name, "Client connected..."));
            clientConnected_ = true;
            Show(kProgressLevel, "Connecting to Target\n");
            uint32_t connected = kAdapterFailed;
            try {
                connected = adapter_->Connect();
            } catch (const std::exception& error) {
                Show(kErrorLevel, error.what());
            } catch (...) {
                Show(kErrorLevel, "Unknown exception");
            }
            if (connected != kAdapterOk) {
                Show(kErrorLevel, "Connection failed...exiting\n");
                exitRequested_ = true;
            } else {
                Show(kProgressLevel, "Target connected...Starting server\n");
                const bool agentExit = GdbRspServer(*io_, *adapter_, &released_).Run();
                exitRequested_ = agentExit || released_;
                Show(kProgressLevel, NamedLine(name, "Client disconnected...") + "Stopping server\n");
                Show(kProgressLevel, "Disconnecting from Target\n");
                adapter_->Disconnect();
            }
            clientConnected_ = false;
        } while (!exitRequested_);
    }
    adapter_->Close();
    io_->Close();
}

GdbPylCore* CreateServerCore(GdbAdapter* adapter, std::string& error)
{
    try {
        return new GdbPylCore(adapter);
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "Unknown exception";
    }
    return nullptr;
}

}  // namespace PYL_GDB_AGENT
