// The host's counter types of an operation (IOperation6): the types are the
// choices the CPU's property database offers below a "Count Event" job, read
// from a fresh "Type" template, and choosing one writes it into the job tree.
// The database describes event selections as trees of boolean choices whose
// sub-choices appear once a choice is switched on and refreshed; a choice
// without sub-choices is a leaf, named as its counter type.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "evx_job_manager_interface.h"
#include "operation.h"
#include "operation_server.h"
#include "property_tree_helpers.h"
#include "uLogManager.h"

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

constexpr const char* kCountEvent = "Count Event";

// The function-entry record of the trace log, at a level above 2.
void LogEntry(int line, const char* function)
{
    QX_KEL::uLogManager& manager = QX_KEL::uLogManager::Instance();
    // Levels 0 to 2 return before a logger is fetched, so entries cost little when tracing is low.
    if (manager.Level() <= 2) {
        return;
    }
    if (QX_KEL::uLogger* logger = manager.CurrentLogger()) {
        logger->Print(QX_KEL::uLogger::kFunction, QX_KEL::uLogger::kNoTime, "%s #%d  %s(...)\n", __FILE__, line,
                      function);
    }
}

// Sets the text, marks it changed and refreshes its sub-properties.
void SetAndRefresh(StringProperty& property, const char* text, std::int32_t database)
{
    property.SetValue(text);
    property.NotifyChanged();
    // Has to come last: the sub-properties on offer depend on the value just written.
    UpdateSubProperties(database, &property);
}

}  // namespace

// Turns the operation's job into a "Count Event" job. If it already is one, it returns true
// without touching the tree, so a counter type chosen earlier survives.
bool Operation::ChangeToCounter()
{
    LogEntry(__LINE__, "TargetOperations::Operation::ChangeToCounter");
    if (rootProperty_ == nullptr) {
        return false;
    }
    if (JobType() == kCountEventJobType) {
        return true;
    }
    // Becomes true only after the tree has been written. If the root is not a string property or
    // there is no server, the cached members below stay as they were and still match the tree.
    bool changed = false;
    KitCall([&] {
        const Held<StringProperty> root(CastString(rootProperty_));
        if (root != nullptr && server_ != nullptr) {
            SetAndRefresh(*root, kCountEvent, server_->PropertyDatabase());
            changed = true;
        }
    });
    if (!changed) {
        return false;
    }
    // The cached text follows the tree, and the old selection is dropped because the refreshed job
    // has no counter type chosen yet. The counter flag is worked out last, from the new state.
    jobTypeText_ = kCountEvent;
    selectedCounterType_.clear();
    isCounter_ = IsCounterJobType();
    return true;
}

// Rebuilds the list on every call and remembers its size for GetAvailableCounterTypes. Text
// pointers handed out by that method earlier become invalid here, because the strings behind them
// are replaced.
unsigned Operation::NumAvailableCounterTypes()
{
    if (JobType() != kCountEventJobType) {
        return 0;
    }
    // get_counter_types only appends, so without this a second call would list every type twice.
    counterTypes_.clear();
    KitCall([&] { get_counter_types(counterTypes_); });
    reportedCounterTypes_ = static_cast<std::uint32_t>(counterTypes_.size());
    return reportedCounterTypes_;
}

// Writes borrowed pointers into the caller's array. They point into counterTypes_ and last only
// until that list is rebuilt, so the caller must copy what it wants to keep.
void Operation::GetAvailableCounterTypes(const char** types)
{
    if (types == nullptr || JobType() != kCountEventJobType) {
        return;
    }
    // The list is refilled only when empty, and the reported count is left alone. With 5 types in
    // the list and 3 last reported, 3 pointers are written.
    if (counterTypes_.empty()) {
        KitCall([&] { get_counter_types(counterTypes_); });
    }
    // The host sized its array by the count it was last given.
    const std::size_t room = std::min<std::size_t>(counterTypes_.size(), reportedCounterTypes_);
    for (std::size_t index = 0; index < room; ++index) {
        types[index] = counterTypes_[index].c_str();
    }
}

// Writes the choice into the real job tree. A type that is not found leaves the earlier selection
// text in place, but the counter is set to 0 and the counter flag is recomputed in either case.
void Operation::SetCounterType(const char* type)
{
    if (type == nullptr || JobType() != kCountEventJobType) {
        return;
    }
    bool found = false;
    KitCall([&] { found = set_counter_type(rootProperty_, type); });
    if (found) {
        selectedCounterType_ = type;
    }
    SetCounter(0);
    isCounter_ = IsCounterJobType();
}

// Null means this is not a "Count Event" job; an empty string means it is one with no type chosen.
// The pointer is borrowed and lasts until the selection changes.
const char* Operation::GetCounterType()
{
    return JobType() == kCountEventJobType ? selectedCounterType_.c_str() : nullptr;
}

// Walks the choices depth first and collects leaf names only. A choice A with leaves B and C adds
// B and C but not A. Properties that are not boolean are skipped with everything below them. The
// server must not be null, which get_counter_types checks before it starts.
void Operation::find_all_counter_choices(IProperty* property, std::vector<std::string>& types)
{
    LogEntry(__LINE__, "TargetOperations::Operation::find_all_counter_choices");
    const Held<BooleanProperty> choice(CastBoolean(property));
    if (choice == nullptr) {
        return;
    }
    // Switching on and refreshing must come before the listing below, or a choice with sub-choices
    // would look like a leaf. Nothing is switched off again, as the walk runs on a throwaway
    // template.
    choice->SetValue(true);
    choice->NotifyChanged();
    UpdateSubProperties(server_->PropertyDatabase(), choice.get());
    const auto subChoices = EvxTrace::SubPropertiesOf(*choice);
    if (subChoices.empty()) {
        types.emplace_back(choice->GetName());
        return;
    }
    for (const Held<IProperty>& subChoice : subChoices) {
        find_all_counter_choices(subChoice.get(), types);
    }
}

