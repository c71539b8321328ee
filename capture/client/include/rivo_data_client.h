// The high-speed capture probe's data client: the connection to the probe,
// its register accesses and its one capture channel, which reports captured
// data back through a callback. Failures are thrown as std::exception; a data
// client that can say why it failed throws DataClient::Exception with the
// reason as its text.
//
// The classes cross library boundaries as tables of virtual operations: the
// declaration order is the slot order, so never reorder, insert or remove an
// operation.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform/export.h"

namespace QX_KEL {
namespace RIVO {

// One probe register access of DataClient::read and write: three 32-bit
// little-endian words.
struct RegisterAccess {
    uint32_t access;   // the access kind: 1 a capture register, 2 the second block
    uint32_t address;
    uint32_t value;    // 16-bit registers use the low half
};
static_assert(sizeof(RegisterAccess) == 12, "a register access is three 32-bit words on the wire");

class DataClient {
public:
    // A failure the data client explains; exported, so that a data client
    // library throws and the capture client catches one and the same type.
    class QX_EXPORT Exception : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The capture channel; given back through closeChannel, never deleted.
    class Channel {
    public:
        virtual ~Channel() = default;
        virtual void start() = 0;
        // Reads the number of bytes ready into *bytesReady.
        virtual void status(uint32_t* bytesReady) = 0;
        // *length: the bytes the buffer holds on entry, those peeked on return.
        virtual void peek(uint32_t first, uint32_t second, void* buffer, uint32_t* length) = 0;
        virtual void stop() = 0;
        virtual void request(uint32_t bytes) = 0;
        virtual void cancel() = 0;
        virtual void flush() = 0;
    };

    // What the channel reports; texts and bytes are valid during the call.
    class Callback {
    public:
        virtual ~Callback() = default;
        virtual void onData(const unsigned char* bytes, uint32_t length) = 0;
        virtual void onMessage(int32_t code, const char* first, const char* second) = 0;
        virtual void onStatus(int32_t value) = 0;
    };

    virtual ~DataClient() = default;
    virtual void connect(const char* url) = 0;
    virtual void disconnect() = 0;
    // Reads the registers the records name into their values, as one request.
    virtual void read(RegisterAccess* records, int32_t count) = 0;
    // Writes the records' values, as one request.
    virtual void write(RegisterAccess* records, int32_t count) = 0;
    // wrap: 1 when the probe buffer wraps, 0 when capture stops when it is
    // full.
    virtual Channel* openChannel(uint32_t bufferSize, uint32_t wrap, Callback* callback) = 0;
    virtual void closeChannel(Channel*& channel) = 0;
};

}  // namespace RIVO
}  // namespace QX_KEL
