#include "cs_stm_operation.h"

namespace TargetOperations {

IOperation* CS_STMOperation::Clone()
{
    return MakeOrNull<CS_STMOperation>(*this);
}

void CS_STMOperation::InitFromPropertyDatabase(std::int32_t database)
{
    propertyDb_ = database;
}

// Not programmed yet: the export fails without touching the target, and the
// transmitter goes on to its next source.
bool CS_STMOperation::InitialXmtrCore(bool, IProperty*, std::uint32_t, std::string&)
{
    return false;
}

}  // namespace TargetOperations
