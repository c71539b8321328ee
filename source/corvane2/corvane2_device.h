// The device of one second-generation SoC in a debug session. The
// constructor recognises the variant from the device id (whatever its
// version field), attaches the variant's constant tables, registers every
// component of its clusters (type, host processor id, instance, base
// address, the routes each trace source may take, the decoder mapping
// characteristics) and installs its cross-trigger records. An id of no
// variant gives a device without components or tables. Targets, routes and
// receivers are made on first use by the creation operations.
//
// The lookups answer from the constant tables: they return references into
// them, valid as long as the library is loaded, and report a missing table
// or key by throwing std::runtime_error; their callers decide what that
// means. GetTargetForCpu and the creation operations change the registry
// (they make targets), so their callers serialise them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "corvane2_tables.h"
#include "soc_device.h"
#include "soc_trace_route_tpiu_vanta.h"

namespace EvxTrace {
namespace Corvane2 {

class Platform_t;

class Corvane2Device_t : public SocCommon::SocDevice_t, public SocCommon::RouteCellLookup_t {
public:
    // A new device, or null when it cannot be built; nothing is logged.
    static Corvane2Device_t* Construct(const std::string& deviceName, Platform_t* platform, int deviceId);

    // Throws std::runtime_error on an inconsistent table.
    Corvane2Device_t(const std::string& deviceName, Platform_t* platform, int deviceId);
    ~Corvane2Device_t() override;

    // Null with the reason in the error text; never throw.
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
    const char* DatabaseName() const override { return "corvane2"; }

    // Trace topology: the trace buffer or router a source feeds, the
    // replicator output that feeds a sink.
    int32_t GetTbrForSource(int32_t id) const;
    int32_t GetTbrForSourceName(const std::string& name) const;
    AtbRepLink_t GetAtbRepForSink(int32_t id) const;
    AtbRepLink_t GetAtbRepForSinkName(const std::string& name) const;

    // Detail records of target types 0, 1 and 14, by component id or name.
    const TargetDetailTable_t& GetTargetDetail(int32_t targetType) const;
    const Q5xCoreDetail_t& GetQ5xCoreDetail(int32_t id) const;
    const ArmCoreDetail_t& GetArmCoreDetail(int32_t id) const;
    const ExportClockDetail_t& GetExportClockDetail(int32_t id) const;
    const Q5xCoreDetail_t& GetQ5xCoreDetailByName(const std::string& name) const;
    const ArmCoreDetail_t& GetArmCoreDetailByName(const std::string& name) const;
    const ExportClockDetail_t& GetExportClockDetailByName(const std::string& name) const;

    // The decoder mapping rows of a component in the table of target type 3
    // (a DSP core's software messages) or 9 (the DRM's pin assignments).
    const MappingRowList_t& GetTargetMapping(int32_t targetType, int32_t id) const;
    // The property database of the system trace macrocell.
    const std::string& GetSystemTracePropertyXml(int32_t id) const;

    // The target of the wanted type that serves the component on its trace
    // path, made on first use; null with the reason in the error text.
    TargetBase_t* GetTargetForCpu(const std::string& cpuName, int32_t wantedType, std::string& error);
    // GetTargetForCpu of the role's target type.
    TargetBase_t* GetRouteCell(const std::string& componentName, SocCommon::RouteCell cell,
                               std::string& error) override;

    // The system-trace use case that the system trace module's job selects:
    // a kind of the trace-source category table and a sub-kind of the
    // system-trace module table (0 to 4, 0 to 11), kept unless refused.
    // Virtual, so that a test's device may refuse.
    virtual bool SetSystemTraceUseCase(uint32_t kind, uint32_t subKind, const std::string& name);

protected:
    // Registration, during construction. A group and the clusters under it.
    void RegisterGroup(const std::string& groupName, ComponentType_t groupType,
                       std::initializer_list<int32_t> clusterIds);
    // Registers the members of one cluster under the parent.
    void AddClusterComponents(const std::string& parentName, int32_t clusterId);
    // Registers one component of the component table under the parent; an
    // id the table lacks is skipped. A failure after the lookup of the entry
    // is logged and ends this component's registration only.
    void add_component(const std::string& parentName, int32_t componentId);
    // Appends the records the cross-trigger manager acts on.
    void AddXTriggerRoutes(const std::vector<XTriggerRoute_t>& routes);

private:
    // Target type -> the variant's detail or mapping table of that type.
    std::map<int32_t, TargetDetailTable_t> m_TargetDetailMap;
    std::map<int32_t, const TargetMappingTable_t*> m_TargetMappingMap;
    // The variant's constant tables, shared by every device of the variant.
    const ClusterDetailMap_t* m_pClusterDetailMap = nullptr;
    const ComponentTableMap_t* m_pComponentTableMap = nullptr;
    const SourceToTbrMap_t* m_SourceToTbrMap = nullptr;
    const SinkToAtbRepMap_t* m_SinkToAtbRepMap = nullptr;
    const SystemTracePropertyXmlMap_t* m_SystemTracePropertyXmlMap = nullptr;
};

}  // namespace Corvane2
}  // namespace EvxTrace
