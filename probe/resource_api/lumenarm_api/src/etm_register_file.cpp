/*
 * Keeps the trace macrocell's registers by name, with an owner and a cached value for each, and
 * carries their writes to the hardware. The constructor picks the ETM or PTM naming and the
 * adapter; Init then creates the control and status registers and, from the configuration code,
 * the rest. Resources claim a register by name, write it, clear it and release it, in that order,
 * while shared registers have no owner and collect the bits of several users. WriteNamed brackets
 * each write with the programming bit, and the counts of data and instruction trace events decide
 * whether data-only mode alters what is written.
 */
#include "etm_register_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <thread>

#include "HostTraceMacrocellRegisters.h"
#include "combined_analysis_module.h"
#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

using Qx::Kel::Lumen::ETMPTMDAPRegs;
using Qx::Kel::Lumen::TgtAccess;
using QX_KEL::uLogger;

namespace {

// Removed from the control value that Init starts with, so that creating the control register does
// not power the macrocell down.
constexpr uint32_t kPowerDownBit = 1u << 0;
constexpr uint32_t kProgrammingBit = 1u << 10;
// Polled on an ETM only: it follows the programming bit once the macrocell has taken the change.
constexpr uint32_t kProgrammingStatusBit = 1u << 1;
// ETMCR's data-only mode, and ETMTECR1's exclude bit (the enable region
// then excludes nothing).
constexpr uint32_t kDataOnlyBit = 1u << 20;
constexpr uint32_t kExcludeNothing = 1u << 24;
// With the pause below, SetProgramming waits about 50 ms at most, besides the time of the
// accesses, before it gives up.
constexpr int kProgrammingPolls = 5;
constexpr auto kProgrammingPollPause = std::chrono::milliseconds(10);

constexpr const char* kEtmControl = "ETM_CONTROL";
constexpr const char* kEtmStatus = "ETM_STATUS";
constexpr const char* kPtmControl = "REG_PTM_CNTRL";
constexpr const char* kPtmStatus = "REG_PTM_STATUS";
constexpr const char* kEtmTraceEnableRegion = "ETM_TRACE_ENBL_RGN";

// CoreKind results for which the file uses the PTM names and table; other kinds are taken as
// having an ETM.
constexpr int kPtmCoreKinds[] = {9, 21};

// Flags of a register group.
constexpr int kReadable = 1;
// Creating a register with this flag already writes its reset value to the hardware.
constexpr int kWritable = 2;
// No owner is recorded: any resource may write the register, and bits are ORed into its value
// instead of replacing it.
constexpr int kShared = 4;

// How many registers a group has, from the configuration code.
enum class GroupCount {
    kOne,
    // One, with the FIFOFULL logic.
    kFifoFull,
    kViewDataControls,
    // Two a comparator pair.
    kAddressComparators,
    // Those of the data value comparators whose bit is set in 0x157.
    kDataComparators,
    kCounters,
    // Six, with the sequencer.
    kSequencerStates,
    kExternalOutputs,
    kImplementationSpecific,
};

// The name is complete for a single register and a stem for a numbered group, to which
// NumberedName adds the number.
struct RegisterGroup {
    const char* name;
    GroupCount count;
    int flags;
    uint32_t resetValue;
};

// Registers are created, and so reset, in this order. Most event registers start with the never
// event so that nothing fires before it is programmed, whereas the trace-enable event starts with
// always.
constexpr RegisterGroup kEtmGroups[] = {
    {"ETM_TRIG_EVNT", GroupCount::kOne, kWritable, kEtmEventNever},
    {"ETM_TRACE_ENBL_EVT", GroupCount::kOne, kWritable | kShared, kEtmEventAlways},
    {"ETM_START_STOP", GroupCount::kOne, kWritable | kShared, 0},
    {"ETM_TRACE_ENBL_RGN", GroupCount::kOne, kWritable | kShared, 0},
    {"ETM_TRACE_ENABLE_CTL2", GroupCount::kOne, kWritable | kShared, 0},
    {"ETM_FIFO_FULL_RGN", GroupCount::kFifoFull, kWritable, 0},
    {"ETM_FIFO_FULL_LVL", GroupCount::kFifoFull, kWritable, 0},
    {"ETM_VIEW_DATA_EVT", GroupCount::kOne, kWritable | kShared, 0},
    {"ETM_VIEW_DATA_CTL", GroupCount::kViewDataControls, kWritable | kShared, 0},
    {"ETM_ADDR_CMP", GroupCount::kAddressComparators, kWritable, 0},
    {"ETM_ADDR_ACC", GroupCount::kAddressComparators, kWritable, 0},
    {"ETM_DATA_CMP", GroupCount::kDataComparators, kWritable, 0},
    {"ETM_DATA_MSK", GroupCount::kDataComparators, kWritable, 0},
    {"ETM_INIT_CNT", GroupCount::kCounters, kWritable, kEtmEventNever},
    {"ETM_CNT_ENBL", GroupCount::kCounters, kWritable, kEtmEventNever},
    {"ETM_CNT_RELD", GroupCount::kCounters, kWritable, kEtmEventNever},
    {"ETM_CNT_VAL", GroupCount::kCounters, kReadable, 0},
    {"ETM_SEQ_STATE", GroupCount::kSequencerStates, kWritable, kEtmEventNever},
    {"ETM_SEQ_CURRENT", GroupCount::kOne, kReadable, 0},
    {"ETM_EXTN_OUTP", GroupCount::kExternalOutputs, kWritable, 0},
    {"ETM_IMPL_SPEC", GroupCount::kImplementationSpecific, kWritable, 0},
};

// Has no FIFOFULL, view-data, data comparator or implementation-specific groups, so the counts and
// flags of those stay at zero and false for a PTM.
constexpr RegisterGroup kPtmGroups[] = {
    {"REG_PTM_TRIG_EVENT", GroupCount::kOne, kWritable, kEtmEventNever},
    {"REG_PTM_TRACE_EVENT", GroupCount::kOne, kWritable | kShared, kEtmEventAlways},
    {"REG_PTM_TRACE_SS_CNTRL", GroupCount::kOne, kWritable | kShared, 0},
    {"REG_PTM_TRACE_CNTRL", GroupCount::kOne, kWritable | kShared, 0},
    {"REG_PTM_ADDR_VALUE", GroupCount::kAddressComparators, kWritable, 0},
    {"REG_PTM_ADDR_ACCESS", GroupCount::kAddressComparators, kWritable, 0},
    {"REG_PTM_CNTR_VALUE", GroupCount::kCounters, kReadable, 0},
    {"REG_PTM_CNTR_ENABLE", GroupCount::kCounters, kWritable, kEtmEventNever},
    {"REG_PTM_CNTR_RELOAD_VAL", GroupCount::kCounters, kWritable, kEtmEventNever},
    {"REG_PTM_CNTR_RELOAD_EVENT", GroupCount::kCounters, kWritable, kEtmEventNever},
    {"REG_PTM_SEQ_STATE_TRAN", GroupCount::kSequencerStates, kWritable, kEtmEventNever},
    {"REG_PTM_CURRENT_SEQ_STATE", GroupCount::kOne, kReadable, 0},
    {"REG_PTM_EXT_OUT_EVENT", GroupCount::kExternalOutputs, kWritable, 0},
};

// The fields of the configuration code, as the ETM architecture lays it out.
struct Configuration {
    // Code 0x14004, for example, gives 4 address comparator pairs (bits 3 to 0), 2 counters (bits
    // 15 to 13) and a sequencer (bit 16), hence eight comparator value registers and six
    // transition registers.
    explicit Configuration(uint32_t code)
        : addressComparatorPairs(static_cast<int>(code & 0xF)),
          dataComparators(static_cast<int>((code >> 4) & 0xF)),
          memoryMapDecoders(static_cast<int>((code >> 8) & 0xF)),
          counters(static_cast<int>((code >> 13) & 0x7)),
          sequencer((code & (1u << 16)) != 0),
          externalInputs(static_cast<int>((code >> 17) & 0x7)),
          externalOutputs(static_cast<int>((code >> 20) & 0x7)),
          fifoFull((code & (1u << 23)) != 0),
          top(code >> 28)
    {
    }

