// What the sources of the PipeFactory double share: the state a test scripts
// and the call log, the channel driver of a CPU, the delivery of channel
// events (pipe_factory_double_events.cpp) and the decoders
// (pipe_factory_double_decoder.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "channel_server.h"
#include "device_config_manager.h"
#include "fmtr_in.h"
#include "pipe_factory.h"
#include "scripted_channel_driver.h"

namespace PipeFactoryDoubleInternal {

// A CPU's driver: the scripted attributes, and StopRecording logged.
class DoubleChannelDriver : public EMUCDTesting::ScriptedChannelDriver {
public:
    using ScriptedChannelDriver::ScriptedChannelDriver;

    void StartRecording(std::uint8_t flag) override;
    void StopRecording() override;
};

// A decoder column the test describes.
struct Column {
    std::string name;
    int kind = 0;
    int bits = 0;
    bool isText = false;
};

// A row: column index -> number or text (a missing cell is not valid).
struct Row {
    std::map<int, std::uint64_t> numbers;
    std::map<int, std::string> texts;
};

struct ConfigValue {
    std::uint32_t kind = 0;
    std::string text;
    std::uint32_t number = 0;
};

struct Cpu {
    std::string name;
    std::string outFile;
    std::uint32_t cpuId = 0;
    std::uint32_t siliconRevision = 0;
    std::uint32_t family = 0;
    std::uint32_t subfamily = 0;
    std::unique_ptr<DoubleChannelDriver> driver;
};

struct DoubleState {
    std::recursive_mutex lock;
    bool serverExists = true;
    bool nullFactory = false;
    // Call name -> throws an error object (true) or another exception.
    std::map<std::string, bool> throwing;
    std::vector<std::string> cpuOrder;
    std::map<std::string, Cpu> cpus;
    std::vector<std::string> receivers;
    std::unique_ptr<Qx::Kel::Trace::CPipeFactory> factory;
    int factoryReferences = 0;
    int serverUsers = 0;
    std::string log;
    std::string logCopy;
    std::vector<Column> columns;
    std::vector<Row> rows;
    // Per CPU: 0 other, 1 STM, 2 ITM.
    std::map<std::string, int> traceKinds;
    std::map<std::string, ConfigValue> configValues;
    bool nullConfigManager = false;
    bool overlayInfo = false;
    // The nth seek-read (from 1) throws a C text (kind 0) or an error
    // object (kind 1); 0 for none.
    int failSeekRead = 0;
    int failSeekReadKind = 0;
    int seekReads = 0;
};

// The double's one state, for the life of the process.
DoubleState& State();

// Throws when the test asked for it.
void MaybeThrow(const std::string& call);

// Logs the call and throws when the test asked for it.
void Enter(const std::string& call, const std::string& line);

// The channel server's client list (pipe_factory_double_events.cpp). Not to
// be called under the state's lock: a client called under the client list's
// lock may call the factory.
void RegisterClient(Qx::Kel::Trace::ChannelClient* client);
void UnregisterClient(Qx::Kel::Trace::ChannelClient* client);
// Forgets the clients and every queued delivery.
void ResetDeliveries();

// The decoders (pipe_factory_double_decoder.cpp), under the state's lock: a
// new decoder of the test's columns and rows with its configuration
// manager; the manager of a decoder, null for one the double did not make;
// the decoder and its manager deleted.
Qx::Kel::Trace::CFmtrIn* MakeDecoder();
Qx::Kel::Trace::CDeviceConfigManager* ConfigManagerOf(Qx::Kel::Trace::CFmtrIn* decoder);
void ForgetDecoder(Qx::Kel::Trace::CFmtrIn* decoder);

}  // namespace PipeFactoryDoubleInternal
