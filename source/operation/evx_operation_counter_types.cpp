// The counter side of the event-triggering operation: the count base that
// carries a count across re-armed hardware counters, turning an operation
// into an event counter, and the counter types (the events a counter can
// count) listed from the CPU's property database and selected in the tree.
#include <algorithm>
#include <cstring>

#include "evx_operation.h"
#include "evx_operation_server_base.h"
#include "job_manager_internal.h"
#include "property_tree_helpers.h"

namespace EvxTrace {

using namespace TargetOperations;
using ReferenceCounting::Held;

namespace {

// A null text matches nothing, not even another null.
bool SameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The allowed texts of a string property, copied; none for other kinds.
std::vector<std::string> AllowedTextsOf(IProperty* property)
{
    // The cast doubles as the kind test: a property without a string view yields an empty list.
    const Held<IStringProperty> view{CastIString(property)};
    return view ? AllowedTexts(*view) : std::vector<std::string>{};
}

void AppendAllowedTexts(IProperty* property, std::vector<std::string>& list)
{
    const std::vector<std::string> texts = AllowedTextsOf(property);
    list.insert(list.end(), texts.begin(), texts.end());
}

}  // namespace

// The base is added in place, so each call adds it once more: with a base of 100 and a count of 7,
// the first call stores 107 and a second would store 207. CausedHalt and HaltUpdate therefore call
// it once, directly after handing the tree to the job manager.
void OperationEvx_t::ApplyCountBase()
{
    if (root_) {
        SetCurrentCount(root_.get(), GetCurrentCount(root_.get()) + countBase_);
    }
}

// Call this after the property's value has been set, because the database chooses the
// sub-properties by that value. The old sub-properties leave the tree, so anything below the
// property must be looked up again afterwards.
void OperationEvx_t::RebuildSubProperties(IProperty* property)
{
    if (auto* node = dynamic_cast<Property*>(property)) {
        node->RemoveAllSubProperties();
    }
    UpdateSubProperties(databaseId_, property);
}

// A tree that already counts events is left as it is, with its selected type. Otherwise the root
// keeps its identity and only its value and sub-properties change, so the settings of the former
// kind are lost. The job manager is not called here: a job already added is not replaced by this.
bool OperationEvx_t::ChangeToCounter()
{
    if (!root_) {
        return false;
    }
    if (RootKind() == kCountEventJob) {
        return true;
    }
    {
        const Held<StringProperty> view{CastString(root_.get())};
        if (!view) {
            return false;
        }
        view->SetValue("Count Event");
        view->RemoveAllSubProperties();
        UpdateSubProperties(databaseId_, root_.get());
    }
    // The selected type named an event of the tree that was just replaced.
    selectedCounterType_.clear();
    return true;
}

// The list is rebuilt on each call, which invalidates the text pointers GetAvailableCounterTypes
// gave out before. For any other job kind the list ends empty, an error is queued and the result
// is 0.
unsigned OperationEvx_t::NumAvailableCounterTypes()
{
    counterTypes_.clear();
    if (RootKind() == kCountEventJob) {
        CollectCounterTypes(counterTypes_);
    } else {
        ReportError(0, false, "Unable to get the number of available counter types: Invalid operation type");
    }
    return static_cast<unsigned>(counterTypes_.size());
}

// The caller's array needs room for as many entries as NumAvailableCounterTypes returned, since no
// size is passed. The pointers refer to the operation's own strings and hold until the list is
// rebuilt.
void OperationEvx_t::GetAvailableCounterTypes(const char** types)
{
    if (counterTypes_.empty()) {
        NumAvailableCounterTypes();
    }
    // A filled list does not prove the kind: SetPrecisePCBreak can turn a counter into a
    // breakpoint and leave the list as it was.
    if (RootKind() != kCountEventJob) {
        ReportError(0, false, "Unable to get the available counter types: Invalid operation type");
        return;
    }
    for (std::size_t index = 0; types != nullptr && index < counterTypes_.size(); ++index) {
        types[index] = counterTypes_[index].c_str();
    }
}

void OperationEvx_t::SetCounterType(const char* type)
{
    if (type == nullptr) {
        return;
    }
    const std::int32_t kind = RootKind();
    if (kind != kCountEventJob && kind != kProfileCountersJob) {
        ReportError(0, false, "Unable to set counter type: Invalid operation type");
        return;
    }
    if (counterTypes_.empty()) {
        NumAvailableCounterTypes();
    }
    // Only an exact, case-sensitive match with a listed type goes on to the tree.
    if (std::find(counterTypes_.begin(), counterTypes_.end(), type) == counterTypes_.end()) {
        ReportError(0, false, "Unable to set counter type: Invalid counter type");
        return;
    }
    // The remembered type changes only after the tree took the event, so a refused call leaves the
    // former one in place.
    if (SelectCounterEvent(root_.get(), type)) {
        selectedCounterType_ = type;
    }
}

// The text is "" until a type has been selected; the pointer holds only until the selection
// changes.
const char* OperationEvx_t::GetCounterType()
{
    return selectedCounterType_.c_str();
}

// Databases describe the countable events in one of three shapes, tried in this order: a string
// "Event to Count", booleans under "Event Category", or a string "System Event". The first one
// found decides. All values are set on the fresh property, so the operation's settings stay
// untouched.
void OperationEvx_t::CollectCounterTypes(std::vector<std::string>& types)
{
    // A fresh "Type" of the database tells what a count-event job offers,
    // whatever the operation's own tree shows.
    const std::int32_t database = server_ != nullptr ? server_->GetDatabaseId() : databaseId_;
    const Held<IProperty> type{GetPropertyFromDB(database, "Type")};
    if (!type) {
        return;
    }
    // The sub-properties searched below appear only once the value says "Count Event" and the
    // database has been applied again.
    if (const Held<StringProperty> view{CastString(type.get())}) {
        view->SetValue("Count Event");
        view->RemoveAllSubProperties();
        UpdateSubProperties(database, type.get());
    }
    if (IProperty* event = FindProperty(type.get(), "Event to Count")) {
        AppendAllowedTexts(event, types);
        return;
    }
    if (IProperty* category = FindProperty(type.get(), "Event Category")) {
        if (const Held<StringProperty> view{CastString(category)}) {
            view->SetValue("System");
            view->RemoveAllSubProperties();
            UpdateSubProperties(database, category);
        }
        // In this shape the events are the names of booleans, not allowed texts, so each branch
        // has to be opened to be read.
        for (const Held<IProperty>& subProperty : SubPropertiesOf(*category)) {
            CollectBooleanNames(subProperty.get(), types);
        }
        return;
    }
    AppendAllowedTexts(FindProperty(type.get(), "System Event"), types);
}

// Names are added parent first: a boolean A that shows B and C gives A, B, C. A node that is not a
// boolean ends its branch. The booleans stay ticked, so this belongs on a throwaway tree such as
// the one CollectCounterTypes makes.
void OperationEvx_t::CollectBooleanNames(IProperty* node, std::vector<std::string>& names)
{
    const Held<IBooleanProperty> view{CastIBoolean(node)};
    if (!view) {
        return;
    }
    // A ticked boolean shows the events below it.
    const char* name = node->GetName();
    names.emplace_back(name != nullptr ? name : "");
    view->SetValue(true);
    RebuildSubProperties(node);
    for (const Held<IProperty>& subProperty : SubPropertiesOf(*node)) {
        CollectBooleanNames(subProperty.get(), names);
    }
}

// Follows the same three shapes as CollectCounterTypes, but on the given tree and with lasting
// changes. SetCounterType checks the name against the list before calling.
bool OperationEvx_t::SelectCounterEvent(IProperty* tree, const char* eventName)
{
    bool selected = false;
    IProperty* event = FindProperty(tree, "Event to Count");
    IProperty* category = nullptr;
    if (const Held<IStringProperty> view{CastIString(event)}) {
        view->SetValue(eventName);
        RebuildSubProperties(event);
        selected = true;
    } else if ((category = FindProperty(tree, "Event Category")) != nullptr) {
        // The first category that holds the event stays set; without one,
        // the last.
        if (const Held<IStringProperty> view{CastIString(category)}) {
            // Each rebuild discards the booleans of the category tried before, so no ticks from an
            // earlier attempt survive. The allowed texts are copies and outlast these changes.
            for (const std::string& value : AllowedTextsOf(category)) {
                view->SetValue(value.c_str());
                RebuildSubProperties(category);
                const std::vector<Held<IProperty>> events = SubPropertiesOf(*category);
                // The search stops at the first top-level boolean that holds the event; those
                // after it are not opened.
                if (std::any_of(events.begin(), events.end(), [&](const Held<IProperty>& candidate) {
                        return SelectBooleanByName(candidate.get(), eventName);
                    })) {
                    break;
                }
            }
        }
        selected = true;
    } else {
        IProperty* systemEvent = FindProperty(tree, "System Event");
        if (const Held<IStringProperty> view{CastIString(systemEvent)}) {
            view->SetValue(eventName);
            RebuildSubProperties(systemEvent);
            selected = true;
        }
    }
    if (selected) {
        // Looked up only now, because the rebuilds above may have replaced the sub-properties.
        if (const Held<IStringProperty> signal{CastIString(FindProperty(tree, "Signal Type"))}) {
            signal->SetValue("Level High");
        }
    }
    return selected;
}

// Searches depth first by ticking, since a boolean shows what is below it only while it is true.
// Take A showing B and C, with C wanted: A is ticked, B is ticked and cleared again, C is ticked,
// and the result is true with A and C set.
bool OperationEvx_t::SelectBooleanByName(IProperty* node, const char* name)
{
    const Held<IBooleanProperty> view{CastIBoolean(node)};
    if (!view) {
        return false;
    }
    view->SetValue(true);
    RebuildSubProperties(node);
    if (SameText(node->GetName(), name)) {
        return true;
    }
    // Every boolean of that name below ends selected, with the booleans on
    // the way to it; every other one opened on the way is closed again.
    bool found = false;
    for (const Held<IProperty>& subProperty : SubPropertiesOf(*node)) {
        // The call stands before the "||" so that it runs for each sibling even after a match; the
        // other order would skip the rest.
        found = SelectBooleanByName(subProperty.get(), name) || found;
    }
    if (!found) {
        view->SetValue(false);
        RebuildSubProperties(node);
    }
    return found;
}

}  // namespace EvxTrace