    int addressComparatorPairs;
    int dataComparators;
    int memoryMapDecoders;
    int counters;
    bool sequencer;
    int externalInputs;
    int externalOutputs;
    bool fifoFull;
    uint32_t top;
};

// The data value comparators the file makes registers of: those of the
// numbers whose bit (number - 1) is set here.
constexpr uint32_t kDataComparatorNumbers = 0x157;
constexpr int kViewDataControls = 3;
constexpr int kSequencerTransitions = 6;
constexpr int kImplementationSpecific = 8;

// The format has to take the name first and the value second, as both are passed on in that order.
void LogMessage(int flags, const char* format, const char* name, uint32_t value)
{
    QX_KEL::uLogManager::Instance().PrintLine(flags, format, name, value);
}

bool IsPtmCoreKind(int kind)
{
    return std::find(std::begin(kPtmCoreKinds), std::end(kPtmCoreKinds), kind) != std::end(kPtmCoreKinds);
}

}  // namespace

// Creating a register is not passive: it looks up the id and writes the reset value of a writable
// register at once, so on an ETM or PTM it belongs inside the programming state. A null adapter
// skips both steps.
CETMReg::CETMReg(TgtAccess* accessAdapter, const char* name, bool readable, bool writable, uint32_t resetValue,
                 bool shared)
    : accessAdapter(accessAdapter),
      name(std::string(name != nullptr ? name : "").substr(0, kNameCharacters)),
      readable(readable),
      writable(writable),
      shared(shared),
      resetValue(resetValue)
{
    if (accessAdapter == nullptr) {
        return;
    }
    // The member is meant here, not the parameter of the same name: it is cut to length and is an
    // empty string where the caller passed null.
    accessAdapter->GetRegisterId(this->name.c_str(), &registerId);
    if (writable) {
        accessAdapter->WriteRegister(registerId, resetValue);
        LogMessage(uLogger::kMessage, "ARM Entity: CETMReg() Write ETM register %s = 0x%x", this->name.c_str(),
                   resetValue);
    }
}

