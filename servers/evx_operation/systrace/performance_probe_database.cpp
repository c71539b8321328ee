/*
 * Answers which statistics units a chip has, how many counters and filters each one holds and
 * where their registers lie. PerformanceProbeDatabase asks the target for its device name, looks
 * up that device's entry, lets a module number found there choose the body, and forwards the
 * queries to it. VELL5Database fills its unit records from the device's properties when it is
 * built and takes counter addresses from PerformanceProbeTables; VELL6Database uses the same kind
 * of records but computes the addresses from the unit's base. Everything is read at construction,
 * so later queries need no target access.
 */
#include "performance_probe_database.h"

#include <cctype>
#include <optional>
#include <utility>

#include "HostTarget.h"
#include "chip_id_lookup.h"
#include "setup_services.h"
#include "uLogLine.h"
#include "uLogger.h"

using Qx::Kel::Trace::ChipIdEntry;
using Qx::Kel::Trace::ChipIdItem;
using TargetOperations::IHostTarget;
using TargetOperations::IProcessorDescriptor;
using Family = PerformanceProbeTables::Family;

namespace {

// Size in characters of the device name buffer, terminator included.
constexpr int kDeviceNameSize = 260;
// More counters than any unit has; a count beyond it is a broken text.
constexpr std::int32_t kMaxCounters = 4096;

// The value texts of a property's items, one per unit.
std::vector<std::pair<std::string, std::string>> Entries(ChipIdEntry& module, const char* property)
{
    std::vector<ChipIdItem*> items;
    module.GetPropertyItems(items, property);
    std::vector<std::pair<std::string, std::string>> entries;
    for (ChipIdItem* item : items) {
        // Items keep their order, because the constructor matches properties by position: entry i
        // of each list belongs to unit i. The key goes to first and the value to second.
        auto& entry = entries.emplace_back();
        item->GetKey(entry.first);
        item->GetValue(entry.second);
    }
    return entries;
}

std::uint32_t Decimal(const std::string& text)
{
    // A text that cannot be read gives 0, which the caller cannot tell from a real 0.
    return static_cast<std::uint32_t>(TargetOperations::ReadDeviceDecimal(text).value_or(0));
}

// A dump id: a hexadecimal number other than 0xFFFFFFFF; none for a text
// that holds no hexadecimal digit where the number starts.
std::optional<std::uint32_t> DumpId(const std::string& text)
{
    std::string::size_type at = 0;
    // The cast matters: isspace and isxdigit are undefined for a negative char other than EOF.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        at += 2;
    }
    // The reader below returns a bare number with no sign of failure, so the text is checked
    // first. For " 0x1F", at moves to 1, then to 3, where '1' is a digit, and the whole text is
    // read. A lone "0x" ends at the text's end and gives no id.
    if (at >= text.size() || std::isxdigit(static_cast<unsigned char>(text[at])) == 0) {
        return std::nullopt;
    }
    const std::uint32_t id = TargetOperations::ReadDeviceHexadecimal(text);
    return id != 0xFFFFFFFF ? std::optional<std::uint32_t>(id) : std::nullopt;
}

// The filter counts of a "unitname.cntinfor" text: the first piece the
// number of counters, then each counter's filters, 1 where a piece is
// missing.
std::vector<std::uint32_t> FilterCounts(const std::string& text)
{
    // For "3^2^1" the first piece announces three counters; the pieces give 2 and 1, and the
    // missing third gives 1, so the result is 2, 1, 1.
    const std::vector<std::string> pieces = SplitText(text, '^');
    std::vector<std::uint32_t> counts;
    if (pieces.empty()) {
        return counts;
    }
    const std::int32_t counters = TargetOperations::ReadDeviceDecimal(pieces[0]).value_or(0);
    // A larger count is cut off, not refused: 5000 gives 4096 entries. Zero, a negative or an
    // unreadable count gives none.
    for (std::int32_t k = 1; k <= counters && k <= kMaxCounters; ++k) {
        counts.push_back(static_cast<std::size_t>(k) < pieces.size() ? Decimal(pieces[k]) : 1);
    }
    return counts;
}

void LogError(const char* text)
{
    // The text is passed as an argument, not as the format, so a percent sign in it would be
    // printed as it stands.
    QX_KEL::LogLineAt(1, QX_KEL::uLogger::kError, "%s", text);
}

}  // namespace

