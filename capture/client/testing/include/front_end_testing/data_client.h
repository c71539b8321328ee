// The data client of the capture front end in a test. Set before the first
// acquireFrontEnd: the front end then takes its data client from make (a
// null answer makes acquireFrontEnd fail as a gateway that does not start)
// and gives it back through destroy, instead of starting the data-server
// gateway; the setting is forgotten when that front end goes. A test of the
// probe stand-in loads rivo_dataclient by name and hands over its
// createDataClient(1) and destroyDataClient:
//
//     RivoDataClientTesting::Controls probe;
//     FrontEndTesting::UseDataClient([&] { return probe.Create(1); },
//                                    [&](QX_KEL::RIVO::DataClient* client) { probe.Destroy(client); });
#pragma once

#include <functional>

#include "rivo_data_client.h"

namespace FrontEndTesting {

void UseDataClient(std::function<QX_KEL::RIVO::DataClient*()> make,
                   std::function<void(QX_KEL::RIVO::DataClient*)> destroy);

}  // namespace FrontEndTesting
