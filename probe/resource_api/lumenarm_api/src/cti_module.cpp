/*
 * Takes a job's global-breakpoint action in AllocateUnconditional and writes the CTI's registers
 * for it. Both programming and release go through Initialise, which opens the memory window,
 * unlocks the CTI and leaves it disabled. Programming then adds the channel routing and enables
 * the CTI last. The base and page from SetLocation enter every access, so they must be set before
 * the first of these calls.
 */
#include "cti_module.h"

#include <algorithm>

#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

namespace {

// The CoreSight CTI's registers, by offset from its base.
constexpr uint32_t kCtiControl = 0x000;      // CTICONTROL: bit 0 enables the CTI
constexpr uint32_t kCtiIntAck = 0x010;       // CTIINTACK: trigger outputs acknowledged
constexpr uint32_t kCtiAppClear = 0x018;     // CTIAPPCLEAR: application triggers cleared
constexpr uint32_t kCtiInEnable0 = 0x020;    // CTIINEN0: channels trigger input 0 raises
constexpr uint32_t kCtiOutEnable0 = 0x0A0;   // CTIOUTEN0: channels reaching trigger output 0
constexpr uint32_t kCtiLockAccess = 0xFB0;   // LAR

// The window ModifyMemoryMap admits, its size less one: the CTI's 4 KiB.
constexpr uint32_t kCtiWindow = 4095;
constexpr uint32_t kLockKey = 0xC5ACCE55;
// Written right after the key. A CTI that implements the software lock
// locks again on any word but the key.
constexpr uint32_t kAfterKey = 0x0ACCE550;
constexpr uint32_t kAllTriggerOutputs = 0xFF;
constexpr uint32_t kChannels0To3 = 0xF;
constexpr uint32_t kChannel0 = 0x1;
constexpr uint32_t kCtiEnabled = 0x1;
constexpr uint32_t kCtiDisabled = 0x0;
constexpr uint32_t kActionCodeBits = 0xFFFF;
constexpr uint32_t kWordBytes = 4;

void LogError(const char* text)
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError, "%s", text);
}

}  // namespace

CTIModule::CTIModule(Qx::Kel::Lumen::TargetAdapter* targetAdapter) : CARMAnalysisResource(targetAdapter) {}

void CTIModule::SetLocation(uint32_t ctiBase, uint32_t ctiPage)
{
    base = ctiBase;
    page = ctiPage;
}

bool CTIModule::ReleaseLumenTool(int job)
{
    if (job != jobNumber) {
        return false;
    }
    // Initialise needs just the adapter, the base and the page, so it can follow Reset.
    Reset();
    Initialise();
    return true;
}

int CTIModule::ProgramLumenTools()
{
    if (IsFree()) {
        return kResultDone;
    }
    if (Initialise() != kResultDone) {
        return kResultFailed;
    }
    // The writes stop at the first failure, and the enable comes last, so the CTI is not enabled
    // with only half of its routing written.
    const bool routed = WriteCtiRegister(kCtiInEnable0, kChannel0) && WriteCtiRegister(kCtiOutEnable0, kChannel0) &&
                        WriteCtiRegister(kCtiControl, kCtiEnabled);
    return routed ? kResultDone : kResultFailed;
}

int CTIModule::Allocate(CARMEntity&)
{
    return kResultNotServed;
}

int CTIModule::GetStopCpuJobNumber(int)
{
    if (!IsFree()) {
        // This leaves the CTI disabled while the module stays allocated; the next
        // ProgramLumenTools writes the routing and the enable again.
        Initialise();
    }
    return -1;
}

int CTIModule::AllocateUnconditional(CARMEntity& entity)
{
    if (!IsFree()) {
        return kResultNotServed;
    }
    const auto action = std::find_if(entity.actions.begin(), entity.actions.end(), [](const CEntityAction& each) {
        // Bits above the low 16 of the kind do not matter here: a kind of 0x10000 plus the
        // action's code matches as well.
        return !each.taken && (each.kind & kActionCodeBits) == eActionEnableGlobalBreakpoints;
    });
    if (action == entity.actions.end()) {
        return kResultNotServed;
    }
    action->taken = true;
    action->resource = this;
    jobNumber = entity.jobNumber;
    state = kStateAllocated;
    return kResultDone;
}

int CTIModule::Initialise()
{
    if (targetAdapter == nullptr || targetAdapter->ModifyMemoryMap(base, kCtiWindow) != 0) {
        LogError("lumenarm_api: CTI modify memory map failed");
        return kResultFailed;
    }
    // The unlock has to precede the other writes, since a CTI with the software lock ignores them
    // while it is locked.
    const bool cleared = WriteCtiRegister(kCtiLockAccess, kLockKey) && WriteCtiRegister(kCtiLockAccess, kAfterKey) &&
                         WriteCtiRegister(kCtiIntAck, kAllTriggerOutputs) &&
                         WriteCtiRegister(kCtiAppClear, kChannels0To3) && WriteCtiRegister(kCtiControl, kCtiDisabled);
    return cleared ? kResultDone : kResultFailed;
}

bool CTIModule::WriteCtiRegister(uint32_t offset, uint32_t word)
{
    // Relies on Initialise having checked the adapter for null, as both callers do. With a base of
    // 0x80001000 the lock access register is written at 0x80001FB0.
    if (targetAdapter->WriteMemory(&word, base + offset, kWordBytes, static_cast<uint16_t>(page)) != 0) {
        LogError("lumenarm_api: CTI memory access failed");
        return false;
    }
    return true;
}

}  // namespace LumenArm
