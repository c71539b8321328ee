// The device identifier a supported device hands its decoders: the
// chip-identification interface answered from the device and, through it,
// from the platform device's component tables, so that a decoder built by
// the session sees the device the session talks to. It also saves the
// device's identification (probe, device id, registered processors and their
// program files) into a trace data file or a ".dim" file.
//
// The answers are records: a source record per trace source (cached by name
// for the identifier's life), its module records with their mapping entries,
// and route records (new ones for every GetTraceRouteInfo, deleted by the
// caller), each with its own source record and the sink and pin-mapping
// module records it makes on first request. Records never refresh, except
// that a source's module record asks the device again for a mapping key it
// does not hold.
//
// No operation takes a lock: a decoder uses the identifier from the thread
// that calls the decoder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chip_id_lookup.h"
#include "device_supported.h"

namespace EvxTrace {

class DeviceSupported_t::chip_id_lookup_t : public Qx::Kel::Trace::CChipIdLookup {
public:
    class mapping_info_t;
    class module_info_t;
    class module_info_old_t;
    class source_info_t;
    class trace_route_info_t;

    // The product name answered for information kind 0.
    static constexpr const char* kHostName = "QX Trace Host";

    explicit chip_id_lookup_t(DeviceSupported_t* device);
    ~chip_id_lookup_t() override;

    chip_id_lookup_t(const chip_id_lookup_t&) = delete;
    chip_id_lookup_t& operator=(const chip_id_lookup_t&) = delete;

    // The cached source record of that name, made on first request.
    Qx::Kel::Trace::ChipIdEntry* FindEntry(const std::string& sourceName) override;
    // The device's program file of the CPU.
    std::string GetOutFile(const std::string& cpuName) override;
    // Always empty.
    void GetModuleList(std::vector<Qx::Kel::Trace::ChipIdModuleRecord*>& records) override;
    // A new route record for each of the device's routes of the source, in
    // the device's order.
    void GetTraceRouteInfo(const std::string& sourceName,
                           std::vector<Qx::Kel::Trace::ChipIdModuleRecord*>& records) override;
    // Kind 0 the host's product name, 1 the probe driver, 2 the probe port, 3
    // the program file of the named CPU; "" for any other kind.
    std::string SelectDevice(const std::string& name, int kind) override;
    // The identification into the "DEVID" section of a trace data file (type
    // 0) or a ".dim" file (type 4); false for an empty path, a device without
    // registered processors or a failed write.
    bool SaveConfiguration(const std::string& path, std::int32_t fileType) override;
    bool CheckReserved(std::int32_t) override { return true; }
    // The session's identifier stays as it is: true without reading.
    bool LoadConfiguration(const std::string&, std::int32_t) override { return true; }
    void Initialize() override {}
    bool MatchDeviceId(std::uint32_t id, std::uint32_t mask) override;
    std::string GetReservedText(const std::string&) override { return ""; }

    // The same operations under the names decoders know them by.
    Qx::Kel::Trace::ChipIdEntry* GetSourceInfo(const std::string& sourceName) { return FindEntry(sourceName); }
    void GetReservedList(std::vector<Qx::Kel::Trace::ChipIdModuleRecord*>& records) { GetModuleList(records); }
    std::string GetInfoText(const std::string& name, int kind) { return SelectDevice(name, kind); }

private:
    DeviceSupported_t* device_;
    std::map<std::string, std::unique_ptr<source_info_t>> sources_;
};

// One name/value entry of a module's mapping table.
class DeviceSupported_t::chip_id_lookup_t::mapping_info_t final : public Qx::Kel::Trace::ChipIdItem {
public:
    mapping_info_t(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}
    ~mapping_info_t() = default;

    void GetKey(std::string& key) override { key = name_; }
    void GetValue(std::string& value) override { value = value_; }

    const std::string& GetName() const { return name_; }
    const std::string& GetValue() const { return value_; }

private:
    std::string name_;
    std::string value_;
};

// What both kinds of module record share: four texts and the mapping table,
// key -> entries in the order they were added.
class DeviceSupported_t::chip_id_lookup_t::module_info_t : public Qx::Kel::Trace::ChipIdEntry {
public:
    // A route's sink or pin-mapping module: the device's trace module of that
    // name gives the name, type and version (empty without one).
    module_info_t(DeviceSupported_t* device, const std::string& moduleName);
    ~module_info_t() override;

