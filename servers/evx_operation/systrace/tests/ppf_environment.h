// What the performance-probe statistics tests and the system-trace benchmark
// (its bus-watch case too) run over: the device data of data/ppf_devices.txt
// through the ChipIdLookup stand-in, the system-profiling target of a device
// over a simulated processor of EmuTgtLink (word-addressed, as the probes
// write one word with a length of 1), a settings folder of the caller's for
// the published use cases, a server with a job manager interface and the
// statistics database "EVX_PropertyPPF.xml".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "EvxPropertyKit.h"
#include "evx_job_manager_factory.h"
#include "host_testing/test_target.h"
#include "operation_server.h"
#include "ppf_operation.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "setup_services.h"

namespace PpfTesting {

inline const std::string kDeviceData = std::string(EVX_SYSTRACE_TEST_DATA) + "/ppf_devices.txt";
inline constexpr const char* kDevice = "Ppf-Statistics";

class StatisticsEnvironment {
public:
    StatisticsEnvironment(const char* processor, const std::string& settingsFolder) : processor_(processor)
    {
        // The libraries write into the profile they publish (the register
        // log among others): it is one of the environment's own.
        environment_.Set("USERPROFILE", profile_.Path().string());
        environment_.Set("HOME", profile_.Path().string());
        environment_.Set("CHIPIDLOOKUP_DATABASE", kDeviceData);
        EmuTgtLinkTesting::SimulateProcessor(processor_, false, true);
        ForgetWrites();
        UseDevice(kDevice);
        // The managers' library publishes the user's folders on its first
        // call; the settings folder is the caller's from then on.
        TargetOperations::DestroySystraceConfigManager(
            nullptr, TargetOperations::CreateSystraceConfigManager(nullptr, TargetOperations::GetChipIdLookup()));
        environment_.Set("QX_TRACE_SETTINGS_DIR", settingsFolder);
        server_.reset(new TargetOperations::OperationServer(
            nullptr, -1, 0, nullptr, TargetOperations::CreateJobManagerInterface(nullptr, false), 0));
        database_ = CreatePropertyDBByName("EVX_PropertyPPF.xml", 0);
    }

    ~StatisticsEnvironment()
    {
        // The transmitter a statistic made is shared.
        TargetOperations::ReleaseSubOperations();
        TargetOperations::ServerSetupState().subOperationFactory = nullptr;
        TargetOperations::ServerSetupState().systemProfilingTarget = nullptr;
        TargetOperations::g_MasterShift = false;
    }

    StatisticsEnvironment(const StatisticsEnvironment&) = delete;
    StatisticsEnvironment& operator=(const StatisticsEnvironment&) = delete;

    // The system-profiling target of that device, over the simulated
    // processor.
    void UseDevice(const std::string& device)
    {
        target_.emplace(device);
        target_->UseAdapter(EmuTgtLinkTesting::Adapter(processor_));
        TargetOperations::ServerSetupState().systemProfilingTarget = &*target_;
    }

    // The access log emptied.
    bool ForgetWrites() const
    {
        return EmuTgtLinkTesting::Reset(processor_) &&
               EmuTgtLinkTesting::SetFeature(processor_, kEmuTgtLinkFeatureWordAddressed, true);
    }

    HostTesting::TestTarget& Target() { return *target_; }
    TargetOperations::OperationServer* Server() const { return server_.get(); }
    // -1 when the database cannot be opened.
    std::int32_t Database() const { return database_; }

private:
    const char* processor_;
    QxTesting::TemporaryFolder profile_;
    QxTesting::ScopedEnvironment environment_;
    std::optional<HostTesting::TestTarget> target_;
    ReferenceCounting::Held<TargetOperations::OperationServer> server_;
    std::int32_t database_ = -1;
};

}  // namespace PpfTesting
