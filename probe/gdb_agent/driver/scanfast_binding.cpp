#include "driver/scanfast_binding.h"

#include <algorithm>
#include <fstream>

#include "system/agent_display.h"

namespace PYL_GDB_AGENT {

namespace {

template <typename Function>
void BindAs(Function& function, void* address)
{
    function = reinterpret_cast<Function>(address);
}

}  // namespace

int32_t ScanfastBinding::Bind()
{
    if (!library_.IsLoaded()) {
        if (!library_.OpenLibrary(kScanfastLibraryName)) {
            Show(kErrorLevel, std::string(kScanfastLibraryName) + "  not found");
            return -133;
        }
        BindAs(loadBoardData, GetEntryPoint("SMG_LoadBoardData"));
        BindAs(unloadBoardData, GetEntryPoint("SMG_UnloadBoardData"));
        BindAs(createBoard, GetEntryPoint("JBD_CreateBoard"));
        BindAs(getDeviceSimple, GetEntryPoint("JBD_GetDeviceSimple"));
        BindAs(getDeviceGlobalFirst, GetEntryPoint("JBD_GetDeviceGlobalFirst"));
        BindAs(getDeviceGlobalNext, GetEntryPoint("JBD_GetDeviceGlobalNext"));
        BindAs(memoryTextRead, GetEntryPoint("JBD_MemoryTextRead"));
        BindAs(operateContext, GetEntryPoint("JBD_OperateContext"));
        BindAs(operateContent, GetEntryPoint("JBD_OperateContent"));
        BindAs(deleteBoard, GetEntryPoint("JBD_DeleteBoard"));
        BindAs(getContextString, GetEntryPoint("JBD_GetContextString"));
        BindAs(getContextHandle, GetEntryPoint("JBD_GetContextHandle"));
        BindAs(getContextIdGlobal, GetEntryPoint("JBD_GetContextIdGlobal"));
        BindAs(getDeviceLocalParent, GetEntryPoint("JBD_GetDeviceLocalParent"));
        BindAs(getContextUnsign32, GetEntryPoint("JBD_GetContextUnsign32"));
    }
    ++useCount_;
    return 0;
}

void ScanfastBinding::Release()
{
    if (useCount_ > 0 && --useCount_ == 0) {
        library_.Unload();
    }
}

int32_t ScanfastBinding::GetContextUnsign32(uint64_t handle, uint32_t* value)
{
    if (getContextUnsign32 == nullptr) {
        ShowScanfastFunctionMissing("JBD_GetContextUnsign32");
        return -100;
    }
    return getContextUnsign32(board, handle, value);
}

void* ScanfastBinding::GetEntryPoint(const char* name)
{
    if (void* address = library_.GetSymbol(name)) {
        return address;
    }
    return library_.GetSymbol((std::string("_") + name).c_str());
}

void ShowScanfastFunctionMissing(const char* name)
{
    Show(kErrorLevel, std::string("Function ") + name + " not found in " + kScanfastLibraryName);
}

bool FileMentionsFernlo(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    while (file && std::getline(file, line)) {
        if (LowerCase(line).find("fernlo") != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

}  // namespace PYL_GDB_AGENT
