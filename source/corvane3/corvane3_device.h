// The device of one third-generation SoC in a debug session. The
// constructor recognises the SoC from the device id, attaches its constant
// tables, registers every component of the SoC's clusters (type, host
// processor id, instance, base address, decoder mapping characteristics and
// the routes each trace source may take) and installs the SoC's
// cross-trigger connections. Targets, routes and receivers are made on first
// use by the creation operations.
//
// The lookups answer from the constant tables: they return references into
// them, valid as long as the library is loaded, and report a missing key by
// throwing std::runtime_error; their callers decide what that means. They
// only read constant data and may run on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "corvane3_tables.h"
#include "soc_device.h"
#include "soc_table_set.h"
#include "soc_trace_route_tpiu_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

class Platform_t;

class Corvane3Device_t : public SocCommon::SocDevice_t, public SocCommon::RouteCellLookup_t {
public:
    // A new device, or null when it cannot be built; nothing is logged.
    static Corvane3Device_t* Construct(const std::string& deviceName, Platform_t* platform, int deviceId);

    // Throws std::runtime_error "Device ID <id> is not supported." for an id
    // of no supported SoC, and the registry's errors of the group components.
    Corvane3Device_t(const std::string& deviceName, Platform_t* platform, int deviceId);
    ~Corvane3Device_t() override;

    TargetBase_t* CreateTarget(const std::string& componentName, std::string& error) override;
    TraceRoutePlatform_t* CreateTraceRoute(const std::string& cpuName, const std::string& receiverName,
                                           std::string& error) override;
    Trace::Receiver_t* CreateReceiver(const std::string& receiverName, const std::string& cpuName,
                                      std::string& error) override;

    // The system-trace master of a bus-watch probe point or ring accelerator:
    // the number of its processor row ("...masterid.proc$<n>" naming it) in
    // the mapping rows of the first trace aggregator that lists it as a
    // member. False, with the record untouched, when no aggregator lists it,
    // the aggregator has no such row, or the row's number is no master
    // number (0 to 255). Throws when an aggregator has no member list.
    bool FindAggregatorMaster(const std::string& componentName, AggregatorMasterInfo_t& info) const;

    // Registers one component of the component table under the parent; an
    // id the table lacks is skipped. A failure after the lookup of the entry
    // is logged and ends this component's registration only.
    void add_component(const std::string& parentName, int32_t componentId);
    // Registers the members of one cluster under the parent.
    void AddClusterComponents(const std::string& parentName, int32_t clusterId);
    // Appends the records the cross-trigger manager acts on.
    void AddXTriggerConnections(TableRows_t<XTriggerConnection_t> connections);

    // Component table. GetComponentId gives 0 for an unknown name.
    int32_t GetComponentId(const std::string& name) const override;
    const char* GetComponentName(int32_t id) const override;
    const ComponentTableEntry_t& GetComponentEntry(int32_t id) const override;
    const ComponentTableEntry_t& GetComponentEntryByName(const std::string& name) const override;
    const char* DatabaseName() const override { return "corvane3"; }

    // Detail records, by component id or by name.
    const TargetDetailTable_t& GetTargetDetail(int32_t targetType) const;
    const Q5xDetail_t& GetQ5xDetail(int32_t id) const;
    const Q9xDetail_t& GetQ9xDetail(int32_t id) const;
    const ArmCoreDetail_t& GetArmv8aDetail(int32_t id) const;
    const ArmCoreDetail_t& GetArmv7rDetail(int32_t id) const;
    const Armv7mDetail_t& GetArmv7mDetail(int32_t id) const;
    const AggregatorDetail_t& GetTraceAggregatorDetail(int32_t id) const;
    const Q5xDetail_t& GetQ5xDetailByName(const std::string& name) const;
    const Q9xDetail_t& GetQ9xDetailByName(const std::string& name) const;
    const ArmCoreDetail_t& GetArmv8aDetailByName(const std::string& name) const;
    const ArmCoreDetail_t& GetArmv7rDetailByName(const std::string& name) const;
    const Armv7mDetail_t& GetArmv7mDetailByName(const std::string& name) const;
    const AggregatorDetail_t& GetTraceAggregatorDetailByName(const std::string& name) const;

    // Trace topology.
    int32_t GetTbrForSource(int32_t id) const;
    int32_t GetTbrForSourceName(const std::string& name) const;
    AtbRepPort_t GetAtbRepForSink(int32_t id) const;
    AtbRepPort_t GetAtbRepForSinkName(const std::string& name) const;

    const std::string& GetEvxtPropertyXml(int32_t id) const;
    const std::string& GetEvxtPropertyXmlByName(const std::string& name) const;

    // The decoder mapping rows of a component in the table of a target type.
    const MappingRowList_t& GetTargetMapping(int32_t targetType, int32_t id) const;

    // The target of the wanted type that serves the component on its trace
    // path, made on first use; null with the reason in the error text.
    TargetBase_t* GetConnectedTarget(const std::string& componentName, int32_t wantedType, std::string& error);
    // GetConnectedTarget of the role's target type.
    TargetBase_t* GetRouteCell(const std::string& componentName, SocCommon::RouteCell cell,
                               std::string& error) override;

    // The system-trace master tables; null where the SoC has none.
    const SplitGrayMasterMap_t* GetSplitGrayTimestampMap() const { return m_SplitGrayMasterMap; }
    const DecoderMasterList_t* GetQuirkMasters() const { return m_DecoderMasterList; }

protected:
    // Puts a mapping table of the caller's in place of the SoC's table of the
    // target type.
    void UseTargetMapping(int32_t targetType, const TargetMappingTable_t* table)
    {
        m_TargetMappingMap[targetType] = table;
    }

private:
    // The master record a probe point or ring accelerator is built with:
    // {0, 0, "Unknown"} when FindAggregatorMaster finds none.
    AggregatorMasterInfo_t AggregatorMasterOf(const std::string& componentName) const;

    template <typename Detail>
    const Detail& GetDetail(int32_t targetType, int32_t id) const;

    // Owned maps of pointers to the SoC's constant tables, declared so that
    // the mapping map is destroyed first.
    TargetDetailMap_t m_TargetDetailMap;
    std::map<int32_t, const TargetMappingTable_t*> m_TargetMappingMap;
    // The SoC's constant tables, shared by every device of the SoC.
    const ClusterDetailMap_t* m_pClusterDetailMap = nullptr;
    const ComponentTableMap_t* m_pComponentTableMap = nullptr;
    const SourceToTbrMap_t* m_SourceToTbrMap = nullptr;
    const SinkToAtbRepMap_t* m_SinkToAtbRepMap = nullptr;
    const EvxtPropertyXmlMap_t* m_EvxtPropertyXmlMap = nullptr;
    const SplitGrayMasterMap_t* m_SplitGrayMasterMap = nullptr;
    const DecoderMasterList_t* m_DecoderMasterList = nullptr;
};

}  // namespace Corvane3
}  // namespace EvxTrace
