// A capture channel of the front end: every setting of one channel as a
// named text property, its transmitter (one reference held from the
// transmitter registry), the map of the probe's EMU pins to receiver pins,
// and the per-line sample buffers and calibration records.
//
// The channel's state is kept in protected members under the names the
// channel's operations and properties use; the operations of a channel
// (properties, calibration registers, frequency search, analysis, run,
// calibration) share it across their source files.
//
// setProperty and getProperty take no lock: they are called between runs.
// getProperty's texts are valid until the next call on the channel or on
// the property-file parser. Every failure throws Exception.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cal_records.h"
#include "front_end.h"
#include "rivo_data_client.h"
#include "uMutex.h"
#include "uThread.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

class FrontEnd_1;
class PropertyParser_1;
class Transmitter;

class FrontEndChannel_1 : public FrontEndChannel, public QX_KEL::uRunnable, public DataClient::Callback {
public:
    // The channel takes the transmitter's reference, given back through
    // ReleaseTransmitter when it goes; its number is the front end's number
    // of channels. eALLOC when its lock or thread cannot be made.
    FrontEndChannel_1(FrontEnd_1* frontEnd, Transmitter* transmitter);
    // Closes the channel and, unless QX_TRACE_LOGGING was set at
    // construction, deletes its files.
    ~FrontEndChannel_1() override;
    FrontEndChannel_1(const FrontEndChannel_1&) = delete;
    FrontEndChannel_1& operator=(const FrontEndChannel_1&) = delete;

    // eNULL "property name or value" for null; eNAME with the name for a
    // name the channel does not set (the parser skips those); eVALUE, eCONFIG
    // or the numeric conversion's error for a value it refuses, which then
    // changes nothing.
    void setProperty(const char* name, const char* value) override;
    // The names of setProperty and "rivoBufHasWrapped", "rivoBufSizes",
    // "frequencies"; the file's settings (startPort, the stm settings,
    // frequencyLimit, numPins, propsFile) are read from the channel's own
    // section of the property file.
    void getProperty(const char* name, const char** value) override;
    // Under the channel lock: eSEQUENCE while recording. A failure leaves the
    // channel closed, its buffers freed.
    void applySettings() override;
    void calibrate() override;
    // A recording run (front_end_channel_run.cpp): the probe records, and
    // once it stops the collection thread uploads its capture to
    // <file>.bin. Ignored while recording; eSEQUENCE before a calibration
    // and while the previous run's thread still uploads; failures of the
    // data client and the transmitter pass through.
    void start() override;
    // Asks the run to stop as the user's stop.
    void stop() override;
    // The transmitter's end, under the channel lock.
    void endTransmission(bool flag) override;
    // Takes no channel lock. status.errorText stays valid until a later
    // getStatus sees the text of another run's error.
    void getStatus(CaptureStatus& status) override;
    uint32_t ovs(bool capture, bool clear) override;

    // The collection thread of a run: watches the recording, ends it and
    // uploads the capture into captureFile (<file>.bin unless one is open).
    void Run() override;
    // The data server's reports on the channel's data channel, made while
    // the collection thread is inside a data-client call.
    void onData(const unsigned char* bytes, uint32_t length) override;
    void onMessage(int32_t code, const char* first, const char* second) override;
    void onStatus(int32_t value) override;

protected:
    // Connects the front end (channel 0), loads the transmitter's settings,
    // maps the pins, checks the channel type, allocates the buffers and
    // takes the lists' line settings into cal. Nothing when open.
    void open();
    // Closes the data channel and frees the buffers. Nothing when closed.
    void close();
    // Gives the transmitter the pin map and, for a pin map of one pin per
    // line, fills emuPins (the clock's first, then the data pins from the
    // map's last) and rcvrPins; false when the map has another length.
    bool mapPins();
    // 262144 to 134217728 bytes, doubling.
    void computeRivoBufSizes();
    // Removes the six files of every extra base, then of file, and forgets
    // the extra bases.
    void deleteFiles();
    // The sample buffers and access records of every line; cal and metrics
    // made anew with 8 entries.
    void allocSelf();
    void freeSelf();
    // Copies the receiver pins into cal: lines in use enabled, the others on
    // the clock's pin, disabled and zeroed.
    void setupPins(Cal& cal);
    // The word array of a line; null for a line without one.
    uint16_t* lineSampleBuffer(uint32_t line);
    // The word array of a line in use; eSEQUENCE "channel is not open" when
    // the buffers are not there.
    uint16_t* requireLineSamples(uint32_t line);

