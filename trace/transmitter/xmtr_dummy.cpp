/*
 * Keeps an ordered list of export objects, each registered for a channel, and carries out
 * transmitter operations by passing them to the exports of the given channel. Many operations
 * visit every matching export in registration order; others ask only the first one. Export
 * failures leave as lumenToolsError exceptions, thrown at the first bad answer, so later exports
 * are not asked and earlier ones keep what they were told. For a channel without exports a
 * dispatched operation does nothing to any export and returns XMTR_OK. The list owns its exports:
 * once added, they are deleted on removal or with the transmitter, and one object may stand in
 * several entries.
 */
#include "xmtr_dummy.h"

#include <algorithm>

#include "lumenToolsError.h"
#include "xmtr_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using Qx::Kel::Lumen::lumenToolsError;

// Being noreturn, it lets the checks below end in a call to it without a return path of their own.
[[noreturn]] void Fail(const char* text)
{
    throw lumenToolsError(text, lumenToolsError::Internal);
}

// Gives the same text whichever operation was asked. The checks below call it first, so this text
// wins over the failure text of the operation.
void FailIfNotSupported(eResult result)
{
    if (result == XMTR_NOT_SUPPORTED) {
        Fail("Export does not support this function");
    }
}

// The message rules: 0 without a message goes on, 0 with one throws it, any
// other result throws the message or, without one, the operation's text.
void CheckWithMessage(eResult result, const char* message, const char* failure)
{
    // Comes before the message is looked at, so a message that an export sets together with
    // XMTR_NOT_SUPPORTED is not shown.
    FailIfNotSupported(result);
    if (result == XMTR_OK && message == nullptr) {
        return;
    }
    // XMTR_NOT_PROVIDED ends here as well: with the null message that CExportBase leaves, the
    // exception carries the failure text, for example "SetSyncPeriod failed."
    Fail(message != nullptr ? message : failure);
}

// A single operation that must answer 0.
void CheckOnlyOk(eResult result, const char* failure)
{
    FailIfNotSupported(result);
    if (result != XMTR_OK) {
        Fail(failure);
    }
}

// A single operation that succeeds with 0 or 2.
void CheckOkOrNotProvided(eResult result, const char* failure)
{
    FailIfNotSupported(result);
    if (result != XMTR_OK && result != XMTR_NOT_PROVIDED) {
        Fail(failure);
    }
}

}  // namespace

XmtrDummy::~XmtrDummy()
{
    // One export can be listed for several channels, or twice for one, so the distinct pointers
    // are gathered before anything is deleted. Entries A on 1, A on 2 and B on 1 give A and B,
    // each deleted once.
    std::vector<CExportBase*> owned;
    for (const Entry& entry : exports_) {
        if (std::find(owned.begin(), owned.end(), entry.exportObject) == owned.end()) {
            owned.push_back(entry.exportObject);
        }
    }
    for (CExportBase* exportObject : owned) {
        delete exportObject;
    }
}

// Resumable search: the caller starts the cursor at 0 and passes it back unchanged. With entries
// for channels 5, 7, 5 and a search for 5, the first call returns entry 0 and leaves 1, the second
// returns entry 2 and leaves 3, the third returns null.
CExportBase* XmtrDummy::NextExport(int channel, unsigned* cursor)
{
    for (; *cursor < exports_.size(); ++*cursor) {
        if (exports_[*cursor].channel == channel) {
            // The cursor moves past the entry before the return; otherwise the dispatch loops
            // would get the same export forever.
            return exports_[(*cursor)++].exportObject;
        }
    }
    return nullptr;
}

CExportBase* XmtrDummy::FirstExport(int channel)
{
    unsigned cursor = 0;
    return NextExport(channel, &cursor);
}

// Ownership passes to the list only when XMTR_OK is returned. Duplicates are not refused: an
// object added twice for one channel is called twice by the operations that loop over the exports.
eResult XmtrDummy::AddExport(int channel, CExportBase* exportObject)
{
    // A null entry would look like the end of the list to the loops over NextExport and hide the
    // exports after it.
    if (exportObject == nullptr) {
        return XMTR_FAILED_SILENT;
    }
    exports_.push_back({exportObject, channel});
    return XMTR_OK;
}

