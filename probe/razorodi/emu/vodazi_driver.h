// The debug library TetherLib as the driver reaches it: found in the
// package's drivers folder, loaded at run time and 21 of its Debug* entry
// points bound by name behind IVodaziDriver. The driver never links it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "TetherLib.h"
#include "platform/dynamic_library.h"

namespace RazorodiEmu {

// The library's operations, each with its entry point's arguments and
// status. Declared in slot order.
class IVodaziDriver {
public:
    virtual ~IVodaziDriver() = default;
    virtual uint32_t DebugOpen(uint32_t frequencyHz, const char* description, uint32_t mode) = 0;
    virtual uint32_t DebugClose() = 0;
    virtual uint32_t DebugInit(uint32_t accessCheckMode) = 0;
    virtual uint32_t DebugGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision) = 0;
    virtual uint32_t DebugGetIDCode(uint32_t* idCode) = 0;
    virtual uint32_t DebugCoreReset() = 0;
    virtual uint32_t DebugSystemReset() = 0;
    virtual uint32_t DebugHardwareReset() = 0;
    virtual uint32_t DebugHaltCore() = 0;
    virtual uint32_t DebugStartCore() = 0;
    virtual uint32_t DebugGetCoreState(uint32_t* dhcsr) = 0;
    virtual uint32_t DebugStepCore() = 0;
    virtual uint32_t DebugWriteCoreRegister(int32_t selector, uint32_t value) = 0;
    virtual uint32_t DebugReadCoreRegister(int32_t selector, uint32_t* value) = 0;
    virtual uint32_t DebugSetBreakpoint(uint32_t address) = 0;
    virtual uint32_t DebugClearBreakpoint(uint32_t address) = 0;
    virtual uint32_t DebugWriteMem(uint32_t address, uint32_t value, int32_t size) = 0;
    virtual uint32_t DebugReadMem(uint32_t address, uint32_t* value, int32_t size) = 0;
    virtual uint32_t DebugWriteBlock(uint32_t address, const uint8_t* bytes, int32_t count) = 0;
    virtual uint32_t DebugReadBlock(uint32_t address, uint8_t* bytes, int32_t count) = 0;
    virtual uint32_t DebugUnlock(uint32_t frequencyHz, uint32_t variant, uint32_t index, uint32_t deviceClass) = 0;
};

// TetherLib loaded from the drivers folder, its entry points bound.
class VodaziDriver final : public IVodaziDriver {
public:
    // Throws the text of a load or binding failure (std::runtime_error);
    // a library lacking an entry point is given back first.
    explicit VodaziDriver(const std::string& libraryFileName);
    ~VodaziDriver() override;
    VodaziDriver(const VodaziDriver&) = delete;
    VodaziDriver& operator=(const VodaziDriver&) = delete;

    uint32_t DebugOpen(uint32_t frequencyHz, const char* description, uint32_t mode) override;
    uint32_t DebugClose() override;
    uint32_t DebugInit(uint32_t accessCheckMode) override;
    uint32_t DebugGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision) override;
    uint32_t DebugGetIDCode(uint32_t* idCode) override;
    uint32_t DebugCoreReset() override;
    uint32_t DebugSystemReset() override;
    uint32_t DebugHardwareReset() override;
    uint32_t DebugHaltCore() override;
    uint32_t DebugStartCore() override;
    uint32_t DebugGetCoreState(uint32_t* dhcsr) override;
    uint32_t DebugStepCore() override;
    uint32_t DebugWriteCoreRegister(int32_t selector, uint32_t value) override;
    uint32_t DebugReadCoreRegister(int32_t selector, uint32_t* value) override;
    uint32_t DebugSetBreakpoint(uint32_t address) override;
    uint32_t DebugClearBreakpoint(uint32_t address) override;
    uint32_t DebugWriteMem(uint32_t address, uint32_t value, int32_t size) override;
    uint32_t DebugReadMem(uint32_t address, uint32_t* value, int32_t size) override;
    uint32_t DebugWriteBlock(uint32_t address, const uint8_t* bytes, int32_t count) override;
    uint32_t DebugReadBlock(uint32_t address, uint8_t* bytes, int32_t count) override;
    uint32_t DebugUnlock(uint32_t frequencyHz, uint32_t variant, uint32_t index, uint32_t deviceClass) override;

private:
    Platform::LibraryHandle module_ = nullptr;
    decltype(&::DebugOpen) debugOpen_ = nullptr;
    decltype(&::DebugClose) debugClose_ = nullptr;
    decltype(&::DebugInit) debugInit_ = nullptr;
    decltype(&::DebugGetDeviceInformation) debugGetDeviceInformation_ = nullptr;
    decltype(&::DebugGetIDCode) debugGetIDCode_ = nullptr;
    decltype(&::DebugCoreReset) debugCoreReset_ = nullptr;
    decltype(&::DebugSystemReset) debugSystemReset_ = nullptr;
    decltype(&::DebugHardwareReset) debugHardwareReset_ = nullptr;
    decltype(&::DebugHaltCore) debugHaltCore_ = nullptr;
    decltype(&::DebugStartCore) debugStartCore_ = nullptr;
    decltype(&::DebugGetCoreState) debugGetCoreState_ = nullptr;
    decltype(&::DebugStepCore) debugStepCore_ = nullptr;
    decltype(&::DebugWriteCoreRegister) debugWriteCoreRegister_ = nullptr;
    decltype(&::DebugReadCoreRegister) debugReadCoreRegister_ = nullptr;
    decltype(&::DebugSetBreakpoint) debugSetBreakpoint_ = nullptr;
    decltype(&::DebugClearBreakpoint) debugClearBreakpoint_ = nullptr;
    decltype(&::DebugWriteMem) debugWriteMem_ = nullptr;
    decltype(&::DebugReadMem) debugReadMem_ = nullptr;
    decltype(&::DebugWriteBlock) debugWriteBlock_ = nullptr;
    decltype(&::DebugReadBlock) debugReadBlock_ = nullptr;
    decltype(&::DebugUnlock) debugUnlock_ = nullptr;
};

// A new driver over the library of that file name in the drivers folder
// ("TetherLib.dll" loads TetherLib.so); throws the failure's text.
std::unique_ptr<IVodaziDriver> CreateVodaziDriver(const std::string& libraryFileName);

// The path by which the module of that file name was loaded into this
// process (".dll" names mapped as the platform maps them), or empty. Nothing
// is loaded.
std::string LoadedModulePath(const std::string& moduleFileName);
// LoadedModulePath of the base name with ".dll".
std::string ModuleFileOf(const std::string& baseName);
// The host program's path.
std::string HostModulePath();
// The path up to and including its third-last "/": without the file name
// and the two folders above it. With one or two "/", up to the first; with
// none, empty.
std::string StripPathLevels(const std::string& path);

// The package's folders, found once per process from the modules loaded:
// the folder two levels above qx_logsink's, else dirhelper's, else the
// host program's; its "DbgCore/"; that folder's "drivers/".
const std::string& PackageBaseFolder();
const std::string& DbgCoreFolder();
const std::string& DriversFolder();

}  // namespace RazorodiEmu
