/*
 * Carries out the ownership rules of the job model: Append takes a reference over, CopyReferences
 * hands out new ones, and the destructors drop what the lists still hold. Constructors and
 * destructors also move one shared count, so a leaked object shows as a total that does not return
 * to zero.
 */
#include "orla_trees.h"

#include <atomic>

#include "JobTreeNode.h"

namespace Orla {

namespace {

// Atomic because it spans the objects of all systems; an object's own refCount is a plain int and
// relies on one thread at a time.
std::atomic<int> liveObjects{0};

// The references of the pointers, released when the list goes.
template <typename Object, typename Owner, typename Copy>
std::vector<Held<Object>> Copied(const Owner& owner, std::size_t count, Copy copy)
{
    // Both lists are made before any reference is taken, so that nothing is
    // held when an allocation fails.
    std::vector<Object*> pointers(count);
    std::vector<Held<Object>> held;
    held.reserve(count);
    const std::size_t copied = (owner.*copy)(pointers.data());
    // The reserve above keeps emplace_back from allocating, so it cannot throw while raw
    // references are still waiting for their holder.
    for (std::size_t index = 0; index < copied; ++index) {
        held.emplace_back(pointers[index]);
    }
    return held;
}

// Appends the object, taking over its reference, also when it cannot be
// appended.
template <typename Object>
void Append(std::vector<Object*>& list, Object* added)
{
    try {
        list.push_back(added);
    } catch (...) {
        added->Release();
        throw;
    }
}

template <typename Object>
std::size_t CopyReferences(const std::vector<Object*>& list, Object** copies)
{
    for (std::size_t index = 0; index < list.size(); ++index) {
        list[index]->AddReference();
        copies[index] = list[index];
    }
    return list.size();
}

}  // namespace

int LiveObjects()
{
    return liveObjects.load();
}

action::action()
{
    ++liveObjects;
}

// Delegating to the default constructor counts the object once.
action::action(int jobNumber, int actionType, int actionTarget) : action()
{
    job = jobNumber;
    type = actionType;
    target = actionTarget;
}

action::~action()
{
    --liveObjects;
}

int action::Release()
{
    // Kept in a local because refCount is gone once the object is deleted.
    const int left = --refCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

node::node()
{
    ++liveObjects;
}

node::~node()
{
    for (node* child : children) {
        child->Release();
    }
    --liveObjects;
}

int node::Release()
{
    const int left = --refCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

void node::AddChild(node* child)
{
    Append(children, child);
}

std::size_t node::CopyChildren(node** copies) const
{
    return CopyReferences(children, copies);
}

bool node::IsSatisfied() const
{
    // Children are checked for OR as well as AND: an OR over leaves with matched 1 and 0 is not
    // satisfied, as each alternative needs its unit. An AND or OR node's own matched flag is not
    // consulted.
    for (const node* child : children) {
        if (!child->IsSatisfied()) {
            return false;
        }
    }
    return op == eOperatorAnd || op == eOperatorOr || matched != 0;
}

tree::tree(int jobNumber) : job(jobNumber)
{
    ++liveObjects;
}

tree::~tree()
{
    if (condition != nullptr) {
        condition->Release();
    }
    for (action* held : actions) {
        held->Release();
    }
    --liveObjects;
}

void tree::AddAction(action* added)
{
    Append(actions, added);
}

std::size_t tree::CopyActions(action** copies) const
{
    return CopyReferences(actions, copies);
}

node* tree::GetCondition() const
{
    if (condition != nullptr) {
        condition->AddReference();
    }
    return condition;
}

void tree::SetCondition(node* newCondition)
{
    if (condition != nullptr) {
        condition->Release();
    }
    condition = newCondition;
}

bool tree::IsSatisfied() const
{
    if (condition != nullptr && !condition->IsSatisfied()) {
        return false;
    }
    // A tree with neither condition nor actions passes both checks and counts as satisfied.
    for (const action* held : actions) {
        if (held->consumed == 0) {
            return false;
        }
    }
    return true;
}

std::vector<Held<node>> CopiedChildren(const node& parent)
{
    return Copied<node>(parent, parent.ChildCount(), &node::CopyChildren);
}

std::vector<Held<action>> CopiedActions(const tree& owner)
{
    return Copied<action>(owner, owner.ActionCount(), &tree::CopyActions);
}

}  // namespace Orla