std::vector<std::string> SplitText(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        // Empty pieces are dropped, so "a^^b" gives "a" and "b", and later pieces move up a
        // position. Without a further delimiter, end becomes the text's length and start passes
        // it, which ends the loop.
        std::string::size_type end = text.find(delimiter, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

VELL5Database::VELL5Database(IHostTarget* target, ChipIdEntry* device)
    : VELL5Database(target, device, Family::kVell5)
{
}

// The target is not used; everything comes from the device entry. With a null device, or one
// without this module, the database simply has no units. The family is kept for the table lookups.
VELL5Database::VELL5Database(IHostTarget*, ChipIdEntry* device, Family family) : family(family)
{
    ChipIdEntry* module = device != nullptr ? device->FindModule("MOD_SC") : nullptr;
    if (module == nullptr) {
        return;
    }
    const auto types = Entries(*module, "unitname.moduletype");
    const auto addresses = Entries(*module, "unitname.address");
    const auto counters = Entries(*module, "unitname.cntinfor");
    const auto probeIds = Entries(*module, "unitname.probid");
    const auto probeTypes = Entries(*module, "unitname.probtype");
    const auto masterIds = Entries(*module, "unitname.masterdumpid");
    const auto slaveIds = Entries(*module, "unitname.slavedumpid");
    // The number of module types sets the number of units, and the other lists are measured
    // against it. All these checks come before the first unit is added, so a mismatch leaves the
    // database empty and not half filled.
    const std::size_t n = types.size();
    if (counters.size() != n) {
        LogError("VELL SC Database: Incomplete definition of counters\n");
        return;
    }
    if (probeIds.size() != n) {
        LogError("VELL SC Database: Incomplete definition of connected probes\n");
        return;
    }
    if (addresses.size() != n) {
        LogError("VELL SC Database: Incomplete definition of base address\n");
        return;
    }
    // Dump ids are optional as a whole: the list may be missing, but if present it must have one
    // entry per unit, because it is indexed by unit below.
    if (!masterIds.empty() && masterIds.size() != n) {
        LogError("VELL SC Database: Incomplete definition of master dump id\n");
        return;
    }
    if (!slaveIds.empty() && slaveIds.size() != n) {
        LogError("VELL SC Database: Incomplete definition of slave dump id\n");
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        PPFUnitRecord& unit = units.emplace_back();
        unit.name = types[i].first;
        unit.baseAddress = TargetOperations::ReadDeviceHexadecimal(addresses[i].second);
        unit.filterCounts = FilterCounts(counters[i].second);
        const std::vector<std::string> ids = SplitText(probeIds[i].second, '^');
        // The number of probe types is not checked above, so a unit beyond the end of that list
        // gets no kinds.
        const std::vector<std::string> kinds =
            i < probeTypes.size() ? SplitText(probeTypes[i].second, '^') : std::vector<std::string>();
        for (std::size_t j = 0; j < ids.size(); ++j) {
            // Odd positions are responders whatever their kind says, and "res" makes an even
            // position one too. Without kinds, ids "10^11^12" get types 0, 1, 0; with kinds
            // "req^res^res" they get 0, 1, 1.
            const bool responder = j % 2 == 1 || (j < kinds.size() && kinds[j] == "res");
            unit.connectedProbes.push_back({Decimal(ids[j]), responder ? 1u : 0u});
        }
        // The record's dump id fields change only when the text gives a usable id; otherwise they
        // keep their defaults.
        if (const auto id = !masterIds.empty() ? DumpId(masterIds[i].second) : std::nullopt) {
            unit.noMasterDumpId = false;
            unit.masterDumpId = *id;
        }
        if (const auto id = !slaveIds.empty() ? DumpId(slaveIds[i].second) : std::nullopt) {
            unit.noSlaveDumpId = false;
            unit.slaveDumpId = *id;
        }
    }
}

bool VELL5Database::HasCounter(std::uint32_t u, std::uint32_t c) const
{
    // The unit is tested first, since the second test indexes units with it. The address queries
    // rely on this check and on HasFilter.
    return u < units.size() && c < units[u].filterCounts.size();
}

bool VELL5Database::HasFilter(std::uint32_t u, std::uint32_t c, std::uint32_t f) const
{
    return HasCounter(u, c) && f < units[u].filterCounts[c];
}

std::uint32_t VELL5Database::GetNumUnits()
{
    return static_cast<std::uint32_t>(units.size());
}

const char* VELL5Database::GetUnitName(std::uint32_t u)
{
    // The text belongs to the unit record, so the pointer must not outlive the database;
    // PerformanceProbe copies it into its own string.
    return u < units.size() ? units[u].name.c_str() : nullptr;
}

std::uint32_t VELL5Database::GetNumCounters(std::uint32_t u)
{
    return u < units.size() ? static_cast<std::uint32_t>(units[u].filterCounts.size()) : 0;
}

std::uint32_t VELL5Database::GetNumConnectedProbes(std::uint32_t u)
{
    return u < units.size() ? static_cast<std::uint32_t>(units[u].connectedProbes.size()) : 0;
}

std::uint32_t VELL5Database::GetNumFilters(std::uint32_t u, std::uint32_t c)
{
    return HasCounter(u, c) ? units[u].filterCounts[c] : 0;
}

void VELL5Database::GetConnectedProbe(std::uint32_t u, std::uint32_t i, std::uint32_t* id, std::uint32_t* type)
{
    // Either output pointer may be null. For a probe that does not exist, both outputs get
    // 0xFFFFFFFF.
    const bool found = u < units.size() && i < units[u].connectedProbes.size();
    if (id != nullptr) {
        *id = found ? units[u].connectedProbes[i].id : 0xFFFFFFFF;
    }
    if (type != nullptr) {
        *type = found ? units[u].connectedProbes[i].type : 0xFFFFFFFF;
    }
}

std::uint64_t VELL5Database::GetBaseAddress(std::uint32_t u)
{
    return u < units.size() ? units[u].baseAddress : 0;
}

namespace {

// The table's address of a counter the device data has; 0 otherwise.
template <typename Field>
std::uint64_t TableAddress(bool inRange, Family family, std::uint32_t u, std::uint32_t c, Field field)
{
    // The counter counts come from the device data and the addresses from the tables, so two
    // things can yield 0: a counter the device does not have, and one for which the table gives no
    // row.
    const PerformanceProbeTables::CounterAddresses* row = inRange ? PerformanceProbeTables::Row(family, u, c) : nullptr;
    return row != nullptr ? field(*row) : 0;
}

constexpr auto kEnable = [](const PerformanceProbeTables::CounterAddresses& row) { return row.enable; };
constexpr auto kInput = [](const PerformanceProbeTables::CounterAddresses& row) { return row.input; };
constexpr auto kConfiguration = [](const PerformanceProbeTables::CounterAddresses& row) {
    return row.configuration;
};

std::uint64_t TableFilter(bool inRange, Family family, std::uint32_t u, std::uint32_t c, std::uint32_t f)
{
    // Only indexes 0 and 1 are read from a row. A device may announce more filters for a counter;
    // those get address 0.
    return f < 2 ? TableAddress(inRange, family, u, c,
                                [f](const PerformanceProbeTables::CounterAddresses& row) { return row.filter[f]; })
                 : 0;
}

}  // namespace

std::uint64_t VELL5Database::GetCounterEnableAddress(std::uint32_t u, std::uint32_t c)
{
    return TableAddress(HasCounter(u, c), family, u, c, kEnable);
}

std::uint64_t VELL5Database::GetCounterInputAddress(std::uint32_t u, std::uint32_t c)
{
    return TableAddress(HasCounter(u, c), family, u, c, kInput);
}

std::uint64_t VELL5Database::GetCounterConfigAddress(std::uint32_t u, std::uint32_t c)
{
    return TableAddress(HasCounter(u, c), family, u, c, kConfiguration);
}

std::uint64_t VELL5Database::GetFilterAddress(std::uint32_t u, std::uint32_t c, std::uint32_t f)
{
    return TableFilter(HasFilter(u, c, f), family, u, c, f);
}

std::uint32_t VELL5Database::GetUnitParameter(std::uint32_t u, std::uint32_t k)
{
    // The unit is not checked against the records here; the table function gets both indexes as
    // they come.
    return PerformanceProbeTables::UnitParameter(family, u, k);
}

bool VELL5Database::NoMasterDumpId(std::uint32_t u)
{
    // A unit outside the records gets the base class's answer, and the other three dump id queries
    // do the same.
    return u < units.size() ? units[u].noMasterDumpId : PerformanceProbeDatabaseBodyIF::NoMasterDumpId(u);
}

std::uint32_t VELL5Database::GetMasterDumpId(std::uint32_t u)
{
    return u < units.size() ? units[u].masterDumpId : PerformanceProbeDatabaseBodyIF::GetMasterDumpId(u);
}

bool VELL5Database::NoSlaveDumpId(std::uint32_t u)
{
    return u < units.size() ? units[u].noSlaveDumpId : PerformanceProbeDatabaseBodyIF::NoSlaveDumpId(u);
}

std::uint32_t VELL5Database::GetSlaveDumpId(std::uint32_t u)
{
    return u < units.size() ? units[u].slaveDumpId : PerformanceProbeDatabaseBodyIF::GetSlaveDumpId(u);
}

std::uint64_t VELL6Database::GetCounterEnableAddress(std::uint32_t u, std::uint32_t c)
{
    // Counter blocks are 0x158 bytes apart, the first enable word 0xAC behind the base. With base
    // 0x1000, counter 1 has its enable word at 0x1000 + 0xAC + 0x158 = 0x1204.
    return HasCounter(u, c) ? GetBaseAddress(u) + 0xAC + 0x158 * static_cast<std::uint64_t>(c) : 0;
}

std::uint64_t VELL6Database::GetCounterInputAddress(std::uint32_t u, std::uint32_t c)
{
    // The input selects do not lie in the counter blocks but side by side, one word per counter:
    // with base 0x1000, counter 1 has 0x1024.
    return HasCounter(u, c) ? GetBaseAddress(u) + 0x20 + 4 * static_cast<std::uint64_t>(c) : 0;
}

std::uint64_t VELL6Database::GetCounterConfigAddress(std::uint32_t u, std::uint32_t c)
{
    // The check is needed although the enable query has its own: for a missing counter that one
    // returns 0, and adding to it would give 0x144 instead of 0. In the example above, counter 1
    // has its configuration at 0x1204 + 0x144 = 0x1348.
    return HasCounter(u, c) ? GetCounterEnableAddress(u, c) + 0x144 : 0;
}

std::uint64_t VELL6Database::GetFilterAddress(std::uint32_t u, std::uint32_t c, std::uint32_t f)
{
    // Filter blocks start 0x10 behind the enable word and are 0x44 bytes apart, so filter 1 of
    // that counter is at 0x1204 + 0x10 + 0x44 = 0x1258. Up to four blocks fit before the
    // configuration words.
    return HasFilter(u, c, f) ? GetCounterEnableAddress(u, c) + 0x10 + 0x44 * static_cast<std::uint64_t>(f) : 0;
}

std::uint32_t VELL6Database::GetUnitParameter(std::uint32_t, std::uint32_t)
{
    // The same value for each unit and index, in place of a table lookup.
    return 0xFFFFFFFF;
}

namespace {

// The body of the family the module number names.
std::unique_ptr<PerformanceProbeDatabaseBodyIF> MakeBody(std::int32_t moduleNumber, IHostTarget* target,
                                                         ChipIdEntry* device)
{
    switch (moduleNumber) {
    case 2:
        return std::make_unique<ScreeDatabase>(target, device);
    case 3:
        return std::make_unique<VELL6Database>(target, device);
    case 4:
        return std::make_unique<GhyllDatabase>(target, device);
    // Number 0 ends up here, which covers a missing target, device or characteristic, and so does
    // any number without a case of its own.
    default:
        return std::make_unique<VELL5Database>(target, device);
    }
}

}  // namespace

PerformanceProbeDatabase::PerformanceProbeDatabase(IHostTarget* target)
{
    // The lookup is fetched only with a target, so a non-null lookup below also means that target
    // may be dereferenced.
    Qx::Kel::Trace::CChipIdLookup* lookup = target != nullptr ? TargetOperations::GetChipIdLookup() : nullptr;
    ChipIdEntry* device = nullptr;
    std::int32_t moduleNumber = 0;
    if (lookup != nullptr) {
        IProcessorDescriptor* descriptor = nullptr;
        try {
            target->GetProcessorDescriptor(&descriptor);
        } catch (...) {
            // Leaves body null, and the queries below then give their own fallback values. The
            // later failures differ: they still build a body.
            return;
        }
        if (descriptor != nullptr) {
            try {
                char name[kDeviceNameSize] = {};
                descriptor->GetName(name, kDeviceNameSize);
                // Ends the name even if GetName filled the whole buffer, so FindEntry gets a
                // terminated string.
                name[kDeviceNameSize - 1] = '\0';
                device = lookup->FindEntry(name);
                const std::string number = device != nullptr ? device->GetCharacteristic("DEV_CHAR_PPFMODULENUM") : "";
                if (!number.empty()) {
                    moduleNumber = TargetOperations::ReadDeviceDecimal(number).value_or(0);
                }
            } catch (...) {
                // The device may already be set when the exception comes; it is kept, and number 0
                // then builds the default body from it.
                moduleNumber = 0;
            }
        }
    }
    try {
        body = MakeBody(moduleNumber, target, device);
    } catch (...) {
        // A device identifier that throws while the module is read leaves
        // the body without units rather than an exception for the caller.
        body = MakeBody(moduleNumber, target, nullptr);
    }
}

std::uint32_t PerformanceProbeDatabase::GetNumUnits()
{
    // The body is null only after the early return in the constructor. The queries from here on
    // test for that, so such a database reports no units.
    return body ? body->GetNumUnits() : 0;
}

const char* PerformanceProbeDatabase::GetUnitName(std::uint32_t u)
{
    return body ? body->GetUnitName(u) : nullptr;
}

std::uint32_t PerformanceProbeDatabase::GetNumCounters(std::uint32_t u)
{
    return body ? body->GetNumCounters(u) : 0;
}

std::uint32_t PerformanceProbeDatabase::GetNumConnectedProbes(std::uint32_t u)
{
    return body ? body->GetNumConnectedProbes(u) : 0;
}

std::uint32_t PerformanceProbeDatabase::GetNumFilters(std::uint32_t u, std::uint32_t c)
{
    return body ? body->GetNumFilters(u, c) : 0;
}

void PerformanceProbeDatabase::GetConnectedProbe(std::uint32_t u, std::uint32_t i, std::uint32_t* id,
                                                 std::uint32_t* type)
{
    // Without a body the outputs are left untouched, unlike the 0xFFFFFFFF that VELL5Database
    // writes for an unknown probe. A caller that passes uninitialised variables should look at
    // GetNumConnectedProbes first.
    if (body) {
        body->GetConnectedProbe(u, i, id, type);
    }
}

std::uint64_t PerformanceProbeDatabase::GetBaseAddress(std::uint32_t u)
{
    return body ? body->GetBaseAddress(u) : 0;
}

std::uint64_t PerformanceProbeDatabase::GetCounterEnableAddress(std::uint32_t u, std::uint32_t c)
{
    return body ? body->GetCounterEnableAddress(u, c) : 0;
}

std::uint64_t PerformanceProbeDatabase::GetCounterInputAddress(std::uint32_t u, std::uint32_t c)
{
    return body ? body->GetCounterInputAddress(u, c) : 0;
}

std::uint64_t PerformanceProbeDatabase::GetCounterConfigAddress(std::uint32_t u, std::uint32_t c)
{
    return body ? body->GetCounterConfigAddress(u, c) : 0;
}

std::uint64_t PerformanceProbeDatabase::GetFilterAddress(std::uint32_t u, std::uint32_t c, std::uint32_t f)
{
    return body ? body->GetFilterAddress(u, c, f) : 0;
}

std::uint32_t PerformanceProbeDatabase::GetUnitParameter(std::uint32_t u, std::uint32_t k)
{
    return body ? body->GetUnitParameter(u, k) : 0;
}

std::uint32_t PerformanceProbeDatabase::GetRegisterShift()
{
    return body ? body->GetRegisterShift() : 0;
}

bool PerformanceProbeDatabase::HasExtendedLayout()
{
    // False selects the standard layout in PerformanceProbe, which passes the answer on to its
    // counters.
    return body ? body->HasExtendedLayout() : false;
}

bool PerformanceProbeDatabase::NoMasterDumpId(std::uint32_t u)
{
    return body ? body->NoMasterDumpId(u) : false;
}

std::uint32_t PerformanceProbeDatabase::GetMasterDumpId(std::uint32_t u)
{
    return body ? body->GetMasterDumpId(u) : 0;
}

bool PerformanceProbeDatabase::NoSlaveDumpId(std::uint32_t u)
{
    return body ? body->NoSlaveDumpId(u) : false;
}

std::uint32_t PerformanceProbeDatabase::GetSlaveDumpId(std::uint32_t u)
{
    return body ? body->GetSlaveDumpId(u) : 0;
}
