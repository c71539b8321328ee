// Stand-in for the probe package's board-data library: board files read into
// memory, scan-manager handles that check the records they are given, a call
// log and failures that tests ask for (include/PylScanfastTesting.h).
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "PylScanfastTesting.h"
#include "board_text.h"
#include "pyl_scanfast.h"
#include "scanfast_state.h"
#include "stand_in_support/call_log.h"

namespace PylScanfast {

State& TheState()
{
    static State& state = *new State;
    return state;
}

int32_t Called(State& state, const char* name, const std::string& arguments)
{
    state.callLog += name;
    if (!arguments.empty()) {
        state.callLog += ' ';
        state.callLog += arguments;
    }
    state.callLog += '\n';
    const auto failure = state.failures.find(name);
    if (failure == state.failures.end()) {
        return 0;
    }
    if (failure->second.skip > 0) {
        --failure->second.skip;
        return 0;
    }
    const int32_t status = failure->second.status;
    state.failures.erase(failure);
    return status;
}

}  // namespace PylScanfast

namespace {

using namespace PylScanfast;

// Scan-manager handles count up from here, apart from the probe handles of
// pyll_access, so that one given for the other is refused.
constexpr uintptr_t kFirstHandle = 0x5CA00000;
// SMG_GetFamilyInfo past the last family.
constexpr int32_t kNoSuchFamily = 1;

const LoadedBoard* FindBoard(State& state, const char* boardData)
{
    const auto board = state.boards.find(boardData);
    return board == state.boards.end() ? nullptr : &board->second;
}

ScanHandle* FindHandle(State& state, void* handle)
{
    const auto found = state.handles.find(handle);
    return found == state.handles.end() ? nullptr : &found->second;
}

// Acquires an open handle that is not acquired, or releases one that is.
int32_t ChangeAcquired(const char* call, void* handle, bool acquire)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, call)) {
        return status;
    }
    ScanHandle* scan = FindHandle(state, handle);
    if (scan == nullptr || scan->acquired == acquire) {
        return kBadCall;
    }
    scan->acquired = acquire;
    return 0;
}

void CopyCut(const std::string& text, char* buffer, uint32_t bytes)
{
    if (bytes == 0) {
        return;
    }
    const std::size_t length = std::min<std::size_t>(text.size(), bytes - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace

QX_EXPORT_C int32_t SMG_LoadBoardData(const char* file, uint32_t flags, char** boardData, uint32_t* boardIndex)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "SMG_LoadBoardData", std::to_string(flags))) {
        return status;
    }
    if (file == nullptr || flags != 0 || boardData == nullptr || boardIndex == nullptr) {
        return kBadCall;
    }
    const std::optional<std::string> text = PylBoard::ReadBoardFile(file);
    if (!text) {
        return kBadCall;
    }
    LoadedBoard loaded;
    loaded.path = file;
    loaded.length = static_cast<uint32_t>(text->size());
    loaded.text = std::make_unique<char[]>(text->size() + 1);
    std::memcpy(loaded.text.get(), text->c_str(), text->size() + 1);
    loaded.board = PylBoard::ParseBoardText(*text);
    char* data = loaded.text.get();
    state.boards.emplace(data, std::move(loaded));
    *boardData = data;
    *boardIndex = static_cast<uint32_t>(text->size());
    return 0;
}

QX_EXPORT_C int32_t SMG_UnloadBoardData(char** boardData)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "SMG_UnloadBoardData")) {
        return status;
    }
    if (boardData == nullptr || state.boards.erase(*boardData) == 0) {
        return kBadCall;
    }
    *boardData = nullptr;
    return 0;
}

QX_EXPORT_C int32_t SMG_GetConfigVariable(const char* boardData, uint32_t unused1, const char* key, uint16_t* found,
                                          uint32_t unused2, uint32_t unused3, char* value, uint32_t valueBytes)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "SMG_GetConfigVariable", key != nullptr ? key : "")) {
        return status;
    }
    const LoadedBoard* board = FindBoard(state, boardData);
    if (board == nullptr || !board->board.errors.empty() || key == nullptr || found == nullptr ||
        (value == nullptr && valueBytes != 0) || unused1 != 0 || unused2 != 0 || unused3 != 0) {
        return kBadCall;
    }
    const std::optional<std::string> setting = board->board.ContextValue(key);
    *found = setting ? 1 : 0;
    if (setting) {
        CopyCut(*setting, value, valueBytes);
    }
    return 0;
}

