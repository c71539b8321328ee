/*
 * Turns an entity's condition and action into the six register values of a watchpoint unit and
 * writes them to the target. Allocate builds the values in the image between SaveState and
 * RestoreState, so a trial that fails leaves the earlier image in place. ProgramLumenTools then
 * acts on the unit's state: it writes the image, clears the unit, or just drops a reservation.
 * Both units share one enable register, so each changes its own route and pin bits by read and
 * write back. The two subclasses supply the register names, the unit number and the pin calls.
 */
#include "embedded_watchpoints.h"

#include <optional>

namespace LumenArm {

using Qx::Kel::Lumen::ArmTargetAdapter;
using Qx::Kel::Lumen::TargetAdapter;

namespace {

constexpr const char* kAnalysisEnable = "ANAENBL";
constexpr const char* kResourcesAvailable = "REG_ANALYSIS_RESOURCE_AVAIL";

// The registers' values of a unit that compares nothing: no data compared,
// no control bit but the enable.
constexpr std::array<uint32_t, kWatchpointRegisterCount> kClearedValues = {0, 0, 0, 0xFFFFFFFF, 0, 0xFF};

// What the conversion gives the comparisons a unit serves.
constexpr uint32_t kInstructionParam = 1;
constexpr uint32_t kDataParam = 2;
constexpr uint32_t kInstructionAddress = 1;
constexpr uint32_t kWriteAddress = 6;
constexpr uint32_t kWriteData = 7;
constexpr uint32_t kReadAddress = 8;
constexpr uint32_t kReadData = 9;

// The address bits an instruction fetch leaves out: 16-bit and 32-bit code.
constexpr uint32_t kThumbAddressMask = 1;
constexpr uint32_t kArmAddressMask = 3;

// The access sizes of the control's size field.
constexpr uint32_t kSizeByte = 0b00;
constexpr uint32_t kSizeHalfword = 0b01;
constexpr uint32_t kSizeWord = 0b10;

constexpr uint32_t kLowHalf = 0x0000FFFF;
constexpr uint32_t kHighHalf = 0xFFFF0000;
constexpr uint32_t kByte = 0xFF;

uint32_t Low32(uint64_t value)
{
    return static_cast<uint32_t>(value);
}

// Example: 0x1234 becomes 0x12341234; anything above the low 16 bits is dropped first.
uint32_t HalfInBothHalves(uint32_t value)
{
    return (value & kLowHalf) | (value & kLowHalf) << 16;
}

uint32_t ByteInAllLanes(uint32_t value)
{
    const uint32_t byte = value & kByte;
    return byte | byte << 8 | byte << 16 | byte << 24;
}

// The mask of a halfword read: the lane the halfword arrives in compared,
// the other one left out.
uint32_t HalfwordReadMask(uint32_t mask, bool bigEndian, uint32_t address)
{
    // Little-endian, the halfword at an address ending in 2 arrives in the high lane; big-endian,
    // the one at a multiple of 4 does.
    const bool highLane = bigEndian == (address % 4 == 0);
    // A mask bit of 1 leaves its data bit out. With mask 0, the high lane gives 0x0000FFFF and the
    // low lane 0xFFFF0000.
    return highLane ? (mask & kLowHalf) << 16 | kLowHalf : mask | kHighHalf;
}

// The mask of a byte read: the byte's lane compared, the other three left
// out. Little-endian, byte n of the word arrives in bits 8n + 7..8n;
// big-endian in the mirrored lane.
uint32_t ByteReadMask(uint32_t mask, bool bigEndian, uint32_t address)
{
    // Example: address 0x1001 with mask 0 is lane 1 little-endian, giving 0xFFFF00FF, and lane 2
    // big-endian, giving 0xFF00FFFF.
    const uint32_t lane = bigEndian ? 3 - address % 4 : address % 4;
    const int shift = static_cast<int>(8 * lane);
    return ~(kByte << shift) | (mask & kByte) << shift;
}

}  // namespace

CARMWatchPoint::CARMWatchPoint(TargetAdapter* targetAdapter, CEmuPinMgr* pinManager)
    : CARMAnalysisResource(targetAdapter), pinManager(pinManager)
{
    registerIds.fill(kNoRegisterId);
    // The ReleaseEmuPin call inside resolves to this class's own version, because the subclass is
    // not constructed yet; the pin manager is not touched here.
    ClearImage();
}

void CARMWatchPoint::InitUnitRegisters(int unit, const WatchpointRegisterNames& names)
{
    for (int reg = 0; reg < kWatchpointRegisterCount; ++reg) {
        // A name the host does not serve is kept as kNoRegisterId, which makes WriteImage fail
        // later rather than here.
        registerIds[reg] = FindRegister(names[reg]).value_or(kNoRegisterId);
    }
    // Shifting by the unit number gives each unit its own bits in the shared enable register: unit
    // 0 has 0x10000, 0x100000 and 0x1000, unit 1 has 0x20000, 0x200000 and 0x2000. The pin indexes
    // become 57 and 58.
    dataSelect = 0x10000u << unit;
    instructionSelect = 0x100000u << unit;
    pinSelect = 0x1000u << unit;
    image.unitSelect = 0;
    actionKind = kActionKindDrivePin0;
    pinIndex = 57 + static_cast<uint32_t>(unit);
    sequenceCapable = unit == 1 && pinManager != nullptr;
}

void CARMWatchPoint::ClearImage()
{
    // The control mask starts at 0xFF, so the low eight control bits are ignored until a
    // translation clears the mask bits it wants compared. The route in unitSelect is not reset
    // here; the translations assign it.
    image.values = kClearedValues;
    enableBit = 1;
    enableId = FindRegister(kAnalysisEnable).value_or(kNoRegisterId);
    image.drivesPin = false;
    ReleaseEmuPin();
    image.chained = false;
}

bool CARMWatchPoint::ClaimEmuPin()
{
    return true;
}

bool CARMWatchPoint::ReleaseEmuPin()
{
    return true;
}

bool CARMWatchPoint::IsAvailable()
{
    uint32_t id = kNoRegisterId;
    if (targetAdapter->GetRegisterId(kResourcesAvailable, &id) != 0) {
        // A host without this register cannot say that a unit is missing, so the unit counts as
        // present.
        return true;
    }
    uint32_t available = 0;
    if (targetAdapter->ReadRegister(id, &available) != 0) {
        return false;
    }
    // Pin index 58 belongs to unit 1, whose availability is bit 1; unit 0 uses bit 0.
    const uint32_t unitBit = pinIndex == 58 ? 1u << 1 : 1u << 0;
    return (available & unitBit) != 0;
}

int CARMWatchPoint::Allocate(CARMEntity& entity)
{
    if (!IsAvailable() || entity.condition == nullptr) {
        return kResultFailed;
    }
    CIfCondition& condition = *entity.condition;
    if (condition.taken) {
        // Another resource may already serve the condition, so this unit must leave its own image
        // and state alone.
        return kResultDone;
    }
    if (entity.actions.empty()) {
        // A unit that serves another job keeps it: reserving it would leave
        // that job's settings in the hardware with no job to release them.
        if (!IsFree()) {
            condition.blockingJobs.push_back(jobNumber);
            return kResultFailed;
        }
        // Marking the condition taken keeps a later Allocate from reserving a second unit for it.
        // ProgramLumenTools later turns the reservation back to Free.
        condition.taken = true;
        jobNumber = condition.jobNumber;
        state = kStateReserved;
        return kResultDone;
    }
    // Must come before ClearImage, which overwrites the values and gives up the pin that
    // RestoreState would have to bring back.
    SaveState();
    try {
        ClearImage();
        CEntityAction* action = ChooseAction(entity.actions);
        if (action == nullptr || !TranslateCondition(condition)) {
            RestoreState();
            return kResultFailed;
        }
        // Binding comes last, once both the action and the condition are known to fit the unit.
        if (!Bind(condition, entity.actions, *action)) {
            RestoreState();
            return kResultFailed;
        }
    } catch (...) {
        RestoreState();
        throw;
    }
    return kResultDone;
}

// List order decides: the first action that fits wins, even if a later one would fit too. The
// result points into the caller's list. The control bits are changed in the image only, so
// Allocate can still undo the choice.
CEntityAction* CARMWatchPoint::ChooseAction(std::list<CEntityAction>& actions)
{
    uint32_t& control = image.values[kWatchpointControl];
    for (CEntityAction& action : actions) {
        if (action.taken) {
            continue;
        }
        if (action.kind == kActionKindHaltCPU) {
            control |= kWatchpointHalt;
            return &action;
        }
        // The claim stands last in the test so that the pin is requested only for an action that
        // otherwise matches; a refused claim moves the search on to the next action.
        if (action.kind == actionKind && action.value32 == 0 && action.pinIndex == pinIndex && ClaimEmuPin()) {
            control &= ~kWatchpointHalt;
            image.drivesPin = true;
            return &action;
        }
        if (action.kind == kActionKindGoToState && action.nextState == 1 && action.targetState == 2 &&
            sequenceCapable) {
            control &= ~kWatchpointHalt;
            image.drivesPin = false;
            return &action;
        }
    }
    return nullptr;
}

// Peels off ANDs of one child until it meets a comparison or an AND of two. For example,
// AND(AND(address, data)) marks the image chained and then goes to TranslateAddressAndData. A
// false result can leave the image half filled, which the caller must restore.
bool CARMWatchPoint::TranslateCondition(const CIfCondition& root)
{
    const CIfCondition* node = &root;
    for (;;) {
        if (node->op == kOperatorWordEqual && node->inputParam == kInstructionParam &&
            node->inputCode == kInstructionAddress) {
            TranslateInstructionAddress(*node);
            return true;
        }
        if (node->op == kOperatorWordEqual && node->inputParam == kDataParam) {
            return TranslateDataAddress(*node);
        }
        if (node->op == kOperatorWordAnd && node->children.size() == 2) {
            return TranslateAddressAndData(*node->children[0], *node->children[1]);
        }
        if (node->op == kOperatorWordAnd && node->children.size() == 1) {
            // A state's condition: the unit waits for the other unit's match.
            image.chained = true;
            node = node->children[0].get();
            continue;
        }
        return false;
    }
}

void CARMWatchPoint::TranslateInstructionAddress(const CIfCondition& node)
{
    auto& values = image.values;
    image.unitSelect = instructionSelect;
    // Clearing the bit in both value and mask makes the unit compare it and demand 0, so data
    // accesses at the same address do not match.
    values[kWatchpointControl] &= ~kWatchpointDataAccess;
    values[kWatchpointControlMask] &= ~kWatchpointDataAccess;
    values[kWatchpointAddress] = Low32(node.value);
    uint32_t& addressMask = values[kWatchpointAddressMask];
    if (ArmTargetAdapter* arm = ToArmTargetAdapter(targetAdapter, Qx::Kel::Lumen::kArmTargetAdapterInterface)) {
        try {
            // ClearImage left the mask at 0, so this gives 1 or 3. For address 0x8000, 16-bit code
            // matches 0x8000 and 0x8001, 32-bit code 0x8000 to 0x8003.
            addressMask |= arm->IsThumbCode(values[kWatchpointAddress]) ? kThumbAddressMask : kArmAddressMask;
        } catch (...) {
            // Without an answer the mask stays as it is.
        }
    } else {
        addressMask |= node.qualifier == 32 || node.qualifier == 0 ? kArmAddressMask : kThumbAddressMask;
    }
    if (node.hasMask) {
        // A condition's mask has 1 for a bit to compare, the register has 1 for a bit to ignore,
        // hence the inversion. 0xFFFFFFF0 becomes 0x0000000F and covers sixteen addresses. It
        // replaces the mask chosen from the code width.
        addressMask = ~Low32(node.mask);
    }
}

// Sizes are in bits, and 0 counts as a word. An unsupported size returns before the image is
// changed.
bool CARMWatchPoint::SetAccessSize(uint32_t dataSize)
{
    uint32_t size = 0;
    uint32_t addressMask = 0;
    switch (dataSize) {
    case 0:
    case 32:
        size = kSizeWord;
        // The mask leaves out the address bits inside the access: a word watched at 0x2000 matches
        // 0x2000 to 0x2003.
        addressMask = 3;
        break;
    case 16:
        size = kSizeHalfword;
        addressMask = 1;
        break;
    case 8:
        size = kSizeByte;
        addressMask = 0;
        break;
    default:
        return false;
    }
    auto& values = image.values;
    values[kWatchpointControl] = (values[kWatchpointControl] & ~kWatchpointSizeBits) | size << kWatchpointSizeShift;
    values[kWatchpointAddressMask] = addressMask;
    // The size is now compared too, so a byte access within a watched word does not match.
    values[kWatchpointControlMask] &= ~kWatchpointSizeBits;
    return true;
}

bool CARMWatchPoint::TranslateDataAddress(const CIfCondition& node)
{
    auto& values = image.values;
    image.unitSelect = dataSelect;
    values[kWatchpointControl] |= kWatchpointDataAccess;
    values[kWatchpointControlMask] &= ~kWatchpointDataAccess;
    values[kWatchpointAddress] = Low32(node.value);
    // Only the two address codes are accepted; a data value without an address beside it is
    // refused.
    if (node.inputCode == kWriteAddress) {
        values[kWatchpointControl] |= kWatchpointWrite;
    } else if (node.inputCode == kReadAddress) {
        values[kWatchpointControl] &= ~kWatchpointWrite;
    } else {
        return false;
    }
    // Makes the direction part of the comparison, so a watched read is not matched by a write.
    values[kWatchpointControlMask] &= ~kWatchpointWrite;
    return SetAccessSize(node.dataSize);
}

// The order of the children matters: the address comes first, the data value second. The access
// size is taken from the address node.
bool CARMWatchPoint::TranslateAddressAndData(const CIfCondition& address, const CIfCondition& value)
{
    const auto isDataEquality = [](const CIfCondition& node) {
        return node.op == kOperatorWordEqual && node.inputParam == kDataParam;
    };
    if (!isDataEquality(address) || !isDataEquality(value)) {
        return false;
    }
    auto& values = image.values;
    image.unitSelect = dataSelect;
    values[kWatchpointControl] |= kWatchpointDataAccess;
    values[kWatchpointControlMask] &= ~kWatchpointDataAccess;
    bool write = false;
    // Both nodes must name the same direction: codes 8 and 9 for a read, 6 and 7 for a write. A
    // mixed pair is refused.
    if (address.inputCode == kReadAddress && value.inputCode == kReadData) {
        values[kWatchpointControl] &= ~kWatchpointWrite;
    } else if (address.inputCode == kWriteAddress && value.inputCode == kWriteData) {
        values[kWatchpointControl] |= kWatchpointWrite;
        write = true;
    } else {
        return false;
    }
    values[kWatchpointControlMask] &= ~kWatchpointWrite;
    values[kWatchpointAddress] = Low32(address.value);
    values[kWatchpointData] = Low32(value.value);
    // Inverted like an address mask. Without a mask, 0 compares all 32 data bits, which
    // PlaceDataLanes then narrows for smaller accesses.
    values[kWatchpointDataMask] = value.hasMask ? ~Low32(value.mask) : 0;
    if (!SetAccessSize(address.dataSize)) {
        return false;
    }
    PlaceDataLanes(address.dataSize, write);
    return true;
}

// Expects address, data and data mask to be in the image already, because the lane of a read
// depends on the low address bits. Sizes 32 and 0 fill the whole word and stay unchanged.
void CARMWatchPoint::PlaceDataLanes(uint32_t dataSize, bool write)
{
    auto& values = image.values;
    uint32_t& data = values[kWatchpointData];
    uint32_t& mask = values[kWatchpointDataMask];
    const uint32_t address = values[kWatchpointAddress];
    if (dataSize == 16) {
        // A halfword travels in both halves of a write, and in one lane of
        // a read.
        data = HalfInBothHalves(data);
        // Writing 0x1234 with mask 0 compares 0x12341234 in full. Reading it little-endian at
        // 0x2002 uses the same data with mask 0x0000FFFF, so just the high half counts.
        mask = write ? HalfInBothHalves(mask) : HalfwordReadMask(mask, GetEndianness() != 0, address);
    } else if (dataSize == 8) {
        data = ByteInAllLanes(data);
        mask = write ? ByteInAllLanes(mask) : ByteReadMask(mask, GetEndianness() != 0, address);
    }
}

bool CARMWatchPoint::WriteImage()
{
    for (int reg = 0; reg < kWatchpointRegisterCount; ++reg) {
        const uint32_t id = registerIds[reg];
        // Stops at the first missing register or failed write; the registers before it have been
        // written by then.
        if (id == kNoRegisterId || targetAdapter->WriteRegister(id, image.values[reg]) != 0) {
            return false;
        }
    }
    return true;
}

bool CARMWatchPoint::UpdateEnable(uint32_t clear, uint32_t set)
{
    uint32_t enable = 0;
    // Reading first preserves the other unit's bits. Clearing precedes setting, so a bit in both
    // arguments ends up set. If the id is missing or the read fails, nothing is written.
    return enableId != kNoRegisterId && targetAdapter->ReadRegister(enableId, &enable) == 0 &&
           targetAdapter->WriteRegister(enableId, (enable & ~clear) | set) == 0;
}

int CARMWatchPoint::ProgramLumenTools()
{
    if (state == kStateReserved) {
        // A reservation put nothing into the hardware, so there is nothing to clear.
        state = kStateFree;
        return kResultDone;
    }
    auto& values = image.values;
    if (state == kStateAllocated || state == kStateProgrammed) {
        if (image.chained) {
            // Unit 1 starts the sequence; only unit 0 waits for the other's
            // match.
            if (!sequenceCapable) {
                values[kWatchpointControl] |= kWatchpointChain;
                values[kWatchpointControlMask] &= ~kWatchpointChain;
            }
            // A chained unit takes no route of its own. The change stays in the image, so
            // IsPreciseHWBP answers false from here on.
            image.unitSelect &= ~(instructionSelect | dataSelect);
        }
        // The comparison registers go first, so the route is not opened on old values. Unit 1 on a
        // data address writes 0x1 | 0x20000 = 0x20001 into the enable register; with a pin action,
        // 0x2000 takes the place of the route.
        if (!WriteImage() || !UpdateEnable(0, enableBit | (image.drivesPin ? pinSelect : image.unitSelect))) {
            return kResultFailed;
        }
        state = kStateProgrammed;
        return kResultDone;
    }
    values = kClearedValues;
    // Both routes are cleared whichever one was in use. The common enable bit stays, since the
    // other unit may depend on it.
    const uint32_t routes = instructionSelect | dataSelect | (image.drivesPin ? pinSelect : 0);
    if (!WriteImage() || !UpdateEnable(routes, 0)) {
        return kResultFailed;
    }
    // The pin is given up only after its enable bit was cleared. After a failure drivesPin remains
    // set, so another call clears the bit again.
    if (image.drivesPin) {
        ReleaseEmuPin();
        image.drivesPin = false;
    }
    return kResultDone;
}

bool CARMWatchPoint::ReleaseLumenTool(int job)
{
    if (job == jobNumber) {
        // The state must be Free before the call, or ProgramLumenTools would write the image again
        // instead of clearing the unit.
        state = kStateFree;
        ProgramLumenTools();
    }
    return true;
}

void CARMWatchPoint::Reset()
{
    state = kStateFree;
    image.drivesPin = false;
    ReleaseEmuPin();
}

void CARMWatchPoint::SaveState()
{
    // There is one saved copy, so a second save replaces the first.
    savedImage = image;
}

void CARMWatchPoint::RestoreState()
{
    image = savedImage;
    // The pin goes with the image: a trial that claimed it gives it back.
    if (image.drivesPin) {
        ClaimEmuPin();
    } else {
        ReleaseEmuPin();
    }
}

int CARMWatchPoint::GetStopCpuJobNumber(int)
{
    if (IsFree()) {
        return -1;
    }
    const std::optional<uint32_t> pcId = FindRegister("PC");
    uint32_t pc = 0;
    // A missing PC register, a failed read and a different address all count as not this unit's
    // stop. The address mask plays no part in this comparison.
    if (!pcId || targetAdapter->ReadRegister(*pcId, &pc) != 0 || pc != image.values[kWatchpointAddress]) {
        return -1;
    }
    ProgramLumenTools();
    return jobNumber;
}

bool CARMWatchPoint::IsPreciseHWBP(int job)
{
    const bool serving = state == kStateAllocated || state == kStateProgrammed;
    // Equality with the instruction route rules out data watchpoints, whose route is dataSelect.
    return serving && job == jobNumber && image.unitSelect == instructionSelect;
}

bool CARMWatchPoint::HasPreciseHWBP(bool flag)
{
    return !flag && IsFree();
}

CARMWatchpoint0::CARMWatchpoint0(TargetAdapter* targetAdapter, CEmuPinMgr* pinManager)
    : CARMWatchPoint(targetAdapter, pinManager)
{
    // InitRegisters is pure virtual in the base class, whose constructor therefore cannot call it;
    // each unit does so once the base part, including pinManager, is ready.
    CARMWatchpoint0::InitRegisters();
}

bool CARMWatchpoint0::ClaimEmuPin()
{
    // False without a manager makes ChooseAction pass over pin actions, while halting remains
    // possible.
    return pinManager != nullptr && pinManager->ClaimPin0(this);
}

bool CARMWatchpoint0::ReleaseEmuPin()
{
    return pinManager != nullptr && pinManager->ReleasePin0(this);
}

void CARMWatchpoint0::InitRegisters()
{
    InitUnitRegisters(0, kWatchpoint0Registers);
}

CARMWatchpoint1::CARMWatchpoint1(TargetAdapter* targetAdapter, CEmuPinMgr* pinManager)
    : CARMWatchPoint(targetAdapter, pinManager)
{
    // Runs after the base constructor has stored pinManager, which InitUnitRegisters tests to
    // decide whether this unit can serve a sequence.
    CARMWatchpoint1::InitRegisters();
}

bool CARMWatchpoint1::ClaimEmuPin()
{
    return pinManager != nullptr && pinManager->ClaimPin1(this);
}

bool CARMWatchpoint1::ReleaseEmuPin()
{
    // The shared code ignores this result, so releasing without a manager has no effect.
    return pinManager != nullptr && pinManager->ReleasePin1(this);
}

void CARMWatchpoint1::InitRegisters()
{
    InitUnitRegisters(1, kWatchpoint1Registers);
}

}  // namespace LumenArm
