/*
 * Calls the optional operations of an export that overrides six operations alone, and checks the
 * fixed answer that CExportBase gives for them. DefaultRows holds one lambda per operation with
 * its expected result, and the first test runs each lambda on a BareExport. Out parameters are
 * checked inside the lambdas, where their types are known, while the message slot is checked by
 * the test loop. A second test pins down copying, object size and enumeration width.
 */
#include "xmtr_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Qx::Kel::Trace::CExportBase;

// An export of a transmitter library that provides nothing beyond what it
// must.
class BareExport : public CExportBase {
public:
    // These overrides answer XMTR_OK, not the 2 that the table expects of a default body returning
    // eResult.
    eResult ProgramChannel() override { return XMTR_OK; }
    eResult ShutdownPort() override { return XMTR_OK; }
    eResult ReleaseChannel() override { return XMTR_OK; }
    eResult EnablePort() override { return XMTR_OK; }
    eResult FlushBuffer(const char**) override { return XMTR_OK; }
    eResult EndTrace(bool) override { return XMTR_OK; }
};

// The message slot starts at this text, so a default body that leaves the slot alone can be told
// from one that sets it to null.
const char kUntouchedText[] = "untouched";

// One optional operation: called with the message (null when the operation
// has none) on an export; outs other than the message are checked inside.
struct DefaultRow {
    // Shown when a row fails. It does not select the call, so name and lambda have to be kept in
    // step by hand.
    const char* operation;
    std::function<double(CExportBase&, const char**)> call;
    // Enumerations, counts and a float factor share this type: XMTR_NOT_PROVIDED arrives as 2, a
    // factor of zero as 0.0. Such small values are exact in a double, so EXPECT_EQ is enough.
    double result;
    // When false, the loop passes null and checks no message, which fits the lambdas that leave
    // their second parameter unnamed.
    bool hasMessage;
};

using namespace Qx::Kel::Trace;

// Lends call a variable holding preset, expects it back unchanged and returns the result for the
// table. A body that wrote the preset value itself would go unnoticed, hence presets such as 0x55.
// Callers must name T, because it cannot be deduced through std::function from a lambda.
template <typename T>
double KeepsOut(T preset, const std::function<eResult(T&)>& call)
{
    T out = preset;
    const eResult result = call(out);
    EXPECT_EQ(out, preset);
    return result;
}

