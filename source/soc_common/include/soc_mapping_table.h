// Decoder mapping tables: per component id, the rows a device stores as the
// component's characteristics "MODULE$<module>$MAPPING$<key>$<n>" when it
// registers it. The SoC table files build them when the library loads, from
// constant rows laid out like the tables they come from; the generated keys
// and names are kept texts (KeptText), so the rows stay valid as long as
// the library is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "soc_tables.h"

namespace EvxTrace {
namespace SocCommon {

// The mapping keys of a system-trace master: the decode unit of all its
// messages, and its display name.
constexpr const char* kMasterDecoderKey = "masterid.decoder";
constexpr const char* kMasterNameKey = "masterid.name";

// A target mapping table, filled in place by the function it is made with;
// it is neither copied nor moved. Make it with new and never free it, since a
// device that ends at exit (one the host still held) may still read its rows;
// the table is a member, so a kept reference to Table() keeps the whole
// object reachable.
class OwnedMappingTable_t {
public:
    // fill(table) adds the rows.
    template <typename Fill>
    explicit OwnedMappingTable_t(const Fill& fill)
    {
        fill(*this);
    }
    OwnedMappingTable_t(const OwnedMappingTable_t&) = delete;
    OwnedMappingTable_t& operator=(const OwnedMappingTable_t&) = delete;

    const TargetMappingTable_t& Table() const { return table_; }

    // Appends a row to the component's list. n is the master or exception
    // number; the decoder row of a module covers all of them.
    void Add(int32_t componentId, const char* module, const char* mappingKey, int32_t n, const char* value);
    void Add(int32_t componentId, const char* module, const char* mappingKey, int32_t n, std::string value);
    void AddDecoder(int32_t componentId, const char* module, const char* decodeUnit);

private:
    void Append(int32_t componentId, std::string key, const char* value);

    TargetMappingTable_t table_;
};

}  // namespace SocCommon
}  // namespace EvxTrace
