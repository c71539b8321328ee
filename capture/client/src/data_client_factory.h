// The front end's data client in a test: a factory that the next front end
// takes its data client from instead of starting the data-server gateway
// (FrontEndTesting::UseDataClient sets it).
#pragma once

#include <functional>

namespace QX_KEL {
namespace RIVO {

class DataClient;

namespace CLIENT {

struct DataClientFactory {
    std::function<DataClient*()> make;             // null: no data client
    std::function<void(DataClient*)> destroy;
};

// The factory of the next front end made; it is forgotten when that front
// end goes. A factory without make restores the gateway proxy.
void SetDataClientFactory(DataClientFactory factory);

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
