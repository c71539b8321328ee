#include "dsp_event_blocks.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// Bus numbers and comparisons of a bus comparison record.
constexpr std::int32_t kBusDa0 = 0;
constexpr std::int32_t kBusDa1 = 1;
constexpr std::int32_t kBusProgramAddress = 2;
constexpr std::int32_t kLessOrEqual = 1;
constexpr std::int32_t kEqual = 2;
constexpr std::int32_t kGreaterOrEqual = 3;
constexpr std::int32_t kProgramRangeMark = 2;
constexpr std::int32_t kSize32Bits = 2;
constexpr std::int32_t kAccess32Bits = 4;
// access_kind: reads, anything else.
constexpr std::int32_t kAccessRead = 0;
constexpr std::int32_t kAccessOther = 1;

// A packed event code: signal number (bits 7..0), signal class or trace
// kind (23..20), trace kind (27..24), signal type (31..28).
constexpr std::uint32_t Field(std::uint32_t code, unsigned shift, std::uint32_t mask)
{
    return (code >> shift) & mask;
}

// The generator's control code of each signal type.
void DecodeSignalType(Q5EvxSignalEvent& record, std::uint32_t type)
{
    switch (type) {
    case 0: record.mode = 2; break;  // as the generator is set up
    case 3: record.mode = 0; break;  // level low
    case 4: record.mode = 1; break;  // edge to high
    case 5: record.mode = 3; break;  // level high
    case 6: record.mode = 4; break;  // both edges
    default: break;
    }
}

std::int32_t DataQualifier(const DataQualifierCodes_t& codes, bool withData, bool readAccess)
{
    if (!withData) {
        return codes.withoutData;
    }
    return readAccess ? codes.withDataRead : codes.withDataOther;
}

}  // namespace

void DspEventCore<Q5EvxCalls>::DecodeSignalKind(Q5EvxSignalEvent& record, std::uint32_t classBits,
                                               std::uint32_t kindBits)
{
    switch (classBits) {
    case 0:
    case 3: record.signal_class = 3; break;
    case 1: record.signal_class = 1; break;
    case 2: record.signal_class = 2; break;
    case 4: record.trace_kind = 1; break;
    case 5: record.trace_kind = 2; break;
    default: break;
    }
    switch (kindBits) {
    case 0: record.trace_kind = 4; break;
    case 1: record.trace_kind = 5; break;
    default: break;
    }
}

std::int32_t DspEventCore<Q5EvxCalls>::EncodingMode(std::int32_t traceKind)
{
    switch (traceKind) {
    case 1:
    case 2:
    case 4: return 1;
    case 5: return 2;
    default: return 0;
    }
}

void DspEventCore<Q9EvxCalls>::SetPrivilegeModes(BusRecord& record, const Settings& settings)
{
    record.privilege_modes = PrivilegeModes(settings);
}

void DspEventCore<Q9EvxCalls>::DecodeSignalKind(Q5EvxSignalEvent& record, std::uint32_t classBits,
                                               std::uint32_t kindBits)
{
    switch (classBits) {
    case 1:
    case 2:
    case 3: record.signal_class = static_cast<std::int32_t>(classBits); break;
    case 4: record.trace_kind = 1; break;
    case 5: record.trace_kind = 2; break;
    default: break;
    }
    // Class 2 signals have trace kinds of their own.
    switch (kindBits) {
    case 0: record.trace_kind = record.signal_class == 2 ? 4 : 6; break;
    case 2: record.trace_kind = record.signal_class == 2 ? 5 : 7; break;
    default: break;
    }
}

std::int32_t DspEventCore<Q9EvxCalls>::EncodingMode(std::int32_t traceKind)
{
    switch (traceKind) {
    case 1:
    case 2:
    case 4:
    case 6: return 1;
    case 5:
    case 7: return 2;
    default: return 0;
    }
}

