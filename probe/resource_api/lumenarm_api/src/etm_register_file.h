// The registers of a CPU's ETM or PTM trace macrocell that its event
// resources and counters program: one CETMReg a register, with an owner, a
// cached value and its rules for sharing, kept by the CPU's CETMRegFile.
// The resources never reach the macrocell themselves: they claim registers
// by name, set bits in them, write and clear them through the file, which
// brackets every write with the macrocell's programming bit.
//
// The file serves the ETM (architecture version 3) or the PTM (version 1)
// register set, chosen from the CPU's core kind; its register accesses go
// by name to the host's adapter, or through the SoC's debug access port
// where the device database places the macrocell there (ETMPTMDAPRegs).
//
// Nothing throws of its own (what the adapter throws passes); failures are
// false. Log lines go to the module's trace-side log while its level is
// above 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "chip_id_lookup.h"
#include "etm_ptm_dap_regs.h"

namespace LumenArm {

// Who holds a register: a resource, or the register file itself; null for
// none. Only compared, never used.
using RegisterOwner = const void*;

// The ETM event encoding of NOT always, that is never, and of always.
constexpr uint32_t kEtmEventNever = 0x406F;
constexpr uint32_t kEtmEventAlways = 0x6F;

class CETMReg {
public:
    // The longest name kept; a longer one is cut.
    static constexpr std::size_t kNameCharacters = 80;

    // Looks the register up by name; a writable one is written with its
    // reset value at once (whatever the write answers).
    CETMReg(Qx::Kel::Lumen::TgtAccess* accessAdapter, const char* name, bool readable, bool writable,
            uint32_t resetValue, bool shared);
    CETMReg(const CETMReg&) = delete;
    CETMReg& operator=(const CETMReg&) = delete;

    // A shared register: true. Another owner: false. Else the resource owns
    // it (again, when it did).
    bool Claim(RegisterOwner resource);
    // The same, but false for any owner, the resource itself included.
    bool ClaimFree(RegisterOwner resource);
    // A shared register: true. A resource that is not the owner: false.
    // Else the register is free.
    bool Release(RegisterOwner resource);
    // For the owner (anyone, when shared) of a writable register: the
    // cached value becomes the bits, or, shared and not replacing, gains
    // them.
    bool Set(RegisterOwner resource, uint32_t bits, bool replace);
    // The cached value written, for the owner of a writable register.
    bool Write(RegisterOwner resource);
    bool SetAndWrite(RegisterOwner resource, uint32_t bits, bool replace);
    // The register's value: read from the hardware into the cached value
    // when it is readable (false when that fails), else the cached value.
    bool Read(uint32_t& out);
    // Nothing to do (true, no access) for a resource that may not use the
    // register or a register that is not writable. Mask 0 writes the reset
    // value; another mask reads the hardware and writes it without the
    // mask's bits, or the reset value when that leaves 0.
    bool Clear(RegisterOwner resource, uint32_t mask);

    const std::string& GetName() const { return name; }
    uint32_t GetValue() const { return value; }
    RegisterOwner GetOwner() const { return owner; }
    bool IsShared() const { return shared; }
    bool IsReadable() const { return readable; }
    bool IsWritable() const { return writable; }
    uint32_t GetResetValue() const { return resetValue; }

private:
    // The owner, or anyone for a shared register.
    bool MayUse(RegisterOwner resource) const;

    Qx::Kel::Lumen::TgtAccess* const accessAdapter;
    const std::string name;
    uint32_t registerId = Qx::Kel::Lumen::ETMPTMDAPRegs::kNoRegister;
    RegisterOwner owner = nullptr;
    uint32_t value = 0;
    const bool readable;
    const bool writable;
    const bool shared;
    const uint32_t resetValue;
};

class CETMRegFile {
public:
    // Chooses the register set from the adapter's processor description
    // (the PTM's for Arm core kinds 9 and 21) and finds the macrocell's
    // window (LocateEtmPtmWindow): found, every access goes through the
    // debug access port; not found, by name to the adapter. The adapter is
    // the host's, not owned; the database is read only here and may be null.
    CETMRegFile(Qx::Kel::Lumen::TgtAccess* adapter, Qx::Kel::Trace::DeviceDatabase* devices);
    ~CETMRegFile();
    CETMRegFile(const CETMRegFile&) = delete;
    CETMRegFile& operator=(const CETMRegFile&) = delete;

