// The receiver in-process, on the process's capture front end whose data
// client is the probe stand-in in-process.
#pragma once

#include <memory>

#include "front_end_testing/data_client.h"
#include "receiver.h"
#include "receiver_fixture.h"
#include "rivo_dataclient_testing.h"

namespace RivoReceiverTesting {

class ReceiverInProcess : public ReceiverTest {
protected:
    ReceiverInProcess() { probe_.Reset(); }

    // A receiver whose front end takes the stand-in in-process (set anew for
    // each front end).
    std::unique_ptr<Qx::Kel::Trace::RivoRcvr::Receiver> MakeReceiver()
    {
        FrontEndTesting::UseDataClient([this] { return probe_.Create(1); },
                                       [this](QX_KEL::RIVO::DataClient* client) { probe_.Destroy(client); });
        return std::make_unique<Qx::Kel::Trace::RivoRcvr::Receiver>();
    }

    RivoDataClientTesting::Controls probe_;
};

}  // namespace RivoReceiverTesting
