// The high-end receiver's data-client stand-in vanta_dataclient: its product
// entry points and the controls tests drive it with (README.md beside this
// folder says what each slot answers and what the call log holds).
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/held_library.h"
#include "vanta_data_client.h"

// The product entry points, as the gateway binds them (the capture probe's
// data client has a createDataClient of its own type, so they are not
// declared here): createDataClient() gives a new client; destroyDataClient
// takes one back, ignoring null and pointers the library did not make.
using vanta_createDataClient_t = VANTADATA::DataClient* (*)();
using vanta_destroyDataClient_t = void (*)(VANTADATA::DataClient*);

// The call log, one line a call, each ended by a line feed; valid until the
// next control.
QX_EXPORT_C const char* vanta_sim_Calls();
using vanta_sim_Calls_t = const char* (*)();
// Forgets the call log (its file keeps what it has).
QX_EXPORT_C void vanta_sim_Reset();
using vanta_sim_Reset_t = void (*)();

namespace VantaDataClientTesting {

// The entry points and controls bound by name, with the library held open
// meanwhile. Throws when the library or an export is missing.
class Controls {
public:
    Controls() : library_("vanta_dataclient", "vanta_dataclient") {}

    VANTADATA::DataClient* Create() const
    {
        return library_.Bind<vanta_createDataClient_t>("createDataClient")();
    }
    void Destroy(VANTADATA::DataClient* client) const
    {
        library_.Bind<vanta_destroyDataClient_t>("destroyDataClient")(client);
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        std::istringstream text(library_.Bind<vanta_sim_Calls_t>("vanta_sim_Calls")());
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    void Reset() const { library_.Bind<vanta_sim_Reset_t>("vanta_sim_Reset")(); }

private:
    Platform::HeldLibrary library_;
};

}  // namespace VantaDataClientTesting