    // The run (front_end_channel_run.cpp).
    //
    // The start sequence: with openData, the transmitter shut down and reset
    // (restartTransmitter), the data channel opened anew in the mode
    // ("stop" or "wrap"), the clock and the STM decoder off, the run's state
    // initialised, the probe's capture started and the STM and clock
    // registers programmed; with restartTransmitter, the transmitter
    // programmed with the pattern at the frequency setting in use. testMode:
    // a capture of the probe's own test data.
    void beginTransmission(uint32_t bufferSize, const std::string& bufferMode, const std::string& pattern,
                           bool openData, bool restartTransmitter, bool testMode);
    // A stop request: 4 an error (text, "channel error" when null; the
    // run's first error is kept and ends the thread's collection), 5 the
    // probe's buffer full, 6 the user's stop. Only a recording changes state.
    // Under the channel lock; nothing it meets leaves it.
    void signalStop(int32_t request, const char* text = nullptr);
    // An error that ends the run also after the stop (state 4 in any case):
    // a data server that delivers nothing, a capture file that cannot be
    // written.
    void endRunWithError(const std::string& text);
    // The end of the recording: the transmitter ended, flushed and shut down
    // (stopTransmitter; a failure is logged and ignored), then the clock and
    // the STM decoder off and the probe's capture stopped (stopDataServer),
    // its bytes ready read and its wrap seen.
    void endCapture(bool stopDataServer, bool stopTransmitter);
    // Ends the collection thread and waits for it; at once when none was
    // started. Without the channel lock, which the thread takes every pass.
    void terminateThread();
    // State 3 and a run's fields as new; <file>.trg.txt removed.
    void initializeThreadState();
    // <file>.trg.txt asks for the user's stop.
    void checkTriggerFile();

    // The calibration and oversampling registers (calibration_registers.cpp).
    // Data-client failures pass through unchanged.
    //
    // The 3-bit code register B holds for a plateau: below 4 0, 4 2, 5 and 6
    // 1, 7 and above 2.
    static uint32_t plateauCode(int32_t plateau);
    // assertCal, then registers A and B of all eight slots in one write of
    // 16 records (line 0 first, A before B), then logRegs.
    void writeCal(const Cal& cal);
    // Registers A and B of the lines in use in one read, decoded into cal.
    void readCal(Cal& cal);
    // eCALIBRATE at the first line setting out of range, line by line:
    // "invalid filter" (above 7), "invalid plateau" (not 3, 5 or 7),
    // "invalid debounce" (above 8), "invalid delay" (above 31), "invalid
    // stretch" (outside -5..5); filter, debounce and delay compared unsigned.
    void assertCal(const Cal& cal);
    // Unset settings of cal take the manual defaults; then writeCal.
    void manualCal(Cal& cal);
    // The oversampling control's sync sequence.
    void sync();
    // The oversampling control's trigger sequence: every FIFO fills anew.
    void triggerOvs();
    // Drains every line's FIFO; eFAIL "failed to clear ovs fifo" when a word
    // still waits afterwards.
    void clearOvs();
    // The FIFO status of the lines in use, in one read.
    void readOvsStats(OvsStats& stats);
    // Waits for every FIFO to fill (100 rounds 1 ms apart; eFAIL "ovs fifo
    // failed to fill") and reads each line's words into its sample buffer.
    void readOvs();
    // clearOvs, triggerOvs, readOvs.
    void captureOvs();
    // Bit 31 the channel's error flag, bits 0-15 the line errors of the
    // lines in use.
    uint32_t readOvsError();
    void clearOvsError();
    // Switches the clock line off; the clock's register A as it was.
    uint32_t disableClock();
    // Switches the STM decoder off, waits for the link to go idle and sends
    // the second block's reset pulse when it asks for one.
    void disableStm();
    void resetIfFlagged();
    // Reads the link status up to tries times, 1 ms apart, until it is idle;
    // eFAIL "timeout waiting for rivo comms to go idle" when it never is.
    void waitIdle(uint32_t tries);
    // The register dump <file>.reg.txt: an empty line, then a line
    // "0x%08x=0x%04x" for each of 51 registers.
    void logRegs();
    // The sample dump <file><suffix>: the frequency block, the line settings
    // of cal, a header and a row for each sample of the capture.
    void logOvs(const Cal& cal, const char* suffix = ".cap.txt");

