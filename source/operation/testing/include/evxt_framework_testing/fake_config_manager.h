// A test's hold on the fake DSP configuration-manager library
// (fake_sigproc_config_manager.cpp): installed into a folder under the name
// the job layer loads, SigprocDeviceConfigManager.so, and driven through the
// controls it exports.
//
// A module keeps the library it loaded first for its whole life, so the
// tests of one process share one installation folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "device_config_manager.h"
#include "platform/dynamic_library.h"

namespace EvxFrameworkTesting {

class FakeConfigManager {
public:
    static constexpr const char* kFileName = "SigprocDeviceConfigManager.so";

    // Copies the fake into the folder, unless it is there already (a loaded
    // library is never overwritten), and binds its controls.
    explicit FakeConfigManager(const std::filesystem::path& folder)
    {
        Install(folder);
        library_ = Platform::OpenLibrary((folder / kFileName).string());
        EXPECT_NE(library_, nullptr) << Platform::LastLibraryErrorText();
        reset_ = Bind<void (*)()>("QxFakeConfigManager_Reset");
        throw_ = Bind<void (*)(const char*)>("QxFakeConfigManager_Throw");
        calls_ = Bind<const char* (*)()>("QxFakeConfigManager_Calls");
        liveManagers_ = Bind<int (*)()>("QxFakeConfigManager_LiveManagers");
        destroy_ = Bind<Qx::Kel::Trace::DestroyDeviceConfigManagerFunction>(
            Qx::Kel::Trace::kDestroyDeviceConfigManager);
    }
    ~FakeConfigManager() { Platform::CloseLibrary(library_); }
    FakeConfigManager(const FakeConfigManager&) = delete;
    FakeConfigManager& operator=(const FakeConfigManager&) = delete;

    // Places the fake in the folder without loading it.
    static void Install(const std::filesystem::path& folder)
    {
        std::filesystem::copy_file(QX_FAKE_CONFIG_MANAGER_FILE, folder / kFileName,
                                   std::filesystem::copy_options::skip_existing);
    }

    // Forgets the calls and the throwing operations.
    void Reset() const { reset_(); }
    // The operation ("CreateDeviceConfigManager", "SetTraceProperty",
    // "SaveConfiguration", "DestroyDeviceConfigManager") throws from now on.
    void Throw(const char* operation) const { throw_(operation); }
    // One line per call, in order, such as "SetTraceProperty Event Bit0 =
    // L1D:(Miss|Hit) (kind 6, number 0)".
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        std::istringstream calls(calls_());
        for (std::string line; std::getline(calls, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Managers made and not destroyed.
    int LiveManagers() const { return liveManagers_(); }
    // Hands a manager back to the library, as its owner does.
    void Destroy(Qx::Kel::Trace::CDeviceConfigManager* manager) const { destroy_(manager); }

private:
    template <typename Function>
    Function Bind(const char* name)
    {
        void* address = Platform::FindSymbol(library_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Function>(address);
    }

    Platform::LibraryHandle library_ = nullptr;
    void (*reset_)() = nullptr;
    void (*throw_)(const char*) = nullptr;
    const char* (*calls_)() = nullptr;
    int (*liveManagers_)() = nullptr;
    Qx::Kel::Trace::DestroyDeviceConfigManagerFunction destroy_ = nullptr;
};

}  // namespace EvxFrameworkTesting
