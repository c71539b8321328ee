/*
 * Probes a target and builds the debug and trace resources that one analysis system can offer. The
 * constructor works out the core kind, looks for a cross-trigger interface in the device records,
 * and lets Discover follow the branch for that kind; a resource for global breakpoints is then put
 * at the front of the list. Registers are reached through two adapters, the target's own and the
 * one the ETM register file hands out for the trace macrocell. The resources are owned by their
 * list, while the counter lists hold plain pointers to the same objects. A lookup or read that
 * fails generally ends its branch and keeps what was already built.
 */
#include "combined_analysis_module.h"

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <string>

#include "HostProcessorNumbers.h"
#include "arm11_counters.h"
#include "cortex_m_comparators.h"
#include "cortex_m_dwt.h"
#include "cti_emu_ext_counter.h"
#include "cti_module.h"
#include "itm_sw_msg_trace.h"
#include "debug_comparators.h"
#include "device_record.h"
#include "embedded_watchpoints.h"
#include "etm_counter.h"
#include "etm_event_kinds.h"
#include "glacis_breakpoints.h"
#include "glacis_counter.h"
#include "trigger_control.h"
#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

using Qx::Kel::Lumen::TargetAdapter;
using Qx::Kel::Trace::DeviceDatabase;

namespace {

// The core kind whose use the system configuration decides.
constexpr int kCoreKindAdvancedMode = 1;
constexpr uint32_t kAdvancedModeBit = 1u << 10;
constexpr const char* kSystemConfiguration = "REG_SYSTEM_TARGET_CONFIG";

constexpr uint32_t kEightDigitsLow = 10000000;
constexpr uint32_t kEightDigitsHigh = 99999999;

// The kinds listed here but not in HasPtm, 12 and 13, take the ETM path in Discover, so a kind
// added here needs a decision there too.
bool IsCortexACoreKind(int kind)
{
    return kind == 9 || kind == 12 || kind == 13 || kind == 21;
}

// The Cortex-A kinds whose trace macrocell is a PTM; the others' is an ETM.
bool HasPtm(int kind)
{
    return kind == 9 || kind == 21;
}

// The core kinds that reach an ETM without powering it up first.
bool HasPlainEtm(int kind)
{
    return kind == 1 || kind == 2;
}

constexpr uint32_t kEtmPowerDownBit = 1u << 0;
// A control value of all ones is taken as no answer from the macrocell, not as a setting.
constexpr uint32_t kUnreadableControl = 0xFFFFFFFF;
// The CoreSight lock-access key.
constexpr uint32_t kEtmLockKey = 0xC5ACCE55;
constexpr uint32_t kEtmLocked = 1u << 1;
// The log level from which the power-up writes its records.
constexpr int kPowerUpLogLevel = 3;

// The embedded watchpoint units a core of kind 1 or 2 reports.
constexpr const char* kResourcesAvailable = "REG_ANALYSIS_RESOURCE_AVAIL";
constexpr uint32_t kWatchpoint0Available = 1u << 0;
constexpr uint32_t kWatchpoint1Available = 1u << 1;
// Each of bits 20 to 22 reports an external run counter.
constexpr uint32_t kRunCounterAvailable[] = {1u << 20, 1u << 21, 1u << 22};

// The Cortex-M kinds: comparators only, and the full set.
constexpr int kCoreKindCortexMComparators = 10;
constexpr int kCoreKindCortexM = 14;
// This bit and the next report absence: a set bit means the unit lacks those counters.
constexpr uint32_t kNoCycleCounter = 1u << 25;
constexpr uint32_t kNoProfilingCounters = 1u << 24;

constexpr const char* kEtmControl = "ETM_CONTROL";
constexpr const char* kEtmConfiguration = "ETM_CONFIG";
constexpr const char* kPtmControl = "REG_PTM_CNTRL";
constexpr const char* kPtmConfiguration = "REG_PTM_CONFIG_CODE";

// Declared apart from its definition to carry the format attribute, which makes the compiler check
// the arguments from the third on against the format in the second.
void PowerUpRecord(int flags, const char* format, ...) __attribute__((format(printf, 2, 3)));

void PowerUpRecord(int flags, const char* format, ...)
{
    QX_KEL::uLogManager& log = QX_KEL::uLogManager::Instance();
    // Tested before the arguments are touched, so below level 3 nothing is formatted.
    if (log.Level() < kPowerUpLogLevel) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    log.VPrintLine(flags, format, arguments);
    va_end(arguments);
}

void LogError(const char* text)
{
    // The text goes through "%s", so a percent sign in it is not read as a format.
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError, "%s", text);
}

}  // namespace

