// Which probe pins carry trace: the pin lists a device offers per program
// (pin-out configuration) and trace type, read from the device database of
// the ChipIdLookup library or from a pin-map settings file, and the search
// for one program that serves every requester without sharing a pin. A pin
// list holds the clock pin and the data pins: k entries offer k - 1 data
// pins. The high-speed receiver's channel driver and the capture operation
// server use it; one thread at a time, no lock.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chip_id_lookup.h"
#include "uDll.h"

namespace QX_KEL {
namespace uString {

// Appends each piece of the text between "," converted as a C literal
// (decimal, "0x" hexadecimal, a leading "0" octal); the empty text adds
// nothing, an empty piece between two commas throws uString::error.
void SplitToUInts(const std::string& text, std::vector<uint32_t>& numbers);

// Appends the numbers in decimal, separated by ",".
std::string& JoinInts(std::string& text, const std::vector<uint32_t>& numbers);

}  // namespace uString
}  // namespace QX_KEL

namespace Qx {
namespace Kel {
namespace Trace {

using PinList = std::vector<uint32_t>;

// What one requester asks for: a trace type, a count of data pins and
// whether the list must offer exactly that many (else at least that many).
struct PinRequest {
    std::string traceType;
    uint32_t dataPins = 0;
    bool exact = false;
};

// What a requester gets: the chosen pin list, and the owner of its trace
// type.
struct PinAssignment {
    PinList pins;
    std::string owner;
};

// Requests and assignments by requester name, typically the processor's.
using PinRequests = std::map<std::string, PinRequest>;
using PinAssignments = std::map<std::string, PinAssignment>;

class TracePinMapper {
public:
    // Binds "ChipIdLookup" by name; a library that does not load shows later
    // as a device that is not supported.
    TracePinMapper();
    // Gives the device identifier object back to its library.
    virtual ~TracePinMapper();

    TracePinMapper(const TracePinMapper&) = delete;
    TracePinMapper& operator=(const TracePinMapper&) = delete;

    // Replaces the program table with the pin lists of the device's first
    // entry whose component lists a non-empty one ("program.pinouts") and
    // records the owner of each type listed. Throws lumenToolsError "This
    // device is not supported by the receiver." or "Invalid or corrupted
    // trace device database for <device>".
    virtual void LoadDeviceDatabase(const std::string& deviceName);
    // Replaces the program table with every variable of the INI-like file:
    // the variable's name the program, its value the pin lists by trace
    // type. Throws lumenToolsError "Invalid or corrupted pin map file
    // <path>." (without the path for a null or empty one).
    virtual void LoadPinMapFile(const char* path);
    // The owner recorded for the type; "" (then recorded) when there is none.
    virtual const std::string& GetTypeOwner(const std::string& traceType);
    // Replaces the counts with each data-pin count from 1 up to one below
    // the number of available pins for which the type has an exact pin list
    // within them.
    virtual void GetSupportedPinCounts(std::vector<uint32_t>& counts, const std::string& traceType,
                                       const PinList& availablePins);
    // As the next, with every pin available.
    virtual bool FindPinAssignment(PinAssignments& assignments, std::string& program, const PinRequests& requests,
                                   const PinList& excludedPins);
    // Finds the first program, in name order, that serves every request
    // (largest data-pin count first, equal counts in key order) with lists
    // that share no pin, avoid the excluded pins, and lie within the
    // available pins unless none are given. Pins 0 and 1 are kept free when
    // they can be, and exact lists are tried before any request takes a
    // larger one. False when nothing serves; the assignments are then not to
    // be used.
    virtual bool FindPinAssignment(PinAssignments& assignments, std::string& program, const PinRequests& requests,
                                   const PinList& excludedPins, const PinList& availablePins);

private:
    using TypePinLists = std::map<std::string, std::vector<PinList>>;
    using PinSet = std::set<uint32_t>;

    // The first of the program's lists of the request's type that fits the
    // request, uses none of the used pins and lies within the available ones
    // (any pin when none are given).
    bool FindPinList(PinAssignment& assignment, const std::string& program, const PinRequest& request,
                     const PinSet& usedPins, const PinList& availablePins);
    // Reads the device's entries into the tables; true when a pin list was
    // found.
    bool ReadDeviceDatabase(const std::string& deviceName);

    // Program -> trace type -> the pin lists in the order they were added.
    std::map<std::string, TypePinLists> programPinMaps;
    // Trace type -> the name of the component, or of its entry's record,
    // that listed it.
    std::map<std::string, std::string> typeOwners;
    CChipIdLookup* chipIdLookup = nullptr;
    QX_KEL::uDll chipIdLookupLibrary;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