// A free register answers false even to a null resource, so an unshared register has to be claimed
// before it can be set, written or cleared.
bool CETMReg::MayUse(RegisterOwner resource) const
{
    return shared || (owner != nullptr && owner == resource);
}

// Succeeds again for the present owner, whereas ClaimFree refuses a second claim even from the
// same resource.
bool CETMReg::Claim(RegisterOwner resource)
{
    return (owner != nullptr && owner == resource) || ClaimFree(resource);
}

// ClaimNamed relies on this stricter form: a resource that already holds comparator 1 is refused
// it and has to look for another, instead of using one register for two conditions.
bool CETMReg::ClaimFree(RegisterOwner resource)
{
    if (shared) {
        return true;
    }
    if (owner != nullptr) {
        return false;
    }
    owner = resource;
    return true;
}

// Gives up ownership without touching the hardware. Clear has to come first: after the release
// MayUse fails, and Clear would answer true without writing anything. Releasing a free register,
// or one of another resource, answers false.
bool CETMReg::Release(RegisterOwner resource)
{
    if (shared) {
        return true;
    }
    if (owner == nullptr || owner != resource) {
        return false;
    }
    owner = nullptr;
    return true;
}

bool CETMReg::Set(RegisterOwner resource, uint32_t bits, bool replace)
{
    if (!MayUse(resource) || !writable) {
        return false;
    }
    // A shared register holding 0x10 that is given 0x03 becomes 0x13; with replace, or on an
    // unshared register, it becomes 0x03. Replacing is the only way for this method to remove bits
    // from a shared register.
    value = !shared || replace ? bits : value | bits;
    return true;
}