// An eight-digit processor number is tried first: its leading three digits are the family and the
// next two the kind, so 12345678 would be family 123, kind 45. The descriptor is consulted only
// when the number has another length or family.
int CoreKind(uint32_t number, int32_t descriptor)
{
    if (number >= kEightDigitsLow && number <= kEightDigitsHigh &&
        number / 100000 == TargetOperations::kArmCoreFamily) {
        return static_cast<int>(number / 1000 % 100);
    }
    if (TargetOperations::DescriptorFamily(static_cast<uint32_t>(descriptor)) == TargetOperations::kArmCoreFamily) {
        return (descriptor >> 10) & 0xEFF;
    }
    return kCoreKindUnknown;
}

CCombinedAnalysisModule::CCombinedAnalysisModule(TargetAdapter* target, DeviceDatabase* devices)
    : target(target), registerFile(std::make_unique<CETMRegFile>(target, devices))
{
    // This adapter comes from the register file, so it must be set to null whenever the file is
    // dropped, as BuildTraceMacrocellResources does.
    etmAccess = registerFile->GetAccessAdapter();
    target->GetProcessorInfo(&processorInfo);
    if (processorInfo != nullptr) {
        coreKind = CoreKind(processorInfo->GetNumber(), processorInfo->GetDescriptor());
    }
    LocateCti(devices);
    Discover();
    // LocateCti's answer is not used here; a base address of 0 counts as having no interface.
    if (ctiBase != 0) {
        auto cti = std::make_unique<CTIModule>(target);
        cti->SetLocation(ctiBase, ctiPage);
        // Inserting at the front moves the owning pointers but not the objects, so the plain
        // pointers the counter lists already hold stay valid.
        resources.insert(resources.begin(), std::move(cti));
    } else if (processorInfo != nullptr && !HasPlainEtm(coreKind)) {
        // Without a cross-trigger interface the Glacis trigger unit gives
        // the global breakpoints; a processor without a description has no
        // resources at all.
        resources.insert(resources.begin(), std::make_unique<GlacisLight>(target, kGlacisTriggerUnit6, "TRIGGER"));
    }
}

// The resources go before the state and the register file they refer to;
// the counter lists only point into them.
CCombinedAnalysisModule::~CCombinedAnalysisModule() = default;

// Branches on the core kind, and a kind outside the branches gets no resources here. The ARM11
// counters and the trigger control are made only when the comparators were discovered, and the
// three share systemState.
void CCombinedAnalysisModule::Discover()
{
    if (HasPlainEtm(coreKind)) {
        DiscoverEmbeddedWatchpoints();
        uint32_t control = 0;
        const std::optional<uint32_t> id = FindEtmRegister(kEtmControl);
        // These kinds need no power-up, so the control value read here goes straight to the
        // builder.
        if (id && etmAccess->ReadRegister(*id, &control) == 0) {
            BuildTraceMacrocellResources(control, kEtmConfiguration);
        }
    } else if (coreKind == kCoreKindArm11) {
        if (DiscoverArm11Comparators(target, resources)) {
            resources.push_back(std::make_unique<CARM11_evt_Counter>(target, 0, systemState));
            resources.push_back(std::make_unique<CARM11_evt_Counter>(target, 1, systemState));
            resources.push_back(std::make_unique<CTriggerControl>(target, systemState));
        }
    } else if (IsCortexACoreKind(coreKind)) {
        DiscoverCortexAComparators(target, coreKind, resources, systemState);
        countersFirst = false;
        if (HasPtm(coreKind)) {
            PowerUpPtm();
        } else {
            PowerUpEtm();
        }
    } else if (coreKind == kCoreKindCortexMComparators || coreKind == kCoreKindCortexM) {
        countersFirst = false;
        DiscoverCortexM();
    }
}

