/*
 * Turns the messages of statistics-collector masters into trace rows. While no use case is held,
 * PrepareDecode loads names, counter counts and remap ids from the chip catalogue and copies the
 * use cases from the configuration manager. DecodeRecord then cuts a message into groups, an id
 * followed by counter values, and hands each group to the use cases that apply to it; the outcome
 * of each computed result picks the row writer. The current master, unit index and message window
 * are kept in members for the row writers, so the window has to be set before the record is
 * decoded. Column numbers must be registered before rows are written, since they tag the cells.
 */
#include "statistics_collector_decoder.h"

#include <cstdio>
#include <cstdlib>

#include "chip_catalog_binding.h"
#include "chip_id_lookup.h"
#include "decoder_records.h"
#include "little_endian.h"
#include "systrace_device_config_manager.h"
#include "unit_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// A record starts with its kind in byte 0 and the master in byte 1; the 32-bit length at byte 4
// counts only the data that starts at byte 8.
constexpr std::size_t kKindOffset = 0;
constexpr std::size_t kMasterOffset = 1;
constexpr std::uint32_t kLengthOffset = 4;
constexpr std::uint32_t kDataOffset = 8;
// Every item of a counter message: the byte 4, then a 32-bit value.
constexpr std::uint8_t kValueItemSize = 4;
constexpr std::uint32_t kItemBytes = 1 + kValueItemSize;
// Values a group holds beyond its id when its master's counter count is not
// known.
constexpr std::uint32_t kDefaultCounterCount = 4;

// The clock of throughput results when the manager names none but the trace
// comes through the ZEL protocol.
constexpr std::uint32_t kZelClockHz = 200000000;
// A window of at most this many time units is too short for a throughput.
constexpr std::uint32_t kShortestThroughputWindow = 255;
// WriteValueRow turns results of this kind into a rate and replaces their unit with the one below.
constexpr std::uint32_t kThroughputKind = 2;
constexpr const char* kThroughputUnit = "MBytes/sec";

constexpr const char* kOverflowClass = "Counter Overflow. Try to decrease sample window size.";
constexpr const char* kUnableClass = "Unable to calculate the result for ";
// Stands in for a configured master for which the catalogue entry has no name item.
constexpr const char* kUnknownMasterName = "Unknown Unit";

// The values of a counter message, item by item; an item that is not a
// 32-bit value, or one that runs past the data, is a malformed record.
class ValueItems {
public:
    // Points into the record rather than copying it, so the record must outlive the reader.
    explicit ValueItems(const std::uint8_t* record) : data_(record + kDataOffset), length_(ReadU32(record + kLengthOffset))
    {
    }

    bool AtEnd() const { return used_ >= length_; }

    // Call only when AtEnd is false, because the size byte is read before the length is compared.
    // With a length of 12, items at 0 and 5 are returned; the third, at 10, would end at 15 and
    // throws. The sum is taken in 64 bits so that a huge length cannot make it wrap.
    std::uint32_t Next()
    {
        if (data_[used_] != kValueItemSize || std::uint64_t{used_} + kItemBytes > length_) {
            throw DecodeError{kDecodeErrorMalformed, 0};
        }
        const std::uint32_t value = ReadU32(data_ + used_ + 1);
        used_ += kItemBytes;
        return value;
    }

private:
    const std::uint8_t* data_;
    std::uint32_t length_;
    std::uint32_t used_ = 0;
};

std::vector<ChipIdItem*> PropertyItems(ChipIdEntry& entry, const char* property)
{
    std::vector<ChipIdItem*> items;
    entry.GetPropertyItems(items, property);
    return items;
}

// An item's key read as a hexadecimal number; false when it holds none.
bool HexKey(ChipIdItem& item, std::uint32_t& key)
{
    // Base 16 accepts keys with or without a prefix: "20" and "0x20" both give 32. Parsing stops
    // at the first character that is no digit, and only a key without leading digits is refused.
    std::string text;
    item.GetKey(text);
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str(), &end, 16);
    if (end == text.c_str()) {
        return false;
    }
    key = static_cast<std::uint32_t>(number);
    return true;
}

std::string ValueText(ChipIdItem& item)
{
    std::string value;
    item.GetValue(value);
    return value;
}

// Text that does not start with a number gives 0, which callers cannot tell from a real 0.
std::uint32_t DecimalValue(ChipIdItem& item)
{
    return static_cast<std::uint32_t>(std::strtoul(ValueText(item).c_str(), nullptr, 10));
}

