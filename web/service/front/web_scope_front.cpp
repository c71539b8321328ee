#include "web_scope_front.h"

#include <cstdint>

#include "front_pattern.h"
#include "install_root.h"
#include "object_file_info.h"
#include "platform/dynamic_library.h"
#include "profile_handle.h"

namespace AsyncInterface {

namespace {

// This module's own path: the file the loader found it in; "" when unknown.
std::string OwnModulePath()
{
    return Platform::ModulePathOf(reinterpret_cast<const void*>(&InstallRootOf));
}

}  // namespace

// Fronts are made one at a time, on the server thread that opens the
// connections.
std::int32_t WebScope::nextInstanceNumber = 0;

WebScope::WebScope()
    : instanceNumber(nextInstanceNumber++),
      installRoot(InstallRootOf(OwnModulePath())),
      engine(WebLumenTools::GetInstance())
{
    QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "WebScope: WebScope instance: 0x%llX", Address());
    if (engine == nullptr) {
        // The engine names the reader it loaded; without one the object files
        // are read through the reader of this module's installation.
        if (ObjectFileInfo::ReaderLibrary().empty()) {
            ObjectFileInfo::SetReaderLibrary(installRoot + "/wkb_base/DbgCore/bin/qx_objread.so");
        }
        return;
    }
    eventHandler = std::make_unique<EventHandler>(
        installRoot,
        [this](const std::string& target, const std::string& eventName, const std::string& description) {
            FireTargetEvent(target, eventName, description);
        },
        [this](const std::string& eventName, const Json::Value& info) { FireSystemEvent(eventName, info); },
        [this](unsigned handle, unsigned size, bool isFinal, unsigned gaps) {
            FireTraceTableSizeEvent(handle, size, isFinal, gaps);
        });
    engine->AddNotificationClient(eventHandler.get());
}

WebScope::~WebScope()
{
    if (eventHandler != nullptr && engine != nullptr) {
        engine->RemoveNotificationClient(eventHandler.get());
    }
    eventHandler.reset();
}

unsigned long long WebScope::Address() const
{
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this));
}

bool WebScope::EngineMissing(const ErrorCallback& error)
{
    if (engine != nullptr) {
        return false;
    }
    Answer(error, FrontTexts::kNoEngine);
    return true;
}

void WebScope::ReadTable(std::uint32_t handle, TableView view, const char* prefix, const TableCallback& success,
                         const ErrorCallback& error)
{
    std::uint32_t count = 0;
    Json::Value table(Json::objectValue);
    Standard(
        error, prefix, [&] { return (engine->*view)(static_cast<int>(handle), count, table); },
        [&] { success(count, table); });
}

void WebScope::Shutdown(const DoneCallback& done)
{
    QX_FRONT_CALLING("Shutdown");
    if (engine != nullptr) {
        const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
        engine->Shutdown(instanceNumber);
        ProfileHandle::ReleaseOwner(static_cast<std::uint32_t>(instanceNumber));
        if (eventHandler != nullptr) {
            engine->RemoveNotificationClient(eventHandler.get());
            eventHandler.reset();
        }
    }
    done();
    QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "WebScope (0x%llX) Returning Shutdown", Address());
}

boost::signals2::connection WebScope::ConnectCustomEvent(const CustomEventSlot& slot)
{
    return customEventSignal.connect(slot);
}

boost::signals2::connection WebScope::ConnectTargetEvent(const TargetEventSlot& slot)
{
    return targetEventSignal.connect(slot);
}

boost::signals2::connection WebScope::ConnectSystemEvent(const SystemEventSlot& slot)
{
    return systemEventSignal.connect(slot);
}

boost::signals2::connection WebScope::ConnectTraceTableSizeEvent(const TraceTableSizeEventSlot& slot)
{
    return traceTableSizeEventSignal.connect(slot);
}

void WebScope::FireTargetEvent(const std::string& target, const std::string& eventName,
                               const std::string& description)
{
    const boost::lock_guard<boost::mutex> hold(frontLock);
    targetEventSignal(target, eventName, description);
}

void WebScope::FireSystemEvent(const std::string& eventName, const Json::Value& info)
{
    const boost::lock_guard<boost::mutex> hold(frontLock);
    systemEventSignal(eventName, info);
}

void WebScope::FireTraceTableSizeEvent(unsigned handle, unsigned size, bool isFinal, unsigned gaps)
{
    const boost::lock_guard<boost::mutex> hold(frontLock);
    traceTableSizeEventSignal(handle, size, isFinal, gaps);
}

}  // namespace AsyncInterface
