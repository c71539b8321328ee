// The device list: the devices of the live session or of a saved trace data
// file, each with its component tree and trace routes.
#include <json/value.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "held_session.h"
#include "session.h"
#include "session_device.h"
#include "trace_faces.h"
#include "trace_route.h"
#include "uEnvironment.h"
#include "web_lumen_tools.h"

namespace {

constexpr int kNoSession = -1;
constexpr int kNoSessionManager = -2;
constexpr int kNoDevice = -3;

// The routes' modules of this kind are their sinks.
constexpr int32_t kSinkModules = 2;

// The names of the node's children, in the device's order.
std::vector<std::string> ChildNames(EvxTrace::IDevice_t& device, const std::string& parent)
{
    const int count = device.GetNumChildComponents(parent);
    if (count <= 0) {
        return {};
    }
    std::vector<std::string> names(static_cast<std::size_t>(count));
    const int filled = device.GetChildComponents(parent, names.data(), count);
    names.resize(static_cast<std::size_t>(std::clamp(filled, 0, count)));
    return names;
}

}  // namespace

int WebLumenTools::GetDevices(bool live, const std::string& traceDataFile, Json::Value& devices)
{
    const int cpuCount = CpuCount();
    sessionActive_.store(cpuCount > 0);
    if (live && cpuCount < 1) {
        lastError_ = "Debug session not available";
        return kNoSession;
    }
    if (!hasSessionLibrary_) {
        lastError_ = "Cannot get devices, qx_evxt_setup_manager not available";
        return kNoSession;
    }
    EvxTrace::ISessionManager_t* const manager = SessionManager();
    if (manager == nullptr) {
        lastError_ = "Cannot get session manager";
        return kNoSessionManager;
    }
    std::string error;
    EvxTrace::ISession_t* opened = nullptr;
    if (live) {
        opened = manager->ConnectToSession(error);
    } else {
        PrepareTraceFileEnvironment();
        opened = manager->ConnectToSession(traceDataFile, error);
    }
    if (opened == nullptr) {
        lastError_ = error;
        return kNoSessionManager;
    }
    const HeldSession session(*manager, opened);

    const int deviceCount = std::max((*session).GetNumDevices(), 0);
    std::vector<EvxTrace::IDevice_t*> sessionDevices(static_cast<std::size_t>(deviceCount), nullptr);
    if (deviceCount > 0) {
        (*session).GetDevices(sessionDevices.data(), deviceCount);
    }
    devices = Json::Value(Json::arrayValue);
    for (std::size_t index = 0; index < sessionDevices.size(); ++index) {
        if (sessionDevices[index] == nullptr) {
            lastError_ = "Cannot get device " + std::to_string(index);
            return kNoDevice;
        }
        ListDevice(*sessionDevices[index], devices.append(Json::Value(Json::objectValue)));
    }
    if (cleanupRegistrationPending_.load() && deviceCount != 0) {
        RegisterCleanupCallback();
        cleanupRegistrationPending_.store(false);
    }
    return 0;
}

std::string WebLumenTools::ComponentTypeName(const std::string& component) const
{
    const auto found = componentTypes_.find(component);
    return found != componentTypes_.end() ? found->second : std::string();
}

void WebLumenTools::PrepareTraceFileEnvironment()
{
    if (environmentPrepared_) {
        return;
    }
    environmentPrepared_ = true;
    // A variable set by the host stays as the host set it, and so does PATH.
    if (*QX_KEL::uEnvironment::GetVariable("LUMEN_XMLDB") != '\0') {
        return;
    }
    const std::string databases = baseFolder_ + "probe/analysis/xmldb/evx_config";
    QX_KEL::uEnvironment::SetVariable("LUMEN_XMLDB", databases.c_str());
    const std::string programs = baseFolder_ + "probe/analysis/bin";
    const std::string path = QX_KEL::uEnvironment::GetVariable("PATH");
    // An empty PATH gains no empty entry, which would stand for the working
    // folder.
    QX_KEL::uEnvironment::SetVariable("PATH", (path.empty() ? programs : path + ":" + programs).c_str());
}

void WebLumenTools::ListDevice(EvxTrace::IDevice_t& device, Json::Value& entry)
{
    const std::string name = device.GetName();
    const Json::UInt id = device.GetDeviceId();
    entry["name"] = name;
    entry["id"] = id;
    componentTypes_.clear();
    componentTypes_[name] = "device";
    Json::Value& info = entry["device_info"];
    info["name"] = name;
    info["id"] = id;
    info["type"] = "device";
    info["children"] = Components(device, name);
    info["trace_routes"] = TraceRoutes(device);
}

Json::Value WebLumenTools::Components(EvxTrace::IDevice_t& device, const std::string& parent)
{
    Json::Value components(Json::arrayValue);
    for (const std::string& name : ChildNames(device, parent)) {
        Json::Value& component = components.append(Json::Value(Json::objectValue));
        component["name"] = name;
        std::string localName;
        device.GetLocalName(name, localName);
        if (!localName.empty()) {
            component["local_name"] = localName;
        }
        const std::string type = device.GetComponentTypeName(device.GetComponentType(name));
        component["type"] = type;
        componentTypes_[name] = type;
        // The path as the session keeps it: the browser hands it back as a
        // file to open.
        const std::string programFile = device.GetProgramFile(name);
        if (!programFile.empty()) {
            component["out_file_name"] = programFile;
        }
        component["children"] = Components(device, name);
    }
    return components;
}

Json::Value WebLumenTools::TraceRoutes(EvxTrace::IDevice_t& device)
{
    Json::Value routes(Json::arrayValue);
    EvxTrace::IDevice_t::RouteList deviceRoutes;
    device.GetTraceRoutes(deviceRoutes);
    for (EvxTrace::TraceRoute_t* route : deviceRoutes) {
        if (route == nullptr) {
            continue;
        }
        Json::Value& entry = routes.append(Json::Value(Json::objectValue));
        entry["source"] = route->GetName();
        entry["receiver"] = route->GetReceiverType();
        std::vector<EvxTrace::TraceModule_t*> sinks;
        route->GetModules(kSinkModules, sinks);
        if (!sinks.empty() && sinks.front() != nullptr) {
            std::string sink;
            device.GetGlobalName(sinks.front()->GetName(), sink);
            entry["sink"] = sink;
        }
    }
    return routes;
}