eResult XmtrDummy::RemoveExports(int channel)
{
    std::vector<CExportBase*> removed;
    // The stable form keeps the remaining entries in their old order, on which both the dispatch
    // order and the choice of the first export rest.
    auto kept = std::stable_partition(exports_.begin(), exports_.end(),
                                      [channel](const Entry& entry) { return entry.channel != channel; });
    for (auto entry = kept; entry != exports_.end(); ++entry) {
        if (std::find(removed.begin(), removed.end(), entry->exportObject) == removed.end()) {
            removed.push_back(entry->exportObject);
        }
    }
    // The entries go before the search below, so that it looks only at registrations that remain.
    exports_.erase(kept, exports_.end());
    // An export still registered on another channel stays alive.
    for (CExportBase* exportObject : removed) {
        // With A on channels 1 and 2, removing channel 1 still finds A under 2 and spares it;
        // removing channel 2 afterwards finds nothing and deletes it.
        bool stillListed = std::any_of(exports_.begin(), exports_.end(),
                                       [exportObject](const Entry& entry) { return entry.exportObject == exportObject; });
        if (!stillListed) {
            delete exportObject;
        }
    }
    return XMTR_NOT_PROVIDED;
}

// Loop for operations that report by result code alone. notProvidedGoesOn decides whether
// XMTR_NOT_PROVIDED counts as success; any other result except XMTR_OK throws and ends the loop.
template <typename Operation>
void XmtrDummy::DispatchPlain(int channel, const char* failure, Operation operation, bool notProvidedGoesOn)
{
    unsigned cursor = 0;
    while (CExportBase* exportObject = NextExport(channel, &cursor)) {
        eResult result = operation(*exportObject);
        FailIfNotSupported(result);
        if (result != XMTR_OK && !(notProvidedGoesOn && result == XMTR_NOT_PROVIDED)) {
            Fail(failure);
        }
    }
}

template <typename Operation>
void XmtrDummy::DispatchWithMessage(int channel, const char* failure, Operation operation)
{
    // Setting this once is enough: CheckWithMessage throws on any non-null message, so the pointer
    // is still null whenever the next export is called.
    const char* message = nullptr;
    unsigned cursor = 0;
    while (CExportBase* exportObject = NextExport(channel, &cursor)) {
        eResult result = operation(*exportObject, &message);
        CheckWithMessage(result, message, failure);
    }
}

// Parameters starts with its own comma, so an operation without extra parameters expands to just
// "int channel". Arguments brings its own parentheses. The lambda captures by reference, which
// holds because it runs only during the dispatch call.
#define XMTR_PLAIN(Name, Text, Parameters, Arguments)                                        \
    eResult XmtrDummy::Name(int channel Parameters)                                          \
    {                                                                                        \
        DispatchPlain(channel, Text, [&](CExportBase& exportObject) { return exportObject.Name Arguments; }); \
        return XMTR_OK;                                                                      \
    }
// The arguments come last and end in a comma so that message can follow them: "period," becomes
// exportObject.SetSyncPeriod(period, message), and the empty list of FlushBuffer becomes
// FlushBuffer(message).
#define XMTR_WITH_MESSAGE(Name, Text, Parameters, ...)                                                   \
    eResult XmtrDummy::Name(int channel Parameters)                                                      \
    {                                                                                                    \
        DispatchWithMessage(channel, Text, [&](CExportBase& exportObject, const char** message) {         \
            return exportObject.Name(__VA_ARGS__ message);                                               \
        });                                                                                              \
        return XMTR_OK;                                                                                  \
    }
// Stands in for a comma that must not split a macro argument: it is replaced only after the
// arguments have been separated, so "COMMA int pin COMMA _eReceiverType receiver" arrives as one.
#define COMMA ,

