// A capture channel's recording run: the start sequence that opens the
// probe's data channel and programs its STM decoder, the collection thread
// that watches the recording and, once it stops, ends it and uploads the
// probe's capture into <file>.bin, the data server's reports, the stop
// requests with the channel's states, and the status the receiver polls.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <thread>

#include "capture_exception.h"
#include "front_end_1.h"
#include "front_end_channel.h"
#include "front_end_log.h"
#include "probe_registers.h"
#include "transmitters.h"
#include "uLogger.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

using namespace ProbeRegisters;

constexpr int32_t kReadyToRecord = 2;
constexpr int32_t kRecording = 3;
constexpr int32_t kStoppedByError = 4;
constexpr int32_t kStoppedByBufferFull = 5;
constexpr int32_t kStoppedByUser = 6;
// A transmitter's trigger is passed on as this request, which no state
// takes.
constexpr int32_t kTriggered = 7;

// Uploads go in whole multiples of this.
constexpr uint32_t kRequestGrain = 16384;
// The STM timeout of a wrapping buffer when none is given, in data words.
constexpr uint32_t kWrapTimeoutWords = 2000;
constexpr uint32_t kNoPeriodGiven = 2147483647;
constexpr uint32_t kMaxTimeoutTicks = 0x3FE0;
constexpr uint32_t kMaxSyncTicks = 0x3800;
constexpr uint32_t kClockLineOn = 0x8000;
constexpr uint32_t kWrapped = 0x1000;

void WriteRegister(DataClient& client, uint32_t address, uint32_t value)
{
    RegisterAccess record = {kCaptureAccess, address, value};
    client.write(&record, 1);
}

}  // namespace

void FrontEndChannel_1::start()
{
    LogEntry("FrontEndChannel_1::start");
    QX_KEL::uMutexLock hold(*mutex);
    if (channelState == kRecording) {
        QX_FRONT_END_LOG(uLogger::kMessage, "already recording, call ignored");
        return;
    }
    if (channelState < kReadyToRecord) {
        Raise(__LINE__, Exception::eSEQUENCE, "cannot start recording until calibration completed");
    }
    // The previous run's thread would be started a second time.
    if (collecting) {
        Raise(__LINE__, Exception::eSEQUENCE, "cannot start recording while the previous capture is still uploading");
    }
    // The first run after a calibration has nothing to keep.
    if (archive != 0 && channelState != kReadyToRecord) {
        std::rename((file + ".bin").c_str(), (file + "." + std::to_string(archive) + ".bin").c_str());
        --archive;
    }
    beginTransmission(rivoBufSize, rivoBufMode, testPattern, true, true, false);
    QX_FRONT_END_LOG(uLogger::kMessage, "starting collection thread");
    // A thread runs once: each run has its own, the previous one having
    // ended.
    std::unique_ptr<QX_KEL::uThread> next(new (std::nothrow) QX_KEL::uThread(this));
    bool started = false;
    if (next != nullptr) {
        thread = std::move(next);
        // Before the thread, whose end clears it.
        collecting = true;
        started = thread->Start();
    }
    if (!started) {
        collecting = false;
        signalStop(kStoppedByError, "failed to start the collection thread");
        Raise(__LINE__, Exception::eALLOC, "failed to start the collection thread");
    }
}

void FrontEndChannel_1::stop()
{
    LogEntry("FrontEndChannel_1::stop");
    signalStop(kStoppedByUser);
}

void FrontEndChannel_1::endTransmission(bool flag)
{
    LogEntry("FrontEndChannel_1::endTransmission");
    QX_KEL::uMutexLock hold(*mutex);
    transmitter->end(flag);
}

void FrontEndChannel_1::getStatus(CaptureStatus& status)
{
    status = CaptureStatus{};
    status.errorText = "";
    if (calibrating) {
        status.state = 1;
        status.progress = calProgress;
        return;
    }
    if (channelState == kRecording) {
        status.progress = 1.0;
        if (transmitter->hasTriggered()) {
            signalStop(kTriggered);
        }
    }
    status.bytesReady = bytesReady;
    status.bytesWritten = bytesWritten;
    status.state = channelState;
    status.collectionDone = collectionDone;
    status.hasError = hasError;
    if (status.hasError) {
        // Pollers on other threads may hold the text of an earlier call: it
        // is replaced only when the run's text has changed, once a run.
        std::lock_guard<std::mutex> hold(errorTextLock);
        if (statusErrorText != errorText) {
            statusErrorText = errorText;
        }
        status.errorText = statusErrorText.c_str();
    }
    status.timerClock = timerClock;
    status.exportFrequency = exportFrequency;
    status.dataFrequency = dataFrequency;
    status.dataRate = dataRate;
}

