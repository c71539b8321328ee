/*
 * Turns a receiver's display name into a newly made manager by way of a table of rows, each
 * pairing a name with a factory and its error texts. CreateReceiverManager finds the row and runs
 * its factory; if that throws, the failure is logged and handed to the owner as receiver status.
 * An unlisted name also gives null, but leaves log and status untouched.
 */
#include "trace_receiver_manager.h"

#include <vector>

#include "capture_log.h"
#include "lumenToolsError.h"
#include "rcvr_mgr_etb.h"
#include "rcvr_mgr_rivo.h"
#include "rcvr_mgr_swo.h"
#include "rcvr_mgr_vanta.h"
#include "receiver_names.h"
#include "trace_operation.h"

namespace TargetOperations {

namespace {

struct ManagerRow {
    std::string displayName;
    ReceiverManagerFactory make;
    // Reported when making the manager fails with anything but a lumen
    // error.
    std::string fallbackText;
    // The manager's own prefix in the log.
    std::string logPrefix;
};

template <typename Manager>
TraceReceiverManager* Make(TraceOperation& owner)
{
    return new Manager(owner);
}

// The managers of the receivers, one row each, by the receiver's display
// name; every other receiver ("None" included) gets no manager.
const std::vector<ManagerRow>& ProductRows()
{
    // Built on the first call and never deleted, so the rows outlive static destruction.
    static const std::vector<ManagerRow>& rows = *new std::vector<ManagerRow>{
        {EvxTrace::Trace::kEtbReceiverName, Make<RcvrMgrETB>, "An error occurred initializing ETB receiver settings",
         "Trace Operation ETB"},
        {EvxTrace::Trace::kGen2ReceiverName, Make<RcvrMgrRIVO>,
         "An error occurred initializing PYLH V2 receiver settings", "Trace Operation PYLHV2STM"},
        {EvxTrace::Trace::kVantaTraceReceiverName, Make<RcvrMgrVANTA>,
         "An error occurred initializing VANTA receiver settings", "Trace Operation VANTA"},
        {EvxTrace::Trace::kSwoTraceReceiverName, Make<RcvrMgrSWO>,
         "An error occurred initializing SWO receiver settings", "Trace Operation SWO"},
    };
    return rows;
}

// The rows of ScopedReceiverManagerForTest, searched first; host thread only.
std::vector<ManagerRow>& TestRows()
{
    static std::vector<ManagerRow>& rows = *new std::vector<ManagerRow>;
    return rows;
}

// The result points into a vector: a pointer to a test row goes stale once another row is added or
// that row is removed.
const ManagerRow* FindRow(const std::string& displayName)
{
    const std::vector<ManagerRow>* tables[] = {&TestRows(), &ProductRows()};
    for (const std::vector<ManagerRow>* rows : tables) {
        for (const ManagerRow& row : *rows) {
            // The first match wins, so a test row hides a product row of the same name.
            if (row.displayName == displayName) {
                return &row;
            }
        }
    }
    return nullptr;
}

}  // namespace

// Nothing here keeps the manager; the caller receives the raw pointer.
TraceReceiverManager* CreateReceiverManager(const std::string& displayName, TraceOperation& owner)
{
    const ManagerRow* row = FindRow(displayName);
    if (row == nullptr) {
        return nullptr;
    }
    std::string failure;
    try {
        return row->make(owner);
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        // Copied out because the exception object ends with its handler, before the text is
        // logged.
        failure = error.GetErrorText();
    } catch (...) {
        failure = row->fallbackText;
    }
    CaptureLog(QX_KEL::uLogger::kError, "%s: %s", row->logPrefix.c_str(), failure.c_str());
    owner.SetReceiverStatus(failure);
    return nullptr;
}

ScopedReceiverManagerForTest::ScopedReceiverManagerForTest(std::string displayName, ReceiverManagerFactory make,
                                                           std::string fallbackText, std::string logPrefix)
{
    TestRows().push_back(
        ManagerRow{std::move(displayName), std::move(make), std::move(fallbackText), std::move(logPrefix)});
}

ScopedReceiverManagerForTest::~ScopedReceiverManagerForTest()
{
    // Drops the last row, whichever object added it, so these objects must be destroyed in reverse
    // order of construction, as nested scopes do.
    TestRows().pop_back();
}

}  // namespace TargetOperations
