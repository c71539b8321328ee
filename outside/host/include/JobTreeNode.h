// The debugger host's job-tree record, as the core debug-resource APIs read
// it. The host's event-triggering framework describes each job as a tree of
// these records (the job root, states, IF conditions, operators, comparisons
// and actions), all of one layout; it owns the tree and keeps it valid for
// the length of one programming call, and the APIs only read it.
//
// The layout is the host's: every field sits at the byte offset pinned below,
// little-endian, and the bytes between the fields are the host's own.
//
// The enumerators are the host's values: node kinds, condition operators,
// actions and inputs. The action and input lists are also given as X-macros
// (QX_HOST_JOB_TREE_ACTIONS, QX_HOST_JOB_TREE_INPUTS) for tables that name
// each value.
#pragma once

#include <cstddef>
#include <cstdint>

// What a node is (kind).
enum JobTreeNodeKind : uint32_t {
    eNodeJobRoot = 0,
    eNodeState = 1,
    eNodeIf = 6,
    // An IF that belongs to a state, or that follows another IF.
    eNodeStateIf = 7,
};

// The operator of a condition node (op).
enum JobTreeOperator : uint32_t {
    eOperatorEqual = 1,
    eOperatorLess = 2,
    eOperatorGreater = 3,
    eOperatorLessOrEqual = 4,
    eOperatorGreaterOrEqual = 5,
    eOperatorRange = 6,
    eOperatorAnd = 7,
    eOperatorOr = 8,
    eOperatorNot = 9,
};

// What the second code word of a comparison's input says of its operand
// (inputParam), where the APIs read it.
enum JobTreeInputParam : uint32_t {
    eInputParamAddress = 1,
    eInputParamData = 2,
    eInputParamCounterValue = 4,
    eInputParamTimerValue = 5,
};

// The host's actions (actionCode), in value order.
#define QX_HOST_JOB_TREE_ACTIONS(X)       \
    X(eActionNone, 0)                     \
    X(eActionGoToState, 1)                \
    X(eActionStartTrace, 2)               \
    X(eActionEndTrace, 3)                 \
    X(eActionTraceTrigger, 4)             \
    X(eActionStoreSample, 5)              \
    X(eActionDontStore, 6)                \
    X(eActionPCTag, 7)                    \
    X(eActionEnableHLNKXmit, 8)           \
    X(eActionDisableHLNKXmit, 9)          \
    X(eActionEnableHLNKRcv, 10)           \
    X(eActionDisableHLNKRcv, 11)          \
    X(eActionEnableDMA, 12)               \
    X(eActionDisableDMA, 13)              \
    X(eActionStartTimer, 14)              \
    X(eActionStopTimer, 15)               \
    X(eActionStartCounter, 16)            \
    X(eActionStopCounter, 17)             \
    X(eActionReloadCounter, 18)           \
    X(eActionReloadTimer, 19)             \
    X(eActionReloadComparator, 20)        \
    X(eActionHaltCPU, 21)                 \
    X(eActionDrivePin0, 22)               \
    X(eActionIncrementCounter, 23)        \
    X(eActionDecrementCounter, 24)        \
    X(eActionRTOSInterrupt, 25)           \
    X(eActionInitializeCounter, 26)       \
    X(eActionInitializeTimer, 27)         \
    X(eActionDisableLUMENUNIT, 28)        \
    X(eActionEnableGlobalBreakpoints, 29) \
    X(eActionEndAllTrace, 30)             \
    X(eActionTriggerTransmitter, 31)      \
    X(eActionEnd, 32)

