// The bridge's process-wide object: its start from the Java side, the
// fall-back values, the device queries on the live session and the
// notifications of its clients. The calls into Java are in
// web_java_callbacks.cpp.
#include "web_java_interface.h"

#include <string>
#include <utility>
#include <vector>

#include "dll_load.h"
#include "jni_support.h"
#include "platform/dynamic_library.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "web_scope_init.h"

namespace {

constexpr const char* kWebScopeClass = "com/qx/dbgtrc/webapp/WebScopeInterface";
constexpr const char* kFolderGetter = "()Ljava/lang/String;";

// A library of the host's analysis folder, one separator between the base
// and the rest whether or not the base ends in one.
std::string AnalysisLibrary(const std::string& baseFolder, const char* name)
{
    std::string path = baseFolder;
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path + "/probe/analysis/bin/" + name + ".so";
}

// The static method's id, null (its lookup error cleared) when the class lacks it.
jmethodID StaticMethod(JNIEnv* env, jclass webScopeClass, const char* name, const char* signature)
{
    const jmethodID method = env->GetStaticMethodID(webScopeClass, name, signature);
    return JniSupport::ClearException(env) ? nullptr : method;
}

// The live session for one device query, given back however the query ends.
class LiveSession {
public:
    explicit LiveSession(EvxTrace::ISessionManager_t* (*getSessionManager)())
    {
        if (getSessionManager == nullptr) {
            return;
        }
        manager_ = getSessionManager();
        if (manager_ != nullptr) {
            std::string error;
            session_ = manager_->ConnectToSession(error);
        }
    }
    ~LiveSession()
    {
        if (session_ != nullptr) {
            manager_->DisconnectSession(session_);
        }
    }
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // Null without a live session.
    EvxTrace::ISession_t* get() const { return session_; }

    // The session's devices in session order, entries null for a device that
    // cannot be made.
    std::vector<EvxTrace::IDevice_t*> Devices() const
    {
        const int count = session_->GetNumDevices();
        std::vector<EvxTrace::IDevice_t*> devices(count > 0 ? static_cast<std::size_t>(count) : 0, nullptr);
        if (!devices.empty()) {
            session_->GetDevices(devices.data(), count);
        }
        return devices;
    }

private:
    EvxTrace::ISessionManager_t* manager_ = nullptr;
    EvxTrace::ISession_t* session_ = nullptr;
};

}  // namespace

WebJavaInterface* WebJavaInterface::getInstance()
{
    // Never destroyed: the engine and the host's threads may call it until
    // the process is gone.
    static WebJavaInterface* const instance = new WebJavaInterface;
    return instance;
}

void WebJavaInterface::initJavaInterface(JNIEnv* env, const char* baseFolder)
{
    JavaSide java;
    if (env != nullptr) {
        if (env->GetJavaVM(&java.vm) != JNI_OK) {
            java.vm = nullptr;
        }
        const jclass found = env->FindClass(kWebScopeClass);
        if (!JniSupport::ClearException(env) && found != nullptr) {
            java.webScopeClass = static_cast<jclass>(env->NewGlobalRef(found));
            JniSupport::ClearException(env);
            env->DeleteLocalRef(found);
        }
        if (java.webScopeClass != nullptr) {
            const jclass webScope = java.webScopeClass;
            java.setDisassemblyViewAddress = StaticMethod(env, webScope, "setDisassemblyViewAddress", "(J)I");
            java.setEditorViewLocation = StaticMethod(env, webScope, "setEditorViewLocation", "(Ljava/lang/String;I)I");
            java.fileDialog = StaticMethod(env, webScope, "fileDialog",
                                           "(ZLjava/lang/String;Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/"
                                           "String;)Lcom/qx/dbgtrc/webapp/FileSelection;");
            java.getUsecaseDir = StaticMethod(env, webScope, "getUsecaseDir", kFolderGetter);
            java.getBaseDir = StaticMethod(env, webScope, "getBaseDir", kFolderGetter);
        }
    }
    const std::string base = baseFolder != nullptr ? baseFolder : "";
    // A library that fails to load is not reported: the device queries then
    // answer that there are no devices.
    void* const propertyKit = Platform::OpenLibrary(AnalysisLibrary(base, "EvxPropertyKit"));
    void* const session = Platform::OpenLibrary(AnalysisLibrary(base, "qx_evxt_session"));
    const auto getSessionManager = reinterpret_cast<GetSessionManager>(dll_symbol(session, "EVXT_GetSessionManager"));

    const std::lock_guard<std::mutex> hold(stateLock_);
    if (env != nullptr) {
        // A class kept by an earlier start stays referenced: another thread
        // may be calling into it right now.
        java_ = java;
    }
    baseFolder_ = Fallback{true, base};
    propertyKitLibrary_ = propertyKit;
    sessionLibrary_ = session;
    getSessionManager_.store(getSessionManager);
}

