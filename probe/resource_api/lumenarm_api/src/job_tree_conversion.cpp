// The conversion of the host's job tree into entities (job_model.h).
#include <algorithm>
#include <memory>

#include "combined_analysis_module.h"

namespace LumenArm {

namespace {

constexpr uint32_t kLowByte = 0xFF;
// An eventCode of all ones names no input.
constexpr uint32_t kNoInput = 0xFFFFFFFF;

// Resource codes of which one action node makes one action: a second of
// them ends the node's actions.
bool IsOncePerNodeCode(uint32_t targetCode)
{
    return targetCode == 64 || targetCode == 66 || targetCode == 69;
}

bool IsOperator(uint32_t op)
{
    return op == eOperatorAnd || op == eOperatorOr || op == eOperatorNot;
}

bool IsInitializeCounter(uint32_t kind)
{
    return kind == kActionKindInitializeCounter || kind == kActionKindInitializeCounter64;
}

bool IsDataBusInput(uint32_t inputCode)
{
    return inputCode == eInputWriteDataBus || inputCode == eInputReadDataBus;
}

class JobTreeConverter {
public:
    JobTreeConverter(int jobNumber, bool testMode, EntityList& entities)
        : jobNumber_(jobNumber), testMode_(testMode), entities_(entities)
    {
    }

    int Convert(const JobTreeNode* root)
    {
        const JobTreeNode* node = root;
        if (node == nullptr) {
            return kJobTreeConverted;
        }
        if (node->kind == eNodeJobRoot) {
            if (node->right != nullptr) {
                ConvertUnconditionalChain(*node->right);
            }
            if (node->left != nullptr) {
                ConvertIfChain(*node->left, -1);
            }
            node = node->sub;
            if (node == nullptr) {
                return kJobTreeConverted;
            }
        }
        if (node->kind == eNodeIf) {
            ConvertIfChain(*node, -1);
            node = node->sub;
        }
        if (node == nullptr || node->kind != eNodeState) {
            return kJobTreeConverted;
        }
        for (const JobTreeNode* state = node; state != nullptr; state = state->next) {
            if (!ConvertState(*state)) {
                return kJobTreeNotConvertible;
            }
        }
        return kJobTreeConverted;
    }

private:
    std::unique_ptr<CIfCondition> NewCondition(uint32_t op) const
    {
        auto condition = std::make_unique<CIfCondition>();
        condition->jobNumber = jobNumber_;
        condition->op = op;
        return condition;
    }

    // An action chain without a condition: one entity, in the state of its
    // first node.
    void ConvertUnconditionalChain(const JobTreeNode& first)
    {
        auto entity = std::make_unique<CARMEntity>(jobNumber_, first.number - 1);
        ConvertActions(&first, entity);
        if (entity->condition == nullptr) {
            entity->condition = NewCondition(kOperatorWordNone);
        }
        entities_.push_back(std::move(entity));
    }

    // False for a state whose first node is not an IF of a state.
    bool ConvertState(const JobTreeNode& state)
    {
        const int stateNumber = state.number - 1;
        if (state.sub == nullptr) {
            // A state without IF still takes its place among the states.
            auto placeholder = std::make_unique<CARMEntity>(-1, stateNumber);
            placeholder->condition = std::make_unique<CIfCondition>();
            placeholder->condition->jobNumber = jobNumber_;
            entities_.push_back(std::move(placeholder));
            return true;
        }
        if (state.sub->kind != eNodeStateIf) {
            return false;
        }
        ConvertIfChain(*state.sub, stateNumber);
        return true;
    }

    // The IF in the state, then the IFs that follow it (by sub) in none.
    void ConvertIfChain(const JobTreeNode& first, int stateNumber)
    {
        const JobTreeNode* ifNode = &first;
        while (ConvertIf(*ifNode, stateNumber)) {
            ifNode = ifNode->sub;
            if (ifNode == nullptr || (ifNode->kind != eNodeIf && ifNode->kind != eNodeStateIf)) {
                return;
            }
            stateNumber = -1;
        }
    }

