#include "enumeration.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d2xx_loader.h"
#include "platform/serial_port.h"
#include "razorodi_usb_binding.h"
#include "scope_exit.h"

namespace TetherLib {

namespace {

constexpr const char* kBusyName = "--- Device Busy ---";
constexpr const char* kBusyIdentity = "FF";
constexpr const char* kDebugPortPrefix = "Vodazi Razorodi Debug Port (COM";
constexpr std::size_t kUsbIdentityCharacters = 8;

// The descriptions of the boards' first channel, compared exactly.
constexpr const char* kBoardDescriptions[] = {
    "Vodazi Evaluation Board A",
    "Vidozod Micro Razorodi Board A",
    "Vodazi Razorodi Board A",
    "Zudo Probe A",
    "DIVE1 Evaluation Board A",
    "ROZUdo Development Board A",
    "Vodazi Development Board A",
    "USB <-> JTAG/SWD A",
};

// The caller's array and count: every interface is counted, an entry
// written while there is room.
class EntryList {
public:
    EntryList(TetherEnumEntry* entries, uint32_t capacity, uint32_t* count)
        : entries_(entries), capacity_(capacity), count_(count)
    {
        Report();
    }

    uint32_t Count() const { return found_; }

    void Add(int32_t kind, const std::string& name, const std::string& identity, uint64_t location)
    {
        if (entries_ != nullptr && found_ < capacity_) {
            TetherEnumEntry& entry = entries_[found_];
            entry = TetherEnumEntry{};
            entry.kind = kind;
            CopyField(entry.name, name);
            CopyField(entry.identity, identity);
            entry.location = location;
        }
        ++found_;
        Report();
    }

    // The chip's list failed: the count is reported as 0.
    void Forget()
    {
        found_ = 0;
        Report();
    }

private:
    template <std::size_t kSize>
    static void CopyField(char (&field)[kSize], const std::string& text)
    {
        const std::size_t length = text.size() < kSize - 1 ? text.size() : kSize - 1;
        std::memcpy(field, text.data(), length);
        field[length] = '\0';
    }

    void Report() const
    {
        if (count_ != nullptr) {
            *count_ = found_;
        }
    }

    TetherEnumEntry* const entries_;
    const uint32_t capacity_;
    uint32_t* const count_;
    uint32_t found_ = 0;
};

// The first characters of the board's serial number (string descriptor 3,
// read once for its length, then whole).
std::string UsbSerialPrefix(RAZORODI_HANDLE board)
{
    uint8_t descriptor[256] = {};
    uint32_t received = 0;
    UsbEndpoint0Transfer(board, 0x80, 6, 0x0303, 0x0409, 2, descriptor, &received);
    const uint16_t length = received >= 1 ? descriptor[0] : 0;
    received = 0;
    if (length > 0) {
        UsbEndpoint0Transfer(board, 0x80, 6, 0x0303, 0x0409, length, descriptor, &received);
    }
    // Only characters the descriptor holds: a short serial leaves no stale
    // bytes behind it.
    const std::size_t held = received < length ? received : length;
    std::string identity;
    for (std::size_t offset = 2; offset < held && identity.size() < kUsbIdentityCharacters; offset += 2) {
        if (descriptor[offset] == '\0') {
            break;
        }
        identity += static_cast<char>(descriptor[offset]);
    }
    return identity;
}

void ListUsbBoards(EntryList& list)
{
    int32_t loaded = 0;
    const bool bound = BindRazorodiUsb(&loaded) == 1;
    ScopeExit unbind([] { UnbindRazorodiUsb(); });
    if (loaded == 0) {
        unbind.Dismiss();
    }
    if (!bound) {
        return;
    }
    for (;;) {
        int32_t opened = 0;
        RAZORODI_HANDLE board = UsbOpenByIndex(RAZORODI_USB_VENDOR_ID, RAZORODI_USB_PRODUCT_ID,
                                               RAZORODI_USB_INTERFACE_GUID, list.Count(), RAZORODI_OPEN_TO_LIST,
                                               &opened);
        if (board == nullptr) {
            return;
        }
        const std::string identity = UsbSerialPrefix(board);
        char name[64];
        std::snprintf(name, sizeof name, "Vodazi USB Razorodi %u", list.Count());
        list.Add(TETHER_KIND_USB, name, identity, list.Count());
        UsbTerminate(board);
    }
}

bool StartsWithIgnoringCase(const std::string& text, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    if (text.size() < length) {
        return false;
    }
    for (std::size_t index = 0; index < length; ++index) {
        if (std::tolower(static_cast<unsigned char>(text[index])) !=
            std::tolower(static_cast<unsigned char>(prefix[index]))) {
            return false;
        }
    }
    return true;
}

void ListDebugPorts(EntryList& list)
{
    for (const Platform::SerialPortEntry& port : Platform::ListSerialPorts()) {
        if (StartsWithIgnoringCase(port.friendlyName, kDebugPortPrefix)) {
            list.Add(TETHER_KIND_SERIAL_PORT, "COM" + std::to_string(port.number), port.friendlyName, 0);
        }
    }
}

bool IsBoardDescription(const char* description)
{
    for (const char* accepted : kBoardDescriptions) {
        if (std::strcmp(description, accepted) == 0) {
            return true;
        }
    }
    return false;
}

// A text field of the driver's record, which its text may fill.
template <std::size_t kSize>
std::string FieldText(const char (&field)[kSize])
{
    std::size_t length = 0;
    while (length < kSize && field[length] != '\0') {
        ++length;
    }
    return std::string(field, length);
}

uint32_t ListChipBoards(EntryList& list)
{
    if (!FtdiJtagKit::LoadD2xx()) {
        return TETHER_STATUS_OK;
    }
    // A driver that lists no device stays loaded.
    ScopeExit unload([] { FtdiJtagKit::UnloadD2xx(); });
    const FtdiJtagKit::D2xxFunctions& d2xx = *FtdiJtagKit::D2xx();
    uint32_t devices = 0;
    if (d2xx.CreateDeviceInfoList(&devices) != FT_OK) {
        list.Forget();
        return TETHER_STATUS_FAILED;
    }
    if (devices == 0) {
        unload.Dismiss();
        return TETHER_STATUS_OK;
    }
    std::vector<FT_DEVICE_LIST_INFO_NODE> records(devices);
    uint32_t listed = devices;
    if (d2xx.GetDeviceInfoList(records.data(), &listed) != FT_OK) {
        list.Forget();
        return TETHER_STATUS_FAILED;
    }
    for (uint32_t index = 0; index < listed && index < devices; ++index) {
        const FT_DEVICE_LIST_INFO_NODE& record = records[index];
        const std::string description = FieldText(record.Description);
        if ((record.Flags & FT_FLAGS_OPENED) != 0) {
            list.Add(TETHER_KIND_FTDI, kBusyName, kBusyIdentity, 0);
        } else if (IsBoardDescription(description.c_str())) {
            list.Add(TETHER_KIND_FTDI, description, FieldText(record.SerialNumber), record.LocId);
        }
    }
    return TETHER_STATUS_OK;
}

}  // namespace

uint32_t OSALDebugEnum(TetherEnumEntry* entries, uint32_t capacity, uint32_t* count)
{
    EntryList list(entries, capacity, count);
    ListUsbBoards(list);
    ListDebugPorts(list);
    return ListChipBoards(list);
}

}  // namespace TetherLib
