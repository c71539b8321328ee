/*
 * Decodes one 32-bit monitor word at a time into table rows for a single monitor instance.
 * HandleMessage takes the SID and the word type from the top bits and passes the word to one
 * handler, which writes through the output pointer held for that call. Status words and counter
 * words build up state over several calls, so their rows come only with the word that completes
 * them; the other types write their row at once. Complete counter sets are written raw or as
 * statistics, depending on the use case's mode. Names come from the catalog through a cache per
 * instance.
 */
#include "bus_watch_unit.h"

#include <cstdio>

#include "chip_catalog_access.h"
#include "unit_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// Columns of the system-trace decoder's table that the rows use.
constexpr std::uint8_t kMasterIdTag = 0;
constexpr std::uint8_t kMasterNameTag = 1;
constexpr std::uint8_t kModuleTag = 3;
constexpr std::uint8_t kMessageTag = 4;
constexpr std::uint8_t kValueTag = 5;
constexpr std::uint8_t kSlaveNameTag = 6;
constexpr std::uint8_t kSidTag = 7;
constexpr std::uint8_t kDetailTag = 8;
constexpr std::uint8_t kRowKindTag = 9;
constexpr std::uint8_t kValueKindTag = 10;
constexpr std::uint8_t kAddressTag = 11;
constexpr std::uint8_t kOverflowTag = 13;

// Column 10 of every row with a value.
constexpr std::uint8_t kValueKind = 4;

constexpr const char* kModuleText = "BWT";
constexpr const char* kOverflowText = "BWT Overflow occured before";

// The top three bits of a word. Values 4 to 7 all mean a counter, and the distance from
// kFirstCounter is the counter's index.
enum WordType : std::uint32_t { kStatus, kNewRequest, kLastWrite, kLastRead, kFirstCounter };

// Tested in request, last write and last read words; status and counter words use this bit as
// data.
constexpr std::uint32_t kOverflowBit = 1u << 11;
constexpr std::uint32_t kModeMask = 0xF;
// Any bit set here makes WriteFullStatistics choose by the two hide bits below instead of the use
// case's hide flags.
constexpr std::uint32_t kSelectionMask = 0xFFF0;
constexpr std::uint32_t kHideThroughputBit = 1u << 4;
constexpr std::uint32_t kHideLatencyBit = 1u << 8;

const char* const kCounterNames[4] = {"Throughput Counter0", "Throughput Counter1", "Total Wait Time Counter",
                                      "Total Granted Counter"};

// Callers with one number leave second at 0; printf-style functions ignore surplus arguments. Text
// beyond 63 characters would be cut, which the short formats used here do not reach.
std::string Format(const char* format, std::uint32_t first, std::uint32_t second = 0)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, first, second);
    return text;
}

// Narrows a pointer to the unsigned that %x expects, so on a 64-bit platform only the low 32 bits
// reach the log.
unsigned PointerNumber(const void* pointer)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}

// The statistics of one complete counter set.
struct Statistics {
    bool perSecond = false;  // a use case with a sliding window
    // The values that need a window stay 0 when the use case has none.
    std::uint32_t throughput[2] = {};
    std::uint32_t averageAccessSize = 0;
    std::uint32_t utilisation = 0;
    std::uint32_t contention = 0;
    std::uint32_t latency = 0;
    std::uint32_t selectedThroughput = 0;
};

// Count / window x rate in double, truncated toward zero and kept to 32 bits.
std::uint32_t PerSecond(std::uint32_t count, std::uint32_t window, std::uint32_t rate)
{
    // Floating point keeps the fraction that integer division would lose: 150 counts in a window
    // of 200 at rate 1000 give 750, not 0. The window must not be 0, which Compute checks before
    // calling.
    const double value = static_cast<double>(count) / window * rate;
    // The step through 64 bits makes a large result wrap to its low 32 bits; converting an
    // out-of-range double straight to 32 bits is undefined.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
}

