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
    // Keeps the database the transmitter gives it.
    void InitFromPropertyDatabase(std::int32_t database) override;

    // Programs the STM's export with that ATB id: true only when every write
    // succeeded; a failed write leaves "Memory write failed" in the error.
    // The flag and the root are not used.
    virtual bool InitialXmtrCore(bool enable, IProperty* root, std::uint32_t traceId, std::string& error);

protected:
    ~CS_STMOperation() override = default;
};

}  // namespace TargetOperations
