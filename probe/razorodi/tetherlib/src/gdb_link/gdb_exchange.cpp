// One request and its reply, as the operations make them.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "TetherLib.h"
#include "gdb_link.h"

namespace TetherLib {

Transaction Transact(const uint8_t* payload, std::size_t length, uint8_t* reply, std::size_t maximum)
{
    GDBResetReceive();
    Transaction transaction{GDBSendPacket(payload, length), TETHER_STATUS_OK, 0};
    if (transaction.sent == TETHER_STATUS_OK) {
        transaction.replied = GDBGetPacket(reply, maximum, &transaction.length);
    }
    return transaction;
}

uint32_t Exchange(const std::string& payload, std::size_t maximum, std::string& reply, ExchangeStatuses statuses)
{
    reply.assign(maximum, '\0');
    const Transaction transaction = Transact(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(),
                                             reinterpret_cast<uint8_t*>(reply.data()), maximum);
    reply.resize(transaction.length);
    if (transaction.sent != TETHER_STATUS_OK) {
        return statuses.failedSend == kTheSendStatus ? transaction.sent : statuses.failedSend;
    }
    if (transaction.replied == TETHER_STATUS_TIMEOUT) {
        return statuses.noReply;
    }
    return transaction.replied;
}

uint32_t ExchangeExpecting(const std::string& payload, std::initializer_list<const char*> expected,
                           ExchangeStatuses statuses)
{
    std::size_t longest = 0;
    for (const char* text : expected) {
        longest = std::max(longest, std::strlen(text));
    }
    std::string reply;
    if (const uint32_t status = Exchange(payload, longest, reply, statuses); status != TETHER_STATUS_OK) {
        return status;
    }
    for (const char* text : expected) {
        if (reply.compare(0, std::strlen(text), text) == 0) {
            return TETHER_STATUS_OK;
        }
    }
    return TETHER_STATUS_FAILED;
}

std::string Formatted(const char* format, ...)
{
    char text[64];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string MonitorPayload(const std::string& command)
{
    std::string payload = "qRcmd,";
    char digits[3];
    for (const char character : command) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<uint8_t>(character));
        payload += digits;
    }
    return payload;
}

}  // namespace TetherLib
