// Decoder mapping tables: per component id, the rows a device stores as the
// component's characteristics "MODULE$<module>$MAPPING$<key>$<n>" when it
// registers it. The SoC table files build them when the library loads, from
// constant rows laid out like the tables they come from; the generated keys
// and names live in the table itself, so its rows stay valid as long as the
// library is loaded.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>

#include "corvane3_tables.h"
#include "soc_table_set.h"

namespace EvxTrace {
namespace Corvane3 {

// Modules and mapping keys of the system-trace masters.
constexpr const char* kSoftwareMasterModule = "MOD_SWMASTER0";
constexpr const char* kBusWatchModule = "MOD_BUSWATCH0";
constexpr const char* kRingAcceleratorModule = "MOD_PKTSS";
constexpr const char* kMasterDecoderKey = "masterid.decoder";
constexpr const char* kMasterNameKey = "masterid.name";
constexpr const char* kMasterProcKey = "masterid.proc";

// A target mapping table and the texts its rows point at, filled in place
// by the function it is made with; it is neither copied nor moved, so the
// rows' texts never move. Rows and texts are never freed, since a device
// that ends at exit (one the host still held) may still read them.
class OwnedMappingTable_t {
public:
    explicit OwnedMappingTable_t(void (*fill)(OwnedMappingTable_t& table)) { fill(*this); }
    OwnedMappingTable_t(const OwnedMappingTable_t&) = delete;
    OwnedMappingTable_t& operator=(const OwnedMappingTable_t&) = delete;

    const TargetMappingTable_t& Table() const { return table_; }

    // Appends a row to the component's list. n is the master or exception
    // number; the decoder row of a module covers all of them.
    void Add(int32_t componentId, const char* module, const char* mappingKey, int32_t n, const char* value);
    void Add(int32_t componentId, const char* module, const char* mappingKey, int32_t n, std::string value);
    void AddDecoder(int32_t componentId, const char* module, const char* decodeUnit);

private:
    const char* Keep(std::string text);
    void Append(int32_t componentId, std::string key, const char* value);

    // A deque never moves its elements as it grows.
    std::deque<std::string>& texts_ = *new std::deque<std::string>;
    TargetMappingTable_t& table_ = *new TargetMappingTable_t;
};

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
