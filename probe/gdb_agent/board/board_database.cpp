/*
 * Turns a board file into the connection kind, port and device map that later lookups read. Load
 * takes one of two paths: a file that FileMentionsFernlo accepts gets one fixed device entry,
 * while other files go through the board-data library behind ScanfastBinding. On that path the
 * text is loaded, a board is created and filled from it, ReadConnection picks the driver kind and
 * port, and ReadDevices fills the map. Board and text are then given back, in that order. The
 * lookups answer 0 or nullptr when they have nothing for a device name.
 */
#include "board_database.h"

#include "driver/scanfast_binding.h"
#include "proc_ids.h"
#include "system/agent_display.h"

namespace PYL_GDB_AGENT {

namespace {

// The records the board-data library checks.
struct CreateRecord {
    uint8_t first = 0;
    uint8_t second = 1;
    uint8_t reserved[2] = {};
    uint32_t units = 256;
    uint32_t capacity = 4096;
};
// The record is passed to the library as raw memory, so its layout must hold: 1 + 1 + 2 + 4 + 4 =
// 12 bytes, with the reserved bytes keeping the two 32-bit fields aligned without hidden padding.
static_assert(sizeof(CreateRecord) == 12);
constexpr uint8_t kReadOptions[8] = {0, 1, 1, 1, 0, 0, 1, 0};

// The text must be lower case, because KindOfDriver lowers the driver name before it searches for
// it.
struct Token {
    const char* text;
    ConnectionKind kind;
};
// The first token found decides.
constexpr Token kEcomTokens[] = {
    {"pylhv2u", ConnectionKind::ECOM_PYLHV2U},
    {"pylhv2e", ConnectionKind::ECOM_PYLHV2E},
    {"nxx", ConnectionKind::ECOM_PYLNXX},
};
// The order matters here: "pyl_serdes_io" is a prefix of "pyl_serdes_iov3", so the longer token
// has to come first or a V3 driver would be taken for POD_SERDES.
constexpr Token kPodTokens[] = {
    {"fernlo", ConnectionKind::FERNLO},
    {"pyl_serdes_iov3", ConnectionKind::POD_SERDES_V3},
    {"pyl_serdes_io", ConnectionKind::POD_SERDES},
    {"libpyll_io", ConnectionKind::POD_PYLL},
};

// Matches by substring, so path, prefix and extension of the driver name do not matter:
// "Lib_NXX.so" becomes "lib_nxx.so", contains "nxx" and gives ECOM_PYLNXX. A name with none of the
// tokens gives the caller's fallback kind.
template <std::size_t N>
ConnectionKind KindOfDriver(const char* driver, const Token (&tokens)[N], ConnectionKind otherwise)
{
    const std::string lower = LowerCase(driver);
    for (const Token& token : tokens) {
        if (lower.find(token.text) != std::string::npos) {
            return token.kind;
        }
    }
    return otherwise;
}

// The handle of the key in the board's context, false when it is not there
// or cannot be asked for.
bool FindContextKey(ScanfastBinding& scanfast, uint32_t context, const char* key, uint64_t& handle)
{
    // A successful Bind does not spare the callers this test: the library functions are checked
    // one by one where they are used, and a missing one is reported by name.
    if (scanfast.getContextHandle == nullptr) {
        ShowScanfastFunctionMissing("JBD_GetContextHandle");
        return false;
    }
    // A call that succeeds is not enough; the key counts as present when the library also sets the
    // flag to 1. Presetting 0 makes an untouched flag mean "not found".
    uint8_t found = 0;
    return scanfast.getContextHandle(scanfast.board, context, key, &handle, &found) == 0 && found == 1;
}

// The kind the driver name of the key names; NONE when its text cannot be
// read.
template <std::size_t N>
ConnectionKind ReadDriverKind(ScanfastBinding& scanfast, uint64_t handle, const Token (&tokens)[N],
                              ConnectionKind otherwise)
{
    if (scanfast.getContextString == nullptr) {
        ShowScanfastFunctionMissing("JBD_GetContextString");
        return ConnectionKind::NONE;
    }
    uint64_t value = 0;
    const char* text = nullptr;
    // NONE differs from the fallback kind: it says that the name could not be read, and
    // ReadConnection turns it into a failed load. An unfamiliar but readable name still loads.
    if (scanfast.getContextString(scanfast.board, handle, &value, &text) != 0 || text == nullptr) {
        return ConnectionKind::NONE;
    }
    return KindOfDriver(text, tokens, otherwise);
}

// Leaves the port as it was when the key is absent. ReadConnection sets it to 0 beforehand, so a
// board without the key ends with port 0.
void ReadPort(ScanfastBinding& scanfast, uint32_t context, const char* key, uint32_t& port)
{
    uint64_t handle = 0;
    if (FindContextKey(scanfast, context, key, handle)) {
        uint32_t value = 0;
        scanfast.GetContextUnsign32(handle, &value);
        port = value;
    }
}

// Cuts the extension at the last dot and then everything up to the last separator of either style,
// so "/opt/boards/Sim_Board.dat" becomes "sim_board". The lower case makes names that differ just
// in case equal.
std::string BoardNameOf(const std::string& path)
{
    std::string name = path;
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
        name.erase(dot);
    }
    for (const char separator : {'/', '\\'}) {
        if (const std::size_t last = name.rfind(separator); last != std::string::npos) {
            name.erase(0, last + 1);
        }
    }
    return LowerCase(name);
}

// Steps 4 to 7 of a load, on a board text that was loaded.
bool ReadLoadedBoard(BoardDatabase& database, ScanfastBinding& scanfast, char* text, uint32_t length)
{
    // The steps build on each other: the board must exist before text is read into it, and its
    // content and context are worked on before connection and devices are asked for. Any failure
    // returns at once without cleaning up, since Load deletes the board and unloads the text
    // whatever the result.
    if (scanfast.createBoard == nullptr) {
        ShowScanfastFunctionMissing("JDB_CreateBoard");
        return false;
    }
    CreateRecord record;
    if (scanfast.createBoard(&scanfast.board, &record) != 0) {
        return false;
    }
    if (scanfast.memoryTextRead == nullptr) {
        ShowScanfastFunctionMissing("JBD_MemoryTextRead");
        return false;
    }
    // Preset to 1, so the read passes only if the library itself writes 0 here as well as
    // returning 0.
    uint8_t error = 1;
    if (scanfast.memoryTextRead(scanfast.board, kReadOptions, text, length, &error) != 0 || error != 0) {
        return false;
    }
    if (scanfast.operateContent == nullptr) {
        ShowScanfastFunctionMissing("JBD_OperateContent");
        return false;
    }
    uint8_t flag = 1;
    if (scanfast.operateContent(scanfast.board, 0, 1, &flag) != 0) {
        return false;
    }
    if (scanfast.operateContext == nullptr) {
        ShowScanfastFunctionMissing("JBD_OperateContext");
        return false;
    }
    uint32_t value = 0;
    if (scanfast.operateContext(scanfast.board, &value, &value, &flag) != 0) {
        return false;
    }
    // The devices are not read when the connection fails, because a board needs both to count as
    // loaded.
    return database.ReadConnection(scanfast) && database.ReadDevices(scanfast);
}

}  // namespace

