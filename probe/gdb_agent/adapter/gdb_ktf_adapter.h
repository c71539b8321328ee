// The agent's target over the host's debugger drivers: a chain of drivers
// from the board's root down to the core (each .dvr chosen from the probe's
// connection and the device's kind), a chain of tgtaccess target adapters
// for the core and for each driver's parent, and the core kind's register
// map. Breakpoints go to the driver, hardware ones through lumen's job
// manager when lumen can be used; a Fernhi part's flash is programmed
// through FlashFernhi. Used by one server thread at a time; every driver
// call goes through the binding's process-wide lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLink.h"
#include "FlashFernhi.h"
#include "KtfDriver.h"
#include "adapter/cpu_support.h"
#include "flash/flash_programmer_utility.h"
#include "gdb_adapter.h"
#include "lumen_job_manager.h"
#include "uDll.h"

namespace PYL_GDB_AGENT {

class BoardDatabase;
class PylKtfDriver;

using TgtTarget = Qx::Kel::Lumen::TgtTarget;
using TgtCpuInfo = Qx::Kel::Lumen::TgtCpuInfo;

class GdbKtfAdapter final : public GdbAdapter {
public:
    // Brings the core's chains up and, for a Fernhi part, loads the flash
    // utility; throws std::runtime_error ("Unable to load target adapter",
    // "Unable to create driver", "Unable to create cpu support", "Unable to
    // load Fernhi Flash utility", "Unable to use Fernhi Flash utility") after
    // releasing what it made.
    GdbKtfAdapter(const char* cpuName, BoardDatabase* board, const char* deviceName);
    ~GdbKtfAdapter() override;
    GdbKtfAdapter(const GdbKtfAdapter&) = delete;
    GdbKtfAdapter& operator=(const GdbKtfAdapter&) = delete;

    uint32_t Open() override { return kAdapterOk; }
    uint32_t Close() override { return kAdapterOk; }
    // Throws std::runtime_error "Unable to instantiate Fernhi Flash device"
    // when a Fernhi part's flash device cannot be made.
    uint32_t Connect() override;
    uint32_t Disconnect() override;
    uint32_t ReadMemory(uint64_t address, uint8_t* destination, uint32_t length, uint32_t page) override;
    uint32_t WriteMemory(uint64_t address, const uint8_t* source, uint32_t length, uint32_t page) override;
    uint32_t Continue() override;
    uint32_t Step() override;
    uint32_t Halt() override;
    uint32_t Reset() override;
    uint32_t GetState(uint32_t* state, uint32_t* signal) override;
    uint32_t InsertBreakpoint(uint64_t address, uint32_t type, uint32_t kind) override;
    uint32_t RemoveBreakpoint(uint64_t address, uint32_t type, uint32_t kind) override;
    uint32_t GetPcRegister() override;
    uint32_t GetRegisterBlockSize() override;
    uint32_t GetRegisterSize(uint32_t number) override;
    uint32_t ReadRegisters(uint8_t* values, uint8_t* valid) override;
    uint32_t WriteRegisters(const uint8_t* values) override;
    uint32_t ReadRegister(uint32_t number, uint8_t* destination) override;
    uint32_t WriteRegister(uint32_t number, const uint8_t* source) override;
    const char* GetName() override;
    uint32_t Extension() override { return 0; }
    void EndFlashWrite() override;
    void Restart() override {}

    // The text of a driver status code, "Unknown status" for another.
    static const char* StatusText(uint32_t code);

