/*
 * Turns a job's property tree into the flat settings records of two DSP kinds, and keeps the event
 * category names of the stored jobs. The shared templates hold the logic for both records, and the
 * exported overloads pick the record type. Many readers write a field just when its property is
 * present, so the record's earlier content counts: it has to be cleared or preset before the
 * readers run. The trigger tests look at the tree alone, while the halt-only test looks at a
 * record that the action reader has filled. The category store merges the names of its jobs into
 * one table, which it rebuilds on each change.
 */
#include "dsp_job_settings.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <type_traits>

#include "property_tree_helpers.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// True for the Q9 record, false for the Q5 one. Plain conditions on it suit fields both records
// have; a field that belongs to Q9 alone needs if constexpr, so that the Q5 instantiation never
// names it.
template <typename Settings>
constexpr bool kVectorDsp = std::is_same_v<Settings, Q9JobSettings_t>;

// A null text compares as unequal, so the result of a string getter can be passed straight in. The
// null test has to come first, because strcmp must not be given a null pointer.
bool Equals(const char* text, const char* expected)
{
    return text != nullptr && std::strcmp(text, expected) == 0;
}

// Lets the readers tell an absent property from one that is present but false or zero.
bool Has(JobBase_t& jobs, IProperty* tree, const char* name)
{
    return jobs.PropertyFind(tree, name) != nullptr;
}

// Overwrites both counts on every call, with no test for presence, unlike the location fields.
template <typename Settings>
void CountSettings(JobBase_t& jobs, IProperty* tree, Settings& settings)
{
    settings.skipCount = static_cast<std::int32_t>(jobs.PropertyGetInteger(tree, "Skip Count"));
    settings.cycleCount = static_cast<std::int32_t>(jobs.PropertyGetInteger(tree, "Cycle Count"));
}

template <typename Settings>
void ActionSettings(JobBase_t& jobs, IProperty* tree, Settings& settings)
{
    // A tree without an action choice means a plain halt. The interrupt and trigger flags are left
    // as they were, so HaltOnly holds afterwards provided they were clear before.
    if (!Has(jobs, tree, "Action Type")) {
        settings.haltCpu = true;
        return;
    }
    settings.haltCpu = jobs.PropertyGetBoolean(tree, "Halt CPU");
    settings.generateInterrupt = jobs.PropertyGetBoolean(tree, "Generate Interrupt");
    if (jobs.PropertyGetBoolean(tree, "Generate Output Trigger")) {
        // The second output is chosen by its exact name; any other text, or none, falls back to
        // output 0. At most one of the two flags is set per call, and neither is cleared here.
        if (Equals(jobs.PropertyGetString(tree, "Output Trigger"), "EVX_TRIGOUT_1")) {
            settings.triggerOut1 = true;
        } else {
            settings.triggerOut0 = true;
        }
    }
}

// Accepts a single address or a range, then the access direction. The address type is taken from
// the record's own field, so each kind gets the cast that fits it.
template <typename Settings>
void LocationSettings(JobBase_t& jobs, IProperty* tree, Settings& settings)
{
    using Address = decltype(settings.startLocation);
    if (Has(jobs, tree, "Location")) {
        settings.startLocation = static_cast<Address>(jobs.PropertyGetLocation(tree, "Location", nullptr));
        // A single location becomes a range whose start and end are equal.
        settings.endLocation = settings.startLocation;
    } else if (Has(jobs, tree, "Start Location") && Has(jobs, tree, "End Location")) {
        settings.startLocation = static_cast<Address>(jobs.PropertyGetLocation(tree, "Start Location", nullptr));
        settings.endLocation = static_cast<Address>(jobs.PropertyGetLocation(tree, "End Location", nullptr));
    }
    // Flags are only ever set here, never cleared. "Any" is understood for the vector DSP alone;
    // on the other kind it leaves both flags unchanged, as does an unknown text.
    const char* memory = jobs.PropertyGetString(tree, "Memory");
    if (Equals(memory, "Read")) {
        settings.readAccess = true;
    } else if (Equals(memory, "Write")) {
        settings.writeAccess = true;
    } else if (kVectorDsp<Settings> && Equals(memory, "Any")) {
        settings.readAccess = true;
        settings.writeAccess = true;
    }
}

