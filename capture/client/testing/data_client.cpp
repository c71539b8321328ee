/*
 * Installs a test's make and destroy functions as the data client factory of the front end, moving
 * both in.
 */
#include "front_end_testing/data_client.h"

#include <utility>

#include "data_client_factory.h"

namespace FrontEndTesting {

void UseDataClient(std::function<QX_KEL::RIVO::DataClient*()> make,
                   std::function<void(QX_KEL::RIVO::DataClient*)> destroy)
{
    QX_KEL::RIVO::CLIENT::SetDataClientFactory({std::move(make), std::move(destroy)});
}

}  // namespace FrontEndTesting
