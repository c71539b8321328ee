// The Arm status texts: the standard set with the fields an Arm CPU reads
// its own way, and the Arm long texts where they differ from the standard
// ones.
#include <array>
#include <cstddef>
#include <vector>

#include "arm_decoder_tables.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr StatusValueTexts kTraceTrigger[] = {
    {"Trace trigger", "Trace trigger"},
};

// The Arm exception number; 6 and 7 name no exception.
constexpr StatusValueTexts kArmException[] = {
    {"Entered debug state when halting debug-mode is enabled",
     "Entered debug state when halting debug-mode is enabled"},
    {"Secure monitor call (SMC)", "Secure monitor call (SMC)"},
    {"Entry to hypervisor mode", "Entry to hypervisor mode"},
    {"Asynchronous data abort", "Asynchronous data abort"},
    {"ThumbEE check failed", "ThumbEE check failed"},
    {"", ""},
    {"", ""},
    {"Processor reset", "Processor reset"},
    {"Undefined instruction", "Undefined instruction"},
    {"Supervisor call (SVC)", "Supervisor call (SVC)"},
    {"Prefetch abort or software breakpoint", "Prefetch abort or software breakpoint"},
    {"Synchronous data abort or software watchpoint", "Synchronous data abort or software watchpoint"},
    {"Generic exception", "Generic exception"},
    {"Normal interrupt (IRQ)", "Normal interrupt (IRQ)"},
    {"Fast interrupt (FIQ)", "Fast interrupt (FIQ)"},
};

constexpr StatusValueTexts kFlowEvent[] = {
    {"Return from exception", "Return from exception"},
    {"Gap in program flow reconstruction", "Gap in program flow reconstruction"},
    {"Program flow reconstruction resumed", "Program flow reconstruction resumed"},
    {"Data suppressed to prevent FIFO overflow", "Data suppressed to prevent FIFO overflow"},
    {"Partial data address", "Partial data address"},
    {"Data only mode, Data reads and writes are both displayed as reads",
     "Data only mode, Data reads and writes are both displayed as reads"},
};

// The stall-timing texts an Arm CPU shows: values 1 to 7 of the standard
// ones (8 is valid, without text).
constexpr std::size_t kArmStallTimingTexts = 7;

// Long texts of the standard fields that read differently on Arm CPUs.
struct ArmDescription {
    std::size_t field;
    std::uint32_t value;
    const char* description;
};

constexpr ArmDescription kArmDescriptions[] = {
    {kStatusFieldLoopState, 4,
     "The R loop had an early exit condition and started to drain before the kernel of the loop was reached."},
    {kStatusFieldDecodeProblem, 27, "The data capture front end module detected an unexpected clock edge."},
    {kStatusFieldDecodeProblem, 28, "The data capture front end module detected a data transition error."},
    {kStatusFieldDecodeProblem, 29,
     "The trace sample could not be verified to be accurate. Correct the problem associated with the error message "
     "at the end of the block of samples that are marked as not verified. In lieu of correcting the problem, sample "
     "information of interest may be used if the data can be corroborated with other evidence."},
};

class ArmTexts {
public:
    ArmTexts() : set_(StandardStatusTextSet())
    {
        set_.fields[kStatusFieldTraceMarker] = FieldTexts(2, kTraceTrigger);
        set_.fields[kStatusFieldCpuEvent] = FieldTexts(16, kArmException);
        set_.fields[kStatusFieldExecutionState] = FieldTexts(7, kFlowEvent);
        set_.fields[kStatusFieldStallTiming].count = kArmStallTimingTexts;
        for (const ArmDescription& arm : kArmDescriptions) {
            std::vector<StatusValueTexts>& values = ownValues_[arm.field];
            StatusFieldTexts& field = set_.fields[arm.field];
            if (values.empty()) {
                values.assign(field.values, field.values + field.count);
                field.values = values.data();
            }
            values[arm.value - 1].description = arm.description;
        }
    }

    // The set points into ownValues_.
    ArmTexts(const ArmTexts&) = delete;
    ArmTexts& operator=(const ArmTexts&) = delete;

    const StatusTextSet& Set() const { return set_; }

private:
    StatusTextSet set_;
    // The fields whose long texts differ, copied from the standard set.
    std::array<std::vector<StatusValueTexts>, kStatusWordFieldCount> ownValues_;
};

}  // namespace

const StatusTextSet& ArmStatusTextSet()
{
    static const ArmTexts& texts = *new ArmTexts;
    return texts.Set();
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