// Any "With Data" text other than "Yes", including none, switches the data comparison off, but
// value, mask and size are filled in regardless.
template <typename Settings>
void DataSettings(JobBase_t& jobs, IProperty* tree, Settings& settings)
{
    settings.withData = Equals(jobs.PropertyGetString(tree, "With Data"), "Yes");
    settings.dataValue = jobs.PropertyGetInteger(tree, "Data Value");
    settings.dataMask = jobs.PropertyGetInteger(tree, "Data Mask");
    // The DSP core takes size codes, the vector DSP the size in bits.
    static const struct {
        const char* text;
        std::int32_t code;
        std::int32_t bits;
    } kSizes[] = {{"8 Bit", 0, 8}, {"16 Bit", 1, 16}, {"32 Bit", 2, 32}, {"64 Bit", 3, 64}};
    const char* size = jobs.PropertyGetString(tree, "Data Size");
    // The default is the 64 bit size in the kind's own unit, kept when the text is missing or
    // unknown. "16 Bit", for example, gives 1 for the DSP core and 16 for the vector DSP.
    settings.dataSize = kVectorDsp<Settings> ? 64 : 3;
    for (const auto& known : kSizes) {
        if (Equals(size, known.text)) {
            settings.dataSize = kVectorDsp<Settings> ? known.bits : known.code;
        }
    }
}

// The width booleans in bit order.
constexpr const char* kWidths[] = {"8 Bit", "16 Bit", "32 Bit", "64 Bit", "128 Bit", "256 Bit", "512 Bit"};

// Builds a mask in which bit n stands for kWidths[n]. With "8 Bit" and "32 Bit" ticked the result
// is 1 | 4 = 5. The order of kWidths therefore must not change.
template <typename Settings>
void AccessWidth(JobBase_t& jobs, IProperty* tree, Settings& settings)
{
    constexpr unsigned kWidthCount = kVectorDsp<Settings> ? 7 : 4;
    IProperty* group = jobs.PropertyFind(tree, "Access Width");
    if (group == nullptr) {
        // No group means no restriction, so every width of the kind is set: (1 << 4) - 1 = 15 for
        // the DSP core, (1 << 7) - 1 = 127 for the vector DSP. A group with nothing ticked gives 0
        // instead.
        settings.accessWidths = (1u << kWidthCount) - 1;
        return;
    }
    settings.accessWidths = 0;
    for (unsigned bit = 0; bit < kWidthCount; ++bit) {
        IProperty* width = jobs.FindTypedProperty(group, kWidths[bit], JobBase_t::kBooleanProperty);
        if (width != nullptr && GetBooleanProperty(width, kWidths[bit])) {
            settings.accessWidths |= 1u << bit;
        }
    }
}

// A found boolean overrides the flag; an absent one leaves it.
void Override(JobBase_t& jobs, IProperty* tree, const char* name, bool& flag)
{
    if (Has(jobs, tree, name)) {
        flag = jobs.PropertyGetBoolean(tree, name);
    }
}

// Works in layers, where later steps win: the event preset, then the single booleans, then "Data"
// and "All Data".
template <typename Settings>
void TraceSettings(JobBase_t& jobs, IProperty* tree, Settings& settings)
{
    // An event trace starts from program address and time stamp alone. The booleans below can
    // still switch other parts back on.
    if (Equals(jobs.PropertyGetString(tree, "Trace Type"), "Event")) {
        settings.traceProgramAddress = true;
        settings.traceStamp = true;
        settings.traceReadAddress = false;
        settings.traceReadData = false;
        settings.traceWriteAddress = false;
        settings.traceWriteData = false;
        settings.traceAllData = false;
        if constexpr (kVectorDsp<Settings>) {
            settings.traceStreamingBuffer = false;
        }
    }
    // Without either group the flags stay as preset, even if the tree holds booleans of the same
    // names.
    if (!Has(jobs, tree, "What to Trace") && !Has(jobs, tree, "What to End")) {
        return;
    }
    Override(jobs, tree, "Program Address", settings.traceProgramAddress);
    Override(jobs, tree, "Time Stamp", settings.traceStamp);
    if constexpr (kVectorDsp<Settings>) {
        Override(jobs, tree, "Streaming Buffer Parameter", settings.traceStreamingBuffer);
    }
    Override(jobs, tree, "Write Address", settings.traceWriteAddress);
    Override(jobs, tree, "Write Data", settings.traceWriteData);
    Override(jobs, tree, "Read Address", settings.traceReadAddress);
    Override(jobs, tree, "Read Data", settings.traceReadData);
    Override(jobs, tree, "PC with Data", settings.tracePcWithData);
    // Read after the four single booleans because it replaces them all: "Read Data" true with
    // "Data" false ends with read data off.
    if (Has(jobs, tree, "Data")) {
        const bool data = jobs.PropertyGetBoolean(tree, "Data");
        settings.traceReadAddress = data;
        settings.traceReadData = data;
        settings.traceWriteAddress = data;
        settings.traceWriteData = data;
    }
    Override(jobs, tree, "All Data", settings.traceAllData);
}

