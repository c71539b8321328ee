// Operations, devices and properties: the engine's operation table and its
// device list and use-case menu.
#include <cstdint>
#include <map>
#include <string>

#include "front_pattern.h"
#include "web_operation.h"

namespace AsyncInterface {

namespace {

// The operation kinds a browser names, matched exactly.
const std::map<std::string, std::uint32_t> kOperationKinds = {
    {"EVX", WebOperation::kEventTriggering},
    {"Trace", WebOperation::kTrace},
    {"TDF", WebOperation::kTraceDataFile},
};

}  // namespace

void WebScope::GetDevices(const Json::Value& session, const JsonCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetDevices()");
    if (EngineMissing(error)) {
        return;
    }
    // JsonCpp's conversion failure ("live" a text, "tdf" an array) passes to
    // the caller with no lock held.
    const bool live = session.isMember("live") && session["live"].asBool();
    std::string traceDataFile;
    if (!live) {
        if (!session.isMember("tdf")) {
            Answer(error, "Missing tdf name for non-live session");
            return;
        }
        traceDataFile = session["tdf"].asString();
    }
    const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
    Json::Value devices;
    if (engine->GetDevices(live, traceDataFile, devices) != 0) {
        const std::string reason = engine->LastError();
        Answer(error, "Failed to get devices: " + reason);
        return;
    }
    Answer(success, devices);
}

void WebScope::CreateOperation(const std::string& name, const std::string& kind, const UIntCallback& success,
                               const ErrorCallback& error)
{
    QX_FRONT_CALLING("CreateOperation(%s, %s)", name.c_str(), kind.c_str());
    if (EngineMissing(error)) {
        return;
    }
    const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
    const auto known = kOperationKinds.find(kind);
    if (known == kOperationKinds.end()) {
        Answer(error, "Unrecognized operation type: " + kind);
        return;
    }
    int handle = -1;
    if (engine->CreateOperation(instanceNumber, name, handle, known->second) != 0) {
        const std::string reason = engine->LastError();
        Answer(error, "Failed to create operation: " + reason);
        return;
    }
    Answer(success, static_cast<std::uint32_t>(handle));
}

void WebScope::SetOperationOptions(std::uint32_t handle, const Json::Value& options, const UIntCallback& success,
                                   const ErrorCallback& error)
{
    QX_FRONT_CALLING("SetOperationOptions(%u)", handle);
    if (EngineMissing(error)) {
        return;
    }
    const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
    WebOperation* const operation = WebOperation::FindHandle(static_cast<int>(handle));
    if (operation == nullptr) {
        engine->SetLastError("Invalid operation handle");
        Answer(error, "Failed to set properties: " + engine->LastError());
        return;
    }
    WebOperation::ReadOptions(operation->linesPerPage, operation->tableEventPeriod, options);
    Answer(success, handle);
}

void WebScope::SetProperties(std::uint32_t handle, const Json::Value& descriptions, const UIntCallback& success,
                             const ErrorCallback& error)
{
    QX_FRONT_CALLING("SetProperties(%u)", handle);
    Standard(
        error, "Failed to set properties: ",
        [&] { return engine->SetProperties(static_cast<int>(handle), descriptions); },
        [&] { success(handle); });
}

void WebScope::GetProperties(std::uint32_t handle, const JsonCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetProperties(%u)", handle);
    Json::Value properties;
    Standard(
        error, "Failed to get properties in getTraceTest: ",
        [&] { return engine->GetProperties(static_cast<int>(handle), properties); },
        [&] { success(properties); });
}

void WebScope::SetEnableOperation(std::uint32_t handle, bool enable, const UIntCallback& success,
                                  const ErrorCallback& error)
{
    QX_FRONT_CALLING("SetEnableOperation(%u, %u)", handle, enable ? 1u : 0u);
    Standard(
        error, "Failed to set enable operation ",
        [&] { return engine->SetEnableOperation(static_cast<int>(handle), enable); }, [&] { success(1u); });
}

void WebScope::ReleaseOperation(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReleaseOperation(%u)", handle);
    Standard(
        error, "Failed to set enable operation ",
        [&] { return engine->ReleaseOperation(static_cast<int>(handle)); }, [&] { success(1u); });
}

void WebScope::GetUseCaseUrls(const Json::Value& selection, const JsonCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetUseCaseUrls");
    if (EngineMissing(error)) {
        return;
    }
    // Under the engine lock, as a failure writes the engine's last error
    // text, which commands of other connections write and read under it.
    const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
    Json::Value urls(Json::arrayValue);
    if (engine->GetUseCaseUrls(selection, urls) != 0) {
        const std::string reason = engine->LastError();
        Answer(error, "Failed to get use case URLs " + reason);
        return;
    }
    Answer(success, urls);
}

}  // namespace AsyncInterface
