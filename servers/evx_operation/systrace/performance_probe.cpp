/*
 * Keeps an in-memory image of one statistics unit and turns it into register writes on the target.
 * The PerformanceProbe constructor copies counts, addresses and layout from the database;
 * statistics then take counters with AllocateCounter, fill in their fields and call Enable. Enable
 * stops the collector, has the owner's counters write themselves through PPFCounter::Program, and
 * starts the collector last. Disable zeroes an owner's counters and stops the collector once no
 * counter is taken, while ForgetOwner drops the owner in memory alone. Register writes end in
 * LoggedWrite, which turns an error result or an exception into false.
 */
#include "performance_probe.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "HostTarget.h"
#include "register_log.h"
#include "setup_services.h"
#include "uLogLine.h"
#include "uLogManager.h"
#include "uLogger.h"

using TargetOperations::IHostTarget;

namespace {

// A filter's registers, as offsets from its block.
struct FilterOffsets {
    // Byte offsets, added to PPFFilter::address for each write. The enable word is at offset 0 in
    // all three tables, which lets Release switch a filter off by writing to the bare block
    // address.
    std::uint32_t enable;
    std::uint32_t initiatorMask;
    std::uint32_t initiatorMatch;
    std::uint32_t initiatorQualifierMask;
    std::uint32_t initiatorQualifierMatch;
    std::uint32_t responderMask;
    std::uint32_t responderMatch;
    std::uint32_t qualifierMask0;
    std::uint32_t qualifierMask1;
    std::uint32_t qualifierMatch0;
    std::uint32_t qualifierMatch1;
    std::uint32_t accessEnable1;
    std::uint32_t accessEnable2;
    std::uint32_t readSelect;
    std::uint32_t writeSelect;
};

// Registers a layout does not have for the kind.
constexpr std::uint32_t kNone = 0xFFFFFFFF;

// The standard layout's initiator and responder filters, then the extended
// layout's filters of either kind. In the standard layout both qualifier
// pairs of a responder filter are one register pair.
constexpr FilterOffsets kStandardInitiator = {0, 4, 28, 24, 48, kNone, kNone, kNone,
                                              kNone, kNone, kNone, 8, 12, 32, 36};
// The four initiator fields are kNone, so this table may only be read for the responder fields;
// ProgramFilter and ClearFilter keep to that by branching on kind 1, as OffsetsOf does.
constexpr FilterOffsets kStandardResponder = {0, kNone, kNone, kNone, kNone, 28, 56, 8, 8, 36, 36, 16, 20, 44, 48};
// No entry is kNone, so one table serves both kinds. An initiator filter shares the qualifier
// words at 24 and 56 with a responder filter of bank 0. The last word is at 60, so a block spans
// 64 bytes.
constexpr FilterOffsets kExtended = {0, 12, 44, 24, 56, 16, 48, 24, 28, 56, 60, 4, 8, 36, 40};

const FilterOffsets& OffsetsOf(std::uint32_t extendedLayout, std::uint32_t kind)
{
    if (extendedLayout != 0) {
        return kExtended;
    }
    // Kind 0 would get the responder table as well; ProgramFilter and Release sort unused filters
    // out before this is reached.
    return kind == 1 ? kStandardInitiator : kStandardResponder;
}

// The texts of one writer's records.
struct WriteTexts {
    const char* logAddress;
    const char* logData;
    const char* address;
    const char* data;
    const char* error;
    const char* exception;
};

// The texts with a leading tab and a newline go to the RegisterLog, the plain address and data
// texts to the module log. Each format takes exactly one 32-bit value.
constexpr WriteTexts kProbeTexts = {
    "\tPerformanceProbe: Memory Write: Address=0x%x\n", "\tPerformanceProbe: Memory Write: Data=0x%08x\n",
    "PerformanceProbe: Memory Write: Address=0x%x",     "PerformanceProbe: Memory Write: Data=0x%08x",
    "PerformanceProbe: Memory Write Error: Address= 0x%x\n",
    "PerformanceProbe: Memory Write Excpetion: Address= 0x%x\n",
};

constexpr WriteTexts kCounterTexts = {
    "\tPPFCOUNTER: Memory Write: Address=0x%x\n", "\tPPFCOUNTER: Memory Write: Data=0x%08x\n",
    "PPFCOUNTER: Memory Write: Address=0x%x",     "PPFCOUNTER: Memory Write: Data=0x%08x",
    "PPFCOUNTER: Memory Write Error: Address= 0x%x\n",
    "PPFCOUNTER: Memory Write Excpetion: Address= 0x%x\n",
};

// One word to the target's memory, logged into the open register log, else
// the module log; nothing is logged at module log level 0.
bool LoggedWrite(IHostTarget* target, std::uint32_t value, std::uint64_t address, std::uint16_t page,
                 RegisterLog* log, const WriteTexts& texts)
{
    // The formats print with %x, which reads a 32-bit value. The address is narrowed once, so the
    // write and its log records use the same number.
    const auto shortAddress = static_cast<std::uint32_t>(address);
    if (target == nullptr) {
        return false;
    }
    int result = 0;
    try {
        // The pointer refers to this call's own copy of the word. A result of 0 means success;
        // exceptions are caught here so that the chains of writes in the callers see a plain false
        // and stop.
        result = target->WriteMemory(&value, shortAddress, 1, page);
    } catch (...) {
        QX_KEL::LogLineAt(1, QX_KEL::uLogger::kError, texts.exception, shortAddress);
        return false;
    }
    if (result != 0) {
        QX_KEL::LogLineAt(1, QX_KEL::uLogger::kError, texts.error, shortAddress);
        return false;
    }
    // Tested after the write, so level 0 suppresses the record of a successful write but not the
    // write itself.
    if (QX_KEL::uLogManager::Instance().Level() == 0) {
        return true;
    }
    if (log != nullptr && log->IsOpen()) {
        log->Write(texts.logAddress, shortAddress);
        log->Write(texts.logData, value);
    } else {
        QX_KEL::LogLineAt(1, QX_KEL::uLogger::kMessage, texts.address, shortAddress);
        QX_KEL::LogLineAt(1, QX_KEL::uLogger::kMessage, texts.data, value);
    }
    return true;
}

}  // namespace