const std::vector<DefaultRow>& DefaultRows()
{
    // Built on the first call and shared afterwards, so the size check and the loop read the same
    // rows.
    static const std::vector<DefaultRow> rows = {
        {"SetFunctionMode", [](CExportBase& e, const char** m) { return e.SetFunctionMode(TRACE_MODE_TEST_PATTERN, m); }, 2, true},
        {"SetTestMode", [](CExportBase& e, const char** m) { return e.SetTestMode(TRACE_MODE_TEST_PATTERN, 3, m); }, 2, true},
        {"SetCalibrationMode", [](CExportBase& e, const char** m) { return e.SetCalibrationMode(1, m); }, 2, true},
        {"GetNumberOfValidPortWidth", [](CExportBase& e, const char** m) { return e.GetNumberOfValidPortWidth(m); }, 0, true},
        {"GetValidPortWidth", [](CExportBase& e, const char** m) { return e.GetValidPortWidth(2, m); }, 0, true},
        {"SetPortWidth", [](CExportBase& e, const char** m) { return e.SetPortWidth(16, m); }, 2, true},
        {"DtfOperation", [](CExportBase& e, const char** m) { return e.DtfOperation(DTF_OPERATION_NONE, m); }, 2, true},
        {"GetNumberOfFCKClockSteps", [](CExportBase& e, const char** m) { return e.GetNumberOfFCKClockSteps(m); }, 0, true},
        {"GetFCKDivideFactor", [](CExportBase& e, const char** m) { return e.GetFCKDivideFactor(4, m); }, 0.0, true},
        {"SetFCKDivideFactor", [](CExportBase& e, const char** m) { return e.SetFCKDivideFactor(4, m); }, 2, true},
        {"SetFCKDivideFactorEx", [](CExportBase& e, const char** m) { return e.SetFCKDivideFactorEx(4, m); }, 2, true},
        {"SetSyncPeriod", [](CExportBase& e, const char** m) { return e.SetSyncPeriod(1000, m); }, 2, true},
        {"GetPortWidth", [](CExportBase& e, const char**) { return e.GetPortWidth(); }, 0, false},
        {"GetDivideFactorArray",
         [](CExportBase& e, const char** m) {
             // Static storage keeps the array valid after the lambda ends. The address is compared
             // afterwards, which shows whether the body redirected the pointer.
             static const float kFactors[] = {1.0f};
             const float* array = kFactors;
             // The array has one element; 7 is just a value whose change would be noticed.
             int count = 7;
             const eResult result = e.GetDivideFactorArray(&array, &count, m);
             EXPECT_EQ(array, kFactors);
             EXPECT_EQ(count, 7);
             return double(result);
         },
         2, true},
        {"GetXmtrCharacter", [](CExportBase& e, const char**) { return KeepsOut<unsigned>(0x55u, [&](unsigned& o) { return e.GetXmtrCharacter(o); }); }, 2, false},
        {"GetFrameSyncArray",
         [](CExportBase& e, const char** m) {
             static const int kFrames[] = {1};
             const int* array = kFrames;
             int count = 7;
             const eResult result = e.GetFrameSyncArray(&array, &count, m);
             EXPECT_EQ(array, kFrames);
             EXPECT_EQ(count, 7);
             return double(result);
         },
         2, true},
        {"GetTracePinCnt", [](CExportBase& e, const char**) { return KeepsOut<unsigned>(0x55u, [&](unsigned& o) { return e.GetTracePinCnt(o); }); }, 2, false},
        {"AllocatePin", [](CExportBase& e, const char**) { return e.AllocatePin(0, 1, PIN_USAGE_TPIU_DATA, 2, 3, RECEIVER_TYPE_HIGH_SPEED); }, 2, false},
        {"AllocatePinAny",
         [](CExportBase& e, const char**) {
             // The two presets differ, so a body that copied one out into the other would be
             // caught too.
             int bit = 5;
             int pin = 6;
             const eResult result = e.AllocatePinAny(PIN_USAGE_TPIU_CLOCK, 1, &bit, &pin);
             EXPECT_EQ(bit, 5);
             EXPECT_EQ(pin, 6);
             return double(result);
         },
         2, false},
        {"ReleasePin", [](CExportBase& e, const char**) { return e.ReleasePin(3, RECEIVER_TYPE_ON_CHIP); }, 2, false},
        {"GetTraceType", [](CExportBase& e, const char**) { return KeepsOut<_eTraceType>(TRACE_TYPE_PTI, [&](_eTraceType& o) { return e.GetTraceType(o); }); }, 2, false},
        {"EnableMemoryWriteTrace", [](CExportBase& e, const char**) { return e.EnableMemoryWriteTrace(1); }, 2, false},
        {"EnableMemoryReadTrace", [](CExportBase& e, const char**) { return e.EnableMemoryReadTrace(1); }, 2, false},
        {"EnablePCTrace", [](CExportBase& e, const char**) { return e.EnablePCTrace(1); }, 2, false},
        {"EnablePipelineTiming", [](CExportBase& e, const char**) { return e.EnablePipelineTiming(1); }, 2, false},
        {"TraceEmulationTiming", [](CExportBase& e, const char**) { return e.TraceEmulationTiming(1); }, 2, false},
        {"TraceHPI", [](CExportBase& e, const char**) { return e.TraceHPI(1); }, 2, false},
        {"StallEnable", [](CExportBase& e, const char**) { return e.StallEnable(1); }, 2, false},
        {"AllowDBGStall", [](CExportBase& e, const char**) { return e.AllowDBGStall(1); }, 2, false},
        {"AllowHPIStall", [](CExportBase& e, const char**) { return e.AllowHPIStall(1); }, 2, false},
        {"GetTraceStatus", [](CExportBase& e, const char**) { return KeepsOut<unsigned>(0x55u, [&](unsigned& o) { return e.GetTraceStatus(o); }); }, 2, false},
        {"ResetTraceStatus", [](CExportBase& e, const char**) { return e.ResetTraceStatus(0xFFu); }, 2, false},
        {"GetDRMMappingType", [](CExportBase& e, const char**) { return KeepsOut<_eDRMMappingType>(_eDRMMappingType(3), [&](_eDRMMappingType& o) { return e.GetDRMMappingType(o); }); }, 2, false},
        {"SetETMTraceCPRT", [](CExportBase& e, const char**) { return e.SetETMTraceCPRT(true); }, 2, false},
        {"SetETMCycleAccurateTracing", [](CExportBase& e, const char**) { return e.SetETMCycleAccurateTracing(true); }, 2, false},
        {"SuppressETMDataOnFIFOFull", [](CExportBase& e, const char**) { return e.SuppressETMDataOnFIFOFull(true); }, 2, false},
        {"SetClockingType", [](CExportBase& e, const char**) { return e.SetClockingType(STM_CLOCKING_DEFAULT); }, 2, false},
        {"GetEnableStreamsNameArray",
         [](CExportBase& e, const char**) {
             // Starting with one name catches a body that clears the vector as well as one that
             // appends to it.
             std::vector<std::string> names = {"kept"};
             const eResult result = e.GetEnableStreamsNameArray(names);
             EXPECT_EQ(names, std::vector<std::string>{"kept"});
             return double(result);
         },
         2, false},
        {"StreamEnable", [](CExportBase& e, const char**) { return e.StreamEnable("stream"); }, 2, false},
        {"StreamDisable", [](CExportBase& e, const char**) { return e.StreamDisable("stream"); }, 2, false},
        {"SetTimestampPrescale", [](CExportBase& e, const char** m) { return e.SetTimestampPrescale(4, m); }, 2, true},
        {"EnablePins", [](CExportBase& e, const char**) { return e.EnablePins(1); }, 2, false},
    };
    return rows;
}

