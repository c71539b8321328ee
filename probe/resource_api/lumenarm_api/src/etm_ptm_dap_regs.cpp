/*
 * Turns trace-macrocell register names into accesses, either through the wrapped adapter's own
 * register calls or as memory words on a debug access port. LocateEtmPtmWindow supplies the base
 * address and page, and the constructor settles the mode from the processor number of the adapter
 * it wraps. In DAP mode GetRegisterId gives a table index, which ReadRegister and WriteRegister
 * turn back into an offset, so an id is only meaningful to a wrapper of the same mode and table.
 */
#include "etm_ptm_dap_regs.h"

#include <string>

#include "HostProcessorNumbers.h"
#include "HostTraceMacrocellRegisters.h"
#include "device_record.h"

namespace LumenArm {

namespace {

constexpr int kFailure = -1;
constexpr uint32_t kWordBytes = 4;
// Used when the database record leaves the page empty; the base address has no such default.
constexpr uint16_t kDefaultPage = 1;
constexpr const char* kPageCharacteristic = "DEV_CHAR_ETMPTM_PAGE";
constexpr const char* kBaseCharacteristic = "DEV_CHAR_ETMPTM_BASEADDR";

// The adapter's processor number from its descriptor; none without a
// description.
std::optional<uint32_t> DescribedProcessorNumber(Qx::Kel::Lumen::TgtAccess& adapter)
{
    // Starts as null because the call's result is not looked at: a pointer still null afterwards
    // is the sign that there is no description.
    Qx::Kel::Lumen::ProcessorInfo* info = nullptr;
    adapter.GetProcessorInfo(&info);
    if (info == nullptr) {
        return std::nullopt;
    }
    return TargetOperations::DescriptorProcessorNumber(static_cast<uint32_t>(info->GetDescriptor()));
}

}  // namespace

// Built on the first call and shared from then on. A register's position in the vector is its
// DAP-mode id, so the order of the expanded rows matters as much as their content.
const std::vector<EtmPtmRegister>& EtmRegisterTable()
{
    // Never destroyed: a register file may be used from a static's
    // destructor.
    static const std::vector<EtmPtmRegister>& table = *new std::vector<EtmPtmRegister>(
        TargetOperations::ExpandTraceMacrocellRows(TargetOperations::kEtmV3Rows, TargetOperations::kEtmNumberedName));
    return table;
}

const std::vector<EtmPtmRegister>& PtmRegisterTable()
{
    static const std::vector<EtmPtmRegister>& table = *new std::vector<EtmPtmRegister>(
        TargetOperations::ExpandTraceMacrocellRows(TargetOperations::kPtmV1Rows, TargetOperations::kPtmNumberedName));
    return table;
}

// Two adapters are involved: the debug port's description decides whether memory access is
// possible at all, while the CPU's description finds the database record. The port is checked
// first, so the database is not consulted for a CPU without a suitable port.
std::optional<EtmPtmWindow> LocateEtmPtmWindow(Qx::Kel::Lumen::TgtAccess* adapter,
                                               Qx::Kel::Trace::DeviceDatabase* devices)
{
    if (devices == nullptr || adapter == nullptr) {
        return std::nullopt;
    }
    Qx::Kel::Lumen::TgtAccess* debugPort = adapter->GetDebugPortAdapter();
    if (debugPort == nullptr) {
        return std::nullopt;
    }
    const std::optional<uint32_t> debugPortNumber = DescribedProcessorNumber(*debugPort);
    if (!debugPortNumber || !TargetOperations::IsDebugPortProcessorNumber(*debugPortNumber)) {
        return std::nullopt;
    }
    Qx::Kel::Lumen::ProcessorInfo* cpu = nullptr;
    adapter->GetProcessorInfo(&cpu);
    Qx::Kel::Trace::DeviceRecord* record = FindProcessorRecord(cpu, devices);
    if (record == nullptr) {
        return std::nullopt;
    }
    const std::string pageText = record->GetCharacteristic(kPageCharacteristic);
    // Only the low 16 bits of the parsed number are kept as the page.
    const uint16_t page = pageText.empty() ? kDefaultPage : static_cast<uint16_t>(ParseHex(pageText));
    const std::string baseText = record->GetCharacteristic(kBaseCharacteristic);
    // Without a base address there is nowhere to aim the accesses, so no window is given and
    // CETMRegFile stays on the CPU's own adapter.
    if (baseText.empty()) {
        return std::nullopt;
    }
    return EtmPtmWindow{ParseHex(baseText), page};
}

}  // namespace LumenArm