PPFCounter::PPFCounter(std::uint32_t number) : number(number) {}

// The pointer leads into the filters vector and stays valid only until that vector is resized.
PPFFilter* PPFCounter::GetFilter(std::uint32_t index)
{
    return index < filters.size() ? &filters[index] : nullptr;
}

void PPFCounter::Clear()
{
    ResetSettings();
    taken = false;
    owner = kFree;
}

// Each filter is replaced by a default one, so its kind is 0 and both reads and writes are
// selected again. The block address is carried over because the probe's constructor fills it in
// once and nothing here could restore it. The number of filters does not change.
void PPFCounter::ResetSettings()
{
    for (PPFFilter& filter : filters) {
        const std::uint64_t address = filter.address;
        filter = PPFFilter();
        filter.address = address;
    }
    minimum = 0;
    maximum = 0;
    mode = 0;
    selection = 0;
    input = 0xFFFFFFFF;
    // This is 0, not the -1 of a new object. With windowSet false, Program then switches the
    // window off in the extended layout, whereas a negative value makes it leave the window
    // registers alone.
    windowLow = 0;
    windowHigh = 0;
    windowSet = false;
}

bool PPFCounter::WriteRegister(IHostTarget* target, std::uint32_t value, std::uint64_t address, std::uint16_t page)
{
    return LoggedWrite(target, value, address, page, registerLog, kCounterTexts);
}

// Signed so that -1 can stand for no window. The address is that of the low bound; the high bound
// and the window's enable word follow 4 and 8 bytes after it.
std::int64_t PPFCounter::AddressWindowBase() const
{
    return extendedLayout != 0 ? static_cast<std::int64_t>(enableAddress + 4) : -1;
}

