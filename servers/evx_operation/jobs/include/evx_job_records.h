// The defaults the job kinds start lumen's job records from
// (lumen_job_records.h): a job kind makes a record, puts it to its defaults
// and then lets the settings readers fill it.
#pragma once

#include "lumen_job_records.h"

namespace TargetOperations {

// Data size 32, access width 15 (every lane), counter width 32, everything
// else 0. The lists and the spare field are left as they are.
void InitJobDescriptor(Qx::Kel::Lumen::JobDescriptor& descriptor);

// Data size 32, access width 15, flags false, everything else 0. The event
// list is left as it is.
void InitRangePoint(Qx::Kel::Lumen::RangePoint& point);

}  // namespace TargetOperations