// Kind 10 gets comparators only; kind 14 also gets the counters and the trace resources. Each
// stage depends on the one before, so a failure leaves a shorter list rather than an empty one.
void CCombinedAnalysisModule::DiscoverCortexM()
{
    QX_KEL::uLogManager& log = QX_KEL::uLogManager::Instance();
    const auto lookUp = [&](const char* name) {
        const std::optional<uint32_t> id = FindTargetRegister(name);
        if (!id) {
            LogRegisterLookupFailure(name);
        }
        return id;
    };
    // Trace enabled for the DWT, before anything is made.
    const std::optional<uint32_t> vectorCatch = lookUp("REG_VECTOR_CATCH");
    if (!vectorCatch) {
        return;
    }
    uint32_t demcr = 0;
    // The register also holds the vector catch settings, so the trace bit is merged into what was
    // read. If the read fails, the write is not attempted, which keeps a zero from wiping those
    // settings.
    if (target->ReadRegister(*vectorCatch, &demcr) != 0 ||
        target->WriteRegister(*vectorCatch, demcr | kTraceEnable) != 0) {
        LogError("lumenarm_api: TARGET_ACCESS_ERR in M3DWT_Counter::ProgramLumenTools()");
        return;
    }
    if (coreKind == kCoreKindCortexMComparators) {
        // The DWT comparators are tried only after the FP comparators reported 0.
        if (CreateFPComparators(target, resources) == 0) {
            CreateDWTComparators(target, resources);
        }
        return;
    }
    // Set before the comparators are made, so it holds even if making them fails.
    cortexM = true;
    if (CreateFPComparators(target, resources) != 0 || CreateDWTComparators(target, resources) != 0) {
        return;
    }
    const std::optional<uint32_t> dwtControl = lookUp("DWT_CTRL");
    if (!dwtControl) {
        return;
    }
    // An exception while the counters are made ends the discovery, and the resources already in
    // the list stay.
    try {
        uint32_t control = 0;
        if (target->ReadRegister(*dwtControl, &control) != 0) {
            return;
        }
        // Index 0 is the cycle counter and the higher indexes are the profiling counters. With
        // both absence bits clear the loop runs from 0 to kDwtCounterCount - 1; without profiling
        // counters it makes index 0 alone; with both bits set it would run from 1 to 0 and makes
        // none.
        const int first = (control & kNoCycleCounter) == 0 ? 0 : 1;
        const int last = (control & kNoProfilingCounters) == 0 ? kDwtCounterCount - 1 : 0;
        for (int index = first; index <= last; ++index) {
            resources.push_back(std::make_unique<M3DWT_Counter>(target, index, systemState));
        }
        // The event trace and the software message trace are made whichever counters the unit
        // reports.
        resources.push_back(std::make_unique<M3DWT_Evt_Trace>(target, systemState));
        resources.push_back(std::make_unique<ITMSwMsgTrace>(target));
    } catch (...) {
        log.PrintLine(QX_KEL::uLogger::kError, "lumenarm_api: Access %s register failed", "DWT_CTRL");
    }
}

void CCombinedAnalysisModule::AddRunCounters(int count)
{
    for (int made = 0; made < count; ++made) {
        auto counter = std::make_unique<CTIEmuExtCounter>(target, &pinManager);
        // The plain pointer is taken before the move, which leaves the local one null.
        counters.push_back(counter.get());
        resources.push_back(std::move(counter));
    }
}

// Unlike the lookUp helper in DiscoverCortexM this logs nothing, so a missing register is silent
// unless the caller reports it.
std::optional<uint32_t> CCombinedAnalysisModule::FindTargetRegister(const char* name)
{
    uint32_t id = kNoRegisterId;
    if (target->GetRegisterId(name, &id) != 0) {
        return std::nullopt;
    }
    return id;
}