// Sends the cached value, so what Set stored is what reaches the hardware. A failed write leaves
// that value in the cache.
bool CETMReg::Write(RegisterOwner resource)
{
    if (!MayUse(resource) || !writable || accessAdapter == nullptr) {
        return false;
    }
    if (accessAdapter->WriteRegister(registerId, value) != 0) {
        return false;
    }
    LogMessage(uLogger::kMessage, "ARM Entity: Write ETM register %s = 0x%x", name.c_str(), value);
    return true;
}

bool CETMReg::SetAndWrite(RegisterOwner resource, uint32_t bits, bool replace)
{
    return Set(resource, bits, replace) && Write(resource);
}

// Needs no claim. A readable register refreshes the cached value from the hardware, while one that
// is not readable answers with the cached value and still succeeds.
bool CETMReg::Read(uint32_t& out)
{
    if (readable) {
        if (accessAdapter == nullptr || accessAdapter->ReadRegister(registerId, &value) != 0) {
            return false;
        }
        LogMessage(uLogger::kMessage, "ARM Entity:  ETM - Read %s = 0x%x.", name.c_str(), value);
    }
    out = value;
    return true;
}

// A resource that may not use the register gets true, since it has nothing there to clear; false
// means that an access failed or there is no adapter.
bool CETMReg::Clear(RegisterOwner resource, uint32_t mask)
{
    if (!MayUse(resource) || !writable) {
        return true;
    }
    if (accessAdapter == nullptr) {
        return false;
    }
    // A mask of 0 stands for the whole register, which goes straight to its reset value without
    // being read.
    if (mask == 0) {
        if (accessAdapter->WriteRegister(registerId, resetValue) != 0) {
            return false;
        }
        value = resetValue;
        LogMessage(uLogger::kMessage, "ARM Entity: Clear ETM register %s = 0x%x", name.c_str(), resetValue);
        return true;
    }
    // The bits to keep come from the hardware, whatever the readable flag says. With 0x13 there,
    // mask 0x03 leaves 0x10, while mask 0x13 leaves nothing and brings the reset value back.
    uint32_t hardware = 0;
    if (accessAdapter->ReadRegister(registerId, &hardware) != 0) {
        LogMessage(uLogger::kError, "ARM Entity:  Failed ETM - Read %s = 0x%x.", name.c_str(), value);
        return false;
    }
    uint32_t cleared = hardware & ~mask;
    // A register left without bits goes back to its reset value, so that an
    // event register never reads as single comparator 1.
    const bool toReset = cleared == 0;
    if (toReset) {
        cleared = resetValue;
    }
    if (accessAdapter->WriteRegister(registerId, cleared) != 0) {
        return false;
    }
    LogMessage(uLogger::kMessage, "ARM Entity: Clear ETM register %s = 0x%x", name.c_str(), mask);
    // The cached value loses the same bits, otherwise the next ORing Set on a shared register
    // would bring them back.
    value = toReset ? resetValue : value & ~mask;
    return true;
}

CETMRegFile::CETMRegFile(TgtAccess* adapter, Qx::Kel::Trace::DeviceDatabase* devices) : accessAdapter(adapter)
{
    Qx::Kel::Lumen::ProcessorInfo* cpu = nullptr;
    if (adapter != nullptr) {
        adapter->GetProcessorInfo(&cpu);
    }
    // Settled before the wrapper is built, because isPtm chooses the wrapper's register table as
    // well as the names used here.
    if (cpu != nullptr && IsPtmCoreKind(CoreKind(cpu->GetNumber(), cpu->GetDescriptor()))) {
        isPtm = 1;
    }
    // Without a description there is no name to find the CPU's record by.
    const std::optional<EtmPtmWindow> window = cpu != nullptr ? LocateEtmPtmWindow(adapter, devices) : std::nullopt;
    if (window) {
        // The wrapper goes around the debug port's adapter, not the CPU's, and from here on the
        // registers are reached through it.
        dapRegs = std::make_unique<ETMPTMDAPRegs>(adapter->GetDebugPortAdapter(), isPtm == 0, window->baseAddress,
                                                  window->page);
        accessAdapter = dapRegs.get();
    } else {
        // accessAdapter stays the CPU's adapter in this case, so the registers made by Init use it
        // directly and not this wrapper.
        dapRegs = std::make_unique<ETMPTMDAPRegs>(adapter, isPtm == 0, 0, 1);
    }
}