// Derives the statistics from a set the caller has found complete. A null use case is accepted and
// counts as having no window. Averages are whole numbers: 3000 wait cycles over 4000 grants give a
// latency of 0, and 9000 over 4000 give 2.
Statistics Compute(const CounterSet& set, const BusWatchUseCase* useCase)
{
    const std::uint32_t c0 = set.counters[0].value;
    const std::uint32_t c1 = set.counters[1].value;
    const std::uint32_t c2 = set.counters[2].value;
    const std::uint32_t c3 = set.counters[3].value;
    Statistics statistics;
    statistics.perSecond = useCase != nullptr && useCase->slidingWindow != 0;
    if (statistics.perSecond) {
        const std::uint32_t window = useCase->slidingWindow;
        const std::uint32_t rate = useCase->clockRate / useCase->divider;
        statistics.throughput[0] = PerSecond(c0, window, rate);
        statistics.throughput[1] = PerSecond(c1, window, rate);
        statistics.utilisation = PerSecond(c3, window, rate);
        // Counters hold 24 bits, so the product is at most 1,677,721,500 and fits in 32 bits. A
        // wait of 50 cycles in a window of 200 gives 25 percent.
        statistics.contention = c2 * 100 / window;
        statistics.selectedThroughput = statistics.throughput[0];
    }
    // With no granted access there is nothing to divide by, and both averages stay 0.
    if (c3 != 0) {
        statistics.averageAccessSize = c1 / c3;
        statistics.latency = c2 / c3;
    }
    return statistics;
}

const char* ThroughputDetail(int counter, bool perSecond)
{
    // First index: per-second unit or not. Second index: the throughput counter, 0 or 1.
    static const char* const kTexts[2][2] = {
        {"Bus Throughput(bytes/cycle) = ThroughPutCounter0 / Sliding Time Window",
         "Bus Throughput(bytes/cycle) = ThroughPutCounter1 / Sliding Time Window"},
        {"Bus Throughput(MBytes/s) = ThroughPutCounter0 / Sliding Time Window",
         "Bus Throughput(MBytes/s) = ThroughPutCounter1 / Sliding Time Window"}};
    return kTexts[perSecond ? 1 : 0][counter];
}

const char* UtilisationDetail(bool perSecond)
{
    return perSecond ? "Bus Utilization(Mil Transactions/s) = Num Access Granted / Sliding Time Window"
                     : "Bus Utilization(Num Transaction/cycle) = Num Access Granted / Sliding Time Window";
}

constexpr const char* kAverageAccessSizeDetail = "Average Access Size(bytes/cycle) = ThroughPutCounter1 / Num Access Granted";
constexpr const char* kContentionDetail = "Bus Contention(%) = Accumulated wait time / Sliding Time Window";
constexpr const char* kLatencyDetail =
    "Min. Average Latency (cycles / transaction) = Accumulated wait time / Num Access Granted";
constexpr const char* kSelectedThroughputDetail =
    "Selected bus throughput(MBytes/s) = ThroughPutCounter0 / Sliding Time Window";

}  // namespace

// True once all four counters are marked valid; the order in which they came does not matter.
bool CounterSet::Complete() const
{
    for (const Counter& counter : counters) {
        if (!counter.valid) {
            return false;
        }
    }
    return true;
}

StmBusWatchDecoder::BusWatchUnit::BusWatchUnit(std::uint8_t master, const std::string& cpuName,
                                               CDeviceConfigManager* manager, CChipIdLookup* chipIdLookup,
                                               CChipCatalogAccess* catalog, const BusWatchUseCase* useCase)
    : master_(master), cpuName_(cpuName), catalog_(catalog)
{
    // InitBWTConfigurattion: an instance without its objects still decodes,
    // with numbers in place of names.
    if (chipIdLookup == nullptr || manager == nullptr || catalog == nullptr) {
        UnitLog::Line(UnitLog::kError, 3,
                      "In StmBusWatchDecoder::BusWatchUnit::InitBWTConfigurattion(), \t\t\t\t\tpDeviceID=0x%x, "
                      "pDeviceConfig=0x%x, pDeviceDB=0x%x",
                      PointerNumber(chipIdLookup), PointerNumber(manager), PointerNumber(catalog));
    }
    // Only the pointer is kept, so the use case must outlive this instance. Null leads to raw
    // counter rows.
    counters_.useCase = useCase;
}