// Uses one of two sources: the availability register if the host knows its name, otherwise the
// type in "REG_GLACIS". Both paths finish in DiscoverGlacisUnits, which adds the run counters
// through the callback it is given.
void CCombinedAnalysisModule::DiscoverEmbeddedWatchpoints()
{
    uint32_t value = 0;
    if (const std::optional<uint32_t> available = FindTargetRegister(kResourcesAvailable)) {
        // Once the name is known, a failed read ends the discovery; there is no falling back to
        // the type register.
        if (target->ReadRegister(*available, &value) != 0) {
            return;
        }
        if ((value & kWatchpoint0Available) != 0) {
            resources.push_back(std::make_unique<CARMWatchpoint0>(target, &pinManager));
        }
        if ((value & kWatchpoint1Available) != 0) {
            resources.push_back(std::make_unique<CARMWatchpoint1>(target, &pinManager));
        }
        // With the Glacis version record each of bits 20 to 22 is a run
        // counter; without it only bit 20 counts.
        const int reported = static_cast<int>(std::count_if(std::begin(kRunCounterAvailable),
                                                            std::end(kRunCounterAvailable),
                                                            [value](uint32_t bit) { return (value & bit) != 0; }));
        // With a value of 0x00600003 both watchpoint units exist and bits 21 and 22 report two run
        // counters. They are made if the version record was read; without it none is, because bit
        // 20 is clear.
        const bool firstReported = (value & kRunCounterAvailable[0]) != 0;
        DiscoverGlacisUnits([&](bool versionRead) { AddRunCounters(versionRead ? reported : firstReported ? 1 : 0); });
        return;
    }
    const std::optional<uint32_t> glacisType = FindTargetRegister("REG_GLACIS");
    // Without a readable type neither the watchpoints nor the Glacis units are made.
    if (!glacisType || target->ReadRegister(*glacisType, &value) != 0) {
        return;
    }
    // Types 1 to 3 have both units with their emulation pins, types 1 and 3
    // also a run counter; any other type only unit 1, without a pin.
    if (value >= 1 && value <= 3) {
        resources.push_back(std::make_unique<CARMWatchpoint0>(target, &pinManager));
        resources.push_back(std::make_unique<CARMWatchpoint1>(target, &pinManager));
    } else {
        resources.push_back(std::make_unique<CARMWatchpoint1>(target, nullptr));
    }
    // Here the type alone decides, whether or not the version record could be read: type 3 gives
    // one run counter, type 2 none.
    const bool runCounter = value == 1 || value == 3;
    DiscoverGlacisUnits([&](bool) { AddRunCounters(runCounter ? 1 : 0); });
}

// Fills systemState.glacisVersion and builds the units it announces. The callback is there because
// the number of run counters can depend on whether that record was read; it runs once on either
// path, so the caller must not add them itself.
void CCombinedAnalysisModule::DiscoverGlacisUnits(const std::function<void(bool versionRead)>& addRunCounters)
{
    GlacisVersion& version = systemState.glacisVersion;
    if (version.InitialDatabase(target) != 0) {
        addRunCounters(false);
        return;
    }
    // Each unit twice: for real jobs and for test mode.
    const auto addToBoth = [this](auto make) {
        // The maker is called twice so that each list owns its own object. The parameter is
        // generic because the makers return different unit types.
        glacisUnits.push_back(make());
        glacisTestUnits.push_back(make());
    };
    // Register names exist for four comparators, whatever the version says.
    const int breakpoints = std::min(version.GetHwbpCount(), kGlacisMaxHwbpUnits);
    for (int index = 0; index < breakpoints; ++index) {
        addToBoth([&] { return std::make_unique<GlacisHWBP>(target, kGlacisFirstHwbpUnit + index, "HWBP", version); });
    }
    for (int unit = 0; unit < version.GetCounterCount(); ++unit) {
        addToBoth([&] { return std::make_unique<GlacisCounter>(target, unit, "COUNTER", version); });
    }
    addRunCounters(true);
    // The trigger units are added only when there is at least one breakpoint or counter; a version
    // that announces neither gets none.
    if (breakpoints > 0 || version.GetCounterCount() > 0) {
        for (const int unit : {kGlacisTriggerUnit6, kGlacisTriggerUnit7}) {
            addToBoth([&] { return std::make_unique<GlacisTrigCntr>(target, unit, "TRIGGER"); });
        }
    }
}

std::optional<uint32_t> CCombinedAnalysisModule::FindEtmRegister(const char* name)
{
    uint32_t id = kNoRegisterId;
    // The adapter is null once the register file has been given up, and every later lookup then
    // simply finds nothing.
    if (etmAccess == nullptr || etmAccess->GetRegisterId(name, &id) != 0) {
        return std::nullopt;
    }
    return id;
}

