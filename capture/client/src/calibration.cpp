// A capture channel's calibration: the input stage set to the export clock,
// manually (the properties' line settings measured and logged) or
// automatically (the transmitter's clock settings tried from fast to slow
// until one calibrates and, when asked, verifies with a test pattern); the
// oversampling capture on demand; and the calibration log.
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

#include "capture_exception.h"
#include "dump_file.h"
#include "front_end_1.h"
#include "front_end_channel.h"
#include "front_end_log.h"
#include "patterns.h"
#include "transmitters.h"
#include "uLogger.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

// These two values of channelState decide what may run: a successful calibrate() leaves 2, while 3
// makes calibrate() refuse to start and makes ovs() capture without touching the setup.
constexpr int32_t kReadyToRecord = 2;
constexpr int32_t kRecording = 3;
// Below this export clock the line settings are the manual defaults.
constexpr double kLowestCalibratedFrequency = 10100000.0;
// setManualDefaults gives every line delay 0, so the clock's delay has to be set to this after
// that call. 31 is also the largest delay assertCal accepts.
constexpr int32_t kDefaultClockDelay = 31;
// The verification capture: 512 packets of 512 bytes, in stop mode.
constexpr uint32_t kVerificationBytes = 0x40000;
// Must stay in step with kVerificationBytes: 512 packets of 512 bytes are 262144 bytes, which is
// 0x40000.
constexpr uint32_t kVerificationPackets = 512;
constexpr uint32_t kVerificationPolls = 100;
// What a "pti" verification's side-band counts must show.
constexpr uint64_t kLeastCheckedWords = 1000;
// Each data packet must account for this many words: 500 data packets need checked, sync and idle
// words adding up to 127500.
constexpr uint64_t kPayloadWords = 255;

// "\n<name>=" and each line's setting, joined with ",".
void AppendSettings(std::string& text, const char* name, const Cal& cal, uint32_t lines, int32_t ProcCal::*setting)
{
    AppendFormatted(text, "\n%s=", name);
    for (uint32_t line = 0; line < lines; ++line) {
        // The first line goes without a comma, so three lines with the delays 31, 0 and 2 give
        // "delays=31,0,2".
        AppendFormatted(text, line == 0 ? "%d" : ",%d", static_cast<int>(cal.procs[line].*setting));
    }
}

}  // namespace

// Writes a complete set of line settings first, then measures them (manual) or searches for better
// ones through autoCal. The mutex is held throughout. On failure the file name and channelState go
// back to what they were and the exception is passed on; cal and calMode may already have changed
// by then.
void FrontEndChannel_1::calibrate()
{
    LogEntry("FrontEndChannel_1::calibrate");
    QX_KEL::uMutexLock hold(*mutex);
    // A nested call comes from a callback of this thread's calibration,
    // which holds the lock: its file must stay the saved one.
    if (calibrating) {
        QX_FRONT_END_LOG(uLogger::kMessage, "already in progress, call ignored");
        return;
    }
    // autoCal builds the name of each attempt from savedFile and changes file on the way, so both
    // exits below put file back.
    savedFile = file;
    const int32_t stateBefore = channelState;
    // Set just before the try block, so both exits have to clear it; left set, it would make every
    // later call return as "already in progress".
    calibrating = true;
    calProgress = 0.0;
    try {
        if (channelState == kRecording) {
            Raise(__LINE__, Exception::eSEQUENCE, "cannot calibrate while recording, stop recording first");
        }
        // The verification would take the data channel and the capture file
        // of the upload.
        if (collecting) {
            Raise(__LINE__, Exception::eSEQUENCE,
                  "cannot calibrate while the previous capture is still uploading");
        }
        deleteFiles();
        sync();
        extraFileBases.push_back(file);
        mapPins();
        setupPins(cal);
        // For this transmitter the mode and the line settings given in the properties are
        // overridden: manual mode, default settings, and a clock delay of 31.
        if (drmXmtr == "tpiulite") {
            calMode = "manual";
            cal.setManualDefaults();
            cal.procs[0].delay = kDefaultClockDelay;
        }
        // Runs in both modes: it replaces the settings still unset and writes the result to the
        // registers, so the captures that follow work with defined values.
        manualCal(cal);
        if (calMode == "manual") {
            captureOvs();
            samplingPos = "center";
            findMargin(metrics);
            computeOvsDataCorrelation(metrics);
            logCal(metrics, cal);
            logOvs(cal, ".cap.txt");
        } else {
            findAllFrequencySettings(metrics, cal);
            int32_t start = 0;
            // The search in autoCal counts down from this index to 0, so entries above it are not
            // tried.
            findStartFrequencySetting(start);
            autoCal(metrics, cal, start);
        }
        channelState = kReadyToRecord;
        // ovs() reports this same status, so clearing it keeps errors raised during calibration
        // out of its next result.
        clearOvsError();
        calProgress = 1.0;
        // Named after savedFile because autoCal leaves file at the attempt that succeeded: the
        // base "x" gives "x.cache", not "x.freq3.cache".
        DumpFile cache(savedFile + ".cache");
        cache.write(pinMap + "\n");
        cache.close();
        file = savedFile;
        // A failure here, or in writing the cache, still fails the whole calibration: the catch
        // block takes channelState back from ready to its earlier value.
        transmitter->shutdown();
        calibrating = false;
    } catch (...) {
        file = savedFile;
        try {
            transmitter->shutdown();
        } catch (...) {
            // The calibration's own failure is the one to report.
        }
        channelState = stateBefore;
        calibrating = false;
        throw;
    }
}

