// The stand-in's board-database calls: a board made empty, filled from a
// board text, then asked for its context settings and its devices in file
// order. Boards are numbers; a context setting's handle is its place from 1,
// a device's its place from 1. The variants of the tests leave one export
// out (PYL_SCANFAST_WITHOUT_<name>, tests/CMakeLists.txt).
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include "board_text.h"
#include "pyl_scanfast.h"
#include "scanfast_state.h"

namespace {

using namespace PylScanfast;

// Boards count up from here, apart from the scan-manager handles.
constexpr uintptr_t kFirstDatabaseBoard = 0xB0A00000;
// The id of a board's one context.
constexpr uint32_t kGlobalContext = 1;

DatabaseBoard* FindDatabaseBoard(State& state, JbdBoard board)
{
    const auto found = state.databaseBoards.find(board);
    return found == state.databaseBoards.end() ? nullptr : &found->second;
}

// The read board, null for an unknown one or one not read yet.
const PylBoard::BoardText* ReadBoard(State& state, JbdBoard board)
{
    const DatabaseBoard* found = FindDatabaseBoard(state, board);
    return found != nullptr && found->read ? &found->board : nullptr;
}

const PylBoard::Device* FindDevice(const PylBoard::BoardText& board, JbdDevice device)
{
    return device >= 1 && device <= board.devices.size() ? &board.devices[device - 1] : nullptr;
}

// A device's handle by its name, 0 for none (the last of that name).
[[maybe_unused]] JbdDevice DeviceNamed(const PylBoard::BoardText& board, const std::string& name)
{
    for (std::size_t index = board.devices.size(); index > 0; --index) {
        if (board.devices[index - 1].name == name) {
            return index;
        }
    }
    return 0;
}

bool ParentsKnown(const PylBoard::BoardText& board)
{
    std::set<std::string> names;
    for (const PylBoard::Device& device : board.devices) {
        names.insert(device.name);
    }
    for (const PylBoard::Device& device : board.devices) {
        if (!device.parent.empty() && names.count(device.parent) == 0) {
            return false;
        }
    }
    return true;
}

bool ParseNumber(const std::string& text, uint32_t& value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+') {
        return false;
    }
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(digits, &end, hex ? 16 : 10);
    if (errno != 0 || end == digits || *end != '\0' || parsed > 0xFFFFFFFFull) {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

}  // namespace

#ifndef PYL_SCANFAST_WITHOUT_JBD_CreateBoard
QX_EXPORT_C int32_t JBD_CreateBoard(JbdBoard* board, const void* createRecord)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_CreateBoard")) {
        return status;
    }
    if (board == nullptr || createRecord == nullptr || Field<uint8_t>(createRecord, 0) != 0 ||
        Field<uint8_t>(createRecord, 1) != 1 || Field<uint32_t>(createRecord, 4) != 256 ||
        Field<uint32_t>(createRecord, 8) != 4096) {
        return kBadCall;
    }
    JbdBoard made = reinterpret_cast<JbdBoard>(kFirstDatabaseBoard + (++state.lastDatabaseBoard << 4));
    state.databaseBoards.emplace(made, DatabaseBoard{});
    *board = made;
    return 0;
}
#endif

#ifndef PYL_SCANFAST_WITHOUT_JBD_DeleteBoard
QX_EXPORT_C int32_t JBD_DeleteBoard(JbdBoard* board)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_DeleteBoard")) {
        return status;
    }
    if (board == nullptr || state.databaseBoards.erase(*board) == 0) {
        return kBadCall;
    }
    *board = nullptr;
    return 0;
}
#endif

QX_EXPORT_C int32_t JBD_MemoryTextRead(JbdBoard board, const void* readOptions, const char* text, uint32_t length,
                                       uint8_t* error)
{
    static const uint8_t kOptions[kJbdReadOptionsBytes] = {0, 1, 1, 1, 0, 0, 1, 0};
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_MemoryTextRead", std::to_string(length))) {
        return status;
    }
    DatabaseBoard* found = FindDatabaseBoard(state, board);
    if (found == nullptr || found->read || readOptions == nullptr || text == nullptr || error == nullptr ||
        std::memcmp(readOptions, kOptions, sizeof kOptions) != 0) {
        return kBadCall;
    }
    found->board = PylBoard::ParseBoardText(std::string_view(text, length));
    found->read = true;
    *error = found->board.errors.empty() && ParentsKnown(found->board) ? 0 : 1;
    return 0;
}

QX_EXPORT_C int32_t JBD_OperateContent(JbdBoard board, uint32_t zero, uint32_t one, uint8_t* flag)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_OperateContent")) {
        return status;
    }
    return ReadBoard(state, board) != nullptr && zero == 0 && one == 1 && flag != nullptr ? 0 : kBadCall;
}

QX_EXPORT_C int32_t JBD_OperateContext(JbdBoard board, uint32_t* first, uint32_t* second, uint8_t* flag)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_OperateContext")) {
        return status;
    }
    if (ReadBoard(state, board) == nullptr || first == nullptr || second == nullptr || flag == nullptr) {
        return kBadCall;
    }
    *first = 0;
    *second = 0;
    return 0;
}

