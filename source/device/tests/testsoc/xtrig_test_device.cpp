/*
 * Builds a cross-trigger test device from two tables, one of components and one of routes. The
 * constructor registers the components and adds the routes but makes no target; CreateTarget later
 * looks a name up in the device's copy of the component table and picks the fake class from the
 * row's kind. The component ids tie the two tables together: the id a fake is constructed with is
 * the one route rows name as source or infrastructure. Trace routes and receivers are refused
 * outright.
 */
#include "xtrig_test_device.h"

#include <algorithm>
#include <utility>

#include "fake_target.h"
#include "fake_xtrig_targets.h"

namespace EvxTrace {
namespace TestSoc {

namespace {

// Values for the infrastructure type column of the routes: the Q5x_0 rows use kDsp, the Arm core
// and trace cell rows kCti.
constexpr int32_t kCti = 1;
constexpr int32_t kDsp = 2;

bool IsInfrastructure(const XtrigComponentRow& row)
{
    return row.fake == XtrigFake::Cti || row.fake == XtrigFake::Dsp;
}

}  // namespace

const std::vector<XtrigComponentRow>& XtrigTestComponents()
{
    // Allocated once and never deleted, so the reference stays valid until the process ends.
    // Parents stand before their children, and the constructor registers rows in this order.
    static const std::vector<XtrigComponentRow>& rows = *new std::vector<XtrigComponentRow>{
        {"SOC", ComponentSubSystem, "", XtrigFake::NoTarget, 0},
        {"ArmCluster", ComponentSubSystem, "SOC", XtrigFake::NoTarget, 0},
        {"ArmCore_0", ComponentArmv8a, "ArmCluster", XtrigFake::Core, kArmCore0Id},
        {"ArmCore_1", ComponentArmv8a, "ArmCluster", XtrigFake::Core, kArmCore1Id},
        {"Cti_0", ComponentCsCti, "ArmCluster", XtrigFake::Cti, kCti0Id},
        {"Cti_1", ComponentCsCti, "ArmCluster", XtrigFake::Cti, kCti1Id},
        {"Cti_2", ComponentCsCti, "SOC", XtrigFake::Cti, kCti2Id},
        {"Q5x_0", ComponentQ5x, "SOC", XtrigFake::Dsp, kQ5xId},
        {"SystemStm", ComponentStm, "SOC", XtrigFake::Plain, 0},
        {"Tbr_0", ComponentTraceBuffer, "SOC", XtrigFake::Cell, kTbrId},
        {"Tpiu_0", ComponentTpiu, "SOC", XtrigFake::Cell, kTpiuId},
    };
    return rows;
}

std::vector<XtrigComponentRow> XtrigTestComponentsWithoutInfrastructure()
{
    std::vector<XtrigComponentRow> rows = XtrigTestComponents();
    // Drops Cti_0, Cti_1, Cti_2 and Q5x_0, so 11 rows become 7 in unchanged order. None of the
    // four is a parent, so the remaining parent names still resolve.
    rows.erase(std::remove_if(rows.begin(), rows.end(), IsInfrastructure), rows.end());
    return rows;
}

// The trailing numbers are row positions, so an inserted row shifts those after it. Row 4, for
// example, ties function 3 of ArmCore_0 in direction 0 to trigger index 4 of Cti_0.
const std::vector<XTriggerRoute_t>& XtrigTestRoutes()
{
    // direction, function, source, infrastructure type, infrastructure, trigger index, spare
    static const std::vector<XTriggerRoute_t>& rows = *new std::vector<XTriggerRoute_t>{
        {0, 0, kQ5xId, kDsp, kQ5xId, 0, 0},              // 0
        {1, 14, kQ5xId, kDsp, kQ5xId, 0, 0},             // 1
        {0, 0, kArmCore0Id, kCti, kCti0Id, 0, 0},        // 2
        {0, 1, kArmCore0Id, kCti, kCti0Id, 1, 0},        // 3
        {0, 3, kArmCore0Id, kCti, kCti0Id, 4, 0},        // 4
        {0, 4, kArmCore0Id, kCti, kCti0Id, 5, 0},        // 5
        {0, 5, kArmCore0Id, kCti, kCti0Id, 6, 0},        // 6
        {0, 6, kArmCore0Id, kCti, kCti0Id, 7, 0},        // 7
        {1, 14, kArmCore0Id, kCti, kCti0Id, 0, 0},       // 8
        {1, 15, kArmCore0Id, kCti, kCti0Id, 1, 0},       // 9
        {0, 0, kArmCore1Id, kCti, kCti1Id, 0, 0},        // 10
        {0, 1, kArmCore1Id, kCti, kCti1Id, 1, 0},        // 11
        {0, 3, kArmCore1Id, kCti, kCti1Id, 4, 0},        // 12
        {0, 4, kArmCore1Id, kCti, kCti1Id, 5, 0},        // 13
        {0, 5, kArmCore1Id, kCti, kCti1Id, 6, 0},        // 14
        {0, 6, kArmCore1Id, kCti, kCti1Id, 7, 0},        // 15
        {1, 14, kArmCore1Id, kCti, kCti1Id, 0, 0},       // 16
        {1, 15, kArmCore1Id, kCti, kCti1Id, 1, 0},       // 17
        {1, 17, kTbrId, kCti, kCti2Id, 2, 0},            // 18
        {1, 19, kTpiuId, kCti, kCti2Id, 3, 0},           // 19
        // Not kept.
        {1, 13, kArmCore0Id, kCti, kCti0Id, 2, 0},
        {1, 20, kArmCore0Id, kCti, kCti0Id, 3, 0},
        {0, 13, kArmCore0Id, kCti, kCti0Id, 2, 0},
        {0, 14, kArmCore0Id, kCti, kCti0Id, 3, 0},
    };
    return rows;
}

// Copies the component rows, but their names are plain pointers, so the strings must outlive the
// device.
XtrigTestDevice_t::XtrigTestDevice_t(std::shared_ptr<CallLog> calls, const std::vector<XtrigComponentRow>& components,
                                     const std::vector<XTriggerRoute_t>& routes)
    : DeviceBase_t("XtrigSoc", nullptr, 0x1B81A02F), calls_(std::move(calls)), table_(components)
{
    for (const XtrigComponentRow& row : table_) {
        // The row's componentId is not passed here; it reaches only the fakes, through
        // CreateTarget.
        RegisterComponent(row.localName, row.type, row.parent, 0, 0xFFFFFFFF, 0, 0, 0);
    }
    for (const XTriggerRoute_t& route : routes) {
        AddXTriggerRoute(route);
    }
    SetCtiChannel3Reserved(true);
}

TargetBase_t* XtrigTestDevice_t::CreateTarget(const std::string& localName, std::string& error)
{
    // Recorded before any check, so refused and unknown names show in the log too.
    calls_->Record("device CreateTarget " + localName);
    const auto row = std::find_if(table_.begin(), table_.end(),
                                  [&](const XtrigComponentRow& candidate) { return localName == candidate.localName; });
    // Tested ahead of the row's kind, so a refusal text also replaces the unsupported-type error.
    if (!targetRefusal_.empty()) {
        error = targetRefusal_;
        return nullptr;
    }
    // An unknown name is treated like a NoTarget row, and the end iterator is never dereferenced.
    const XtrigFake fake = row != table_.end() ? row->fake : XtrigFake::NoTarget;
    switch (fake) {
    case XtrigFake::Plain:
        return new FakeTarget_t(this, localName, FakeTargetIdentity(), calls_);
    case XtrigFake::Core:
        // Core and Cell share one class and differ only in the last argument.
        return new FakeXtrigSource_t(this, localName, row->componentId, true);
    case XtrigFake::Cell:
        return new FakeXtrigSource_t(this, localName, row->componentId, false);
    case XtrigFake::Cti:
        return new FakeCti_t(this, localName, row->componentId, calls_);
    case XtrigFake::Dsp:
        return new FakeDspCore_t(this, localName, row->componentId, calls_);
    case XtrigFake::NoTarget:
        break;
    }
    // Reached by subsystem rows such as SOC and by unknown names.
    error = "Unsupported target type";
    return nullptr;
}

TraceRoutePlatform_t* XtrigTestDevice_t::CreateTraceRoute(const std::string&, const std::string&, std::string& error)
{
    error = "Trace Route not supported";
    return nullptr;
}

Trace::Receiver_t* XtrigTestDevice_t::CreateReceiver(const std::string&, const std::string&, std::string& error)
{
    error = "Receiver is not supported on this device";
    return nullptr;
}

}  // namespace TestSoc
}  // namespace EvxTrace
