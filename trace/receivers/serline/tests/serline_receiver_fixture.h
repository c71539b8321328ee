// What the receiver's tests share: the channel driver's test set-up
// (serline_driver_fixture.h) with the receiver's outside libraries bound by
// name: ChipIdLookup over a database file that gives the connected device's
// identification and ProbeCaps4 naming a board data file. By default the device is a Fernhi part and the board
// file that of a mid-range probe set up for SWD with serial-wire output on
// TDO, so that an allocation succeeds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "receiver.h"
#include "serline_driver_fixture.h"

namespace SerlineTesting {

// A mid-range probe's board file with both SWD settings.
extern const char* const kSwdBoard;

class SerlineReceiver : public SerlineDriver {
protected:
    void SetUp() override;

    // The board file holds the text; a fixture of tests/data.
    void Board(const std::string& text);
    void BoardFixture(const std::string& name);
    // The connected device's identification, read by the next receiver.
    void Device(uint32_t identification);

    std::unique_ptr<Qx::Kel::Trace::SerlineRcvr::Receiver> MakeReceiver();
    // The text the allocation failed with; "" when it made a driver.
    std::string Allocate(Qx::Kel::Trace::SerlineRcvr::Receiver& receiver, const char* cpu = kCpu);
    // The receiver's log records since SetUp, "E SerlineRcvr_Receiver: ...".
    std::vector<std::string> ReceiverRecords() const;

    std::string boardFile_;
};

}  // namespace SerlineTesting
