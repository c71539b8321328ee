// Event selections of job trees and the 32-bit event codes made from them.
//
// An event the hardware can count or trace is a boolean property of the
// property database whose id encodes it: event number = id modulo 1000,
// category = (id modulo 100000) / 1000. A boolean group with a negative id g
// shifts the events directly under it by -(g + 1). Only ids above 0 make
// codes. A code holds:
//
//   bits  0-15  event number (0 to 999)
//   bits 16-19  event-bit index + 1 ("Event 1" to "Event 4"); 0 for none
//   bits 20-23  category (1 to 5); 0 for none
//   bits 24-27  encoding mode (1 prioritized)
//   bits 28-31  signal class
//
// The walk is the one both job managers share (event_selection.h), run by the
// job manager's GetEventsForBit (job_base.h for the form every platform job
// manager uses); the texts of categories, encodings and signal types are
// numbered there too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "event_selection.h"

namespace EvxTrace {

// What a trace target keeps per event bit.
struct EventBitSelection {
    // The events' names, a group's as "Group:(A|B)".
    std::string text;
    std::vector<std::uint32_t> codes;
};

// The job's event category: the value of "Global Category" (answer true) or
// else of "Event Category" (answer false). The value goes to the output when
// it is not null: null when neither exists or the one found is not a string
// property, which also answers false.
bool GetEventCategory(TargetOperations::IProperty* root, const char** value);

// How many codes the events selected under the job's "Event Category" make.
std::uint32_t CountCategoryEvents(TargetOperations::IProperty* root);

}  // namespace EvxTrace
