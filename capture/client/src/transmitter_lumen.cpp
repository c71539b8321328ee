/*
 * Drives one port of a trace transmitter through a CXmtrBase, either handed in by the caller or
 * created from a library loaded here. update() closes the port, applies the property file, asks
 * the transmitter for its trace type and keeps the matching export kind in drmXmtr_. program()
 * uses that text to choose pin usages and modes, so it must be set first. It also needs pins_
 * filled, with the clock pin at index 0 and the data pins after it. Transmitter results that go
 * through Check() turn into eXMTR exceptions.
 */
#include <algorithm>
#include <iterator>
#include <string>

#include "EmuTgtLink.h"
#include "capture_exception.h"
#include "channel_settings.h"
#include "transmitters.h"
#include "uLogManager.h"
#include "xmtr_base.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

using Qx::Kel::Trace::_eTraceType;
using Qx::Kel::Trace::CXmtrBase;
using Qx::Kel::Trace::ePinUsage;

constexpr const char* kLogTitle = "RIVO Receiver";
constexpr const char* kXmtrLibrary = "lumen_xmtr";
constexpr const char* kTargetLibrary = "EmuTgtLink";
// Passed with every pin release and allocation, so both name the same receiver.
constexpr Qx::Kel::Trace::_eReceiverType kReceiver = Qx::Kel::Trace::RECEIVER_TYPE_HIGH_SPEED;
// The CPU kind whose channels take the Arm options.
constexpr int kArmCpu = 2;
// The trace status bit set once trace has triggered, and the character bit
// of a transmitter that must be flushed then.
constexpr unsigned kTriggered = 0x40000000;
constexpr unsigned kFlushAfterTrigger = 8;

// Each program: the name it is stored as and its test-pattern code (none:
// no test mode is set).
struct TargetProgram {
    const char* program;
    const char* stored;
    int testPattern;
};

// Lies outside the codes 0 to 4 of the table, so that "none" can be told from code 0, which is a
// real pattern.
constexpr int kNoTestPattern = -1;
// Several names can run as one program: "calibration" is stored as "f0" with code 4,
// "verification" as "ramp0" with code 2. A name without a row makes program() throw.
constexpr TargetProgram kTargetPrograms[] = {
    {"f0", "f0", 4},          {"calibration", "f0", 4},     {"a5", "a5", 0},     {"walk", "walk", 1},
    {"ramp", "ramp0", 2},     {"verification", "ramp0", 2}, {"lfsr", "lfsr", 3}, {"none", "none", kNoTestPattern},
};

// The pin usages of each export kind.
struct PinUsages {
    const char* drmXmtr;
    ePinUsage clock;
    ePinUsage data;
};

// The names must match those in kTraceKinds, since program() looks drmXmtr_ up here by text. tpiu
// and tpiulite share their pin usages and differ only in the calls program() makes later.
constexpr PinUsages kPinUsages[] = {
    {"pti", Qx::Kel::Trace::PIN_USAGE_PTI_CLOCK, Qx::Kel::Trace::PIN_USAGE_PTI_DATA},
    {"tpiu", Qx::Kel::Trace::PIN_USAGE_TPIU_CLOCK, Qx::Kel::Trace::PIN_USAGE_TPIU_DATA},
    {"tpiulite", Qx::Kel::Trace::PIN_USAGE_TPIU_CLOCK, Qx::Kel::Trace::PIN_USAGE_TPIU_DATA},
};

// The export kind of each trace type the receiver can capture.
struct TraceKind {
    _eTraceType type;
    const char* drmXmtr;
};

// A trace type without a row makes update() throw, so a new type needs a row here and one for its
// pins in kPinUsages.
constexpr TraceKind kTraceKinds[] = {
    {Qx::Kel::Trace::TRACE_TYPE_PTI, "pti"},
    {Qx::Kel::Trace::TRACE_TYPE_TPIU, "tpiu"},
    {Qx::Kel::Trace::TRACE_TYPE_TPIU_LITE, "tpiulite"},
};

// A transmitter call's result: 0 to 2 pass, any other fails with the text.
void Check(eResult result, const char* failure)
{
    // XMTR_NOT_PROVIDED passes like XMTR_OK, and the caller is not told which it was. Callers
    // therefore preset their output variables.
    if (result < XMTR_OK || result > XMTR_NOT_PROVIDED) {
        throw Exception(__FILE__, __LINE__, Exception::eXMTR, failure);
    }
}

