#include "host_testing/job_tree_builder.h"

#include <algorithm>
#include <stdexcept>

namespace HostTesting {

JobTreeNode& JobTreeBuilder::Root()
{
    return Make();
}

JobTreeNode& JobTreeBuilder::State(int32_t number, JobTreeNode* firstIf)
{
    JobTreeNode& node = Make();
    node.kind = eNodeState;
    node.number = number;
    node.sub = firstIf;
    return node;
}

JobTreeNode& JobTreeBuilder::States(std::initializer_list<JobTreeNode*> states)
{
    return Linked(states);
}

JobTreeNode& JobTreeBuilder::If(JobTreeNode* condition, JobTreeNode* actions)
{
    JobTreeNode& node = Make();
    node.kind = eNodeIf;
    node.left = condition;
    node.right = actions;
    return node;
}

JobTreeNode& JobTreeBuilder::StateIf(JobTreeNode* condition, JobTreeNode* actions)
{
    JobTreeNode& node = If(condition, actions);
    node.kind = eNodeStateIf;
    return node;
}

JobTreeNode& JobTreeBuilder::Comparison(uint32_t op, uint32_t inputCode, uint64_t value, uint32_t inputParam)
{
    JobTreeNode& node = Make();
    node.op = op;
    node.inputCode = inputCode;
    node.value = value;
    node.inputParam = inputParam;
    return node;
}

JobTreeNode& JobTreeBuilder::Range(uint32_t inputCode, uint64_t lower, uint64_t upper, uint32_t inputParam)
{
    JobTreeNode& node = Comparison(eOperatorRange, inputCode, lower, inputParam);
    node.upperValue = upper;
    return node;
}

JobTreeNode& JobTreeBuilder::And(JobTreeNode* left, JobTreeNode* right)
{
    JobTreeNode& node = Make();
    node.op = eOperatorAnd;
    node.left = left;
    node.right = right;
    return node;
}

JobTreeNode& JobTreeBuilder::Or(JobTreeNode* left, JobTreeNode* right)
{
    JobTreeNode& node = And(left, right);
    node.op = eOperatorOr;
    return node;
}

JobTreeNode& JobTreeBuilder::Not(JobTreeNode* operand)
{
    JobTreeNode& node = Make();
    node.op = eOperatorNot;
    node.sub = operand;
    return node;
}

JobTreeNode& JobTreeBuilder::Action(uint32_t actionCode, std::initializer_list<uint32_t> targetCodes)
{
    if (targetCodes.size() > kJobTreeTargetCodes) {
        throw std::invalid_argument("a job tree's action node holds at most 66 target codes");
    }
    JobTreeNode& node = Make();
    node.actionCode = actionCode;
    node.targetCodeCount = static_cast<uint32_t>(targetCodes.size());
    std::copy(targetCodes.begin(), targetCodes.end(), node.targetCodes);
    return node;
}

JobTreeNode& JobTreeBuilder::Actions(std::initializer_list<JobTreeNode*> actions)
{
    return Linked(actions);
}

JobTreeNode& JobTreeBuilder::Make()
{
    return nodes_.emplace_back(JobTreeNode{});
}

JobTreeNode& JobTreeBuilder::Linked(std::initializer_list<JobTreeNode*> nodes)
{
    if (nodes.size() == 0) {
        throw std::invalid_argument("a chain of job-tree nodes needs a first node");
    }
    for (auto node = nodes.begin(); node + 1 != nodes.end(); ++node) {
        (*node)->next = *(node + 1);
    }
    return **nodes.begin();
}

}  // namespace HostTesting
