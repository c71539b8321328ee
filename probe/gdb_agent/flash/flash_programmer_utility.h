// What the flash library FlashFernhi asks of the agent while it programs a
// Fernhi part: a thin forwarder to the target adapter of the device being
// programmed. Memory, register writes, run, halt, reset, the flash settings,
// messages and waits are real; every other operation prints its "not
// implemented" line on standard output and reports failure.
#pragma once

#include <string>

#include "FlashFernhi.h"

namespace PYL_GDB_AGENT {

class GdbAdapter;

class FlashProgrammerUtility final : public IFlashProgrammerUtility {
public:
    explicit FlashProgrammerUtility(GdbAdapter* adapter) : adapter_(adapter) {}

    // The process's flash-options text that GetValueOfProperty searches for
    // option tokens; empty unless a caller sets one.
    static void SetFlashOptions(const std::string& options);

    char* GetValueOfProperty(const char* name) override;
    bool SetValueOfProperty(const char* name, const char* value) override;
    bool WriteAlgorithmToMemory(const uint32_t* code, uint32_t address, int32_t count) override;
    bool WriteAlgorithmToMemory(const char* file, uint32_t address) override;
    uint32_t GetAddressOfTargetVariable(const char* name) override;
    bool Run() override;
    bool RunUntilHalt(uint32_t timeoutMs) override;
    bool Halt() override;
    bool Reset() override;
    bool SetBreakpoint(uint32_t address) override;
    bool RemoveBreakpoint(uint32_t address) override;
    bool SavePC() override;
    bool RestorePC() override;
    bool ReadReg(uint32_t id, uint32_t* value) override;
    bool WriteReg(uint32_t id, uint32_t value) override;
    bool WriteDataToTarget(const uint32_t* data, uint32_t address, int32_t count) override;
    bool ReadDataFromTarget(uint32_t* data, uint32_t address, int32_t count) override;
    bool Noop(uint32_t value) override;
    bool SetBigEndian(bool bigEndian) override;
    bool ReadValue(uint32_t address, void* destination, uint32_t size) override;
    bool WriteValue(uint32_t address, uint32_t value, uint32_t size) override;
    bool SaveData(const char* file, uint32_t address, uint32_t count) override;
    void FreeMemory(char* buffer) override;
    bool DisplayProgressMessage(const char* text) override;
    bool UpdateProgressMessage(const char* text, uint32_t percent) override;
    bool EndProgressMessage() override;
    bool DisplayError(const char* text) override;
    bool DisplayInfo(const char* text) override;
    bool Wait(uint32_t milliseconds) override;
    const char* GetStatusText(int32_t status) override;
    void ReportStatus(int32_t status) override;
    const char* ReadMemory(uint32_t address, uint32_t count) override;

private:
    GdbAdapter* adapter_;
};

}  // namespace PYL_GDB_AGENT