    // False for an IF without a condition, which gives no entity at all, so
    // that nothing of its actions fires unconditionally, and ends the chain.
    bool ConvertIf(const JobTreeNode& ifNode, int stateNumber)
    {
        if (ifNode.left == nullptr) {
            return false;
        }
        auto entity = std::make_unique<CARMEntity>(jobNumber_, stateNumber);
        // The IF's own entity: counting entities its actions split off keep
        // their own condition, the IF's goes to this one.
        CARMEntity* ifEntity = entity.get();
        if (ifNode.right != nullptr) {
            ConvertActions(ifNode.right, entity);
        }
        std::unique_ptr<CIfCondition> condition;
        const JobTreeNode& left = *ifNode.left;
        bool wrap = stateNumber >= 0;
        if (left.op == eOperatorRange) {
            condition = TopLevelRange(left);
        } else if (IsOperator(left.op)) {
            condition = ConvertOperator(left);
            wrap = wrap && ((condition->rangePair & kRangePairBit) != 0 || (condition->op & kOperatorWordAnd) == 0);
        } else {
            condition = ConvertComparison(left, 0);
        }
        // A state's condition is an AND at its root.
        if (wrap) {
            auto conjunction = NewCondition(kOperatorWordAnd);
            conjunction->AddChild(std::move(condition));
            condition = std::move(conjunction);
        }
        condition->jobNumber = jobNumber_;
        ifEntity->condition = std::move(condition);
        entities_.push_back(std::move(entity));
        return true;
    }

    // The actions of the chain into the entity; an InitializeCounter driven
    // by an input appends the entity and makes the counting entity current.
    void ConvertActions(const JobTreeNode* first, std::unique_ptr<CARMEntity>& current)
    {
        for (const JobTreeNode* node = first; node != nullptr; node = node->next) {
            // A node without target codes still makes one action, of entry 0.
            const uint32_t count = std::max<uint32_t>(1, std::min(node->targetCodeCount, kJobTreeTargetCodes));
            int oncePerNodeCodes = 0;
            for (uint32_t index = 0; index < count; ++index) {
                const uint32_t targetCode = node->targetCodes[index];
                if (IsOncePerNodeCode(targetCode) && ++oncePerNodeCodes > 1) {
                    break;
                }
                const CEntityAction action = MakeAction(*node, targetCode, current->stateNumber);
                if (action.kind == kActionKindGoToFirstState && HoldsAction(*current, kActionKindGoToFirstState)) {
                    continue;
                }
                current->actions.push_back(action);
                if (IsInitializeCounter(action.kind) && node->eventCode != 0) {
                    current = SplitCountingEntity(*node, std::move(current));
                }
            }
        }
    }

    CEntityAction MakeAction(const JobTreeNode& node, uint32_t targetCode, int stateNumber) const
    {
        CEntityAction action;
        action.targetCode = targetCode;
        action.eventCode = node.eventCode;
        action.pinIndex = node.inputCode;
        action.value32 = static_cast<uint32_t>(node.value);
        action.option = node.option;
        action.kind = kActionKindBase + node.actionCode;
        if (node.actionCode == eActionInitializeCounter && node.counterWidth == 64) {
            action.kind = kActionKindInitializeCounter64;
        } else if (node.actionCode == eActionGoToState && node.number == 1) {
            action.kind = kActionKindGoToFirstState;
        }
        action.reloadValue = node.reloadValue;
        action.initialValue = node.initialValue;
        action.targetId = static_cast<int32_t>(node.targetId);
        if (action.kind == kActionKindGoToState) {
            action.nextState = stateNumber + 1;
            action.targetState = node.number;
        }
        action.param = node.param;
        action.jobNumber = jobNumber_;
        action.testMode = testMode_;
        action.counterWidth = node.counterWidth;
        return action;
    }

    static bool HoldsAction(const CARMEntity& entity, uint32_t kind)
    {
        return std::any_of(entity.actions.begin(), entity.actions.end(),
                           [kind](const CEntityAction& action) { return action.kind == kind; });
    }

    // Appends the entity (with an empty condition when it has none) and
    // answers the entity that counts the InitializeCounter's input into its
    // counter.
    std::unique_ptr<CARMEntity> SplitCountingEntity(const JobTreeNode& node, std::unique_ptr<CARMEntity> current)
    {
        if (current->condition == nullptr) {
            current->condition = NewCondition(kOperatorWordNone);
        }
        entities_.push_back(std::move(current));

        auto counting = std::make_unique<CARMEntity>(jobNumber_, node.number - 1);
        CEntityAction increment;
        increment.kind = kActionKindIncrementCounter;
        increment.targetId = static_cast<int32_t>(node.targetId);
        increment.counterWidth = node.counterWidth;
        increment.jobNumber = jobNumber_;
        increment.testMode = testMode_;
        counting->actions.push_back(increment);

        auto condition = NewCondition(kOperatorWordEqual);
        if (node.eventCode != kNoInput) {
            condition->input = static_cast<int32_t>(node.eventCode);
            condition->inputSet = true;
        }
        condition->inputCode = node.eventCode;
        condition->value = 1;
        condition->synthesised = true;
        condition->counterWidth = node.counterWidth;
        condition->counterTarget = node.targetId;
        counting->condition = std::move(condition);
        return counting;
    }