template <typename Settings>
void EventCategories(JobBase_t& jobs, IProperty* tree, Settings& settings)
{
    // Emptied first so that codes from an earlier read do not remain. The text the call also
    // returns is not kept.
    settings.eventList.clear();
    std::string categoryText;
    jobs.PropertyGetEventCodes(tree, "Event Category", settings.eventList, categoryText);
}

// Does nothing unless the trace type is "Event", so eventTrace and the category map keep their
// earlier values for other types.
template <typename Settings>
void EventTraceSettings(JobBase_t& jobs, IProperty* tree, Settings& settings)
{
    if (!Equals(jobs.PropertyGetString(tree, "Trace Type"), "Event")) {
        return;
    }
    settings.eventTrace = true;
    const std::string encoding = jobs.PropertyGetString(tree, "Encoding Mode");
    const std::string category = jobs.PropertyGetString(tree, "Global Category");
    static constexpr const char* kEventBits[] = {"Event 1", "Event 2", "Event 3", "Event 4"};
    for (std::int32_t index = 0; index < 4; ++index) {
        // Indexing the map creates the entry for each of the four bits, whether or not any event
        // is selected for it.
        jobs.CollectEventsForBit(tree, category.c_str(), encoding.c_str(), kEventBits[index],
                                 static_cast<std::uint32_t>(index), settings.categoryMap[index]);
    }
    // Drops the bits that ended up without codes, so the map's size counts the bits in use. If
    // just "Event 1" and "Event 3" have codes, keys 0 and 2 remain. The loop continues from the
    // iterator erase returns, as the erased one is no longer valid.
    for (auto entry = settings.categoryMap.begin(); entry != settings.categoryMap.end();) {
        entry = entry->second.codes.empty() ? settings.categoryMap.erase(entry) : std::next(entry);
    }
}

template <typename Settings>
bool HaltOnly(const Settings& settings)
{
    return settings.haltCpu && !settings.generateInterrupt && !settings.triggerOut0 && !settings.triggerOut1;
}

// Whether the tree's "Trigger Type" is the text; without "Trigger Type",
// whether "Actions" is one of the alternatives.
bool TriggerIs(JobBase_t& jobs, IProperty* tree, const char* triggerType, std::initializer_list<const char*> actions)
{
    // "Trigger Type" decides alone when present: "Actions" is not consulted even if the type does
    // not match.
    if (Has(jobs, tree, "Trigger Type")) {
        return Equals(jobs.PropertyGetString(tree, "Trigger Type"), triggerType);
    }
    if (!Has(jobs, tree, "Actions")) {
        return false;
    }
    const char* action = jobs.PropertyGetString(tree, "Actions");
    for (const char* alternative : actions) {
        if (Equals(action, alternative)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Assigning a fresh record puts every field back to its default, which matters when a record is
// reused, since absent properties do not reset their fields.
void ClearJobSettings(Q5JobSettings_t& settings) { settings = Q5JobSettings_t{}; }
void ClearJobSettings(Q9JobSettings_t& settings) { settings = Q9JobSettings_t{}; }

// The overloads from here on are the entry points to the file-local templates; the record type
// passed selects the instantiation.
void ReadCountSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings)
{
    CountSettings(jobs, tree, settings);
}
void ReadCountSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings)
{
    CountSettings(jobs, tree, settings);
}

void ReadActionSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings)
{
    ActionSettings(jobs, tree, settings);
}
void ReadActionSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings)
{
    ActionSettings(jobs, tree, settings);
}

void ReadLocationSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings)
{
    LocationSettings(jobs, tree, settings);
}
void ReadLocationSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings)
{
    LocationSettings(jobs, tree, settings);
}

// Reads both addresses without testing for presence, so both fields are overwritten on each call.
void ReadChainedLocations(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings)
{
    settings.firstLocation = static_cast<std::uint32_t>(jobs.PropertyGetLocation(tree, "First Location", nullptr));
    settings.secondLocation = static_cast<std::uint32_t>(jobs.PropertyGetLocation(tree, "Second Location", nullptr));
}

void ReadDataSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings)
{
    DataSettings(jobs, tree, settings);
}
void ReadDataSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings)
{
    DataSettings(jobs, tree, settings);
}

