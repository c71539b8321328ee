// The record types that the SoC tables of every platform library share: the
// component table, the clusters and the decoder mapping rows. One numbering
// of components serves every table of a SoC (the component id); each
// platform numbers its own components.
//
// The tables themselves are built when a platform library loads and never
// change; a device points at the tables of its SoC and hands out references
// into them.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace EvxTrace {
namespace SocCommon {

// One row of a SoC's component table.
struct ComponentTableEntry_t {
    // Unique within the SoC; compared byte for byte.
    const char* name;
    // What the component is, in the platform's own numbering; chooses how
    // the device registers it and which target class serves it.
    int32_t targetType;
    // Among the components of its kind, from 0.
    int32_t instance;
    // Of the register block on its access page; 0 where the table gives none.
    uint64_t baseAddress;
    // Handed to the target adapter with every register access.
    uint8_t page;
    // The component whose target adapter carries the accesses.
    int32_t accessComponentId;
    // How the accesses go (through the component itself, memory-mapped, ...),
    // as the platform's targets read it.
    int32_t accessMode;
};
using ComponentTableMap_t = std::map<int32_t, ComponentTableEntry_t>;

// Where a Cortex-M core's debug units are and how they are reached.
struct Armv7mDetail_t {
    // Register accesses go through this component's adapter on page 0.
    int32_t coreComponentId;
    uint32_t dwtBase;
    uint32_t fpbBase;
    uint32_t itmBase;
    // The path to the memory-mapped units.
    uint8_t memPage;
    int32_t memAccessComponentId;
};
using Armv7mDetailTable_t = std::map<int32_t, Armv7mDetail_t>;

// One cluster: components registered together under a group.
struct ClusterDetail_t {
    const char* groupName;
    // The platform's own numbering; it stays with the table.
    int32_t clusterKind;
    // Component ids, in registration order.
    std::vector<int32_t> members;
};
using ClusterDetailMap_t = std::map<int32_t, ClusterDetail_t>;

// A decoder mapping characteristic of a component: key
// "MODULE$<module>$MAPPING$<key>$<n>" and its value.
using MappingRow_t = std::pair<const char*, const char*>;
using MappingRowList_t = std::vector<MappingRow_t>;
// Component id -> its mapping rows, per SoC and target type.
using TargetMappingTable_t = std::map<int32_t, MappingRowList_t>;

}  // namespace SocCommon
}  // namespace EvxTrace