bool PPFCounter::Program(IHostTarget* target, std::uint16_t page, std::uint32_t programmedOwner, RegisterLog* log)
{
    // Another owner's counter counts as success, which lets EnableSequence run Program over the
    // whole list without picking out the owner's counters first.
    if (!taken || owner != programmedOwner) {
        return true;
    }
    // Held in the object because WriteRegister takes no log argument. PerformanceProbe::Enable
    // sets it back to null when the sequence ends.
    registerLog = log;
    if (!WriteRegister(target, 1, enableAddress, page)) {
        return false;
    }
    for (const PPFFilter& filter : filters) {
        if (!ProgramFilter(target, filter, page)) {
            return false;
        }
    }
    // The input select goes first, then the configuration block. With configAddress 0x1000, the
    // minimum goes to 0x1000, the maximum to 0x1004, the selection to 0x1008 and the mode to
    // 0x100C.
    const std::pair<std::uint64_t, std::uint32_t> words[] = {
        {inputAddress, input},
        {configAddress, minimum},
        {configAddress + 4, maximum},
        {configAddress + 8, selection},
        {configAddress + 12, mode},
    };
    for (const auto& [address, value] : words) {
        if (!WriteRegister(target, value, address, page)) {
            return false;
        }
    }
    if (extendedLayout == 0 || windowLow < 0) {
        return true;
    }
    // With no window set, only the window's enable word is zeroed; its bounds keep what they held.
    if (!windowSet) {
        return WriteRegister(target, 0, enableAddress + 12, page);
    }
    // The enable word goes last and && stops at the first failure, so a bound that could not be
    // written leaves the enable word untouched.
    return WriteRegister(target, static_cast<std::uint32_t>(windowLow), enableAddress + 4, page) &&
           WriteRegister(target, static_cast<std::uint32_t>(windowHigh), enableAddress + 8, page) &&
           WriteRegister(target, 1, enableAddress + 12, page);
}

bool PPFCounter::ProgramFilter(IHostTarget* target, const PPFFilter& filter, std::uint16_t page)
{
    if (filter.kind == 0) {
        return true;
    }
    const FilterOffsets& at = OffsetsOf(extendedLayout, filter.kind);
    // Each group of words in order, up to the first failed write. Fixed
    // lists, not one vector grown by appends: at -O3 the compiler could not
    // rule out the appends' in-place path and took it for writes past the
    // vector's block.
    const auto write = [&](std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> words) {
        return std::all_of(words.begin(), words.end(), [&](const std::pair<std::uint32_t, std::uint32_t>& word) {
            return WriteRegister(target, word.second, filter.address + word.first, page);
        });
    };
    if (!write({{at.enable, 1}})) {
        return false;
    }
    bool matched = false;
    if (filter.kind == 1) {
        matched = write({{at.initiatorMask, filter.initiatorMask},
                         {at.initiatorMatch, filter.initiatorMatch},
                         {at.initiatorQualifierMask, filter.qualifierMask},
                         {at.initiatorQualifierMatch, filter.qualifierMatch}});
    } else if (extendedLayout == 0) {
        // One register pair takes the qualifier words, whatever the bank.
        matched = write({{at.responderMask, filter.responderMask},
                         {at.responderMatch, filter.responderMatch},
                         {at.qualifierMask0, filter.qualifierMask},
                         {at.qualifierMatch0, filter.qualifierMatch}});
    } else {
        // The bank picks the pair that gets the qualifier words, and the other pair is zeroed so
        // that no earlier qualifier stays in it. With bank 1 and qualifierMask 0xF0, offset 24
        // gets 0 and offset 28 gets 0xF0.
        const bool second = filter.bank != 0;
        matched = write({{at.responderMask, filter.responderMask},
                         {at.responderMatch, filter.responderMatch},
                         {at.qualifierMask0, second ? 0 : filter.qualifierMask},
                         {at.qualifierMask1, second ? filter.qualifierMask : 0},
                         {at.qualifierMatch0, second ? 0 : filter.qualifierMatch},
                         {at.qualifierMatch1, second ? filter.qualifierMatch : 0}});
    }
    if (!matched) {
        return false;
    }
    // When both directions are wanted, the two access enables are 0 and the selects are not
    // written. Otherwise the selects are set before the enables: a read-only filter gets
    // readSelect 1, writeSelect 0 and then 1 in both enables.
    if (filter.read && filter.write) {
        return write({{at.accessEnable1, 0}, {at.accessEnable2, 0}});
    }
    return write({{at.readSelect, filter.read ? 1u : 0u},
                  {at.writeSelect, filter.write ? 1u : 0u},
                  {at.accessEnable1, 1},
                  {at.accessEnable2, 1}});
}

