// The record behind an operation handle and the process-wide table of them.
#include "web_operation.h"

#include <json/value.h>

#include <exception>
#include <map>
#include <utility>

#include "out_file_registry.h"
#include "profile_db.h"
#include "profile_processor.h"
#include "web_disasm.h"

namespace {

// Handles from 0, never reused. Never destroyed, as the module's other
// process-wide state.
struct OperationTable {
    std::map<int, std::shared_ptr<WebOperation>> records;
    int nextHandle = 0;
};

OperationTable& Operations()
{
    static OperationTable& table = *new OperationTable;
    return table;
}

// A block size and a divisor of the reading worker: 0 would make it loop
// for ever or divide by zero, so 0 is ignored like a value that does not
// convert.
void TakeOption(const Json::Value& options, const char* key, std::uint32_t& field)
{
    if (!options.isMember(key)) {
        return;
    }
    try {
        const Json::UInt value = options[key].asUInt();
        if (value != 0) {
            field = value;
        }
    } catch (const std::exception&) {
        // The field keeps its value.
    }
}

}  // namespace

WebOperation::WebOperation() = default;

WebOperation::~WebOperation()
{
    columnInfo.reset();
    columnProcessing.reset();
    if (outFileHandle != 0) {
        OutFileRegistry::Instance().ReleaseOutFileHandle(outFileHandle);
        outFileHandle = 0;
        objectFile = nullptr;
    }
    profileDb.reset();
    profileProcessor.reset();
    traceDb.reset();
    disassembler.reset();
}

int WebOperation::CreateHandle()
{
    OperationTable& table = Operations();
    const int handle = table.nextHandle;
    auto record = std::make_shared<WebOperation>();
    record->handle = handle;
    table.records.emplace(handle, std::move(record));
    ++table.nextHandle;
    return handle;
}

WebOperation* WebOperation::FindHandle(int handle)
{
    return FindShared(handle).get();
}

std::shared_ptr<WebOperation> WebOperation::FindShared(int handle)
{
    const OperationTable& table = Operations();
    const auto found = table.records.find(handle);
    return found != table.records.end() ? found->second : nullptr;
}

void WebOperation::ReleaseHandle(int handle)
{
    Operations().records.erase(handle);
}

int WebOperation::NextHandle(int after)
{
    const OperationTable& table = Operations();
    const auto next = table.records.upper_bound(after);
    return next != table.records.end() ? next->first : -1;
}

void WebOperation::ReadOptions(std::uint32_t& linesPerPage, std::uint32_t& tableEventPeriod,
                               const Json::Value& options)
{
    if (!options.isObject()) {
        return;
    }
    TakeOption(options, "linesperpage", linesPerPage);
    TakeOption(options, "tableeventperiod", tableEventPeriod);
}
