// Stand-in for the outside swo_dataclient library: clients that answer the
// firmware version the environment gives (SWO_DATACLIENT_FIRMWARE) and keep
// the last request for the tests (include/swo_dataclient_testing.h). Built
// once more without createDataClient, for the callers that must cope with its
// lack. No exception leaves an export or a client's call.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/environment.h"
#include "platform/export.h"
#include "swo_data_client.h"
#include "swo_dataclient_testing.h"

namespace {

struct LibraryState {
    std::mutex mutex;
    std::string lastRequest;
};

// Made once and never destroyed: a host may give clients back at exit.
LibraryState& State()
{
    static LibraryState& state = *new LibraryState;
    return state;
}

class EnvironmentClient final : public SwoDataClient {
public:
    ~EnvironmentClient() override = default;

    void GetFirmwareVersion(const char* ecomDriver, int ecomPort, char* version) override
    {
        try {
            {
                LibraryState& state = State();
                const std::lock_guard<std::mutex> hold(state.mutex);
                state.lastRequest =
                    std::string(ecomDriver != nullptr ? ecomDriver : "") + " " + std::to_string(ecomPort);
            }
            if (version == nullptr) {
                return;
            }
            const std::string text = Platform::GetEnvironmentVariable("SWO_DATACLIENT_FIRMWARE")
                                         .value_or(SwoDataClientTesting::kDefaultFirmware);
            // Within the caller's buffer, the terminator included.
            const std::size_t length = std::min(text.size(), kSwoFirmwareVersionSize - 1);
            std::memcpy(version, text.data(), length);
            version[length] = '\0';
        } catch (...) {
            // The version stays as the caller left it.
        }
    }
};

}  // namespace

#ifndef SWO_DATACLIENT_WITHOUT_CREATE
QX_EXPORT_C SwoDataClient* createDataClient()
{
    return new (std::nothrow) EnvironmentClient();
}
#endif

QX_EXPORT_C void destroyDataClient(SwoDataClient* client)
{
    delete static_cast<EnvironmentClient*>(client);
}

QX_EXPORT_C const char* SwoDataClientTest_LastRequest()
{
    static std::string& text = *new std::string;
    try {
        LibraryState& state = State();
        const std::lock_guard<std::mutex> hold(state.mutex);
        text = state.lastRequest;
        return text.c_str();
    } catch (...) {
        return "";
    }
}
