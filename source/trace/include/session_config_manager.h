// The session's own device configuration managers: the settings a decoder
// reads of one CPU's trace through one receiver, answered from the session's
// device and the CPU's route to that receiver. Each kind of trace has its
// variant with its own property table (name -> catalogue id) and defaults:
// Arm (configuration type 0), DSP (1), system trace (2, with one property
// per master of the bus-traffic monitor) and micro trace buffer (3).
//
// The settings (name -> value text, in name order) start empty; reading the
// route's attributes (LoadConfigurationLive) or a saved settings file or
// section (LoadConfiguration, which also writes them back to the route)
// fills them, and SaveConfiguration writes what they hold. GetProperty asks
// the device and lets a setting of that name replace its value.
//
// Failures are false answers with the reason in GetLastError; nothing throws
// after construction. A manager holds no lock: the decoder that owns it
// serialises its calls. The device must outlive the manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>

#include "config_sections.h"
#include "device_config_manager.h"

namespace EvxTrace {

class IDeviceSession_t;

class DeviceConfigManager_t : public Qx::Kel::Trace::CDeviceConfigManager {
public:
    // A property of a variant's table.
    struct PropertyRow {
        const char* name;
        int id;
        const char* defaultValue;
    };

    ~DeviceConfigManager_t() override;

    DeviceConfigManager_t(const DeviceConfigManager_t&) = delete;
    DeviceConfigManager_t& operator=(const DeviceConfigManager_t&) = delete;

    // Keeps the pointer; nothing of the session reads it.
    void SetDeviceConfigEvents(Qx::Kel::Trace::CDeviceConfigEvents* context) override;
    // The CPU's id, the record's seventh word (the silicon revision) and its
    // name; false with the device's text.
    bool GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName) override;
    // Every property from the route's attribute, or its default when the
    // route or the attribute is missing; always true.
    bool LoadConfigurationLive() override;
    // Merges the file's settings and writes every setting to the route in
    // name order; false without a route or when the file cannot be read.
    bool LoadConfiguration(const std::string& path, std::int32_t fileType) override;
    bool SaveConfiguration(const std::string& path, std::int32_t fileType) override;
    // The device's attribute, its value replaced by a setting of that name,
    // typed by the attribute's type; false when the device does not know it.
    bool GetProperty(const std::string& name, TracePropertyValue& value) override;
    // The device's program file of the manager's CPU (the name given is not
    // used); always true.
    bool GetOutFile(const std::string& cpuName, std::string& path) override;
    std::string GetLastError() override;
    // 10: a property's default value; "Unknown" here, a variant's own.
    virtual std::string GetDefaultValue(const std::string& name);

    // The operations under the names the session's decoders know them by.
    DeviceConfigManager_t* SetContext(Qx::Kel::Trace::CDeviceConfigEvents* context)
    {
        SetDeviceConfigEvents(context);
        return this;
    }
    bool GetProgramFile(std::string& path) { return GetOutFile(cpuName_, path); }
    std::string GetErrorText() { return GetLastError(); }

    // The property table and the settings, for tests and the decoder.
    const std::map<std::string, int>& Properties() const { return properties_; }
    const ConfigFile::DeviceConfigSettings_t& Settings() const { return settings_; }

protected:
    // Throws std::runtime_error "Null device pointer" without a device.
    DeviceConfigManager_t(IDeviceSession_t* device, const std::string& cpuName, const std::string& receiverName,
                          ConfigFile::ConfigType configType);

    template <std::size_t Count>
    void AddProperties(const PropertyRow (&rows)[Count])
    {
        for (const PropertyRow& row : rows) {
            properties_[row.name] = row.id;
        }
    }
    void AddProperty(const std::string& name, int id) { properties_[name] = id; }
    // The row's default, "0" for a name without one.
    template <std::size_t Count>
    static std::string DefaultOf(const PropertyRow (&rows)[Count], const std::string& name)
    {
        for (const PropertyRow& row : rows) {
            if (name == row.name) {
                return row.defaultValue;
            }
        }
        return "0";
    }