QX_EXPORT_C int32_t SMG_GetFamilyInfo(const char* boardData, uint32_t family, uint32_t* value, uint32_t* type,
                                      uint32_t* extra1, uint32_t* extra2, char* name, uint32_t nameBytes)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "SMG_GetFamilyInfo", std::to_string(family))) {
        return status;
    }
    const LoadedBoard* board = FindBoard(state, boardData);
    if (board == nullptr || !board->board.errors.empty() || value == nullptr || type == nullptr ||
        extra1 == nullptr || extra2 == nullptr || (name == nullptr && nameBytes != 0)) {
        return kBadCall;
    }
    const PylBoard::Family* found = board->board.FindFamily(family);
    if (found == nullptr) {
        return kNoSuchFamily;
    }
    *value = 0;
    *extra1 = 0;
    *extra2 = 0;
    *type = found->type;
    CopyCut(found->name, name, nameBytes);
    return 0;
}

QX_EXPORT_C int32_t SMG_open(void** handle, const void* openRecord)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    const uint32_t options = openRecord != nullptr ? Field<uint32_t>(openRecord, 28) : 0;
    if (const int32_t status = Called(state, "SMG_open", std::to_string(options))) {
        return status;
    }
    if (handle == nullptr || openRecord == nullptr) {
        return kBadCall;
    }
    *handle = nullptr;
    const char* boardData = reinterpret_cast<const char*>(Field<uint64_t>(openRecord, 96));
    const LoadedBoard* board = FindBoard(state, boardData);
    if (Field<uint16_t>(openRecord, 32) != 1 || (options != 0 && options != 8) || board == nullptr ||
        Field<uint32_t>(openRecord, 88) != board->length) {
        return kBadCall;
    }
    void* opened = reinterpret_cast<void*>(kFirstHandle + (++state.lastHandle << 4));
    state.handles.emplace(opened, ScanHandle{board->path, board->board, false});
    *handle = opened;
    return 0;
}

QX_EXPORT_C int32_t SMG_acquire(void* handle)
{
    return ChangeAcquired("SMG_acquire", handle, true);
}

QX_EXPORT_C int32_t SMG_release(void* handle)
{
    return ChangeAcquired("SMG_release", handle, false);
}

QX_EXPORT_C int32_t SMG_call(uint32_t command, void* record)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    const uint32_t family = record != nullptr ? Field<uint32_t>(record, 24) : 0;
    if (const int32_t status = Called(state, "SMG_call", std::to_string(command) + ' ' + std::to_string(family))) {
        return status;
    }
    if (command != kSmgSelectFamilyCommand || record == nullptr) {
        return kBadCall;
    }
    const ScanHandle* scan = FindHandle(state, reinterpret_cast<void*>(Field<uint64_t>(record, 0)));
    if (scan == nullptr || !scan->acquired || scan->board.FindFamily(family) == nullptr ||
        Field<uint16_t>(record, 86) != 1) {
        return kBadCall;
    }
    return 0;
}

QX_EXPORT_C int32_t SMG_close(void** handle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "SMG_close")) {
        return status;
    }
    if (handle == nullptr) {
        return kBadCall;
    }
    if (*handle == nullptr) {
        return 0;
    }
    if (state.handles.erase(*handle) == 0) {
        return kBadCall;
    }
    *handle = nullptr;
    return 0;
}

QX_EXPORT_C const char* PylScanfastTest_BoardPath(void* handle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    const ScanHandle* scan = FindHandle(state, handle);
    return scan == nullptr ? nullptr : scan->boardPath.c_str();
}

QX_EXPORT_C void PylScanfastTest_FailCall(const char* name, int32_t status, uint32_t skip)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (name == nullptr) {
        return;
    }
    if (status == 0) {
        state.failures.erase(name);
    } else {
        state.failures[name] = PendingFailure{status, skip};
    }
}

QX_EXPORT_C uint32_t PylScanfastTest_CallLog(char* buffer, uint32_t capacity)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return StandInSupport::CopyLog(state.callLog, buffer, capacity);
}

QX_EXPORT_C void PylScanfastTest_ClearCallLog()
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.callLog.clear();
    state.failures.clear();
}
