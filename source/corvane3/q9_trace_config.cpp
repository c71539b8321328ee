/*
 * Carries the transmitter options between a store, made of flag bytes and a synchronisation
 * period, and the property tree that shows them. One row table drives both directions.
 * InitializeProperties adds a property for each row on offer and fills it from the store;
 * RefreshProperties walks the tree, matches properties to rows by name and writes their values
 * back. Both directions work on the object behind store_, so it must be set before options are
 * handled.
 */
#include "q9_trace_config.h"

#include <cstdint>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "platform_log.h"
#include "property_tree_helpers.h"

namespace EvxTrace {
namespace q9 {

namespace {

using ReferenceCounting::Held;
using TargetOperations::IIntegerProperty;
using TargetOperations::IProperty;

// The row whose value is the synchronisation period, not a flag byte.
constexpr int kSyncPeriod = -1;
// Must equal the store byte of row 13, because this byte decides whether the rows marked
// needsStall are offered.
constexpr std::int32_t kStallCpuByte = 7;

struct OptionRow_t {
    std::int32_t id;
    const char* name;
    const char* description;
    const char* path;
    int kind;
    int storeByte;  // kSyncPeriod for the period
    bool inverse;   // shows, and sets, the opposite of its byte
    bool needsStall;
};

constexpr const char* kStreams = "Transmitter Options/Global Trace Streams";
constexpr const char* kTimestamp = "Transmitter Options/Trace Context Settings/Global Timestamp";
constexpr const char* kContext = "Transmitter Options/Trace Context Settings";
constexpr const char* kDataLoss = "Transmitter Options/Minimize Data Loss";
constexpr const char* kDebugger = "Transmitter Options/Trace Encoding/Debugger Settings";
constexpr const char* kEncoding = "Transmitter Options/Trace Encoding";
constexpr int kBool = kBooleanKind;

constexpr const char* kSyncPeriodDescription =
    "The number of bytes of transmitted on the ATB interface after which a periodic sync point is generated."
    "Effects the granulatity of global timestamps in the PC trace stream and the number of decodable samples that "
    "can be captured. Recomended values between 512 and 4096; lower values should beused with trace correlation "
    "use cases and when capturing in a circular buffer";

// Each flag byte from 0 to 18 belongs to exactly one row, so the store needs at least 19 of them.
// Names must be unique, since they are compared whole: "Memory Read" sets byte 15, while "Memory
// Reads" sets byte 10. Properties are added in row order, not id order.
constexpr OptionRow_t kOptionRows[] = {
    {1, "Program Counter", "Trace program flow", kStreams, kBool, 14, false, false},
    {2, "Timing", "Trace timing", kStreams, kBool, 13, false, false},
    {4, "Memory Read", "Trace memory reads", kStreams, kBool, 15, false, false},
    {5, "Memory Write", "Trace memory writes", kStreams, kBool, 16, false, false},
    {6, "Streaming Buffer", "Trace Streaming Buffer", kStreams, kBool, 12, false, false},
    {7, "PC Sync Points",
     "Add a global timestamp to every generated PC sync point.  Lower the Synchronization Period to increase the "
     "granularity of global timestamps in the PC stream",
     kTimestamp, kBool, 9, false, false},
    {8, "Memory Reads", "Generate a global timestamp to every memory read", kTimestamp, kBool, 10, false, false},
    {9, "Memory Writes", "Generate a global timestamp to every memory write", kTimestamp, kBool, 11, false, false},
    {10, "Context ID", "Trace the Context ID", kContext, kBool, 0, false, false},
    {11, "Virtual Machine ID", "Trace the Virtual Machine ID", kContext, kBool, 1, false, false},
    {12, "Processor Mode", "Trace the Processor Mode ", kContext, kBool, 2, false, false},
    {21, "Synchronization Period", kSyncPeriodDescription, "Transmitter Options/", kIntegerKind, kSyncPeriod, false,
     false},
    {13, "Stall CPU to prevent data loss", "Stall CPU to prevent data loss", kDataLoss, kBool, 7, false, false},
    {14, "Stall during DBGM protected code", "Stall during DBGM protected code", kDataLoss, kBool, 5, true, true},
    {15, "Stall during HPI protected code", "Stall during HPI protected code", kDataLoss, kBool, 6, true, true},
    {16, "Cycle Count", "Cycle count during debug halt", kDebugger, kBool, 4, false, false},
    {17, "Memory Access (Hardware Assisted Debug Accesses)", "Trace hardware Assisted debug accesses during debug halt",
     kDebugger, kBool, 8, false, false},
    {18, "Interrupt Suspension Timing", "Trace time during interrupt suspension", kDebugger, kBool, 3, false, false},
    {19, "Branch Broadcast Mode",
     "Enable Branch Broadcast mode.  It is typically not recommended to enable because it increases the volume of "
     "trace data.",
     kEncoding, kBool, 17, false, false},
    {20, "Enable Timing Compression",
     "Enable or Timing Compression.  It is typically not recommended to disable because it increases the volume of "
     "trace data.",
     kEncoding, kBool, 18, true, false},
};

const OptionRow_t* FindRow(std::int32_t id)
{
    for (const OptionRow_t& row : kOptionRows) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

// Turns a null name into an empty one, because neither building a std::string nor printing with %s
// may be given null. The empty name matches no row.
const char* NameOf(IProperty* property)
{
    const char* name = property->GetName();
    return name != nullptr ? name : "";
}

}  // namespace

void TraceConfig_t::InitializeProperties(IProperty* tree)
{
    PLATFORM_LOG_ENTRY("EvxTrace::q9::TraceConfig_t::InitializeProperties");
    for (const OptionRow_t& row : kOptionRows) {
        // The two rows that refine stalling appear only if stalling is already on in the store
        // when the tree is built. A skipped row leaves its byte as it was.
        if (row.needsStall && store_->flags[kStallCpuByte] == 0) {
            continue;
        }
        IProperty* property = AddPropertyPath(tree, row.path, row.name, row.description, row.kind);
        if (property != nullptr) {
            update_property_from_store(row.id, property);
        }
    }
}

void TraceConfig_t::RefreshProperties(IProperty* tree)
{
    PLATFORM_LOG_ENTRY("EvxTrace::q9::TraceConfig_t::RefreshProperties");
    if (tree == nullptr) {
        return;
    }
    // The held children must outlive the raw pointers taken from them, hence the separate
    // variable. The walk starts at the children, so the root is not itself matched against the
    // rows.
    const std::vector<Held<IProperty>> children = SubPropertiesOf(*tree);
    if (!children.empty()) {
        const std::vector<IProperty*> properties = PointersOf(children);
        update_store_from_property_tree(properties.data(), properties.size());
    }
}

bool TraceConfig_t::update_property_from_store(std::int32_t id, IProperty* property)
{
    static constexpr const char* kFunction = "EvxTrace::q9::TraceConfig_t::update_property_from_store";
    PLATFORM_LOG_ENTRY(kFunction);
    if (property == nullptr) {
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Setting property \"%s\" from tranmitter option store",
                 NameOf(property));
    const OptionRow_t* row = FindRow(id);
    if (row == nullptr) {
        return false;
    }
    // The period's row has -1 as its byte, so it must be handled before flags is indexed.
    if (row->storeByte == kSyncPeriod) {
        return SetIntegerValue(property, store_->syncPeriod);
    }
    // An inverse row shows the negated byte: with byte 18 at 0, "Enable Timing Compression" shows
    // true; with 1 it shows false.
    const bool set = store_->flags[row->storeByte] != 0;
    return SetBooleanValue(property, row->inverse ? !set : set);
}

// Works depth first: a property is matched, then its children are walked by recursion, which ends
// where there are none. Group nodes such as "Global Trace Streams" match no row and only lead
// further down. A refused value does not stop the walk, as the result of the update is not used.
void TraceConfig_t::update_store_from_property_tree(IProperty* const* properties, std::size_t count)
{
    PLATFORM_LOG_ENTRY("EvxTrace::q9::TraceConfig_t::update_store_from_property_tree");
    for (std::size_t index = 0; index < count; ++index) {
        IProperty* property = properties[index];
        if (property == nullptr) {
            continue;
        }
        const std::string name = NameOf(property);
        for (const OptionRow_t& row : kOptionRows) {
            if (name == row.name) {
                update_store_from_property(row.name, row.id, property);
            }
        }
        const std::vector<Held<IProperty>> children = SubPropertiesOf(*property);
        if (!children.empty()) {
            const std::vector<IProperty*> below = PointersOf(children);
            update_store_from_property_tree(below.data(), below.size());
        }
    }
}

// Writes the store only when the property's kind fits the row. Every path that returns false
// leaves the previous setting in place.
bool TraceConfig_t::update_store_from_property(const char* name, std::int32_t id, IProperty* property)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::q9::TraceConfig_t::update_store_from_property",
                 "Setting transmitter option \"%s\"", name);
    IProperty* found = FindProperty(property, name);
    const OptionRow_t* row = FindRow(id);
    int kind = kPlainKind;
    if (found == nullptr || row == nullptr || !PropertyKind(found, kind)) {
        return false;
    }
    if (kind == kBooleanKind && row->storeByte != kSyncPeriod) {
        const bool value = GetBooleanProperty(found, name);
        // Applies the same negation as update_property_from_store, so a value shown and read back
        // unchanged keeps its meaning, though a nonzero byte becomes 1. Clearing "Enable Timing
        // Compression" reads false and stores 1 in byte 18.
        store_->flags[row->storeByte] = (row->inverse ? !value : value) ? 1 : 0;
        return true;
    }
    if (kind == kIntegerKind && row->storeByte == kSyncPeriod) {
        const Held<IIntegerProperty> integer{CastIInteger(found)};
        // The 0 used after a failed cast is never stored, because the null test below refuses it.
        // A period of 4294967295 is still accepted; 4294967296 is not.
        const std::uint64_t value = integer != nullptr ? integer->GetValue() : 0;
        // A period the transmitter's 32-bit register cannot hold is refused
        // rather than cut.
        if (integer == nullptr || value > UINT32_MAX) {
            return false;
        }
        store_->syncPeriod = static_cast<std::uint32_t>(value);
        return true;
    }
    return false;
}

}  // namespace q9
}  // namespace EvxTrace
