// The serial-wire data client of the outside swo_dataclient library: what the
// debug probe's serial-wire side tells about itself. Users bind the library by
// name, make a client with createDataClient, ask it and hand it back to
// destroyDataClient.
//
// The class crosses the library boundary as a table of virtual operations in
// declaration order; never reorder, insert or remove one.
#pragma once

#include <cstddef>

class SwoDataClient {
protected:
    // 0: only destroyDataClient deletes a client.
    virtual ~SwoDataClient() = default;

public:
    // 1: the firmware version of the probe behind the ECOM driver and port,
    // written into version as a text of at most kSwoFirmwareVersionSize
    // bytes, the terminator included. The call has no size argument: the
    // caller's buffer holds that many.
    virtual void GetFirmwareVersion(const char* ecomDriver, int ecomPort, char* version) = 0;
};

constexpr std::size_t kSwoFirmwareVersionSize = 256;

// The exports, bound by name with C linkage. createDataClient answers null
// when it makes no client; destroyDataClient ignores null.
using CreateSwoDataClientFunction = SwoDataClient* (*)();
using DestroySwoDataClientFunction = void (*)(SwoDataClient* client);

constexpr const char kSwoDataClientLibrary[] = "swo_dataclient";
constexpr const char kCreateSwoDataClient[] = "createDataClient";
constexpr const char kDestroySwoDataClient[] = "destroyDataClient";
