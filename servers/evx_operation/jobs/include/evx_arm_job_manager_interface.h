// The job manager interface of an Arm core: the frame's dispatch, searches,
// readers and job kinds (evx_job_manager_interface.h), with the Arm forms of
// event counting, of the system events a trace job configures, of the
// location, access-mode, security and context settings the breakpoint,
// watchpoint and data-count kinds read, and of the counter's write-back.
//
// Only the factory (evx_job_manager_factory.h) makes one for the server.
#pragma once

#include <cstdint>
#include <vector>

#include "evx_job_manager_interface.h"

namespace TargetOperations {

class ARMJobManagerInterface : public JobManagerInterface {
public:
    // The frame's construction for the CPU of that name.
    explicit ARMJobManagerInterface(const char* cpuName);

    // With "Counter Mode" "16 Bit": the value's low 16 bits into the integer
    // "Current Count Low" and the rest into "Current Count High", each when
    // the tree has it; true when both were written. Otherwise the frame's
    // "Current Count".
    bool SetCurrentCount(IProperty* root, std::uint64_t value) override;

    // One event counted with a 16-bit counter ("Event (Low 16 Bit)" and
    // "Event (High 16 Bit)", bit 15 and bit 31 for their "Async Mode") or a
    // 32-bit one ("Event to Count", else "System Event"; the system event
    // 10100 is lumen's CountSingleEvent and nothing else is read), within a
    // range of code addresses or debug range resources ("Count in Range"),
    // with the actions and the count value at which they fire. The item is
    // not written; a failure answers -1 with lumen's text or the shared one,
    // and writes no record.
    std::int32_t CreateEventProfileJob(IProperty* jobProperty, DisabledItem** item, const char** error) override;

    // Appends the selected Arm trace events (10111 to 10130, 10200 to 10231)
    // and answers null; the error is not touched.
    IStringProperty* ConfigureSystemEvents(IProperty* root, std::vector<std::uint32_t>& codes,
                                           const char** error) override;

    // A "Location Type" "Range" from "Start Location" to "End Location";
    // otherwise the point "Location", else the integer "Context ID" as a
    // context-id location (kind 3). No compare mode or macroblock id.
    void PropertyGetLocationRange(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor) override;
    // "Access Mode": "Privilege" 1, "User" 2, "Any" 3, else 0.
    void PropertyGetAccessMode(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor) override;
    // "Security": "Non-secure" 1, "Secure" 2, else 0.
    void PropertyGetSecurity(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor) override;
    // A ticked "Match Context": the integer "Context ID", and the comparator
    // below "Match Context" moved to bit 16 and up.
    void PropertyGetContextMatch(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor) override;
    // ORs in the number of the first of the property's own sub-properties
    // whose kind number is a context comparator (2048 to 2079), less 2048.
    void PropertyGetContextComparator(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor) override;

protected:
    ~ARMJobManagerInterface() override;
};

}  // namespace TargetOperations