QX_EXPORT_C int32_t JBD_GetContextIdGlobal(JbdBoard board, uint32_t* context, uint8_t* found)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_GetContextIdGlobal")) {
        return status;
    }
    if (ReadBoard(state, board) == nullptr || context == nullptr || found == nullptr) {
        return kBadCall;
    }
    *context = kGlobalContext;
    *found = 1;
    return 0;
}

QX_EXPORT_C int32_t JBD_GetContextHandle(JbdBoard board, uint32_t context, const char* key, uint64_t* handle,
                                         uint8_t* found)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_GetContextHandle", key != nullptr ? key : "")) {
        return status;
    }
    const PylBoard::BoardText* read = ReadBoard(state, board);
    if (read == nullptr || context != kGlobalContext || key == nullptr || handle == nullptr || found == nullptr) {
        return kBadCall;
    }
    *found = 0;
    for (std::size_t index = 0; index < read->context.size(); ++index) {
        if (PylBoard::SameKey(read->context[index].first, key)) {
            *handle = index + 1;
            *found = 1;
            break;
        }
    }
    return 0;
}

#ifndef PYL_SCANFAST_WITHOUT_JBD_GetContextString
QX_EXPORT_C int32_t JBD_GetContextString(JbdBoard board, uint64_t handle, uint64_t* value, const char** text)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_GetContextString", std::to_string(handle))) {
        return status;
    }
    const PylBoard::BoardText* read = ReadBoard(state, board);
    if (read == nullptr || handle < 1 || handle > read->context.size() || value == nullptr || text == nullptr) {
        return kBadCall;
    }
    *value = 0;
    *text = read->context[handle - 1].second.c_str();
    return 0;
}
#endif

QX_EXPORT_C int32_t JBD_GetContextUnsign32(JbdBoard board, uint64_t handle, uint32_t* value)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_GetContextUnsign32", std::to_string(handle))) {
        return status;
    }
    const PylBoard::BoardText* read = ReadBoard(state, board);
    if (read == nullptr || handle < 1 || handle > read->context.size() || value == nullptr ||
        !ParseNumber(read->context[handle - 1].second, *value)) {
        return kBadCall;
    }
    return 0;
}

QX_EXPORT_C int32_t JBD_GetDeviceGlobalFirst(JbdBoard board, JbdDevice* device, uint64_t* value, uint8_t* end)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_GetDeviceGlobalFirst")) {
        return status;
    }
    const PylBoard::BoardText* read = ReadBoard(state, board);
    if (read == nullptr || device == nullptr || value == nullptr || end == nullptr) {
        return kBadCall;
    }
    *value = 0;
    *end = read->devices.empty() ? 1 : 0;
    *device = read->devices.empty() ? 0 : 1;
    return 0;
}

QX_EXPORT_C int32_t JBD_GetDeviceGlobalNext(JbdBoard board, JbdDevice device, JbdDevice* next, uint8_t* end)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_GetDeviceGlobalNext", std::to_string(device))) {
        return status;
    }
    const PylBoard::BoardText* read = ReadBoard(state, board);
    if (read == nullptr || FindDevice(*read, device) == nullptr || next == nullptr || end == nullptr) {
        return kBadCall;
    }
    *end = device >= read->devices.size() ? 1 : 0;
    if (*end == 0) {
        *next = device + 1;
    }
    return 0;
}

QX_EXPORT_C int32_t JBD_GetDeviceSimple(JbdBoard board, JbdDevice device, uint32_t* index, const char** name,
                                        uint32_t* scratch1, uint64_t* value, uint32_t* scratch2, const char** type,
                                        uint32_t* scratch3, uint32_t* extra1, uint32_t* extra2, uint32_t* extra3)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_GetDeviceSimple", std::to_string(device))) {
        return status;
    }
    const PylBoard::BoardText* read = ReadBoard(state, board);
    const PylBoard::Device* found = read != nullptr ? FindDevice(*read, device) : nullptr;
    if (found == nullptr || name == nullptr || type == nullptr) {
        return kBadCall;
    }
    for (uint32_t* zeroed : {index, scratch1, scratch2, scratch3, extra1, extra2, extra3}) {
        if (zeroed != nullptr) {
            *zeroed = 0;
        }
    }
    if (value != nullptr) {
        *value = 0;
    }
    *name = found->name.c_str();
    *type = found->type.c_str();
    return 0;
}

#ifndef PYL_SCANFAST_WITHOUT_JBD_GetDeviceLocalParent
QX_EXPORT_C int32_t JBD_GetDeviceLocalParent(JbdBoard board, JbdDevice device, uint32_t* value, JbdDevice* parent,
                                             uint8_t* noParent, uint8_t* other)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const int32_t status = Called(state, "JBD_GetDeviceLocalParent", std::to_string(device))) {
        return status;
    }
    const PylBoard::BoardText* read = ReadBoard(state, board);
    const PylBoard::Device* found = read != nullptr ? FindDevice(*read, device) : nullptr;
    if (found == nullptr || value == nullptr || parent == nullptr || noParent == nullptr || other == nullptr) {
        return kBadCall;
    }
    *value = 0;
    *other = 0;
    const JbdDevice named = found->parent.empty() ? 0 : DeviceNamed(*read, found->parent);
    *noParent = named == 0 ? 1 : 0;
    if (named != 0) {
        *parent = named;
    }
    return 0;
}
#endif
