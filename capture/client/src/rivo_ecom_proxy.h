// The probe's data client as the capture client sees it: a proxy that starts
// the data-server gateway "pyl_ecom_server" on a free loopback port, connects
// to it and turns every call into one request of the remote protocol. The
// proxy is its own channel: openChannel hands out its Channel base, which is
// given back through closeChannel and never deleted. Failures are thrown as
// std::runtime_error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "gdb_io.h"
#include "gdb_packet_buffer.h"
#include "rivo_data_client.h"
#include "uMutex.h"
#include "uTimer.h"

class RivoEcomProxy : public QX_KEL::RIVO::DataClient,
                      public QX_KEL::RIVO::DataClient::Channel,
                      public QX_KEL::uTimer::Callable {
public:
    // Null when the proxy could not be made (no gateway, no connection, a
    // gateway of another version, no memory).
    static RivoEcomProxy* Create(uint32_t basePort, uint32_t chunkSize);
    static void Destroy(RivoEcomProxy* proxy);

    // Starts a gateway on the first of the eight ports from the base port on
    // which it runs, takes the connection and answers version 1.
    RivoEcomProxy(uint32_t basePort, uint32_t chunkSize);
    RivoEcomProxy(const RivoEcomProxy&) = delete;
    RivoEcomProxy& operator=(const RivoEcomProxy&) = delete;
    // Detaches from the gateway without waiting and ends it.
    ~RivoEcomProxy() override;

    void connect(const char* url) override;
    void disconnect() override;
    void read(QX_KEL::RIVO::RegisterAccess* records, int32_t count) override;
    void write(QX_KEL::RIVO::RegisterAccess* records, int32_t count) override;
    QX_KEL::RIVO::DataClient::Channel* openChannel(uint32_t bufferSize, uint32_t wrap,
                                                   QX_KEL::RIVO::DataClient::Callback* channelCallback) override;
    void closeChannel(QX_KEL::RIVO::DataClient::Channel*& channel) override;

    void start() override;
    void status(uint32_t* bytesReady) override;
    void peek(uint32_t first, uint32_t second, void* buffer, uint32_t* length) override;
    void stop() override;
    void request(uint32_t bytes) override;
    void cancel() override;
    void flush() override;

    // The keep-alive. Registered never to run, as the gateway's watchdog is.
    void Tick() override;

    // The port of the running gateway.
    uint32_t Port() const { return port; }

private:
    // A byte buffer for the blocks and texts of callback records.
    struct CallbackBuffer {
        std::unique_ptr<uint8_t[]> bytes;
        uint32_t size = 0;
    };

    // Starts a gateway on the port and connects to it; false, with the
    // gateway ended, when this port is no good.
    bool StartServerOn(const std::string& workingDirectory, uint32_t* version);
    uint32_t CheckVersion();
    void EndServer();
    // One request and its reply; readData reads the reply data.
    void Exchange(char command, const std::string& arguments, const std::function<void()>& readData = {});
    void SendRequest(char command, const std::string& arguments);
    void ReceiveReply();
    void ParseReply(const std::function<void()>& readData);
    void DropReply();
    // Handles one record after its "$cb"; false, with the error noted and
    // the record skipped, when it is not one.
    bool HandleCallbackRecord();
    // The raw bytes before the next "$" or "#".
    uint32_t FieldBytesLeft() const;
    // Decodes n bytes of the field or reply data into the storage; false
    // when fewer are there.
    bool ReadData(void* storage, uint32_t n);
    bool ReadWord(uint32_t* word);
    // As ReadWord, noting a short reply in the error text.
    void ExpectWord(uint32_t* word);
    void Reserve(CallbackBuffer& buffer, uint32_t needed);

    uint32_t port = 0;
    std::unique_ptr<PYL_GDB_AGENT::GdbTcpipIo> io;
    PYL_GDB_AGENT::GdbPacketBuffer txBuffer;
    PYL_GDB_AGENT::GdbPacketBuffer rxBuffer;
    unsigned serverPid = 0;
    QX_KEL::RIVO::DataClient::Callback* callback = nullptr;
    std::ostringstream errorText;
    CallbackBuffer callbackBuffers[2];
    uint32_t readChunk;
    QX_KEL::uTimer timer;
    QX_KEL::uMutex lock;
    // How deep the exchanges of this thread are nested through callbacks.
    int exchangeDepth = 0;
};
