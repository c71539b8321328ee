/*
 * Funnels every override into Record, which logs the call and looks up its answer under the
 * operation's name; the overrides differ in how they hand that answer back. Operations with a
 * message out-parameter go through Answer, those with a scalar reference finish in AnswerOut, and
 * the two array queries in AnswerArray. The name is both log text and script key, so the string in
 * each override must equal the one tests pass to Script. An answer takes effect for calls made
 * after it is scripted and stays until it is replaced.
 */
#include "transmitter_testing/recording_export.h"

#include <utility>

namespace QxTesting {

using namespace Qx::Kel::Trace;

namespace {

// Formats numbers with commas and no spaces, so {3, -1} gives "3,-1" and an empty list gives "".
// Enum arguments arrive as their numeric values.
std::string Join(std::initializer_list<long long> values)
{
    std::string text;
    for (long long value : values) {
        text += (text.empty() ? "" : ",") + std::to_string(value);
    }
    return text;
}

}  // namespace

// The log pointer is dereferenced on each call without a null test; only the counter may be null.
RecordingExport::RecordingExport(std::string name, std::vector<std::string>* log, int* destructions)
    : name_(std::move(name)), log_(log), destructions_(destructions)
{
}

RecordingExport::~RecordingExport()
{
    if (destructions_ != nullptr) {
        ++*destructions_;
    }
}

void RecordingExport::Script(const std::string& operation, ExportAnswer answer)
{
    // Replaces the whole answer: a field the new one leaves out goes back to its default instead
    // of keeping the earlier value.
    answers_[operation] = answer;
}

const ExportAnswer& RecordingExport::Record(const char* operation, const std::string& arguments)
{
    log_->push_back(name_ + ":" + operation + "(" + arguments + ")");
    // Indexing creates a default answer for a name never scripted, hence XMTR_OK, no message and
    // 0. The reference stays valid while other names are added, because std::map does not move its
    // entries.
    return answers_[operation];
}

eResult RecordingExport::Answer(const char* operation, const char** message, const std::string& arguments)
{
    const ExportAnswer& answer = Record(operation, arguments);
    // Without a scripted text the caller's message variable keeps what it held; it is not reset to
    // null as the base class's defaults do.
    if (answer.message != nullptr) {
        *message = answer.message;
    }
    return answer.result;
}

// Stringizing the method name keeps log text and script key in step with it. A bool is logged as a
// number, so EndTrace(true) gives "EndTrace(1)" after the export's name.
#define QX_RECORD_ON(Operation, Type)                                  \
    eResult RecordingExport::Operation(Type on)                        \
    {                                                                  \
        return Record(#Operation, Join({static_cast<long long>(on)})).result; \
    }
QX_RECORD_ON(EnableMemoryWriteTrace, int)
QX_RECORD_ON(EnableMemoryReadTrace, int)
QX_RECORD_ON(EnablePCTrace, int)
QX_RECORD_ON(EnablePipelineTiming, int)
QX_RECORD_ON(TraceEmulationTiming, int)
QX_RECORD_ON(TraceHPI, int)
QX_RECORD_ON(StallEnable, int)
QX_RECORD_ON(AllowDBGStall, int)
QX_RECORD_ON(AllowHPIStall, int)
QX_RECORD_ON(ResetTraceStatus, unsigned)
QX_RECORD_ON(SetETMTraceCPRT, bool)
QX_RECORD_ON(SetETMCycleAccurateTracing, bool)
QX_RECORD_ON(SuppressETMDataOnFIFOFull, bool)
QX_RECORD_ON(SetClockingType, _eSTMClockingMode)
QX_RECORD_ON(EndTrace, bool)
QX_RECORD_ON(EnablePins, int)
#undef QX_RECORD_ON

#define QX_RECORD_MESSAGE(Operation, Type)                                         \
    eResult RecordingExport::Operation(Type value, const char** message)           \
    {                                                                              \
        return Answer(#Operation, message, Join({static_cast<long long>(value)})); \
    }
QX_RECORD_MESSAGE(SetFunctionMode, _eTraceMode)
QX_RECORD_MESSAGE(SetCalibrationMode, int)
QX_RECORD_MESSAGE(SetPortWidth, int)
QX_RECORD_MESSAGE(DtfOperation, _eDtfOperation)
QX_RECORD_MESSAGE(SetFCKDivideFactor, int)
QX_RECORD_MESSAGE(SetFCKDivideFactorEx, int)
QX_RECORD_MESSAGE(SetSyncPeriod, unsigned)
QX_RECORD_MESSAGE(SetTimestampPrescale, unsigned)
#undef QX_RECORD_MESSAGE

eResult RecordingExport::ProgramChannel() { return Record("ProgramChannel").result; }
eResult RecordingExport::ShutdownPort() { return Record("ShutdownPort").result; }
eResult RecordingExport::ReleaseChannel() { return Record("ReleaseChannel").result; }
eResult RecordingExport::EnablePort() { return Record("EnablePort").result; }
eResult RecordingExport::FlushBuffer(const char** message) { return Answer("FlushBuffer", message); }

eResult RecordingExport::SetTestMode(_eTraceMode mode, int pattern, const char** message)
{
    return Answer("SetTestMode", message, Join({mode, pattern}));
}

int RecordingExport::GetNumberOfFCKClockSteps(const char** message)
{
    Answer("GetNumberOfFCKClockSteps", message);
    // Answer returns only the result code, which is dropped here, so the number is read from the
    // map again. The cast truncates: a scripted 4.7 gives 4.
    return static_cast<int>(answers_["GetNumberOfFCKClockSteps"].value);
}

double RecordingExport::GetFCKDivideFactor(int step, const char** message)
{
    Answer("GetFCKDivideFactor", message, Join({step}));
    return answers_["GetFCKDivideFactor"].value;
}

int RecordingExport::GetNumberOfValidPortWidth(const char** message)
{
    Answer("GetNumberOfValidPortWidth", message);
    return static_cast<int>(answers_["GetNumberOfValidPortWidth"].value);
}

// The index is only logged; one scripted value answers for every index.
int RecordingExport::GetValidPortWidth(int index, const char** message)
{
    Answer("GetValidPortWidth", message, Join({index}));
    return static_cast<int>(answers_["GetValidPortWidth"].value);
}

int RecordingExport::GetPortWidth() { return static_cast<int>(Record("GetPortWidth").value); }

// Points the out array at the scripted one, when there is one.
template <typename T>
static void AnswerArray(const std::optional<std::vector<T>>& values, const T** array, int* count)
{
    // A scripted but empty array still writes a count of 0, unlike an unscripted one. The pointer
    // refers to the export's own vector, so it holds only until the array is scripted again or the
    // export is destroyed.
    if (values) {
        *array = values->data();
        *count = static_cast<int>(values->size());
    }
}

eResult RecordingExport::GetDivideFactorArray(const float** array, int* count, const char** message)
{
    const eResult result = Answer("GetDivideFactorArray", message);
    AnswerArray(divideFactors_, array, count);
    return result;
}

eResult RecordingExport::GetFrameSyncArray(const int** array, int* count, const char** message)
{
    const eResult result = Answer("GetFrameSyncArray", message);
    AnswerArray(frameSyncs_, array, count);
    return result;
}

// Writes the scripted out value when the script asks for it.
template <typename T>
static eResult AnswerOut(const ExportAnswer& answer, T& out)
{
    if (answer.setsOut) {
        // Going through long long gives negative values a defined unsigned result: -1.0 becomes
        // 4294967295, where a direct conversion from double would be undefined.
        out = static_cast<T>(static_cast<long long>(answer.value));
    }
    return answer.result;
}

eResult RecordingExport::GetXmtrCharacter(unsigned& character) { return AnswerOut(Record("GetXmtrCharacter"), character); }
eResult RecordingExport::GetTracePinCnt(unsigned& count) { return AnswerOut(Record("GetTracePinCnt"), count); }
eResult RecordingExport::GetTraceStatus(unsigned& status) { return AnswerOut(Record("GetTraceStatus"), status); }
eResult RecordingExport::GetTraceType(_eTraceType& type) { return AnswerOut(Record("GetTraceType"), type); }
eResult RecordingExport::GetDRMMappingType(_eDRMMappingType& type)
{
    return AnswerOut(Record("GetDRMMappingType"), type);
}

eResult RecordingExport::AllocatePin(int value, int channel, ePinUsage usage, int bit, int pin, _eReceiverType receiver)
{
    return Record("AllocatePin", Join({value, channel, usage, bit, pin, receiver})).result;
}

// The two pointers are neither logged nor written, even when the answer has setsOut.
eResult RecordingExport::AllocatePinAny(ePinUsage usage, int value, int*, int*)
{
    return Record("AllocatePinAny", Join({usage, value})).result;
}

eResult RecordingExport::ReleasePin(int pin, _eReceiverType receiver)
{
    return Record("ReleasePin", Join({pin, receiver})).result;
}

eResult RecordingExport::GetEnableStreamsNameArray(std::vector<std::string>&)
{
    return Record("GetEnableStreamsNameArray").result;
}

eResult RecordingExport::StreamEnable(const std::string& stream) { return Record("StreamEnable", stream).result; }
eResult RecordingExport::StreamDisable(const std::string& stream) { return Record("StreamDisable", stream).result; }

}  // namespace QxTesting
