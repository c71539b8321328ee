/*
 * Finds pins for trace requests by searching a table of programs, each with pin lists by trace
 * type. LoadDeviceDatabase fills programPinMaps through an object of the lookup library,
 * LoadPinMapFile fills it from an ini file, and either load first drops what the other left.
 * FindPinAssignment then looks for one program that serves all requests without sharing a pin, and
 * GetSupportedPinCounts repeats that search for growing counts. typeOwners gets its names from the
 * device database alone and outlasts reloads, so searches on a pin map file still report owners
 * learned before.
 */
#include "trace_pin_mapper.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "lumenToolsError.h"
#include "uConfig.h"
#include "uString.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kChipIdLookupLibrary = "ChipIdLookup";
constexpr const char* kProgramPinouts = "program.pinouts";
constexpr const char* kNotSupported = "This device is not supported by the receiver.";
constexpr const char* kCorruptedDatabase = "Invalid or corrupted trace device database for ";
constexpr const char* kCorruptedPinMapFile = "Invalid or corrupted pin map file";

[[noreturn]] void Fail(const std::string& text)
{
    throw Lumen::lumenToolsError(text, Lumen::lumenToolsErrorIF::Error);
}

// Calls visit(type, pin-list text) for each item of a program's value,
// "pti=0,2,3;tpiu=0,2,3,4", that splits at "=" into exactly two pieces;
// other items are passed over.
template <typename Visit>
void ForEachTypeList(const std::string& value, Visit visit)
{
    std::vector<std::string> items;
    QX_KEL::uString::Split(items, value.c_str(), ";");
    for (const std::string& item : items) {
        std::vector<std::string> pieces;
        QX_KEL::uString::Split(pieces, item.c_str(), "=");
        if (pieces.size() == 2) {
            visit(pieces[0], pieces[1]);
        }
    }
}

bool Contains(const PinList& pins, uint32_t pin)
{
    return std::find(pins.begin(), pins.end(), pin) != pins.end();
}

}  // namespace

TracePinMapper::TracePinMapper()
{
    try {
        chipIdLookupLibrary.FindAndLoad(kChipIdLookupLibrary);
    } catch (const std::exception&) {
        // Not loaded: the device database then answers "not supported".
    }
}

TracePinMapper::~TracePinMapper()
{
    if (chipIdLookup == nullptr) {
        return;
    }
    try {
        if (const auto destroy = chipIdLookupLibrary.GetFunction<DestroyChipIdLookupFunction>(kDestroyChipIdLookup)) {
            destroy(chipIdLookup, 0);
        }
    } catch (...) {
        // The object is the library's; what it does at its end is its own.
    }
}

void TracePinMapper::LoadDeviceDatabase(const std::string& deviceName)
{
    bool found = false;
    try {
        found = ReadDeviceDatabase(deviceName);
    } catch (...) {
        Fail(kCorruptedDatabase + deviceName);
    }
    // Stays outside the try: inside, the catch-all would turn it into the corrupted-database
    // message.
    if (!found) {
        Fail(kNotSupported);
    }
}

