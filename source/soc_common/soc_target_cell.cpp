/*
 * Holds what the trace cells share: opening and closing a cell's driver, describing processors and
 * handing out trace ids. ConnectCell finds a target adapter, builds access_ and record_ from it,
 * opens the driver and runs the cell's first steps; DisconnectCell undoes this, for counted cells
 * only at the last disconnection. The driver works through access_, so access_ must be made before
 * the open and freed after the close. The kind_ record chooses the adapter, the error texts and
 * whether connections are counted.
 */
#include "soc_target_cell.h"

#include <cstring>
#include <new>

#include "EmuTgtLink.h"
#include "id_layouts.h"
#include "platform_log.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

constexpr const char* kAdapterMissing = "Internal Error:  Could not get target adapter for ";

// A described processor's CPU id: family x 100 + subfamily.
constexpr uint32_t kFamilyWeight = 100;
// The revision field of a processor's identification word, bits 9:3.
constexpr uint32_t kRevisionShift = 3;
// Seven bits wide, to match bits 9:3 once they are shifted down.
constexpr uint32_t kRevisionMask = 0x7F;
// The kind of a processor the target adapter described.
constexpr uint32_t kAdapterProcessorKind = 5;

}  // namespace

std::string ClassFunction(const char* className, const char* operation)
{
    return std::string(className) + "::" + operation;
}

// Hands the result back unchanged, so a caller can log and return in one statement.
bool LogOperationResult(const char* function, bool succeeded, const std::string& error)
{
    if (!succeeded) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "Error: %s", error.c_str());
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function, "returns %s", succeeded ? "Success" : "Error");
    return succeeded;
}

// The device is used at once to look up the cell's description, so it must not be null.
TargetCellBase_t::TargetCellBase_t(SocDevice_t* device, const std::string& name, const CellKind_t& kind)
    : TargetBase_t(device, name), kind_(kind), description_(device->GetComponentEntryByName(name))
{
}

// Opens the driver if it is closed; a further connection only raises the count. If the result is
// false while driverCode is kIpOk, the failure came before the driver was called, for example from
// a missing adapter.
bool TargetCellBase_t::ConnectCell(std::string& error, int* driverCode)
{
    if (driverCode != nullptr) {
        *driverCode = kIpOk;
    }
    auto* device = dynamic_cast<SocDevice_t*>(GetDevice());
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
        const int firstSteps = opened == kIpOk ? OnDriverOpened() : kIpOk;
        // Only a failed open frees the access. After failed first steps the driver is open and
        // still needs it.
        if (opened != kIpOk) {
            access_.reset();
        }
        if (opened != kIpOk || firstSteps != kIpOk) {
            if (driverCode != nullptr) {
                *driverCode = opened != kIpOk ? opened : firstSteps;
            }
            return DriverFailure(opened != kIpOk ? opened : firstSteps, error);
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
    // After two connections the first disconnection lowers the count to 1 and returns, and the
    // second reaches 0 and closes. Cells that do not count close at the first.
    if (kind_.countsConnections && --connectCount_ > 0) {
        return;
    }
    CloseDriverAndAccess();
}

// The default for cells that need no first steps; an override runs once per driver open, not per
// connection.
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
    GetDriverErrorText(code, error);
    return false;
}

void TargetCellBase_t::CloseDriverAndAccess()
{
    // A count driven below 0 by a disconnection without connection, or left
    // at 0 by failed first steps, starts afresh with the next open.
    connectCount_ = 0;
    // If the close fails, the driver may still use the access, so it is kept.
    if (DriverOpen() && !CloseDriver()) {
        return;
    }
    access_.reset();
}