// The first item whose key is the master, or null.
ChipIdItem* ItemOfMaster(const std::vector<ChipIdItem*>& items, std::uint32_t master)
{
    // Null items and keys that are not numbers are passed over; of duplicate keys the first wins.
    for (ChipIdItem* item : items) {
        std::uint32_t key = 0;
        if (item != nullptr && HexKey(*item, key) && key == master) {
            return item;
        }
    }
    return nullptr;
}

// Makes a copy that no longer depends on the manager's list. Null names and probes become empty
// strings, as a std::string cannot be built from null; null items and entries are left out, so the
// copied lists can be shorter than the counts.
ScUseCase CopyUseCase(const UsecaseInfo& info, std::uint32_t clock)
{
    ScUseCase useCase;
    useCase.id = static_cast<std::uint32_t>(info.GetId());
    useCase.name = info.GetName() != nullptr ? info.GetName() : "";
    useCase.probe = info.GetProbe() != nullptr ? info.GetProbe() : "";
    useCase.sampleWindow = static_cast<std::uint32_t>(info.GetSw());
    useCase.suppressZero = info.GetSuppress();
    for (std::uint32_t index = 0; index < info.GetItemCount(); ++index) {
        if (const UsecaseInfo::Item* item = info.GetItem(index)) {
            useCase.counters.push_back({static_cast<std::uint32_t>(item->number), item->text});
        }
    }
    for (std::uint32_t index = 0; index < info.GetEntryCount(); ++index) {
        if (const UsecaseInfo::Entry* entry = info.GetEntry(index)) {
            useCase.results.push_back({entry->name, entry->formula, entry->unit,
                                       static_cast<std::uint32_t>(entry->formulaCode),
                                       static_cast<std::uint32_t>(entry->ofmask), entry->reserved});
        }
    }
    useCase.clock = clock;
    return useCase;
}

}  // namespace

// The write methods index this table by Column, so its order has to match that enumeration. The
// numbers given here hold until RegisterColumns assigns the real ones.
StatisticsCollectorDecoder::StatisticsCollectorDecoder()
    : DecodeUnitFrame(0, kNoFrameLines, CatalogUse::kNone),
      columns_{{
          {false, "Master ID", 0, false, 8, "Contains Master ID value"},
          {false, "Master Name", 1, true, 0, "Contains Master name"},
          {false, "Domain", 6, true, 0, "Contains the Probe name"},
          {false, "Module", 3, true, 0, "Contains the unit of the statistics collector."},
          {false, "Data", 5, false, 64, "Contains the counter or result value"},
          {false, "Class", 8, true, 0, "Contains the class of the data"},
          {false, "Data Message", 4, true, 0, "Contains the message to describe the meaning of the data"},
          {false, "Type", 9, true, 0, "Contains data type / units of the data"},
      }}
{
}

StatisticsCollectorDecoder::~StatisticsCollectorDecoder() = default;

// Names and counter counts run parallel to the id list, so a new list makes the old ones
// meaningless. PrepareDecode fills them again while no use case is held.
void StatisticsCollectorDecoder::SetMasterIds(const std::vector<std::uint32_t>& ids)
{
    UnitLog::Line(UnitLog::kMessage, 1, "StatisticsCollectorDecoder:SetMasterIds() called");
    DecodeUnitFrame::SetMasterIds(ids);
    masterNames_.clear();
    counterCounts_.clear();
}

// A column whose name is already registered takes over that index; the rest are numbered upwards
// from firstIndex. With firstIndex 10 and "Master ID" and "Class" already known, the other six get
// 10 to 15 and count becomes 6.
void StatisticsCollectorDecoder::RegisterColumns(std::vector<ColumnRef>& registry, std::uint32_t firstIndex,
                                                 std::uint32_t* count)
{
    std::uint32_t own = 0;
    for (ColumnRecord& column : columns_) {
        column.shared = false;
        for (const ColumnRef& known : registry) {
            if (known.name == column.name) {
                column.number = known.index;
                column.shared = true;
                break;
            }
        }
        if (!column.shared) {
            column.number = firstIndex + own++;
        }
    }
    *count = own;
}

void StatisticsCollectorDecoder::GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize,
                                               bool* isText, std::string& name, std::string& shortName,
                                               std::string& description)
{
    // The numbers are searched because shared columns need not be consecutive. For a number this
    // unit does not use, the outputs are left untouched.
    for (const ColumnRecord& record : columns_) {
        if (record.number == column) {
            *inputCode = kInputCode;
            *bitSize = record.bitSize;
            *isText = record.text;
            name = record.name;
            shortName = record.name;
            description = record.description;
            return;
        }
    }
}