CETMRegFile::~CETMRegFile() = default;

const char* CETMRegFile::ControlName() const
{
    return isPtm != 0 ? kPtmControl : kEtmControl;
}

const char* CETMRegFile::StatusName() const
{
    return isPtm != 0 ? kPtmStatus : kEtmStatus;
}

// The number 3 gives ETM_ADDR_CMP3 on an ETM and REG_PTM_ADDR_VALUE_3 on a PTM. The buffer cuts a
// long name at kNameCharacters, the same length CETMReg keeps, so a cut name can still be found.
std::string CETMRegFile::NumberedName(const char* stem, int number) const
{
    char name[CETMReg::kNameCharacters + 1];
    std::snprintf(name, sizeof name,
                  isPtm != 0 ? TargetOperations::kPtmNumberedName : TargetOperations::kEtmNumberedName, stem, number);
    return name;
}

std::string CETMRegFile::ComparatorValueName(int n) const
{
    return NumberedName(isPtm != 0 ? "REG_PTM_ADDR_VALUE" : "ETM_ADDR_CMP", n);
}

std::string CETMRegFile::ComparatorAccessName(int n) const
{
    return NumberedName(isPtm != 0 ? "REG_PTM_ADDR_ACCESS" : "ETM_ADDR_ACC", n);
}

// May be called again, but it starts afresh: every register is replaced, so earlier claims are
// lost and pointers obtained from Find no longer hold.
bool CETMRegFile::Init(uint32_t config, uint32_t control)
{
    QX_KEL::uLogManager::Instance().PrintLine(uLogger::kMessage, "ARM Entity: CETMRegFile::Init config=0x%x, control=0x%x.",
                                              config, control);
    registers.clear();
    initialised = false;
    // Created before everything else because SetProgramming works through the control and status
    // registers. It is shared, so the claim that follows records no owner.
    controlRegister = std::make_unique<CETMReg>(accessAdapter, ControlName(), true, true, control & ~kPowerDownBit, true);
    controlRegister->Claim(this);
    statusRegister = std::make_unique<CETMReg>(accessAdapter, StatusName(), true, true, 0, false);
    // The status register is not shared, so the file has to own it: WriteNamed writes it in the
    // file's own name.
    statusRegister->Claim(this);
    // Comes before CreateGroups because each writable register is written as it is created. On
    // failure no group exists and initialised stays false.
    if (!SetProgramming(true)) {
        return false;
    }
    CreateGroups(config);
    const Configuration fields(config);
    externalInputs = fields.externalInputs;
    memoryMapDecoders = fields.memoryMapDecoders;
    configTop = fields.top;
    initialised = true;
    dataTraceEvents = 0;
    instructionTraceEvents = 0;
    // The answer also depends on leaving the programming state; by this point the registers exist
    // and initialised is already set.
    return SetProgramming(false);
}

