#include "uDll.h"

#include <cstdio>
#include <cstring>

#include "platform/dynamic_library.h"
#include "uEnvironment.h"
#include "uLogManager.h"
#include "uString.h"

namespace QX_KEL {

namespace {

// The module's logger when its level is above the threshold, else null.
uLogger* LoggerAbove(int threshold)
{
    uLogManager& manager = uLogManager::Instance();
    return manager.Level() > threshold ? manager.CurrentLogger() : nullptr;
}

}  // namespace

uDll::uDll(const char* name, int mode) : name_(name != nullptr ? name : ""), mode_(mode == -1 ? 0 : mode) {}

uDll::~uDll()
{
    Unload();
}

bool uDll::FindAndLoad(const char* name, int mode)
{
    if (uLogger* logger = LoggerAbove(2)) {
        logger->Print(uLogger::kFunction, uLogger::kNoTime, "%s #%d  %s(...)\n", __FILE__, __LINE__,
                      "QX_KEL::uDll::FindAndLoad");
    }
    if (name == nullptr) {
        return false;
    }
    if (IsLoaded()) {
        return true;
    }
    std::string workingDirectory;
    uEnvironment::GetWorkingDirectory(workingDirectory);
    uLogger* logger = LoggerAbove(0);
    if (logger != nullptr) {
        logger->Print(uLogger::kMessage, uLogger::kTimeOfDay, "uDll:  request to load \"%s\" in mode %d", name, mode);
    }
    std::string fileName;
    GetPlatformName(name, fileName);
    if (logger != nullptr) {
        logger->Print(uLogger::kMessage, uLogger::kTimeOfDay, "uDll:  GetPlatformName returned \"%s\"",
                      fileName.c_str());
        logger->Print(uLogger::kMessage, uLogger::kTimeOfDay, "uDll:  Working Directory is: \"%s\"",
                      workingDirectory.c_str());
    }
    // Logged as the search context, although the loader searches neither the
    // working directory nor PATH.
    const char* searchPath = uEnvironment::GetVariable("PATH");
    if (logger != nullptr) {
        logger->Print(uLogger::kMessage, uLogger::kTimeOfDay, "uDll:  PATH=%s", searchPath);
    }
    // The loader gets the base name and adds the platform's extension itself.
    uString::Replace(fileName, ".dll", "");
    return Load(fileName.c_str(), mode);
}

bool uDll::Load(const char* name, int mode)
{
    if (IsLoaded()) {
        return true;
    }
    if (name != nullptr) {
        name_ = name;
    }
    if (mode != -1) {
        mode_ = mode;
    }
    if (name_.empty()) {
        return false;
    }
    return OpenLibrary(name_.c_str(), mode_);
}

bool uDll::OpenLibrary(const char* name, int mode)
{
    mode_ = mode == -1 ? 0 : mode;
    if (name == nullptr) {
        return false;
    }
    Unload();
    errorText_.clear();
    module_ = Platform::OpenLibrary(name);
    if (module_ == nullptr) {
        errorText_ = std::string("failed to load ") + name + " with error code " +
                     std::to_string(Platform::LastLibraryError());
        if (uLogger* logger = LoggerAbove(0)) {
            logger->Print(uLogger::kMessage, uLogger::kTimeOfDay, "uDll: %s", errorText_.c_str());
        }
        // The loader's own words say which file was looked for and why it failed.
        if (uLogger* logger = LoggerAbove(1)) {
            logger->Print(uLogger::kMessage, uLogger::kTimeOfDay, "uDll:  loader reported: %s",
                          Platform::LastLibraryErrorText().c_str());
        }
    }
    return module_ != nullptr;
}

void* uDll::GetSymbol(const char* name)
{
    if (module_ == nullptr) {
        return nullptr;
    }
    errorText_.clear();
    void* address = name != nullptr ? Platform::FindSymbol(module_, name) : nullptr;
    if (address == nullptr) {
        const int code = name != nullptr ? Platform::LastLibraryError() : Platform::kErrorProcedureNotFound;
        char text[64];
        std::snprintf(text, sizeof(text), "GetLastError() returned %d", code);
        errorText_ = text;
    }
    return address;
}

bool uDll::Unload()
{
    if (module_ == nullptr) {
        return false;
    }
    errorText_.clear();
    Platform::CloseLibrary(module_);
    module_ = nullptr;
    return true;
}

bool uDll::IsLoaded() const
{
    return module_ != nullptr;
}

const std::string& uDll::GetErrorText() const
{
    return errorText_;
}

std::string& uDll::GetModulePath(std::string& path) const
{
    if (module_ != nullptr) {
        path += Platform::LibraryPath(module_);
    }
    return path;
}

std::string& uDll::GetPlatformName(const char* baseName, std::string& name)
{
    if (baseName == nullptr) {
        return name;
    }
    name += baseName;
    if (!HasDllExtension(baseName)) {
        name += ".dll";
    }
    return name;
}

bool uDll::HasDllExtension(const char* name)
{
    return name != nullptr && std::strstr(name, ".dll") != nullptr && std::strcmp(name, ".dll") != 0;
}

}  // namespace QX_KEL
