// The debug interfaces a test attaches: the D2XX driver's devices (its two
// default channels unless the test changes them), the USB boards (none) and
// the serial ports (none, whatever the machine has), each stand-in reset.
#pragma once

#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Ftd2xxTesting.h"
#include "RazorodiUsbTesting.h"
#include "qx_testing/serial_ports.h"

namespace TetherLibTesting {

class AttachedInterfaces {
public:
    AttachedInterfaces() { ListSerialPorts({}); }

    // Exactly these serial ports are listed.
    void ListSerialPorts(const std::vector<QxTesting::ListedPort>& ports)
    {
        serialPorts_.reset();
        serialPorts_ = std::make_unique<QxTesting::ScopedSerialPortList>(ports);
    }

    const Ftd2xxTesting::Controls chip;
    const RazorodiUsbTesting::Controls usb;

private:
    std::unique_ptr<QxTesting::ScopedSerialPortList> serialPorts_;
};

// The bytes of an FT_Write line of the D2XX log: its two-digit words.
inline std::size_t ByteCount(const std::string& line)
{
    std::istringstream words(line);
    std::size_t count = 0;
    for (std::string word; words >> word;) {
        count += word.size() == 2 ? 1 : 0;
    }
    return count;
}

// The entry's fields read at their byte offsets.
struct EntryFields {
    int32_t kind;
    std::string name;
    std::string identity;
    uint64_t location;

    bool operator==(const EntryFields& other) const
    {
        return kind == other.kind && name == other.name && identity == other.identity && location == other.location;
    }
};

inline EntryFields FieldsAtOffsets(const void* entry)
{
    const auto* bytes = static_cast<const unsigned char*>(entry);
    EntryFields fields{};
    std::memcpy(&fields.kind, bytes + 0, sizeof fields.kind);
    // A text that fills its 64 bytes, without a terminator, reads as all 64.
    const auto text = [bytes](std::size_t offset) {
        const char* field = reinterpret_cast<const char*>(bytes + offset);
        return std::string(field, ::strnlen(field, 64));
    };
    fields.name = text(4);
    fields.identity = text(68);
    std::memcpy(&fields.location, bytes + 136, sizeof fields.location);
    return fields;
}

inline std::ostream& operator<<(std::ostream& stream, const EntryFields& fields)
{
    return stream << "{" << fields.kind << ", \"" << fields.name << "\", \"" << fields.identity << "\", 0x" << std::hex
                  << fields.location << std::dec << "}";
}

}  // namespace TetherLibTesting