bool PPFCounter::ClearFilter(IHostTarget* target, const PPFFilter& filter, std::uint16_t page)
{
    const FilterOffsets& at = OffsetsOf(extendedLayout, filter.kind);
    const auto clear = [&](std::initializer_list<std::uint32_t> offsets) {
        return std::all_of(offsets.begin(), offsets.end(), [&](std::uint32_t offset) {
            return WriteRegister(target, 0, filter.address + offset, page);
        });
    };
    // The filter is switched off before its match words change.
    if (!clear({at.enable})) {
        return false;
    }
    // In the standard responder table both qualifier pairs name offsets 8 and 36, so those two
    // words are zeroed twice, with the same outcome.
    const bool matchCleared =
        filter.kind == 1 ? clear({at.initiatorMask, at.initiatorMatch, at.initiatorQualifierMask,
                                  at.initiatorQualifierMatch})
                         : clear({at.responderMask, at.responderMatch, at.qualifierMask0, at.qualifierMatch0,
                                  at.qualifierMask1, at.qualifierMatch1});
    return matchCleared && clear({at.accessEnable1, at.accessEnable2, at.readSelect, at.writeSelect});
}

bool PPFCounter::Release(IHostTarget* target, std::uint16_t page)
{
    if (!WriteRegister(target, 0, enableAddress, page)) {
        return false;
    }
    // Unused filters get the enable write too. Only filters with a kind have further words to
    // clear, since the kind decides which offsets apply.
    for (const PPFFilter& filter : filters) {
        if (!WriteRegister(target, 0, filter.address, page)) {
            return false;
        }
        if (filter.kind != 0) {
            ClearFilter(target, filter, page);
        }
    }
    // The maximum word keeps its value.
    for (const std::uint64_t address : {inputAddress, configAddress, configAddress + 8, configAddress + 12}) {
        if (!WriteRegister(target, 0, address, page)) {
            return false;
        }
    }
    // Clear must come last: it resets the filters' kinds, which the loop above needs. A return
    // before this point leaves the counter taken by its owner.
    Clear();
    return true;
}

PerformanceProbe::PerformanceProbe(std::uint32_t unit, IHostTarget* target, PerformanceProbeDatabase& database)
    : unit(unit), target(target)
{
    // The database returns null for a unit it does not have, and a std::string must not be built
    // from null, so the name is then empty.
    const char* unitName = database.GetUnitName(unit);
    name = unitName != nullptr ? unitName : "";
    base = database.GetBaseAddress(unit);
    extendedLayout = database.HasExtendedLayout();
    registerShift = database.GetRegisterShift();
    const std::uint32_t counters = database.GetNumCounters(unit);
    for (std::uint32_t c = 0; c < counters; ++c) {
        // The reference is good for this pass only, as the next emplace_back may move the counters
        // in memory.
        PPFCounter& counter = Counters.emplace_back(c);
        counter.Clear();
        counter.extendedLayout = extendedLayout ? 1 : 0;
        const std::uint32_t filters = database.GetNumFilters(unit, c);
        for (std::uint32_t f = 0; f < filters; ++f) {
            // Filters are added in database order, so GetFilter(f) and the database's filter f are
            // the same one.
            counter.filters.emplace_back().address = database.GetFilterAddress(unit, c, f);
        }
        counter.enableAddress = database.GetCounterEnableAddress(unit, c);
        counter.inputAddress = database.GetCounterInputAddress(unit, c);
        counter.configAddress = database.GetCounterConfigAddress(unit, c);
    }
    const std::uint32_t probes = database.GetNumConnectedProbes(unit);
    // The order is kept as well, because FindConnectedProbe hands out positions in this list.
    for (std::uint32_t i = 0; i < probes; ++i) {
        ConnectedProbe& probe = ConnectedProbes.emplace_back();
        database.GetConnectedProbe(unit, i, &probe.id, &probe.type);
    }
    unitValue[0] = database.GetUnitParameter(unit, 0);
    unitValue[1] = database.GetUnitParameter(unit, 1);
    dumpSkip2 = database.NoMasterDumpId(unit);
    dumpSkip1 = database.NoSlaveDumpId(unit);
    dumpValue2 = database.GetMasterDumpId(unit);
    dumpValue1 = database.GetSlaveDumpId(unit);
}

