// The sub-operation of one CoreSight STM: the transmitter makes one per
// CoreSight STM source it exports through and hands the export to it.
#pragma once

#include <cstdint>
#include <string>

#include "sub_operation.h"

namespace TargetOperations {

class CS_STMOperation : public SubOperation {
public:
    CS_STMOperation() = default;
    CS_STMOperation(const CS_STMOperation& other) = default;

    IOperation* Clone() override;
    // The database's root tree becomes the job tree (a kit exception is the
    // last error; the set-up goes on), the target and the active flag are
    // cleared and the base address is the database's "CS_STM Base Address".
    void InitFromPropertyDatabase(std::int32_t database) override;
    // The active flag, whatever the code.
    bool IsEnabled(std::uint32_t moduleCode) override;
    // The STM's registers by their offset; "Unknown register" otherwise.
    std::string GetRegisterName(std::uint32_t address) override;

    // Programs the STM's export from its tree with that ATB id (its seven
    // bits): unlocked, the timestamp frequency when timestamps are on, then
    // the port triggers, trigger control, port enables, synchronisation and
    // last the control word with its enable bit. True only when every write
    // succeeded; a failed write leaves "Memory write failed" in the error
    // and stops the sequence. False, with nothing written, without a tree or
    // a job manager. The flag and the root are not used.
    virtual bool InitialXmtrCore(bool enable, IProperty* root, std::uint32_t traceId, std::string& error);

protected:
    ~CS_STMOperation() override = default;
};

}  // namespace TargetOperations