// Wakes the macrocell, unlocks it, clears the power-down bit and then builds its resources. The
// unlock has to come before the control write, since a locked CoreSight component ignores writes
// through this interface. Problems on the way are logged, but only a missing control register or a
// failed last read prevents the building.
void CCombinedAnalysisModule::PowerUpEtm()
{
    if (const std::optional<uint32_t> powerDown = FindEtmRegister("ETM_POWER_DOWN_STATUS")) {
        // The write's result is not looked at; the read that follows shows whether it took effect.
        etmAccess->WriteRegister(*powerDown, 1);
        uint32_t status = 0;
        // The low two bits must be exactly 01, so a status of 0x3 draws the warning although bit 0
        // is set.
        if (etmAccess->ReadRegister(*powerDown, &status) == 0 && (status & 0x3) == 0x1) {
            PowerUpRecord(QX_KEL::uLogger::kMessage, "%s", "ETM is powered up");
        } else {
            PowerUpRecord(QX_KEL::uLogger::kWarning,
                          "ETM may not be power up. expected value is 0x1. Actual value is: %d",
                          static_cast<int>(status));
        }
    }
    uint32_t lockStatus = 0;
    const std::optional<uint32_t> lockStatusId = FindEtmRegister("ETM_LOCK_STATUS");
    // The key is written only when the status could be read and says locked; otherwise the
    // power-up goes on without unlocking.
    if (lockStatusId && etmAccess->ReadRegister(*lockStatusId, &lockStatus) == 0 && (lockStatus & kEtmLocked) != 0) {
        if (const std::optional<uint32_t> lockAccess = FindEtmRegister("ETM_LOCK_ACCESS")) {
            etmAccess->WriteRegister(*lockAccess, kEtmLockKey);
        }
    }
    const std::optional<uint32_t> controlId = FindEtmRegister(kEtmControl);
    if (!controlId) {
        PowerUpRecord(QX_KEL::uLogger::kError, "%s",
                      "Cannot get ETM_CONTROL register id. Emulation driver does not support access to ETM.");
        return;
    }
    uint32_t control = 0;
    if (etmAccess->ReadRegister(*controlId, &control) != 0) {
        PowerUpRecord(QX_KEL::uLogger::kError, "%s", "Cannot read ETM_CONTROL register.");
    } else if ((control & kEtmPowerDownBit) != 0) {
        // Only the power-down bit is cleared, and the rest of the control value is written back as
        // read.
        if (etmAccess->WriteRegister(*controlId, control & ~kEtmPowerDownBit) == 0) {
            PowerUpRecord(QX_KEL::uLogger::kMessage, "%s", "Cleared ETM power down bit");
        } else {
            PowerUpRecord(QX_KEL::uLogger::kWarning, "%s", "Clearing ETM power down bit failed");
        }
    } else {
        PowerUpRecord(QX_KEL::uLogger::kMessage, "%s", "ETM power down bit already cleared");
    }
    // Read again because the variable still holds the value from before the bit was cleared. This
    // also gives a control register whose first read failed a second chance.
    if (etmAccess->ReadRegister(*controlId, &control) == 0) {
        BuildTraceMacrocellResources(control, kEtmConfiguration);
    }
}

// Unlike the ETM path this never writes the control register: it releases the OS lock, logs the
// power state and goes by the control value as found. Neither a missing lock register nor a
// powered-down status stops it.
void CCombinedAnalysisModule::PowerUpPtm()
{
    if (const std::optional<uint32_t> osLock = FindEtmRegister("REG_PTM_OS_LOCK_ACCESS")) {
        etmAccess->WriteRegister(*osLock, 1);
    }
    if (const std::optional<uint32_t> powerDown = FindEtmRegister("REG_PTM_DEVICE_PWRDN_STATUS")) {
        uint32_t status = 0;
        if (etmAccess->ReadRegister(*powerDown, &status) == 0 && (status & 0x1) != 0) {
            PowerUpRecord(QX_KEL::uLogger::kMessage, "%s", "PTM is powered up");
        }
    } else {
        PowerUpRecord(QX_KEL::uLogger::kError, "%s",
                      "Cannot read PTM_POWER_DOWN_STATUS register. Emulation driver may not support access to PTM");
    }
    uint32_t control = 0;
    const std::optional<uint32_t> controlId = FindEtmRegister(kPtmControl);
    if (controlId && etmAccess->ReadRegister(*controlId, &control) == 0) {
        BuildTraceMacrocellResources(control, kPtmConfiguration);
    }
}

