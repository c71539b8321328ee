// The log dump of a converted entity, and the names it prints.
#include <cstdint>
#include <string>

#include "job_model.h"
#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

namespace {

using QX_KEL::uLogger;

struct OperatorName {
    uint32_t word;
    const char* name;
    const char* negatedName;
};

// NOT has no name of its own here: a negated node prints the name of what it
// negates.
constexpr OperatorName kOperatorNames[] = {
    {kOperatorWordEqual, "==", "!="},
    {kOperatorWordLess, "<", "!<"},
    {kOperatorWordGreater, ">", "!>"},
    {kOperatorWordLessOrEqual, "<=", "!<="},
    {kOperatorWordGreaterOrEqual, ">=", "!>="},
    {kOperatorWordRange, "RANGE", "!RANGE"},
    {kOperatorWordAnd, "AND", "!AND"},
    {kOperatorWordOr, "OR", "!OR"},
};

struct NamedCode {
    uint32_t code;
    const char* name;
};

#define QX_LUMENARM_NAMED_CODE(name, value) {value, #name},

// The host's action names, by value.
constexpr NamedCode kActionNames[] = {QX_HOST_JOB_TREE_ACTIONS(QX_LUMENARM_NAMED_CODE)};

// The Arm cores' own inputs, then the host's: 117 names. The first of a
// code is the one printed.
constexpr NamedCode kInputNames[] = {
    {0x1001, "PRG_ADDRESS"},
    {0x1008, "DATA_READ_ADDR_A"},
    {0x1108, "DATA_READ_ADDR_B"},
    {0x1006, "DATA_WRITE_ADDR_A"},
    {0x1106, "DATA_WRITE_ADDR_B"},
    {0x1009, "DATA_READ_A"},
    {0x1109, "DATA_READ_B"},
    {0x1007, "DATA_WRITE_A"},
    {0x1107, "DATA_WRITE_B"},
    {0x20038, "SQ_ET0_EVT"},
    {0x20039, "SQ_ET1_EVT"},
    {70, "STATE0_EVT"},
    {71, "STATE1_EVT"},
    {72, "STATE2_EVT"},
    {73, "STATE3_EVT"},
    {0x2003A, "COUNTER_EVT"},
    {0x2003B, "STATE_EVT"},
    QX_HOST_JOB_TREE_INPUTS(QX_LUMENARM_NAMED_CODE)
};

#undef QX_LUMENARM_NAMED_CODE

// The 17 names listed above plus the host's list must add up to 117, so a change in the host's
// list stops the build here.
static_assert(sizeof kInputNames / sizeof kInputNames[0] == 117, "the dump names 117 inputs");
// ActionName indexes this table by action code, so the count must be eActionEnd + 1 and the last
// entry must sit at its own value.
static_assert(sizeof kActionNames / sizeof kActionNames[0] == eActionEnd + 1, "every action once");
static_assert(kActionNames[eActionEnd].code == eActionEnd, "every action at its value");

// The action code is the low 12 bits of a kind; higher bits are dropped before the lookup, so
// 0x3005 is looked up as 5.
constexpr uint32_t kActionKindCodeBits = 0xFFF;
constexpr int kRecordFlags = uLogger::kMessage;
constexpr int kTimeStamp = uLogger::kTimeOfDay;

// The range test guards the indexing: a code below eActionGoToState or above eActionEnd gives
// null, and the caller prints its own text.
const char* ActionName(uint32_t kind)
{
    const uint32_t code = kind & kActionKindCodeBits;
    return code >= eActionGoToState && code <= eActionEnd ? kActionNames[code].name : nullptr;
}

// The codes are sparse, so the table is scanned rather than indexed. Null when no entry has the
// code.
const char* InputNameOf(int32_t input)
{
    for (const NamedCode& entry : kInputNames) {
        if (entry.code == static_cast<uint32_t>(input)) {
            return entry.name;
        }
    }
    return nullptr;
}

bool PrintsInitialValue(uint32_t kind)
{
    return kind == kActionKindInitializeCounter || kind == kActionKindInitializeCounter64 ||
           kind == kActionKindInitializeTimer;
}

// Walks the tree depth first and prints one IF block per leaf. An AND over two comparisons thus
// prints two blocks with nothing to show the AND. A node with kOperatorWordNone prints nothing,
// and its children are not visited.
void DumpCondition(uLogger& logger, const CIfCondition& condition)
{
    if (condition.op == kOperatorWordNone) {
        return;
    }
    // An operator prints its operands only.
    if (!condition.children.empty()) {
        for (const auto& child : condition.children) {
            DumpCondition(logger, *child);
        }
        return;
    }
    logger.Print(kRecordFlags, kTimeStamp, "\t\tIF: \n");
    const char* input = InputNameOf(condition.input);
    logger.Print(kRecordFlags, kTimeStamp, "\t\t\t%s", input != nullptr ? input : "-Unknown Input-");
    const char* op = OperatorWordName(condition.op);
    // The backslash keeps the two question marks apart: unescaped, they would form a trigraph with
    // the dash, which older C++ standards turn into a tilde.
    logger.Print(kRecordFlags, kTimeStamp, "%s \t", op != nullptr ? op : "  -?\?- ");
    logger.Print(kRecordFlags, kTimeStamp, "\t\t\t0x%x \tMask: 0x%x\n", static_cast<uint32_t>(condition.value),
                 static_cast<uint32_t>(condition.mask));
}

}  // namespace

// Strips the NOT bit, finds the plain operator, then picks the spelling by that bit:
// kOperatorWordEqual with kOperatorWordNot gives "!=". Null for a word that is not in the table.
const char* OperatorWordName(uint32_t word)
{
    const uint32_t plain = word & ~kOperatorWordNot;
    for (const OperatorName& entry : kOperatorNames) {
        if (entry.word == plain) {
            return (word & kOperatorWordNot) != 0 ? entry.negatedName : entry.name;
        }
    }
    return nullptr;
}

void CARMEntity::DumpEntity(int index) const
{
    QX_KEL::uLogManager& logs = QX_KEL::uLogManager::Instance();
    // At a log level of 0 or below the logger is not even asked for, and the dump ends before any
    // formatting.
    uLogger* logger = logs.Level() > 0 ? logs.CurrentLogger() : nullptr;
    if (logger == nullptr) {
        return;
    }
    if (stateNumber == -1) {
        logger->Print(kRecordFlags, kTimeStamp, "ARM Entity: Tree %d", index);
    } else {
        logger->Print(kRecordFlags, kTimeStamp, "ARM Entity: Tree %d\tState %d", index, stateNumber);
    }
    logger->Print(kRecordFlags, kTimeStamp, "\t\tActions:\n");
    for (const CEntityAction& action : actions) {
        const char* name = ActionName(action.kind);
        if (name != nullptr) {
            logger->Print(kRecordFlags, kTimeStamp, "\t\t\t%s\n", name);
        } else {
            logger->Print(kRecordFlags, kTimeStamp, "\t\t\t-Unknown Action-\n");
        }
        logger->Print(kRecordFlags, kTimeStamp, "\t\tAction Target ID: %d\n", action.targetId);
        if (PrintsInitialValue(action.kind)) {
            // std::to_string follows the value's own integer type, so the format string needs no
            // matching width or sign.
            logger->Print(kRecordFlags, kTimeStamp, "\t\tInitial Value: %s\n",
                          std::to_string(action.initialValue).c_str());
        }
    }
    if (condition != nullptr) {
        DumpCondition(*logger, *condition);
    }
}

}  // namespace LumenArm
