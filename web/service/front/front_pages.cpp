// The pages of a trace: the browser's output columns, a page of rows, the
// MTB branch view, the graph's and the most recent rows, and the gap count.
#include <json/value.h>

#include <chrono>
#include <string>
#include <thread>

#include "front_pattern.h"
#include "web_operation.h"

namespace AsyncInterface {

void WebScope::SetupColumnProcessing(std::uint32_t handle, const Json::Value& columns, const UIntCallback& success,
                                     const ErrorCallback& error)
{
    QX_FRONT_CALLING("SetupColumnProcessing(%u)", handle);
    Standard(
        error, "Column setup failed: ",
        [&] { return engine->SetupColumnProcessing(static_cast<int>(handle), columns); }, [&] { success(1u); });
}

void WebScope::ReadTraceDataPage(std::uint32_t handle, std::uint32_t page, std::uint32_t rowsPerPage,
                                 const PageCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadTraceDataPage(%u, %u, %u)", handle, page, rowsPerPage);
    // A page of rows not read yet waits for them here, in the engine's steps,
    // with the engine lock free between looks: held through the wait, it kept
    // every other command out, the stop of the capture that ends the wait
    // among them.
    while (engine != nullptr) {
        {
            const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
            if (!engine->PageRowsPending(static_cast<int>(handle), page, rowsPerPage)) {
                break;
            }
        }
        std::this_thread::sleep_for(WebLumenTools::kReadingWaitStep);
    }
    Json::Value rows(Json::arrayValue);
    std::uint32_t count = 0;
    Standard(
        error, "ReadTraceData failed: ",
        [&] { return engine->ReadTraceDataPage(static_cast<int>(handle), page, rowsPerPage, rows, count); },
        [&] { success(rows, count); });
}

void WebScope::ReadMtbTraceData(std::uint32_t handle, const TableCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadMtbTraceData(%u)", handle);
    ReadTable(handle, &WebLumenTools::ReadMtbTraceData, "DecodeMTBTrace failed: ", success, error);
}

void WebScope::GetReducedGraphData(std::uint32_t handle, std::uint32_t maximum, const TableCallback& success,
                                   const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetReducedGraphData(%u, %u)", handle, maximum);
    Json::Value rows(Json::arrayValue);
    Standard(
        error, "Failed to read trace data: ",
        [&] { return engine->GetReducedGraphData(static_cast<int>(handle), rows, maximum); },
        [&] { success(0u, rows); });
}

void WebScope::GetMostRecentTraceData(std::uint32_t handle, std::uint32_t count, const TableCallback& success,
                                      const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetMostRecentTraceData(%u, %u)", handle, count);
    Json::Value rows(Json::arrayValue);
    Standard(
        error, "Failed to read trace data: ",
        [&] { return engine->GetMostRecentTraceData(static_cast<int>(handle), rows, count); },
        [&] { success(0u, rows); });
}

void WebScope::GetNumberOfGaps(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetNumberOfGaps(%u)", handle);
    if (EngineMissing(error)) {
        return;
    }
    const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
    const WebOperation* const operation = WebOperation::FindHandle(static_cast<int>(handle));
    const char* const failure = operation == nullptr               ? "Operation not found"
                                : operation->traceIndex < 0        ? "Trace operation not created"
                                : !operation->readDone.load()      ? "Trace data reading not done"
                                                                   : nullptr;
    if (failure != nullptr) {
        engine->SetLastError(failure);
        Answer(error, std::string("Failed to read trace data: ") + failure);
        return;
    }
    Answer(success, operation->gapCount.load());
}

}  // namespace AsyncInterface
