// Job trees as the debugger host hands them to the core debug-resource APIs,
// for the tests: a builder makes the nodes (JobTreeNode.h), zeroed but for
// what each kind needs, owns them for its life and links them as it is told.
// Every node is a plain record, so a test sets any further field itself
// (eventCode, counterWidth, hasMask and mask, ...).
//
//     HostTesting::JobTreeBuilder tree;
//     JobTreeNode& root = tree.Root();
//     root.sub = &tree.States({&tree.State(1, &tree.StateIf(
//         &tree.Comparison(eOperatorEqual, eInputProgramAddressBus, 0x8000, eInputParamAddress),
//         &tree.Action(eActionHaltCPU, {5}))), &tree.State(2)});
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>

#include "JobTreeNode.h"

namespace HostTesting {

class JobTreeBuilder {
public:
    JobTreeBuilder() = default;
    JobTreeBuilder(const JobTreeBuilder&) = delete;
    JobTreeBuilder& operator=(const JobTreeBuilder&) = delete;

    // The job root; a test links its first IF (left), its action chain
    // (right) and what follows it (sub).
    JobTreeNode& Root();
    // A state of that number (from 1), with its first IF.
    JobTreeNode& State(int32_t number, JobTreeNode* firstIf = nullptr);
    // Links the states by next; the first.
    JobTreeNode& States(std::initializer_list<JobTreeNode*> states);
    // An IF (eNodeIf), or one of a state or after another IF (eNodeStateIf),
    // with its condition and action chain; the next IF goes to sub.
    JobTreeNode& If(JobTreeNode* condition, JobTreeNode* actions = nullptr);
    JobTreeNode& StateIf(JobTreeNode* condition, JobTreeNode* actions = nullptr);

    // A comparison of the input with the value by a comparing operator (1 to
    // 5).
    JobTreeNode& Comparison(uint32_t op, uint32_t inputCode, uint64_t value, uint32_t inputParam = 0);
    // lower <= input <= upper.
    JobTreeNode& Range(uint32_t inputCode, uint64_t lower, uint64_t upper, uint32_t inputParam = 0);
    JobTreeNode& And(JobTreeNode* left, JobTreeNode* right);
    JobTreeNode& Or(JobTreeNode* left, JobTreeNode* right);
    JobTreeNode& Not(JobTreeNode* operand);

    // An action node with its target codes (at most kJobTreeTargetCodes; the
    // count is theirs).
    JobTreeNode& Action(uint32_t actionCode, std::initializer_list<uint32_t> targetCodes);
    // Links the actions by next; the first.
    JobTreeNode& Actions(std::initializer_list<JobTreeNode*> actions);

private:
    // A zeroed node: kind 0, as the host leaves it on condition and action
    // nodes, which are told apart by their place.
    JobTreeNode& Make();
    static JobTreeNode& Linked(std::initializer_list<JobTreeNode*> nodes);

    // A deque keeps the nodes where they were made.
    std::deque<JobTreeNode> nodes_;
};

}  // namespace HostTesting