// Splits the word into type (bits 29 to 31) and SID (bits 24 to 28). The handlers read sid_ and
// output_, so both must be set before the switch. For example, 0x820003E8 is type 4, SID 2, value
// 1000: counter 0.
void StmBusWatchDecoder::BusWatchUnit::HandleMessage(std::uint32_t word, UnitOutput& output)
{
    output_ = &output;
    sid_ = (word >> 24) & 0x1F;
    switch (word >> 29) {
    case kStatus:
        ProcessEventAMessage(word);
        break;
    case kNewRequest:
        ProcessNewRequestMessage(word);
        break;
    case kLastWrite:
        ProcessLastWriteMessage(word);
        break;
    case kLastRead:
        ProcessLastReadMessage(word);
        break;
    default:
        // Three bits leave only 4 to 7 here, the four counters.
        ProcessCounterMessage(word);
        break;
    }
    // The output belongs to the caller, so no pointer to it is kept after the call.
    output_ = nullptr;
}

// Joins a status message sent in two words, told apart by bit 23. The first part is stored and
// writes nothing; the second must carry the same SID, and then the row is written. A first part of
// 0x5 and a second of 0x3 give 0x1800005.
void StmBusWatchDecoder::BusWatchUnit::ProcessEventAMessage(std::uint32_t word)
{
    const bool secondPart = (word >> 23) & 1;
    if (!secondPart) {
        // A new first part replaces a pending one, whatever its SID.
        status_ = word & 0x3FFFFF;
        statusSid_ = sid_;
        hasStatus_ = true;
        statusComplete_ = false;
    } else if (hasStatus_ && statusSid_ == sid_) {
        // Shifted by 23, as the monitor's decoders always have: bit 22 stays
        // clear and the tenth bit falls off.
        status_ |= (word & 0x3FF) << 23;
        statusComplete_ = true;
    } else {
        // Also reached when no first part has come yet; the stored SID is then still all ones and
        // is logged as -1.
        UnitLog::Line(UnitLog::kMessage, 3,
                      "StmBusWatchDecoder, ProcessEventAMessage: SID does not match. current SID: %d, incoming SID %d",
                      static_cast<int>(statusSid_), static_cast<int>(sid_));
        return;
    }
    if (!statusComplete_) {
        return;
    }
    WriteRowPrefix();
    output_->Text(kRowKindTag, "Message");
    output_->Text(kMessageTag, "MasterRequest");
    output_->Text(kDetailTag, "MasterRequest:Status Message");
    output_->Number(kValueTag, 8, status_);
    output_->Number(kValueKindTag, 1, kValueKind);
    output_->EndRow();
}

// Bits 16 to 23 hold the bus master, 12 to 15 the XID, 11 the overflow flag, 10 the direction and
// 0 to 9 the address. So 0x22051404 is SID 2, master 5, XID 1, a read at address 4.
void StmBusWatchDecoder::BusWatchUnit::ProcessNewRequestMessage(std::uint32_t word)
{
    const std::uint32_t mid = (word >> 16) & 0xFF;
    const std::uint32_t xid = (word >> 12) & 0xF;
    const std::uint32_t address = word & 0x3FF;
    WriteRowPrefix();
    if (word & kOverflowBit) {
        output_->Text(kOverflowTag, kOverflowText);
    }
    const std::string masterName = BusMasterText(mid);
    const std::string operation = (word >> 10) & 1 ? "Read" : "Write";
    output_->Text(kDetailTag, std::string("NewRequest") + ":" + masterName + ":" + operation);
    output_->Text(kRowKindTag, "Message");
    output_->Text(kMessageTag, std::string("NewRequest") + " Master=" + masterName + " " + operation + "_" + "Access" +
                                   " " + Format("XID:0x%x Addr:0x%x", xid, address));
    output_->Number(kAddressTag, 8, address);
    output_->EndRow();
}

// Only the SID and the overflow bit are taken from this word.
void StmBusWatchDecoder::BusWatchUnit::ProcessLastWriteMessage(std::uint32_t word)
{
    WriteRowPrefix();
    output_->Text(kDetailTag, "LastWriteAccess");
    output_->Text(kMessageTag, "LastWriteAccess");
    if (word & kOverflowBit) {
        output_->Text(kOverflowTag, kOverflowText);
    }
    output_->Text(kRowKindTag, "Message");
    output_->EndRow();
}

