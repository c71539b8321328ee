// Filters and searches of a trace's table database. The operation and its
// database are looked up under the engine lock (when there is an engine: the
// operation table has no lock of its own); the database is then used after
// that lock is let go, held by its shared pointer, and serialises itself.
#include <cstdint>
#include <memory>
#include <string>

#include "front_pattern.h"
#include "trace_db.h"
#include "web_operation.h"

namespace AsyncInterface {

std::shared_ptr<TraceDB> WebScope::OperationDatabase(std::uint32_t handle, const ErrorCallback& error)
{
    std::shared_ptr<TraceDB> database;
    {
        const boost::unique_lock<boost::mutex> engineHold = EngineLockIfAny();
        const WebOperation* const operation = WebOperation::FindHandle(static_cast<int>(handle));
        if (operation == nullptr) {
            Answer(error, "Cannot find operation");
            return nullptr;
        }
        database = operation->traceDb;
    }
    if (!database) {
        Answer(error, "Operation has no database");
    }
    return database;
}

void WebScope::FilterTable(std::uint32_t handle, const Json::Value& filter, const Int64Callback& success,
                           const ErrorCallback& error)
{
    QX_FRONT_CALLING("FilterTable(%u)", handle);
    const std::shared_ptr<TraceDB> database = OperationDatabase(handle, error);
    if (!database) {
        return;
    }
    std::int64_t rowCount = 0;
    if (database->Filter(filter, rowCount) != 0) {
        Answer(error, "Failed to add filter: " + database->LastError());
        return;
    }
    Answer(success, rowCount);
}

void WebScope::ClearFilter(std::uint32_t handle, const Int64Callback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("ClearFilter(%u)", handle);
    const std::shared_ptr<TraceDB> database = OperationDatabase(handle, error);
    if (!database) {
        return;
    }
    std::uint64_t rowCount = 0;
    if (database->ClearFilter(rowCount) != 0) {
        Answer(error, "Failed to clear filter: " + database->LastError());
        return;
    }
    Answer(success, static_cast<std::int64_t>(rowCount));
}

void WebScope::FindInTrace(std::uint32_t handle, const Json::Value& description, const Int64Callback& success,
                           const ErrorCallback& error)
{
    QX_FRONT_CALLING("FindInTrace(%u)", handle);
    const std::shared_ptr<TraceDB> database = OperationDatabase(handle, error);
    if (!database) {
        return;
    }
    std::int64_t rowNumber = 0;
    if (database->Find(description, rowNumber) != 0) {
        Answer(error, "Failed find operation: " + database->LastError());
        return;
    }
    Answer(success, rowNumber);
}

}  // namespace AsyncInterface