// Shared by the ETM and PTM paths, which differ only in the configuration register they name. The
// control value must be a real reading, because the register file is initialised from it together
// with the configuration.
void CCombinedAnalysisModule::BuildTraceMacrocellResources(uint32_t control, const char* configurationName)
{
    if (control == 0 || control == kUnreadableControl || registerFile == nullptr) {
        return;
    }
    const std::optional<uint32_t> configurationId = FindEtmRegister(configurationName);
    if (!configurationId) {
        return;
    }
    uint32_t configuration = 0;
    if (etmAccess->ReadRegister(*configurationId, &configuration) == 0) {
        // If the register file rejects the configuration it is destroyed along with access to its
        // adapter. No resource built here refers to it yet, so this must stay ahead of the first
        // push_back.
        if (!registerFile->Init(configuration, control)) {
            registerFile.reset();
            etmAccess = nullptr;
            return;
        }
        CETMRegFile* file = registerFile.get();
        // The counter list is passed by address while still empty; the loop further down fills it.
        resources.push_back(std::make_unique<CETMTriggerEvent>(file, target, &etmCounters));
        // The low four bits count address comparators in pairs: a configuration ending in 4 gives
        // 8 comparators, and so 8 PC events and 8 data events.
        const int comparators = 2 * static_cast<int>(configuration & 0xF);
        for (int index = 0; index < comparators; ++index) {
            resources.push_back(std::make_unique<CETMStorePCEvent>(file, target, &etmCounters));
        }
        for (int index = 0; index < comparators; ++index) {
            resources.push_back(std::make_unique<CETMStoreDataEvent>(file, target, &etmCounters));
        }
        for (int index = 0; index < file->GetCounterCount(); ++index) {
            auto counter = std::make_unique<CETMCounter>(file, target, index);
            auto enable = std::make_unique<CETMCounterEnableEvent>(file, target, &etmCounters, index);
            auto reload = std::make_unique<CETMCounterReloadEvent>(file, target, &etmCounters, index);
            // The counter is linked to its two events by plain pointers, taken while the local
            // owners still hold them. All three then go into the same list, counter first, and
            // must live equally long.
            counter->SetEnableEvent(enable.get());
            counter->SetReloadEvent(reload.get());
            counters.push_back(counter.get());
            etmCounters.push_back(counter.get());
            resources.push_back(std::move(counter));
            resources.push_back(std::move(enable));
            resources.push_back(std::move(reload));
        }
    }
    // The state transition events come last and get the same counter list as the other events.
    if (registerFile->HasSequencer()) {
        for (int transition = 0; transition < registerFile->GetSequencerStateCount(); ++transition) {
            resources.push_back(
                std::make_unique<CETMStateTransitionEvent>(registerFile.get(), target, &etmCounters, transition));
        }
    }
}

// Both values are zeroed first, so a processor without a device record ends up with no interface.
// The answer says only that the record has a base text; a text that parses to 0 still gives true.
bool CCombinedAnalysisModule::LocateCti(DeviceDatabase* devices)
{
    ctiBase = 0;
    ctiPage = 0;
    Qx::Kel::Trace::DeviceRecord* record = FindProcessorRecord(processorInfo, devices);
    if (record == nullptr) {
        return false;
    }
    ctiPage = ParseHex(record->GetCharacteristic("DEV_CHAR_LOCAL_CTI_PAGE"));
    const std::string baseText = record->GetCharacteristic("DEV_CHAR_LOCAL_CTI_BASE");
    ctiBase = ParseHex(baseText);
    return !baseText.empty();
}

// Core kinds other than 1 answer true without any target access. For kind 1, bit 10 of the
// configuration decides, so 0x400 is on and 0x3FF off.
bool CCombinedAnalysisModule::IsAdvancedModeOn()
{
    if (coreKind != kCoreKindAdvancedMode) {
        return true;
    }
    uint32_t value = 0;
    // An exception from the adapter counts like a failed read: it is logged and the mode is
    // reported as off.
    try {
        uint32_t id = kNoRegisterId;
        if (target->GetRegisterId(kSystemConfiguration, &id) != 0) {
            LogRegisterLookupFailure(kSystemConfiguration);
            return false;
        }
        if (target->ReadRegister(id, &value) != 0) {
            LogError("lumenarm_api: TARGET_ACCESS_ERR in accessing system configuration");
            return false;
        }
    } catch (...) {
        LogError("lumenarm_api: TARGET_ACCESS_ERR in accessing system configuration information");
        return false;
    }
    return (value & kAdvancedModeBit) != 0;
}

}  // namespace LumenArm