void StatisticsCollectorDecoder::AddColumn(std::uint32_t column, bool asText)
{
    // The choice made here decides whether WriteNumber emits digits or bytes, and whether
    // WriteText emits anything.
    for (ColumnRecord& record : columns_) {
        if (record.number == column) {
            record.text = asText;
        }
    }
}

void StatisticsCollectorDecoder::Reset()
{
    // Emptying the list is also what makes the next PrepareDecode with records load the tables and
    // use cases again.
    useCases_.clear();
}

// The window stays in force until the next call; 0 turns the throughput conversion off.
void StatisticsCollectorDecoder::SetMessageTimestamp(std::uint32_t window)
{
    messageWindow_ = window;
}

void StatisticsCollectorDecoder::PrepareDecode(std::uint32_t count, const std::uint8_t*)
{
    // The empty list doubles as the "not loaded" mark, so a configuration without use cases is
    // asked for again on each call that has records.
    if (count != 0 && useCases_.empty()) {
        LoadMasterTables();
        LoadUseCases();
    }
}

// Each early return comes before the tables are cleared, so a failed load leaves them as they
// were.
void StatisticsCollectorDecoder::LoadMasterTables()
{
    if (Manager() == nullptr) {
        UnitLog::Line(UnitLog::kError, 1, "StatisticsCollectorDecoder:No DCM passed before setting master IDs");
        return;
    }
    const std::vector<std::uint32_t>& masterIds = MasterIds();
    if (masterIds.empty()) {
        UnitLog::Line(UnitLog::kError, 1, "StatisticsCollectorDecoder:No master IDs has been set");
        return;
    }
    std::uint32_t cpuId = 0;
    std::uint32_t siliconRevision = 0;
    std::string cpuName;
    Manager()->GetCpuInfo(&cpuId, &siliconRevision, cpuName);

    // The catalogue is held only while the tables are read.
    const ChipCatalogBinding binding;
    CChipCatalogAccess* catalog = binding.Catalog();
    if (catalog == nullptr) {
        return;
    }
    catalog->SetChipIdLookup(ChipIdObject());
    // Only the first master is looked up; the entry found has to describe all configured masters,
    // which the size check below enforces.
    ChipIdEntry* entry = catalog->FindMasterEntry(masterIds.front(), cpuName.c_str());
    if (entry == nullptr) {
        return;
    }
    const std::vector<ChipIdItem*> names = PropertyItems(*entry, "masterid.name");
    const std::vector<ChipIdItem*> counts = PropertyItems(*entry, "masterid.cntnum");
    const std::vector<ChipIdItem*> remaps = PropertyItems(*entry, "unitid.remapid");
    if (names.size() != masterIds.size() || counts.size() != masterIds.size()) {
        UnitLog::Line(UnitLog::kError, 1, "StatisticsCollectorDecoder:Error in getting master information");
        return;
    }
    masterNames_.clear();
    counterCounts_.clear();
    remapIds_.clear();
    // Walking the configured ids, not the catalogue's items, puts name and count at the same
    // position as their master, whatever order the catalogue uses. A missing count becomes 0, and
    // DecodeRecord then takes one value for such a group.
    for (std::uint32_t master : masterIds) {
        ChipIdItem* name = ItemOfMaster(names, master);
        masterNames_.push_back(name != nullptr ? ValueText(*name) : kUnknownMasterName);
        ChipIdItem* counterCount = ItemOfMaster(counts, master);
        counterCounts_.push_back(counterCount != nullptr ? DecimalValue(*counterCount) : 0);
    }
    // Positions in this list are use-case ids and the values are group ids; WriteGroupRows
    // compares them.
    for (ChipIdItem* remap : remaps) {
        if (remap != nullptr) {
            remapIds_.push_back(DecimalValue(*remap));
        }
    }
}