    // What the last connect read of the core.
    uint32_t procId() const { return procId_; }
    bool bigEndian() const { return bigEndian_ != 0; }
    const std::vector<PylKtfDriver*>& drivers() const { return drivers_; }
    // The hardware breakpoint support the last connect chose.
    bool usesLumenBreakpoints() const { return useLumenBreakpoints_ != 0; }
    bool usesDriverBreakpoints() const { return useDriverBreakpoints_ != 0; }
    // The breakpoints held: (address, kind 0 software or 1 hardware) -> the
    // reference count.
    std::map<std::pair<uint64_t, uint8_t>, uint32_t> BreakpointCounts() const;

private:
    struct BreakpointKey {
        uint64_t address;
        uint8_t kind;  // 0 software, 1 hardware
        bool operator<(const BreakpointKey& other) const
        {
            return address != other.address ? address < other.address : kind < other.kind;
        }
    };
    struct BreakpointRecord {
        uint64_t address;
        int32_t jobId;
        uint32_t references;
    };

    void Initialise();
    void LoadTargetAccess();
    void* BindSymbol(QX_KEL::uDll& library, const char* name);
    TgtTarget* CreateTargetChain(const std::string& name);
    PylKtfDriver* CreateDriver(const std::string& name);
    std::string DriverPath(const std::string& name) const;
    uint32_t AfterConnect();
    void ReadProcessorInfo();
    void LogProcessorType();
    void LogStatus();
    void LogCapabilities();
    // Breakpoints (breakpoints.cpp).
    uint32_t set_swbp(uint64_t address);
    uint32_t clear_swbp(uint64_t address);
    uint32_t set_hwbp(uint64_t address);
    uint32_t clear_hwbp(uint64_t address, bool force);
    void clear_all_bps();
    // lumen (lumen_binding.cpp): the process environment from its folder,
    // its job manager, and the hardware breakpoint support of a connect.
    void SetEnvironment();
    Qx::Kel::Lumen::JobMgrIF* CreateJobManager();
    void ChooseHardwareBreakpoints();
    // Flash (flash_route.cpp).
    void LoadFlashLibrary();
    bool IsFernhiPart() const;
    void CreateFlashDevice();
    void ReleaseTarget();
    // The value masked by the size, in the target's byte order.
    void ToBytes(uint32_t value, uint32_t size, uint8_t* bytes) const;
    uint32_t FromBytes(const uint8_t* bytes, uint32_t size) const;

    using CreateTarget_t = TgtTarget* (*)(const char* driverPath, const char* deviceReference, const char* boardPath,
                                          uint32_t port, TgtTarget* parent);
    using DeleteTarget_t = void (*)(TgtTarget* target);
    using GetJobManager_t = int (*)(Qx::Kel::Lumen::JobMgrIF**);

    std::string deviceName_;
    PylKtfDriver* rootDriver_ = nullptr;
    TgtTarget* rootTarget_ = nullptr;
    uint32_t procId_ = 0;
    uint32_t generalCaps_ = 0;
    uint32_t emulationCaps_ = 0;
    uint32_t simulationCaps_ = 0;
    uint8_t bigEndian_ = 0;
    Ktf::TargetStatus status_{};
    std::unique_ptr<CpuSupport> cpuSupport_;
    std::string cpuName_;
    uint8_t useLumenBreakpoints_ = 0;
    uint8_t useDriverBreakpoints_ = 0;
    BoardDatabase* board_;
    QX_KEL::uDll tgtaccessLibrary_{nullptr, -1};
    CreateTarget_t createTarget_ = nullptr;
    DeleteTarget_t deleteTarget_ = nullptr;
    std::vector<PylKtfDriver*> drivers_;
    std::vector<TgtTarget*> targets_;
    std::map<BreakpointKey, std::unique_ptr<BreakpointRecord>> breakpoints_;
    QX_KEL::uDll lumenLibrary_{nullptr, -1};
    Qx::Kel::Lumen::JobMgrIF* jobManager_ = nullptr;
    int32_t targetId_ = 0;
    QX_KEL::uDll flashLibrary_{nullptr, -1};
    CreateFlashDevice_t createFlashDevice_ = nullptr;
    std::unique_ptr<FlashProgrammerUtility> flashUtility_;
    std::unique_ptr<FlashDevice> flashDevice_;
    uint8_t flashWriteOpen_ = 0;
};

}  // namespace PYL_GDB_AGENT
