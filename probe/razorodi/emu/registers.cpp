#include "registers.h"

#include "breakpoints.h"

namespace RazorodiEmu {

namespace {

constexpr const char* kUnsupported = "Unsupported Register ID.";
constexpr uint32_t kReadsAsZero = 0x61001002;

// Where a register id leads: a core register selector or a word of memory.
struct Register {
    enum Kind { kUnknown, kCore, kMemory, kZero } kind = kUnknown;
    uint32_t where = 0;
};

// A range of ids, the first mapped to `base` and the rest after it.
struct IdRange {
    uint32_t first;
    uint32_t last;
    Register::Kind kind;
    uint32_t base;
};
constexpr IdRange kIdRanges[] = {
    {512, 532, Register::kCore, 0},                            // R0..R12, SP, LR, PC, xPSR, MSP, PSP, 19, CONTROL...
    {0x69000021, 0x69000021, Register::kCore, 33},             // FPSCR
    {0x69000040, 0x6900005F, Register::kCore, 64},             // S0..S31
    {0x64100000, 0x64100024, Register::kMemory, 0xE0002000},   // FP_CTRL, FP_REMAP, FP_COMP0..7
    {0x64200000, 0x64200058, Register::kMemory, 0xE0001000},   // DWT_CTRL..DWT_FUNCTION3
    {0x69000F34, 0x69000F44, Register::kMemory, 0xE000EF34},   // FPCCR, FPCAR, FPDSCR, MVFR0, MVFR1
    {0x68000004, 0x68000004, Register::kMemory, 0xE000ED94},   // MPU_CTRL
    {0x60000007, 0x60000007, Register::kMemory, 0xE000EDFC},   // DEMCR
    {kReadsAsZero, kReadsAsZero, Register::kZero, 0},
};

Register RegisterOf(uint32_t id)
{
    for (const IdRange& range : kIdRanges) {
        if (id >= range.first && id <= range.last) {
            return Register{range.kind, range.base + (id - range.first)};
        }
    }
    return Register{};
}

}  // namespace

int32_t ReadRegister(DriverState& state, uint32_t id, uint32_t* value)
{
    IVodaziDriver* driver = DriverOrError(state);
    if (driver == nullptr) {
        return -1;
    }
    const Register target = RegisterOf(id);
    if (target.kind == Register::kUnknown) {
        SetError(state, kUnsupported);
        return -1;
    }
    if (value == nullptr) {
        SetError(state, kInvalidArgument);
        return -1;
    }
    if (id == kPcRegisterId && !state.pcStale) {
        *value = state.cachedPc;
        return 0;
    }
    uint32_t read = 0;
    uint32_t status = TETHER_STATUS_OK;
    switch (target.kind) {
    case Register::kCore:
        status = driver->DebugReadCoreRegister(static_cast<int32_t>(target.where), &read);
        break;
    case Register::kMemory:
        status = driver->DebugReadMem(target.where, &read, kWord);
        break;
    default:
        break;
    }
    if (!ReportDebugResult(state, status)) {
        return -1;
    }
    if (id == kPcRegisterId) {
        state.cachedPc = read;
        state.pcStale = false;
    }
    *value = read;
    return 0;
}

int32_t WriteRegister(DriverState& state, uint32_t id, uint32_t value)
{
    IVodaziDriver* driver = DriverOrError(state);
    if (driver == nullptr) {
        return -1;
    }
    const Register target = RegisterOf(id);
    uint32_t status = TETHER_STATUS_OK;
    switch (target.kind) {
    case Register::kCore:
        if (id == kPcRegisterId) {
            state.pcStale = true;
        }
        status = driver->DebugWriteCoreRegister(static_cast<int32_t>(target.where), value);
        break;
    case Register::kMemory:
        status = driver->DebugWriteMem(target.where, value, kWord);
        if (target.where >= kFirstComparator && target.where <= kFpCtrl + 0x24) {
            NoteComparatorWrite(state, target.where, value);
        }
        break;
    default:
        SetError(state, kUnsupported);
        return -1;
    }
    return ReportDebugResult(state, status) ? 0 : -1;
}

}  // namespace RazorodiEmu