void FrontEndChannel_1::beginTransmission(uint32_t bufferSize, const std::string& bufferMode,
                                          const std::string& pattern, bool openData, bool restartTransmitter,
                                          bool testMode)
{
    LogEntry("FrontEndChannel_1::beginTransmission");
    DataClient& client = *frontEnd->dataClient();
    if (openData) {
        if (restartTransmitter) {
            transmitter->shutdown();
            transmitter->reset();
            QX_FRONT_END_LOG(uLogger::kMessage, "shutdown transmitter");
        }
        const bool wrap = bufferMode != "stop";
        rivoBufHasWrapped = "false";
        client.closeChannel(dataChannel);
        QX_FRONT_END_LOG(uLogger::kMessage, "callsed ds_close");
        dataChannel = client.openChannel(bufferSize, wrap ? 1 : 0, this);
        dataChannel->cancel();
        dataChannel->flush();
        const uint32_t oldClock = disableClock();
        disableStm();
        clearOvsError();
        initializeThreadState();
        dataChannel->start();
        QX_FRONT_END_LOG(uLogger::kMessage, "called ds_start");

        uint32_t timeout = stmTimeoutPeriod;
        if (timeout == kNoPeriodGiven && bufferMode == "wrap") {
            timeout = kWrapTimeoutWords;
        }
        const uint32_t timeoutValue = (toTimerTicks(timeout, 2, kMaxTimeoutTicks) & 0x3FF0) |
                                      (stmZeroTimeoutEnable ? 2u : 0u) | (stmClockTimeoutEnable ? 1u : 0u);
        WriteRegister(client, StmTimeout(channelIndex), timeoutValue);
        QX_FRONT_END_LOG(uLogger::kMessage, "programmed stm timeout register [0x%08x]=0x%04x",
                         StmTimeout(channelIndex), timeoutValue);

        const uint32_t syncTicks = toTimerTicks(stmSyncPeriod, 2, kMaxSyncTicks);
        const uint32_t controlValue = ((syncTicks & 0x3C00) >> 6) | (stmPeriodicSyncEnable ? 8u : 0u) |
                                      (stmDiagnosticTimingEnable ? 4u : 0u) | (stm32BitDataLimit ? 2u : 0u) |
                                      1u | (testMode ? 0x100u : 0u);
        WriteRegister(client, StmControl(channelIndex), controlValue);
        QX_FRONT_END_LOG(uLogger::kMessage, "programmed stm control register [0x%08x]=0x%04x",
                         StmControl(channelIndex), controlValue);

        const uint32_t protocolValue = drmXmtr == "pti" || testMode ? 0 : 2;
        WriteRegister(client, StmProtocol(channelIndex), protocolValue);
        QX_FRONT_END_LOG(uLogger::kMessage, "programmed stm protocol register [0x%08x]=0x%04x",
                         StmProtocol(channelIndex), protocolValue);

        const uint32_t clockValue = oldClock | kClockLineOn;
        WriteRegister(client, CalA(channelIndex, 0), clockValue);
        QX_FRONT_END_LOG(uLogger::kMessage, "enabled clock [0x%08x]=0x%04x", CalA(channelIndex, 0), clockValue);
        logRegs();
    }
    if (restartTransmitter) {
        QX_FRONT_END_LOG(uLogger::kMessage, "enabling transmitter");
        transmitter->program(pattern.c_str(), freqIndex);
        if (!frequencies.empty()) {
            if (freqIndex < 0 || static_cast<std::size_t>(freqIndex) >= frequencies.size()) {
                Raise(__LINE__, Exception::eFAIL, "invalid software state");
            }
            exportFrequency = frequencies[static_cast<std::size_t>(freqIndex)];
            applyFrequencyChange(exportFrequency);
        }
    }
}