    std::string GetName() override { return name_; }
    std::string GetType() override { return type_; }
    void GetModules(std::vector<Qx::Kel::Trace::ChipIdEntry*>& modules) override { modules.clear(); }
    std::string GetCharacteristic(const std::string&) override { return ""; }
    Qx::Kel::Trace::ChipIdEntry* FindModule(const std::string&) override { return nullptr; }
    // The entries of the key, in the order they were added.
    void GetPropertyItems(std::vector<Qx::Kel::Trace::ChipIdItem*>& items, const std::string& key) override;
    void GetMappingKeys(std::vector<std::string>& keys) override;
    // The value of the first entry under the module's own name whose name is
    // the characteristic; "" (with an error record) when there is none.
    std::string GetValueOf(const std::string& characteristic) override;
    std::string GetVersion() override { return version_; }

    void GetMappings(std::vector<Qx::Kel::Trace::ChipIdItem*>& items, const std::string& key)
    {
        GetPropertyItems(items, key);
    }
    std::string LookupCharacteristicValue(const std::string& characteristic) { return GetValueOf(characteristic); }
    const std::string& Component() const { return component_; }

protected:
    module_info_t(DeviceSupported_t* device, std::string component, std::string name);
    // Adds the device's entries of one mapping key of (component, name).
    void LoadMapping(const std::string& key);
    // Adds every mapping key of (component, name) with its entries.
    void LoadMappings();
    bool HoldsKey(const std::string& key) const { return mappings_.count(key) != 0; }

    DeviceSupported_t* device_;

private:
    std::string component_;
    std::string name_;
    std::string type_;
    std::string version_;
    std::map<std::string, std::vector<mapping_info_t>> mappings_;
};

// A module of a trace source: no type or version, and a key it does not
// hold is asked of the device again at each request.
class DeviceSupported_t::chip_id_lookup_t::module_info_old_t : public module_info_t {
public:
    module_info_old_t(DeviceSupported_t* device, const std::string& sourceName, const std::string& moduleName);

    void GetPropertyItems(std::vector<Qx::Kel::Trace::ChipIdItem*>& items, const std::string& key) override;
};

class DeviceSupported_t::chip_id_lookup_t::source_info_t : public Qx::Kel::Trace::ChipIdEntry {
public:
    // Builds the source's module records with their mapping tables.
    source_info_t(DeviceSupported_t* device, const std::string& sourceName);
    ~source_info_t() override;

    std::string GetName() override { return name_; }
    // False once the device is disconnected.
    bool IsStmMaster() override;
    // In module-name order.
    void GetModules(std::vector<Qx::Kel::Trace::ChipIdEntry*>& modules) override;
    // The device's value of the source's characteristic; on failure the
    // device's text is written as an error record.
    std::string GetCharacteristic(const std::string& characteristic) override;
    Qx::Kel::Trace::ChipIdEntry* FindModule(const std::string& moduleName) override;
    void GetPropertyItems(std::vector<Qx::Kel::Trace::ChipIdItem*>& items, const std::string&) override
    {
        items.clear();
    }
    std::string GetValueOf(const std::string&) override { return ""; }

    std::string LookupCharacteristicValue(const std::string& characteristic)
    {
        return GetCharacteristic(characteristic);
    }
    Qx::Kel::Trace::ChipIdEntry* GetModule(const std::string& moduleName) { return FindModule(moduleName); }

private:
    DeviceSupported_t* device_;
    std::string name_;
    std::map<std::string, std::unique_ptr<module_info_old_t>> modules_;
};

class DeviceSupported_t::chip_id_lookup_t::trace_route_info_t : public Qx::Kel::Trace::ChipIdModuleRecord {
public:
    // Throws std::runtime_error with the device's text (also written as an
    // error record) when the source has no route to the receiver.
    trace_route_info_t(DeviceSupported_t* device, const std::string& sourceName, const std::string& receiverName);
    ~trace_route_info_t() override;

    // A source record of the route's own, made on first request.
    Qx::Kel::Trace::ChipIdEntry* GetSourceInfo() override;
    // The route's sink (module kind 2) and pin-mapping module (kind 5), made
    // once; null with an error record while they cannot be made, and asked
    // for again next time.
    Qx::Kel::Trace::ChipIdEntry* GetModuleData() override;
    Qx::Kel::Trace::ChipIdEntry* GetPresence() override;

    Qx::Kel::Trace::ChipIdEntry* GetSinkInfo() { return GetModuleData(); }
    Qx::Kel::Trace::ChipIdEntry* GetDRMInfo() { return GetPresence(); }

private:
    module_info_t* RouteModule(std::unique_ptr<module_info_t>& cached, std::int32_t kind);

    DeviceSupported_t* device_;
    std::string sourceName_;
    std::string receiverName_;
    std::unique_ptr<source_info_t> source_;
    std::unique_ptr<module_info_t> sink_;
    std::unique_ptr<module_info_t> pinMapper_;
};

}  // namespace EvxTrace
