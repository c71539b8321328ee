// The board-data library pyl_scanfast bound by name for one board-database
// load, and the Fernlo board-file test that runs before it.
#pragma once

#include <cstdint>
#include <string>

#include "pyl_scanfast.h"
#include "uDll.h"

namespace PYL_GDB_AGENT {

// The file name the agent loads the board-data library by.
constexpr const char* kScanfastLibraryName = "pyl_scanfast.dll";

class ScanfastBinding {
public:
    ScanfastBinding() = default;
    ScanfastBinding(const ScanfastBinding&) = delete;
    ScanfastBinding& operator=(const ScanfastBinding&) = delete;
    // Unloads the library when it is loaded.
    ~ScanfastBinding() = default;

    // Loads the library the first time and binds what it exports (a missing
    // entry point stays null: each caller checks its own); one more use. 0,
    // or -133 with the line "pyl_scanfast.dll  not found".
    int32_t Bind();
    // One use less; the library is unloaded with the last.
    void Release();

    // JBD_GetContextUnsign32 on the stored board: its status, or -100 with
    // the line "Function JBD_GetContextUnsign32 not found in pyl_scanfast.dll".
    int32_t GetContextUnsign32(uint64_t handle, uint32_t* value);

    JbdBoard board = nullptr;

    decltype(&::SMG_LoadBoardData) loadBoardData = nullptr;
    decltype(&::SMG_UnloadBoardData) unloadBoardData = nullptr;
    decltype(&::JBD_CreateBoard) createBoard = nullptr;
    decltype(&::JBD_GetDeviceSimple) getDeviceSimple = nullptr;
    decltype(&::JBD_GetDeviceGlobalFirst) getDeviceGlobalFirst = nullptr;
    decltype(&::JBD_GetDeviceGlobalNext) getDeviceGlobalNext = nullptr;
    decltype(&::JBD_MemoryTextRead) memoryTextRead = nullptr;
    decltype(&::JBD_OperateContext) operateContext = nullptr;
    decltype(&::JBD_OperateContent) operateContent = nullptr;
    decltype(&::JBD_DeleteBoard) deleteBoard = nullptr;
    decltype(&::JBD_GetContextString) getContextString = nullptr;
    decltype(&::JBD_GetContextHandle) getContextHandle = nullptr;
    decltype(&::JBD_GetContextIdGlobal) getContextIdGlobal = nullptr;
    decltype(&::JBD_GetDeviceLocalParent) getDeviceLocalParent = nullptr;
    decltype(&::JBD_GetContextUnsign32) getContextUnsign32 = nullptr;

private:
    // The export of that name, else of "_" and that name; null for neither.
    void* GetEntryPoint(const char* name);

    QX_KEL::uDll library_;
    uint32_t useCount_ = 0;
};

// Shows "Function <name> not found in pyl_scanfast.dll".
void ShowScanfastFunctionMissing(const char* name);

// Whether a line of the file holds "fernlo" in any case; false for a file
// that cannot be opened.
bool FileMentionsFernlo(const std::string& path);

// The text with every ASCII letter in lower case.
std::string LowerCase(std::string text);

}  // namespace PYL_GDB_AGENT