    // The export clock (frequency.cpp).
    //
    // One measurement of the frequency counter over cpi periods, kept as
    // exportFrequency. eCONFIG when cpi does not fit the counter's 24 bits or
    // is 0, or when the receiver's clock, multiplier or divider is 0.
    double measureFreq();
    // Measures with debounce 4 to 8 until two measurements agree within
    // 0.5 % (10 tries each): no clock is eCALIBRATE after the sample and
    // register dumps, an unstable or out-of-range one eXMTR with both last
    // frequencies; then applyFrequencyChange.
    void measureAndVerifyFreq();
    // exportFrequency and the rates derived from it; without a frequency
    // (0 or below) the oversampling is 0. eCONFIG as measureFreq for the
    // receiver's clock.
    void applyFrequencyChange(double frequency);
    // frequencies: the measured frequency of each transmitter setting from
    // the first, up to the first one the probe cannot follow (above 120 MHz
    // or 960 Mbit/s) or the first that fails; eCALIBRATE, after the dumps,
    // when there is none.
    void findAllFrequencySettings(Metrics& metrics, Cal& cal);
    // The setting below the first at or above frequencyLimit (the first when
    // that is the first), or the last without a limit.
    void findStartFrequencySetting(int32_t& index);
    // Data words as timer ticks: max(n, minimum) words, at most maximum.
    uint32_t toTimerTicks(uint32_t n, uint32_t minimum, uint32_t maximum) const;
    // The four lines of the rates, for the calibration files.
    void formatFrequencies(std::string& text) const;
    // trunc(oversampling / divisor + 0.5): 0 without oversampling, at most
    // the largest u32.
    uint32_t roundedOvs(double divisor) const;

    // The analysis of an oversampled capture (signal_analysis.cpp). Metrics
    // are left as far as they were computed when one fails.
    //
    // samplingPos "center" or "edge" from where the data transitions lie
    // between the clock's; eCALIBRATE "unable to detect sampling position"
    // when neither clearly wins.
    void detectSamplingPosition();
    // Each data line's smallest distances from its transitions to the clock
    // transitions before and after them.
    void findMargin(Metrics& metrics);
    // Each line's high-level stretch from its share of ones against the
    // programmed pattern's.
    void stretch(Metrics& metrics);
    // Deskew by strategy (0 clock, 1 data; eFAIL "invalid software state"
    // otherwise), half a bit more clock delay when sampling at the edge, and
    // the delays made register values.
    void align(Metrics& metrics, int32_t strategy);
    void alignDataWithClock(Metrics& metrics);
    void alignDataWithData(Metrics& metrics);
    // Each data line's correlation with the reference line, unshifted.
    void computeOvsDataCorrelation(Metrics& metrics);
    // Centres the clock between the data's margins; eCALIBRATE "clock margin
    // too low" when the margins together are below a third of a bit.
    void adjustClockDelay(Metrics& metrics);
    // Delays made 0 or more (the smallest taken off), at most 31.
    void formatDelaysForFpga(Metrics& metrics);
    void getCalFromMetrics(const Metrics& metrics, Cal& cal);
    // Filter, plateau and debounce for the oversampling.
    void computeFreqBasedCal(Cal& cal);
    // The margin check of a recording's capture: eOVS, after the sample
    // dump <file>.err.cap.txt, when a clock transition follows a data change
    // by fewer than minimumClockTransitions, or two data changes come
    // without a clock transition between.
    void checkOvsMargins(const Cal& cal, uint32_t minimumClockTransitions);

    // The calibration (calibration.cpp). Failures of the calibration
    // registers, the frequency search and the analysis pass through.
    //
    // From the start setting down: each setting calibrated anew under
    // <savedFile>.freq<n>, its files written, verified when verifyCal is set;
    // an eCALIBRATE failure tries the next lower setting, down to 0, any
    // other ends the search. cal takes the setting's calibration.
    void autoCal(Metrics& metrics, Cal& cal, int32_t start);
    // A capture of the transmitter's verification pattern into <file>.ver on
    // the calling thread, checked against the programmed pattern (a "tpiu"
    // channel only records) and, on a "pti" channel, its side-band counts:
    // eCALIBRATE with the run's error or "failed calibration pattern test",
    // eFAIL "failed side-band verification", eFILE when the file cannot be
    // made. verifyPollLimit is 0 and the file closed afterwards.
    void verifyCal();
    // The calibration log <file>.cal.txt: the frequency block, each line's
    // counts and margins, the properties. eFILE with the path when it cannot
    // be made, eFAIL "logging metrics" when it cannot be written.
    void logCal(const Metrics& metrics, const Cal& cal);

