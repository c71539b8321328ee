// The device of one microcontroller in a debug session. The constructor
// recognises the part from the device id (its code whatever the version
// field, or the generic id in full), attaches the part's constant tables and
// registers its components under the subsystems "SOC" and "MCU": the core
// with its decoder characteristics and its one trace route, "SWO Trace".
// An id of no part is refused. Targets, the route and the receiver are made
// on first use by the creation operations; the receiver goes with the
// device.
//
// The lookups answer from the constant tables: they return references into
// them, valid as long as the library is loaded, and report a missing table
// or key by throwing std::runtime_error.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "brisk_tables.h"
#include "soc_device.h"

namespace EvxTrace {
namespace Trace {
class SwoReceiver_t;
}

namespace Brisk {

class Platform_t;

class BriskDevice_t : public SocCommon::SocDevice_t {
public:
    // A new device, or null when it cannot be built (an id of no part).
    static BriskDevice_t* Construct(const std::string& deviceName, Platform_t* platform, int deviceId);

    // Throws std::runtime_error "Device ID <id in hexadecimal> is not
    // supported." for an id of no part.
    BriskDevice_t(const std::string& deviceName, Platform_t* platform, int deviceId);
    ~BriskDevice_t() override;

    // Null with the reason in the error text; never throw
    // (brisk_device_creation.cpp).
    TargetBase_t* CreateTarget(const std::string& componentName, std::string& error) override;
    TraceRoutePlatform_t* CreateTraceRoute(const std::string& cpuName, const std::string& receiverName,
                                           std::string& error) override;
    Trace::Receiver_t* CreateReceiver(const std::string& receiverName, const std::string& cpuName,
                                      std::string& error) override;

    // Component table.
    int32_t GetComponentId(const std::string& name) const override;
    const char* GetComponentName(int32_t id) const override;
    const ComponentTableEntry_t& GetComponentEntry(int32_t id) const override;
    const ComponentTableEntry_t& GetComponentEntryByName(const std::string& name) const override;
    const char* DatabaseName() const override { return "BRISK"; }

    // The core's detail table (target type 1) and record, by id or name.
    const Armv7mDetailTable_t& GetTargetDetail(int32_t targetType) const;
    const Armv7mDetail_t& GetArmv7mDetail(int32_t id) const;
    const Armv7mDetail_t& GetArmv7mDetailByName(const std::string& name) const;
    // The serial-wire output unit a trace source feeds.
    int32_t GetSwoForSource(int32_t id) const;
    int32_t GetSwoForSourceName(const std::string& name) const;
    // The characteristic list of a component of a target type.
    const MappingRowList_t& GetTargetMapping(int32_t targetType, int32_t id) const;

protected:
    // Registers one component of the table under the parent; an id the
    // table lacks is skipped, a failure is logged and the next goes on.
    void add_component(const std::string& parentName, int32_t componentId);

private:
    // Target type -> the part's table of that type (the core's, type 1).
    std::map<int32_t, const Armv7mDetailTable_t*> m_TargetDetailMap;
    std::map<int32_t, const TargetMappingTable_t*> m_TargetMappingMap;
    const ComponentTableMap_t* m_pComponentTableMap = nullptr;
    const SourceToSwoMap_t* m_pSourceToSwoMap = nullptr;
    // The serial-wire receiver this device made; null until then.
    Trace::SwoReceiver_t* swoReceiver_ = nullptr;
};

}  // namespace Brisk
}  // namespace EvxTrace