    // What every comparison takes from its node.
    std::unique_ptr<CIfCondition> ComparisonFields(const JobTreeNode& node) const
    {
        auto condition = NewCondition(OperatorWord(node.op));
        condition->inputParam = node.inputParam;
        condition->inputCode = node.inputCode;
        condition->value = node.value;
        if (node.hasMask != 0) {
            condition->mask = node.mask;
            condition->hasMask = true;
        }
        condition->dataSize = node.dataSize;
        condition->qualifier = node.qualifier;
        return condition;
    }

    // A RANGE as the whole condition of an IF stays one node.
    std::unique_ptr<CIfCondition> TopLevelRange(const JobTreeNode& node) const
    {
        auto condition = ComparisonFields(node);
        condition->upperValue = node.upperValue;
        return condition;
    }

    // A comparison; a RANGE becomes the AND of ">=" its lower and "<=" its
    // upper bound.
    std::unique_ptr<CIfCondition> ConvertComparison(const JobTreeNode& node, uint8_t dataByte) const
    {
        auto condition = ComparisonFields(node);
        if (node.inputParam == eInputParamCounterValue || node.inputParam == eInputParamTimerValue) {
            condition->counterRef = static_cast<int32_t>(node.targetId);
        }
        condition->dataByte = dataByte;
        if (node.op != eOperatorRange) {
            return condition;
        }
        condition->op = kOperatorWordGreaterOrEqual;
        auto upper = condition->Clone();
        upper->op = kOperatorWordLessOrEqual;
        upper->value = node.upperValue;
        upper->inputParam = node.inputParam;
        upper->inputCode = node.inputCode;
        auto pair = NewCondition(kOperatorWordAnd);
        pair->rangePair |= kRangePairBit;
        pair->AddChild(std::move(condition));
        pair->AddChild(std::move(upper));
        return pair;
    }

    std::unique_ptr<CIfCondition> ConvertOperand(const JobTreeNode& node, uint8_t dataByte) const
    {
        return IsOperator(node.op) ? ConvertOperator(node) : ConvertComparison(node, dataByte);
    }

    // NOT negates what its operand converts to; AND and OR gather their
    // operands.
    std::unique_ptr<CIfCondition> ConvertOperator(const JobTreeNode& node) const
    {
        if (node.op == eOperatorNot) {
            std::unique_ptr<CIfCondition> negated =
                node.sub != nullptr ? ConvertOperand(*node.sub, 0) : NewCondition(kOperatorWordNone);
            negated->op |= kOperatorWordNot;
            return negated;
        }
        auto condition = NewCondition(OperatorWord(node.op));
        GatherOperands(node, *condition);
        return condition;
    }

    // The operands of an AND or OR into the node: an operand of the same
    // operator adds its own operands, one whose node has the same operator
    // word adds its children (but a RANGE outside a data pair, which stays
    // a pair), any other is a child. In a data pair (a data operand and one
    // that is no address) the comparisons carry the low byte of the value of
    // the operand beside the one on a data bus.
    void GatherOperands(const JobTreeNode& node, CIfCondition& into) const
    {
        const JobTreeNode* left = node.left;
        const JobTreeNode* right = node.right;
        bool dataPair = false;
        uint8_t dataByte = 0;
        if (left != nullptr && right != nullptr) {
            dataPair = (left->inputParam == eInputParamData && right->inputParam != eInputParamAddress) ||
                       (right->inputParam == eInputParamData && left->inputParam != eInputParamAddress);
        }
        if (dataPair) {
            if (IsDataBusInput(left->inputCode)) {
                dataByte = static_cast<uint8_t>(right->value & kLowByte);
            }
            if (IsDataBusInput(right->inputCode)) {
                dataByte = static_cast<uint8_t>(left->value & kLowByte);
            }
        }
        for (const JobTreeNode* operand : {left, right}) {
            if (operand == nullptr) {
                continue;
            }
            if (operand->op == node.op) {
                GatherOperands(*operand, into);
                continue;
            }
            std::unique_ptr<CIfCondition> converted = ConvertOperand(*operand, dataByte);
            const bool keptPair = operand->op == eOperatorRange && !dataPair;
            if (converted->op == into.op && !keptPair) {
                into.MergeChildren(*converted);
            } else {
                into.AddChild(std::move(converted));
            }
        }
    }

    const int jobNumber_;
    const bool testMode_;
    EntityList& entities_;
};

}  // namespace

int CCombinedAnalysisModule::ConvertJobTree(const JobTreeNode* root, EntityList& entities, int jobNumber)
{
    this->jobNumber = jobNumber;
    return JobTreeConverter(jobNumber, testMode, entities).Convert(root);
}

}  // namespace LumenArm
