// The board the agent serves: the devices of its board file by name (their
// processor ids and parents), the probe connection it names and the port.
// Read through the board-data library pyl_scanfast, bound by name for the
// length of one load; a Fernlo board is told from its text without it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace PYL_GDB_AGENT {

class ScanfastBinding;

enum class ConnectionKind : uint32_t {
    ECOM_OTHER = 0,
    ECOM_PYLHV2U = 1,
    ECOM_PYLHV2E = 2,
    ECOM_PYLNXX = 3,
    POD_OTHER = 5,
    POD_SERDES = 6,
    POD_PYLL = 7,
    POD_SERDES_V3 = 8,
    FERNLO = 20,
    NONE = 21,
};

struct DeviceEntry {
    uint32_t procId = 0;     // 0: a type the table does not hold
    std::string parentName;  // empty: none
};

class BoardDatabase {
public:
    // Reads the board file: true when it was read, its connection recognised
    // and its devices walked. Entries of an earlier load stay; those of the
    // same name are overwritten.
    bool Load(const std::string& path);

    // The device's processor id, 0 for a name without an entry.
    uint32_t GetProcId(const std::string& name) const;
    // The device's parent, null for no entry or no parent.
    const char* GetParentName(const std::string& name) const;

    // The processor id of a device type ("cortex_axx" by the device's name:
    // a8, a9, a15); 0 for null or a type without a row.
    static uint32_t ProcIdOfType(const char* type, const char* deviceName);

    // The two steps of a load while the board is open in pyl_scanfast.
    bool ReadConnection(ScanfastBinding& scanfast);
    bool ReadDevices(ScanfastBinding& scanfast);

    // Byte-wise name order.
    std::map<std::string, DeviceEntry> devices;
    ConnectionKind connectionKind = ConnectionKind::NONE;
    uint32_t port = 0;
    // The file's name without folders and extension, in lower case.
    std::string boardName;
    // The path as Load was given it.
    std::string boardPath;
    bool isFernloBoard = false;
};

}  // namespace PYL_GDB_AGENT
