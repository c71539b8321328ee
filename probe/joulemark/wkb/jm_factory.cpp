/*
 * Keeps one factory for the process and, through it, at most one live stream. CreateStream refuses
 * bad input, then BuildStream checks the mode against the target and makes the output first and
 * the stream over it. The host ends the stream with Release, which clears the flag shared through
 * streamAlive_; stream_ may be used only while that flag stands. Start and stop requests are
 * remembered, so one made before CreateStream still counts when the new stream is built.
 */
#include "jm_factory.h"

#include "export_guard.h"
#include "jm_exception.h"
#include "probe_checks.h"

namespace Joulemark {

namespace {

// Modes are 0 for energy, 1 for digital state and 2 for both.
constexpr uint32_t kMostCaptureMode = 2;
constexpr uint32_t kHighRange = 1;
constexpr uint32_t kSamplingFrequency = 2000;
// The trigger of a stream that joulemark_start and joulemark_stop run; with
// trigger 0 the stream runs from its creation on.
constexpr uint32_t kStartedByHost = 1;
constexpr char kFailedToCreate[] = "Failed to create Joulemark handle.";

void Report(KTFCallbacks::IMessageCallback* callback, const char* text)
{
    if (callback != nullptr) {
        callback->Report(text);
    }
}

// The process's factory. It is never deleted at exit: a host that ends
// holding it ends its measurement with the process.
JMFactory* theFactory = nullptr;

}  // namespace

JMFactory::JMFactory(const std::string& boardConfigPath) : boardConfigPath_(boardConfigPath)
{
    // A throw here leaves no factory: JoulemarkCreate catches it and returns null.
    CheckProbeSupportsJoulemark(boardConfigPath_);
}

JMFactory::~JMFactory()
{
    // The stream's manager stops the decoder that writes the output.
    if (StreamIsLive()) {
        // Once released, the stream has deleted itself and stream_ dangles, hence the check.
        // Deleting directly skips Stop and Cleanup, so the host's callback hears nothing.
        delete stream_;
    }
    dataStream_.reset();
}

KTFCallbacks::IDataStream* JMFactory::CreateStream(const KTFCallbacks::StreamSettings* settings,
                                                   KTFCallbacks::IDataSink* sink,
                                                   KTFCallbacks::IMessageCallback* callback)
{
    // Nothing the host's callback throws goes back to the host.
    return QX_KEL::GuardedExport("IDataStreamFactory::CreateStream", nullptr,
                                 [&]() -> KTFCallbacks::IDataStream* {
                                     if (StreamIsLive()) {
                                         Report(callback, "Stream has already been created and is in use.");
                                         return nullptr;
                                     }
                                     if (settings == nullptr || sink == nullptr) {
                                         Report(callback, kFailedToCreate);
                                         return nullptr;
                                     }
                                     return BuildStream(*settings, sink, callback);
                                 });
}

KTFCallbacks::IDataStream* JMFactory::BuildStream(const KTFCallbacks::StreamSettings& settings,
                                                  KTFCallbacks::IDataSink* sink,
                                                  KTFCallbacks::IMessageCallback* callback)
{
    captureMode_ = settings.captureMode;
    trigger_ = settings.trigger;
    range_ = settings.range;
    if (captureMode_ > kMostCaptureMode) {
        Report(callback, "Capture mode is invalid and not supported by the stack.");
        return nullptr;
    }
    // A target that cannot tell (kUnrestricted) is refused too.
    const TargetSupport support = GetTargetJoulemarkSupport(boardConfigPath_);
    // Unless the target does both, its support value must equal the mode: a state-only target
    // takes mode 1 and refuses 0 and 2.
    if (support != kAnalogAndDigital && support != captureMode_) {
        Report(callback, "Capture mode is not supported by the hardware.");
        return nullptr;
    }
    if (range_ > kHighRange) {
        range_ = 0;
    }
    uint8_t bypassFound = 0;
    uint32_t bypassFamily = 0;
    // A failed lookup counts as not capable and refuses nothing; the capture mode plays no part.
    digitalCapable_ = FindBypassFamily(boardConfigPath_, &bypassFound, &bypassFamily) == 0 && bypassFound != 0;

    JoulemarkManagerParams params{};
    params.range = range_;
    params.mode = captureMode_;
    params.samplingFrequency = kSamplingFrequency;
    params.trigger = trigger_;
    params.digitalCapable = digitalCapable_;

    std::unique_ptr<JMStream> stream;
    try {
        // Replaces the output of an earlier, released stream, which lives on until here. The
        // manager gets a bare pointer to the new one.
        dataStream_ = std::make_unique<DataStreamWKB>(sink, callback, captureMode_);
        params.notifier = dataStream_.get();
        stream = std::make_unique<JMStream>(boardConfigPath_, &streamAlive_, params, callback);
        stream_ = stream.get();
        streamAlive_ = 1;
        // With trigger 1, a start that came before the stream takes effect now; a later stop would
        // have replaced that request.
        if (trigger_ == 0 || runRequest_ == kStartRequested) {
            stream->Start();
        }
        return stream.release();
    } catch (const JMException& failure) {
        Report(callback, failure.what());
    } catch (...) {
        Report(callback, kFailedToCreate);
    }
    // A stream that was made goes before the output its decoder writes.
    stream.reset();
    stream_ = nullptr;
    streamAlive_ = 0;
    dataStream_.reset();
    return nullptr;
}

void JMFactory::Start()
{
    // Kept even without a live stream, for BuildStream to read.
    runRequest_ = kStartRequested;
    if (trigger_ == kStartedByHost && StreamIsLive()) {
        // A started stream's output is its decoder's.
        if (stream_->State() != StreamState::kStarted) {
            dataStream_->Reset();
        }
        stream_->Start();
    }
}

void JMFactory::Stop()
{
    runRequest_ = kStopRequested;
    if (trigger_ == kStartedByHost && StreamIsLive()) {
        stream_->Stop();
    }
}

void JMFactory::Cleanup()
{
    if (StreamIsLive()) {
        // Works for either trigger and leaves runRequest_ as it was.
        stream_->Cleanup();
    }
}

uint8_t JMFactory::CoreFreeRun() const
{
    // A value left from a released stream reads as 0.
    return StreamIsLive() ? coreFreeRun_ : 0;
}

void JMFactory::SetCoreFreeRun(uint8_t value)
{
    coreFreeRun_ = StreamIsLive() ? value : 0;
}

KTFCallbacks::IDataStreamFactory* JoulemarkCreate(const char* boardConfigPath)
{
    // The path counts only while there is no factory; later calls get the existing one, even with
    // a null or different path.
    if (theFactory == nullptr && boardConfigPath != nullptr) {
        try {
            theFactory = new JMFactory(boardConfigPath);
        } catch (const JMException&) {
            return nullptr;
        }
    }
    return theFactory;
}

void JoulemarkDestroy()
{
    delete theFactory;
    theFactory = nullptr;
}

void JoulemarkStart()
{
    if (theFactory != nullptr) {
        theFactory->Start();
        theFactory->SetCoreFreeRun(0);
    }
}

void JoulemarkStop()
{
    if (theFactory != nullptr) {
        theFactory->Stop();
        theFactory->SetCoreFreeRun(0);
    }
}

void JoulemarkCleanup()
{
    if (theFactory != nullptr) {
        theFactory->Cleanup();
        theFactory->SetCoreFreeRun(0);
    }
}

uint8_t JoulemarkGetCoreFreeRun()
{
    return theFactory != nullptr ? theFactory->CoreFreeRun() : 0;
}

void JoulemarkSetCoreFreeRun(uint8_t value)
{
    if (theFactory != nullptr) {
        theFactory->SetCoreFreeRun(value);
    }
}

}  // namespace Joulemark
