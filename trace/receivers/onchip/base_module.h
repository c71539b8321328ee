// The base of the on-chip trace cells' programming modules: it knows the
// registers of one cell by their names in the cell's device definition and
// reads and writes them through the target adapter, in target memory or by
// the adapter's register id. The adapter, the definition and the device
// identifier belong to the factory and the receiver and outlive the module.
//
// The virtual operations keep their order: the channel driver calls the
// modules by it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "chip_id_lookup.h"

namespace Qx {
namespace Kel {
namespace Trace {

struct ModuleTypeRow;

class BaseModule {
public:
    // The register id the adapter cannot resolve.
    static constexpr uint32_t kInvalidRegisterId = 0xFFFFFFFF;

    BaseModule() = default;
    BaseModule(const BaseModule&) = delete;
    BaseModule& operator=(const BaseModule&) = delete;

    /* 0 */ virtual ~BaseModule() = default;
    // Takes the adapter, the definition (its registers are copied) and the
    // identifier; admits the registers' memory window on the target when the
    // first register lies in memory. Throws without an adapter or when the
    // target refuses the window.
    /* 1 */ virtual void Init(const char* cpuName, ChipIdEntry* moduleData, Lumen::TargetAdapter* adapter,
                              CChipIdLookup* identifier);
    // The definition's name; unchanged without one.
    /* 2 */ virtual void GetModuleName(std::string& name);
    // The codes of the definition's type text (module_types.h); unchanged for
    // an empty text.
    /* 3 */ virtual void GetModuleType(int& type);
    /* 4 */ virtual void GetDeviceType(int& type);
    /* 5 */ virtual void SetCpuName(const char* name);
    // The buffer modules start and stop capture here.
    /* 6 */ virtual void Enable() {}
    /* 7 */ virtual void Disable() {}

    // The register of that name, with the access size in bytes; throws with
    // the failure's own text.
    void ReadRegister(const char* name, uint32_t* value, uint32_t accessSize);
    // The same with the module's own access size.
    void ReadRegister(const char* name, uint32_t* value);
    void WriteRegister(const char* name, uint32_t value, uint32_t accessSize);
    // count address units of page-0 memory at the address into the buffer,
    // guarded by the read pointer register (RRP when null), which is put
    // back before each of the two retries.
    void ReadMemoryBlock(uint32_t* buffer, uint32_t address, uint32_t count, const char* readPointer);
    // The first register of the definition with exactly that name; null
    // when none.
    ChipIdRegister* FindRegister(const char* name);
    // The adapter's id of a debugger register, asked once per name while it
    // resolves; kInvalidRegisterId for null or a name it cannot resolve.
    uint32_t GetRegisterId(const char* debuggerName);

protected:
    explicit BaseModule(uint32_t accessSize) : accessSize_(accessSize) {}

    // The row of the definition's type text; null for an empty text.
    const ModuleTypeRow* TypeRow();

    Lumen::TargetAdapter* adapter_ = nullptr;
    ChipIdEntry* moduleData_ = nullptr;
    CChipIdLookup* identifier_ = nullptr;
    std::vector<ChipIdRegister*> registers_;
    std::string cpuName_;
    // Bytes of every register access the module makes.
    const uint32_t accessSize_ = 4;

private:
    // The checks every register access makes first: a name, an adapter, a
    // connected target.
    void CheckAccess(const char* name, bool write);
    // The register of that name, for a read or a write.
    ChipIdRegister& NamedRegister(const char* name, bool write);

    std::map<std::string, uint32_t> registerIds_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