void FrontEndChannel_1::initializeThreadState()
{
    channelState = kRecording;
    bytesReady = 0;
    bytesPending = 0;
    bytesWritten = 0;
    hasError = false;
    exitRequested = false;
    collectionDone = false;
    verifyPollLimit = 0;
    {
        std::lock_guard<std::mutex> hold(errorTextLock);
        errorText.clear();
    }
    std::remove((file + ".trg.txt").c_str());
}

void FrontEndChannel_1::signalStop(int32_t request, const char* text)
{
    try {
        QX_KEL::uMutexLock hold(*mutex);
        QX_FRONT_END_LOG(uLogger::kMessage, "current state=%d, requested state=%d", channelState.load(), request);
        if (request == kStoppedByError) {
            const char* reason = text != nullptr ? text : "channel error";
            if (text != nullptr) {
                QX_FRONT_END_LOG(uLogger::kError, "channel error : %s", reason);
            } else {
                QX_FRONT_END_LOG(uLogger::kError, "channel error");
            }
            // A later error of the run keeps the first one's text.
            if (!hasError) {
                {
                    std::lock_guard<std::mutex> textHold(errorTextLock);
                    errorText = reason;
                }
                hasError = true;
                exitRequested = true;
            }
        }
        if (channelState == kRecording &&
            (request == kStoppedByError || request == kStoppedByBufferFull || request == kStoppedByUser)) {
            channelState = request;
        }
    } catch (...) {
        // A stop request comes from callbacks and the thread's own handlers:
        // nothing may leave it.
    }
}

void FrontEndChannel_1::endRunWithError(const std::string& text)
{
    signalStop(kStoppedByError, text.c_str());
    QX_KEL::uMutexLock hold(*mutex);
    channelState = kStoppedByError;
}

void FrontEndChannel_1::checkTriggerFile()
{
    if (std::FILE* trigger = std::fopen((file + ".trg.txt").c_str(), "rb")) {
        std::fclose(trigger);
        signalStop(kStoppedByUser);
    }
}

void FrontEndChannel_1::endCapture(bool stopDataServer, bool stopTransmitter)
{
    LogEntry("FrontEndChannel_1::endCapture");
    if (stopTransmitter) {
        try {
            transmitter->end(true);
            transmitter->flush();
            transmitter->shutdown();
            QX_FRONT_END_LOG(uLogger::kMessage, "shutdown transmitter");
        } catch (...) {
            QX_FRONT_END_LOG(uLogger::kError, "failed shutting down port");
        }
    }
    if (stopDataServer) {
        disableClock();
        disableStm();
        QX_FRONT_END_LOG(uLogger::kMessage, "calling ds_stop");
        dataChannel->stop();
        uint32_t ready = 0;
        dataChannel->status(&ready);
        bytesReady = ready;
        QX_FRONT_END_LOG(uLogger::kMessage, "ds_status after final flush returned %u bytes ready", ready);
        RegisterAccess status = {kCaptureAccess, kCaptureStatus, 0};
        frontEnd->dataClient()->read(&status, 1);
        if ((status.value & kWrapped) != 0) {
            rivoBufHasWrapped = "true";
            QX_FRONT_END_LOG(uLogger::kMessage, "wrap detected");
        }
    }
}

void FrontEndChannel_1::terminateThread()
{
    exitRequested = true;
    if (thread != nullptr) {
        thread->Wait();
    }
}