// The master and XID lie in the same bits as in a new request; no address is read.
void StmBusWatchDecoder::BusWatchUnit::ProcessLastReadMessage(std::uint32_t word)
{
    const std::uint32_t mid = (word >> 16) & 0xFF;
    const std::uint32_t xid = (word >> 12) & 0xF;
    WriteRowPrefix();
    const std::string masterName = BusMasterText(mid);
    output_->Text(kDetailTag, "LastReadAccess");
    output_->Text(kMessageTag, std::string("LastReadAccess") + " Master=" + masterName + " " + Format("XID=0x%x", xid));
    if (word & kOverflowBit) {
        output_->Text(kOverflowTag, kOverflowText);
    }
    output_->Text(kRowKindTag, "Message");
    output_->EndRow();
}

// Collects counters until number 3 arrives, which triggers the rows. Counters 0 to 2 only update
// the stored set.
void StmBusWatchDecoder::BusWatchUnit::ProcessCounterMessage(std::uint32_t word)
{
    const std::uint32_t index = (word >> 29) - kFirstCounter;
    if (index == 0) {
        // Counter 0 opens a new set. Without this reset, a lost counter 1 or 2 would be filled in
        // silently from the previous set instead of failing the completeness check.
        for (CounterSet::Counter& counter : counters_.counters) {
            counter.valid = false;
        }
    }
    counters_.sid = sid_;
    counters_.counters[index] = {word & 0xFFFFFF, true};
    UnitLog::Line(UnitLog::kWarning, 3, "Counter[%d]=%d", static_cast<int>(index),
                  static_cast<int>(counters_.counters[index].value));
    if (index != 3) {
        return;
    }
    if (!counters_.Complete()) {
        UnitLog::Line(UnitLog::kError, 3, "usWatchUnit::ProcessCounterMessage(), not getting all counter values");
        return;
    }
    // No use case means mode 0, so both statistics writers are reached only with a use case
    // present, and they rely on that.
    const std::uint32_t mode = counters_.useCase != nullptr ? counters_.useCase->mode : 0;
    // Only the low four bits pick the form: mode 0x11 is form 1 with a selection bit.
    switch (mode & kModeMask) {
    case 0:
        WriteCounterRows();
        break;
    case 1:
        WriteFullStatistics();
        break;
    case 2:
        WriteThroughputStatistics();
        break;
    default:
        WriteCounterRows();
        UnitLog::Line(UnitLog::kWarning, 3, "BusWatchUnit::ProcessCounterMessage() UseCaseMode is not valid: %d",
                      static_cast<int>(mode));
        break;
    }
}

// Fills the columns shared by all rows and must come first in each. An unknown master leaves its
// name column unset, while an unknown slave gets its number, such as "SID: 0x2".
void StmBusWatchDecoder::BusWatchUnit::WriteRowPrefix()
{
    output_->Number(kMasterIdTag, 1, master_);
    std::string name;
    if (LookupName(kCatalogStpMaster, master_, name)) {
        output_->Text(kMasterNameTag, name);
    }
    output_->Text(kModuleTag, kModuleText);
    output_->Number(kSidTag, 1, sid_);
    if (!LookupName(kCatalogBusSlave, sid_, name)) {
        name = Format("SID: 0x%x", sid_);
    }
    output_->Text(kSlaveNameTag, name);
}

// Looks in the cache for the kind, then in the catalog. False means no name was found, and the
// caller must supply its own text or leave the column out.
bool StmBusWatchDecoder::BusWatchUnit::LookupName(std::uint32_t kind, std::uint32_t id, std::string& name)
{
    name.clear();
    if (catalog_ == nullptr) {
        return false;
    }
    // Taken by reference so that the emplace below reaches the member. The CPU name is not part of
    // the key because it is fixed for the instance.
    std::map<std::uint32_t, std::string>& cache =
        names_[kind == kCatalogStpMaster ? kMasters : kind == kCatalogBusMaster ? kBusMasters : kBusSlaves];
    const auto hit = cache.find(id);
    if (hit != cache.end()) {
        name = hit->second;
        return true;
    }
    // Only names found are kept: an unknown id is asked again on the next row.
    if (!catalog_->LookupName(id, kind, cpuName_.c_str(), name)) {
        return false;
    }
    cache.emplace(id, name);
    return true;
}

