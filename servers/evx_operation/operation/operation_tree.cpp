// Reading an operation's job tree: the comparison of two trees, a named
// value as text, whether the tree is a counting job, and the operation's own
// sub-operation of a module.
#include <string>

#include "evx_job_manager_interface.h"
#include "operation.h"
#include "property_tree_helpers.h"
#include "sub_operation.h"

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

// The first kind b offers, in the order boolean, integer, location, string,
// compared with a's value of that kind; true when b offers none.
bool ValuesEqual(IProperty& a, IProperty& b)
{
    if (const Held<IBooleanProperty> theirs{CastIBoolean(&b)}) {
        const Held<IBooleanProperty> ours{CastIBoolean(&a)};
        return ours != nullptr && ours->GetValue() == theirs->GetValue();
    }
    if (const Held<IIntegerProperty> theirs{CastIInteger(&b)}) {
        const Held<IIntegerProperty> ours{CastIInteger(&a)};
        return ours != nullptr && ours->GetValue() == theirs->GetValue();
    }
    if (const Held<ILocationProperty> theirs{CastILocation(&b)}) {
        const Held<ILocationProperty> ours{CastILocation(&a)};
        if (ours == nullptr) {
            return false;
        }
        unsigned ourSecond = 0;
        unsigned theirSecond = 0;
        return ours->GetValue(&ourSecond) == theirs->GetValue(&theirSecond) && ourSecond == theirSecond;
    }
    if (const Held<IStringProperty> theirs{CastIString(&b)}) {
        const Held<IStringProperty> ours{CastIString(&a)};
        return ours != nullptr && std::string(ours->GetValue()) == theirs->GetValue();
    }
    return true;
}

}  // namespace

bool PropertyTreesEqual(IProperty* a, IProperty* b)
{
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    if (std::string(a->GetName()) != b->GetName() || !ValuesEqual(*a, *b) ||
        a->GetNumSubProperties() != b->GetNumSubProperties()) {
        return false;
    }
    const auto ours = EvxTrace::SubPropertiesOf(*a);
    const auto theirs = EvxTrace::SubPropertiesOf(*b);
    if (ours.size() != theirs.size()) {
        return false;
    }
    for (std::size_t index = 0; index < ours.size(); ++index) {
        if (!PropertyTreesEqual(ours[index].get(), theirs[index].get())) {
            return false;
        }
    }
    return true;
}

std::int32_t Operation::GetPropertyValueText(const char* name, std::string& text)
{
    constexpr std::int32_t kWritten = 0;
    constexpr std::int32_t kNotWritten = 1;
    if (jobManager_ == nullptr) {
        return kNotWritten;
    }
    HaltUpdate();
    jobManager_->UpdateJobs();
    IProperty* property = EvxTrace::FindProperty(rootProperty_, name);
    if (property == nullptr) {
        return kNotWritten;
    }
    if (const Held<IBooleanProperty> value{CastIBoolean(property)}) {
        text = value->GetValue() ? "true" : "false";
    } else if (const Held<IIntegerProperty> integer{CastIInteger(property)}) {
        text = std::to_string(integer->GetValue());
    } else if (const Held<ILocationProperty> location{CastILocation(property)}) {
        // The address as the host always saw it: signed.
        text = std::to_string(static_cast<std::int32_t>(location->GetValue(nullptr)));
    } else if (const Held<IStringProperty> string{CastIString(property)}) {
        text = string->GetValue();
    } else {
        return kNotWritten;
    }
    return kWritten;
}

bool Operation::IsCounterJobType()
{
    if (jobManager_ == nullptr) {
        return false;
    }
    const Held<IStringProperty> type(CastIString(rootProperty_));
    if (type == nullptr) {
        return false;
    }
    const std::int32_t code = jobManager_->GetJobType(type->GetValue());
    return code == kCountEventJobType || code == kDataCountJobType;
}

SubOperation* Operation::FindOwnSubOperation(std::uint32_t moduleCode)
{
    for (SubOperation* subOperation : subOperations_) {
        if (subOperation->GetModuleId() == moduleCode) {
            return subOperation;
        }
    }
    return nullptr;
}

}  // namespace TargetOperations