// In this list, operations with an output, such as GetXmtrCharacter and GetEnableStreamsNameArray,
// hand the same variable to each export of the channel in turn, so a later export works on what an
// earlier one left there.
XMTR_PLAIN(ReleaseChannel, "ReleaseChannel failed.", , ())
XMTR_PLAIN(ProgramChannel, "Program channel failed.", , ())
XMTR_PLAIN(EnablePort, "EnablePort failed.", , ())
XMTR_PLAIN(EnableMemoryWriteTrace, "EnableMemoryWriteTrace failed.", COMMA int on, (on))
XMTR_PLAIN(EnableMemoryReadTrace, "EnableMemoryReadTrace failed.", COMMA int on, (on))
XMTR_PLAIN(EnablePCTrace, "EnablePCTrace failed.", COMMA int on, (on))
XMTR_PLAIN(EnablePipelineTiming, "EnablePipelineTiming failed.", COMMA int on, (on))
XMTR_PLAIN(TraceHPI, "TraceHPI failed.", COMMA int on, (on))
XMTR_PLAIN(StallEnable, "StallEnable failed.", COMMA int on, (on))
XMTR_PLAIN(AllowDBGStall, "AllowDBGStall failed.", COMMA int on, (on))
XMTR_PLAIN(AllowHPIStall, "AllowHPIStall failed.", COMMA int on, (on))
XMTR_PLAIN(ReleasePin, "ReleasePin failed.", COMMA int pin COMMA _eReceiverType receiver, (pin, receiver))
XMTR_PLAIN(ResetTraceStatus, "ResetTraceStatus failed.", COMMA unsigned mask, (mask))
XMTR_PLAIN(GetXmtrCharacter, "GetXmtrCharacter failed.", COMMA unsigned* character, (*character))
XMTR_PLAIN(EndTrace, "EndTrace failed.", COMMA bool flag, (flag))
XMTR_PLAIN(SetETMCycleAccurateTracing, "SetETMCycleAccurateTracing failed.", COMMA bool on, (on))
XMTR_PLAIN(SetETMTraceCPRT, "SetETMTraceCPRT failed.", COMMA bool on, (on))
XMTR_PLAIN(SuppressETMDataOnFIFOFull, "SuppressETMDataOnFIFOFull failed.", COMMA bool on, (on))
XMTR_PLAIN(GetEnableStreamsNameArray, "GetEnableStreamsNameArray failed.", COMMA std::vector<std::string>& names,
           (names))
XMTR_PLAIN(StreamEnable, "StreamEnable failed.", COMMA const std::string& stream, (stream))
XMTR_PLAIN(StreamDisable, "StreamDisable failed.", COMMA const std::string& stream, (stream))

XMTR_WITH_MESSAGE(FlushBuffer, "FlushBuffer failed.", )
XMTR_WITH_MESSAGE(SetCalibrationMode, "SetCalibrationMode failed.", COMMA int mode, mode,)
XMTR_WITH_MESSAGE(SetFCKDivideFactor, "SetFCKDivideFactor failed.", COMMA int value, value,)
XMTR_WITH_MESSAGE(SetFCKDivideFactorEx, "SetFCKDivideFactorEx failed.", COMMA int value, value,)
XMTR_WITH_MESSAGE(SetSyncPeriod, "SetSyncPeriod failed.", COMMA unsigned period, period,)
XMTR_WITH_MESSAGE(SetPortWidth, "SetPortWidth failed.", COMMA int width, width,)
XMTR_WITH_MESSAGE(DtfOperation, "DtfOperation failed.", COMMA _eDtfOperation operation, operation,)
XMTR_WITH_MESSAGE(SetFunctionMode, "SetFunctionMode failed.", COMMA _eTraceMode mode, mode,)
XMTR_WITH_MESSAGE(GetDivideFactorArray, "GetDivideFactorArray failed.",
                  COMMA const float** array COMMA int* count, array, count,)
XMTR_WITH_MESSAGE(GetFrameSyncArray, "GetFrameSyncArray failed.",
                  COMMA const int** array COMMA int* count, array, count,)

#undef XMTR_PLAIN
#undef XMTR_WITH_MESSAGE
#undef COMMA

eResult XmtrDummy::ShutdownPort(int channel)
{
    // Unlike the other loops, an export that does not provide it fails.
    DispatchPlain(channel, "ShutdownPort failed.", [](CExportBase& exportObject) { return exportObject.ShutdownPort(); },
                  false);
    return XMTR_OK;
}

eResult XmtrDummy::TraceEmulationTiming(int channel, int on)
{
    // Recorded before the dispatch, so the record is requested even if the channel has no export
    // or one of them throws.
    LogTransmitterRecord(QX_KEL::uLogger::kMessage, "XmtrDummy: TraceEmulationTiming");
    DispatchPlain(channel, "TraceEmulationTiming failed.",
                  [on](CExportBase& exportObject) { return exportObject.TraceEmulationTiming(on); });
    return XMTR_OK;
}

eResult XmtrDummy::GetTraceStatus(int channel, unsigned* status)
{
    *status = 0;
    // Each export gets the same variable, which was zeroed once before the loop and not between
    // exports. Without an export the caller reads 0.
    DispatchPlain(channel, "GetTraceStatus failed.",
                  [status](CExportBase& exportObject) { return exportObject.GetTraceStatus(*status); });
    return XMTR_OK;
}

eResult XmtrDummy::GetPortWidth(int channel, int* width)
{
    unsigned cursor = 0;
    // There is no result code to check. The width of the export registered last for the channel
    // remains, and without any export *width is not written.
    while (CExportBase* exportObject = NextExport(channel, &cursor)) {
        *width = exportObject->GetPortWidth();
    }
    return XMTR_OK;
}