void ReadAccessWidth(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings)
{
    AccessWidth(jobs, tree, settings);
}
void ReadAccessWidth(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings)
{
    AccessWidth(jobs, tree, settings);
}

void ReadTraceSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings)
{
    TraceSettings(jobs, tree, settings);
}
void ReadTraceSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings)
{
    TraceSettings(jobs, tree, settings);
}

void ReadEventCategories(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings)
{
    EventCategories(jobs, tree, settings);
}
void ReadEventCategories(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings)
{
    EventCategories(jobs, tree, settings);
}

void ReadEventTraceSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings)
{
    EventTraceSettings(jobs, tree, settings);
}
void ReadEventTraceSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings)
{
    EventTraceSettings(jobs, tree, settings);
}

// Three switches are read first, and each one guards its own group of values. A switch that is off
// leaves its values as they were, so they mean something only together with the switch.
void ReadContextSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings)
{
    settings.debugContext = jobs.PropertyGetBoolean(tree, "Debug Context");
    settings.vmidEnabled = jobs.PropertyGetBoolean(tree, "VMID");
    settings.processorModes = jobs.PropertyGetBoolean(tree, "Processor Mode");
    if (settings.debugContext) {
        settings.contextValue = static_cast<std::int32_t>(jobs.PropertyGetInteger(tree, "Reference Value"));
        settings.contextMask = static_cast<std::int32_t>(jobs.PropertyGetInteger(tree, "Reference Mask"));
    }
    if (settings.vmidEnabled) {
        settings.vmidValue = static_cast<std::int32_t>(jobs.PropertyGetInteger(tree, "VMID Reference Value"));
        // The VMID mask is not taken from the tree: 255 selects the low eight bits.
        settings.vmidMask = 255;
    }
    if (settings.processorModes) {
        settings.guestUser = jobs.PropertyGetBoolean(tree, "Guest User");
        settings.guestSupervisor = jobs.PropertyGetBoolean(tree, "Guest Supervisor");
        settings.rootUser = jobs.PropertyGetBoolean(tree, "Root User");
        settings.rootSupervisor = jobs.PropertyGetBoolean(tree, "Root Supervisor");
        settings.secureUser = jobs.PropertyGetBoolean(tree, "Secure User");
        settings.secureSupervisor = jobs.PropertyGetBoolean(tree, "Secure Supervisor");
    }
}

bool IsHaltOnlyAction(const Q5JobSettings_t& settings) { return HaltOnly(settings); }
bool IsHaltOnlyAction(const Q9JobSettings_t& settings) { return HaltOnly(settings); }

bool IsPcTrigger(JobBase_t& jobs, IProperty* tree)
{
    return TriggerIs(jobs, tree, "PC", {"Trace in Range", "Don't Trace in Range"});
}

bool IsDataTrigger(JobBase_t& jobs, IProperty* tree)
{
    return TriggerIs(jobs, tree, "Data Memory", {"Trace Variable"});
}

// The list of actions is empty, so a tree without "Trigger Type" is never an event trigger.
bool IsEventTrigger(JobBase_t& jobs, IProperty* tree)
{
    return TriggerIs(jobs, tree, "Event", {});
}

// Records the job's names by category index; storing again for the same job replaces the names at
// the indexes given.
void EventCategoryStore_t::Store(std::int32_t job, const CategoryMap_t& categories, std::int32_t traceMode,
                                 std::int32_t encodingMode)
{
    std::map<std::int32_t, std::string>& names = jobCategories_[job];
    for (const auto& [index, selection] : categories) {
        names[index] = selection.text;
    }
    // Modes and count are single values shared by all jobs: they describe the latest call, and
    // Erase does not change them.
    traceMode_ = traceMode;
    encodingMode_ = encodingMode;
    categoryCount_ = static_cast<std::int32_t>(categories.size());
    Refresh();
}

void EventCategoryStore_t::Erase(std::int32_t job)
{
    // erase returns the number of entries removed, so an unknown job leaves the merged table
    // untouched.
    if (jobCategories_.erase(job) != 0) {
        Refresh();
    }
}

// Rebuilds the merged table from the names of all jobs. The map runs in ascending job order, so
// the highest job number wins a shared index: if jobs 3 and 5 both name index 1, job 5's name
// shows, and erasing job 5 brings job 3's back.
void EventCategoryStore_t::Refresh()
{
    eventCategories_.clear();
    for (const auto& [job, names] : jobCategories_) {
        for (const auto& [index, name] : names) {
            eventCategories_[index] = name;
        }
    }
}

}  // namespace SocCommon
}  // namespace EvxTrace