void LogPinAllocation(int pin, int bit, ePinUsage usage)
{
    uLogManager::Instance().PrintLine(uLogger::kMessage, "%s : transmitter allocated EMU%d to bit%d in mode %d",
                                      kLogTitle, pin, bit, static_cast<int>(usage));
}

}  // namespace

// A transmitter handed in stays the caller's: no library is loaded and ownsXmtr_ is not set.
// Otherwise one is created here, together with the adapter to the named target. A null targetName
// becomes an empty string.
TransmitterLumen_1::TransmitterLumen_1(FrontEnd* frontEnd, const char* targetName, CXmtrBase* xmtr, int port,
                                       int cpuKind, const Qx::Kel::Trace::RivoRcvr::ChannelSettings* settings)
    : TransmitterBase_1(frontEnd, port),
      targetName_(targetName != nullptr ? targetName : ""),
      xmtr_(xmtr),
      cpuKind_(cpuKind),
      settings_(settings)
{
    if (xmtr_ != nullptr) {
        return;
    }
    // The destructor does not run for an object whose constructor throws, so the catch below has
    // to release what the steps so far have made.
    try {
        if (!xmtrLibrary_.FindAndLoad(kXmtrLibrary)) {
            throw Exception(__FILE__, __LINE__, Exception::eXMTR, xmtrLibrary_.GetErrorText().c_str());
        }
        const auto create = xmtrLibrary_.GetFunction<Qx::Kel::Trace::CreateXmtrFunction>(
            Qx::Kel::Trace::kCreateXmtrExport);
        if (create == nullptr) {
            throw Exception(__FILE__, __LINE__, Exception::eXMTR, "failed to look up CreateXmtr");
        }
        xmtr_ = create(0, 0);
        if (xmtr_ == nullptr) {
            throw Exception(__FILE__, __LINE__, Exception::eXMTR, "failed to create Transmitter");
        }
        // Set as soon as there is a transmitter to destroy, because releaseOwned() does nothing
        // without it. A failure in a later step, such as loading the target library, then still
        // destroys the transmitter.
        ownsXmtr_ = true;
        if (!targetLibrary_.FindAndLoad(kTargetLibrary)) {
            throw Exception(__FILE__, __LINE__, Exception::eXMTR, targetLibrary_.GetErrorText().c_str());
        }
        const auto newTgtAccess = targetLibrary_.GetFunction<NewTgtAccess_t>("NewTgtAccess");
        if (newTgtAccess == nullptr) {
            throw Exception(__FILE__, __LINE__, Exception::eXMTR, "failed to look up NewTgtAccess");
        }
        newTgtAccess(targetName_.c_str(), &adapter_);
        if (adapter_ == nullptr) {
            throw Exception(__FILE__, __LINE__, Exception::eXMTR,
                 "failed to create TgtAccess : check that the debugger is running and connected to the correct tap");
        }
    } catch (...) {
        releaseOwned();
        throw;
    }
}

TransmitterLumen_1::~TransmitterLumen_1()
{
    // An exception leaving a destructor would terminate the process, so errors from close() end
    // here.
    try {
        close();
    } catch (...) {
        // A transmitter may throw its own error; the rest is given back all
        // the same.
        uLogManager::Instance().PrintLine(uLogger::kError, "%s : failed releasing the channel", kLogTitle);
    }
    releaseOwned();
}

// Runs from the constructor's catch and from the destructor, and leaves a caller's transmitter
// alone. Clearing ownsXmtr_ first makes a second call return at once. A failed lookup is logged
// and the remaining steps still run.
void TransmitterLumen_1::releaseOwned() noexcept
{
    if (!ownsXmtr_) {
        return;
    }
    ownsXmtr_ = false;
    uLogManager& log = uLogManager::Instance();
    // The transmitter's code lives in the library, so it has to be destroyed before Unload().
    const auto destroy = xmtrLibrary_.GetFunction<Qx::Kel::Trace::DestroyXmtrFunction>(
        Qx::Kel::Trace::kDestroyXmtrExport);
    if (destroy == nullptr) {
        log.PrintLine(uLogger::kError, "%s : failed to look up DestroyXmtr", kLogTitle);
    } else {
        destroy(xmtr_);
    }
    xmtr_ = nullptr;
    xmtrLibrary_.Unload();
    // Not loaded when the constructor failed at loading it; there is no adapter to free then.
    if (!targetLibrary_.IsLoaded()) {
        return;
    }
    if (adapter_ != nullptr) {
        const auto freeTgtAccess = targetLibrary_.GetFunction<FreeTgtAccess_t>("FreeTgtAccess");
        if (freeTgtAccess == nullptr) {
            log.PrintLine(uLogger::kError, "%s : failed to look up dll FreeTgtAccess", kLogTitle);
        } else {
            freeTgtAccess(adapter_);
        }
        adapter_ = nullptr;
    }
    targetLibrary_.Unload();
}