// Prefers the cell's own adapter where the kind asks for it, with page and base left at 0.
// Otherwise it goes through the access component, with the page and base address from the
// description.
bool TargetCellBase_t::OpenAccess(SocDevice_t& device, std::string& error)
{
    Qx::Kel::Lumen::TargetAdapter* adapter = kind_.ownAdapterFirst ? device.GetTargetAdapter(Name()) : nullptr;
    uint8_t page = 0;
    uint64_t base = 0;
    if (adapter == nullptr) {
        const char* accessComponent = device.GetComponentName(description_.accessComponentId);
        adapter = device.GetTargetAdapter(accessComponent);
        if (adapter == nullptr) {
            // A fixed text of the kind wins; without one, the message names either the cell or the
            // access component.
            error = kind_.accessFailed != nullptr
                        ? kind_.accessFailed
                        : std::string(kAdapterMissing) + (kind_.adapterMissingNamesCell ? Name() : accessComponent) +
                              kind_.adapterMissing;
            return false;
        }
        page = description_.page;
        base = description_.baseAddress;
    }
    // The nothrow form returns null when memory runs out, so that case becomes an ordinary error
    // below.
    access_.reset(new (std::nothrow) TargetAccess_t(adapter, page));
    if (access_ == nullptr) {
        if (kind_.accessFailed != nullptr) {
            error = kind_.accessFailed;
            return false;
        }
        return DriverFailure(kIpNoMemory, error);
    }
    // Borrows the pointer, so the record is valid only as long as access_ holds this object.
    record_ = {access_.get(), base};
    return true;
}

void SplitProcessorIdWord(CpuInfo_t& info, uint32_t word)
{
    info.family = QX_KEL::ProcessorId::kFamily.Get(word);
    info.subfamily = QX_KEL::ProcessorId::kSubfamily.Get(word);
    // A word of 0x1A8 shifted right by 3 gives revision 0x35.
    info.revision = (word >> kRevisionShift) & kRevisionMask;
}

// Returns false before touching name or info if no processor is described, so the caller's values
// survive. On success cpuId is the raw identification word, unlike in DescribeCellProcessor.
bool DescribeAdapterProcessor(TargetBase_t& target, char (&name)[1024], CpuInfo_t& info)
{
    Qx::Kel::Lumen::TargetAdapter* adapter = target.GetTargetAdapter();
    Qx::Kel::Lumen::ProcessorInfo* processor = nullptr;
    if (adapter == nullptr || adapter->GetProcessorInfo(&processor) != 0 || processor == nullptr) {
        return false;
    }
    info.cpuId = processor->GetIdWord();
    SplitProcessorIdWord(info, info.cpuId);
    info.kind = kAdapterProcessorKind;
    processor->GetName(name, sizeof name);
    return true;
}

// Starts from the default family and subfamily and replaces them if the adapter describes a
// processor. Otherwise the cell's own name serves as the processor's name.
void DescribeCellProcessor(TargetBase_t& target, uint32_t defaultFamily, uint32_t defaultSubfamily,
                           char (&name)[1024], CpuInfo_t& info)
{
    info = {};
    info.family = defaultFamily;
    info.subfamily = defaultSubfamily;
    info.extra = defaultFamily * kFamilyWeight + defaultSubfamily;
    Qx::Kel::Lumen::TargetAdapter* adapter = target.GetTargetAdapter();
    Qx::Kel::Lumen::ProcessorInfo* processor = nullptr;
    if (adapter != nullptr && adapter->GetProcessorInfo(&processor) == 0 && processor != nullptr) {
        SplitProcessorIdWord(info, processor->GetIdWord());
        info.extra = adapter->GetProcessorNumber();
        processor->GetName(name, sizeof name);
    } else {
        std::strncpy(name, target.Name().c_str(), sizeof name - 1);
        // strncpy adds no terminator when the source fills the 1023 characters.
        name[sizeof name - 1] = '\0';
    }
    info.name = name;
    // Computed last, so it uses the adapter's values where there are any: family 3 and subfamily 7
    // give 307.
    info.cpuId = info.family * kFamilyWeight + info.subfamily;
}

// Hands out the lowest free id: with first_ at 16 and slots 0 to 2 taken, the result is 19. When
// all are taken it returns false and leaves atid alone.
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
    // Ids outside the pool are ignored. The first test must come first, as the unsigned
    // subtraction would wrap for an id below first_.
    if (atid >= first_ && atid - first_ < taken_.size()) {
        taken_[atid - first_] = false;
    }
}

}  // namespace SocCommon
}  // namespace EvxTrace