std::string StmBusWatchDecoder::BusWatchUnit::BusMasterText(std::uint32_t mid)
{
    std::string name;
    if (!LookupName(kCatalogBusMaster, mid, name)) {
        name = Format("MID= 0x%x", mid);
    }
    return name;
}

// Writes the counters as received, one row each, without needing a use case.
void StmBusWatchDecoder::BusWatchUnit::WriteCounterRows()
{
    for (int index = 0; index < 4; ++index) {
        const CounterSet::Counter& counter = counters_.counters[index];
        if (!counter.valid || counters_.sid != sid_) {
            continue;
        }
        WriteRowPrefix();
        output_->Text(kDetailTag, kCounterNames[index]);
        output_->Text(kRowKindTag, "Value");
        output_->Number(kValueTag, 8, counter.value);
        output_->Number(kValueKindTag, 1, kValueKind);
        output_->EndRow();
    }
}

// Needs a use case, since zero suppression is read from it. A value that is hidden or suppressed
// is reported through NoRow rather than skipped silently.
void StmBusWatchDecoder::BusWatchUnit::WriteStatistic(const char* detail, std::uint32_t value, bool hidden)
{
    if (hidden || (value == 0 && counters_.useCase->zeroSuppression)) {
        output_->NoRow();
        return;
    }
    WriteRowPrefix();
    output_->Text(kRowKindTag, "Value");
    output_->Text(kDetailTag, detail);
    output_->Number(kValueTag, 8, value);
    output_->Number(kValueKindTag, 1, kValueKind);
    output_->EndRow();
}

void StmBusWatchDecoder::BusWatchUnit::WriteFullStatistics()
{
    const BusWatchUseCase& useCase = *counters_.useCase;
    const Statistics statistics = Compute(counters_, &useCase);
    const bool perSecond = statistics.perSecond;
    // A set bit hides: mode 0x11 writes latency alone, while 0x21 sets neither hide bit and writes
    // both. A statistic left out here does not reach WriteStatistic, so it gives no NoRow either.
    if ((useCase.mode & kSelectionMask) != 0) {
        // The selection mask: only throughput 1 and latency can be chosen.
        if (!(useCase.mode & kHideThroughputBit)) {
            WriteStatistic(ThroughputDetail(1, perSecond), statistics.throughput[1], false);
        }
        if (!(useCase.mode & kHideLatencyBit)) {
            WriteStatistic(kLatencyDetail, statistics.latency, false);
        }
        return;
    }
    // The first and last statistics have no hide flag, but zero suppression still applies to them.
    WriteStatistic(ThroughputDetail(1, perSecond), statistics.throughput[1], false);
    WriteStatistic(kAverageAccessSizeDetail, statistics.averageAccessSize, useCase.hideAverageAccessSize);
    WriteStatistic(UtilisationDetail(perSecond), statistics.utilisation, useCase.hideUtilisation);
    WriteStatistic(kContentionDetail, statistics.contention, useCase.hideContention);
    WriteStatistic(kLatencyDetail, statistics.latency, useCase.hideLatency);
    WriteStatistic(kSelectedThroughputDetail, statistics.selectedThroughput, false);
}

// Writes five statistics without looking at the use case's hide flags or selection bits; only zero
// suppression can drop a row.
void StmBusWatchDecoder::BusWatchUnit::WriteThroughputStatistics()
{
    const Statistics statistics = Compute(counters_, counters_.useCase);
    const bool perSecond = statistics.perSecond;
    WriteStatistic(ThroughputDetail(0, perSecond), statistics.throughput[0], false);
    WriteStatistic(ThroughputDetail(1, perSecond), statistics.throughput[1], false);
    WriteStatistic(UtilisationDetail(perSecond), statistics.utilisation, false);
    WriteStatistic(kContentionDetail, statistics.contention, false);
    WriteStatistic(kLatencyDetail, statistics.latency, false);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