// Takes the first fit, not the closest: with free counters of 4 and 1 filters, a request for one
// filter takes the counter with 4. The pointer leads into Counters and stays valid until that
// vector is resized.
PPFCounter* PerformanceProbe::AllocateCounter(std::uint32_t owner, std::uint32_t filters)
{
    for (PPFCounter& counter : Counters) {
        if (!counter.taken && counter.filters.size() >= filters) {
            counter.taken = true;
            counter.owner = owner;
            return &counter;
        }
    }
    return nullptr;
}

bool PerformanceProbe::Fits(const ConnectedProbe& pair, std::uint32_t counters, std::uint32_t filters,
                            std::uint32_t request, std::uint32_t response)
{
    // The two event selections belong to the whole unit, so its statistics must agree on them.
    // With requestEvent 3, a request of 5 is refused, while 3 or 0 passes; a unit value of 0
    // accepts anything.
    if ((requestEvent != 0 && request != 0 && requestEvent != request) ||
        (responseEvent != 0 && response != 0 && responseEvent != response)) {
        return false;
    }
    if (FindConnectedProbe(pair) < 0) {
        return false;
    }
    // This only counts the free counters. Nothing is reserved until AllocateCounter is called.
    const auto free = std::count_if(Counters.begin(), Counters.end(), [filters](const PPFCounter& counter) {
        return !counter.taken && counter.filters.size() >= filters;
    });
    return static_cast<std::uint64_t>(free) >= counters;
}

bool PerformanceProbe::CanServe(const ConnectedProbe& pair)
{
    return FindConnectedProbe(pair) >= 0 &&
           std::any_of(Counters.begin(), Counters.end(),
                       [](const PPFCounter& counter) { return !counter.taken && counter.filters.size() >= 2; });
}

std::int32_t PerformanceProbe::FindConnectedProbe(const ConnectedProbe& pair)
{
    const auto found = std::find(ConnectedProbes.begin(), ConnectedProbes.end(), pair);
    return found != ConnectedProbes.end() ? static_cast<std::int32_t>(found - ConnectedProbes.begin()) : -1;
}

std::uint32_t PerformanceProbe::GetUnitParameter(std::uint32_t index)
{
    return index < 2 ? unitValue[index] : 65535;
}

std::uint32_t PerformanceProbe::GetCounterSlotCount()
{
    return extendedLayout ? 8 : static_cast<std::uint32_t>(Counters.size());
}

IHostTarget* PerformanceProbe::Access() const
{
    // Resolved anew at each call, so a probe built without a target uses whatever the setup state
    // holds at that moment.
    return target != nullptr ? target : TargetOperations::ServerSetupState().systemProfilingTarget;
}

bool PerformanceProbe::WriteRegister(std::uint32_t value, std::uint64_t address, std::uint16_t page)
{
    return LoggedWrite(Access(), value, address, page, registerLog, kProbeTexts);
}

bool PerformanceProbe::Enable(std::uint32_t owner, std::uint32_t page, RegisterLog* log)
{
    IHostTarget* access = Access();
    if (access == nullptr) {
        return false;
    }
    registerLog = log;
    // The result is held until the log pointers below are cleared, so a failed sequence clears
    // them too.
    const bool enabled = EnableSequence(access, owner, static_cast<std::uint16_t>(page));
    // The caller closes the log when its call ends: nothing keeps it.
    registerLog = nullptr;
    for (PPFCounter& counter : Counters) {
        counter.registerLog = nullptr;
    }
    return enabled;
}

