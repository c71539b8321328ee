// What the target adapter's tests share: the controls a stand-in module
// exports, bound from its file by path; a package root of links into the
// build; the chain board; and an adapter of one of its devices, connected.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KtfSimTesting.h"
#include "TgtAccessTesting.h"
#include "adapter/gdb_ktf_adapter.h"
#include "board_database.h"
#include "gdb_agent_system.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "stand_in_support/call_log.h"

namespace AdapterTesting {

using namespace PYL_GDB_AGENT;

inline const std::string kBin = std::string(QX_BIN_DIR) + "/";

// The controls a stand-in module exports, bound from its file by path.
class Controls {
public:
    explicit Controls(const std::string& path) : library_(Platform::OpenLibrary(path))
    {
        EXPECT_NE(library_, nullptr) << path;
    }
    ~Controls() { Platform::CloseLibrary(library_); }
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    template <typename Function>
    Function Bind(const char* name)
    {
        return reinterpret_cast<Function>(Platform::FindSymbol(library_, name));
    }

private:
    Platform::LibraryHandle library_;
};

class DriverControls : public Controls {
public:
    explicit DriverControls(const std::string& file) : Controls(kBin + file) { Bind<KtfSim_Reset_t>("KtfSim_Reset")(); }
    void Apply(const std::string& line) { ASSERT_EQ(Bind<KtfSim_Apply_t>("KtfSim_Apply")(line.c_str()), 0) << line; }
    std::vector<std::string> Calls() { return StandInSupport::LogLines(Bind<KtfSim_CallLog_t>("KtfSim_CallLog")); }
    void ClearCalls() { Bind<KtfSim_ClearCallLog_t>("KtfSim_ClearCallLog")(); }
};

class TgtAccessControls : public Controls {
public:
    TgtAccessControls() : Controls(kBin + "tgtaccess.so") { Bind<TgtAccessTest_Reset_t>("TgtAccessTest_Reset")(); }
    std::vector<std::string> Calls()
    {
        return StandInSupport::LogLines(Bind<TgtAccessTest_CallLog_t>("TgtAccessTest_CallLog"));
    }
    void Fail(const char* call, int32_t value) { Bind<TgtAccessTest_Fail_t>("TgtAccessTest_Fail")(call, value); }
};

// A package root of links into the build: common/scanlib, common/bin,
// probe/drivers (the simulated drivers and tgtaccess, or what a test asks
// for instead) and DbgCore/bin (FlashFernhi), set as the agent's root and in
// QXDBGBUNDLE_ROOT. The lumen environment a connect sets up (PATH,
// LUMEN_BIN) is undone with it.
class LinkedPackage {
public:
    explicit LinkedPackage(const std::string& tgtaccess = kBin + "tgtaccess.so",
                         const std::string& tgtaccessName = "tgtaccess.so")
    {
        Link("common/scanlib/pyl_scanfast.so", kBin + "pyl_scanfast.so");
        Link("common/bin/qx_targetdb_reader.so", kBin + "qx_targetdb_reader.so");
        for (const char* driver : {"pylh_drivercortexm.dvr", "pylk_drivercortexm.dvr", "pylh_drivercs_dap.dvr",
                                   "pylh_drivertapsel_c.dvr", "pylh_driverq4x.dvr", "pylh_driverq3x_plus.dvr"}) {
            Link(std::string("probe/drivers/") + driver, kBin + driver);
        }
        if (!tgtaccess.empty()) {
            Link("probe/drivers/" + tgtaccessName, tgtaccess);
        }
        Link("DbgCore/bin/FlashFernhi.so", kBin + "FlashFernhi.so");
        root_ = folder_.Path().string() + "/";
        environment_.Set("PATH", Platform::GetEnvironmentVariable("PATH").value_or(""));
        environment_.Unset("LUMEN_BIN");
        Platform::SetEnvironmentVariable("QXDBGBUNDLE_ROOT", root_);
        SetPackageRoot(root_);
    }
    ~LinkedPackage()
    {
        Platform::UnsetEnvironmentVariable("QXDBGBUNDLE_ROOT");
        SetPackageRoot("");
    }

    void Link(const std::string& name, const std::string& target)
    {
        const std::filesystem::path link = folder_.Path() / name;
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(target, link);
    }
    std::string Board(const std::string& text)
    {
        const std::string path = folder_ / "vell1.dat";
        QxTesting::WriteFile(path, text);
        return path;
    }
    const std::string& root() const { return root_; }
    std::string Path(const std::string& name) const { return root_ + name; }

private:
    QxTesting::ScopedEnvironment environment_;
    QxTesting::TemporaryFolder folder_;
    std::string root_;
};

inline constexpr const char kChainBoard[] = R"([context]
scanlib.ecom_drvr = pylhv2u_ecom.dll
[device tapsel]
type = tapsel_c
[device dap]
type = cs_dap
parent = tapsel
[device Core]
type = cortex_mxx
parent = dap
[device Dsp]
type = qdsp_qja
parent = tapsel
[device Dsp5]
type = qdsp_q5xx
[device Old]
type = arm9xx
)";

inline BoardDatabase LoadBoard(LinkedPackage& root, const std::string& text = kChainBoard)
{
    BoardDatabase board;
    EXPECT_TRUE(board.Load(root.Board(text)));
    return board;
}

// An adapter of the chain board's device, connected, with the controls of
// its driver file.
struct ConnectedAdapter {
    ConnectedAdapter(const char* name, const char* driverFile, const char* deviceName = "VELL1")
        : driver(driverFile), board(LoadBoard(root))
    {
        adapter = std::make_unique<GdbKtfAdapter>(name, &board, deviceName);
        EXPECT_EQ(adapter->Connect(), kAdapterOk);
    }

    LinkedPackage root;
    DriverControls driver;
    BoardDatabase board;
    std::unique_ptr<GdbKtfAdapter> adapter;
};

}  // namespace AdapterTesting