// The host's inputs of a comparison (inputCode), in value order.
#define QX_HOST_JOB_TREE_INPUTS(X)               \
    X(eInputProgramAddressBus, 1)                \
    X(eInputFlattenedProgramAddressBus, 2)       \
    X(eInputProgramAddressBusRead, 3)            \
    X(eInputProgramAddressBusWrite, 4)           \
    X(eInputProgramDataBus, 5)                   \
    X(eInputWriteAddressBus, 6)                  \
    X(eInputWriteDataBus, 7)                     \
    X(eInputReadAddressBus, 8)                   \
    X(eInputReadDataBus, 9)                      \
    X(eInputDataAddressBus, 10)                  \
    X(eInputDataDataBus, 11)                     \
    X(eInputBranches, 12)                        \
    X(eInputNOP, 13)                             \
    X(eInputInterruptAcknowledge, 14)            \
    X(eInputXDMAInterrupt, 15)                   \
    X(eInputL2SnoopsToL1DwRetData, 16)           \
    X(eInputL2SnoopsToL1D, 17)                   \
    X(eInputL2CleanDirtyVictimsReplace, 18)      \
    X(eInputL2DirtyVictimsReplaceTC, 19)         \
    X(eInputTCRWToL2NotFromL2, 20)               \
    X(eInputL2RWMiss, 21)                        \
    X(eInputL2RWHit, 22)                         \
    X(eInputL1DStall, 23)                        \
    X(eInputL1DCleanDirtyVictimsReplace, 24)     \
    X(eInputL1DDirtyVictimsReplaceL2, 25)        \
    X(eInputL1DRWMissOnP1, 26)                   \
    X(eInputL1DRWMissOnP0, 27)                   \
    X(eInputL1DRWHitOnP1, 28)                    \
    X(eInputL1DRWHitOnP0, 29)                    \
    X(eInputL2ToL1DSnoopHitDirtyLine, 30)        \
    X(eInputL2ToL1DSnoopHitCleanLine, 31)        \
    X(eInputL2ToL1DSnoopMissed, 32)              \
    X(eInputL1IReadMissStall, 33)                \
    X(eInputL1IReadMiss, 34)                     \
    X(eInputL1IReadHit, 35)                      \
    X(eInputPipelineStall, 36)                   \
    X(eInputExecutionPacket, 37)                 \
    X(eInputInterruptContextSwitch, 38)          \
    X(eInputNonNOPInstruction, 39)               \
    X(eInputLOADIREG, 40)                        \
    X(eInputVINSTRJAM, 41)                       \
    X(eInputDBGACK, 42)                          \
    X(eInputDPINTCMD, 43)                        \
    X(eInputVHPI, 44)                            \
    X(eInputPF_HPI, 45)                          \
    X(eInputPF_RPT, 46)                          \
    X(eInputPF_SPR, 47)                          \
    X(eInputPF_PAG0, 48)                         \
    X(eInputPF_SPW, 49)                          \
    X(eInputPF_INSTR, 50)                        \
    X(eInputPF_INTJAM, 51)                       \
    X(eInputPF_RPM, 52)                          \
    X(eInputPF_FST, 53)                          \
    X(eInputPF_LST, 54)                          \
    X(eInputHLNKRcvComplete, 55)                 \
    X(eInputHLNKXmitComplete, 56)                \
    X(eInputET0, 57)                             \
    X(eInputET1, 58)                             \
    X(eInputTraceTimestamp, 59)                  \
    X(eInputTraceProgramAddressBus, 60)          \
    X(eInputTraceFlattenedProgramAddressBus, 61) \
    X(eInputTraceProgramAddressBusRead, 62)      \
    X(eInputTraceProgramAddressBusWrite, 63)     \
    X(eInputTraceWriteAddressBus, 64)            \
    X(eInputTraceWriteDataBus, 65)               \
    X(eInputTraceReadAddressBus, 66)             \
    X(eInputTraceReadDataBus, 67)                \
    X(eInputTraceASICDataBus, 68)                \
    X(eInputTraceDataBuses, 69)                  \
    X(eInputState0, 70)                          \
    X(eInputState1, 71)                          \
    X(eInputState2, 72)                          \
    X(eInputState3, 73)                          \
    X(eInputTracePCTag, 74)                      \
    X(eInputTraceWriteMemoryAccessType, 75)      \
    X(eInputTraceReadMemoryAccessType, 76)       \
    X(eInputTraceWriteMemoryAccessSize, 77)      \
    X(eInputTraceReadMemoryAccessSize, 78)       \
    X(eInputTraceRcvrStatus, 79)                 \
    X(eInputTraceDcdrStatus, 80)                 \
    X(eInputTraceTimestampMin, 81)               \
    X(eInputTraceTimestampMax, 82)               \
    X(eInputTraceProgramDataBus, 83)             \
    X(eInputTraceError, 84)                      \
    X(eInputDataBusB, 85)                        \
    X(eInputDataBusC, 86)                        \
    X(eInputDataBusD, 87)                        \
    X(eInputDataBusE, 88)                        \
    X(eInputDataBusF, 89)                        \
    X(eInputXDMAComplete, 90)                    \
    X(eInputICacheMiss, 91)                      \
    X(eInputPPUStall, 92)                        \
    X(eInputIStall, 93)                          \
    X(eInputDStall, 94)                          \
    X(eInputInstruction, 95)                     \
    X(eInputIdle, 96)                            \
    X(eInputMemAccess, 97)                       \
    X(eInputAbort, 98)                           \
    X(eInputReadConstantAddressBus, 99)          \
    X(eInputReadConstantDataBus, 100)

#define QX_HOST_JOB_TREE_ENUMERATOR(name, value) name = value,

