// The IDE host's data-stream interfaces, as an energy library that streams
// samples into the host's views implements and calls them
// (joulemarkwkb.so): the host binds the library's exports by name, asks its
// factory for a stream over the host's settings record, and receives every
// sample as a record through its data sink and every message as a text
// through its callback.
//
// The members of each interface are declared in slot order. The interfaces
// are only called through, never thrown or cast across the boundary, so
// they carry no export macro: a library that implements them exports its
// functions alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"

namespace KTFCallbacks {

// The host's settings of a stream, at these byte offsets. The library reads
// the host's record and never writes it.
struct StreamSettings {
    uint32_t captureMode;  // 0 energy, 1 digital state, 2 both; 3 and above are refused
    uint32_t reserved;
    uint32_t scanChain;  // read and replaced by the library's own scan-chain result
    uint32_t range;      // 1 the high current range, any other value the low one
    uint32_t trigger;    // 0 the stream starts at once; 1 joulemark_start and joulemark_stop run it
};
static_assert(offsetof(StreamSettings, captureMode) == 0);
static_assert(offsetof(StreamSettings, reserved) == 4);
static_assert(offsetof(StreamSettings, scanChain) == 8);
static_assert(offsetof(StreamSettings, range) == 12);
static_assert(offsetof(StreamSettings, trigger) == 16);

// The host's receiver of the sample records. Write is called on the
// library's decoder thread while a measurement runs; the record lives only
// for the call.
class IDataSink {
public:
    virtual void Write(const void* record, uint32_t length) = 0;

protected:
    ~IDataSink() = default;
};

// The host's receiver of the library's messages, on the host's thread or
// the decoder thread; the text lives only for the call.
class IMessageCallback {
public:
    virtual void Report(const char* text) = 0;

protected:
    ~IMessageCallback() = default;
};

// One measurement stream, the library's.
class IDataStream {
public:
    // Ends the stream and deletes it.
    virtual void Release() = 0;
    virtual ~IDataStream() = default;
};

// The library's factory of streams, one per process.
class IDataStreamFactory {
public:
    // A stream over the settings, its samples to the sink and its messages to
    // the callback (neither is owned, both must outlive the stream); null
    // when it cannot be made, the reason reported through the callback.
    virtual IDataStream* CreateStream(const StreamSettings* settings, IDataSink* sink,
                                      IMessageCallback* callback) = 0;
    virtual ~IDataStreamFactory() = default;
};

// The exports' types, for a host that binds them by name.
using JoulemarkCreateFunction = IDataStreamFactory* (*)(const char* boardConfigPath);
using JoulemarkControlFunction = void (*)();
using JoulemarkGetCoreFreeRunFunction = uint8_t (*)();
using JoulemarkSetCoreFreeRunFunction = void (*)(uint8_t value);

}  // namespace KTFCallbacks

// The exports of the energy library the host loads. The library keeps one
// factory per process: every export but joulemark_create does nothing
// without one (joulemark_get_core_freerun answers 0).

// The factory, made for the board configuration file on the first call
// (later calls answer it and ignore their path); null when the probe cannot
// measure energy or the path is null.
QX_EXPORT_C KTFCallbacks::IDataStreamFactory* joulemark_create(const char* boardConfigPath);
// Deletes the factory, with its live stream.
QX_EXPORT_C void joulemark_destroy();
// Start and stop the live stream of trigger 1 (the target runs, halts);
// cleanup releases the live stream's measurement. Each clears the core
// free-run flag.
QX_EXPORT_C void joulemark_start();
QX_EXPORT_C void joulemark_stop();
QX_EXPORT_C void joulemark_cleanup();
// The host's core free-run flag, kept while a live stream exists; 0 otherwise.
QX_EXPORT_C uint8_t joulemark_get_core_freerun();
QX_EXPORT_C void joulemark_set_core_freerun(uint8_t value);
