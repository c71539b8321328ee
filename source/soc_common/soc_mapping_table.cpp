/*
 * Builds mapping rows per component, composing each row's key from module, mapping key and index.
 * The overloads of Add and AddDecoder all end in Append.
 */
#include "soc_mapping_table.h"

#include <utility>

#include "soc_table_rows.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// For example, module "M", mapping key "K" and n "2" give "MODULE$M$MAPPING$K$2"; AddDecoder
// passes "*" in place of a number.
std::string MappingKey(const char* module, const char* mappingKey, const std::string& n)
{
    return std::string("MODULE$") + module + "$MAPPING$" + mappingKey + "$" + n;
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
    Add(componentId, module, mappingKey, n, KeptText(std::move(value)));
}

void OwnedMappingTable_t::AddDecoder(int32_t componentId, const char* module, const char* decodeUnit)
{
    Append(componentId, MappingKey(module, kMasterDecoderKey, "*"), decodeUnit);
}

void OwnedMappingTable_t::Append(int32_t componentId, std::string key, const char* value)
{
    // The first row for a component creates its list; later rows are appended, and a repeated key
    // does not replace the earlier row.
    table_[componentId].emplace_back(KeptText(std::move(key)), value);
}

}  // namespace SocCommon
}  // namespace EvxTrace
