/*
 * Turns one hardware-source packet into output rows: the header picks the packet kind, and the
 * payload goes to the code that writes that kind's columns through ItmRow. Four headers are
 * compared whole; the data-trace kinds are then told apart by bit masks tested in a fixed order.
 * Two pieces of state shape the rows: the combined-data CPU, taken when the manager is set, and
 * the exception names found so far. A header that matches nothing writes nothing, and the frame
 * then emits its lone 0xFD.
 */
#include "watch_event_decode_unit.h"

#include "chip_id_lookup.h"
#include "device_config_manager.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr std::uint32_t kMasterId = 1;
constexpr const char* kSource = "DWT";
constexpr const char* kCombinedDataCpuKey = "ITM_Combined_Data_CpuId";
constexpr const char* kExceptionMapKey = "ITM Exception Map Name";
constexpr const char* kDefaultExceptionMap = "MOD_EXCEPTIONMAP";

// Header bytes and the header bits that tell the packet kinds apart.
constexpr std::uint32_t kCounterOverflowHeader = 5;
// Compared with the whole header, like the other three decimal values: 14 is 0x0E, 23 is 0x17 and
// 21 is 0x15.
constexpr std::uint32_t kExceptionHeader = 14;
constexpr std::uint32_t kPcSampleHeader = 23;
constexpr std::uint32_t kSleepHeader = 21;
// This mask and the next two must be fully set in the header; the remaining bits may vary. In a
// data value they carry the comparator, the write bit and the size, so 0x95, 0x9D and 0xB6 all
// match 0x84.
constexpr std::uint32_t kDataValueBits = 0x84;
constexpr std::uint32_t kDataPcBits = 0x47;
// Differs from the data PC mask in the low bits: 0x4E lacks bit 0x01 and so fails 0x47, while 0x47
// lacks bit 0x08 and so fails 0x4E.
constexpr std::uint32_t kAddressOffsetBits = 0x4E;
constexpr std::uint32_t kWriteBit = 0x08;

struct CounterOverflow {
    std::uint32_t bit;
    const char* description;
    const char* name;
};
// In the order the bits are tested: the first one set names the row.
constexpr CounterOverflow kCounterOverflows[] = {
    {0x01, "Receive an event as DWT_CPICNT overflow Occured", "CPI Counter Overflowed"},
    {0x02, "Receive an event as DWT_EXCCNT overflow Occured", "Exception Counter Overflowed"},
    {0x04, "Receive an event as DWT_SLEEPCNT overflow occured", "Sleep Counter Overflowed"},
    {0x08, "Receive an event as DWT_LSUCNT overflow occured", "LSU Counter Overflowed"},
    {0x10, "Receive an event as DWT_FOLDCNT overflow occured", "Folded Instr. Counter Overflowed"},
    {0x20, "Receive an event as the POSTCNT counter triggered (count ==0)", "Cycle Counter Overflowed"},
};

// Indexed by the two function bits of an exception payload, so it needs exactly four entries in
// this order.
constexpr const char* kExceptionFunctions[] = {"Invalid Exception", "Entry to Exception", "Exit from Exception",
                                               "Return to Exception"};

// True only when the whole mask is set: 0x80 & 0x84 is 0x80, so header 0x80 is no data value.
bool HasBits(std::uint32_t header, std::uint32_t bits)
{
    return (header & bits) == bits;
}

