#include "brisk_device.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "brisk_ids.h"
#include "brisk_platform.h"
#include "platform_log.h"
#include "receiver_names.h"
#include "soc_lookups.h"
#include "soc_registration.h"
#include "swo_receiver.h"

namespace EvxTrace {
namespace Brisk {

namespace {

constexpr const char* kAddComponent = "EvxTrace::Brisk::BriskDevice_t::add_component";

// How a component of each target type registers: the base's component type
// and the host processor id and mask it is matched with. The core also
// carries its characteristics and its route.
constexpr struct Registration_t {
    int32_t targetType;
    ComponentType_t componentType;
    uint32_t processorId;
    uint32_t processorIdMask;
} kRegistrations[] = {
    {TargetCore, ComponentArmv7m, kArmv7mProcessorId, kProcessorIdMask},
    {TargetTpiu, ComponentTpiu, 0, kNoProcessorIdMask},
    {TargetSwo, ComponentSerialWireOutput, 0, kNoProcessorIdMask},
    {TargetDap, ComponentDap, kDapProcessorId, kProcessorIdMask},
    {TargetJtagRouter, ComponentTapSel, kJtagRouterProcessorId, kJtagRouterProcessorIdMask},
    {TargetGtc, ComponentGtc, 0, kNoProcessorIdMask},
    {TargetExportClock, ComponentTraceExportClock, 0, kNoProcessorIdMask},
};

const Registration_t* FindRegistration(int32_t targetType)
{
    for (const Registration_t& registration : kRegistrations) {
        if (registration.targetType == targetType) {
            return &registration;
        }
    }
    return nullptr;
}

std::string UnsupportedIdText(int deviceId)
{
    char id[16];
    std::snprintf(id, sizeof id, "%x", static_cast<unsigned>(deviceId));
    return std::string("Device ID ") + id + " is not supported.";
}

}  // namespace

BriskDevice_t* BriskDevice_t::Construct(const std::string& deviceName, Platform_t* platform, int deviceId)
{
    try {
        return new BriskDevice_t(deviceName, platform, deviceId);
    } catch (const std::exception& error) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::Brisk::BriskDevice_t::Construct", "%s", error.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::Brisk::BriskDevice_t::Construct", "%s", "Unknown exception");
    }
    return nullptr;
}

BriskDevice_t::BriskDevice_t(const std::string& deviceName, Platform_t* platform, int deviceId)
    : SocDevice_t(deviceName, platform, deviceId)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Brisk::BriskDevice_t::BriskDevice_t");
    const BriskTables_t* tables = FindBriskTables(static_cast<uint32_t>(deviceId));
    if (tables == nullptr) {
        throw std::runtime_error(UnsupportedIdText(deviceId));
    }
    m_pComponentTableMap = tables->componentTable;
    m_pSourceToSwoMap = tables->sourceToSwo;
    m_TargetDetailMap = {{TargetCore, tables->coreDetails}};
    m_TargetMappingMap = {{TargetCore, tables->characteristics}};

    for (const auto& [subsystem, children] : {std::make_pair("SOC", &tables->socChildren),
                                              std::make_pair("MCU", &tables->mcuChildren)}) {
        RegisterComponent(subsystem, ComponentSubSystem, "", 0, kNoProcessorIdMask, 0, 0, 0);
        for (int32_t componentId : *children) {
            add_component(subsystem, componentId);
        }
    }
}

// The routes go before the receiver they record with; the receiver goes
// before the base, so that a later device of the process can make its own.
// The tables the maps point at stay.
BriskDevice_t::~BriskDevice_t()
{
    DestroyRoutes();
    delete swoReceiver_;
}

void BriskDevice_t::add_component(const std::string& parentName, int32_t componentId)
{
    SocCommon::RegisterTableRow(
        m_pComponentTableMap, componentId, kAddComponent, FindRegistration,
        [&](const ComponentTableEntry_t& entry, const Registration_t& registration) {
            RegisterComponent(entry.name, registration.componentType, parentName, registration.processorId,
                              registration.processorIdMask, entry.instance, 0, 0);
            if (entry.targetType == TargetCore) {
                AddCharacteristics(entry.name, GetTargetMapping(TargetCore, componentId));
                AddRouteKey(entry.name, Trace::kSwoTraceReceiverName);
            }
        });
}

// ---------------------------------------------------------------------------
// Lookups

int32_t BriskDevice_t::GetComponentId(const std::string& name) const
{
    return SocCommon::ComponentIdIn(m_pComponentTableMap, name);
}

const char* BriskDevice_t::GetComponentName(int32_t id) const
{
    return SocCommon::ComponentNameIn(m_pComponentTableMap, id);
}

const ComponentTableEntry_t& BriskDevice_t::GetComponentEntry(int32_t id) const
{
    return SocCommon::ComponentEntryIn(m_pComponentTableMap, id);
}

const ComponentTableEntry_t& BriskDevice_t::GetComponentEntryByName(const std::string& name) const
{
    return GetComponentEntry(GetComponentId(name));
}

const Armv7mDetailTable_t& BriskDevice_t::GetTargetDetail(int32_t targetType) const
{
    return *SocCommon::FindOrThrow(&m_TargetDetailMap, targetType, SocCommon::kNoTargetDetail);
}

const Armv7mDetail_t& BriskDevice_t::GetArmv7mDetail(int32_t id) const
{
    return SocCommon::FindOrThrow(&GetTargetDetail(TargetCore), id, SocCommon::kNotInTargetDetail);
}

const Armv7mDetail_t& BriskDevice_t::GetArmv7mDetailByName(const std::string& name) const
{
    return GetArmv7mDetail(GetComponentId(name));
}

int32_t BriskDevice_t::GetSwoForSource(int32_t id) const
{
    return SocCommon::FindOrThrow(m_pSourceToSwoMap, id,
                                  "Internal error : Component ID could not be found in Source To SWO Map");
}

int32_t BriskDevice_t::GetSwoForSourceName(const std::string& name) const
{
    return GetSwoForSource(GetComponentId(name));
}

const MappingRowList_t& BriskDevice_t::GetTargetMapping(int32_t targetType, int32_t id) const
{
    return SocCommon::MappingIn(m_TargetMappingMap, targetType, id);
}

}  // namespace Brisk
}  // namespace EvxTrace
