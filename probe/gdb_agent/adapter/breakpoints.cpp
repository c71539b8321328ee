// The adapter's breakpoint table: software breakpoints through the driver,
// hardware ones as lumen jobs when lumen is in use, else through the
// driver's hardware type, each with a reference count.
#include <cstring>
#include <ios>
#include <sstream>

#include "adapter/gdb_ktf_adapter.h"
#include "adapter/lumen_call.h"
#include "pyl_ktf_driver.h"
#include "system/agent_display.h"

namespace PYL_GDB_AGENT {

namespace {

constexpr uint32_t kSoftwareType = 0;
constexpr uint32_t kHardwareType = 1;
// The driver's breakpoint types.
constexpr uint32_t kDriverSoftware = 0;
constexpr uint32_t kDriverHardware = 255;
constexpr uint8_t kSoftwareKind = 0;
constexpr uint8_t kHardwareKind = 1;
constexpr int kJobTraceLevel = 5;
constexpr int32_t kNoJob = -1;
constexpr const char kJobOwner[] = "pylGdbServer";

std::string Hex(uint64_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

}  // namespace

uint32_t GdbKtfAdapter::InsertBreakpoint(uint64_t address, uint32_t type, uint32_t)
{
    if (rootDriver_ == nullptr) {
        return kAdapterNoDriver;
    }
    if (type == kHardwareType) {
        return set_hwbp(address);
    }
    if (type == kSoftwareType) {
        const uint32_t result = set_swbp(address);
        return result == kAdapterOk ? result : set_hwbp(address);
    }
    return kAdapterBreakpointRefused;
}

uint32_t GdbKtfAdapter::RemoveBreakpoint(uint64_t address, uint32_t type, uint32_t)
{
    if (rootDriver_ == nullptr) {
        return kAdapterNoDriver;
    }
    if (type == kHardwareType) {
        return clear_hwbp(address, false);
    }
    if (type == kSoftwareType) {
        const uint32_t result = clear_swbp(address);
        return result == kAdapterOk ? result : clear_hwbp(address, false);
    }
    return kAdapterBreakpointRefused;
}

uint32_t GdbKtfAdapter::set_swbp(uint64_t address)
{
    if (rootDriver_->SetBreakpoint(static_cast<uint32_t>(address), kDriverSoftware) != 0) {
        return kAdapterFailed;
    }
    breakpoints_[BreakpointKey{address, kSoftwareKind}] =
        std::make_unique<BreakpointRecord>(BreakpointRecord{address, kNoJob, 1});
    return kAdapterOk;
}

uint32_t GdbKtfAdapter::clear_swbp(uint64_t address)
{
    const auto found = breakpoints_.find(BreakpointKey{address, kSoftwareKind});
    if (found == breakpoints_.end() ||
        rootDriver_->ClearBreakpoint(static_cast<uint32_t>(address), kDriverSoftware) != 0) {
        return kAdapterFailed;
    }
    breakpoints_.erase(found);
    return kAdapterOk;
}

uint32_t GdbKtfAdapter::set_hwbp(uint64_t address)
{
    const std::string at = Hex(address);
    Show(kStepLevel, "Attempting to set hardware breakpoint at address=0x" + at + ".");
    const auto found = breakpoints_.find(BreakpointKey{address, kHardwareKind});
    if (found != breakpoints_.end()) {
        ++found->second->references;
        Show(kStepLevel, "Hardware breakpoint already set at address=0x" + at + ".");
        return kAdapterOk;
    }
    if (useLumenBreakpoints_ == 1 && jobManager_ != nullptr) {
        Qx::Kel::Lumen::HardwareBreakpointJob job;
        job.targetId = static_cast<uint32_t>(targetId_);
        job.kind = 1;
        const std::string name = "HWBP0x" + at;
        std::strncpy(job.jobName, name.c_str(), sizeof job.jobName - 1);
        std::strncpy(job.ownerName, kJobOwner, sizeof job.ownerName - 1);
        Show(kJobTraceLevel, " SetHWBP() ");
        int32_t jobId = kNoJob;
        if (!LumenCall(kErrorLevel, "Exception trying to set hwbp through lumen (address=0x" + at + "): ",
                       [&] { jobId = jobManager_->SetHWBP(&job, address, 0, 1); })) {
            return kAdapterBreakpointRefused;
        }
        Show(kJobTraceLevel, " SetHWBP() returns JobId=" + std::to_string(jobId));
        breakpoints_[BreakpointKey{address, kHardwareKind}] =
            std::make_unique<BreakpointRecord>(BreakpointRecord{address, jobId, 1});
        Show(kStepLevel,
             "New lumen hardware breakpoint set at address=0x" + at + ".  Job id = " + std::to_string(jobId) + ".");
        return kAdapterOk;
    }
    if (useDriverBreakpoints_ == 0) {
        Show(kErrorLevel, "Hardware breakpoints not supported.");
        return kAdapterBreakpointRefused;
    }
    if (rootDriver_->SetBreakpoint(static_cast<uint32_t>(address), kDriverHardware) != 0) {
        Show(kErrorLevel, "Could not set hardware breakpoint through driver.");
        return kAdapterBreakpointRefused;
    }
    breakpoints_[BreakpointKey{address, kHardwareKind}] =
        std::make_unique<BreakpointRecord>(BreakpointRecord{address, kNoJob, 1});
    Show(kStepLevel, "New driver hardware breakpoint set at address=0x" + at + ".");
    return kAdapterOk;
}

uint32_t GdbKtfAdapter::clear_hwbp(uint64_t address, bool force)
{
    const std::string at = Hex(address);
    Show(kStepLevel, "clear_hwbp( " + at + ") called");
    const auto found = breakpoints_.find(BreakpointKey{address, kHardwareKind});
    if (found == breakpoints_.end()) {
        Show(kErrorLevel, "clear_hwbp: bp not found");
        return kAdapterOk;
    }
    BreakpointRecord& record = *found->second;
    Show(kStepLevel, "clear_hwbp: found bp");
    Show(kStepLevel, "clear_hwbp: reference count: " + std::to_string(record.references));
    --record.references;
    if (record.references != 0 && !force) {
        return kAdapterOk;
    }
    if (record.jobId == kNoJob && useDriverBreakpoints_ == 1) {
        if (rootDriver_->ClearBreakpoint(static_cast<uint32_t>(address), kDriverHardware) != 0) {
            return kAdapterFailed;
        }
        breakpoints_.erase(found);
        return kAdapterOk;
    }
    if (jobManager_ != nullptr) {
        Show(kStepLevel, "calling KillJob(" + Hex(static_cast<uint32_t>(record.jobId)) + ")");
        LumenCall(kErrorLevel, "Exception trying to clear hwbp (address=0x" + at + "): ",
                  [&] { jobManager_->KillJob(record.jobId, 0, 0); });
    }
    breakpoints_.erase(found);
    return kAdapterOk;
}

void GdbKtfAdapter::clear_all_bps()
{
    if (rootDriver_ != nullptr) {
        for (auto entry = breakpoints_.begin(); entry != breakpoints_.end();) {
            const BreakpointKey key = (entry++)->first;
            if (key.kind == kHardwareKind) {
                clear_hwbp(key.address, true);
            } else {
                rootDriver_->ClearBreakpoint(static_cast<uint32_t>(key.address), kDriverSoftware);
            }
        }
    }
    breakpoints_.clear();
}

std::map<std::pair<uint64_t, uint8_t>, uint32_t> GdbKtfAdapter::BreakpointCounts() const
{
    std::map<std::pair<uint64_t, uint8_t>, uint32_t> counts;
    for (const auto& [key, record] : breakpoints_) {
        counts[{key.address, key.kind}] = record->references;
    }
    return counts;
}

}  // namespace PYL_GDB_AGENT
