// The fixture of the SQSET and trace-export sub-operation tests: the module
// over data/export_parts.xml with a server, the device data of
// data/export_devices.txt (the ChipIdLookup stand-in, loaded by name), the
// test's target as the system-profiling target, a settings folder for the
// CPU's system-trace configuration, and a word-addressed simulated
// processor whose access log gives the writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "config_manager_testing/config_manager_library.h"
#include "cpu_descriptor.h"
#include "module_fixture.h"
#include "qx_testing/temporary_folder.h"
#include "systrace_device_config_manager.h"
#include "trace_property_value.h"
#include "xmtr_operation.h"

namespace ExportTesting {

struct ExportParts {
    static constexpr const char* kDatabase = "export_parts.xml";
    static constexpr std::uint32_t kBase = 0x44000000;
};

// Any server lets the modules work; it is never called.
inline TargetOperations::OperationServer* const kServer = reinterpret_cast<TargetOperations::OperationServer*>(0x10);

template <typename Module>
class ExportTest : public ModuleTesting::ModuleTest<Module, ExportParts> {
protected:
    using Base = ModuleTesting::ModuleTest<Module, ExportParts>;

    void SetUp() override
    {
        this->environment_.Set("CHIPIDLOOKUP_DATABASE", std::string(EVX_SYSTRACE_TEST_DATA) + "/export_devices.txt");
        // The managers' library publishes the profile's folders on its first
        // call; the test's own settings folder is named after that.
        library_.Destroy(library_.Create(&cpu_.name));
        this->environment_.Set("QX_TRACE_SETTINGS_DIR", settings_.Path().string());
        ASSERT_NE(TargetOperations::GetChipIdLookup(), nullptr);
        TargetOperations::ServerSetupState().functionTable.clear();
        TargetOperations::ServerSetupState().systemProfilingTarget = &this->target_;
        Base::SetUp();
        Restart();
    }

    void TearDown() override
    {
        TargetOperations::ServerSetupState().functionTable.clear();
        Base::TearDown();
    }

    // The processor's memory and log cleared, word-addressed again.
    static void Restart()
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(ModuleTesting::kProcessor));
        ASSERT_TRUE(
            EmuTgtLinkTesting::SetFeature(ModuleTesting::kProcessor, kEmuTgtLinkFeatureWordAddressed, true));
    }

    // The successful writes, at their addresses.
    static ModuleTesting::Writes Written() { return EmuTgtLinkTesting::WrittenWords(ModuleTesting::kProcessor); }

    // The values written to that address, in order.
    static std::vector<std::uint32_t> WritesTo(std::uint32_t address)
    {
        std::vector<std::uint32_t> values;
        for (const auto& write : Written()) {
            if (write.first == address) {
                values.push_back(write.second);
            }
        }
        return values;
    }

    static void FailWritesAt(std::uint32_t address)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(ModuleTesting::kProcessor, kEmuTgtLinkFaultAddress, address,
                                                   nullptr, 5));
    }

    static void Poke(std::uint32_t address, std::uint32_t value, std::uint16_t page = 0)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(ModuleTesting::kProcessor, page, address, value));
    }

    // The job tree of these parts becomes the module's.
    void UseTree(std::vector<ModuleTesting::Part> parts)
    {
        const ReferenceCounting::Held<TargetOperations::IProperty> tree = this->Tree(std::move(parts));
        this->module_->SetRootProperty(tree.get());
    }

    // The CPU's system-trace configuration file exists.
    bool SettingsSaved() const { return std::filesystem::exists(settings_.Path() / "Vell2-stm-STMCfg.txt.dcm"); }

    // A number the CPU's system-trace configuration holds, read by a fresh
    // manager; none when it has no such setting.
    std::optional<std::uint32_t> SavedNumber(const char* key)
    {
        auto* manager =
            dynamic_cast<Qx::Kel::Trace::SystraceDeviceConfigManager*>(library_.Create(&cpu_.name));
        if (manager == nullptr) {
            return std::nullopt;
        }
        TracePropertyValue value;
        const bool known = manager->GetProperty(key, value);
        library_.Destroy(manager);
        return known ? std::optional<std::uint32_t>(value.number) : std::nullopt;
    }

    QxTesting::TemporaryFolder settings_;
    Qx::Kel::Trace::CpuDescriptor cpu_{ModuleTesting::kCpu};
    ConfigManagerTesting::ConfigManagerLibrary library_{"SystraceDeviceConfigManager"};
};

// The transmitter with its tables reachable.
class TestXmtr : public TargetOperations::XMTROperation {
public:
    void Place(std::uint32_t index, TargetOperations::CS_STMOperation* stm) { csStmOperations_[index] = stm; }
    void SetStmAtbKey(const char* key) { stmPorts_[0].atbIdKey = key; }
    void SetStmPort(std::uint32_t port) { stmPorts_[0].funnelPort = port; }

private:
    ~TestXmtr() override = default;
};

// The transmitter with the tests' server.
class TransmitterTest : public ExportTest<TestXmtr> {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        this->module_->SetOperationServer(kServer);
    }

    bool Program(std::string& error) { return this->module_->Program(true, nullptr, error); }
};

}  // namespace ExportTesting