namespace Qx {
namespace Kel {
namespace Lumen {

// The mode depends on the adapter passed here, so DAP access needs the debug port's adapter, not
// the CPU's. A null or undescribed adapter leaves dapMode_ false, and the mode does not change
// afterwards.
ETMPTMDAPRegs::ETMPTMDAPRegs(TgtAccess* adapter, bool isEtm, uint32_t baseAddress, uint16_t page)
    : isEtm_(isEtm), adapter_(adapter)
{
    if (adapter_ != nullptr) {
        const std::optional<uint32_t> number = LumenArm::DescribedProcessorNumber(*adapter_);
        dapMode_ = number && TargetOperations::IsDebugPortProcessorNumber(*number);
    }
    baseAddress_ = baseAddress;
    page_ = page;
}

const std::vector<LumenArm::EtmPtmRegister>& ETMPTMDAPRegs::Table() const
{
    return isEtm_ ? LumenArm::EtmRegisterTable() : LumenArm::PtmRegisterTable();
}

// The size check also turns kNoRegister into null, as 0xFFFFFFFF lies beyond the table, and this
// is how accesses to unknown names end in a failure.
const LumenArm::EtmPtmRegister* ETMPTMDAPRegs::RegisterOf(uint32_t id) const
{
    const std::vector<LumenArm::EtmPtmRegister>& table = Table();
    return id < table.size() ? &table[id] : nullptr;
}

// In DAP mode a result of 0 does not prove that the name exists; the id has to be compared with
// kNoRegister for that.
int ETMPTMDAPRegs::GetRegisterId(const char* name, uint32_t* id)
{
    if (name == nullptr) {
        return LumenArm::kFailure;
    }
    // Set before the mode is looked at, so that a caller who ignores a failure holds an id no
    // table has, unless the wrapped adapter stores another.
    if (id != nullptr) {
        *id = kNoRegister;
    }
    if (!dapMode_) {
        return adapter_ != nullptr ? adapter_->GetRegisterId(name, id) : LumenArm::kFailure;
    }
    if (id == nullptr) {
        return LumenArm::kFailure;
    }
    const std::vector<LumenArm::EtmPtmRegister>& table = Table();
    for (std::size_t index = 0; index < table.size(); ++index) {
        if (table[index].name == name) {
            *id = static_cast<uint32_t>(index);
            break;
        }
    }
    // A name the table does not hold keeps the id kNoRegister, whose
    // accesses fail.
    return 0;
}

// In DAP mode this is one 4-byte read: with base 0x80001000 and a register at offset 0x10, it
// reads address 0x80001010 on the wrapper's page.
int ETMPTMDAPRegs::ReadRegister(uint32_t id, uint32_t* value)
{
    if (value == nullptr) {
        return LumenArm::kFailure;
    }
    if (!dapMode_) {
        return adapter_ != nullptr ? adapter_->ReadRegister(id, value) : LumenArm::kFailure;
    }
    const LumenArm::EtmPtmRegister* reg = RegisterOf(id);
    // A register marked inaccessible keeps its place for the sake of later ids, but its offset
    // belongs to another register, so the access has to stop before reaching memory.
    if (reg == nullptr || !reg->accessible || adapter_ == nullptr) {
        return LumenArm::kFailure;
    }
    return adapter_->ReadMemory(value, baseAddress_ + reg->offset, LumenArm::kWordBytes, Page());
}

// Follows the same route and refusals as ReadRegister. The address of the parameter is handed on,
// which holds for the duration of the call.
int ETMPTMDAPRegs::WriteRegister(uint32_t id, uint32_t value)
{
    if (!dapMode_) {
        return adapter_ != nullptr ? adapter_->WriteRegister(id, value) : LumenArm::kFailure;
    }
    const LumenArm::EtmPtmRegister* reg = RegisterOf(id);
    if (reg == nullptr || !reg->accessible || adapter_ == nullptr) {
        return LumenArm::kFailure;
    }
    return adapter_->WriteMemory(&value, baseAddress_ + reg->offset, LumenArm::kWordBytes, Page());
}

// Forwarded in both modes with the caller's address and page: the macrocell's base address is not
// added, unlike in the register calls.
int ETMPTMDAPRegs::WriteMemory(const uint32_t* data, uint32_t address, uint32_t length, uint16_t page)
{
    return adapter_ != nullptr ? adapter_->WriteMemory(data, address, length, page) : LumenArm::kFailure;
}

int ETMPTMDAPRegs::ReadMemory(uint32_t* data, uint32_t address, uint32_t length, uint16_t page)
{
    return adapter_ != nullptr ? adapter_->ReadMemory(data, address, length, page) : LumenArm::kFailure;
}

// The operations the wrapper does not forward.

void ETMPTMDAPRegs::HostOperation00(void*) {}

// As a result, a wrapper placed around this one finds no processor number and does not enter DAP
// mode.
int ETMPTMDAPRegs::GetProcessorInfo(ProcessorInfo**)
{
    // No description of its own: the caller's null stays null.
    return LumenArm::kFailure;
}

uint32_t ETMPTMDAPRegs::GetProcessorNumber()
{
    return 0;
}

void* ETMPTMDAPRegs::HostOperation03()
{
    return nullptr;
}

int ETMPTMDAPRegs::ModifyMemoryMap(uint32_t, uint32_t)
{
    return LumenArm::kFailure;
}

int ETMPTMDAPRegs::HostOperation10(int32_t, int32_t, uint64_t)
{
    return LumenArm::kFailure;
}

bool ETMPTMDAPRegs::HostOperation11()
{
    return false;
}

int ETMPTMDAPRegs::HostOperation12()
{
    return LumenArm::kFailure;
}

int ETMPTMDAPRegs::HostOperation13()
{
    return LumenArm::kFailure;
}

int ETMPTMDAPRegs::HostOperation14()
{
    return LumenArm::kFailure;
}

int ETMPTMDAPRegs::HostOperation15()
{
    return LumenArm::kFailure;
}

bool ETMPTMDAPRegs::GetState()
{
    return false;
}

// The wrapper does not connect the adapter it wraps; that remains with whoever holds the adapter
// itself.
int ETMPTMDAPRegs::Connect()
{
    return LumenArm::kFailure;
}

int ETMPTMDAPRegs::HostOperation18(int32_t, uint64_t)
{
    return LumenArm::kFailure;
}

void ETMPTMDAPRegs::HostOperation19(void*) {}

// Because of this null, LocateEtmPtmWindow finds no window when it is given the wrapper instead of
// the CPU's adapter.
TargetAdapter* ETMPTMDAPRegs::GetDebugPortAdapter()
{
    return nullptr;
}

int ETMPTMDAPRegs::HostOperation21()
{
    return LumenArm::kFailure;
}

void* ETMPTMDAPRegs::GetInterface(int)
{
    return nullptr;
}

intptr_t ETMPTMDAPRegs::HostOperation23(void*)
{
    return 0;
}

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx
