// The traces of operations: creation, capture, the program file, the
// decoder's columns, the reading and the end of a trace.
#include <json/value.h>

#include <string>
#include <vector>

#include "front_pattern.h"

namespace AsyncInterface {

void WebScope::CreateTrace(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("CreateTrace(%u)", handle);
    if (engine == nullptr) {
        // Without an engine there is no bridge, whose events the front lock
        // would keep apart from the reply.
        error(FrontTexts::kNoEngine);
        QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "WebScope (0x%llX) Returning CreateTrace", Address());
        return;
    }
    const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
    if (engine->CreateTrace(static_cast<int>(handle)) != 0) {
        const std::string reason = engine->LastError();
        Answer(error, "CreateTrace failed: " + reason);
    } else {
        Answer(success, 1u);
    }
    QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "WebScope (0x%llX) Returning CreateTrace", Address());
}

void WebScope::CreateTraceDb(std::uint32_t handle, const Json::Value& parameters, const UIntCallback& success,
                             const ErrorCallback& error)
{
    QX_FRONT_CALLING("CreateTraceDb(%u)", handle);
    Standard(
        error, "CreateTrace failed: ",
        [&] { return engine->CreateTrace(static_cast<int>(handle), true, parameters); }, [&] { success(1u); });
}

void WebScope::DestroyTrace(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("DestroyTrace(%u)", handle);
    Standard(
        error, "DestroyTrace failed: ", [&] { return engine->DestroyTrace(static_cast<int>(handle)); },
        [&] { success(1u); });
}

void WebScope::StartTraceCapture(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("StartTraceCapture(%u)", handle);
    Standard(
        error, "StartTraceCapture failed: ", [&] { return engine->StartTraceCapture(static_cast<int>(handle)); },
        [&] { success(1u); });
}

void WebScope::StopTraceCapture(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("StopTraceCapture(%u)", handle);
    Standard(
        error, "StopTraceCapture failed: ", [&] { return engine->StopTraceCapture(static_cast<int>(handle)); },
        [&] { success(1u); });
}

void WebScope::ReadTraceColumnNames(std::uint32_t handle, const TextsCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadTraceColumnNames(%u)", handle);
    std::vector<std::string> names;
    Standard(
        error, "ReadColumnNames failed: ",
        [&] { return engine->ReadTraceColumnNames(static_cast<int>(handle), names); }, [&] { success(names); });
}

void WebScope::ReadObjectFile(std::uint32_t handle, bool /*first*/, bool /*second*/, const UIntCallback& success,
                              const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadObjectFile(%u)", handle);
    Standard(
        error, "ReadObjectFile failed: ", [&] { return engine->ReadObjectFile(static_cast<int>(handle)); },
        [&] { success(1u); });
}

void WebScope::FetchTraceData(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("FetchTraceData(%u)", handle);
    Standard(
        error, "GetTraceData failed: ", [&] { return engine->FetchTraceData(static_cast<int>(handle)); },
        [&] { success(1u); });
}

}  // namespace AsyncInterface
