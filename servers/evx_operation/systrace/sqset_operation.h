// The sub-operation of one SQSET module, the block that samples 256 event
// inputs in a window into eight event-enable registers. When a TALLYSET
// counter set sits beside it, the samples leave the chip as STP system
// trace through the counter set, which it programs too, with the chosen
// event group OR-ed into the ISS control register.
#pragma once

#include <cstdint>
#include <string>

#include "sub_operation.h"

namespace TargetOperations {

class SQSETOperation : public SubOperation {
public:
    // Bits 12 to 15 of the registered id are the SQSET instance.
    SQSETOperation(std::uint32_t registeredId, OperationServer* server);
    SQSETOperation(const SQSETOperation& other) = default;

    IOperation* Clone() override;
    void InitFromPropertyDatabase(std::int32_t database) override;
    // Programs (enable) or stops the module from its own tree; the root and
    // error arguments are not used, failures are logged.
    bool Program(bool enable, IProperty* root, std::string& error) override;
    bool IsEnabled(std::uint32_t moduleCode) override;
    std::string GetRegisterName(std::uint32_t address) override;

    std::uint32_t AccessWidth() const { return accessWidth_; }
    bool HasTallyset() const { return tallyset_; }
    std::uint32_t AtbId() const { return atbId_; }
    std::uint32_t MasterId() const { return masterId_; }
    std::uint32_t IssBaseAddress() const { return issBaseAddress_; }

protected:
    ~SQSETOperation() override = default;

    // The counter set's ATB and master ids from the current CPU's
    // MOD_TALLYSET; unchanged when anything is missing.
    void ReadTallysetIds();
    // The counter set's STP interface for event group g; false at the first
    // failed access.
    bool ProgramTallyset(std::uint32_t group);

private:
    bool Enable();
    bool Disable();
    // The tree has a property of that identifier word.
    bool Present(std::uint32_t id);
    bool Write(std::uint32_t address, std::uint32_t value);
    // The event group into the CPU's system-trace configuration; nothing
    // without a manager.
    void SaveEventGroup(std::uint32_t group);

    std::uint32_t accessWidth_ = 4;
    bool tallyset_ = false;
    std::uint32_t atbId_ = 0;
    std::uint32_t masterId_ = 0;
    std::uint32_t issBaseAddress_ = 0;
};

}  // namespace TargetOperations