void Operation::get_counter_types(std::vector<std::string>& types)
{
    LogEntry(__LINE__, "TargetOperations::Operation::get_counter_types");
    if (server_ == nullptr) {
        return;
    }
    const std::int32_t database = server_->PropertyDatabase();
    // A fresh template is used so that switching choices on to discover them leaves the job's own
    // tree untouched.
    const Held<IProperty> made(GetPropertyFromDB(database, "Type"));
    if (made == nullptr) {
        return;
    }
    {
        const Held<StringProperty> type(CastString(made.get()));
        if (type == nullptr) {
            return;
        }
        SetAndRefresh(*type, kCountEvent, database);
    }
    const auto appendAllowed = [&](StringProperty& property) {
        for (std::string& value : EvxTrace::AllowedTexts(property)) {
            types.push_back(std::move(value));
        }
    };
    // The database may offer one of three layouts, and the first one present decides. The later
    // ones are tried only when the earlier property is absent, not when it is there but gives no
    // types.
    if (IProperty* events = EvxTrace::FindProperty(made.get(), "Event to Count")) {
        if (const Held<StringProperty> text{CastString(events)}) {
            appendAllowed(*text);
        }
    } else if (IProperty* category = EvxTrace::FindProperty(made.get(), "Event Category")) {
        if (const Held<StringProperty> text{CastString(category)}) {
            // The sub-choices depend on the category, so "System" is set and refreshed before they
            // are listed. Types are gathered from this category alone.
            SetAndRefresh(*text, "System", database);
            for (const Held<IProperty>& choice : EvxTrace::SubPropertiesOf(*text)) {
                find_all_counter_choices(choice.get(), types);
            }
        }
    } else if (IProperty* system = EvxTrace::FindProperty(made.get(), "System Event")) {
        if (const Held<StringProperty> text{CastString(system)}) {
            appendAllowed(*text);
        }
    }
}

// Searches depth first with backtracking. Each choice is switched on, compared by name, then
// searched below. On success the choices on the path stay on: finding C under A > B, C leaves A
// and C on and B off. Any choice on the way can match, not just a leaf. The server must not be
// null.
bool Operation::set_counter_choice(IProperty* property, const char* type)
{
    LogEntry(__LINE__, "TargetOperations::Operation::set_counter_choice");
    const Held<BooleanProperty> choice(CastBoolean(property));
    if (choice == nullptr) {
        return false;
    }
    const std::int32_t database = server_->PropertyDatabase();
    choice->NotifyChanged();
    choice->SetValue(true);
    UpdateSubProperties(database, choice.get());
    if (std::strcmp(choice->GetName(), type) == 0) {
        return true;
    }
    for (const Held<IProperty>& subChoice : EvxTrace::SubPropertiesOf(*choice)) {
        if (set_counter_choice(subChoice.get(), type)) {
            return true;
        }
    }
    // Neither this choice nor anything below it matched, so it is switched off and refreshed
    // before the caller tries the next one.
    choice->NotifyChanged();
    choice->SetValue(false);
    UpdateSubProperties(database, choice.get());
    return false;
}

// Works on the job's own tree and handles the same three layouts as get_counter_types. For "Event
// to Count" and "System Event" the text is written as given and counts as found; only the "Event
// Category" layout searches for the name.
bool Operation::set_counter_type(IProperty* tree, const char* type)
{
    LogEntry(__LINE__, "TargetOperations::Operation::set_counter_type");
    if (server_ == nullptr || jobManager_ == nullptr) {
        return false;
    }
    const std::int32_t database = server_->PropertyDatabase();
    const auto stringNamed = [&](const char* name) {
        return Held<StringProperty>(CastString(jobManager_->FindProperty(tree, name)));
    };
    bool found = false;
    if (const Held<StringProperty> events = stringNamed("Event to Count")) {
        SetAndRefresh(*events, type, database);
        found = true;
    } else if (const Held<StringProperty> category = stringNamed("Event Category")) {
        // Every allowed category is tried in turn, since the type's name does not say which one
        // holds it. The search stops at the first match, which leaves that category selected.
        for (const std::string& value : EvxTrace::AllowedTexts(*category)) {
            category->NotifyChanged();
            category->SetValue(value.c_str());
            UpdateSubProperties(database, category.get());
            for (const Held<IProperty>& choice : EvxTrace::SubPropertiesOf(*category)) {
                if (set_counter_choice(choice.get(), type)) {
                    found = true;
                    break;
                }
            }
            // The break above leaves only the loop over choices. Without this one the next
            // category would be set and replace the one that matched.
            if (found) {
                break;
            }
        }
    } else if (const Held<StringProperty> system = stringNamed("System Event")) {
        SetAndRefresh(*system, type, database);
        found = true;
    }
    if (found) {
        // Looked up only after the event has been chosen and refreshed. A job without this
        // property is still a success.
        if (const Held<StringProperty> signalType = stringNamed("Signal Type")) {
            signalType->SetValue("Level High");
        }
    }
    return found;
}

}  // namespace TargetOperations