void StatisticsCollectorDecoder::LoadUseCases()
{
    // The cast gives null both for no manager and for one of another type, and either way no use
    // case is loaded.
    auto* manager = dynamic_cast<SystraceDeviceConfigManager*>(Manager());
    UsecaseRecord* list = manager != nullptr ? manager->GetStatisticsUsecases() : nullptr;
    if (list == nullptr) {
        return;
    }
    TracePropertyValue zel;
    TracePropertyValue fprocessClock;
    const bool zelKnown = manager->GetProperty("ZEL_Protocol", zel);
    const bool clockKnown = manager->GetProperty("STM_RIVO_fprocess_clock_hz", fprocessClock);
    // A clock named by the manager wins, even if it is 0; otherwise a non-zero low byte of the ZEL
    // property selects 200 MHz. If the clock stays 0, WriteValueRow shows throughput results as
    // plain values.
    std::uint32_t clock = 0;
    if (clockKnown) {
        clock = fprocessClock.number;
    } else if (zelKnown && (zel.number & 0xFF) != 0) {
        clock = kZelClockHz;
    }
    manager->ReloadLiveConfiguration();
    // Counted after the reload, so that the copies follow the list as the reload leaves it.
    const std::uint32_t count = list->GetCount();
    for (std::uint32_t index = 0; index < count; ++index) {
        const UsecaseInfo* info = list->Get(index);
        // A null entry still takes a place, as a use case without results, which writes no rows.
        useCases_.push_back(info != nullptr ? CopyUseCase(*info, clock) : ScUseCase{});
    }
}

// Reads the data as consecutive groups: an id, then up to its counter count plus one values. With
// counterCounts_[1] at 4, a 60-byte message holds 12 items, which make two groups of id 1 with
// five values each.
void StatisticsCollectorDecoder::DecodeRecord(std::uint32_t count, const std::uint8_t* record, UnitOutput& output)
{
    if (count == 0 || record[kKindOffset] != kRecordMessage) {
        return;
    }
    currentMaster_ = record[kMasterOffset];
    const std::vector<std::uint32_t>& masterIds = MasterIds();
    bool configured = false;
    for (std::uint32_t master : masterIds) {
        configured = configured || master == currentMaster_;
    }
    // A message from a master this unit was not configured for is treated as malformed instead of
    // being skipped.
    if (!configured) {
        throw DecodeError{kDecodeErrorMalformed, 0};
    }
    ValueItems items(record);
    while (!items.AtEnd()) {
        const std::uint32_t groupId = items.Next();
        // Held in 64 bits so that adding 1 below cannot wrap to 0 for a count of 0xFFFFFFFF.
        const std::uint64_t counterCount = groupId < counterCounts_.size() ? counterCounts_[groupId] : kDefaultCounterCount;
        std::vector<std::uint32_t> values;
        // The end of the data may cut a group short; a lone id at the end gives an empty list.
        while (!items.AtEnd() && values.size() < counterCount + 1) {
            values.push_back(items.Next());
        }
        WriteGroupRows(groupId, values, output);
    }
}

void StatisticsCollectorDecoder::WriteGroupRows(std::uint32_t groupId, const std::vector<std::uint32_t>& values,
                                                UnitOutput& output)
{
    // Without use cases nothing says what the counters mean, so each raw value gets a row of its
    // own, labelled "Counter 0", "Counter 1" and so on.
    if (useCases_.empty()) {
        for (std::size_t position = 0; position < values.size(); ++position) {
            WriteText(kClass, "Counter " + std::to_string(position), output);
            WriteNumber(kData, values[position], output);
            WriteMasterItems(output);
            output.EndRow();
        }
        return;
    }
    // A use case whose id has no remap id applies to every group.
    for (ScUseCase& useCase : useCases_) {
        // With remap ids 3 and 5, use case 1 takes the groups with id 5 and use case 0 those with
        // id 3. Several use cases can match one group, and each writes its own rows.
        if (useCase.id >= remapIds_.size() || remapIds_[useCase.id] == groupId) {
            // WriteMasterItems picks the master name by this index, so it must be set before the
            // rows are written.
            currentUnitIndex_ = useCase.id;
            WriteUseCaseRows(useCase, values, output);
        }
    }
}

void StatisticsCollectorDecoder::WriteUseCaseRows(ScUseCase& useCase, const std::vector<std::uint32_t>& values,
                                                  UnitOutput& output)
{
    // The output is told explicitly that this use case yields no row for a group that has an id
    // but no values.
    if (values.empty()) {
        output.NoRow();
        return;
    }
    for (std::size_t position = 0; position < useCase.results.size(); ++position) {
        const ResultValue result = ComputeResult(useCase, position, values);
        switch (result.outcome) {
        case ResultOutcome::kValue:
            WriteValueRow(useCase, useCase.results[position], result.value, output);
            break;
        case ResultOutcome::kOverflow:
            WriteOverflowRow(useCase, result.value, output);
            break;
        case ResultOutcome::kUnable:
            WriteUnableRow(useCase, output);
            break;
        case ResultOutcome::kNoRow:
            break;
        }
    }
}

