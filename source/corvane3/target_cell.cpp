#include "target_cell.h"

#include <new>

#include "corvane3_device.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr const char* kAdapterMissing = "Internal Error:  Could not get target adapter for ";
// The size of the buffer a driver code's text is copied into.
constexpr size_t kDriverTextCapacity = 1024;

}  // namespace

TargetCellBase_t::TargetCellBase_t(Corvane3Device_t* device, const std::string& name, const CellKind_t& kind)
    : TargetBase_t(device, name), kind_(kind), description_(device->GetComponentEntryByName(name))
{
}

bool TargetCellBase_t::ConnectCell(std::string& error)
{
    auto* device = dynamic_cast<Corvane3Device_t*>(GetDevice());
    if (device == nullptr) {
        if (kind_.notThisDevice != nullptr) {
            error = kind_.notThisDevice;
        }
        return false;
    }
    if (!DriverOpen()) {
        if (!OpenAccess(*device, error)) {
            return false;
        }
        IpTargetAccess_t* record = &record_;
        const int opened = OpenDriver(&record);
        if (opened != kIpOk) {
            access_.reset();
            return DriverFailure(opened, error);
        }
        const int firstSteps = OnDriverOpened();
        if (firstSteps != kIpOk) {
            return DriverFailure(firstSteps, error);
        }
    }
    if (kind_.countsConnections) {
        ++connectCount_;
    }
    return true;
}

void TargetCellBase_t::DisconnectCell()
{
    if (!DriverOpen()) {
        return;
    }
    if (kind_.countsConnections && --connectCount_ > 0) {
        return;
    }
    CloseDriverAndAccess();
}

int TargetCellBase_t::OnDriverOpened()
{
    return kIpOk;
}

uint32_t TargetCellBase_t::DeviceId() const
{
    return static_cast<uint32_t>(GetDevice()->GetDeviceId());
}

bool TargetCellBase_t::DriverFailure(int code, std::string& error)
{
    char text[kDriverTextCapacity];
    ip_driver_error_text(code, text, sizeof text);
    error = text;
    return false;
}

void TargetCellBase_t::CloseDriverAndAccess()
{
    if (DriverOpen()) {
        CloseDriver();
    }
    access_.reset();
    // A count driven below 0 by a disconnection without connection, or left
    // at 0 by failed first steps, starts afresh with the next open.
    connectCount_ = 0;
}

bool TargetCellBase_t::OpenAccess(Corvane3Device_t& device, std::string& error)
{
    Qx::Kel::Lumen::TargetAdapter* adapter = kind_.ownAdapterFirst ? device.GetTargetAdapter(Name()) : nullptr;
    uint8_t page = 0;
    uint64_t base = 0;
    if (adapter == nullptr) {
        const char* accessComponent = device.GetComponentName(description_.accessComponentId);
        adapter = device.GetTargetAdapter(accessComponent);
        if (adapter == nullptr) {
            error = kind_.accessFailed != nullptr
                        ? kind_.accessFailed
                        : std::string(kAdapterMissing) + (kind_.adapterMissingNamesCell ? Name() : accessComponent) +
                              kind_.adapterMissing;
            return false;
        }
        page = description_.page;
        base = description_.baseAddress;
    }
    access_.reset(new (std::nothrow) TargetAccess_t(adapter, page));
    if (access_ == nullptr) {
        if (kind_.accessFailed != nullptr) {
            error = kind_.accessFailed;
            return false;
        }
        return DriverFailure(kIpNoMemory, error);
    }
    record_ = {access_.get(), base};
    return true;
}

bool AtidPool_t::Allocate(uint32_t& atid)
{
    for (size_t slot = 0; slot < taken_.size(); ++slot) {
        if (!taken_[slot]) {
            taken_[slot] = true;
            atid = first_ + static_cast<uint32_t>(slot);
            return true;
        }
    }
    return false;
}

void AtidPool_t::Release(uint32_t atid)
{
    if (atid >= first_ && atid - first_ < taken_.size()) {
        taken_[atid - first_] = false;
    }
}

}  // namespace Corvane3
}  // namespace EvxTrace
