// The agent's binding of one debugger driver (a .dvr file of the host's
// KTF_* interface) for one device: the file loaded by path, its entry points
// bound by name, the driver's handle kept, and every call wrapped so that a
// failure is shown as "FAILED! <call>(...)=<result>" and the driver's own
// text. All driver calls of the process run under one recursive lock.
#pragma once

#include <cstdint>
#include <string>

#include "KtfDriver.h"
#include "uDll.h"

namespace PYL_GDB_AGENT {

class PylKtfDriver {
public:
    // The entry points, null until bound, in the binding's field order.
    struct EntryPoints {
        Ktf::KTF_INIT_EX_t initEx = nullptr;
        Ktf::KTF_QUIT_t quit = nullptr;
        Ktf::KTF_CONNECT_t connect = nullptr;
        Ktf::KTF_DISCONNECT_t disconnect = nullptr;
        Ktf::KTF_GETERRSTR_EX3_t getErrStrEx3 = nullptr;
        Ktf::KTF_GET_PROC_ID_t getProcId = nullptr;
        Ktf::KTF_GET_PROC_MINOR_ID_t getProcMinorId = nullptr;
        Ktf::KTF_GET_EXT_CAPABILITIES_t getExtCapabilities = nullptr;
        Ktf::KTF_GET_TARGET_PROPERTIES_t getTargetProperties = nullptr;
        Ktf::KTF_READMEM_BLK_t readMemBlk = nullptr;
        Ktf::KTF_WRITEMEM_BLK_t writeMemBlk = nullptr;
        Ktf::KTF_READREG_t readReg = nullptr;
        Ktf::KTF_WRITEREG_t writeReg = nullptr;
        Ktf::KTF_HALT_t halt = nullptr;
        Ktf::KTF_STEP_t step = nullptr;
        Ktf::KTF_RUN_EX_t runEx = nullptr;
        Ktf::KTF_STAT_t stat = nullptr;
        Ktf::KTF_STAT_EX2_t statEx2 = nullptr;
        Ktf::KTF_SETBP_EX_t setBpEx = nullptr;
        Ktf::KTF_CLEARBP_EX_t clearBpEx = nullptr;
        Ktf::KTF_SETBP_t setBp = nullptr;
        Ktf::KTF_CLEARBP_t clearBp = nullptr;
        Ktf::KTF_RESET_t reset = nullptr;
        Ktf::KTF_RESET_EX_t resetEx = nullptr;
        Ktf::KTF_SETERRRESPONSE_t setErrResponse = nullptr;
        Ktf::KTF_NUM_HBP_TYPES_t numHbpTypes = nullptr;
    };

    // Stores what the driver is given (a null text: empty); loads nothing.
    PylKtfDriver(const char* driverPath, const char* boardName, const char* cpuName, const char* boardPath,
                 uint32_t port, PylKtfDriver* parent, uint64_t parentTarget);
    PylKtfDriver(const PylKtfDriver&) = delete;
    PylKtfDriver& operator=(const PylKtfDriver&) = delete;
    // Frees the library.
    virtual ~PylKtfDriver();

    // Binds the loaded library: true unless a required entry point is
    // missing (each missing one is shown).
    virtual bool LoadDriver();
    // Forgets the life-cycle entry points; the library stays loaded.
    virtual void UnbindDriver();
    virtual void MarkInitialized();
    virtual void MarkUninitialized();
    virtual void MarkConnected();
    virtual void MarkDisconnected();

    // Loads the file and binds it; true when every required entry point was
    // found.
    bool Load();
    // KTF_INIT_EX, the parent's first; an init refused with -1057 or -1056
    // is tried once more. 0 when initialised already, -1 when unbound.
    int32_t Init();
    // KTF_CONNECT, the parent's first; 0 when connected already, -1 before
    // Init. A connect refused with -263 or -1040 is answered with
    // KTF_SETERRRESPONSE and tried once more.
    int32_t Connect();
    // KTF_DISCONNECT when connected, then the parent's.
    void Disconnect();
    // Disconnect, KTF_QUIT when initialised, then the parent's.
    void Quit();

    // The driver's text of its last failure, in the process's one text
    // (the next fetch from any driver overwrites it); the code when asked.
    const char* GetErrorText(int32_t* code = nullptr);

    // KTF_GET_PROC_ID into *driverId (false, nothing written, when it is not
    // bound), then KTF_GET_PROC_MINOR_ID when bound, its value unused.
    bool GetProcessorId(uint32_t* driverId);
    int32_t GetCapabilities(uint32_t* general, uint32_t* emulation, uint32_t* simulation);
    int32_t GetTargetProperty(uint8_t* flag);
    // Count bytes, one per 32-bit element; page and the four words go to the
    // driver as 0.
    int32_t ReadMemory(uint32_t address, uint32_t page, uint32_t count, uint32_t word1, uint32_t word2,
                       uint32_t word3, uint32_t word4, uint32_t* elements);
    int32_t WriteMemory(uint32_t address, uint32_t page, uint32_t count, uint32_t word1, uint32_t word2,
                        uint32_t word3, uint32_t word4, const uint32_t* elements);
    int32_t ReadRegister(uint32_t id, uint32_t* value);
    int32_t WriteRegister(uint32_t id, const uint32_t* value);
    int32_t Halt();
    int32_t Step();
    // The record's third word is a count; null: none.
    int32_t Run(const uint32_t* record);
    // KTF_STAT_EX2, else KTF_STAT's code as the eight words.
    int32_t GetStatus(Ktf::TargetStatus* status);
    // The _EX forms, else the plain ones; 0 when neither is bound.
    int32_t SetBreakpoint(uint32_t address, uint32_t type);
    int32_t ClearBreakpoint(uint32_t address, uint32_t type);
    int32_t Reset();
    // 0 when unbound.
    int32_t GetHardwareBreakpointKinds();

    // The eight words of a KTF_STAT code, false for a code without a row (5,
    // negative, above 15).
    static bool StatusOfCode(int32_t code, Ktf::TargetStatus& status);

    Ktf::Handle handle() const { return handle_; }
    bool IsInitialized() const { return initialized_; }
    bool IsConnected() const { return connected_; }
    const EntryPoints& entryPoints() const { return entry_; }
    const std::string& driverPath() const { return driverPath_; }
    const std::string& cpuName() const { return cpuName_; }

private:
    // The export of that name, else of "_" and the name.
    void* GetEntryPoint(const char* name);
    // Shows the second line of a failure: the driver's text.
    void ShowErrorText();
    // "Error! Required function <name>not found in <path>".
    void ShowRequiredMissing(const char* name);
    int32_t AttemptInit(const std::string& emulator, Ktf::KtfInitRecord& record, int32_t& code);

    Ktf::Handle handle_ = nullptr;
    bool initialized_ = false;
    bool connected_ = false;
    QX_KEL::uDll library_;
    EntryPoints entry_;
    std::string driverPath_;
    std::string boardName_;
    std::string cpuName_;
    std::string boardPath_;
    uint32_t port_;
    PylKtfDriver* parent_;
    uint64_t parentTarget_;
};

}  // namespace PYL_GDB_AGENT