    // The property table and its rows.
    struct PropertyRow;
    static const PropertyRow* findProperty(const char* name);
    // Points value at the property file's value of the name in the
    // channel's own section.
    void lookUpInFile(const char* name, const char** value);
    // The first lines entries present, joined with ",".
    const char* joinLines(const std::vector<std::string>& list);

    std::string file;
    std::string savedFile;
    std::vector<std::string> delays;
    std::vector<std::string> stretches;
    std::vector<std::string> plateaus;
    std::vector<std::string> debounces;
    std::vector<std::string> filters;
    std::vector<uint32_t> rcvrPins;
    std::vector<int32_t> emuPins;
    std::vector<uint32_t> rivoBufSizes;
    std::vector<double> frequencies;
    int32_t freqIndex = 0;
    uint32_t ovsMargin = 0;
    double frequencyLimit = 0.0;
    std::string scratch;
    std::string testPattern = "none";
    std::string verifyPattern = "verification";
    std::string samplingPos = "detect";
    std::string calMode = "automatic";
    std::string drmXmtr;
    std::string targetSync = "true";
    std::string rivoBufMode = "stop";
    std::string rivoBufHasWrapped = "false";
    uint32_t lines = 0;  // line 0 the clock, the others data
    uint32_t startPort = 0;
    uint32_t rivoBufSize = 4194304;
    uint32_t rivoBufSizeMin = 262144;
    uint32_t rivoBufSizeMax = 134217728;
    int32_t refLine = 1;
    int32_t archive = 0;
    FrontEnd_1* const frontEnd;
    Transmitter* const transmitter;
    DataClient::Channel* dataChannel = nullptr;
    int32_t deskewStrategy = 1;  // 0 clock, 1 data
    Cal cal;
    Metrics metrics;
    // The property verifyCal: an automatic calibration verifies each setting.
    bool verifyCalibration = true;
    std::atomic<bool> calibrating{false};  // read by status polling
    bool keepFiles = false;
    uint32_t verifyPollLimit = 0;
    uint32_t cpi = 1000000;
    double exportFrequency = 0.0;
    double oversampling = 0.0;
    double dataFrequency = 0.0;
    double dataRate = 0.0;
    double timerClock = 0.0;
    bool doubleDataRate = true;
    uint32_t halfOvs = 0;
    uint32_t guardSamples = 16;
    uint32_t wordsPerLine = 0;
    uint32_t bitsPerWord = 16;
    std::unique_ptr<uint16_t[]> lineSamples[kMaxLines];
    std::unique_ptr<RegisterAccess[]> lineAccess[kMaxLines];
    // The run: the file the upload goes to, and its words, which status
    // polling reads without the channel lock. The error text has a lock of
    // its own, held only to copy it: the collection thread holds the channel
    // lock across data-client calls, and polling must not wait for them.
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> captureFile;
    std::atomic<bool> hasError{false};
    std::string errorText;  // under errorTextLock
    std::mutex errorTextLock;
    std::atomic<bool> exitRequested{false};
    std::atomic<bool> collectionDone{false};
    std::atomic<uint32_t> bytesReady{0};
    std::atomic<uint32_t> bytesPending{0};  // requested and not yet delivered
    std::atomic<uint32_t> bytesWritten{0};
    // getStatus's copy of the error text, under errorTextLock.
    std::string statusErrorText;
    // The pause between two passes of the collection thread, and the passes
    // a pending request may see no byte arrive before the run ends ("no data
    // received from rivo").
    std::chrono::milliseconds passPause{5};
    uint32_t silentPassLimit = 2000;
    bool isOpen = false;
    // Read without the lock by status polling.
    std::atomic<int32_t> channelState{0};
    std::unique_ptr<QX_KEL::uMutex> mutex;
    // The collection thread of the last run started: a new one each run.
    std::unique_ptr<QX_KEL::uThread> thread;
    // From the start of a run's thread to the end of its Run.
    std::atomic<bool> collecting{false};
    const uint32_t channelIndex;
    PropertyParser_1* parser = nullptr;
    uint32_t stmTimeoutPeriod = 2147483647;  // that value: no period given
    uint32_t stmSyncPeriod = 2147483647;
    bool stmClockTimeoutEnable = true;
    bool stmZeroTimeoutEnable = true;
    bool stmPeriodicSyncEnable = false;
    bool stmDiagnosticTimingEnable = false;
    bool stm32BitDataLimit = false;
    std::string pinMap;
    // Read without the lock by status polling, as calibrating is.
    std::atomic<double> calProgress{0.0};
    std::vector<std::string> extraFileBases;
};

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
