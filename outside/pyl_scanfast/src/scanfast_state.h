// The stand-in's one state, shared by its scan-manager calls
// (pyl_scanfast.cpp) and its board-database calls (board_database_calls.cpp):
// the loaded board texts, the open handles, the call log and the failures
// tests ask for. Every call takes the lock for its whole duration.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "board_text.h"

namespace PylScanfast {

// Any malformed call or record.
constexpr int32_t kBadCall = 16;

struct LoadedBoard {
    std::string path;
    std::unique_ptr<char[]> text;
    uint32_t length = 0;
    PylBoard::BoardText board;
};

struct ScanHandle {
    std::string boardPath;
    PylBoard::BoardText board;
    bool acquired = false;
};

// A board of the board-database calls: made empty by JBD_CreateBoard, filled
// by JBD_MemoryTextRead.
struct DatabaseBoard {
    bool read = false;
    PylBoard::BoardText board;
};

struct PendingFailure {
    int32_t status = 0;
    uint32_t skip = 0;
};

struct State {
    std::mutex lock;
    // Keyed by the text's address, which is the board data callers hold.
    std::map<const char*, LoadedBoard> boards;
    // Handles are numbers, never addresses, so that a closed one is never
    // given out again.
    std::map<void*, ScanHandle> handles;
    uintptr_t lastHandle = 0;
    std::map<void*, DatabaseBoard> databaseBoards;
    uintptr_t lastDatabaseBoard = 0;
    std::map<std::string, PendingFailure> failures;
    std::string callLog;
};

State& TheState();

// Logs the call and tells whether a failure asked for takes this call: its
// status, else 0. Under the lock.
int32_t Called(State& state, const char* name, const std::string& arguments = std::string());

template <typename T>
T Field(const void* record, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

}  // namespace PylScanfast