// The counts are zeroed first since a group may be absent from the table or the configuration, and
// a second Init must not keep the earlier numbers.
void CETMRegFile::CreateGroups(uint32_t config)
{
    const Configuration fields(config);
    addressComparatorPairs = 0;
    dataComparators = 0;
    counters = 0;
    externalOutputs = 0;
    sequencerStates = 0;
    hasFifoFull = false;
    hasSequencer = false;
    // Numbers start at 1, as in the register names, and a count of 0 creates nothing.
    const auto createNumbered = [this](const RegisterGroup& group, int count) {
        for (int number = 1; number <= count; ++number) {
            Create(NumberedName(group.name, number), group.flags, group.resetValue);
        }
    };
    const auto groups = isPtm != 0 ? std::begin(kPtmGroups) : std::begin(kEtmGroups);
    const auto end = isPtm != 0 ? std::end(kPtmGroups) : std::end(kEtmGroups);
    for (auto group = groups; group != end; ++group) {
        switch (group->count) {
        case GroupCount::kOne:
            Create(group->name, group->flags, group->resetValue);
            break;
        case GroupCount::kFifoFull:
            if (fields.fifoFull) {
                hasFifoFull = true;
                Create(group->name, group->flags, group->resetValue);
            }
            break;
        case GroupCount::kViewDataControls:
            createNumbered(*group, kViewDataControls);
            break;
        case GroupCount::kAddressComparators:
            addressComparatorPairs = fields.addressComparatorPairs;
            // A pair has a lower and an upper comparator: 4 pairs make the numbers 1 to 8, in both
            // the value and the access group.
            createNumbered(*group, 2 * fields.addressComparatorPairs);
            break;
        case GroupCount::kDataComparators:
            dataComparators = fields.dataComparators;
            for (int number = 1; number <= fields.dataComparators; ++number) {
                // Bits 0, 1, 2, 4, 6 and 8 are set, so a count of 8 creates the numbers 1, 2, 3, 5
                // and 7. The recorded dataComparators is still 8, and claiming one of the other
                // numbers by name fails.
                if ((kDataComparatorNumbers & (1u << (number - 1))) != 0) {
                    Create(NumberedName(group->name, number), group->flags, group->resetValue);
                }
            }
            break;
        case GroupCount::kCounters:
            counters = fields.counters;
            createNumbered(*group, fields.counters);
            break;
        case GroupCount::kSequencerStates:
            if (fields.sequencer) {
                hasSequencer = true;
                sequencerStates = kSequencerTransitions;
                createNumbered(*group, kSequencerTransitions);
            }
            break;
        case GroupCount::kExternalOutputs:
            externalOutputs = fields.externalOutputs;
            createNumbered(*group, fields.externalOutputs);
            break;
        case GroupCount::kImplementationSpecific:
            createNumbered(*group, kImplementationSpecific);
            break;
        }
    }
}

void CETMRegFile::Create(const std::string& name, int flags, uint32_t resetValue)
{
    registers.push_back(std::make_unique<CETMReg>(accessAdapter, name.c_str(), (flags & kReadable) != 0,
                                                  (flags & kWritable) != 0, resetValue, (flags & kShared) != 0));
}

// Does not find the control and status registers, which are held outside the list; the named
// operations handle those apart. The file keeps ownership of the register returned.
CETMReg* CETMRegFile::Find(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (const auto& reg : registers) {
        if (reg->GetName() == name) {
            return reg.get();
        }
    }
    return nullptr;
}

bool CETMRegFile::IsControlOrStatusName(const char* name) const
{
    return name != nullptr && (std::strcmp(name, ControlName()) == 0 || std::strcmp(name, StatusName()) == 0);
}

// At least one data trace event and no instruction trace event has to be counted, so a single
// instruction trace event ends the mode.
bool CETMRegFile::InDataOnlyMode() const
{
    return dataTraceEvents > 0 && instructionTraceEvents == 0;
}

// Control and status can be claimed by anyone, with no owner recorded, because the file itself
// writes them. An unknown name is refused, which is how a caller learns that this macrocell lacks
// the register.
bool CETMRegFile::ClaimNamed(const char* name, RegisterOwner resource)
{
    CETMReg* reg = Find(name);
    return reg != nullptr ? reg->ClaimFree(resource) : IsControlOrStatusName(name);
}

bool CETMRegFile::ReleaseNamed(const char* name, RegisterOwner resource)
{
    CETMReg* reg = Find(name);
    return reg != nullptr ? reg->Release(resource) : IsControlOrStatusName(name);
}

// The mode is judged by the counts at the time of the call, so an event has to clear its registers
// before its trace counts are taken back; otherwise the exclude bit would not be part of the mask.
bool CETMRegFile::ClearNamed(const char* name, RegisterOwner resource, uint32_t mask)
{
    CETMReg* reg = Find(name);
    if (reg == nullptr) {
        return IsControlOrStatusName(name);
    }
    if (reg->GetName() == kEtmTraceEnableRegion && InDataOnlyMode()) {
        // WriteNamed puts this bit into the register in place of the caller's bits, so the
        // caller's own mask would not remove it.
        mask |= kExcludeNothing;
    }
    return reg->Clear(resource, mask);
}