eResult XmtrDummy::SetTestMode(int channel, _eTraceMode mode, int pattern)
{
    // Only the first export is asked, under the message rules, so XMTR_NOT_PROVIDED throws here.
    if (CExportBase* exportObject = FirstExport(channel)) {
        const char* message = nullptr;
        eResult result = exportObject->SetTestMode(mode, pattern, &message);
        CheckWithMessage(result, message, "SetTestMode failed.");
    }
    return XMTR_OK;
}

eResult XmtrDummy::GetNumberOfFCKClockSteps(int channel, int* count)
{
    if (CExportBase* exportObject = FirstExport(channel)) {
        const char* message = nullptr;
        *count = exportObject->GetNumberOfFCKClockSteps(&message);
        // The message is the only sign of failure, and the count has already been stored when it
        // is tested, so *count may have changed even if this throws.
        if (message != nullptr) {
            Fail(message);
        }
    }
    return XMTR_OK;
}

eResult XmtrDummy::GetFCKDivideFactor(int channel, int step, float* factor)
{
    if (CExportBase* exportObject = FirstExport(channel)) {
        // Must start as null, since an export that leaves it alone would otherwise seem to have
        // reported an error.
        const char* message = nullptr;
        *factor = static_cast<float>(exportObject->GetFCKDivideFactor(step, &message));
        if (message != nullptr) {
            Fail(message);
        }
    }
    return XMTR_OK;
}

eResult XmtrDummy::AllocatePin(int channel, ePinUsage usage, int bit, int pin, _eReceiverType receiver)
{
    LogTransmitterRecord(QX_KEL::uLogger::kMessage, "TRACE_XMTR: AllocatePin - rcv type=%d.",
                         static_cast<int>(receiver));
    if (CExportBase* exportObject = FirstExport(channel)) {
        // The export receives 0 as its first argument and the channel as its second.
        // XMTR_NOT_PROVIDED is accepted, and the caller cannot tell it from a real allocation, as
        // both end in XMTR_OK.
        CheckOkOrNotProvided(exportObject->AllocatePin(0, channel, usage, bit, pin, receiver), "AllocatePin failed.");
    }
    return XMTR_OK;
}

eResult XmtrDummy::GetTracePinCnt(int channel, unsigned* count)
{
    if (CExportBase* exportObject = FirstExport(channel)) {
        // Stricter than AllocatePin: an export that answers XMTR_NOT_PROVIDED throws, so a count
        // is not reported as valid when none was given.
        CheckOnlyOk(exportObject->GetTracePinCnt(*count), "GetTracePinCnt failed.");
    }
    return XMTR_OK;
}

eResult XmtrDummy::GetDRMMappingType(int channel, _eDRMMappingType* type)
{
    if (CExportBase* exportObject = FirstExport(channel)) {
        CheckOnlyOk(exportObject->GetDRMMappingType(*type), "GetDRMMappingType failed.");
    }
    return XMTR_OK;
}

eResult XmtrDummy::GetTraceType(int channel, _eTraceType* type)
{
    if (CExportBase* exportObject = FirstExport(channel)) {
        *type = TRACE_TYPE_UNKNOWN;
        // The type was preset just before, so an export that fails without writing leaves
        // TRACE_TYPE_UNKNOWN. The preset happens only if there is an export; without one *type
        // keeps the caller's value.
        CheckOnlyOk(exportObject->GetTraceType(*type), "GetTraceType failed.");
    }
    return XMTR_OK;
}

eResult XmtrDummy::SetClockingType(int channel, _eSTMClockingMode mode)
{
    CExportBase* exportObject = FirstExport(channel);
    if (exportObject == nullptr) {
        return XMTR_OK;
    }
    const eResult result = exportObject->SetClockingType(mode);
    CheckOkOrNotProvided(result, "SetClockingType failed.");
    // The export's own answer is returned, so the caller can see XMTR_NOT_PROVIDED here, unlike
    // with the other dispatched operations.
    return result;
}

// Reserved operations: nothing is dispatched.
eResult XmtrDummy::Initialize(Qx::Kel::Lumen::TargetAdapter*) { return XMTR_OK; }
// Neither output pointer is written, so the caller must not read a pin from them despite XMTR_OK.
eResult XmtrDummy::AllocatePinAny(int, ePinUsage, int, int*, int*) { return XMTR_OK; }
eResult XmtrDummy::SetPinProtocol(int, int) { return XMTR_OK; }
eResult XmtrDummy::SetTimestampPrescale(int, unsigned) { return XMTR_OK; }
eResult XmtrDummy::EnablePins(int) { return XMTR_OK; }

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