bool TracePinMapper::ReadDeviceDatabase(const std::string& deviceName)
{
    // Emptied before the reading starts, so after a failed load the former device's lists are
    // gone.
    programPinMaps.clear();
    // Created on the first load and reused; a refused creation leaves null, so the next load tries
    // again.
    if (chipIdLookup == nullptr) {
        if (const auto create = chipIdLookupLibrary.GetFunction<CreateChipIdLookupFunction>(kCreateChipIdLookup)) {
            chipIdLookup = create();
        }
    }
    if (chipIdLookup == nullptr) {
        return false;
    }
    std::string unused;
    // The text is dropped, but the tests' call log expects this lookup on each load.
    chipIdLookup->GetLookupText(unused, deviceName, 0);
    std::vector<ChipIdEntry*> entries;
    chipIdLookup->GetDeviceEntries(entries, deviceName);
    bool found = false;
    for (ChipIdEntry* entry : entries) {
        ChipIdEntry* component = entry != nullptr ? entry->GetComponent() : nullptr;
        if (component == nullptr) {
            continue;
        }
        // The pin lists come from the first component that gives one; later
        // ones only confirm that the device is supported.
        if (!programPinMaps.empty()) {
            found = true;
            continue;
        }
        std::vector<ChipIdItem*> programs;
        component->GetPropertyItems(programs, kProgramPinouts);
        for (ChipIdItem* property : programs) {
            if (property == nullptr) {
                continue;
            }
            std::string program;
            std::string value;
            property->GetKey(program);
            property->GetValue(value);
            // Runs once per type: pti=2,3;tpiu=4,5 gives two calls, each adding one list. A number
            // that cannot be read throws out of here and the whole load fails.
            ForEachTypeList(value, [&](const std::string& type, const std::string& listText) {
                PinList pins;
                QX_KEL::uString::SplitToUInts(listText, pins);
                // Empty lists must stay out of the table, because FindPinList subtracts 1 from the
                // size: 0 would wrap to 4294967295 data pins and serve any request that is not
                // exact.
                if (!pins.empty()) {
                    found = true;
                    programPinMaps[program][type].push_back(std::move(pins));
                }
                ChipIdEntry* record = entry->GetAssociatedRecord();
                // Set even when the list was empty, and overwritten by a later load that names the
                // same type.
                typeOwners[type] = record != nullptr ? record->GetName() : component->GetName();
            });
        }
    }
    return found;
}

void TracePinMapper::LoadPinMapFile(const char* path)
{
    const bool named = path != nullptr && *path != '\0';
    const auto fail = [&] {
        Fail(std::string(kCorruptedPinMapFile) + (named ? std::string(" ") + path : std::string()) + ".");
    };
    try {
        // Comes before the path check, so a null or empty path also empties the table.
        programPinMaps.clear();
        if (!named) {
            throw std::invalid_argument("no path");
        }
        QX_KEL::uConfig config(QX_KEL::uConfig::kIni);
        config.SetPath(path);
        config.Read();
        std::vector<QX_KEL::uConfig::variable> variables;
        config.GetVariables(variables);
        for (const QX_KEL::uConfig::variable& variable : variables) {
            // A name given twice reads as its first variable.
            const std::string& value = config.GetVariable(variable.name.c_str()).value;
            ForEachTypeList(value, [&](const std::string& type, const std::string& listText) {
                std::string text = listText;
                // A list followed by blanks, such as 4,5 and a tab, reaches the number parser as
                // 4,5; a list of blanks alone becomes empty and is left out.
                QX_KEL::uString::TrimRight(text, " \t\r\n");
                PinList pins;
                QX_KEL::uString::SplitToUInts(text, pins);
                if (!pins.empty()) {
                    programPinMaps[variable.name][type].push_back(std::move(pins));
                }
            });
        }
    } catch (...) {
        fail();
    }
    // A file that reads without error but holds no pin list is refused too.
    if (programPinMaps.empty()) {
        fail();
    }
}

const std::string& TracePinMapper::GetTypeOwner(const std::string& traceType)
{
    // An unknown type gets an empty entry here, so the caller receives a reference into the map in
    // either case.
    return typeOwners[traceType];
}

// Takes the first list in load order that passes all three tests; there is no search for a better
// one. The assignment is written only on success.
bool TracePinMapper::FindPinList(PinAssignment& assignment, const std::string& program, const PinRequest& request,
                                 const PinSet& usedPins, const PinList& availablePins)
{
    const auto types = programPinMaps.find(program);
    if (types == programPinMaps.end()) {
        return false;
    }
    const auto lists = types->second.find(request.traceType);
    if (lists == types->second.end()) {
        return false;
    }
    for (const PinList& pins : lists->second) {
        // One pin of each list is not counted as data, so 0,2,3 offers 2.
        const uint32_t dataPins = static_cast<uint32_t>(pins.size() - 1);
        const bool fits = request.exact ? dataPins == request.dataPins : dataPins >= request.dataPins;
        const bool free =
            std::none_of(pins.begin(), pins.end(), [&](uint32_t pin) { return usedPins.count(pin) != 0; });
        const bool available = availablePins.empty() || std::all_of(pins.begin(), pins.end(), [&](uint32_t pin) {
                                   return Contains(availablePins, pin);
                               });
        if (fits && free && available) {
            assignment.pins = pins;
            assignment.owner = typeOwners[request.traceType];
            return true;
        }
    }
    return false;
}

