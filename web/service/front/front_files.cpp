// A trace saved as a file (a trace data file, comma-separated text or a copy
// of its database) and a saved trace data file's use-case section.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "front_pattern.h"
#include "trace_app.h"
#include "trace_db.h"
#include "web_operation.h"

namespace AsyncInterface {

namespace {

constexpr const char* kInvalidHandle = "Invalid operation handle";

}  // namespace

std::shared_ptr<WebOperation> WebScope::FindSavedOperation(std::uint32_t handle)
{
    // The engine lock keeps the table still while it is searched; the save
    // itself runs without it, beside the trace's reading worker.
    const boost::unique_lock<boost::mutex> engineHold = EngineLockIfAny();
    std::shared_ptr<WebOperation> operation = WebOperation::FindShared(static_cast<int>(handle));
    if (operation && (operation->traceIndex < 0 || !operation->traceApp)) {
        operation.reset();
    }
    return operation;
}

void WebScope::SaveAs(std::uint32_t handle, const std::string& format, const std::string& fileName,
                      const Json::Value& info, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("SaveAs(%u, %s, %s)", handle, format.c_str(), fileName.c_str());
    if (EngineMissing(error)) {
        return;
    }
    const std::shared_ptr<WebOperation> operation = FindSavedOperation(handle);
    if (!operation) {
        Answer(error, kInvalidHandle);
        return;
    }
    bool written = false;
    if (format == "tdf") {
        written = operation->traceApp->SaveBinaryTraceFile(fileName, info);
    } else if (format == "csv") {
        // The rows of a reading under way are waited for with the engine lock
        // free, as a page's are; the export then runs under it.
        while (operation->reading.load() && !operation->readDone.load()) {
            std::this_thread::sleep_for(WebLumenTools::kReadingWaitStep);
        }
        const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
        written = engine->SaveAsCsv(static_cast<int>(handle), fileName);
    } else if (format == "sqlite") {
        // A copy of the trace's database; a trace without one has nothing to copy.
        written = operation->traceDb && operation->traceDb->SaveAs(fileName);
    } else {
        Answer(error, "Unsupported file format '" + format + "'");
        return;
    }
    if (!written) {
        Answer(error, "Failed to write " + format + " file '" + fileName + "'");
        return;
    }
    Answer(success, 1u);
}

void WebScope::SaveToTdf(std::uint32_t handle, const std::string& fileName, const Json::Value& info,
                         const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("SaveToTdf(%u, %s)", handle, fileName.c_str());
    const std::shared_ptr<WebOperation> operation = FindSavedOperation(handle);
    if (!operation) {
        Answer(error, kInvalidHandle);
        return;
    }
    if (!operation->traceApp->SaveBinaryTraceFile(fileName, info)) {
        Answer(error, "Failed to write tdf file '" + fileName + "'");
        return;
    }
    Answer(success, 1u);
}

void WebScope::GetTdfUseCaseInfo(const std::string& fileName, const JsonCallback& success,
                                 const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetTdfUseCaseInfo(%s)", fileName.c_str());
    Json::Value info;
    if (!CTraceApp::GetTdfUseCaseInfo(fileName, info)) {
        Answer(error, "Failed to get TDF usecase info from file: '" + fileName + "'");
        return;
    }
    Answer(success, info);
}

}  // namespace AsyncInterface
