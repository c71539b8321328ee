#include "vodazi_driver.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace RazorodiEmu {

namespace {

// The entry point, or the text naming the one missing.
template <typename Function>
Function Bound(Function function, const char* name)
{
    if (function == nullptr) {
        throw std::runtime_error(std::string("Unable to locate entry point for ") + name);
    }
    return function;
}

// Binds the entry point, or throws the text naming it when it is missing.
template <typename Function>
void BindRequired(Platform::LibraryHandle module, Function& function, const char* name)
{
    function = Bound(reinterpret_cast<Function>(Platform::FindSymbol(module, name)), name);
}

}  // namespace

VodaziDriver::VodaziDriver(const std::string& libraryFileName)
{
    const std::string path = DriversFolder() + libraryFileName;
    module_ = Platform::OpenLibrary(path);
    if (module_ == nullptr) {
        throw std::runtime_error("Error loading " + path + ": " + Platform::LastLibraryErrorText());
    }
    // In this order, so that a library lacking several names the first.
    try {
        BindRequired(module_, debugOpen_, "DebugOpen");
        BindRequired(module_, debugClose_, "DebugClose");
        BindRequired(module_, debugInit_, "DebugInit");
        BindRequired(module_, debugGetDeviceInformation_, "DebugGetDeviceInformation");
        BindRequired(module_, debugGetIDCode_, "DebugGetIDCode");
        BindRequired(module_, debugCoreReset_, "DebugCoreReset");
        BindRequired(module_, debugSystemReset_, "DebugSystemReset");
        BindRequired(module_, debugHardwareReset_, "DebugHardwareReset");
        BindRequired(module_, debugHaltCore_, "DebugHaltCore");
        BindRequired(module_, debugStartCore_, "DebugStartCore");
        BindRequired(module_, debugGetCoreState_, "DebugGetCoreState");
        BindRequired(module_, debugStepCore_, "DebugStepCore");
        BindRequired(module_, debugWriteCoreRegister_, "DebugWriteCoreRegister");
        BindRequired(module_, debugReadCoreRegister_, "DebugReadCoreRegister");
        BindRequired(module_, debugSetBreakpoint_, "DebugSetBreakpoint");
        BindRequired(module_, debugClearBreakpoint_, "DebugClearBreakpoint");
        BindRequired(module_, debugWriteMem_, "DebugWriteMem");
        BindRequired(module_, debugReadMem_, "DebugReadMem");
        BindRequired(module_, debugWriteBlock_, "DebugWriteBlock");
        BindRequired(module_, debugReadBlock_, "DebugReadBlock");
        BindRequired(module_, debugUnlock_, "DebugUnlock");
    } catch (...) {
        // Nothing relies on a library the driver cannot use.
        Platform::CloseLibrary(module_);
        throw;
    }
}

VodaziDriver::~VodaziDriver()
{
    if (module_ != nullptr) {
        Platform::CloseLibrary(module_);
    }
}

uint32_t VodaziDriver::DebugOpen(uint32_t frequencyHz, const char* description, uint32_t mode)
{
    return Bound(debugOpen_, "DebugOpen")(frequencyHz, description, mode);
}

uint32_t VodaziDriver::DebugClose()
{
    return Bound(debugClose_, "DebugClose")();
}

uint32_t VodaziDriver::DebugInit(uint32_t accessCheckMode)
{
    return Bound(debugInit_, "DebugInit")(accessCheckMode);
}

uint32_t VodaziDriver::DebugGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision)
{
    return Bound(debugGetDeviceInformation_, "DebugGetDeviceInformation")(deviceClass, partNumber, revision);
}

uint32_t VodaziDriver::DebugGetIDCode(uint32_t* idCode)
{
    return Bound(debugGetIDCode_, "DebugGetIDCode")(idCode);
}

uint32_t VodaziDriver::DebugCoreReset()
{
    return Bound(debugCoreReset_, "DebugCoreReset")();
}

uint32_t VodaziDriver::DebugSystemReset()
{
    return Bound(debugSystemReset_, "DebugSystemReset")();
}

uint32_t VodaziDriver::DebugHardwareReset()
{
    return Bound(debugHardwareReset_, "DebugHardwareReset")();
}

