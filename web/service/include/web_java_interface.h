// The bridge between the web trace service and the host's Java side. The host
// loads WebScope.so into its Java VM and talks to it through the native
// methods of com/qx/dbgtrc/webapp/WebScopeInterface (web_java_natives.h); the
// service asks the host back for its folders, its views and its file dialogs
// through static methods of the same class. One process-wide object carries
// both directions, the fall-back values of a host without Java, and the
// debug-session notifications for the clients registered with it.
//
// Result codes of the calls into Java: 0 success; kMethodMissing the class
// lacks the callback; kAttachFailed the calling thread could not be attached
// (and, for the folder getters, also no Java side and no fall-back);
// kNoJavaSide no Java VM or class (view calls) or the folder getter's callback
// missing; kNoDebugSession (disassembly view only); kNoAnswer a callback that
// threw, answered no selection, or a file dialog without Java and without a
// stored answer. Any other value is the Java callback's own int result, or,
// for the file dialog, the VM's code for a failed attach.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/export.h"

namespace Json {
class Value;
}  // namespace Json

namespace EvxTrace {
class ISessionManager_t;
}  // namespace EvxTrace

// What the engine hears of the host's debug session. Called on the thread of
// the native method that caused it, under the bridge's client lock.
class WebJavaNotificationIF {
public:
    virtual void OnDebugSessionAvailable(bool available) = 0;
    virtual void OnDebugContextUpdate(const std::vector<std::string>& context) = 0;

protected:
    ~WebJavaNotificationIF() = default;
};

class WebJavaInterface {
public:
    static constexpr int kNoAnswer = -1;
    static constexpr int kMethodMissing = -100;
    static constexpr int kAttachFailed = -101;
    static constexpr int kNoJavaSide = -102;
    static constexpr int kNoDebugSession = -103;

    // The process's one object, made on the first call and never destroyed.
    QX_EXPORT static WebJavaInterface* getInstance();

    // With an environment: keeps the VM, the class and the ids of the
    // callbacks it has. Then keeps the base folder and loads the property kit
    // and the session library of its analysis folder; what fails to load
    // leaves the device queries answering nothing.
    QX_EXPORT void initJavaInterface(JNIEnv* env, const char* baseFolder);
    // Fall-back folders of a host without Java; ignored once the Java VM and
    // class are known.
    QX_EXPORT void setBaseDir(const std::string& folder);
    QX_EXPORT void setUsecaseDir(const std::string& folder);
    // The answer of the next file dialog that runs without Java.
    QX_EXPORT void setFileSelection(const std::string& fileName, const std::string& extension);
    // The WebSocket port once the server listens, else -1.
    QX_EXPORT int getWebScopePortNumber();
    // The first device of the live session: its id, and for a non-empty name
    // the device's local name and component type name of it. False without a
    // live session or device.
    QX_EXPORT bool getProcessorInfo(const std::string& name, uint32_t& deviceId, std::string& typeName,
                                    std::string& localName);
    QX_EXPORT void setDebugSessionAvailable(bool available);
    QX_EXPORT void updateDebugContext(const std::vector<std::string>& context);

    // Registers a client for the notifications; true when it was not there.
    bool AddClient(WebJavaNotificationIF* client);
    // Waits for a notification in progress; the client is never called again.
    void RemoveClient(WebJavaNotificationIF* client);

    // The live session's device count; the id of the device at the index, 0
    // when it is out of range or there is no such device.
    int GetNumDevices();
    uint32_t GetDeviceID(int index);

    // The host's folders: from Java when it is known, else the fall-back.
    int GetBaseDir(std::string& folder);
    int GetUsecaseDir(std::string& folder);
    // The address is hexadecimal text, with or without "0x".
    int SetDisassemblyViewAddress(const std::string& address);
    int SetEditorViewLocation(const std::string& fileName, int lineNumber);
    // Options: "style" ("save" for a save dialog), "title", "path",
    // "extensions" and "names". The outputs are written only on 0.
    int FileDialog(const Json::Value& options, std::string& fileName, int& extensionIndex);

    WebJavaInterface(const WebJavaInterface&) = delete;
    WebJavaInterface& operator=(const WebJavaInterface&) = delete;

private:
    using GetSessionManager = EvxTrace::ISessionManager_t* (*)();

    // What the calls into Java need, copied out under the state lock so that
    // no lock is held while Java runs.
    struct JavaSide {
        JavaVM* vm = nullptr;
        jclass webScopeClass = nullptr;
        jmethodID setDisassemblyViewAddress = nullptr;
        jmethodID setEditorViewLocation = nullptr;
        jmethodID fileDialog = nullptr;
        jmethodID getUsecaseDir = nullptr;
        jmethodID getBaseDir = nullptr;

        bool Known() const { return vm != nullptr && webScopeClass != nullptr; }
    };

    struct Fallback {
        bool present = false;
        std::string folder;
    };

    WebJavaInterface() = default;

    // A view callback: called with the environment, the class and its id;
    // answers its result, or kNoAnswer.
    using ViewCall = std::function<jint(JNIEnv* env, jclass webScope, jmethodID view)>;

    JavaSide Java();
    // kNoJavaSide, kAttachFailed or kMethodMissing before the call, kNoAnswer
    // when it throws, else its result.
    int CallView(jmethodID JavaSide::*view, const ViewCall& call);
    int GetFolder(jmethodID JavaSide::*getter, Fallback WebJavaInterface::*fallback, std::string& folder);
    void SetFallback(Fallback WebJavaInterface::*fallback, const std::string& folder);
    int FileDialogWithoutJava(const Json::Value& options, std::string& fileName, int& extensionIndex);
    void NotifyClients(const std::function<void(WebJavaNotificationIF&)>& notify);

    // Guards the Java side, the fall-backs, the selection and the library
    // handles.
    std::mutex stateLock_;
    JavaSide java_;
    Fallback baseFolder_;
    Fallback usecaseFolder_;
    bool hasFileSelection_ = false;
    std::string selectionFileName_;
    std::string selectionExtension_;
    void* propertyKitLibrary_ = nullptr;
    void* sessionLibrary_ = nullptr;

    std::atomic<GetSessionManager> getSessionManager_{nullptr};

    std::atomic<bool> debugSessionAvailable_{false};

    // One device query at a time on the live session, which has no lock of
    // its own.
    std::mutex sessionLock_;

    // Taken before any client's own locks. Recursive, so that a client may
    // register or remove clients from within a notification.
    std::recursive_mutex clientLock_;
    std::set<WebJavaNotificationIF*> clients_;
};
