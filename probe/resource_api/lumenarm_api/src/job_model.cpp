/*
 * Maps the host's operators to operator words, and copies, links and resets the condition trees
 * and entities that resources mark while they allocate. A node owns its children and points back
 * to its parent; AddChild sets both directions together. The copy constructor and Clone share
 * CopyScalars but differ in the links and lists they carry over.
 */
#include "job_model.h"

#include <algorithm>

namespace LumenArm {

// RANGE gives 0x70000, that is 0x20000 | 0x10000 | 0x40000. The unknown word has all bits set, so
// a test of one bit, such as kOperatorWordAnd, succeeds on it: compare the whole word.
uint32_t OperatorWord(uint32_t op)
{
    switch (op) {
    case eOperatorEqual:
        return kOperatorWordEqual;
    case eOperatorLess:
        return kOperatorWordLess;
    case eOperatorGreater:
        return kOperatorWordGreater;
    case eOperatorLessOrEqual:
        return kOperatorWordLessOrEqual;
    case eOperatorGreaterOrEqual:
        return kOperatorWordGreaterOrEqual;
    case eOperatorRange:
        return kOperatorWordRange;
    case eOperatorAnd:
        return kOperatorWordAnd;
    case eOperatorOr:
        return kOperatorWordOr;
    case eOperatorNot:
        return kOperatorWordNot;
    default:
        return kOperatorWordUnknown;
    }
}

// The copy names the source's parent without being among that parent's children, until AddChild
// replaces the link.
CIfCondition::CIfCondition(const CIfCondition& other)
    : parent(other.parent), resources(other.resources), blockingJobs(other.blockingJobs)
{
    CopyScalars(other);
    MergeChildren(other);
}

std::unique_ptr<CIfCondition> CIfCondition::Clone() const
{
    auto clone = std::make_unique<CIfCondition>();
    clone->CopyScalars(*this);
    clone->hasMask = true;
    clone->resources = resources;
    for (const auto& child : children) {
        clone->AddChild(child->Clone());
    }
    return clone;
}

int CIfCondition::MergeChildren(const CIfCondition& from)
{
    // from must be another node: AddChild grows this node's vector, which would invalidate a loop
    // over it.
    for (const auto& child : from.children) {
        AddChild(std::make_unique<CIfCondition>(*child));
    }
    return static_cast<int>(from.children.size());
}

CIfCondition& CIfCondition::AddChild(std::unique_ptr<CIfCondition> child)
{
    child->parent = this;
    children.push_back(std::move(child));
    return *children.back();
}

void CIfCondition::ClearAllocation()
{
    taken = false;
    ownerUnit = -1;
    for (const auto& child : children) {
        child->ClearAllocation();
    }
}

// A new scalar field has to be added here, or copies and clones silently keep its default.
void CIfCondition::CopyScalars(const CIfCondition& other)
{
    input = other.input;
    op = other.op;
    value = other.value;
    upperValue = other.upperValue;
    ownerUnit = other.ownerUnit;
    inputSet = other.inputSet;
    jobNumber = other.jobNumber;
    counterRef = other.counterRef;
    rangePair = other.rangePair;
    dataByte = other.dataByte;
    mask = other.mask;
    hasMask = other.hasMask;
    dataSize = other.dataSize;
    taken = other.taken;
    synthesised = other.synthesised;
    qualifier = other.qualifier;
    inputCode = other.inputCode;
    inputParam = other.inputParam;
    counterWidth = other.counterWidth;
    counterTarget = other.counterTarget;
}

bool AllActionsTaken(const std::list<CEntityAction>& actions)
{
    return std::all_of(actions.begin(), actions.end(), [](const CEntityAction& action) { return action.taken; });
}

bool CARMEntity::IsFullyAllocated() const
{
    // Only the root's flag is read, so whatever takes a condition tree has to mark its root.
    return (condition == nullptr || condition->taken) && AllActionsTaken(actions);
}

void CARMEntity::ResetAllocation()
{
    if (condition != nullptr) {
        condition->ClearAllocation();
    }
    for (CEntityAction& action : actions) {
        action.taken = false;
        action.resource = nullptr;
        action.resourceValue = 0;
    }
}

}  // namespace LumenArm
