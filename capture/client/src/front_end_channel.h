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
#include <cstdint>
#include <memory>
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
    void start() override;
    void stop() override;
    void endTransmission(bool flag) override;
    void getStatus(CaptureStatus& status) override;
    uint32_t ovs(bool capture, bool clear) override;

    // The collection thread.
    void Run() override;
    // The data server's reports on the channel's data channel.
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
    // Ends the collection thread; it runs without the channel lock.
    void terminateThread();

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
    bool verifyCal = true;
    bool calibrating = false;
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
    bool isOpen = false;
    // Read without the lock by status polling.
    std::atomic<int32_t> channelState{0};
    std::unique_ptr<QX_KEL::uMutex> mutex;
    std::unique_ptr<QX_KEL::uThread> thread;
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
    double calProgress = 0.0;
    std::vector<std::string> extraFileBases;
};

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
