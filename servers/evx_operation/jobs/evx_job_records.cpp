#include "evx_job_manager_interface.h"

namespace TargetOperations {

namespace {

constexpr std::uint32_t kDefaultDataSize = 32;
constexpr std::uint32_t kEveryLane = 15;
constexpr std::uint32_t kDefaultCounterWidth = 32;
// Files a job under this job type in place of its kind's own.
constexpr int kAlternateJobType = 6;

}  // namespace

void InitJobDescriptor(Qx::Kel::Lumen::JobDescriptor& descriptor)
{
    descriptor.startAddress = 0;
    descriptor.endAddress = 0;
    descriptor.locationKind = 0;
    descriptor.dataSize = kDefaultDataSize;
    descriptor.dataValue = 0;
    descriptor.dataMask = 0;
    descriptor.accessWidth = kEveryLane;
    descriptor.countValue = 0;
    descriptor.counterWidth = kDefaultCounterWidth;
    descriptor.byteMode = 0;
    descriptor.countInCycles = 0;
    descriptor.matchContext = 0;
    descriptor.contextId = 0;
    descriptor.accessMode = 0;
    descriptor.securityState = 0;
    descriptor.contextComparator = 0;
    descriptor.locationQualifier = 0;
    descriptor.compareMode = 0;
}

void InitRangePoint(Qx::Kel::Lumen::RangePoint& point)
{
    point.eventTriggered = false;
    point.dataMemory = false;
    point.startAddress = 0;
    point.endAddress = 0;
    point.dataSize = kDefaultDataSize;
    point.accessWidth = kEveryLane;
    point.withData = false;
    point.dataValue = 0;
    point.dataMask = 0;
    point.readAccess = 0;
}

Qx::Kel::Lumen::JobInfo JobManagerInterface::KindJobInfo(const char* jobName, int jobType) const
{
    const int filedAs = alternateJobType_ ? kAlternateJobType : jobType;
    return Qx::Kel::Lumen::JobInfo(jobName, "EVX", cpuId_,
                                   static_cast<Qx::Kel::Lumen::lumenToolsJobIF::eJobType>(filedAs), requestedJob_);
}

}  // namespace TargetOperations