void StatisticsCollectorDecoder::WriteValueRow(ScUseCase& useCase, ScResult& result, std::uint32_t value,
                                               UnitOutput& output)
{
    // Suppression looks at the value before any conversion, so a small rate that rounds down to 0
    // still gets its row.
    if (value == 0 && useCase.suppressZero) {
        output.NoRow();
        return;
    }
    // The conversion needs a usable clock and a window; without them the value is shown
    // unconverted. The tests also keep both divisors below from being 0.
    if (result.kind == kThroughputKind && useCase.clock > 1 && messageWindow_ != 0) {
        if (messageWindow_ <= kShortestThroughputWindow) {
            output.NoRow();
            return;
        }
        // Changes the stored result, not a copy, so the new unit lasts until the use cases are
        // loaded again; this is why the parameters are not const.
        result.unit = kThroughputUnit;
        // The window in clock ticks, in microseconds: bytes per microsecond
        // are MBytes/sec.
        const double microseconds = static_cast<double>(messageWindow_) * 1000000.0 / useCase.clock;
        // A window of 2000 ticks at 200 MHz lasts 10 microseconds, so a value of 5000 gives 500,
        // shown as "500.000  MBytes/sec".
        const double rate = value / microseconds;
        // The first call only measures. The buffer gets one byte more for the terminating zero,
        // and the resize below removes it again.
        const int length = std::snprintf(nullptr, 0, "%.3f  %s", rate, result.unit.c_str());
        std::string message(static_cast<std::size_t>(length) + 1, '\0');
        std::snprintf(message.data(), message.size(), "%.3f  %s", rate, result.unit.c_str());
        message.resize(static_cast<std::size_t>(length));
        WriteText(kDataMessage, message, output);
        // The Data column gets the whole part: 0.750 in the message is 0 here. The step through 64
        // bits matters because a rate can exceed 32 bits, and converting such a double directly
        // would be undefined.
        value = static_cast<std::uint32_t>(static_cast<std::uint64_t>(rate));
    }
    WriteMasterItems(output);
    WriteText(kDomain, useCase.probe, output);
    WriteText(kModule, useCase.name, output);
    WriteNumber(kData, value, output);
    WriteText(kClass, result.name + " (" + result.unit + ")", output);
    WriteText(kType, "Value", output);
    output.EndRow();
}

void StatisticsCollectorDecoder::WriteOverflowRow(const ScUseCase& useCase, std::uint32_t value, UnitOutput& output)
{
    WriteMasterItems(output);
    WriteText(kDomain, useCase.probe, output);
    WriteText(kModule, useCase.name, output);
    WriteNumber(kData, value, output);
    WriteText(kClass, kOverflowClass, output);
    output.EndRow();
}

void StatisticsCollectorDecoder::WriteUnableRow(const ScUseCase& useCase, UnitOutput& output)
{
    // The class text lists the names of all results of the use case, joined by commas, not just
    // the one that failed. The row has no Data cell, as there is no value to show.
    std::string names;
    for (const ScResult& result : useCase.results) {
        names += (names.empty() ? "" : ",") + result.name;
    }
    WriteMasterItems(output);
    WriteText(kDomain, useCase.probe, output);
    WriteText(kModule, useCase.name, output);
    WriteText(kClass, kUnableClass + names, output);
    output.EndRow();
}

void StatisticsCollectorDecoder::WriteMasterItems(UnitOutput& output)
{
    WriteNumber(kMasterId, currentMaster_, output);
    // The index is a use-case id, which may lie beyond the masters or meet name tables that were
    // not loaded; the row then carries the master's number without a name.
    if (currentUnitIndex_ < MasterIds().size() && currentUnitIndex_ < masterNames_.size()) {
        WriteText(kMasterName, masterNames_[currentUnitIndex_], output);
    }
}

// A column the reader added as text carries a number as its decimal text; a
// text column added as a value has no bytes to carry a text in and is left
// out.
void StatisticsCollectorDecoder::WriteNumber(Column column, std::uint64_t value, UnitOutput& output) const
{
    const ColumnRecord& record = columns_[column];
    const auto tag = static_cast<std::uint8_t>(record.number);
    if (record.text) {
        output.Text(tag, std::to_string(value));
    } else if (record.bitSize / 8 != 0) {
        // The width is in bytes: 1 for the 8-bit Master ID, 8 for the 64-bit Data column.
        output.Number(tag, record.bitSize / 8, value);
    }
}

void StatisticsCollectorDecoder::WriteText(Column column, const std::string& text, UnitOutput& output) const
{
    const ColumnRecord& record = columns_[column];
    if (record.text) {
        output.Text(static_cast<std::uint8_t>(record.number), text);
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