enum JobTreeAction : uint32_t { QX_HOST_JOB_TREE_ACTIONS(QX_HOST_JOB_TREE_ENUMERATOR) };

enum JobTreeInput : uint32_t { QX_HOST_JOB_TREE_INPUTS(QX_HOST_JOB_TREE_ENUMERATOR) };

#undef QX_HOST_JOB_TREE_ENUMERATOR

// The number of entries the record holds in targetCodes.
constexpr uint32_t kJobTreeTargetCodes = 66;

struct JobTreeNode {
    uint8_t host0[16];
    // eNodeJobRoot, eNodeState, eNodeIf or eNodeStateIf.
    uint32_t kind;
    uint8_t host20[20];
    // A state's number, counted from 1; a GoToState's target state; the
    // state of the entity that counts for a counting InitializeCounter.
    int32_t number;
    // A condition's JobTreeOperator.
    uint32_t op;
    // A comparison's JobTreeInput (or the APIs' own input code); an action's
    // pin.
    uint32_t inputCode;
    // An action's JobTreeAction.
    uint32_t actionCode;
    // A comparison's second input code word (JobTreeInputParam).
    uint32_t inputParam;
    uint8_t host60[4];
    // The comparand, or the lower bound of a RANGE; an action's value.
    uint64_t value;
    uint64_t upperValue;
    uint8_t hasMask;
    uint8_t host81[7];
    uint64_t mask;
    uint32_t qualifier;
    // Access size in bits.
    uint32_t dataSize;
    // An action's target (counter, timer, comparator); the counter or timer
    // a counter or timer value is compared with.
    uint32_t targetId;
    // The input that drives an action.
    uint32_t eventCode;
    uint32_t param;
    uint8_t option;
    uint8_t host117[3];
    uint64_t initialValue;
    uint64_t reloadValue;
    // 16, 32 or 64 bits.
    uint32_t counterWidth;
    uint8_t host140[16];
    // Entries of targetCodes that are in use; the record has
    // kJobTreeTargetCodes.
    uint32_t targetCodeCount;
    // One resource code per action the APIs make of this action node.
    uint32_t targetCodes[kJobTreeTargetCodes];
    // IF: its condition; AND, OR: the first operand; root: its first IF.
    JobTreeNode* left;
    // IF and root: the action chain; AND, OR: the second operand.
    JobTreeNode* right;
    // The next action of a chain; the next state of a chain of states.
    JobTreeNode* next;
    // Root: the IF or state after its own IF; IF: the following IF; state:
    // its first IF; NOT: its operand.
    JobTreeNode* sub;
};

static_assert(offsetof(JobTreeNode, kind) == 16, "the host's layout");
static_assert(offsetof(JobTreeNode, number) == 40, "the host's layout");
static_assert(offsetof(JobTreeNode, op) == 44, "the host's layout");
static_assert(offsetof(JobTreeNode, inputCode) == 48, "the host's layout");
static_assert(offsetof(JobTreeNode, actionCode) == 52, "the host's layout");
static_assert(offsetof(JobTreeNode, inputParam) == 56, "the host's layout");
static_assert(offsetof(JobTreeNode, value) == 64, "the host's layout");
static_assert(offsetof(JobTreeNode, upperValue) == 72, "the host's layout");
static_assert(offsetof(JobTreeNode, hasMask) == 80, "the host's layout");
static_assert(offsetof(JobTreeNode, mask) == 88, "the host's layout");
static_assert(offsetof(JobTreeNode, qualifier) == 96, "the host's layout");
static_assert(offsetof(JobTreeNode, dataSize) == 100, "the host's layout");
static_assert(offsetof(JobTreeNode, targetId) == 104, "the host's layout");
static_assert(offsetof(JobTreeNode, eventCode) == 108, "the host's layout");
static_assert(offsetof(JobTreeNode, param) == 112, "the host's layout");
static_assert(offsetof(JobTreeNode, option) == 116, "the host's layout");
static_assert(offsetof(JobTreeNode, initialValue) == 120, "the host's layout");
static_assert(offsetof(JobTreeNode, reloadValue) == 128, "the host's layout");
static_assert(offsetof(JobTreeNode, counterWidth) == 136, "the host's layout");
static_assert(offsetof(JobTreeNode, targetCodeCount) == 156, "the host's layout");
static_assert(offsetof(JobTreeNode, targetCodes) == 160, "the host's layout");
static_assert(offsetof(JobTreeNode, left) == 424, "the host's layout");
static_assert(offsetof(JobTreeNode, right) == 432, "the host's layout");
static_assert(offsetof(JobTreeNode, next) == 440, "the host's layout");
static_assert(offsetof(JobTreeNode, sub) == 448, "the host's layout");
