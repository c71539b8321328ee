// The system-trace configuration manager in a test program: a settings
// folder of its own, the PipeFactory double, and the settings read back by
// key.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "cpu_descriptor.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "systrace_device_config_manager_impl.h"
#include "usecase_description.h"

namespace SystraceTesting {

using Texts = std::vector<std::string>;

// The 26 written keys, in their order.
inline const Texts& WrittenKeys()
{
    // The order is part of the expectation, since tests compare whole files and look up lines by
    // index. A new key also changes the count of 26 and the index of the first "{" that tests rely
    // on.
    static const Texts keys = {
        "Instruction_Compress", "Data_Compress",      "MReqInfo_Sel_0",   "MReqInfo_Sel_1",
        "MReqInfo_Sel_2",       "MReqInfo_Sel_3",     "MReqInfo_Sel_4",   "MReqInfo_Sel_5",
        "MReqInfo_Sel_6",       "MReqInfo_Sel_7",     "OCPWP_Probe_ID",   "STM_data_flip",
        "HEAD_Present_0",       "HEAD_Pointer_0",     "HEAD_Present_1",   "HEAD_Pointer_1",
        "STM_Buffer_Wrapped",   "ZEL_Protocol",       "STM_RIVO_fprocess_clock_hz", "STM_RIVO_target_clock_hz",
        "STM_RIVO_target_pins", "Needs_Preprocess",   "STM_STP_Version",  "STM_ATB_Id",
        "STM_LumenToolsLib_Import", "TALLYSET_EVEVT_GROUP_NUM"};
    return keys;
}

// The file a new manager writes: every key at its default.
inline const Texts& DefaultLines()
{
    static const Texts lines = [] {
        Texts result;
        for (const std::string& key : WrittenKeys()) {
            // Five keys default to 1 and the target pins to 4; the others are 0.
            const bool one = key == "STM_RIVO_fprocess_clock_hz" || key == "STM_RIVO_target_clock_hz" ||
                             key == "Needs_Preprocess" || key == "STM_STP_Version" || key == "STM_ATB_Id";
            result.push_back(key + " = " + (key == "STM_RIVO_target_pins" ? "4" : one ? "1" : "0"));
        }
        return result;
    }();
    return lines;
}

// Base of the manager tests. It points the manager at a temporary settings folder, builds managers
// for a CPU, and turns their settings and use cases into texts that can be compared in one step.
class SystraceManager : public ::testing::Test {
protected:
    using Manager = Qx::Kel::Trace::SystraceDeviceConfigManagerImpl;

    SystraceManager()
    {
        ConfigManagerTesting::TestProfile();
        // Has to happen before a test makes a manager, because the constructor already reads the
        // live file from this folder.
        environment_.Set("QX_TRACE_SETTINGS_DIR", settings_.Path().string());
    }

    std::unique_ptr<Manager> Make(const Qx::Kel::Trace::CpuDescriptor& cpu,
                                  Qx::Kel::Trace::CChipIdLookup* identifier = nullptr) const
    {
        // The manager takes a pointer to the name, where null stands for no CPU record; tests of
        // that case construct Manager directly.
        return std::make_unique<Manager>(&cpu.name, identifier);
    }

    void WriteSettings(const std::string& name, const std::string& content) const
    {
        // The name is used as it stands, so callers write the ".dcm" themselves.
        QxTesting::WriteFile(settings_.Path() / name, content);
    }
    Texts SettingsLines(const std::string& name) const { return QxTesting::ReadLines(settings_.Path() / name); }
    bool SettingsFileExists(const std::string& name) const { return std::filesystem::exists(settings_.Path() / name); }

    // "key=number" of every written key, as GetProperty gives them.
    static Texts Settings(Qx::Kel::Trace::CDeviceConfigManager& manager)
    {
        Texts values;
        for (const std::string& key : WrittenKeys()) {
            TracePropertyValue value;
            // An EXPECT and not an ASSERT, since the function returns a value. A missing key is
            // reported by name and the loop goes on, so the list has an entry for each key in any
            // case.
            EXPECT_TRUE(manager.GetProperty(key, value)) << key;
            // Shown as signed, as in the file: a stored 0xFFFFFFFF reads "-1".
            values.push_back(key + "=" + std::to_string(static_cast<std::int32_t>(value.number)));
        }
        return values;
    }
    static std::int32_t Setting(Qx::Kel::Trace::CDeviceConfigManager& manager, const std::string& key)
    {
        TracePropertyValue value;
        EXPECT_TRUE(manager.GetProperty(key, value)) << key;
        return static_cast<std::int32_t>(value.number);
    }
    static void Set(Qx::Kel::Trace::CDeviceConfigManager& manager, const std::string& key, std::uint32_t number)
    {
        TracePropertyValue value;
        // Only the number is filled in; kind and text stay as a new value has them, for flags and
        // numbers alike.
        value.number = number;
        EXPECT_TRUE(manager.SetTraceProperty(key, value)) << key;
    }

    // One use case of each kind.
    static void AddUsecases(Manager& manager)
    {
        // For each record the steps are the same: take its template, set the fields and hand that
        // pointer to Add of the same record. Fields not set here show up in the descriptions with
        // their defaults, such as sw=65535 for the bus watch.
        UsecaseInfo* statistics = manager.GetStatisticsUsecases()->GetTemplate();
        statistics->SetId(3);
        statistics->SetName("cpu");
        manager.GetStatisticsUsecases()->Add(statistics);
        BWUsecaseInfo* busWatch = manager.GetBusWatchUsecases()->GetTemplate();
        busWatch->SetId(2);
        busWatch->SetName("bw0");
        manager.GetBusWatchUsecases()->Add(busWatch);
        PMIUsecaseInfo* powerClock = manager.GetPowerClockUsecases()->GetTemplate();
        powerClock->SetName("CMI0");
        manager.GetPowerClockUsecases()->Add(powerClock);
    }
    // The descriptions of every record's use cases, statistics first.
    static Texts Usecases(Manager& manager)
    {
        // The order is fixed as statistics, bus watch, power clock, so tests can compare the list
        // by position.
        Texts all = UsecaseTesting::DescribeAll(*manager.GetStatisticsUsecases());
        for (const std::string& line : UsecaseTesting::DescribeAll(*manager.GetBusWatchUsecases())) {
            all.push_back(line);
        }
        for (const std::string& line : UsecaseTesting::DescribeAll(*manager.GetPowerClockUsecases())) {
            all.push_back(line);
        }
        return all;
    }

    // The slash in the name matters: it is what becomes the dash in "Board-CPU_1-STMCfg.txt".
    Qx::Kel::Trace::CpuDescriptor cpu_{"Board/CPU_1"};
    QxTesting::TemporaryFolder settings_;
    // Explicit files, databases and trace data files go here and not into settings_, which some
    // tests expect to be empty.
    QxTesting::TemporaryFolder folder_;
    // Declared after the folders, so it is destroyed before them.
    QxTesting::ScopedEnvironment environment_;
    ConfigManagerTesting::PipeFactoryDouble pipeFactory_;
};

}  // namespace SystraceTesting
