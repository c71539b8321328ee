// The link to the board: its record, the receive thread, the open with the
// debug clock and the shutdown handshake.
#include "gdb_link.h"

#include "gdb_backend.h"
#include "osal.h"
#include "razorodi_usb_binding.h"
#include "reply_receiver.h"

namespace TetherLib {

namespace {

constexpr uint32_t kReadBytes = 512;
constexpr uint32_t kReadTimeoutMs = 100;
constexpr uint32_t kIdleSleepMs = 1;

// One link per process.
struct GdbLink {
    GdbLinkRecord record;
    bool connected = false;
    ReplyReceiver receiver;
    OSAL_HANDLE thread = OSAL_INVALID_HANDLE;
    // The stop handshake: the caller clears the record's open flag, the
    // thread sets this as its last act.
    std::atomic<bool> threadEnded{true};
};

// Never destroyed: a host may close at exit.
GdbLink& Link()
{
    static GdbLink& link = *new GdbLink;
    return link;
}

// The code the board's firmware takes for the debug clock.
uint8_t ClockCode(uint32_t frequencyHz)
{
    if (frequencyHz > 750000) {
        return 0;
    }
    if (frequencyHz > 300000) {
        return 1;
    }
    if (frequencyHz > 200000) {
        return 2;
    }
    return frequencyHz > 150000 ? 3 : 4;
}

// The link shut in any state: the thread told to stop and awaited, then
// everything it used freed.
void ShutLink(GdbLink& link)
{
    link.record.open = false;
    if (link.thread != OSAL_INVALID_HANDLE) {
        while (!link.threadEnded) {
            OSALSleepMs(kIdleSleepMs);
        }
        OSALThreadDestroy(&link.thread);
        link.thread = OSAL_INVALID_HANDLE;
    }
    link.receiver.Close();
    CloseGDBHandle(&link.record);
}

}  // namespace

uint32_t OpenGDBHandle(GdbLinkRecord* record, uint64_t location)
{
    if (record == nullptr) {
        return TETHER_STATUS_FAILED;
    }
    int32_t loaded = 0;
    if (BindRazorodiUsb(&loaded) != 1) {
        // An incomplete driver is given back too.
        if (loaded != 0) {
            UnbindRazorodiUsb();
        }
        return TETHER_STATUS_FAILED;
    }
    int32_t opened = 0;
    RAZORODI_HANDLE device = UsbOpenByIndex(RAZORODI_USB_VENDOR_ID, RAZORODI_USB_PRODUCT_ID,
                                            RAZORODI_USB_INTERFACE_GUID, static_cast<uint32_t>(location),
                                            RAZORODI_OPEN_TO_USE, &opened);
    if (device == nullptr) {
        CloseGDBHandle(record);
        UnbindRazorodiUsb();
        return TETHER_STATUS_FAILED;
    }
    record->device = device;
    record->status = 0;
    record->open = true;
    return TETHER_STATUS_OK;
}

uint32_t CloseGDBHandle(GdbLinkRecord* record)
{
    if (record == nullptr) {
        return TETHER_STATUS_FAILED;
    }
    uint32_t result = TETHER_STATUS_FAILED;
    if (record->device != kNoDevice) {
        result = static_cast<uint32_t>(UsbTerminate(record->device));
        record->device = kNoDevice;
        UnbindRazorodiUsb();
    }
    record->open = false;
    return result;
}

uint32_t GDBThread(void*)
{
    GdbLink& link = Link();
    uint8_t chunk[kReadBytes];
    for (;;) {
        if (!link.record.open) {
            link.threadEnded = true;
            return 0;
        }
        uint32_t received = 0;
        if (link.record.device != kNoDevice &&
            UsbReadPacket(link.record.device, chunk, kReadBytes, &received, kReadTimeoutMs, 0) != 0) {
            received = 0;
        }
        if (received == 0) {
            OSALSleepMs(kIdleSleepMs);
            continue;
        }
        link.receiver.Feed(chunk, received > kReadBytes ? kReadBytes : received);
    }
}

bool GdbConnected()
{
    return Link().connected;
}

void SetGdbConnected(bool connected)
{
    Link().connected = connected;
}

uint32_t GDBOpen(uint32_t frequencyHz, uint32_t, const char*, int32_t, uint64_t location)
{
    GdbLink& link = Link();
    if (link.record.open) {
        return TETHER_STATUS_OK;
    }
    if (OpenGDBHandle(&link.record, location) != TETHER_STATUS_OK) {
        return TETHER_STATUS_FAILED;
    }
    if (!link.receiver.Open()) {
        CloseGDBHandle(&link.record);
        return TETHER_STATUS_FAILED;
    }
    // Cleared before the thread starts, so that a shutdown never takes a
    // thread that has not run yet for one that ended.
    link.threadEnded = false;
    if (OSALThreadInit(&link.thread, GDBThread) != 0) {
        link.thread = OSAL_INVALID_HANDLE;
        link.threadEnded = true;
        link.receiver.Close();
        CloseGDBHandle(&link.record);
        return TETHER_STATUS_FAILED;
    }
    const std::string command = std::string("debug clock ") + static_cast<char>(ClockCode(frequencyHz));
    std::string reply;
    const uint32_t status =
        Exchange(MonitorPayload(command), 2, reply, {kTheSendStatus, TETHER_STATUS_FAILED});
    if (status == TETHER_STATUS_OK && reply == "OK") {
        return TETHER_STATUS_OK;
    }
    ShutLink(link);
    return status != TETHER_STATUS_OK ? status : TETHER_STATUS_FAILED;
}

uint32_t GDBCommonClose()
{
    GdbLink& link = Link();
    ShutLink(link);
    link.connected = false;
    return TETHER_STATUS_OK;
}

uint32_t GDBCheckPacketLength(const uint8_t* payload, std::size_t length)
{
    std::size_t framed = 4 + length;
    for (std::size_t index = 0; index < length && payload != nullptr; ++index) {
        const uint8_t byte = payload[index];
        framed += byte == '}' || byte == '#' || byte == '$' ? 1 : 0;
    }
    return framed <= kLargestFrame ? TETHER_STATUS_OK : TETHER_STATUS_NO_MEMORY;
}

uint32_t GDBSendPacket(const uint8_t* payload, std::size_t length)
{
    if (payload == nullptr) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    GdbLink& link = Link();
    if (!link.record.open || link.record.device == kNoDevice) {
        return TETHER_STATUS_FAILED;
    }
    if (GDBCheckPacketLength(payload, length) != TETHER_STATUS_OK) {
        return TETHER_STATUS_NO_MEMORY;
    }
    uint8_t frame[kLargestFrame];
    std::size_t size = 0;
    uint8_t sum = 0;
    const auto put = [&](uint8_t byte) {
        frame[size++] = byte;
        sum = static_cast<uint8_t>(sum + byte);
    };
    frame[size++] = '$';
    for (std::size_t index = 0; index < length; ++index) {
        const uint8_t byte = payload[index];
        if (byte == '}' || byte == '#' || byte == '$') {
            put('}');
            put(byte ^ 0x20);
        } else {
            put(byte);
        }
    }
    static const char kDigits[] = "0123456789abcdef";
    frame[size++] = '#';
    frame[size++] = static_cast<uint8_t>(kDigits[sum >> 4]);
    frame[size++] = static_cast<uint8_t>(kDigits[sum & 0xF]);
    uint32_t written = 0;
    const int32_t result = UsbWritePacket(link.record.device, frame, static_cast<uint32_t>(size), &written);
    return result != 0 && written == size ? TETHER_STATUS_OK : TETHER_STATUS_TIMEOUT;
}

uint32_t GDBGetPacket(uint8_t* destination, std::size_t maximum, std::size_t* length)
{
    return Link().receiver.Take(destination, maximum, length, kReplyTimeoutMs);
}

void GDBResetReceive()
{
    Link().receiver.Reset();
}

}  // namespace TetherLib