bool PerformanceProbe::EnableSequence(IHostTarget* access, std::uint32_t owner, std::uint16_t page)
{
    // Without this test, an owner with no counter would still stop the collector and rewrite the
    // unit's global words.
    const bool owns = std::any_of(Counters.begin(), Counters.end(), [owner](const PPFCounter& counter) {
        return counter.taken && counter.owner == owner;
    });
    if (!owns) {
        return true;
    }
    const std::uint64_t s = registerShift;
    // Start of the global words that lie behind the per-counter slots, 4 bytes a slot. With shift
    // 0 and four counters in the standard layout, g is base + 16 and sampleWindow goes to base +
    // 48; with the extended layout's 8 slots, g is base + 32 and it goes to base + 64.
    const std::uint64_t g = base + s + 4 * static_cast<std::uint64_t>(GetCounterSlotCount());
    const auto write = [this, page](std::uint64_t address, std::uint32_t value) {
        return WriteRegister(value, address, page);
    };
    // The word at base + 8 runs the collector: 0 here, 1 in the last write. A failure in between
    // returns with the collector stopped. The word at base + 12 is 1 only when neither option is
    // set.
    if (!write(base + 8, 0) || !write(base + 12, optionA || optionB ? 0 : 1) ||
        !write(base + s + 16, optionA ? 1 : 0) || !write(base + s + 20, requestEvent) ||
        !write(base + s + 24, responseEvent)) {
        return false;
    }
    for (PPFCounter& counter : Counters) {
        if (!counter.Program(access, page, owner, registerLog)) {
            return false;
        }
    }
    if (!write(g + 32, sampleWindow) || !write(g + 48, 0)) {
        return false;
    }
    // The word at g + 48, just zeroed, now takes the mode bits: extMode0 is bit 0 and extMode1 is
    // bit 1, so both together give 3.
    if (extendedLayout && (!write(g + 48, (extMode0 ? 1u : 0u) | (extMode1 ? 2u : 0u)) || !write(g + 64, extValueA) ||
                           !write(g + 68, extValueB) || !write(g + 72, extSelect))) {
        return false;
    }
    // A unit without a dump id has the matching register left as it is.
    if ((!dumpSkip1 && !write(g + 36, dumpValue1)) || (!dumpSkip2 && !write(g + 40, dumpValue2))) {
        return false;
    }
    // With shift 0, base + 16 is the word that already took optionA above, so startOption has a
    // register of its own only when the shift is not 0.
    if (s != 0 && !write(base + 16, startOption ? 1 : 0)) {
        return false;
    }
    return write(base + 8, 1);
}

bool PerformanceProbe::Disable(std::uint32_t owner, std::uint32_t page)
{
    IHostTarget* access = Access();
    if (access == nullptr) {
        return false;
    }
    bool owned = false;
    for (PPFCounter& counter : Counters) {
        // A free counter's owner mark is no owner's.
        if (counter.taken && counter.owner == owner) {
            owned = true;
            counter.Release(access, static_cast<std::uint16_t>(page));
        }
    }
    if (!owned) {
        return false;
    }
    // The unit is still in use by another counter, so its global registers and settings must stay.
    if (std::any_of(Counters.begin(), Counters.end(), [](const PPFCounter& counter) { return counter.taken; })) {
        return true;
    }
    const auto shortPage = static_cast<std::uint16_t>(page);
    if (!WriteRegister(0, base + 12, shortPage) || !WriteRegister(0, base + 8, shortPage)) {
        return false;
    }
    // Reached only when both stop writes succeeded; otherwise the settings stay as they were.
    ResetSettings();
    return true;
}

void PerformanceProbe::ResetSettings()
{
    requestEvent = 0;
    responseEvent = 0;
    sampleWindow = 65535;
    optionA = false;
    optionB = false;
    extMode0 = false;
    extMode1 = false;
    extValueB = 0;
    extValueA = 65535;
    registerLog = nullptr;
}

std::uint32_t PerformanceProbe::ForgetOwner(std::uint32_t owner)
{
    std::uint32_t forgotten = 0;
    for (PPFCounter& counter : Counters) {
        if (counter.taken && counter.owner == owner) {
            counter.Clear();
            ++forgotten;
        }
    }
    const bool anyTaken =
        std::any_of(Counters.begin(), Counters.end(), [](const PPFCounter& counter) { return counter.taken; });
    // Events left behind would make Fits refuse other selections on an idle unit. They are kept
    // while any counter is taken, and also when this owner had none.
    if (forgotten > 0 && !anyTaken) {
        requestEvent = 0;
        responseEvent = 0;
    }
    return forgotten;
}
