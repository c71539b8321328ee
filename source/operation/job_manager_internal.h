// What the job layer's own sources share beside the job manager's public
// face (job_manager_interface.h): the name-to-kind tables, the error helpers
// and the free job-tree functions the event-triggering operation reads and
// writes its root with. Internal to the framework.
#pragma once

#include <cstddef>
#include <cstdint>

#include "job_manager_interface.h"
#include "named_kinds.h"

namespace TargetOperations {

// The overflow state a counter read leaves when it does not know it.
constexpr std::uint8_t kOverflowNotReported = 2;

// Calls the callback's Report when there is one.
void ReportJobError(JobErrorCallback* callback, std::int32_t code, const char* message);

// An error record with the time of day in the module's trace-side log, when
// that log is on.
void LogJobException(const char* text);

}  // namespace TargetOperations

namespace EvxTrace {

// The value of a string property; "" for null or any other kind.
const char* GetPropertyText(TargetOperations::IProperty* property);
// The job kind of the root's value, by the job manager's table.
std::int32_t GetTreeJobKind(TargetOperations::IProperty* root);
// The integer "Current Count" anywhere in the tree; 0 when absent.
std::uint64_t GetCurrentCount(TargetOperations::IProperty* root);
// Writes the integer "Current Count" when the tree has one.
void SetCurrentCount(TargetOperations::IProperty* root, std::uint64_t count);
// Indicator 1 writes "overflowed" into the string "Overflow", 0 writes "no
// overflow"; any other indicator writes nothing.
void SetOverflowText(TargetOperations::IProperty* root, int indicator);
// The value of "Trace Type"; "" when absent.
const char* GetTraceType(TargetOperations::IProperty* root);

}  // namespace EvxTrace
