// The exported members of the transmitter interface classes: they hold no
// data, so construction, copying and destruction do nothing, and every
// optional export operation answers "not provided".
#include "xmtr_base.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// Answer for operations that return a result code. The message is cleared first, so a caller that
// tests the pointer after the call finds no leftover text; a null message pointer is accepted and
// skipped.
eResult NotProvided(const char** message)
{
    if (message != nullptr) {
        *message = nullptr;
    }
    return XMTR_NOT_PROVIDED;
}

// Counterpart for operations that return a number. As 0 can also be a real count, a caller can
// recognise a failure only by a non-null message, and none is left here:
// XmtrDummy::GetNumberOfFCKClockSteps therefore takes the 0 as an ordinary answer.
int NoNumber(const char** message)
{
    if (message != nullptr) {
        *message = nullptr;
    }
    return 0;
}

}  // namespace

CExportBase::CExportBase() = default;
CExportBase::CExportBase(const CExportBase&) {}
CExportBase::~CExportBase() = default;
CExportBase& CExportBase::operator=(const CExportBase&)
{
    return *this;
}

// How this answer is taken depends on the transmitter: XmtrDummy::SetFunctionMode finds
// XMTR_NOT_PROVIDED without a message and throws its own failure text, while the check that
// XmtrTPIUTrace::SetFunctionMode hands over lets the same result pass.
eResult CExportBase::SetFunctionMode(_eTraceMode, const char** message) { return NotProvided(message); }
eResult CExportBase::SetTestMode(_eTraceMode, int, const char** message) { return NotProvided(message); }
eResult CExportBase::SetCalibrationMode(int, const char** message) { return NotProvided(message); }
int CExportBase::GetNumberOfValidPortWidth(const char** message) { return NoNumber(message); }
int CExportBase::GetValidPortWidth(int, const char** message) { return NoNumber(message); }
eResult CExportBase::SetPortWidth(int, const char** message) { return NotProvided(message); }
eResult CExportBase::DtfOperation(_eDtfOperation, const char** message) { return NotProvided(message); }
int CExportBase::GetNumberOfFCKClockSteps(const char** message) { return NoNumber(message); }
// The int 0 becomes 0.0, which XmtrDummy::GetFCKDivideFactor hands on as a float without raising
// an error.
double CExportBase::GetFCKDivideFactor(int, const char** message) { return NoNumber(message); }
eResult CExportBase::SetFCKDivideFactor(int, const char** message) { return NotProvided(message); }
eResult CExportBase::SetFCKDivideFactorEx(int, const char** message) { return NotProvided(message); }
eResult CExportBase::SetSyncPeriod(unsigned, const char** message) { return NotProvided(message); }
int CExportBase::GetPortWidth() { return 0; }
eResult CExportBase::GetDivideFactorArray(const float**, int*, const char** message) { return NotProvided(message); }
// The reference is left as the caller passed it. XmtrDummy::GetXmtrCharacter accepts this result
// and returns XMTR_OK, so the caller must set a value beforehand if it wants a defined one.
eResult CExportBase::GetXmtrCharacter(unsigned&) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::GetFrameSyncArray(const int**, int*, const char** message) { return NotProvided(message); }
// The output is untouched here too, but XmtrDummy::GetTracePinCnt accepts nothing except XMTR_OK,
// so there this answer ends in an exception.
eResult CExportBase::GetTracePinCnt(unsigned&) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::AllocatePin(int, int, ePinUsage, int, int, _eReceiverType) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::AllocatePinAny(ePinUsage, int, int*, int*) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::ReleasePin(int, _eReceiverType) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::GetTraceType(_eTraceType&) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::EnableMemoryWriteTrace(int) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::EnableMemoryReadTrace(int) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::EnablePCTrace(int) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::EnablePipelineTiming(int) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::TraceEmulationTiming(int) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::TraceHPI(int) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::StallEnable(int) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::AllowDBGStall(int) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::AllowHPIStall(int) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::GetTraceStatus(unsigned&) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::ResetTraceStatus(unsigned) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::GetDRMMappingType(_eDRMMappingType&) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::SetETMTraceCPRT(bool) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::SetETMCycleAccurateTracing(bool) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::SuppressETMDataOnFIFOFull(bool) { return XMTR_NOT_PROVIDED; }
// XmtrDummy::SetClockingType returns this result to its own caller instead of turning it into
// XMTR_OK.
eResult CExportBase::SetClockingType(_eSTMClockingMode) { return XMTR_NOT_PROVIDED; }
// The vector is neither cleared nor extended, so names put there before the call stay.
eResult CExportBase::GetEnableStreamsNameArray(std::vector<std::string>&) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::StreamEnable(const std::string&) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::StreamDisable(const std::string&) { return XMTR_NOT_PROVIDED; }
eResult CExportBase::SetTimestampPrescale(unsigned, const char** message) { return NotProvided(message); }
eResult CExportBase::EnablePins(int) { return XMTR_NOT_PROVIDED; }

CXmtrBase::CXmtrBase() = default;
CXmtrBase::CXmtrBase(const CXmtrBase&) {}
CXmtrBase::~CXmtrBase() = default;
CXmtrBase& CXmtrBase::operator=(const CXmtrBase&)
{
    return *this;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
