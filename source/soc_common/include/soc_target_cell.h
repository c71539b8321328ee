// What every debug-cell target of the SoC platforms shares.
//
// A cell target stands for one debug cell of the SoC (a replicator, a
// funnel, the timestamp counter, ...) and drives it through the cell's C
// driver (source/<ip>). It copies its component's table entry when it is
// made, and owns the driver handle and the access bundle under it while the
// driver is open. Its device is a SoC device with component tables
// (SocDevice_t), of either generation.
//
// TargetCellBase_t owns the order of a connection, so that no cell repeats
// it: the device check, a driver already open (counted or not), the target
// adapter of the access component, the bundle on the entry's page, the
// driver's open on {bundle, base address}, the cell's own first steps, the
// count; and at the disconnection that ends it the driver's close and the
// bundle's deletion. A failure is a false result with a text; a driver code
// becomes its text (ip_driver_error_text). A cell class derives from
// TargetCell_t over its driver, states how it connects in a CellKind_t row,
// and fills in at most its first steps:
//
//     class TargetGtc_t final : public TargetCell_t<gtc_state, GTC_open, GTC_close>,
//                               public CellModule_t { ... };
//
// Its ConnectTrace and DisconnectTrace are one line each around
// ConnectCell and DisconnectCell, where it writes its entry record (the
// record's unit is the cell's own source file) or takes its lock. A class
// that both platforms make takes a row of its own per platform, which names
// the class in the log records (ClassFunction) and holds what differs.
//
// A target destroyed while its driver is open closes it first, then deletes
// the bundle: a claimed cell is given back and nothing leaks. The device
// deletes its targets before its adapter loader, and adapters belong to the
// target-access library, so the close still reaches the cell. A driver
// whose close fails keeps its state block, which reaches the cell through
// the bundle: the target keeps both, and the next disconnection tries again.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "core_target_access.h"
#include "ip_driver.h"
#include "soc_cell.h"
#include "soc_device.h"
#include "target_access.h"
#include "target_base.h"
#include "trace_faces.h"

namespace EvxTrace {
namespace SocCommon {

// How one cell class connects.
struct CellKind_t {
    // Ends the text of a missing adapter, joined to the access component's
    // name as it stands ("for GTC access", " for CSTF access").
    const char* adapterMissing;
    // The text when the owning device is not a SoC device with component
    // tables; null for none.
    const char* notThisDevice;
    // Counted: every connection counts and the one that brings the count
    // back to 0 closes. Uncounted: later connections answer true, the first
    // disconnection closes.
    bool countsConnections;
    // The target's own adapter, when the session has one for it, reaches
    // the registers by name (page 0, base 0); else the access component's
    // adapter reaches them in memory.
    bool ownAdapterFirst;
    // The missing-adapter text names the cell itself rather than the access
    // component.
    bool adapterMissingNamesCell = false;
    // When set, the one text of every failure to reach the cell (no
    // adapter, no memory for the bundle) in place of the texts above.
    const char* accessFailed = nullptr;
};

// How the SoC's own clock and pin cells connect: counted, through the access
// component's adapter, with one text for every failure to reach the cell.
inline constexpr CellKind_t kSocCellKind = {"", "Internal Error: failed to create target access helper", true, false,
                                            false, "Internal Error: failed to create target access helper"};

// The name of a class's operation in the log records:
// "<class name>::<operation>", the class named as its platform's row names
// it ("EvxTrace::Corvane2::TargetAtbRep_t").
std::string ClassFunction(const char* className, const char* operation);

// The closing records of an operation whose entry the caller logged: "Error:
// %s" with the error (level 1) when it failed, then "returns Success" or
// "returns Error" (level 8). Answers succeeded.
bool LogOperationResult(const char* function, bool succeeded, const std::string& error);

class TargetCellBase_t : public TargetBase_t {
protected:
    // Throws what the device's lookup throws for an unknown component.
    TargetCellBase_t(SocDevice_t* device, const std::string& name, const CellKind_t& kind);

    // The copy of the component's table entry.
    const ComponentTableEntry_t& Description() const { return description_; }
    // Another way to reach the cell, taken at the next opening of the
    // driver.
    void SetDescription(const ComponentTableEntry_t& description) { description_ = description; }

    // A failure to open the driver or of the first steps also leaves the
    // driver code in driverCode; any other failure (the cell could not be
    // reached) leaves it 0.
    bool ConnectCell(std::string& error, int* driverCode = nullptr);
    void DisconnectCell();

