// What the engine's tests share: the engine over the host's installation
// tree, a device listing with its text, and the live session held as the host
// holds it while it serves.
#pragma once

#include <json/value.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "qx_testing/scoped_environment.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "web_java_interface.h"
#include "web_lumen_tools.h"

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