// Returns true only when both the connection and the devices were read, or when the file is a
// Fernlo board, which needs no library. A failed load leaves boardPath and boardName at their
// earlier values.
bool BoardDatabase::Load(const std::string& path)
{
    isFernloBoard = FileMentionsFernlo(path);
    bool loaded = false;
    if (isFernloBoard) {
        connectionKind = ConnectionKind::FERNLO;
        devices["Fernlo"] = DeviceEntry{PROC_ID_FERNLO, std::string()};
        loaded = true;
    } else {
        ScanfastBinding scanfast;
        if (scanfast.Bind() != 0) {
            Show(kErrorLevel, "Failed to create platform");
            return false;
        }
        if (scanfast.loadBoardData == nullptr) {
            ShowScanfastFunctionMissing("SMG_LoadBoardData");
        } else {
            char* text = nullptr;
            uint32_t length = 0;
            if (scanfast.loadBoardData(path.c_str(), 0, &text, &length) == 0) {
                // From here on the text belongs to this load, so the result is kept in a variable
                // instead of returned: the board and then the text must still be given back after
                // a failure.
                loaded = ReadLoadedBoard(*this, scanfast, text, length);
                if (scanfast.deleteBoard == nullptr) {
                    ShowScanfastFunctionMissing("JBD_DeleteBoard");
                } else {
                    scanfast.deleteBoard(&scanfast.board);
                }
                if (scanfast.unloadBoardData == nullptr) {
                    ShowScanfastFunctionMissing("SMG_UnloadBoardData");
                } else {
                    scanfast.unloadBoardData(&text);
                }
            }
        }
        scanfast.Release();
    }
    if (loaded) {
        boardPath = path;
        boardName = BoardNameOf(path);
    }
    return loaded;
}

// The answer 0 covers two cases: no device of that name, and a device whose type has no known id.
// The name must match the board file's spelling exactly, as the map keys are not lowered.
uint32_t BoardDatabase::GetProcId(const std::string& name) const
{
    const auto found = devices.find(name);
    return found == devices.end() ? 0 : found->second.procId;
}

// The pointer refers to the text inside the map entry, so it must not be kept across another load.
// An unknown device and a device without a parent both give nullptr.
const char* BoardDatabase::GetParentName(const std::string& name) const
{
    const auto found = devices.find(name);
    return found == devices.end() || found->second.parentName.empty() ? nullptr : found->second.parentName.c_str();
}