    // Builds the register objects of the configuration code (the value of
    // "ETM_CONFIG" or "REG_PTM_CONFIG_CODE") and the control value: control
    // and status first, then the set's groups in order, between the
    // programming bit's setting and clearing. False when the programming bit
    // cannot be set or cleared.
    bool Init(uint32_t config, uint32_t control);

    // By name, the first register of the groups of that name (control and
    // status are not among them): ClaimFree, Release, Clear. A name not
    // found answers true for the set's control and status names, else
    // false. Clearing "ETM_TRACE_ENBL_RGN" in data-only mode also clears
    // bit 24.
    bool ClaimNamed(const char* name, RegisterOwner resource);
    bool ReleaseNamed(const char* name, RegisterOwner resource);
    bool ClearNamed(const char* name, RegisterOwner resource, uint32_t mask);
    // Read of a register of the groups; false for any other name.
    bool ReadNamed(const char* name, uint32_t& out);
    // Sets the bits in the register and writes it, between the programming
    // bit's setting and clearing; the control and status registers are
    // written for the file. The ETM's control gains the data-only bit in
    // data-only mode and loses it otherwise; its trace-enable region
    // becomes exclude-nothing in data-only mode. The write's result.
    bool WriteNamed(const char* name, uint32_t bits, RegisterOwner resource);
    // Sets or clears the control's programming bit; the ETM then waits for
    // its status to show it (five polls, 10 ms apart).
    bool SetProgramming(bool on);

    // What the allocated event resources trace; never below 0. Data-only
    // mode: data traced and no instructions.
    void AddDataTraceEvents(int count);
    void AddInstructionTraceEvents(int count);
    void RemoveDataTraceEvents(int count);
    void RemoveInstructionTraceEvents(int count);
    int GetDataTraceEvents() const { return dataTraceEvents; }
    int GetInstructionTraceEvents() const { return instructionTraceEvents; }

    bool IsPtm() const { return isPtm != 0; }
    int GetAddressComparatorPairs() const { return addressComparatorPairs; }
    int GetDataComparators() const { return dataComparators; }
    int GetCounterCount() const { return counters; }
    int GetExternalInputs() const { return externalInputs; }
    int GetExternalOutputs() const { return externalOutputs; }
    int GetMemoryMapDecoders() const { return memoryMapDecoders; }
    uint32_t GetConfigTop() const { return configTop; }
    int GetSequencerStateCount() const { return sequencerStates; }
    bool HasSequencer() const { return hasSequencer; }
    bool HasFifoFull() const { return hasFifoFull; }
    bool IsInitialised() const { return initialised; }

    // The adapter every register access goes through.
    Qx::Kel::Lumen::TgtAccess* GetAccessAdapter() const { return accessAdapter; }
    // The set's names of the control and status registers.
    const char* ControlName() const;
    const char* StatusName() const;
    // The register of the stem numbered in the set's form ("%s%d" for the
    // ETM, "%s_%d" for the PTM).
    std::string NumberedName(const char* stem, int number) const;
    // Single address comparator n's value and access registers.
    std::string ComparatorValueName(int n) const;
    std::string ComparatorAccessName(int n) const;

    // The registers of the groups, in creation order; control and status.
    const std::vector<std::unique_ptr<CETMReg>>& Registers() const { return registers; }
    CETMReg* ControlRegister() const { return controlRegister.get(); }
    CETMReg* StatusRegister() const { return statusRegister.get(); }

private:
    CETMReg* Find(const char* name) const;
    bool IsControlOrStatusName(const char* name) const;
    bool InDataOnlyMode() const;
    void CreateGroups(uint32_t config);
    void Create(const std::string& name, int flags, uint32_t resetValue);

    Qx::Kel::Lumen::TgtAccess* accessAdapter;
    std::unique_ptr<Qx::Kel::Lumen::ETMPTMDAPRegs> dapRegs;
    std::vector<std::unique_ptr<CETMReg>> registers;
    std::unique_ptr<CETMReg> controlRegister;
    std::unique_ptr<CETMReg> statusRegister;
    int isPtm = 0;
    int externalOutputs = 0;
    int externalInputs = 0;
    int counters = 0;
    int memoryMapDecoders = 0;
    int dataComparators = 0;
    int addressComparatorPairs = 0;
    uint32_t configTop = 0;
    int sequencerStates = 0;
    bool hasFifoFull = false;
    bool hasSequencer = false;
    bool initialised = false;
    int dataTraceEvents = 0;
    int instructionTraceEvents = 0;
};

}  // namespace LumenArm