// Tries one frequency index after another, downwards from start, until an attempt runs through
// without an exception. The settings are worked out in the copy p and reach cal only at the end,
// so a failed search leaves the caller's settings as they were.
void FrontEndChannel_1::autoCal(Metrics& metrics, Cal& cal, int32_t start)
{
    LogEntry("FrontEndChannel_1::autoCal");
    freqIndex = start;
    // Declared outside the loop because the catch block logs it and the last line stores it.
    Cal p = cal;
    while (freqIndex >= 0) {
        // Also catches an empty frequency table, where even index 0 is out of range. It is raised
        // outside the inner try, so it ends the search without writing logs.
        if (static_cast<std::size_t>(freqIndex) >= frequencies.size()) {
            Raise(__LINE__, Exception::eFAIL, "invalid software state");
        }
        const double frequency = frequencies[static_cast<std::size_t>(freqIndex)];
        QX_FRONT_END_LOG(uLogger::kMessage, "trying freq%d (%6.5e)", static_cast<int>(freqIndex), frequency);
        // Each attempt logs under its own name, such as "x.freq3" and then "x.freq2", so a later
        // attempt does not replace the logs of a failed one.
        file = savedFile + ".freq" + std::to_string(freqIndex);
        extraFileBases.push_back(file);
        try {
            transmitter->shutdown();
            transmitter->program("calibration", freqIndex);
            applyFrequencyChange(frequency);
            // Every attempt starts again from the caller's settings, not from those derived at the
            // previous frequency.
            p = cal;
            captureOvs();
            if (exportFrequency < kLowestCalibratedFrequency) {
                p.setManualDefaults();
                p.procs[0].delay = kDefaultClockDelay;
                // The probe is to hold what the log shows.
                writeCal(p);
            } else {
                // From here on each step works on samples taken with the settings written just
                // before it, so a writeCal must be followed by captureOvs before the next
                // measurement. The order is frequency-based settings, sampling position and
                // stretch, alignment, then margins and clock delay.
                computeFreqBasedCal(p);
                writeCal(p);
                captureOvs();
                detectSamplingPosition();
                stretch(metrics);
                getCalFromMetrics(metrics, p);
                // writeCal checks the settings first and throws eCALIBRATE when a measured value
                // is out of range, which sends the search to the next index.
                writeCal(p);
                captureOvs();
                align(metrics, deskewStrategy);
                getCalFromMetrics(metrics, p);
                writeCal(p);
                captureOvs();
                computeOvsDataCorrelation(metrics);
                findMargin(metrics);
                adjustClockDelay(metrics);
                getCalFromMetrics(metrics, p);
                writeCal(p);
                captureOvs();
                // Measured again on the last capture, so that the logged margins belong to the
                // adjusted clock delay.
                findMargin(metrics);
            }
            logCal(metrics, p);
            logOvs(p, ".cap.txt");
            if (verifyCalibration) {
                // Called inside the try, so a pattern that fails with eCALIBRATE moves on to the
                // next index, while a side-band failure (eFAIL) ends the search.
                verifyCal();
            }
            break;
        } catch (const Exception& error) {
            QX_FRONT_END_LOG(uLogger::kMessage, "failed freq%d (%6.5e) : %s", static_cast<int>(freqIndex), frequency,
                             error.what());
            logCal(metrics, p);
            logOvs(p, ".cap.txt");
            logRegs();
            // Only eCALIBRATE counts against the frequency itself; other errors would not be cured
            // by another index. Starting at 2, such failures at 2 and 1 lead to index 0, whose
            // failure is passed on because nothing is left to try.
            if (error.status() != Exception::eCALIBRATE || freqIndex == 0) {
                throw;
            }
            --freqIndex;
        }
    }
    cal = p;
}