    // The cell's first steps with the driver just opened; a driver code.
    // A failing step leaves the driver open, so that the next connection
    // finds it open and counts it.
    virtual int OnDriverOpened();

    // The owning device's identification code.
    uint32_t DeviceId() const;

    // Sets the error to the text of the driver code; false.
    static bool DriverFailure(int code, std::string& error);

    // Closes an open driver and deletes the bundle; TargetCell_t's
    // destructor calls it while the driver's close is still its own. A
    // close that fails leaves both.
    void CloseDriverAndAccess();

private:
    virtual int OpenDriver(IpTargetAccess_t* const* record) = 0;
    // False when the driver could not close and keeps its state.
    virtual bool CloseDriver() = 0;
    virtual bool DriverOpen() const = 0;

    // The bundle and the record for the driver; false with the reason.
    bool OpenAccess(SocDevice_t& device, std::string& error);

    const CellKind_t& kind_;
    ComponentTableEntry_t description_;
    std::unique_ptr<TargetAccess_t> access_;
    IpTargetAccess_t record_{};
    int32_t connectCount_ = 0;
};

// A cell target over the driver whose state block is State, opened by Open
// and closed by Close. A SoC cell's driver (soc_cell.h) is opened with the
// record and the device's identification code. A close that answers a code
// keeps the handle when the code is not 0.
template <typename State, auto Open, auto Close>
class TargetCell_t : public TargetCellBase_t {
protected:
    using TargetCellBase_t::TargetCellBase_t;

    ~TargetCell_t() override { CloseDriverAndAccess(); }

    // The open driver's handle; null while disconnected.
    State* Driver() const { return state_; }

private:
    int OpenDriver(IpTargetAccess_t* const* record) final
    {
        if constexpr (std::is_invocable_v<decltype(Open), const SocCellOpen_t*, State**>) {
            const SocCellOpen_t open{*record, DeviceId()};
            return Open(&open, &state_);
        } else {
            return Open(record, &state_);
        }
    }
    bool CloseDriver() final
    {
        if constexpr (std::is_void_v<std::invoke_result_t<decltype(Close), State*>>) {
            Close(state_);
        } else if (Close(state_) != kIpOk) {
            return false;
        }
        state_ = nullptr;
        return true;
    }
    bool DriverOpen() const final { return state_ != nullptr; }

    State* state_ = nullptr;
};

// The trace-module face of a cell: its component name, its kind text and
// version "1.0".
class CellModule_t : public TraceModule_t {
public:
    CellModule_t(const std::string& name, const char* kind) : name_(name), kind_(kind) {}

    std::string GetName() override { return name_; }
    std::string GetTypeName() override { return kind_; }
    std::string GetVersion() override { return "1.0"; }

private:
    const std::string name_;
    const char* const kind_;
};

// The family (bits 31:22), subfamily (21:10) and revision (9:3) of a
// processor's identification word.
void SplitProcessorIdWord(CpuInfo_t& info, uint32_t word);

// When the target's adapter describes its processor: the processor's name
// into the buffer, its identification word as the CPU id and split into
// its fields, kind 5 (the adapter supplied it); true. Else info is left as
// it was; false.
bool DescribeAdapterProcessor(TargetBase_t& target, char (&name)[1024], CpuInfo_t& info);

// The processor description of a cell that answers the CPU-information
// query of the device (the counter blocks, the thread schedulers): with a
// target adapter that describes the processor, its name, the fields of its
// identification word and its processor number in extra; else the
// component's name, the kind's default family and subfamily and extra =
// family x 100 + subfamily. The CPU id is always family x 100 + subfamily.
// The name is copied into the target's buffer, which info then points at.
void DescribeCellProcessor(TargetBase_t& target, uint32_t defaultFamily, uint32_t defaultSubfamily,
                           char (&name)[1024], CpuInfo_t& info);

// The ATB trace ids a sink cell hands to the sources routed into it: 32
// ids from the first.
class AtidPool_t {
public:
    explicit AtidPool_t(uint32_t first) : first_(first) {}

    // Takes the lowest free id; false when all are taken.
    bool Allocate(uint32_t& atid);
    // Frees an id of the pool; any other id is ignored.
    void Release(uint32_t atid);

private:
    const uint32_t first_;
    std::bitset<32> taken_;
};

}  // namespace SocCommon
}  // namespace EvxTrace
