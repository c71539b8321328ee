/*
 * Turns register names from a trace cell's device definition into reads and writes on the target.
 * Init must come first: it stores the adapter and the register list that the other operations work
 * from. A register access then checks name, adapter and connection, looks the name up in that
 * list, and goes either through target memory or through the adapter's register id, depending on
 * how the register is mapped. Ids found on the way are kept per debugger name, so repeated
 * accesses skip that query. Block reads take the same lookup for their pointer register but bypass
 * the connection check.
 */
#include "base_module.h"

#include <strings.h>

#include "module_types.h"
#include "onchip_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;

// Counts all attempts, the first read included: 3 means one read and at most two more.
constexpr uint32_t kMemoryRetries = 3;
constexpr const char* kDefaultReadPointer = "RRP";

// The adapter's length for an access: access size / bytes per address unit
// (a unit size of 0 counts as 1).
uint32_t Units(uint32_t accessSize, ChipIdRegister& reg)
{
    // A 4-byte access becomes 4 units at unit size 1 and 2 units at unit size 2. The division
    // truncates, so an access smaller than one unit would come out as length 0.
    const uint32_t unitSize = reg.GetUnitSize();
    return accessSize / (unitSize == 0 ? 1 : unitSize);
}

}  // namespace

// The adapter is checked before any member changes, so a call without one throws and leaves an
// earlier setup as it was. A refused memory window throws later, when the new adapter, definition
// and names are already in place.
void BaseModule::Init(const char* cpuName, ChipIdEntry* moduleData, Lumen::TargetAdapter* adapter,
                      CChipIdLookup* identifier)
{
    if (adapter == nullptr) {
        ThrowOnchipError(nullptr, "Cannot program trace. No target access is available.\n"
                                  "Either target is not connected or bad installation.");
    }
    adapter_ = adapter;
    moduleData_ = moduleData;
    // Emptied even when the new definition is null, so registers of an earlier definition can no
    // longer be found by name.
    registers_.clear();
    if (moduleData_ != nullptr) {
        moduleData_->GetRegisters(registers_);
    }
    cpuName_ = cpuName != nullptr ? cpuName : "";
    identifier_ = identifier;
    // Returning here is a normal outcome: with no registers, or a first register reached by id,
    // there is no memory window to open. The first entry alone decides this for the whole list.
    if (registers_.empty() || registers_.front() == nullptr || registers_.back() == nullptr ||
        !registers_.front()->IsMemoryMapped()) {
        return;
    }
    // The window runs from the first register to 4 bytes past the last, so a first register at
    // 0x1000 and a last at 0x1FFC give 0x1000 to 0x2000. Only the two ends are looked at, so the
    // definition has to list its lowest address first and its highest last for the window to cover
    // all registers.
    const uint32_t start = registers_.front()->GetAddress();
    const uint32_t end = registers_.back()->GetAddress() + 4;
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Modify memory map 0x%x -- 0x%x.", start, end);
    if (adapter_->ModifyMemoryMap(start, end) != 0) {
        ThrowOnchipError("ETB receiver: Cannot modify memory map.", "Cannot modify memory map.");
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Modified memory map for programming module.");
}

void BaseModule::GetModuleName(std::string& name)
{
    if (moduleData_ != nullptr) {
        name = moduleData_->GetName();
    }
}

// Distinguishes no type from an unknown one: a missing definition or empty text gives null, which
// makes the callers leave their output alone, while text that matches no row gives the catch-all
// row and its codes.
const ModuleTypeRow* BaseModule::TypeRow()
{
    const std::string type = moduleData_ != nullptr ? moduleData_->GetType() : std::string();
    if (type.empty()) {
        return nullptr;
    }
    for (const ModuleTypeRow& row : kModuleTypes) {
        // Type texts match regardless of case, unlike register names, which must match exactly.
        if (strcasecmp(row.typeText, type.c_str()) == 0) {
            return &row;
        }
    }
    return &kOtherModuleType;
}

void BaseModule::GetModuleType(int& type)
{
    if (const ModuleTypeRow* row = TypeRow()) {
        type = row->moduleType;
    }
}

void BaseModule::GetDeviceType(int& type)
{
    if (const ModuleTypeRow* row = TypeRow()) {
        type = row->deviceType;
    }
}

void BaseModule::SetCpuName(const char* name)
{
    cpuName_ = name != nullptr ? name : "";
}

ChipIdRegister* BaseModule::FindRegister(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    // The list may hold null entries, hence the test before each name comparison. With duplicate
    // names the earliest entry wins.
    for (ChipIdRegister* reg : registers_) {
        if (reg != nullptr && reg->GetName() == name) {
            return reg;
        }
    }
    return nullptr;
}

uint32_t BaseModule::GetRegisterId(const char* debuggerName)
{
    if (debuggerName == nullptr || adapter_ == nullptr) {
        return kInvalidRegisterId;
    }
    const auto cached = registerIds_.find(debuggerName);
    if (cached != registerIds_.end()) {
        return cached->second;
    }
    uint32_t id = 0;
    if (adapter_->GetRegisterId(debuggerName, &id) != 0) {
        return kInvalidRegisterId;
    }
    // Only a resolved id is stored. A failed query leaves no entry, so the next call for that name
    // asks the adapter again.
    registerIds_[debuggerName] = id;
    return id;
}

// The order matters: the adapter is tested before it is asked for the connection state. That state
// is queried on each access and not remembered, so a target lost between two accesses is noticed
// at the second.
void BaseModule::CheckAccess(const char* name, bool write)
{
    if (name == nullptr) {
        if (write) {
            ThrowOnchipError("ETB receiver: Cannot program trace. NULL register name for write.",
                             "Cannot program trace. NULL register name for write.");
        }
        ThrowOnchipError("ETB receiver: Cannot program trace. NULL register name for read.",
                         "Cannot program trace. NULL register name for read.");
    }
    if (adapter_ == nullptr) {
        ThrowOnchipError("ETB receiver: Cannot program trace. No target access available.",
                         "Cannot program trace. No target access available.");
    }
    if (!adapter_->IsConnected()) {
        ThrowOnchipError("ETB receiver: Cannot program trace. Target is disconnected.",
                         "Cannot program trace. Target is disconnected.");
    }
}

// Returns a reference, so callers need no null test; this depends on ThrowOnchipError not
// returning.
ChipIdRegister& BaseModule::NamedRegister(const char* name, bool write)
{
    ChipIdRegister* reg = FindRegister(name);
    if (reg == nullptr) {
        if (write) {
            ThrowOnchipError("ETB receiver: Cannot program trace. Invalid register name for write.",
                             "Cannot program trace. Invalid register name for write.");
        }
        LogOnchipRecord(1, uLogger::kError, "ETB receiver: Cannot program trace. Invalid register name for read %s.",
                        name);
        ThrowOnchipError(nullptr, "Cannot program trace. Invalid register name for read.");
    }
    return *reg;
}

void BaseModule::ReadRegister(const char* name, uint32_t* value, uint32_t accessSize)
{
    CheckAccess(name, false);
    ChipIdRegister& reg = NamedRegister(name, false);
    if (reg.IsMemoryMapped()) {
        // A null value pointer is caught before the adapter is called and ends in the same error
        // as a failed read. The access size counts only on this path; a read by id ignores it.
        if (value == nullptr || adapter_->ReadMemory(value, reg.GetAddress(), Units(accessSize, reg), reg.GetPage()) != 0) {
            ThrowOnchipError("ETB receiver: Cannot program trace. Bad memory read address.",
                             "Cannot program trace. Bad memory read address.");
        }
        return;
    }
    // Two names are in play: the caller's name finds the entry in the definition, and the entry's
    // debugger name is what the adapter resolves to an id.
    const std::string debuggerName = reg.GetDebuggerName();
    const uint32_t id = GetRegisterId(debuggerName.c_str());
    if (id == kInvalidRegisterId) {
        LogOnchipRecord(1, uLogger::kError, "ETB receiver: Cannot program trace. Invalid read register Id for %s.",
                        debuggerName.c_str());
        ThrowOnchipError(nullptr, "Cannot program trace. Invalid register Id for read.");
    }
    if (value == nullptr || adapter_->ReadRegister(id, value) != 0) {
        LogOnchipRecord(1, uLogger::kError, "ETB receiver: Cannot program trace. Register %s not accessible to read.",
                        debuggerName.c_str());
        ThrowOnchipError(nullptr, "Cannot program trace. Register not accessible to read.");
    }
}

void BaseModule::ReadRegister(const char* name, uint32_t* value)
{
    ReadRegister(name, value, accessSize_);
}

void BaseModule::WriteRegister(const char* name, uint32_t value, uint32_t accessSize)
{
    CheckAccess(name, true);
    // Recorded before the lookup, so an attempt with an unknown name still leaves its name and
    // value in the log. The record at the end appears only when the write succeeded.
    LogOnchipRecord(2, uLogger::kMessage, "ETB receiver: WriteRegisterValue %s value =0x%x.", name, value);
    ChipIdRegister& reg = NamedRegister(name, true);
    if (reg.IsMemoryMapped()) {
        // The source is the 32-bit parameter itself, so accessSize must not exceed 4.
        if (adapter_->WriteMemory(&value, reg.GetAddress(), Units(accessSize, reg), reg.GetPage()) != 0) {
            ThrowOnchipError("ETB receiver: Cannot program trace. Bad memory write address.",
                             "Cannot program trace. Bad memory write address.");
        }
    } else {
        const std::string debuggerName = reg.GetDebuggerName();
        const uint32_t id = GetRegisterId(debuggerName.c_str());
        if (id == kInvalidRegisterId) {
            LogOnchipRecord(1, uLogger::kError,
                            "ETB receiver: Cannot program trace. Invalid write register Id for %s.",
                            debuggerName.c_str());
            ThrowOnchipError(nullptr, "Cannot program trace. Invalid register Id for write.");
        }
        if (adapter_->WriteRegister(id, value) != 0) {
            LogOnchipRecord(1, uLogger::kError,
                            "ETB receiver: Cannot program trace. Register %s not accessible to write.",
                            debuggerName.c_str());
            ThrowOnchipError(nullptr, "Cannot program trace. Register not accessible to write.");
        }
    }
    LogOnchipRecord(2, uLogger::kMessage, "ETB receiver: Write Register - %s = 0x%x.", name, value);
}

void BaseModule::ReadMemoryBlock(uint32_t* buffer, uint32_t address, uint32_t count, const char* readPointer)
{
    if (buffer == nullptr) {
        ThrowOnchipError("ETB receiver: Cannot perform memory read. NULL buffer pointer is passed in.",
                         "Cannot do memory read. NULL memory buffer pointer.");
    }
    if (adapter_ == nullptr) {
        ThrowOnchipError("ETB receiver: Cannot program trace. No target access available.",
                         "Cannot program trace. No target access available.");
    }
    const char* pointerName = readPointer != nullptr ? readPointer : kDefaultReadPointer;
    ChipIdRegister* reg = FindRegister(pointerName);
    if (reg == nullptr) {
        LogOnchipRecord(1, uLogger::kError, "ETB receiver: Cannot program trace. Unknown Read Pointer Register (%s).",
                        pointerName);
        ThrowOnchipError(nullptr, "Cannot program trace. Read Pointer register unknown.");
    }
    const std::string debuggerName = reg->GetDebuggerName();
    const uint32_t id = GetRegisterId(debuggerName.c_str());
    uint32_t saved = 0;
    // The pointer's value is taken before the first attempt, since it is what each failed attempt
    // is undone with. If it cannot be read, no memory read is tried.
    if (adapter_->ReadRegister(id, &saved) != 0) {
        LogOnchipRecord(1, uLogger::kError,
                        "ETB receiver: Cannot Read from Memory. Register %s not accessible to read.",
                        debuggerName.c_str());
        ThrowOnchipError(nullptr, "Cannot read from memory. Register not accessible to read.");
    }
    for (uint32_t attempt = 0; attempt < kMemoryRetries; ++attempt) {
        if (adapter_->ReadMemory(buffer, address, count, 0) == 0) {
            return;
        }
        // A failed read may have moved the pointer, so the saved value goes back before the same
        // address and count are tried again. This also happens after the last failure: three
        // failed reads mean three restores, then the final throw. A successful read returns
        // earlier and leaves the pointer wherever the read put it.
        if (adapter_->WriteRegister(id, saved) != 0) {
            ThrowOnchipError(nullptr, "Cannot read from memory. Register not accessible to write.");
        }
        LogOnchipRecord(1, uLogger::kError, "ETB receiver: Memory read retry %u.", attempt);
    }
    ThrowOnchipError(nullptr, "Cannot program trace. Cannot Read from ETB memory.");
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
