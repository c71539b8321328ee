// The command tables of the two interfaces, one row a line in match order:
// the first row whose text begins the payload wins.
#include "pyl_ecom_server.h"

// Interface 1: the capture probe's data client and its channel.
const PylEcomServer::Command PylEcomServer::kInterface1Commands[17] = {
    {"v", 111, &PylEcomServer::Version},
    {"~", 112, &PylEcomServer::KeepAlive},
    {"c", 113, &PylEcomServer::Connect},
    {"C", 114, &PylEcomServer::Disconnect},
    {"m", 115, &PylEcomServer::ReadRegisters},
    {"M", 116, &PylEcomServer::WriteRegisters},
    {"o", 117, &PylEcomServer::OpenChannel},
    {"O", 118, &PylEcomServer::CloseChannel},
    {"s", 119, &PylEcomServer::Start},
    {"?", 120, &PylEcomServer::Status},
    {"p", 121, &PylEcomServer::Peek},
    {"S", 122, &PylEcomServer::Stop},
    {"r", 123, &PylEcomServer::Request},
    {"x", 124, &PylEcomServer::Cancel},
    {"f", 125, &PylEcomServer::Flush},
    {"D", 126, &PylEcomServer::Detach},
    {"QStartNoAckMode", 127, &PylEcomServer::StartNoAckMode},
};

// Interface 2: the high-end receiver's data client, by slot.
const PylEcomServer::Command PylEcomServer::kInterface2Commands[19] = {
    {"v", 111, &PylEcomServer::Version},
    {"~", 112, &PylEcomServer::KeepAlive},
    {"c", 128, &PylEcomServer::Slot1Text},
    {"C", 129, &PylEcomServer::Slot2},
    {"m", 130, &PylEcomServer::Slot3Records},
    {"M", 131, &PylEcomServer::Slot4Records},
    {"rc", 132, &PylEcomServer::Slot5Callback},
    {"rn", 133, &PylEcomServer::Slot6},
    {"p", 134, &PylEcomServer::Slot7},
    {"n", 135, &PylEcomServer::Slot8},
    {"f", 136, &PylEcomServer::Slot9},
    {"F", 137, &PylEcomServer::Slot10},
    {"Rn", 138, &PylEcomServer::Slot11},
    {"l", 139, &PylEcomServer::Slot12},
    {"Em", 140, &PylEcomServer::Slot13Text},
    {"E?", 141, &PylEcomServer::Slot14Byte},
    {"Ex", 142, &PylEcomServer::Slot15},
    {"D", 143, &PylEcomServer::Detach},
    {"QStartNoAckMode", 144, &PylEcomServer::StartNoAckMode},
};