// Works only while needsUpdate_ is set and clears it as the last step, so when a step throws, the
// next call starts over from close().
void TransmitterLumen_1::update()
{
    if (!needsUpdate_) {
        return;
    }
    close();
    applyPropertyFile();
    // If the call passes without writing type, this value matches no row and the search below ends
    // in the exception.
    _eTraceType type = Qx::Kel::Trace::TRACE_TYPE_UNKNOWN;
    Check(xmtr_->GetTraceType(port_, &type), "failed getting trace type");
    const auto kind = std::find_if(std::begin(kTraceKinds), std::end(kTraceKinds),
                                   [type](const TraceKind& row) { return row.type == type; });
    if (kind == std::end(kTraceKinds)) {
        throw Exception(__FILE__, __LINE__, Exception::eXMTR,
             ("this receiver does not support tracing this device : code " + std::to_string(type)).c_str());
    }
    drmXmtr_ = kind->drmXmtr;
    open();
    needsUpdate_ = false;
}

// Makes no transmitter call. It checks that an export kind and a transmitter are there and sets
// the flag that tells close() to release the channel.
void TransmitterLumen_1::open()
{
    if (portOpen_) {
        return;
    }
    if (drmXmtr_.empty()) {
        throw Exception(__FILE__, __LINE__, Exception::eSEQUENCE, "drmXmtr not set");
    }
    if (xmtr_ == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eSEQUENCE, "transmitter handle not set");
    }
    portOpen_ = true;
}

void TransmitterLumen_1::close()
{
    if (portOpen_) {
        // Cleared before the call, so if ReleaseChannel throws, the destructor's close() does not
        // release the channel a second time.
        portOpen_ = false;
        xmtr_->ReleaseChannel(port_);
    }
}