void FrontEndChannel_1::verifyCal()
{
    LogEntry("FrontEndChannel_1::verifyCal");
    if (drmXmtr == "tpiu") {
        verifyPattern = "f0";
        // The transmitter sends first; the capture then starts on its data.
        beginTransmission(kVerificationBytes, "stop", "f0", false, true, true);
        beginTransmission(kVerificationBytes, "stop", verifyPattern, true, false, true);
    } else {
        // The two flags that the tpiu branch sets in separate calls are both set in this one.
        beginTransmission(kVerificationBytes, "stop", verifyPattern, true, true, false);
    }
    const std::string path = file + ".ver";
    captureFile.reset(std::fopen(path.c_str(), "wb"));
    if (captureFile == nullptr) {
        Raise(__LINE__, Exception::eFILE, path);
    }
    QX_FRONT_END_LOG(uLogger::kMessage, "opened data file %s", path.c_str());
    try {
        verifyPollLimit = kVerificationPolls;
        Run();
        // Errors met during Run() arrive through hasError and errorText rather than as an
        // exception. The text is copied under its lock, which is released before raising.
        if (hasError) {
            std::string text;
            {
                std::lock_guard<std::mutex> textHold(errorTextLock);
                text = errorText;
            }
            Raise(__LINE__, Exception::eCALIBRATE, text);
        }
        Pattern* pattern = transmitter->getPattern();
        if (drmXmtr == "tpiu") {
            QX_FRONT_END_LOG(uLogger::kWarning, "skipping pattern verification for TPIU");
        } else {
            if (pattern == nullptr) {
                Raise(__LINE__, Exception::eSEQUENCE, "no pattern programmed");
            }
            uint32_t dataPackets = 0;
            uint32_t otherPackets = 0;
            uint64_t checked = 0;
            uint64_t syncWords = 0;
            uint64_t idleWords = 0;
            try {
                // Fills the five counts by reference; the pti check below relies on them.
                pattern->verifyFile(path.c_str(), 0, kVerificationPackets, dataPackets, otherPackets, checked,
                                    syncWords, idleWords);
            } catch (const Exception& error) {
                // A mismatch reported as eVALUE becomes eCALIBRATE so that autoCal retries; other
                // codes pass unchanged.
                if (error.status() == Exception::eVALUE) {
                    Raise(__LINE__, Exception::eCALIBRATE, "failed calibration pattern test");
                }
                throw;
            }
            // Both conditions must hold: with 4 data packets the three counts must total 1020, and
            // at least 1000 of those words must have been checked.
            if (drmXmtr == "pti" &&
                !(checked >= kLeastCheckedWords && kPayloadWords * dataPackets == checked + syncWords + idleWords)) {
                Raise(__LINE__, Exception::eFAIL, "failed side-band verification");
            }
        }
        verifyPollLimit = 0;
    } catch (...) {
        // Reset on both exits, so that the limit of 100 applies to the verification's Run() only.
        verifyPollLimit = 0;
        if (captureFile != nullptr) {
            captureFile.reset();
            QX_FRONT_END_LOG(uLogger::kMessage, "closed data file");
        }
        throw;
    }
}

