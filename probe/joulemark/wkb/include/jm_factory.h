// The IDE-hosted library's factory of measurement streams, for one board
// configuration, and the one factory of the process behind the exports. The
// host calls them one at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DataStreamHost.h"
#include "data_stream_wkb.h"
#include "jm_stream.h"

namespace Joulemark {

class JMFactory final : public KTFCallbacks::IDataStreamFactory {
public:
    // Throws JMException "Debug probe does not support Joulemark." when the
    // board's probe cannot measure energy.
    explicit JMFactory(const std::string& boardConfigPath);
    // Deletes the live stream, then the output.
    ~JMFactory() override;
    JMFactory(const JMFactory&) = delete;
    JMFactory& operator=(const JMFactory&) = delete;

    // One live stream at a time; null, with the reason reported through the
    // callback, when none can be made. A settings record or sink that is
    // null is refused. Never throws.
    KTFCallbacks::IDataStream* CreateStream(const KTFCallbacks::StreamSettings* settings,
                                            KTFCallbacks::IDataSink* sink,
                                            KTFCallbacks::IMessageCallback* callback) override;

    // The host's start and stop, which run a stream of trigger 1, and its
    // request to release the live stream's measurement.
    void Start();
    void Stop();
    void Cleanup();

    // Kept for the host while a live stream exists; 0 otherwise.
    uint8_t CoreFreeRun() const;
    void SetCoreFreeRun(uint8_t value);

private:
    enum RunRequest : uint32_t { kStartRequested = 0, kStopRequested = 1, kNothingRequested = 2 };

    KTFCallbacks::IDataStream* BuildStream(const KTFCallbacks::StreamSettings& settings, KTFCallbacks::IDataSink* sink,
                                           KTFCallbacks::IMessageCallback* callback);
    bool StreamIsLive() const { return stream_ != nullptr && streamAlive_ == 1; }

    // The stream made last, deleted by its Release: used only while
    // streamAlive_ is 1.
    JMStream* stream_ = nullptr;
    uint8_t streamAlive_ = 0;
    std::unique_ptr<DataStreamWKB> dataStream_;
    uint32_t trigger_ = 0;
    uint32_t captureMode_ = 0;
    uint32_t runRequest_ = kNothingRequested;
    const std::string boardConfigPath_;
    uint32_t range_ = 0;
    uint32_t digitalCapable_ = 2;
    uint8_t coreFreeRun_ = 0;
};

// The process's factory behind the exports. JoulemarkCreate makes it on the
// first call (null for a null path, or when the construction fails; nothing
// is reported) and answers it on later ones; the others act on it and do
// nothing without one.
KTFCallbacks::IDataStreamFactory* JoulemarkCreate(const char* boardConfigPath);
void JoulemarkDestroy();
// Each clears the core free-run flag after its work.
void JoulemarkStart();
void JoulemarkStop();
void JoulemarkCleanup();
uint8_t JoulemarkGetCoreFreeRun();
void JoulemarkSetCoreFreeRun(uint8_t value);

}  // namespace Joulemark