// Sets the port up in a fixed order: program and pattern, pins, width, modes, Arm options, then
// the enabling. A checked step that fails throws at once, and the steps after it are not made.
void TransmitterLumen_1::program(const char* programName, int frequencySetting)
{
    if (pins_.empty()) {
        throw Exception(__FILE__, __LINE__, Exception::eSEQUENCE, "pins not set");
    }
    takeProgramName(programName);
    uLogManager::Instance().PrintLine(uLogger::kMessage, "%s %s progName=%s, frequencySetting=%d", kLogTitle,
                                      "TransmitterLumen_1::program", programName_.c_str(), frequencySetting);

    const auto chosen = std::find_if(std::begin(kTargetPrograms), std::end(kTargetPrograms),
                                     [this](const TargetProgram& row) { return programName_ == row.program; });
    if (chosen == std::end(kTargetPrograms)) {
        throw Exception(__FILE__, __LINE__, Exception::eXMTR, "invalid program");
    }
    // From here a request for "verification" goes on as "ramp0", while chosen still points at the
    // requested row and supplies its test pattern.
    programName_ = chosen->stored;
    makePattern();

    // All pins are released before the first is allocated, so that allocations of an earlier
    // program() are gone by then.
    for (int pin : pins_) {
        Check(xmtr_->ReleasePin(port_, pin, kReceiver), "failed releasing pin");
    }
    const auto usages = std::find_if(std::begin(kPinUsages), std::end(kPinUsages),
                                     [this](const PinUsages& row) { return drmXmtr_ == row.drmXmtr; });
    if (usages == std::end(kPinUsages)) {
        throw Exception(__FILE__, __LINE__, Exception::eTYPE, drmXmtr_.c_str());
    }
    Check(xmtr_->AllocatePin(port_, usages->clock, 0, pins_[0], kReceiver), "failed allocating clock pin");
    LogPinAllocation(pins_[0], 0, usages->clock);
    // Data pin n carries bit n - 1, because index 0 is the clock. With four data pins, pins_[4]
    // gets bit 3 first and pins_[1] gets bit 0 last.
    for (int index = dataPins(); index >= 1; --index) {
        Check(xmtr_->AllocatePin(port_, usages->data, index - 1, pins_[index], kReceiver),
              "failed allocating data pin");
        LogPinAllocation(pins_[index], index - 1, usages->data);
    }
    Check(xmtr_->SetPortWidth(port_, dataPins()), "failed setting port width");

    if (drmXmtr_ != "tpiulite") {
        Check(xmtr_->SetClockingType(port_, Qx::Kel::Trace::STM_CLOCKING_DEFAULT), "failed setting clocking type");
        const bool tpiu = drmXmtr_ == "tpiu";
        // "pause" gives 8 for tpiu and 1 for pti; any other xmtrMode_ gives 9 and 3.
        const int mode = xmtrMode_ == "pause" ? (tpiu ? 8 : 1) : (tpiu ? 9 : 3);
        Check(xmtr_->SetFunctionMode(port_, static_cast<Qx::Kel::Trace::_eTraceMode>(mode)),
              "failed setting stm function mode");
        if (chosen->testPattern != kNoTestPattern) {
            Check(xmtr_->SetTestMode(port_, Qx::Kel::Trace::TRACE_MODE_TEST_PATTERN, chosen->testPattern),
                  "failed setting stm test mode");
        }
        Check(xmtr_->SetFCKDivideFactorEx(port_, frequencySetting), "failed applying frequency setting");
    }

    // Only this CPU kind needs channel settings; for the others settings_ may be null.
    if (cpuKind_ == kArmCpu) {
        if (settings_ == nullptr) {
            throw Exception(__FILE__, __LINE__, Exception::eNULL, "channel settings");
        }
        // The Arm options are applied as far as the transmitter has them.
        xmtr_->StallEnable(port_, settings_->armStallCpu ? 1 : 0);
        xmtr_->SetETMTraceCPRT(port_, settings_->armMonitorCprt);
        xmtr_->SuppressETMDataOnFIFOFull(port_, settings_->armNoDataTraceOnFifoFull);
        xmtr_->SetETMCycleAccurateTracing(port_, settings_->armCycleAccurateTrace);
        const int* frameSyncs = nullptr;
        // Stays 0 when the call reports no frame syncs, and the sync period is then left alone.
        int count = 0;
        xmtr_->GetFrameSyncArray(port_, &frameSyncs, &count);
        if (count != 0) {
            xmtr_->SetSyncPeriod(port_, settings_->armExportFrameSize == 0 ? 64u : static_cast<unsigned>(count));
        }
    }

    Check(xmtr_->ProgramChannel(port_), "failed programming channel");
    Check(xmtr_->EnablePort(port_), "failed enabling port");
    Check(xmtr_->EnablePins(port_), "failed enabling pins");
}

void TransmitterLumen_1::end(bool flag)
{
    Check(xmtr_->EndTrace(port_, flag), "failed applying end of trace");
}

void TransmitterLumen_1::flush()
{
    Check(xmtr_->FlushBuffer(port_), "failed flushing buffer");
}

void TransmitterLumen_1::shutdown()
{
    Check(xmtr_->ShutdownPort(port_), "failed shutting down port");
}

// Passes back exactly the status bits it has just read, and makes no reset call when the status is
// already 0.
void TransmitterLumen_1::reset()
{
    unsigned status = 0;
    Check(xmtr_->GetTraceStatus(port_, &status), "failed resetting trace status");
    if (status != 0) {
        Check(xmtr_->ResetTraceStatus(port_, status), "failed resetting trace status");
    }
}

int TransmitterLumen_1::numFrequencySettings()
{
    int count = 0;
    Check(xmtr_->GetNumberOfFCKClockSteps(port_, &count), "failed getting transmitter character");
    return count;
}

// Asking has a side effect: while the triggered bit is set, each call also flushes a transmitter
// whose character contains kFlushAfterTrigger, and a failed flush throws instead of answering
// true. Other status bits do not matter, so 0x40000001 counts as triggered.
bool TransmitterLumen_1::hasTriggered()
{
    unsigned status = 0;
    Check(xmtr_->GetTraceStatus(port_, &status), "failed getting trace status");
    if ((status & kTriggered) == 0) {
        return false;
    }
    unsigned character = 0;
    Check(xmtr_->GetXmtrCharacter(port_, &character), "failed getting transmitter character");
    if ((character & kFlushAfterTrigger) != 0) {
        flush();
    }
    return true;
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