    // A new manager of the variant, or null with "Device Configuraton Manager
    // could not be created: <reason>" (also logged).
    template <typename Manager>
    static Manager* ConstructManager(IDeviceSession_t* device, const std::string& cpuName,
                                     const std::string& receiverName, std::string& error);

    IDeviceSession_t* device_;
    std::string cpuName_;
    std::string receiverName_;

private:
    // Logs the failure at error level and keeps it as the last error.
    void Fail(const std::string& error);
    static void LogConstructFailure(const std::string& error);

    std::map<std::string, int> properties_;
    ConfigFile::ConfigType configType_;
    Qx::Kel::Trace::CDeviceConfigEvents* context_ = nullptr;
    std::string error_;
    ConfigFile::DeviceConfigSettings_t settings_;
};

template <typename Manager>
Manager* DeviceConfigManager_t::ConstructManager(IDeviceSession_t* device, const std::string& cpuName,
                                                 const std::string& receiverName, std::string& error)
{
    static constexpr const char* kFailure = "Device Configuraton Manager could not be created: ";
    try {
        return new Manager(device, cpuName, receiverName);
    } catch (const std::exception& failure) {
        error = std::string(kFailure) + failure.what();
    } catch (...) {
        error = std::string(kFailure) + "Unknown exception ";
    }
    LogConstructFailure(error);
    return nullptr;
}

// Arm program-flow trace: 33 properties, the ETM defaults.
class DeviceConfigManagerArm_t : public DeviceConfigManager_t {
public:
    static DeviceConfigManagerArm_t* Construct(IDeviceSession_t* device, const std::string& cpuName,
                                               const std::string& receiverName, std::string& error);
    DeviceConfigManagerArm_t(IDeviceSession_t* device, const std::string& cpuName, const std::string& receiverName);
    ~DeviceConfigManagerArm_t() override;
    std::string GetDefaultValue(const std::string& name) override;
};

// DSP trace: 13 properties, the event bits' default texts.
class DeviceConfigManagerDsp_t : public DeviceConfigManager_t {
public:
    static DeviceConfigManagerDsp_t* Construct(IDeviceSession_t* device, const std::string& cpuName,
                                               const std::string& receiverName, std::string& error);
    DeviceConfigManagerDsp_t(IDeviceSession_t* device, const std::string& cpuName, const std::string& receiverName);
    ~DeviceConfigManagerDsp_t() override;
    std::string GetDefaultValue(const std::string& name) override;
};

// Micro trace buffer: 14 properties; it has no section in a trace data file.
class DeviceConfigManagerMtb_t : public DeviceConfigManager_t {
public:
    static DeviceConfigManagerMtb_t* Construct(IDeviceSession_t* device, const std::string& cpuName,
                                               const std::string& receiverName, std::string& error);
    DeviceConfigManagerMtb_t(IDeviceSession_t* device, const std::string& cpuName, const std::string& receiverName);
    ~DeviceConfigManagerMtb_t() override;
    std::string GetDefaultValue(const std::string& name) override;
};

// System trace: 21 fixed properties and "BWT2_<master>" for each
// "masterid.proc" entry of the source's module "MOD_BUSWATCH0", all "0" by
// default.
class DeviceConfigManagerStm_t : public DeviceConfigManager_t {
public:
    static DeviceConfigManagerStm_t* Construct(IDeviceSession_t* device, const std::string& cpuName,
                                               const std::string& receiverName, std::string& error);
    DeviceConfigManagerStm_t(IDeviceSession_t* device, const std::string& cpuName, const std::string& receiverName);
    ~DeviceConfigManagerStm_t() override;
    std::string GetDefaultValue(const std::string& name) override;
};

}  // namespace EvxTrace
