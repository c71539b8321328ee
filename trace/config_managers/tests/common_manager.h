// A configuration manager over the common base alone, for the base's tests:
// slot 3 attaches to the live system, slots 4 and 5 load and save the
// "DCM_COMMON" section, and the base's protected steps are open to the test.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "chip_id_lookup.h"
#include "cpu_descriptor.h"
#include "device_config_manager_common.h"

namespace ConfigManagerTesting {

class CommonManager : public Qx::Kel::Trace::DeviceConfigManagerBase<Qx::Kel::Trace::CDeviceConfigManager> {
public:
    explicit CommonManager(const Qx::Kel::Trace::CpuDescriptor& cpu, Qx::Kel::Trace::CChipIdLookup* identifier = nullptr)
        : DeviceConfigManagerBase(&cpu.name, identifier)
    {
    }

    bool LoadConfigurationLive() override { return AttachChannelServer(); }
    bool LoadConfiguration(const std::string& file, std::int32_t kind) override { return LoadCommonSection(file, kind); }
    bool SaveConfiguration(const std::string& file, std::int32_t kind) override { return SaveCommonSection(file, kind); }
    bool GetProperty(const std::string&, TracePropertyValue&) override { return false; }
    std::string GetLastError() override { return std::string(); }

    using CDeviceConfigManagerCommon::CheckOutFiles;
    using CDeviceConfigManagerCommon::IsLive;
    using CDeviceConfigManagerCommon::RefreshFromLiveSystem;
};

// Sets the file's modification time to the second given.
inline void SetModificationTime(const std::string& path, std::int64_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot set the time of " + path);
    }
}

// A chip-identification object that records its loads and saves.
class RecordingIdentifier : public Qx::Kel::Trace::CChipIdLookup {
public:
    Qx::Kel::Trace::ChipIdEntry* FindEntry(const std::string&) override { return nullptr; }
    void GetModuleList(std::vector<Qx::Kel::Trace::ChipIdModuleRecord*>&) override {}
    std::string SelectDevice(const std::string&, int) override { return {}; }
    bool SaveConfiguration(const std::string& path, std::int32_t kind) override
    {
        calls.push_back("Save " + path + " " + std::to_string(kind));
        return true;
    }
    bool LoadConfiguration(const std::string& path, std::int32_t kind) override
    {
        calls.push_back("Load " + path + " " + std::to_string(kind));
        return true;
    }

    std::vector<std::string> calls;
};

// A handler that answers each request with the next scripted path and records
// the requests.
class ScriptedEvents : public Qx::Kel::Trace::CDeviceConfigEvents {
public:
    explicit ScriptedEvents(std::vector<std::string> answers = {}) : answers_(std::move(answers)) {}

    void RequestFile(const std::string& text, std::int32_t reason, std::string& path) override
    {
        requests.push_back(text + " (" + std::to_string(reason) + ")");
        if (next_ < answers_.size()) {
            path = answers_[next_++];
        }
    }

    std::vector<std::string> requests;

private:
    std::vector<std::string> answers_;
    std::size_t next_ = 0;
};

}  // namespace ConfigManagerTesting