// Control and status are not reachable here, since Find does not hold them: their names answer
// false.
bool CETMRegFile::ReadNamed(const char* name, uint32_t& out)
{
    CETMReg* reg = Find(name);
    return reg != nullptr && reg->Read(out);
}

// The caller must own an unshared register, and bits given for a shared one are added to those
// already there. Control and status are recognised by name before the list is searched.
bool CETMRegFile::WriteNamed(const char* name, uint32_t bits, RegisterOwner resource)
{
    if (name == nullptr || controlRegister == nullptr) {
        return false;
    }
    SetProgramming(true);
    bool written = false;
    if (std::strcmp(name, ControlName()) == 0) {
        if (isPtm == 0) {
            if (InDataOnlyMode()) {
                bits |= kDataOnlyBit;
            } else {
                // The write below ORs into the cached value, so leaving the bit out of the new
                // bits would not be enough to end data-only mode; it has to be cleared explicitly.
                controlRegister->Clear(resource, kDataOnlyBit);
                bits &= ~kDataOnlyBit;
            }
        }
        written = controlRegister->SetAndWrite(this, bits, false);
    } else if (std::strcmp(name, StatusName()) == 0) {
        // Written as the file and not as the caller, because the file is the register's owner and
        // another resource would be refused.
        written = statusRegister->SetAndWrite(this, bits, false);
    } else {
        CETMReg* reg = Find(name);
        if (reg == nullptr) {
            // This early exit also has to leave the programming state, or the macrocell would stay
            // in it.
            SetProgramming(false);
            return false;
        }
        if (isPtm == 0 && reg->GetName() == kEtmTraceEnableRegion && InDataOnlyMode()) {
            // The caller's bits are dropped, not extended: a request for 0x01 passes 0x1000000 on
            // instead.
            bits = kExcludeNothing;
        }
        written = reg->SetAndWrite(resource, bits, false);
    }
    SetProgramming(false);
    return written;
}

bool CETMRegFile::SetProgramming(bool on)
{
    if (controlRegister == nullptr || statusRegister == nullptr) {
        return false;
    }
    uint32_t control = 0;
    // Read afresh so that the other control bits survive: 0xD0 becomes 0x4D0 when switching on and
    // 0xD0 again when switching off.
    if (!controlRegister->Read(control)) {
        return false;
    }
    control = on ? control | kProgrammingBit : control & ~kProgrammingBit;
    // Replaces the value because the control register is shared, and ORing could set the
    // programming bit but never take it away.
    if (!controlRegister->SetAndWrite(this, control, true)) {
        return false;
    }
    // A PTM is not polled; the successful control write counts as done.
    if (isPtm != 0) {
        return true;
    }
    for (int poll = 0; poll < kProgrammingPolls; ++poll) {
        uint32_t status = 0;
        if (!statusRegister->Read(status)) {
            return false;
        }
        // Waits for the status bit to equal the requested state, so it has to become 1 when
        // switching on and 0 when switching off. Running out of polls answers false, with the
        // control register already changed.
        if (((status & kProgrammingStatusBit) != 0) == on) {
            return true;
        }
        std::this_thread::sleep_for(kProgrammingPollPause);
    }
    return false;
}

void CETMRegFile::AddDataTraceEvents(int count)
{
    dataTraceEvents += count;
}

void CETMRegFile::AddInstructionTraceEvents(int count)
{
    instructionTraceEvents += count;
}

// Stops at zero: taking 3 from a count of 2 leaves 0. A negative count would swallow later
// additions and upset the tests in InDataOnlyMode.
void CETMRegFile::RemoveDataTraceEvents(int count)
{
    dataTraceEvents = std::max(0, dataTraceEvents - count);
}

void CETMRegFile::RemoveInstructionTraceEvents(int count)
{
    instructionTraceEvents = std::max(0, instructionTraceEvents - count);
}

}  // namespace LumenArm