uint32_t VodaziDriver::DebugHaltCore()
{
    return Bound(debugHaltCore_, "DebugHaltCore")();
}

uint32_t VodaziDriver::DebugStartCore()
{
    return Bound(debugStartCore_, "DebugStartCore")();
}

uint32_t VodaziDriver::DebugGetCoreState(uint32_t* dhcsr)
{
    return Bound(debugGetCoreState_, "DebugGetCoreState")(dhcsr);
}

uint32_t VodaziDriver::DebugStepCore()
{
    return Bound(debugStepCore_, "DebugStepCore")();
}

uint32_t VodaziDriver::DebugWriteCoreRegister(int32_t selector, uint32_t value)
{
    return Bound(debugWriteCoreRegister_, "DebugWriteCoreRegister")(selector, value);
}

uint32_t VodaziDriver::DebugReadCoreRegister(int32_t selector, uint32_t* value)
{
    return Bound(debugReadCoreRegister_, "DebugReadCoreRegister")(selector, value);
}

uint32_t VodaziDriver::DebugSetBreakpoint(uint32_t address)
{
    return Bound(debugSetBreakpoint_, "DebugSetBreakpoint")(address);
}

uint32_t VodaziDriver::DebugClearBreakpoint(uint32_t address)
{
    return Bound(debugClearBreakpoint_, "DebugClearBreakpoint")(address);
}

uint32_t VodaziDriver::DebugWriteMem(uint32_t address, uint32_t value, int32_t size)
{
    return Bound(debugWriteMem_, "DebugWriteMem")(address, value, size);
}

uint32_t VodaziDriver::DebugReadMem(uint32_t address, uint32_t* value, int32_t size)
{
    return Bound(debugReadMem_, "DebugReadMem")(address, value, size);
}

uint32_t VodaziDriver::DebugWriteBlock(uint32_t address, const uint8_t* bytes, int32_t count)
{
    return Bound(debugWriteBlock_, "DebugWriteBlock")(address, bytes, count);
}

uint32_t VodaziDriver::DebugReadBlock(uint32_t address, uint8_t* bytes, int32_t count)
{
    return Bound(debugReadBlock_, "DebugReadBlock")(address, bytes, count);
}

uint32_t VodaziDriver::DebugUnlock(uint32_t frequencyHz, uint32_t variant, uint32_t index, uint32_t deviceClass)
{
    return Bound(debugUnlock_, "DebugUnlock")(frequencyHz, variant, index, deviceClass);
}

std::unique_ptr<IVodaziDriver> CreateVodaziDriver(const std::string& libraryFileName)
{
    return std::make_unique<VodaziDriver>(libraryFileName);
}

std::string LoadedModulePath(const std::string& moduleFileName)
{
    return Platform::LoadedLibraryPath(moduleFileName);
}

std::string ModuleFileOf(const std::string& baseName)
{
    return LoadedModulePath(baseName + ".dll");
}

std::string HostModulePath()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

std::string StripPathLevels(const std::string& path)
{
    const std::string::size_type last = path.rfind('/');
    if (last == std::string::npos) {
        return std::string();
    }
    std::string::size_type cut = last;
    for (int level = 0; level < 2; ++level) {
        if (cut == 0 || (cut = path.rfind('/', cut - 1)) == std::string::npos) {
            return path.substr(0, path.find('/') + 1);
        }
    }
    return path.substr(0, cut + 1);
}

const std::string& PackageBaseFolder()
{
    static const std::string& folder = *new std::string([] {
        std::string module = ModuleFileOf("qx_logsink");
        if (module.empty()) {
            module = ModuleFileOf("dirhelper");
        }
        if (module.empty()) {
            module = HostModulePath();
        }
        return StripPathLevels(module);
    }());
    return folder;
}

const std::string& DbgCoreFolder()
{
    static const std::string& folder = *new std::string(PackageBaseFolder() + "DbgCore/");
    return folder;
}

const std::string& DriversFolder()
{
    static const std::string& folder = *new std::string(DbgCoreFolder() + "drivers/");
    return folder;
}

}  // namespace RazorodiEmu
