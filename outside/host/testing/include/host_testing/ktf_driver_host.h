// A debugger host's side of a driver for the tests: the driver file loaded
// by name and its 30 exports bound as the host's types (KtfDriver.h), and
// the package layout a driver finds its debug library in: <base>/common/bin
// with the host's logger, <base>/DbgCore/drivers with the libraries, each a
// link to a module of the build.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "KtfDriver.h"
#include "platform/dynamic_library.h"
#include "platform/held_library.h"
#include "qx_testing/temporary_folder.h"

namespace HostTesting {

#define KTF_HOST_EXPORT(name) const Ktf::name##_t name = library_.Bind<Ktf::name##_t>(#name)

class KtfDriverHost {
    const Platform::HeldLibrary library_;

public:
    explicit KtfDriverHost(const std::string& driverFile) : library_(driverFile, driverFile) {}

    KTF_HOST_EXPORT(KTF_GETREV);
    KTF_HOST_EXPORT(KTF_VALIDATE);
    KTF_HOST_EXPORT(KTF_GET_PROC_ID);
    KTF_HOST_EXPORT(KTF_GETCAPABILITIES);
    KTF_HOST_EXPORT(KTF_GET_NON_INTRUSIVE_CAPABILITIES);
    KTF_HOST_EXPORT(KTF_GET_TARGET_PROPERTIES);
    KTF_HOST_EXPORT(KTF_GET_NUM_RESETS);
    KTF_HOST_EXPORT(KTF_GET_RESET_INFO);
    KTF_HOST_EXPORT(KTF_NUM_HBP_TYPES);
    KTF_HOST_EXPORT(KTF_GET_HBP_TYPE_NAME);
    KTF_HOST_EXPORT(KTF_SETUP_PROPERTIES);
    KTF_HOST_EXPORT(KTF_INIT_EX);
    KTF_HOST_EXPORT(KTF_QUIT);
    KTF_HOST_EXPORT(KTF_CONNECT);
    KTF_HOST_EXPORT(KTF_DISCONNECT);
    KTF_HOST_EXPORT(KTF_RESET_EX);
    KTF_HOST_EXPORT(KTF_HALT);
    KTF_HOST_EXPORT(KTF_RUN_EX);
    KTF_HOST_EXPORT(KTF_STEP);
    KTF_HOST_EXPORT(KTF_STAT);
    KTF_HOST_EXPORT(KTF_READREG);
    KTF_HOST_EXPORT(KTF_WRITEREG);
    KTF_HOST_EXPORT(KTF_SETBP_EX);
    KTF_HOST_EXPORT(KTF_CLEARBP_EX);
    KTF_HOST_EXPORT(KTF_WAS_HBP_HIT);
    KTF_HOST_EXPORT(KTF_READMEM_BLK);
    KTF_HOST_EXPORT(KTF_WRITEMEM_BLK);
    KTF_HOST_EXPORT(KTF_GETERRSTR_EX2);
    KTF_HOST_EXPORT(KTF_DONE_REMOVING_DEBUG_STATE);
    KTF_HOST_EXPORT(DEBUG_UNLOCK);

    // One property set.
    int32_t SetProperty(const char* name, const char* value) const
    {
        return KTF_SETUP_PROPERTIES(nullptr, &name, &value, 1);
    }
    // KTF_INIT_EX with the arguments the driver does not examine zero.
    int32_t Init(Ktf::Handle* handle = nullptr) const
    {
        Ktf::Handle ignored = nullptr;
        return KTF_INIT_EX(nullptr, "", 0, "", 0, 0, 0, nullptr, handle != nullptr ? handle : &ignored);
    }
    // The pending text ("(none)" for null), with the flags it gave.
    std::string ErrorText(uint32_t* flags = nullptr) const
    {
        uint32_t ignored = 0;
        const char* text = KTF_GETERRSTR_EX2(nullptr, flags != nullptr ? flags : &ignored);
        return text != nullptr ? text : "(none)";
    }
};

#undef KTF_HOST_EXPORT

// The package's folders in a temporary folder: <base>/common/bin/qx_logsink.so
// and each driver library as <base>/DbgCore/drivers/<name>, links to the
// build's modules. The logger is loaded only through its link, so that the
// loader keeps the link's path as its name.
class PackageLayout {
public:
    // binFolder: build/bin, where the logger's stand-in lies.
    explicit PackageLayout(const std::filesystem::path& binFolder) : base_(folder_.Path() / "base")
    {
        Link("common/bin/qx_logsink.so", binFolder / "qx_logsink.so");
    }

    const std::filesystem::path& Base() const { return base_; }
    // "<base>/" as a driver spells it.
    std::string BaseFolder() const { return base_.string() + "/"; }
    std::string DriversFolder() const { return BaseFolder() + "DbgCore/drivers/"; }

    // <base>/<path> made a link to the module's file.
    void Link(const std::string& path, const std::filesystem::path& module) const
    {
        const std::filesystem::path link = base_ / path;
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(module, link);
    }
    void LinkDriverLibrary(const std::string& name, const std::filesystem::path& module) const
    {
        Link("DbgCore/drivers/" + name, module);
    }

    // Loads the layout's qx_logsink.so, as a host has it loaded before it
    // loads its drivers.
    void LoadHostLogger()
    {
        logger_ = Platform::OpenLibrary((base_ / "common/bin/qx_logsink.so").string());
        if (logger_ == nullptr) {
            throw std::runtime_error("the layout's qx_logsink.so does not load: " + Platform::LastLibraryErrorText());
        }
    }

private:
    QxTesting::TemporaryFolder folder_;
    std::filesystem::path base_;
    Platform::LibraryHandle logger_ = nullptr;
};

}  // namespace HostTesting
