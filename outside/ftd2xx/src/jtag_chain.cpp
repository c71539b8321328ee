/*
 * Simulates the target end of a JTAG scan chain, one clock edge at a time. A rising edge acts on
 * the state held before it (capture, shift or idle count) and then moves to the next state; a
 * falling edge puts out TDO and carries out the update of the state just entered. One shift
 * register and one length serve the instruction and data scans of both the router and the debug
 * TAP, so each capture sets both before any shifting. RouterInFront() decides which of the two
 * TAPs a scan reaches.
 */
#include "jtag_chain.h"

namespace Ftd2xxSim {

namespace {

constexpr uint32_t kRouterIrLength = 6;
constexpr uint32_t kDebugIrLength = 4;

// Router instructions.
constexpr uint32_t kRouterIdCodeInstruction = 4;
constexpr uint32_t kRouterTypeInstruction = 5;
constexpr uint32_t kRouterConnect = 7;
constexpr uint32_t kRouterAccess = 2;
constexpr uint32_t kConnectKey = 0x89;
constexpr uint32_t kScanPathRegisters = 0x20;
constexpr uint32_t kSelectTap = 1u << 13;
constexpr uint32_t kSelectionIdleCycles = 10;

// A JTAG-DP access scan: three bits for direction and register (or the ack on the way out), then
// 32 bits of data.
constexpr uint32_t kAccessScanLength = 35;

uint32_t DataLength(uint32_t instruction, bool router)
{
    if (router) {
        switch (instruction) {
        case kRouterIdCodeInstruction:
        case kRouterTypeInstruction:
        case kRouterAccess:
            return 32;
        case kRouterConnect:
            return 8;
        default:
            return 1;
        }
    }
    switch (instruction) {
    case SIM_TARGET_IR_ABORT:
    case SIM_TARGET_IR_DPACC:
    case SIM_TARGET_IR_APACC:
        return kAccessScanLength;
    case SIM_TARGET_IR_IDCODE:
        return 32;
    default:
        return 1;
    }
}

}  // namespace

JtagChain::State JtagChain::Next(State state, bool tms)
{
    // The successor with TMS 0 and with TMS 1, in the order of State.
    static constexpr State kNext[16][2] = {
        {State::kRunTestIdle, State::kTestLogicReset}, {State::kRunTestIdle, State::kSelectDr},
        {State::kCaptureDr, State::kSelectIr},         {State::kShiftDr, State::kExit1Dr},
        {State::kShiftDr, State::kExit1Dr},            {State::kPauseDr, State::kUpdateDr},
        {State::kPauseDr, State::kExit2Dr},            {State::kShiftDr, State::kUpdateDr},
        {State::kRunTestIdle, State::kSelectDr},       {State::kCaptureIr, State::kTestLogicReset},
        {State::kShiftIr, State::kExit1Ir},            {State::kShiftIr, State::kExit1Ir},
        {State::kPauseIr, State::kUpdateIr},           {State::kPauseIr, State::kExit2Ir},
        {State::kShiftIr, State::kUpdateIr},           {State::kRunTestIdle, State::kSelectDr},
    };
    // The enumerator's value is the row, so State and the table must change together. Five cycles
    // with TMS 1 reach Test-Logic-Reset from anywhere: Shift-DR goes through Exit1-DR, Update-DR,
    // Select-DR and Select-IR.
    return kNext[static_cast<int>(state)][tms ? 1 : 0];
}

// Both instructions return to IDCODE, so a data scan straight after a reset reads the identity.
// The shift register and its length stay as they are, since the next capture sets them.
void JtagChain::Reset()
{
    state_ = State::kTestLogicReset;
    debugTapSelected_ = false;
    connected_ = false;
    selecting_ = -1;
    idleCycles_ = 0;
    routerInstruction_ = kRouterIdCodeInstruction;
    debugInstruction_ = SIM_TARGET_IR_IDCODE;
    tdo_ = true;
}

void JtagChain::SetRouter(uint32_t idCode, uint32_t type)
{
    routerIdCode_ = idCode;
    routerType_ = type;
    Reset();
}

void JtagChain::Rising(bool tms, bool tdi)
{
    switch (state_) {
    case State::kCaptureDr:
        CaptureData();
        break;
    case State::kCaptureIr:
        length_ = RouterInFront() ? kRouterIrLength : kDebugIrLength;
        // A captured instruction register ends in binary 01, as the standard requires, so the host
        // first reads a 1.
        shift_ = 1;
        break;
    case State::kShiftDr:
    case State::kShiftIr:
        // TDI enters at the register's top bit and bit 0 leaves. With length 4 and a captured 1,
        // shifting in 0, 1, 1, 1 gives 0, 8, 12 and 14.
        shift_ = (shift_ >> 1) | (static_cast<uint64_t>(tdi ? 1 : 0) << (length_ - 1));
        break;
    case State::kRunTestIdle:
        // The edge that leaves the state is not counted, nor is the one that enters it. Leaving
        // does not restart the count.
        if (!tms) {
            CountIdleCycle();
        }
        break;
    default:
        break;
    }
    // The move comes after the action, so the edge that leaves a shift state with TMS 1 still
    // shifts in its last bit.
    state_ = Next(state_, tms);
    if (state_ == State::kTestLogicReset) {
        Reset();
    }
}

void JtagChain::Falling()
{
    const bool shifting = state_ == State::kShiftDr || state_ == State::kShiftIr;
    // Outside a shift TDO is not driven and reads high.
    tdo_ = shifting ? (shift_ & 1) != 0 : true;
    if (state_ == State::kUpdateDr) {
        UpdateData();
    } else if (state_ == State::kUpdateIr) {
        const uint32_t instruction = static_cast<uint32_t>(shift_ & ((1u << length_) - 1));
        (RouterInFront() ? routerInstruction_ : debugInstruction_) = instruction;
    }
}

void JtagChain::CaptureData()
{
    const bool router = RouterInFront();
    const uint32_t instruction = router ? routerInstruction_ : debugInstruction_;
    length_ = DataLength(instruction, router);
    // Zero is what a bypass bit captures, and what the router's CONNECT and ROUTER registers read
    // as here.
    shift_ = 0;
    if (router) {
        if (instruction == kRouterIdCodeInstruction) {
            shift_ = routerIdCode_;
        } else if (instruction == kRouterTypeInstruction) {
            shift_ = routerType_;
        }
    } else if (length_ > 1) {
        shift_ = SimTarget_JtagCapture(target_, instruction);
    }
}

void JtagChain::UpdateData()
{
    // The mask needs 64 bits because an access scan is 35 bits long.
    const uint64_t value = shift_ & ((1ull << length_) - 1);
    if (!RouterInFront()) {
        if (length_ == kAccessScanLength) {
            SimTarget_JtagUpdate(target_, debugInstruction_, value);
        }
        return;
    }
    if (routerInstruction_ == kRouterConnect) {
        // Any other key disconnects again.
        connected_ = value == kConnectKey;
    } else if (routerInstruction_ == kRouterAccess && connected_ && (value >> 31) != 0) {
        // For example 0xA0002000 has the write bit set, register 0x20 and bit 13 set, so it
        // selects TAP 0.
        const uint32_t address = static_cast<uint32_t>(value >> 24) & 0x7F;
        if (address >= kScanPathRegisters && address < kScanPathRegisters + 16 && (value & kSelectTap) != 0) {
            // The router stays in front for now; the switch waits for CountIdleCycle.
            selecting_ = static_cast<int32_t>(address - kScanPathRegisters);
            idleCycles_ = 0;
        }
    }
}

void JtagChain::CountIdleCycle()
{
    // Cycles count only while a selection is pending. The first nine return here and the tenth
    // falls through.
    if (selecting_ < 0 || ++idleCycles_ < kSelectionIdleCycles) {
        return;
    }
    // Only TAP 0, the debug TAP, is behind the router.
    debugTapSelected_ = selecting_ == 0;
    // The selection is used up whichever TAP it named; for a TAP other than 0 the router stays in
    // front.
    selecting_ = -1;
}

}  // namespace Ftd2xxSim
