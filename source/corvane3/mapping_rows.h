// The decoder mapping rows of the third-generation SoCs: the software masters
// of the system trace macrocell and the bus-watch and ring-accelerator
// masters of the trace streams, added to the SoCs' mapping tables when the
// library loads.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "corvane3_tables.h"
#include "soc_mapping_table.h"
#include "soc_table_set.h"

namespace EvxTrace {
namespace Corvane3 {

// Modules and mapping keys of the system-trace masters.
constexpr const char* kSoftwareMasterModule = "MOD_SWMASTER0";
constexpr const char* kBusWatchModule = "MOD_BUSWATCH0";
constexpr const char* kRingAcceleratorModule = "MOD_PKTSS";
using SocCommon::kMasterDecoderKey;
using SocCommon::kMasterNameKey;
constexpr const char* kMasterProcKey = "masterid.proc";

// A core that writes software messages into the system trace macrocell, and
// its non-secure master id m; m + 64 is its secure view.
struct SoftwareMasterRow_t {
    const char* processor;
    int32_t masterId;
};

// A bus-watch probe point and its master id.
struct ComponentMasterRow_t {
    int32_t masterId;
    int32_t componentId;
};

constexpr int32_t kNoRingAccelerator = 0;

// The bus-watch masters whose messages reach the trace stream of one
// component, and the ring accelerator it carries (master 24), if any.
struct BusWatchStreamRow_t {
    int32_t componentId;
    std::initializer_list<ComponentMasterRow_t> masters;
    int32_t ringAcceleratorId;
};

// The table of the system trace macrocell: the software masters, master 0
// first under its own name and without a producer.
void AddSoftwareMasterRows(OwnedMappingTable_t& table, const char* masterZeroName,
                           TableRows_t<SoftwareMasterRow_t> processors);
// The bus-watch rows of one stream; name and producer of every master are
// the component table's name of its component.
void AddBusWatchRows(OwnedMappingTable_t& table, const BusWatchStreamRow_t& stream,
                     const ComponentTableMap_t& components);
void AddBusWatchTable(OwnedMappingTable_t& table, TableRows_t<BusWatchStreamRow_t> streams,
                      const ComponentTableMap_t& components);

}  // namespace Corvane3
}  // namespace EvxTrace
