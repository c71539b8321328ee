// The conversion of a host job tree into the accelerator's trees: walked
// from the root (its own action chain, its IF chain, then what follows it),
// each IF a tree of its actions and its condition. Only "==" comparisons
// become leaves; any other operator becomes a node over its operands that
// only its matched flag, which no unit sets, would satisfy.
#include <memory>
#include <new>

#include "orla_system.h"

namespace Orla {

namespace {

bool IsIf(const JobTreeNode& host)
{
    return host.kind == eNodeIf || host.kind == eNodeStateIf;
}

// Runs a conversion step, which answers true when it failed; an object that
// cannot be made fails it too.
template <typename Step>
bool Failed(Step&& step)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return true;
    }
}

}  // namespace

bool OrlaSystem::ConvertJobTree(int jobNumber, const JobTreeNode* root, TreeList& trees)
{
    return Failed([&] {
        const JobTreeNode* next = root;
        if (root->kind == eNodeJobRoot) {
            if (root->right != nullptr) {
                // A chain that cannot be converted leaves no tree, and the
                // job is refused as not placed, or as empty.
                ConvertActionList(root->right, jobNumber, trees);
            }
            if (root->left != nullptr && ConvertIfChain(root->left, jobNumber, trees)) {
                return true;
            }
            next = root->sub != nullptr ? root->sub : root->next;
            if (next == nullptr) {
                return false;
            }
        }
        if (IsIf(*next)) {
            if (ConvertIfChain(next, jobNumber, trees)) {
                return true;
            }
            next = next->sub;
        }
        if (next != nullptr && next->kind == eNodeState) {
            for (const JobTreeNode* state = next; state != nullptr; state = state->next) {
                if (ConvertIfChain(state, jobNumber, trees)) {
                    return true;
                }
            }
        }
        return false;
    });
}

bool OrlaSystem::ConvertActionList(const JobTreeNode* chain, int jobNumber, TreeList& trees)
{
    return Failed([&] {
        std::unique_ptr<tree> current;
        if (ConvertActions(chain, jobNumber, current, trees)) {
            return true;
        }
        trees.push_back(std::move(current));
        return false;
    });
}

bool OrlaSystem::ConvertIfChain(const JobTreeNode* first, int jobNumber, TreeList& trees)
{
    return Failed([&] {
        for (const JobTreeNode* host = first; host != nullptr;) {
            auto current = std::make_unique<tree>(jobNumber);
            if (host->right != nullptr && ConvertActions(host->right, jobNumber, current, trees)) {
                return true;
            }
            // An IF without a condition gives no tree; a state has none and
            // goes on to its IF chain.
            if (host->left != nullptr) {
                Held<node> condition;
                const bool failed = IsInputOperator(host->left->op)
                                        ? ConvertInput(*host->left, jobNumber, condition)
                                        : ConvertExpression(*host->left, jobNumber, condition);
                if (failed) {
                    return true;
                }
                condition->job = jobNumber;
                current->SetCondition(condition.Take());
                trees.push_back(std::move(current));
            }
            host = host->sub != nullptr && IsIf(*host->sub) ? host->sub : nullptr;
        }
        return false;
    });
}

bool OrlaSystem::ConvertActions(const JobTreeNode* chain, int jobNumber, std::unique_ptr<tree>& current,
                                TreeList& trees)
{
    return Failed([&] {
        if (!current) {
            current = std::make_unique<tree>(jobNumber);
        }
        for (const JobTreeNode* host = chain; host != nullptr; host = host->next) {
            current->AddAction(new action(jobNumber, static_cast<int>(host->actionCode),
                                          static_cast<int>(host->inputCode)));
            if (host->actionCode != eActionInitializeCounter || host->eventCode == 0) {
                continue;
            }
            // No unit counts, so such a job is refused; its counting tree
            // says which event it counts.
            trees.push_back(std::move(current));
            current = std::make_unique<tree>(jobNumber);
            current->AddAction(new action(jobNumber, eActionIncrementCounter, -1));
            auto* event = new node;
            event->job = jobNumber;
            event->op = eOperatorEqual;
            event->inputKind = static_cast<int>(host->eventCode);
            event->value = 1;
            current->SetCondition(event);
            if (host->next != nullptr) {
                trees.push_back(std::move(current));
                current = std::make_unique<tree>(jobNumber);
            }
        }
        return false;
    });
}

bool OrlaSystem::ConvertInput(const JobTreeNode& comparison, int jobNumber, Held<node>& slot)
{
    return Failed([&] {
        Held<node> leaf(new node);
        leaf->job = jobNumber;
        leaf->op = static_cast<int>(comparison.op);
        leaf->value = comparison.value;
        leaf->mask = comparison.mask;
        leaf->accessSize = static_cast<int>(comparison.dataSize);
        leaf->inputKind = comparison.inputParam == eInputParamCounterValue ? kCounterValueInput
                                                                           : static_cast<int>(comparison.inputCode);
        if (slot) {
            slot->AddChild(leaf.Take());
        } else {
            slot = std::move(leaf);
        }
        return false;
    });
}

bool OrlaSystem::ConvertExpression(const JobTreeNode& expression, int jobNumber, Held<node>& slot)
{
    return Failed([&] {
        // Equal operators merge: A AND (B AND C) is one AND of three.
        const bool merges = slot && slot->op == static_cast<int>(expression.op);
        Held<node> made;
        if (!merges) {
            made = Held<node>(new node);
            made->job = jobNumber;
            made->op = static_cast<int>(expression.op);
        }
        Held<node>& working = merges ? slot : made;
        for (const JobTreeNode* operand : {expression.left, expression.right}) {
            if (operand == nullptr) {
                continue;
            }
            const bool failed = IsInputOperator(operand->op) ? ConvertInput(*operand, jobNumber, working)
                                                             : ConvertExpression(*operand, jobNumber, working);
            if (failed) {
                return true;
            }
        }
        if (made) {
            if (slot) {
                slot->AddChild(made.Take());
            } else {
                slot = std::move(made);
            }
        }
        return false;
    });
}

}  // namespace Orla