void FrontEndChannel_1::Run()
{
    bool firstStop = true;
    uint32_t polls = 0;
    uint32_t silentPasses = 0;
    if (captureFile == nullptr) {
        const std::string path = file + ".bin";
        captureFile.reset(std::fopen(path.c_str(), "wb"));
        if (captureFile == nullptr) {
            signalStop(kStoppedByError, ("failed to open " + path).c_str());
            QX_FRONT_END_LOG(uLogger::kError, "failed to open thread data file %s", path.c_str());
            collectionDone = true;
            collecting = false;
            return;
        }
        QX_FRONT_END_LOG(uLogger::kMessage, "opened data file %s", path.c_str());
    }
    while (!exitRequested) {
        {
            QX_KEL::uMutexLock hold(*mutex);
            try {
                const uint32_t writtenBefore = bytesWritten;
                uint32_t ready = 0;
                dataChannel->status(&ready);
                bytesReady = ready;
                if (channelState == kRecording) {
                    checkTriggerFile();
                    const uint32_t error = readOvsError();
                    if (error != 0) {
                        char text[48];
                        std::snprintf(text, sizeof text, "rivo receiver error %d", static_cast<int>(error));
                        signalStop(kStoppedByError, text);
                    }
                    if (ovsMargin != 0) {
                        captureOvs();
                        checkOvsMargins(cal, ovsMargin);
                    }
                } else if (!exitRequested) {
                    // An error ends the run here: no end of the capture, no upload.
                    if (firstStop) {
                        firstStop = false;
                        polls = 0;
                        endCapture(true, true);
                    }
                    if (bytesReady == 0) {
                        QX_FRONT_END_LOG(uLogger::kMessage, "no more data in rivo buffer, setting exit to true");
                        exitRequested = true;
                    } else if (bytesPending == 0) {
                        // Fewer bytes than a whole request are the capture's tail.
                        uint32_t wanted = bytesReady & ~(kRequestGrain - 1);
                        if (wanted == 0) {
                            wanted = bytesReady;
                        }
                        bytesPending = wanted;
                        QX_FRONT_END_LOG(uLogger::kMessage, "calling ds_request for %u bytes", wanted);
                        dataChannel->request(wanted);
                    }
                    // A data server that keeps its bytes would hold the
                    // thread for ever.
                    silentPasses = bytesPending != 0 && bytesWritten == writtenBefore ? silentPasses + 1 : 0;
                    if (silentPasses >= silentPassLimit) {
                        endRunWithError("no data received from rivo");
                    }
                }
                if (verifyPollLimit != 0) {
                    if (polls > verifyPollLimit) {
                        signalStop(kStoppedByError, "timeout during calibration verification");
                    }
                    ++polls;
                }
                if (exitRequested && (bytesPending != 0 || bytesReady != 0)) {
                    QX_FRONT_END_LOG(uLogger::kMessage, "calling ds_cancel, %u bytes on rivo, %u bytes pending",
                                     bytesReady.load(), bytesPending.load());
                    dataChannel->cancel();
                }
            } catch (const std::exception& error) {
                signalStop(kStoppedByError, error.what());
            } catch (...) {
                signalStop(kStoppedByError, "unknown exception");
            }
        }
        std::this_thread::sleep_for(passPause);
    }
    if (captureFile != nullptr) {
        // What the file kept in its buffer may fail to reach the disk only now.
        const bool flushed = std::fflush(captureFile.get()) == 0;
        if (std::fclose(captureFile.release()) != 0 || !flushed) {
            endRunWithError("failed to write " + file + ".bin");
        }
        QX_FRONT_END_LOG(uLogger::kMessage, "closed data file");
    }
    collectionDone = true;
    collecting = false;
}

void FrontEndChannel_1::onData(const unsigned char* bytes, uint32_t length)
{
    if (captureFile != nullptr && bytesPending >= length) {
        bytesPending -= length;
        bytesWritten += length;
        QX_FRONT_END_LOG(uLogger::kMessage, "writing %u bytes, %u pending, %u total", length, bytesPending.load(),
                         bytesWritten.load());
        if (std::fwrite(bytes, 1, length, captureFile.get()) != length) {
            endRunWithError("failed to write " + file + ".bin");
        }
        return;
    }
    signalStop(kStoppedByError, ("software error : data received from rivo before host storage was ready : " +
                                 std::to_string(length) + " bytes of data lost")
                                    .c_str());
}

void FrontEndChannel_1::onMessage(int32_t code, const char* first, const char* second)
{
    std::string text = "data server error (" + std::to_string(code) + ")";
    for (const char* part : {first, second}) {
        if (part != nullptr && *part != '\0') {
            text += std::string(" : ") + part;
        }
    }
    signalStop(kStoppedByError, text.c_str());
}

void FrontEndChannel_1::onStatus(int32_t value)
{
    if (value == 0) {
        signalStop(kStoppedByBufferFull);
    }
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
