// What the engine's tests share: the engine over the host's installation
// tree, its calls under the engine lock, the wait for a trace's reading, a
// device listing with its text, and the live session held as the host holds
// it while it serves.
#pragma once

#include <json/value.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/scoped_environment.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "web_java_interface.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace EngineTesting {

// The installation tree the build lays out.
inline const std::string kBase = QX_HOST_INSTALL_DIR "/wkb_base/";
inline const std::string kTargets = QX_BIN_DIR "/targets/";
inline const std::string kPropertyDatabases = QX_BIN_DIR "/property_db";

// The engine of the process, the host's base folder named first; null when it
// cannot be made.
inline WebLumenTools* Engine(const std::string& base = kBase)
{
    WebJavaInterface::getInstance()->setBaseDir(base);
    return WebLumenTools::GetInstance();
}

// The call of the engine under its lock, as the front class makes it.
template <typename Call>
auto Locked(WebLumenTools& engine, const Call& call)
{
    const std::lock_guard<boost::mutex> hold(engine.EngineLock());
    return call(engine);
}

// A new trace record (kind 2) of the CPU, without its trace: its handle.
inline int NewTraceRecord(const std::string& cpu, std::uint32_t linesPerPage)
{
    const int handle = WebOperation::CreateHandle();
    WebOperation& record = *WebOperation::FindHandle(handle);
    record.kind = WebOperation::kTrace;
    record.name = cpu;
    record.linesPerPage = linesPerPage;
    return handle;
}

// Ends the records a test made: each trace destroyed, a record without one
// released.
inline void EndRecords(WebLumenTools& engine, const std::vector<int>& handles)
{
    for (const int handle : handles) {
        if (Locked(engine, [&](WebLumenTools& locked) { return locked.DestroyTrace(handle); }) == -2) {
            WebOperation::ReleaseHandle(handle);
        }
    }
}

// Waits for the end of the record's reading and of its worker; false after
// 10 s.
inline bool WaitRead(const std::shared_ptr<WebOperation>& record)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(record->readDone.load() && record->activeReaders.load() == 0)) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct Listing {
    int result = 0;
    Json::Value devices;
    std::string error;
};

// GetDevices under the engine lock, as the front class calls it.
inline Listing ListDevices(WebLumenTools& engine, bool live, const std::string& traceDataFile = "")
{
    Listing listing;
    const std::lock_guard<boost::mutex> hold(engine.EngineLock());
    listing.result = engine.GetDevices(live, traceDataFile, listing.devices);
    listing.error = engine.LastError();
    return listing;
}

// The live session of a target configuration, held while the object lives;
// connecting it simulates the configuration's boards.
class HeldLiveSession {
public:
    HeldLiveSession(WebLumenTools& engine, const std::string& configuration)
        : manager_(Manager(engine))
    {
        environment_.Set("WKB_CONNECTION_FILE", configuration);
        environment_.Set("LUMEN_XMLDB", kPropertyDatabases);
        std::string error;
        session_ = manager_.ConnectToSession(error);
        if (session_ == nullptr) {
            throw std::runtime_error("no live session of " + configuration + ": " + error);
        }
    }
    ~HeldLiveSession() { manager_.DisconnectSession(session_); }
    HeldLiveSession(const HeldLiveSession&) = delete;
    HeldLiveSession& operator=(const HeldLiveSession&) = delete;

    EvxTrace::ISession_t& Session() const { return *session_; }

    EvxTrace::IDevice_t& Device(int index) const
    {
        std::vector<EvxTrace::IDevice_t*> devices(static_cast<std::size_t>(session_->GetNumDevices()), nullptr);
        session_->GetDevices(devices.data(), static_cast<int>(devices.size()));
        return *devices.at(static_cast<std::size_t>(index));
    }

private:
    static EvxTrace::ISessionManager_t& Manager(WebLumenTools& engine)
    {
        EvxTrace::ISessionManager_t* manager = engine.SessionManager();
        if (manager == nullptr) {
            throw std::runtime_error("the engine has no session manager");
        }
        return *manager;
    }

    EvxTrace::ISessionManager_t& manager_;
    QxTesting::ScopedEnvironment environment_;
    EvxTrace::ISession_t* session_ = nullptr;
};

}  // namespace EngineTesting