void WebJavaInterface::setBaseDir(const std::string& folder)
{
    SetFallback(&WebJavaInterface::baseFolder_, folder);
}

void WebJavaInterface::setUsecaseDir(const std::string& folder)
{
    SetFallback(&WebJavaInterface::usecaseFolder_, folder);
}

void WebJavaInterface::SetFallback(Fallback WebJavaInterface::*fallback, const std::string& folder)
{
    const std::lock_guard<std::mutex> hold(stateLock_);
    if (!java_.Known()) {
        this->*fallback = Fallback{true, folder};
    }
}

void WebJavaInterface::setFileSelection(const std::string& fileName, const std::string& extension)
{
    const std::lock_guard<std::mutex> hold(stateLock_);
    hasFileSelection_ = true;
    selectionFileName_ = fileName;
    selectionExtension_ = extension;
}

int WebJavaInterface::getWebScopePortNumber()
{
    try {
        WebScopeInit* const service = WebScopeInit::getInstance();
        return service->hasPortNumber() ? service->getPortNumber() : -1;
    } catch (...) {
        // The server thread could not be started.
        return -1;
    }
}

int WebJavaInterface::GetNumDevices()
{
    try {
        const std::lock_guard<std::mutex> query(sessionLock_);
        const LiveSession session(getSessionManager_.load());
        return session.get() != nullptr ? session.get()->GetNumDevices() : 0;
    } catch (...) {
        return 0;
    }
}

uint32_t WebJavaInterface::GetDeviceID(int index)
{
    try {
        const std::lock_guard<std::mutex> query(sessionLock_);
        const LiveSession session(getSessionManager_.load());
        if (session.get() == nullptr || index < 0 || index >= session.get()->GetNumDevices()) {
            return 0;
        }
        EvxTrace::IDevice_t* const device = session.Devices().at(static_cast<std::size_t>(index));
        return device != nullptr ? device->GetDeviceId() : 0;
    } catch (...) {
        return 0;
    }
}

bool WebJavaInterface::getProcessorInfo(const std::string& name, uint32_t& deviceId, std::string& typeName,
                                        std::string& localName)
{
    try {
        const std::lock_guard<std::mutex> query(sessionLock_);
        const LiveSession session(getSessionManager_.load());
        if (session.get() == nullptr) {
            return false;
        }
        // A session without devices has no first device to answer for.
        const std::vector<EvxTrace::IDevice_t*> devices = session.Devices();
        if (devices.empty() || devices.front() == nullptr) {
            return false;
        }
        EvxTrace::IDevice_t& device = *devices.front();
        const uint32_t id = device.GetDeviceId();
        std::string local;
        std::string type;
        if (!name.empty()) {
            device.GetLocalName(name, local);
            type = device.GetComponentTypeName(device.GetComponentType(name));
        }
        deviceId = id;
        localName = std::move(local);
        typeName = std::move(type);
        return true;
    } catch (...) {
        return false;
    }
}

void WebJavaInterface::setDebugSessionAvailable(bool available)
{
    // Under the client lock, so that the flag that stays is the one the
    // clients heard last.
    const std::lock_guard<std::recursive_mutex> hold(clientLock_);
    debugSessionAvailable_.store(available);
    NotifyClients([available](WebJavaNotificationIF& client) { client.OnDebugSessionAvailable(available); });
}

void WebJavaInterface::updateDebugContext(const std::vector<std::string>& context)
{
    NotifyClients([&context](WebJavaNotificationIF& client) { client.OnDebugContextUpdate(context); });
}

bool WebJavaInterface::AddClient(WebJavaNotificationIF* client)
{
    const std::lock_guard<std::recursive_mutex> hold(clientLock_);
    return clients_.insert(client).second;
}

void WebJavaInterface::RemoveClient(WebJavaNotificationIF* client)
{
    const std::lock_guard<std::recursive_mutex> hold(clientLock_);
    clients_.erase(client);
}

void WebJavaInterface::NotifyClients(const std::function<void(WebJavaNotificationIF&)>& notify)
{
    const std::lock_guard<std::recursive_mutex> hold(clientLock_);
    // The clients registered when the notification starts; one that an
    // earlier client removes meanwhile is skipped.
    const std::vector<WebJavaNotificationIF*> registered(clients_.begin(), clients_.end());
    for (WebJavaNotificationIF* client : registered) {
        if (clients_.count(client) == 0) {
            continue;
        }
        try {
            notify(*client);
        } catch (...) {
            // A failing client must not keep the others from hearing it, nor
            // reach the Java side.
        }
    }
}

WebJavaInterface::JavaSide WebJavaInterface::Java()
{
    const std::lock_guard<std::mutex> hold(stateLock_);
    return java_;
}
