// The events a job tree selects, as both job managers read them: the walk
// that turns the ticked event booleans below a node into 32-bit event codes,
// the texts that number an event category and a signal type, and the reading
// of an event-triggered job's selection.
//
// An event is a boolean property without sub-properties whose database id
// encodes it: event number = id modulo 1000, the thousands a category. A
// boolean group with a negative id g shifts the events directly below it by
// -(g + 1). Only ticked events with an id above 0 make codes. A code holds
// the fields of QX_KEL::EventCode (id_layouts.h): the event number, the event
// bit + 1 (0 for none), the category, the encoding and the signal class.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"

namespace EvxTrace {

// "Memory" 1, "Stall" 2, "System" 3, "External(8)" 4, "Predication" 5; 0 for
// any other text or null.
std::int32_t EventCategoryCode(const char* category);

// 1 for exactly "Prioritized", else 0.
std::int32_t IsPrioritizedEncoding(const char* encoding);

// The signal class of a "Signal Type": absent or empty 0, "Edge to High" 4,
// "Both Edges" 6, "Level High" 5, "Level Low" 3, any other text 2.
std::uint32_t SignalTypeCode(const char* signalType);

// What the codes of one job manager carry beside the walk's fields: the
// signal class of every code, and the category an event's id gives when the
// caller names none.
struct EventCodeForm {
    std::uint32_t signalClass;
    std::int32_t (*categoryOfId)(std::int32_t id);
};

// The job manager's own form: no signal class; the category of an id is its
// thousands when they are 1 to 4, else 0.
extern const EventCodeForm kJobManagerEventForm;

// One step of the walk into a sub-property: the caller's own walk (usually
// its virtual GetEventsForBit) with the walk's codes, bit, category,
// encoding and text flag, the piece text given and the first-in-group flag
// given; the number of codes it appended.
using EventWalkStep = std::function<std::uint32_t(TargetOperations::IProperty* subProperty, std::string* piece,
                                                   bool* firstInGroup)>;

// One level of the walk. A node with sub-properties hands each to the step,
// in order, and joins the pieces of those that appended codes with "|",
// closing with ")" when any was written. A ticked event appends its code (a
// "Stall" event 15 also the codes + 1, + 2, + 3 and + 5) and, with makeText,
// its name to the text, after the parent's name and ":(" when it is the first
// of its group. The parent is the node whose sub-properties the walk visits
// (null at the top). bitIndex 0xFFFFFFFF names no event bit. Answers the
// number of codes appended; 0 for a null node.
std::uint32_t WalkEventsForBit(const EventCodeForm& form, TargetOperations::IProperty* parent,
                               TargetOperations::IProperty* node, std::vector<std::uint32_t>& codes,
                               std::uint32_t bitIndex, std::int32_t category, std::int32_t encoding, bool makeText,
                               std::string* text, bool* firstInGroup, const EventWalkStep& step);

// One step of the external-event walk into a sub-property: the caller's own
// walk (usually its virtual GetExternalEventsForBit) with the walk's codes,
// bit and flag; the number of codes it appended.
using ExternalEventWalkStep = std::function<std::uint32_t(TargetOperations::IProperty* subProperty)>;

// One level of the walk of external events. A node with sub-properties, or
// one that is no boolean, hands each sub-property to the step, in order. A
// ticked boolean event with an id above 0 appends the id as it is, the bit
// index as given (not + 1) in the bit field, the category 4 ("External(8)")
// and, when prioritized, 1 in the signal class. Answers the number of codes
// appended; 0 for a null node.
std::uint32_t WalkExternalEvents(TargetOperations::IProperty* node, std::vector<std::uint32_t>& codes,
                                 std::uint32_t bitIndex, bool prioritized, const ExternalEventWalkStep& step);

// Sets a walk's parent for the level below and restores it when the level is
// done, also when it throws.
class EventWalkParentScope {
public:
    EventWalkParentScope(TargetOperations::IProperty*& parent, TargetOperations::IProperty* node)
        : parent_(parent), saved_(parent)
    {
        parent_ = node;
    }
    ~EventWalkParentScope() { parent_ = saved_; }
    EventWalkParentScope(const EventWalkParentScope&) = delete;
    EventWalkParentScope& operator=(const EventWalkParentScope&) = delete;

private:
    TargetOperations::IProperty*& parent_;
    TargetOperations::IProperty* saved_;
};

// How a job manager walks the selected events of a category: the category
// setting found, the category's code and the list to append to.
using SelectedEventsWalk = std::function<void(TargetOperations::IProperty* categorySetting,
                                              std::int32_t categoryCode, std::vector<std::uint32_t>& codes)>;

// The events that trigger a job. The setting of the category name (none for
// null) gives the category text; without it, or for a "System" category
// whose "System Event" has no choices of its own, the job's one system event
// ("System Event", else "Event Type", a string property) appends its id with
// the signal type of "Signal Type" in bits 28 to 31. Otherwise a category
// text that is not empty has its selected events walked, and then every code
// of the list gets the signal type. The category text is left alone when the
// setting is missing. Answers the number of codes in the list.
std::uint32_t CollectTriggerEvents(TargetOperations::IProperty* root, const char* categoryName,
                                   std::vector<std::uint32_t>& codes, std::string& categoryText,
                                   const SelectedEventsWalk& walkSelected);

}  // namespace EvxTrace
