#include "mapping_rows.h"

#include <utility>

#include "corvane3_ids.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// The ring accelerators' master id, the same on every aggregator.
constexpr int32_t kRingAcceleratorMasterId = 24;
// A core's secure master id lies this far above its non-secure one.
constexpr int32_t kSecureMasterOffset = 64;

std::string MappingKey(const char* module, const char* mappingKey, const std::string& n)
{
    return std::string("MODULE$") + module + "$MAPPING$" + mappingKey + "$" + n;
}

// A master named after its component, which also produces its messages.
void AddComponentMaster(OwnedMappingTable_t& table, int32_t carrierId, const char* module, int32_t masterId,
                        const char* componentName)
{
    table.Add(carrierId, module, kMasterNameKey, masterId, componentName);
    table.Add(carrierId, module, kMasterProcKey, masterId, componentName);
}

}  // namespace

void OwnedMappingTable_t::Add(int32_t componentId, const char* module, const char* mappingKey, int32_t n,
                              const char* value)
{
    Append(componentId, MappingKey(module, mappingKey, std::to_string(n)), value);
}

void OwnedMappingTable_t::Add(int32_t componentId, const char* module, const char* mappingKey, int32_t n,
                              std::string value)
{
    Add(componentId, module, mappingKey, n, Keep(std::move(value)));
}

void OwnedMappingTable_t::AddDecoder(int32_t componentId, const char* module, const char* decodeUnit)
{
    Append(componentId, MappingKey(module, kMasterDecoderKey, "*"), decodeUnit);
}

const char* OwnedMappingTable_t::Keep(std::string text)
{
    texts_.push_back(std::move(text));
    return texts_.back().c_str();
}

void OwnedMappingTable_t::Append(int32_t componentId, std::string key, const char* value)
{
    table_[componentId].emplace_back(Keep(std::move(key)), value);
}

void AddSoftwareMasterRows(OwnedMappingTable_t& table, const char* masterZeroName,
                           TableRows_t<SoftwareMasterRow_t> processors)
{
    table.AddDecoder(kSystemStmId, kSoftwareMasterModule, "StmSwMessageUnit");
    table.Add(kSystemStmId, kSoftwareMasterModule, kMasterNameKey, 0, masterZeroName);
    for (const SoftwareMasterRow_t& row : processors) {
        const int32_t secureId = row.masterId + kSecureMasterOffset;
        table.Add(kSystemStmId, kSoftwareMasterModule, kMasterNameKey, row.masterId,
                  std::string(row.processor) + " (Non-secure)");
        table.Add(kSystemStmId, kSoftwareMasterModule, kMasterProcKey, row.masterId, row.processor);
        table.Add(kSystemStmId, kSoftwareMasterModule, kMasterNameKey, secureId,
                  std::string(row.processor) + " (Secure)");
        table.Add(kSystemStmId, kSoftwareMasterModule, kMasterProcKey, secureId, row.processor);
    }
}

void AddBusWatchRows(OwnedMappingTable_t& table, const BusWatchStreamRow_t& stream,
                     const ComponentTableMap_t& components)
{
    table.AddDecoder(stream.componentId, kBusWatchModule, "StpBusWatch2Decoder");
    for (const ComponentMasterRow_t& master : stream.masters) {
        AddComponentMaster(table, stream.componentId, kBusWatchModule, master.masterId,
                           components.at(master.componentId).name);
    }
    if (stream.ringAcceleratorId != kNoRingAccelerator) {
        table.AddDecoder(stream.componentId, kRingAcceleratorModule, "StpRingaccDecoder");
        AddComponentMaster(table, stream.componentId, kRingAcceleratorModule, kRingAcceleratorMasterId,
                           components.at(stream.ringAcceleratorId).name);
    }
}

void AddBusWatchTable(OwnedMappingTable_t& table, TableRows_t<BusWatchStreamRow_t> streams,
                      const ComponentTableMap_t& components)
{
    for (const BusWatchStreamRow_t& stream : streams) {
        AddBusWatchRows(table, stream, components);
    }
}

}  // namespace Corvane3
}  // namespace EvxTrace
