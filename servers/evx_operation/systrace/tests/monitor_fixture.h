// The fixture of the bus-watch and profiling tests: the module tests'
// fixture (a parts database of data/, a host target over a simulated
// processor of EmuTgtLink with a CPU of the lumen stand-in, the words
// written at their offsets from Parts::kBase) with that target as the
// system-profiling target, the device data of data/sub_operation_devices.txt
// (the ChipIdLookup stand-in) and a settings folder of the test's own, whose
// published use cases a fresh manager of the configuration managers' library
// reads back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "qx_testing/temporary_folder.h"
#include "systrace_device_config_manager.h"
#include "usecase_records.h"

namespace MonitorTesting {

using ModuleTesting::Part;
using ModuleTesting::Write;
using ModuleTesting::Writes;

template <typename Module, typename Parts>
class MonitorTest : public ModuleTesting::ModuleTest<Module, Parts> {
protected:
    using Base = ModuleTesting::ModuleTest<Module, Parts>;

    void SetUp() override
    {
        Base::SetUp();
        Base::environment_.Set("CHIPIDLOOKUP_DATABASE",
                               std::string(EVX_SYSTRACE_TEST_DATA) + "/sub_operation_devices.txt");
        Base::environment_.Set("QX_TRACE_LOGGING_DIR", logs_.Path().string());
        ASSERT_NE(TargetOperations::GetChipIdLookup(), nullptr);
        TargetOperations::ServerSetupState().systemProfilingTarget = &this->target_;
        // The managers' library publishes the profile's folders on its first
        // call, in the test's own profile; the test's settings folder is
        // named after that.
        ReadPublished([](Qx::Kel::Trace::SystraceDeviceConfigManager&) {});
        Base::environment_.Set("QX_TRACE_SETTINGS_DIR", settings_.Path().string());
    }

    static int Database(const char* file)
    {
        const int database = CreatePropertyDBByName(file, 0);
        EXPECT_GE(database, 0) << file;
        return database;
    }

    // The nth adapter call from now fails.
    static void FailCall(std::uint32_t nth)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(ModuleTesting::kProcessor, kEmuTgtLinkFaultNthCall, nth, nullptr,
                                                   5));
    }

    // What a fresh manager reads from the settings file, through the
    // function.
    template <typename Read>
    static void ReadPublished(Read read)
    {
        Qx::Kel::Trace::CDeviceConfigManager* manager =
            TargetOperations::CreateSystraceConfigManager(nullptr, TargetOperations::GetChipIdLookup());
        auto* systrace = dynamic_cast<Qx::Kel::Trace::SystraceDeviceConfigManager*>(manager);
        EXPECT_NE(systrace, nullptr);
        if (systrace != nullptr) {
            read(*systrace);
        }
        TargetOperations::DestroySystraceConfigManager(nullptr, manager);
    }
    // The published bus-watch use cases, a copy of each.
    static std::vector<BWUsecaseInfo> BusWatchUseCases()
    {
        std::vector<BWUsecaseInfo> infos;
        ReadPublished([&](Qx::Kel::Trace::SystraceDeviceConfigManager& manager) {
            BWUsecaseRecord* record = manager.GetBusWatchUsecases();
            for (std::uint32_t index = 0; index < record->GetCount(); ++index) {
                infos.push_back(*record->Get(index));
            }
        });
        return infos;
    }
    // The published power and clock use cases: their count, and the name and
    // sample window of each monitor's first.
    static std::vector<std::string> PowerClockUseCases()
    {
        std::vector<std::string> found;
        ReadPublished([&](Qx::Kel::Trace::SystraceDeviceConfigManager& manager) {
            PMIUsecaseRecord* record = manager.GetPowerClockUsecases();
            found.push_back("count " + std::to_string(record->GetCount()));
            for (std::uint32_t kind = 0; kind < 3; ++kind) {
                if (const PMIUsecaseInfo* info = record->Get(kind)) {
                    char window[16];
                    std::snprintf(window, sizeof window, "0x%08X", static_cast<unsigned>(info->GetSw()));
                    found.push_back(std::string(info->GetName()) + " sw=" + window);
                }
            }
        });
        return found;
    }

    QxTesting::TemporaryFolder settings_;
    // The register log's folder.
    QxTesting::TemporaryFolder logs_;
    // Any server lets the configuration managers open; it is never called.
    TargetOperations::OperationServer* const server_ = reinterpret_cast<TargetOperations::OperationServer*>(0x10);
};

}  // namespace MonitorTesting
