#include "job_descriptor.h"

namespace TargetOperations {

void InitJobDescriptor(JobDescriptor& descriptor)
{
    descriptor = JobDescriptor{};
}

void InitWatermarkCondition(WatermarkCondition& condition)
{
    condition = WatermarkCondition{};
}

}  // namespace TargetOperations
