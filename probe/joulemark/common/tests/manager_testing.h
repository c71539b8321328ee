// What the manager tests share: a probe double that records the managers'
// calls and answers scripted codes, probes of pyll_access opened on settings
// of their own, and the managers' release in parallel, since each release
// pauses 500 ms in its stop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "emulator_comm.h"
#include "joulemark_manager.h"
#include "pyll_access.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace JoulemarkManagerTesting {

// Answers each call with the code scripted for its name (0 when none) and
// records it with its numbers: "SetupRange 0", "Setup 1 48000 0 0",
// "Calibrate 4", "Start". Reads of the data port bring nothing and are not
// recorded.
class ProbeDouble final : public Joulemark::IEmulatorComm {
public:
    explicit ProbeDouble(uint32_t hardware, std::map<std::string, int32_t> failures = {})
        : hardware_(hardware), failures_(std::move(failures))
    {
    }

    int32_t Start() override { return Call("Start"); }
    int32_t Stop() override { return Call("Stop"); }
    int32_t NoOperation() override { return Call("NoOperation"); }
    int32_t Calibrate(int32_t loadIndex, uint32_t* sum, uint32_t* count) override
    {
        *sum = 1000;
        *count = 1000;
        return Call("Calibrate", loadIndex);
    }
    int32_t Setup(uint32_t deviceKind, uint32_t samplingFrequency, uint32_t mode, uint8_t trigger) override
    {
        return Call("Setup", deviceKind, samplingFrequency, mode, trigger);
    }
    int32_t SetupRange(uint32_t range) override { return Call("SetupRange", range); }
    int32_t SetupDig(uint32_t digital) override { return Call("SetupDig", digital); }
    int32_t GetDcdcVersion(uint32_t kind, uint32_t* version) override
    {
        *version = 0x0102;
        return Call("GetDcdcVersion", kind);
    }
    int32_t RestartDcdc(uint32_t kind) override { return Call("RestartDcdc", kind); }
    int32_t PowerDownDcdc(uint32_t kind) override { return Call("PowerDownDcdc", kind); }
    int32_t Cleanup() override { return Call("Cleanup"); }
    int32_t ProductTest(uint32_t test, uint32_t* result) override
    {
        *result = 0;
        return Call("ProductTest", test);
    }
    int32_t ReadDataPort(void*, uint32_t, int32_t* bytesRead) override
    {
        *bytesRead = 0;
        return 0;
    }
    int32_t GetHardwareVersion(uint32_t* version) override
    {
        *version = hardware_;
        return 0;
    }

    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return calls_;
    }

private:
    template <typename... Numbers>
    int32_t Call(const char* name, Numbers... numbers)
    {
        std::string line = name;
        ((line += ' ', line += std::to_string(static_cast<uint32_t>(numbers))), ...);
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back(line);
        const auto failure = failures_.find(name);
        return failure == failures_.end() ? 0 : failure->second;
    }

    const uint32_t hardware_;
    const std::map<std::string, int32_t> failures_;
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
};

// A probe of pyll_access opened with PYL_Open on a "[sim]" section of its
// own, and the probe access over it.
class SimulatedProbe {
public:
    SimulatedProbe(const QxTesting::TemporaryFolder& folder, const std::string& name, const std::string& simLines)
        : comm_(&handle_)
    {
        const std::string config = folder / (name + ".cfg");
        QxTesting::WriteFile(config, "[sim]\n" + simLines);
        QxTesting::ScopedEnvironment environment;
        environment.Set("PYLL_SIM_CONFIG", config);
        PYL_Open(&handle_, 0, 0, 0);
    }
    ~SimulatedProbe() { PYL_Close(&handle_); }
    SimulatedProbe(const SimulatedProbe&) = delete;
    SimulatedProbe& operator=(const SimulatedProbe&) = delete;

    Joulemark::IEmulatorComm& Comm() { return comm_; }
    bool IsOpen() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
    Joulemark::EmulatorComm_PYLL comm_;
};

// Releases the managers at once, each on a thread of its own.
inline void ReleaseTogether(std::vector<std::unique_ptr<Joulemark::IJoulemarkManager>>& managers)
{
    std::vector<std::thread> releases;
    for (auto& manager : managers) {
        releases.emplace_back([&manager] { manager.reset(); });
    }
    for (std::thread& release : releases) {
        release.join();
    }
    managers.clear();
}

}  // namespace JoulemarkManagerTesting
