/*
 * Fills a decoder mapping table with rows that name system-trace masters and say who produced
 * their messages. A module's decoder is registered first, then its masters' rows follow, keyed by
 * carrying component, module and master id. Software masters are named from the rows passed in,
 * bus-watch and ring-accelerator masters from the SoC's component table, which must therefore be
 * filled before these functions run.
 */
#include "mapping_rows.h"

#include <string>

#include "corvane3_ids.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// The ring accelerators' master id, the same on every aggregator.
constexpr int32_t kRingAcceleratorMasterId = 24;
// A core's secure master id lies this far above its non-secure one.
constexpr int32_t kSecureMasterOffset = 64;

// A master named after its component, which also produces its messages.
void AddComponentMaster(OwnedMappingTable_t& table, int32_t carrierId, const char* module, int32_t masterId,
                        const char* componentName)
{
    table.Add(carrierId, module, kMasterNameKey, masterId, componentName);
    table.Add(carrierId, module, kMasterProcKey, masterId, componentName);
}

}  // namespace

void AddSoftwareMasterRows(OwnedMappingTable_t& table, const char* masterZeroName,
                           TableRows_t<SoftwareMasterRow_t> processors)
{
    table.AddDecoder(kSystemStmId, kSoftwareMasterModule, "StmSwMessageUnit");
    table.Add(kSystemStmId, kSoftwareMasterModule, kMasterNameKey, 0, masterZeroName);
    for (const SoftwareMasterRow_t& row : processors) {
        // Each core gets rows for two ids: master 5 is named with " (Non-secure)" and master 69
        // with " (Secure)", while both have the plain processor name as producer. Two cores'
        // non-secure ids must therefore not lie 64 apart.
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
        // at() throws for a component id the table lacks, so a stream may list only components of
        // its own SoC.
        AddComponentMaster(table, stream.componentId, kBusWatchModule, master.masterId,
                           components.at(master.componentId).name);
    }
    if (stream.ringAcceleratorId != kNoRingAccelerator) {
        // The accelerator's master 24 goes under a module of its own, which keys it apart from a
        // bus-watch master 24 on the same stream.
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