// One BareExport serves all the rows. Neither it nor its base has data members, so no row can
// leave state in it for the next.
TEST(CExportBase, EveryDefaultBodyAnswersNotProvidedAndLeavesItsOutsAlone)
{
    // A row added or dropped changes the size and ends the test before the loop, so a new row
    // needs a new number here.
    ASSERT_EQ(DefaultRows().size(), 42u);
    BareExport bare;
    for (const DefaultRow& row : DefaultRows()) {
        SCOPED_TRACE(row.operation);
        // Set again for each row, so that a null left by one operation cannot pass as the answer
        // of the next.
        const char* message = kUntouchedText;
        const double result = row.call(bare, row.hasMessage ? &message : nullptr);
        EXPECT_EQ(result, row.result);
        if (row.hasMessage) {
            // The default body clears the slot, so a caller can test it after the call without
            // having set it to null beforehand.
            EXPECT_EQ(message, nullptr);
            // A caller that passes no message slot is answered the same.
            EXPECT_EQ(row.call(bare, nullptr), row.result);
        }
    }
}

// Copy construction and assignment have to compile for a derived export, and the copy must still
// give the default answer through a base reference.
TEST(CExportBase, CopiesAndAssignmentsCarryNothing)
{
    BareExport first;
    BareExport second(first);
    second = first;
    CExportBase& base = second;
    EXPECT_EQ(base.GetPortWidth(), 0);
    // One pointer leaves room for the virtual table pointer alone on the usual ABIs, so a data
    // member added to either base stops the build here.
    static_assert(sizeof(CExportBase) == sizeof(void*), "the export base holds no data");
    static_assert(sizeof(CXmtrBase) == sizeof(void*), "the transmitter base holds no data");
    // Code built separately against this interface has to agree on these widths; a changed
    // underlying type fails at compile time.
    static_assert(sizeof(eResult) == 4 && sizeof(_eTraceMode) == 4 && sizeof(ePinUsage) == 4 &&
                      sizeof(_eReceiverType) == 4 && sizeof(_eSTMClockingMode) == 4 && sizeof(_eDRMMappingType) == 4 &&
                      sizeof(_eTraceType) == 4 && sizeof(_eDtfOperation) == 4,
                  "the interface's enumerations are 32 bits wide");
}

}  // namespace
