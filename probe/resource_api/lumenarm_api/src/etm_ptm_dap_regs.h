// Register access to an ETM or PTM trace macrocell by register name, through
// the debug access port where the SoC reaches the macrocell that way.
//
// ETMPTMDAPRegs is a target adapter that wraps another one. Over a debug
// access port's adapter (a processor number of
// TargetOperations::kDebugPortProcessorNumbers) it is in DAP mode: a
// register name of the ETM or PTM table is its index there, and a read or
// write of that id is a 4-byte memory access at the macrocell's base address
// + the register's offset, on its page. Over any other adapter every
// register and memory call goes to the wrapped adapter unchanged. The other
// operations answer fixed values (-1, false, null, 0 or nothing) without
// reaching the wrapped adapter. Nothing of its own throws; what the wrapped
// adapter throws passes through, as from the host's adapter it stands in for.
//
// LocateEtmPtmWindow finds, from the device database, where a CPU's
// macrocell lies on its debug access port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "HostTraceMacrocellRegisters.h"
#include "chip_id_lookup.h"

namespace LumenArm {

// A register of the macrocell's programmers' model: its name, its byte
// offset from the base address and whether it is accessible (false for a
// name the table keeps for the ids after it but whose offset is another
// register's: its accesses answer -1 and reach nothing).
using EtmPtmRegister = TargetOperations::TraceMacrocellRegister;

// The host's tables in id order (HostTraceMacrocellRegisters.h): ETM
// architecture version 3 (143 registers, numbers straight after the stem,
// "ETM_ADDR_CMP3") and PTM architecture version 1 (77 registers, numbers
// after an underscore, "REG_PTM_ADDR_VALUE_3").
const std::vector<EtmPtmRegister>& EtmRegisterTable();
const std::vector<EtmPtmRegister>& PtmRegisterTable();

}  // namespace LumenArm

namespace Qx {
namespace Kel {
namespace Lumen {

class ETMPTMDAPRegs final : public TgtAccess {
public:
    // The id of a name that the table does not hold.
    static constexpr uint32_t kNoRegister = 0xFFFFFFFF;

    // adapter is not owned and may be null (then every forwarded call
    // answers -1); isEtm chooses the ETM table, else the PTM table.
    ETMPTMDAPRegs(TgtAccess* adapter, bool isEtm, uint32_t baseAddress, uint16_t page);
    ~ETMPTMDAPRegs() override = default;
    ETMPTMDAPRegs(const ETMPTMDAPRegs&) = delete;
    ETMPTMDAPRegs& operator=(const ETMPTMDAPRegs&) = delete;

    bool IsEtm() const { return isEtm_; }
    bool InDapMode() const { return dapMode_; }
    uint32_t BaseAddress() const { return baseAddress_; }
    uint16_t Page() const { return static_cast<uint16_t>(page_); }

    void HostOperation00(void* argument) override;
    int GetProcessorInfo(ProcessorInfo** info) override;
    uint32_t GetProcessorNumber() override;
    void* HostOperation03() override;
    int WriteMemory(const uint32_t* data, uint32_t address, uint32_t length, uint16_t page) override;
    int ReadMemory(uint32_t* data, uint32_t address, uint32_t length, uint16_t page) override;
    int WriteRegister(uint32_t id, uint32_t value) override;
    int ReadRegister(uint32_t id, uint32_t* value) override;
    int GetRegisterId(const char* name, uint32_t* id) override;
    int ModifyMemoryMap(uint32_t start, uint32_t endOrSize) override;
    int HostOperation10(int32_t first, int32_t second, uint64_t third) override;
    bool HostOperation11() override;
    int HostOperation12() override;
    int HostOperation13() override;
    int HostOperation14() override;
    int HostOperation15() override;
    bool GetState() override;
    int Connect() override;
    int HostOperation18(int32_t first, uint64_t second) override;
    void HostOperation19(void* argument) override;
    TargetAdapter* GetDebugPortAdapter() override;
    int HostOperation21() override;
    void* GetInterface(int number) override;
    intptr_t HostOperation23(void* argument) override;

private:
    const std::vector<LumenArm::EtmPtmRegister>& Table() const;
    // The register of a DAP-mode id; null for an id the table does not
    // have.
    const LumenArm::EtmPtmRegister* RegisterOf(uint32_t id) const;

    const bool isEtm_;
    bool dapMode_ = false;
    TgtAccess* const adapter_;
    uint32_t baseAddress_ = 0;
    // The page in use is the low 16 bits.
    uint32_t page_ = 0;
};

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx

namespace LumenArm {

// Where a CPU's trace macrocell lies on its debug access port.
struct EtmPtmWindow {
    uint32_t baseAddress;
    uint16_t page;
};

// The window of the CPU of that adapter: found when the database is given,
// the adapter's debug-port adapter has a debug-port processor number, and
// the database's record of the CPU's processor name gives the base address
// as hexadecimal text ("DEV_CHAR_ETMPTM_BASEADDR"), and the page
// ("DEV_CHAR_ETMPTM_PAGE", 1 when empty). The database is asked
// QueryDevice before FindDevice, as the host expects. Null adapters and a
// null database give nothing found.
std::optional<EtmPtmWindow> LocateEtmPtmWindow(Qx::Kel::Lumen::TgtAccess* adapter,
                                               Qx::Kel::Trace::DeviceDatabase* devices);

}  // namespace LumenArm