// Returns the error word of readOvsError, after a fresh capture if asked for. A closed channel is
// opened for the call and closed again; one that was already open stays open.
uint32_t FrontEndChannel_1::ovs(bool capture, bool clear)
{
    LogEntry("FrontEndChannel_1::ovs");
    QX_KEL::uMutexLock hold(*mutex);
    const bool opened = !isOpen;
    if (opened) {
        open();
    }
    if (capture) {
        // During a recording the pins, the transmitter and its clock are in use, so the capture is
        // taken with the setup as it stands.
        if (channelState != kRecording) {
            sync();
            setupPins(cal);
            // Replaces the settings in cal by what the registers hold, so that logOvs prints the
            // values in force.
            readCal(cal);
            transmitter->shutdown();
            transmitter->program(testPattern.c_str(), freqIndex);
            applyFrequencyChange(measureFreq());
        }
        captureOvs();
        logOvs(cal, ".cap.txt");
    }
    // Read before the clearing below, which would otherwise wipe the result.
    const uint32_t result = readOvsError();
    if (clear) {
        clearOvsError();
    }
    if (opened) {
        close();
    }
    return result;
}

// Builds the whole text in memory and writes it once. An Exception while doing so is reported as
// eFAIL, which autoCal does not retry.
void FrontEndChannel_1::logCal(const Metrics& metrics, const Cal& cal)
{
    LogEntry("FrontEndChannel_1::logCal");
    const char* type = nullptr;
    transmitter->getProperty("xmtrType", &type);
    DumpFile log(file + ".cal.txt");
    try {
        std::string text;
        formatFrequencies(text);
        text += "\n";
        for (uint32_t line = 0; line < lines; ++line) {
            const ProcMetrics& proc = metrics.procs[line];
            if (line == 0) {
                text += "[Clock]\n";
            } else {
                AppendFormatted(text, "[Data %d]\n", static_cast<int>(line));
            }
            if (line != 0 && deskewStrategy == 1) {
                text += "correlation=" + proc.formatCorrelation() + "\n";
            }
            // Glitches and ringing appear only when they are not zero, so a missing entry means
            // none were counted; edges are always written.
            if (proc.glitches != 0) {
                AppendFormatted(text, "glitches=%u\n", proc.glitches);
            }
            if (proc.ringing != 0) {
                AppendFormatted(text, "ringing=%u\n", proc.ringing);
            }
            AppendFormatted(text, "edges=%u\n", proc.edges);
            if (line != 0) {
                // Distances of 5 and 7 print as "margin=-5,+7". A margin that no measurement has
                // set keeps its start value and prints as 2147483647.
                AppendFormatted(text, "margin=-%u,+%u\n", proc.marginBefore, proc.marginAfter);
            }
            text += "\n";
        }
        text += "[Properties]";
        text += "\ndrmXmtr=" + drmXmtr;
        text += std::string("\nxmtrType=") + (type != nullptr ? type : "");
        AppendFormatted(text, "\n%s=%d", "numPins", static_cast<int>(lines) - 1);
        AppendSettings(text, "delays", cal, lines, &ProcCal::delay);
        AppendSettings(text, "stretches", cal, lines, &ProcCal::stretch);
        AppendSettings(text, "filters", cal, lines, &ProcCal::filter);
        AppendSettings(text, "debounces", cal, lines, &ProcCal::debounce);
        AppendSettings(text, "plateaus", cal, lines, &ProcCal::plateau);
        text += "\n\n";
        log.write(text);
        log.close();
    } catch (const Exception&) {
        Raise(__LINE__, Exception::eFAIL, "logging metrics");
    }
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