// The property of the key when the manager knows it.
std::optional<TracePropertyValue> Property(CDeviceConfigManager* manager, const std::string& key)
{
    TracePropertyValue value;
    // A missing manager and an unknown key look the same to the caller. The kind of the value is
    // not checked here; each caller does that before it uses the number or the text.
    if (manager == nullptr || !manager->GetProperty(key, value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

CWatchEventDecodeUnit::CWatchEventDecodeUnit() : ItmDecodeUnit(kMasterId) {}

void CWatchEventDecodeUnit::SetDeviceConfigManager(CDeviceConfigManager* manager)
{
    // The base stores the manager and takes over its CPU, which CombinedDataCpu later compares
    // with the setting read below.
    ItmDecodeUnit::SetDeviceConfigManager(manager);
    // Without the reset, the setting of an earlier manager would live on under one that lacks the
    // key or is null.
    combinedDataCpuId_.reset();
    const auto cpuId = Property(manager, kCombinedDataCpuKey);
    if (cpuId && cpuId->kind == TracePropertyValue::kNumber) {
        combinedDataCpuId_ = cpuId->number;
    }
}

bool CWatchEventDecodeUnit::CombinedDataCpu() const
{
    // The optional is tested first, so that a unit without the setting does not match CPU id 0.
    return combinedDataCpuId_ && *combinedDataCpuId_ == CpuId();
}

void CWatchEventDecodeUnit::DecodeRecord(std::uint32_t, const std::uint8_t* record, UnitOutput& output)
{
    const ItmPacket packet = ItmPacket::Read(record);
    const std::uint32_t h = packet.header;
    const std::uint32_t v = packet.payload;
    // Bits 4 and 5 of the header, giving 0 to 3: 0xB6 >> 4 is 0xB, and 0xB & 3 is 3. Only the
    // data-trace branches use it.
    const std::uint32_t comparator = (h >> 4) & 3;
    if (h == kCounterOverflowHeader) {
        CounterOverflowRow(v, output);
    } else if (h == kExceptionHeader) {
        ExceptionRow(v, output);
    } else if (h == kPcSampleHeader) {
        ItmRow(output, kSource)
            .Text(ItmColumn::kEventName, "PC Sample")
            .Value(v)
            .Text(ItmColumn::kValueKind, "Address")
            .End();
    } else if (h == kSleepHeader) {
        ItmRow(output, kSource)
            .Text(ItmColumn::kEventName, "Core is in sleep")
            .Text(ItmColumn::kValueKind, "Event")
            .End();
    } else if (HasBits(h, kDataValueBits)) {
        // The address row goes out before the value row it belongs to. The payload passed along is
        // the data value, not an offset; AddressOffsetRow leaves it out of the address for the
        // combined-data CPU.
        if (CombinedDataCpu()) {
            AddressOffsetRow(comparator, v, output);
        }
        DataValueRow(h, v, output);
    } else if (HasBits(h, kDataPcBits)) {
        DataPcRow(comparator, v, output);
    } else if (HasBits(h, kAddressOffsetBits)) {
        AddressOffsetRow(comparator, v, output);
    }
}

void CWatchEventDecodeUnit::CounterOverflowRow(std::uint32_t payload, UnitOutput& output) const
{
    for (const CounterOverflow& overflow : kCounterOverflows) {
        if ((payload & overflow.bit) != 0) {
            ItmRow(output, kSource)
                .Text(ItmColumn::kEventName, overflow.name)
                .Text(ItmColumn::kDescription, overflow.description)
                .Text(ItmColumn::kValueKind, "Event")
                .End();
            // One packet gives at most one row, even with several bits set: payload 0x06 is
            // reported as the exception counter (0x02), not the sleep counter (0x04). With no
            // known bit set, the loop ends without a row.
            return;
        }
    }
}

void CWatchEventDecodeUnit::ExceptionRow(std::uint32_t payload, UnitOutput& output)
{
    // Bits 12 and 13 hold the function and the low nine bits the exception number: 0x1010 gives
    // function 1, entry, and exception 0x10.
    const std::uint32_t function = (payload >> 12) & 3;
    // Function 0 drops the number, so payload 0x0010 is shown as exception 0.
    const std::uint32_t exception = function == 0 ? 0 : payload & 0x1FF;
    const std::string name = ExceptionName(exception);
    ItmRow row(output, kSource);
    row.Text(ItmColumn::kEventName, kExceptionFunctions[function]);
    // An unnamed exception gets no description item at all, rather than an empty one.
    if (!name.empty()) {
        row.Text(ItmColumn::kDescription, name);
    }
    row.Value(exception).Text(ItmColumn::kValueKind, "Address").End();
}

void CWatchEventDecodeUnit::DataValueRow(std::uint32_t header, std::uint32_t payload, UnitOutput& output) const
{
    const std::uint32_t comparator = (header >> 4) & 3;
    // The write bit alone decides the direction: 0x9D has 0x08 set and is a write, 0x95 has not
    // and is a read.
    const std::string access = (header & kWriteBit) != 0 ? "Data_WP:Write:Comp" : "Data_WP:Read:Comp";
    ItmRow(output, kSource)
        .Text(ItmColumn::kEventName, access + std::to_string(comparator))
        .Text(ItmColumn::kDescription, "Data value")
        .Value(payload)
        .Size(ItmAccessSize(header))
        .Text(ItmColumn::kValueKind, "Value")
        .End();
}

void CWatchEventDecodeUnit::DataPcRow(std::uint32_t comparator, std::uint32_t payload, UnitOutput& output) const
{
    ItmRow(output, kSource)
        .Text(ItmColumn::kEventName, "Data_WP PC:Comp" + std::to_string(comparator))
        .Text(ItmColumn::kDescription, "PC associated with Data Watch Point configured by Comparator")
        .Value(payload)
        .Text(ItmColumn::kValueKind, "Address")
        .End();
}

// Shows an address built from the comparator's configured base. Normally the packet supplies the
// low 16 bits; for the combined-data CPU the base is itself the address.
void CWatchEventDecodeUnit::AddressOffsetRow(std::uint32_t comparator, std::uint32_t payload,
                                             UnitOutput& output) const
{
    const bool combined = CombinedDataCpu();
    // Reads a key such as "WP2 Comp" anew for every row, so a changed base counts from the next
    // packet on.
    const auto compare = Property(Manager(), "WP" + std::to_string(comparator) + " Comp");
    std::uint32_t base = 0;
    if (compare && compare->kind == TracePropertyValue::kNumber) {
        // The low half is cleared to make place for the offset: base 0x30005 becomes 0x30000, and
        // with offset 0x40 the row shows 0x30040. The combined-data CPU shows 0x30005.
        base = combined ? compare->number : compare->number & 0xFFFF0000u;
    }
    // Without a base the OR leaves the bare offset, which the row then describes as "Offset
    // value".
    const std::uint32_t address = combined ? base : base | payload;
    ItmRow(output, kSource)
        .Text(ItmColumn::kEventName, "Data_WP Address Offset:Comp" + std::to_string(comparator))
        .Text(ItmColumn::kDescription, compare ? "Value" : "Offset value")
        .Value(address)
        .Text(ItmColumn::kValueKind, "Address")
        .End();
}

std::string CWatchEventDecodeUnit::ExceptionName(std::uint32_t exception)
{
    // A name found earlier is returned without asking the manager or the lookup object. It stays
    // for the unit's life, also after either of them is replaced.
    const auto known = exceptionNames_.find(exception);
    if (known != exceptionNames_.end()) {
        return known->second;
    }
    CChipIdLookup* lookup = ChipIdObject();
    if (lookup == nullptr) {
        return {};
    }
    std::string moduleName = kDefaultExceptionMap;
    const auto mapName = Property(Manager(), kExceptionMapKey);
    if (mapName && mapName->kind == TracePropertyValue::kText) {
        moduleName = mapName->text;
    }
    // The device entry is found by the name of the manager's CPU. A missing entry or module ends
    // in an empty name, not an error.
    ChipIdEntry* device = lookup->FindEntry(CpuName());
    ChipIdEntry* map = device != nullptr ? device->FindModule(moduleName) : nullptr;
    // The description's keys are decimal: exception 0x10 is looked up as "16".
    std::string name = map != nullptr ? map->GetValueOf(std::to_string(exception)) : std::string();
    if (!name.empty()) {
        exceptionNames_[exception] = name;
    }
    return name;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