// "cortex_axx" covers several cores, so for this type the device name decides: type "Cortex_Axx"
// with name "CortexA15_0" gives PROC_ID_CORTEX_A15. Other types are looked up by type alone, and 0
// means no id.
uint32_t BoardDatabase::ProcIdOfType(const char* type, const char* deviceName)
{
    if (type == nullptr) {
        return 0;
    }
    const std::string lowerType = LowerCase(type);
    if (lowerType == "cortex_axx") {
        if (deviceName == nullptr) {
            return 0;
        }
        const std::string lowerName = LowerCase(deviceName);
        if (lowerName.find("a8") != std::string::npos) {
            return PROC_ID_CORTEX_A8;
        }
        if (lowerName.find("a9") != std::string::npos) {
            return PROC_ID_CORTEX_A9;
        }
        if (lowerName.find("a15") != std::string::npos) {
            return PROC_ID_CORTEX_A15;
        }
        return 0;
    }
    return ProcIdOfTypeName(lowerType);
}

// The "scanlib" key takes precedence, and the "brdk" key is tried only when the first is absent.
// If the first is present but its driver name cannot be read, the load fails without trying the
// second. Old port and kind are cleared first so that nothing of an earlier board survives.
bool BoardDatabase::ReadConnection(ScanfastBinding& scanfast)
{
    port = 0;
    connectionKind = ConnectionKind::NONE;
    if (scanfast.getContextIdGlobal == nullptr) {
        ShowScanfastFunctionMissing("JBD_GetContextIdGlobal");
        return false;
    }
    uint32_t context = 0;
    uint8_t found = 0;
    if (scanfast.getContextIdGlobal(scanfast.board, &context, &found) != 0 || found != 1) {
        return false;
    }
    uint64_t handle = 0;
    if (FindContextKey(scanfast, context, "scanlib.ecom_drvr", handle)) {
        connectionKind = ReadDriverKind(scanfast, handle, kEcomTokens, ConnectionKind::ECOM_OTHER);
        ReadPort(scanfast, context, "scanlib.ecom_port", port);
        return connectionKind != ConnectionKind::NONE;
    }
    if (!FindContextKey(scanfast, context, "brdk.pod_drvr", handle)) {
        return false;
    }
    connectionKind = ReadDriverKind(scanfast, handle, kPodTokens, ConnectionKind::POD_OTHER);
    ReadPort(scanfast, context, "brdk.pod_port", port);
    return connectionKind != ConnectionKind::NONE;
}

// Walks the library's device list from first to next and stores an entry per name; a repeated name
// replaces the earlier entry. A board without devices is a failure, and so is a device without a
// name.
bool BoardDatabase::ReadDevices(ScanfastBinding& scanfast)
{
    if (scanfast.getDeviceGlobalFirst == nullptr) {
        ShowScanfastFunctionMissing("JBD_GetDeviceGlobalFirst");
        return false;
    }
    JbdDevice device = 0;
    uint64_t value = 0;
    uint8_t end = 1;
    if (scanfast.getDeviceGlobalFirst(scanfast.board, &device, &value, &end) != 0 || end == 1) {
        return false;
    }
    for (;;) {
        if (scanfast.getDeviceSimple == nullptr) {
            ShowScanfastFunctionMissing("JBD_GetDeviceSimple");
            return false;
        }
        // Receives values that the call hands out but this code does not use.
        uint32_t scratch[7] = {};
        const char* name = nullptr;
        const char* type = nullptr;
        if (scanfast.getDeviceSimple(scanfast.board, device, &scratch[0], &name, &scratch[1], &value, &scratch[2],
                                     &type, &scratch[3], &scratch[4], &scratch[5], &scratch[6]) != 0 ||
            name == nullptr) {
            return false;
        }
        DeviceEntry entry{ProcIdOfType(type, name), std::string()};
        if (scanfast.getDeviceLocalParent == nullptr) {
            ShowScanfastFunctionMissing("JBD_GetDeviceLocalParent");
        } else {
            uint32_t parentValue = 0;
            JbdDevice parent = 0;
            uint8_t noParent = 1;
            uint8_t other = 1;
            // A missing parent is normal, and a failing query is treated the same way: the device
            // is stored with an empty parent name, which GetParentName reports as nullptr.
            if (scanfast.getDeviceLocalParent(scanfast.board, device, &parentValue, &parent, &noParent, &other) == 0 &&
                noParent == 0) {
                const char* parentName = nullptr;
                const char* parentType = nullptr;
                scanfast.getDeviceSimple(scanfast.board, parent, &scratch[0], &parentName, &scratch[1], &value,
                                         &scratch[2], &parentType, &scratch[3], &scratch[4], &scratch[5],
                                         &scratch[6]);
                if (parentName != nullptr) {
                    entry.parentName = parentName;
                }
            }
        }
        devices[name] = entry;
        if (scanfast.getDeviceGlobalNext == nullptr) {
            ShowScanfastFunctionMissing("JBD_GetDeviceGlobalNext");
            return false;
        }
        // Reset before each step, since the previous step left it at another value; an untouched
        // flag then ends the walk instead of repeating it.
        end = 1;
        // The same variable is passed as the current device and as the place for the next one, so
        // nothing after this call may expect the old device in it.
        if (scanfast.getDeviceGlobalNext(scanfast.board, device, &device, &end) != 0) {
            return false;
        }
        if (end == 1) {
            return true;
        }
    }
}

}  // namespace PYL_GDB_AGENT