std::int32_t PrivilegeModes(const Q9JobSettings_t& settings)
{
    if (!settings.processorModes) {
        return 63;
    }
    const bool modes[] = {settings.guestUser,  settings.guestSupervisor,  settings.rootUser,
                          settings.rootSupervisor, settings.secureUser, settings.secureSupervisor};
    std::int32_t mask = 0;
    for (std::size_t bit = 0; bit < std::size(modes); ++bit) {
        if (modes[bit]) {
            mask |= 1 << bit;
        }
    }
    return mask;
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::Failed(std::int32_t code, const char* text, JobErrorCallback* callback)
{
    jobs_.ProcessError(code, text, callback);
    return -1;
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::Checked(std::int32_t result, const char* text, JobErrorCallback* callback)
{
    return result == 0 ? 0 : Failed(result, text, callback);
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefineBus(std::int32_t& id, const BusRecord& record)
{
    return calls_.define_buscmp_event(handle_, &id, &record);
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefineExpr(std::int32_t& id, std::uint32_t operation, std::int32_t left,
                                                std::int32_t right)
{
    return calls_.define_expr(handle_, &id, operation, left, right);
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefineJobAction(const Settings& settings, std::int32_t& id,
                                                     JobErrorCallback* callback)
{
    std::int32_t action = 0;
    if (settings.haltCpu) {
        action = kEvxHalt;
    } else if (settings.generateInterrupt) {
        action = kEvxInterrupt;
    } else if (settings.triggerOut0) {
        action = kEvxTriggerOut0;
    } else if (settings.triggerOut1) {
        action = kEvxTriggerOut1;
    } else {
        return 2;
    }
    const std::int32_t result = calls_.define_action(handle_, &id, action, id);
    return Checked(result, "Define action failed", callback);
}

template <typename Calls>
void DspEventBlocks_t<Calls>::InitPcBusEvent(BusRecord& record, const Settings& settings)
{
    record = BusRecord{};
    record.bus = kBusProgramAddress;
    record.comparison = kEqual;
    record.size = kSize32Bits;
    record.access_widths = kAccess32Bits;
    record.data_qualifier = Core::kNoDataQualifier;
    Core::SetPrivilegeModes(record, settings);
}

template <typename Calls>
void DspEventBlocks_t<Calls>::InitDataBusEvent(BusRecord& record, const Settings& settings)
{
    record = BusRecord{};
    record.bus = kBusDa0;
    record.comparison = kEqual;
    record.size = settings.dataSize;
    record.access_widths = static_cast<std::int32_t>(settings.accessWidths);
    record.access_kind = settings.readAccess ? kAccessRead : kAccessOther;
    record.data_qualifier = Core::kNoDataQualifier;
    record.data_value = settings.dataValue;
    record.data_mask = settings.dataMask;
    Core::SetPrivilegeModes(record, settings);
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefinePcBusEvent(std::int32_t& id, const Settings& settings,
                                                      JobErrorCallback* callback)
{
    return settings.startLocation == settings.endLocation ? DefinePcPointEvent(id, settings, callback)
                                                          : DefinePcRangeEvent(id, settings, callback);
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefinePcPointEvent(std::int32_t& id, const Settings& settings,
                                                        JobErrorCallback* callback)
{
    BusRecord record;
    InitPcBusEvent(record, settings);
    record.address = settings.startLocation;
    const std::int32_t result = DefineBus(id, record);
    return Checked(result, "Define PC bus failed", callback);
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefinePcRangeEvent(std::int32_t& id, const Settings& settings,
                                                        JobErrorCallback* callback)
{
    BusRecord record;
    InitPcBusEvent(record, settings);
    record.range_mark = kProgramRangeMark;
    record.address = settings.startLocation;
    record.comparison = kGreaterOrEqual;
    std::int32_t result = DefineBus(id, record);
    if (result != 0) {
        return Failed(result, "Define GTEQ bus failed", callback);
    }
    record.address = settings.endLocation;
    record.comparison = kLessOrEqual;
    std::int32_t upper = -1;
    result = DefineBus(upper, record);
    if (result != 0) {
        return Failed(result, "Define LTEQ bus failed", callback);
    }
    result = DefineExpr(id, kEvxAnd, id, upper);
    if (result != 0 || upper == -1) {
        return Failed(result, "Define AND expression failed for range", callback);
    }
    return 0;
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefineDataBusEvent(std::int32_t& id, const Settings& settings,
                                                        JobErrorCallback* callback)
{
    return settings.startLocation == settings.endLocation ? DefineDataPointEvent(id, settings, callback)
                                                          : DefineDataRangeEvent(id, settings, callback);
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefineDataPointEvent(std::int32_t& id, const Settings& settings,
                                                          JobErrorCallback* callback)
{
    BusRecord record;
    InitDataBusEvent(record, settings);
    record.address = settings.startLocation;
    record.bus = kBusDa0;
    record.data_qualifier = DataQualifier(Core::kDataQualifiers[kBusDa0], settings.withData, settings.readAccess);
    std::int32_t result = DefineBus(id, record);
    if (result != 0) {
        return Failed(result, "Define DA0 bus failed", callback);
    }
    record.bus = kBusDa1;
    record.data_qualifier = DataQualifier(Core::kDataQualifiers[kBusDa1], settings.withData, settings.readAccess);
    std::int32_t second = -1;
    result = DefineBus(second, record);
    if (result != 0) {
        return Failed(result, "Define DA1 bus failed", callback);
    }
    result = DefineExpr(id, kEvxOr, id, second);
    return Checked(result, "Define OR expression failed for point", callback);
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefineDataRangeEvent(std::int32_t& id, const Settings& settings,
                                                          JobErrorCallback* callback)
{
    // One comparator: a bound of the range on one bus.
    const auto defineBound = [&](std::int32_t bus, bool lower, std::int32_t& boundId) {
        BusRecord record;
        InitDataBusEvent(record, settings);
        record.bus = bus;
        record.address = lower ? settings.startLocation : settings.endLocation;
        record.comparison = lower ? kGreaterOrEqual : kLessOrEqual;
        record.data_qualifier = DataQualifier(Core::kDataQualifiers[bus], settings.withData, settings.readAccess);
        const char* text = bus == kBusDa1 ? "Define DA1 bus failed"
                           : lower        ? "Define GTEQ bus failed"
                                          : "Define LTEQ bus failed";
        return Checked(DefineBus(boundId, record), text, callback);
    };
    const auto joinBounds = [&](std::int32_t& joined, std::int32_t lower, std::int32_t upper, const char* text) {
        return Checked(DefineExpr(joined, kEvxAnd, lower, upper), text, callback);
    };
    constexpr const char* kJoinDa0 = "Define AND expression failed for DA0 range";
    constexpr const char* kJoinDa1 = "Define AND expression failed for DA1 range";

    std::int32_t lower0 = -1, upper0 = -1, lower1 = -1, upper1 = -1, range0 = -1, range1 = -1;
    if constexpr (Core::kRangeBusByBus) {
        if (defineBound(kBusDa0, true, lower0) != 0 || defineBound(kBusDa0, false, upper0) != 0 ||
            joinBounds(range0, lower0, upper0, kJoinDa0) != 0 || defineBound(kBusDa1, true, lower1) != 0 ||
            defineBound(kBusDa1, false, upper1) != 0 || joinBounds(range1, lower1, upper1, kJoinDa1) != 0) {
            return -1;
        }
    } else {
        if (defineBound(kBusDa0, true, lower0) != 0 || defineBound(kBusDa1, true, lower1) != 0 ||
            defineBound(kBusDa0, false, upper0) != 0 || defineBound(kBusDa1, false, upper1) != 0 ||
            joinBounds(range0, lower0, upper0, kJoinDa0) != 0 || joinBounds(range1, lower1, upper1, kJoinDa1) != 0) {
            return -1;
        }
    }
    const std::int32_t result = DefineExpr(id, kEvxOr, range0, range1);
    return Checked(result, "Define OR expression failed for range", callback);
}

template <typename Calls>
void DspEventBlocks_t<Calls>::InitCounterEvent(Q5EvxCounterEvent& record, const Settings& settings)
{
    record = Q5EvxCounterEvent{};
    record.reload_value = settings.counterValue;
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefineCounterEvent(std::int32_t& id, const Settings& settings,
                                                        CounterActions_t& actions, std::int32_t job,
                                                        std::int32_t counterMode, std::int32_t extendedMode,
                                                        JobErrorCallback* callback)
{
    Q5EvxCounterEvent record;
    InitCounterEvent(record, settings);
    record.extended_mode = extendedMode;
    record.counter_mode = counterMode;
    constexpr std::uint32_t kNoCounter = 0xFFFFFFFFu;
    std::uint32_t index = kNoCounter;
    const std::int32_t result = calls_.define_counter_event(handle_, &id, &record, &index);
    if (result != 0 || index == kNoCounter) {
        return Failed(result, "Define counter failed", callback);
    }
    actions = Core::kCounterActions[index == 0 ? 0 : 1];
    if (index < owners_.size()) {
        owners_[index].job = job;
    }
    return 0;
}

template <typename Calls>
void DspEventBlocks_t<Calls>::InitSignalEvent(Q5EvxSignalEvent& record, std::uint32_t code, std::int32_t category)
{
    DecodeSignalType(record, Field(code, 28, 0xF));
    Core::DecodeSignalKind(record, Field(code, 20, 0xF), Field(code, 24, 0xF));
    record.signal = static_cast<std::int32_t>(Field(code, 0, 0xFF) % 100);
    record.category = category;
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefineSignalEvents(std::int32_t& id, const Settings& settings,
                                                        JobErrorCallback* callback)
{
    Q5EvxSignalEvent record;
    ClearSignalEvent(record);
    record.or_flag = settings.eventList.size() >= 2 ? 1 : 0;
    bool first = true;
    for (const std::uint32_t code : settings.eventList) {
        InitSignalEvent(record, code, 0);
        // Each later signal joins the event defined so far.
        const std::int32_t previous = first ? 0 : id;
        const std::int32_t result = calls_.define_signal_event(handle_, &id, previous, &record);
        if (result != 0) {
            return Failed(result, "Define event failed", callback);
        }
        first = false;
    }
    return 0;
}

template <typename Calls>
std::int32_t DspEventBlocks_t<Calls>::DefineCategoryEvents(std::vector<std::int32_t>& ids, Settings& settings,
                                                          JobErrorCallback* callback)
{
    if (!settings.eventTrace) {
        return 0;
    }
    Q5EvxSignalEvent record;
    ClearSignalEvent(record);
    for (const auto& [index, selection] : settings.categoryMap) {
        ClearSignalEvent(record);
        record.or_flag = 1;
        std::int32_t id = 0;
        for (const std::uint32_t code : selection.codes) {
            // The category pins the event to the generator of that trace
            // category.
            InitSignalEvent(record, code, index + 1);
            const std::int32_t result = calls_.define_signal_event(handle_, &id, id, &record);
            if (result != 0) {
                return Failed(result, "Define event failed", callback);
            }
        }
        ids.push_back(id);
    }
    settings.encodingModeCode = Core::EncodingMode(record.trace_kind);
    if (record.signal_class == 1 || record.signal_class == 2) {
        settings.traceModeCode = record.signal_class;
    } else {
        settings.traceModeCode = record.trace_kind == 1 ? 4 : 0;
    }
    return 0;
}

template <>
void Q9EventBlocks_t::InitAppCtxtEvent(Q9EvxAppCtxtEvent& record, const Settings& settings)
{
    record = Q9EvxAppCtxtEvent{};
    if (settings.vmidEnabled) {
        record.context_value8 = static_cast<std::uint8_t>(settings.vmidValue);
        record.context_mask8 = static_cast<std::uint8_t>(settings.vmidMask);
    }
    if (settings.debugContext) {
        record.context_value32 = static_cast<std::uint32_t>(settings.contextValue);
        record.context_mask32 = static_cast<std::uint32_t>(settings.contextMask);
    }
}

template <>
std::int32_t Q9EventBlocks_t::DefineAppCtxtEvent(std::int32_t& id, const Settings& settings,
                                                 JobErrorCallback* callback)
{
    Q9EvxAppCtxtEvent record;
    InitAppCtxtEvent(record, settings);
    const std::int32_t result = calls_.define_appctxt_event(handle_, &id, &record);
    return Checked(result, "Define APPCTXT bus event failed", callback);
}

template class DspEventBlocks_t<Q5EvxCalls>;
template class DspEventBlocks_t<Q9EvxCalls>;

}  // namespace SocCommon
}  // namespace EvxTrace
