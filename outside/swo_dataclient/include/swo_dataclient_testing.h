// The test controls of the swo_dataclient stand-in, exported with C linkage
// beside its two exports:
//
//   const char* SwoDataClientTest_LastRequest()   "<driver> <port>" of the last
//                                                 firmware-version call, "" before any
//
// Every client answers the text of SWO_DATACLIENT_FIRMWARE, read at each call
// ("firmware 1.0.0.8" when unset), cut to what the caller's buffer holds.
#pragma once

#include <string>

#include "platform/held_library.h"
#include "swo_data_client.h"

namespace SwoDataClientTesting {

constexpr const char kDefaultFirmware[] = "firmware 1.0.0.8";

// The stand-in held open by name while the object lives, so that its last
// request survives the loads and unloads of the code under test.
class Controls {
public:
    Controls()
        : library_(kSwoDataClientLibrary, kSwoDataClientLibrary),
          lastRequest_(library_.Bind<const char* (*)()>("SwoDataClientTest_LastRequest")),
          create_(library_.Bind<CreateSwoDataClientFunction>(kCreateSwoDataClient)),
          destroy_(library_.Bind<DestroySwoDataClientFunction>(kDestroySwoDataClient))
    {
    }
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    std::string LastRequest() const { return lastRequest_(); }
    SwoDataClient* Create() const { return create_(); }
    void Destroy(SwoDataClient* client) const { destroy_(client); }

private:
    Platform::HeldLibrary library_;
    const char* (*const lastRequest_)();
    const CreateSwoDataClientFunction create_;
    const DestroySwoDataClientFunction destroy_;
};

}  // namespace SwoDataClientTesting
