/*
 * Drives one divider output of the PLL through the export-clock driver and offers its settings as
 * steps counted from the lowest divide factor. The record looked up at construction supplies both
 * the route to the hardware and the factor limits, and every later call works from it. Step counts
 * and factors can be asked for at any time, but setting a factor needs the driver handle that
 * connecting opens. The base class's connect and disconnect work with the open, close and state
 * overrides at the end.
 */
#include "target_cv2_export_clock.h"

#include "corvane2_device.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

// The component-table entry of the clock with the page, access component and
// base address of its export-clock record.
SocCommon::ComponentTableEntry_t ReachedAsRecorded(SocCommon::ComponentTableEntry_t entry,
                                                   const ExportClockDetail_t& detail)
{
    entry.page = static_cast<uint8_t>(detail.page);
    entry.accessComponentId = detail.accessComponentId;
    entry.baseAddress = detail.baseAddress;
    return entry;
}

}  // namespace

// The description is replaced during construction, so it already holds the record's page, access
// component and base address before any connection is made.
TargetCV2ExportClock_t::TargetCV2ExportClock_t(Corvane2Device_t* device, const std::string& name)
    : TargetCellBase_t(device, name, SocCommon::kSocCellKind), detail_(device->GetExportClockDetailByName(name))
{
    SetDescription(ReachedAsRecorded(Description(), detail_));
}

// The closing is done here and not left to the base destructor, where a virtual call would no
// longer reach this class's CloseDriver.
TargetCV2ExportClock_t::~TargetCV2ExportClock_t()
{
    CloseDriverAndAccess();
}

bool TargetCV2ExportClock_t::ConnectTrace(std::string& error)
{
    return ConnectCell(error);
}

void TargetCV2ExportClock_t::DisconnectTrace()
{
    DisconnectCell();
}

// Both limits count as steps: factors 4 to 16 give 13 steps, numbered 0 to 12.
int TargetCV2ExportClock_t::GetNumberOfClockSteps() const
{
    return detail_.highestFactor - detail_.lowestFactor + 1;
}

bool TargetCV2ExportClock_t::StepInRange(uint64_t step, std::string& error) const
{
    // The step is unsigned, so a negative number converted by a caller arrives as a huge value and
    // is refused as well.
    if (step > static_cast<uint64_t>(detail_.highestFactor - detail_.lowestFactor)) {
        error = "Step number is outside the range for this clock";
        return false;
    }
    return true;
}

bool TargetCV2ExportClock_t::GetDivideFactor(uint64_t step, float& factor, std::string& error) const
{
    factor = 0;
    if (!StepInRange(step, error)) {
        return false;
    }
    // With a lowest factor of 4, step 3 gives the factor 7.
    factor = static_cast<float>(static_cast<uint64_t>(detail_.lowestFactor) + step);
    return true;
}

bool TargetCV2ExportClock_t::SetClockStep(uint64_t step, std::string& error)
{
    // The connection is tested before the range, so a bad step on a closed clock reports the
    // missing connection.
    if (!Connected(error) || !StepInRange(step, error)) {
        return false;
    }
    return SetDivideFactor(static_cast<uint32_t>(static_cast<uint64_t>(detail_.lowestFactor) + step), error);
}

bool TargetCV2ExportClock_t::SetMinimumDivideFactor(std::string& error)
{
    return SetDivideFactor(static_cast<uint32_t>(detail_.lowestFactor), error);
}

bool TargetCV2ExportClock_t::SetMaximumDivideFactor(std::string& error)
{
    return SetDivideFactor(static_cast<uint32_t>(detail_.highestFactor), error);
}

bool TargetCV2ExportClock_t::Connected(std::string& error) const
{
    if (handle_ == nullptr) {
        error = "Clock is not connected";
        return false;
    }
    return true;
}

// All three setters end here, so the minimum and maximum calls get their connection check from
// this method.
bool TargetCV2ExportClock_t::SetDivideFactor(uint32_t factor, std::string& error)
{
    if (!Connected(error)) {
        return false;
    }
    const int result = CV2_EXPORT_CLOCK_set_div_factor(handle_, factor);
    return result == kIpOk || DriverFailure(result, error);
}

int TargetCV2ExportClock_t::OpenDriver(IpTargetAccess_t* const* record)
{
    const Cv2ExportClockOpenParams_t params{*record, static_cast<uint32_t>(detail_.lowestFactor),
                                            static_cast<uint32_t>(detail_.highestFactor),
                                            static_cast<uint32_t>(detail_.defaultFactor),
                                            static_cast<uint32_t>(detail_.pllDividerNumber)};
    return CV2_EXPORT_CLOCK_open(&params, &handle_);
}

// The handle is cleared only after the driver has closed. When closing fails it is kept, and
// DriverOpen goes on reporting the driver as open.
bool TargetCV2ExportClock_t::CloseDriver()
{
    if (CV2_EXPORT_CLOCK_close(handle_) != kIpOk) {
        return false;
    }
    handle_ = nullptr;
    return true;
}

bool TargetCV2ExportClock_t::DriverOpen() const
{
    return handle_ != nullptr;
}

}  // namespace Corvane2
}  // namespace EvxTrace