bool TracePinMapper::FindPinAssignment(PinAssignments& assignments, std::string& program,
                                       const PinRequests& requests, const PinList& excludedPins)
{
    return FindPinAssignment(assignments, program, requests, excludedPins, PinList());
}

// Serves the requests greedily, one program at a time: each request takes its first fitting list,
// and when a later one finds none the program is given up without trying other lists for the
// earlier ones.
bool TracePinMapper::FindPinAssignment(PinAssignments& assignments, std::string& program,
                                       const PinRequests& requests, const PinList& excludedPins,
                                       const PinList& availablePins)
{
    // The largest request first; the map's key order stands among equals.
    std::vector<const PinRequests::value_type*> order;
    for (const PinRequests::value_type& request : requests) {
        order.push_back(&request);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const PinRequests::value_type* a, const PinRequests::value_type* b) {
                         return a->second.dataPins > b->second.dataPins;
                     });
    // Pins 0 and 1 stay free whenever an assignment without them exists.
    const PinSet excluded(excludedPins.begin(), excludedPins.end());
    // Tried in this order: both 0 and 1 barred, only 0, only 1, neither; the caller's excluded
    // pins are barred in all four.
    std::vector<PinSet> variants(4, excluded);
    variants[0].insert({0, 1});
    variants[1].insert(0);
    variants[2].insert(1);
    // Every request exact first; then each request's own flag.
    for (const bool allExact : {true, false}) {
        // The loop nesting sets the priority. A result with exact lists beats a larger list, even
        // if it uses pin 0, and sparing pins 0 and 1 beats program order: a later program without
        // them is chosen before an earlier one with them.
        for (const PinSet& variant : variants) {
            for (const auto& candidate : programPinMaps) {
                assignments.clear();
                PinSet usedPins = variant;
                bool served = true;
                for (const PinRequests::value_type* request : order) {
                    PinRequest asked = request->second;
                    // The pass can only tighten a request; one that asks for exact stays exact in
                    // the second pass.
                    asked.exact = asked.exact || allExact;
                    PinAssignment assignment;
                    if (!FindPinList(assignment, candidate.first, asked, usedPins, availablePins)) {
                        served = false;
                        break;
                    }
                    // Later requests must not reuse these pins; the set starts afresh from the
                    // variant for each program.
                    usedPins.insert(assignment.pins.begin(), assignment.pins.end());
                    assignments[request->first] = std::move(assignment);
                }
                if (served) {
                    program = candidate.first;
                    return true;
                }
            }
        }
    }
    // The program name is untouched here, but assignments may still hold entries of the last
    // program tried, so callers must go by the return value.
    return false;
}

void TracePinMapper::GetSupportedPinCounts(std::vector<uint32_t>& counts, const std::string& traceType,
                                           const PinList& availablePins)
{
    counts.clear();
    // Stops below the number of pins, as one pin of a list is not data: six distinct pins allow at
    // most 5. An empty available list gives no counts, since the loop does not start.
    for (uint32_t dataPins = 1; dataPins < availablePins.size(); ++dataPins) {
        const PinRequests requests{{"", PinRequest{traceType, dataPins, true}}};
        PinAssignments assignments;
        std::string program;
        if (FindPinAssignment(assignments, program, requests, PinList(), availablePins)) {
            counts.push_back(dataPins);
        }
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
