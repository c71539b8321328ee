/*
 * Answers questions about a debug probe from its board file and hardware version, and opens and
 * connects it for a measurement. The queries load the board data anew for each call, open the scan
 * manager where they need the hardware version, and give both back before they return. OpenProbe
 * instead leaves its handles with the caller; the two connect functions work on such handles,
 * together with a family number of the kind the Find functions report. Failures come back as a
 * status, an exception or an empty version, depending on the function.
 */
#include "probe_checks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "jm_exception.h"
#include "last_error.h"
#include "pyl_scanfast.h"
#include "pyll_access.h"

namespace Joulemark {

namespace {

constexpr uint16_t kProbeVersions[] = {33, 35, 40, 43, 45};
// The open options of the version checks and of a measurement in mode 0.
constexpr uint32_t kOptionsEnergyOnly = 8;
constexpr uint32_t kBypassFamilyType = 4;
constexpr uint32_t kFamilyNameBytes = 256;

// The board data of one check, given back when the check is over.
class LoadedBoardData {
public:
    explicit LoadedBoardData(const std::string& file) : status_(SMG_LoadBoardData(file.c_str(), 0, &data_, &index_))
    {
    }
    ~LoadedBoardData()
    {
        // Goes by the pointer and not the status, so data handed out by a load that then failed is
        // given back too.
        if (data_ != nullptr) {
            SMG_UnloadBoardData(&data_);
        }
    }
    // A copy would hold the same pointer and unload the data a second time.
    LoadedBoardData(const LoadedBoardData&) = delete;
    LoadedBoardData& operator=(const LoadedBoardData&) = delete;

    int32_t Status() const { return status_; }
    char* Data() const { return data_; }
    uint32_t Index() const { return index_; }

private:
    char* data_ = nullptr;
    uint32_t index_ = 0;
    // Must stay the last member: its initializer calls SMG_LoadBoardData, which writes through
    // data_ and index_. Declared earlier, it would run first, and their own initializers would
    // then overwrite the results.
    const int32_t status_;
};

template <std::size_t Bytes, typename T>
void Put(std::array<unsigned char, Bytes>& record, std::size_t offset, T value)
{
    // The width written is that of the argument's type, so callers choose it with care:
    // uint16_t{1} fills two bytes, a plain 1 would fill four. memcpy needs no alignment of the
    // byte array.
    std::memcpy(record.data() + offset, &value, sizeof value);
}

// The scan-manager open record; every byte not named is 0.
std::array<unsigned char, kSmgOpenRecordBytes> OpenRecord(uint32_t options, uint32_t boardIndex, char* boardData)
{
    std::array<unsigned char, kSmgOpenRecordBytes> record{};
    Put(record, 28, options);
    Put(record, 32, uint16_t{1});
    Put(record, 88, boardIndex);
    Put(record, 96, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(boardData)));
    return record;
}

// The family-select record of SMG_call; every byte not named is 0.
std::array<unsigned char, kSmgFamilySelectRecordBytes> FamilySelectRecord(void* scanHandle, uint32_t family)
{
    std::array<unsigned char, kSmgFamilySelectRecordBytes> record{};
    Put(record, 0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(scanHandle)));
    Put(record, 24, family);
    Put(record, 86, uint16_t{1});
    return record;
}

int32_t SelectFamily(void* scanHandle, uint32_t family)
{
    std::array<unsigned char, kSmgFamilySelectRecordBytes> record = FamilySelectRecord(scanHandle, family);
    return SMG_call(kSmgSelectFamilyCommand, record.data());
}

void LowerCase(char* text)
{
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF, which a plain char above 127 can be.
    for (; *text != '\0'; ++text) {
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
    }
}

// A "[context]" value of the board, nothing when the key is absent; the
// failing status when the call fails.
struct ConfigValue {
    int32_t status = 0;
    std::optional<std::string> value;
};

ConfigValue ReadConfigVariable(const LoadedBoardData& board, const char* key, uint32_t bufferBytes)
{
    std::string buffer(bufferBytes, '\0');
    uint16_t found = 0;
    ConfigValue result;
    result.status = SMG_GetConfigVariable(board.Data(), 0, key, &found, 0, 0, buffer.data(), bufferBytes);
    // An absent key is no failure: the status stays 0 and the value stays empty, so callers have
    // to look at both.
    if (result.status == 0 && found != 0) {
        // Ends the text inside the buffer even if the call filled it to the last byte.
        buffer.back() = '\0';
        result.value = buffer.c_str();
    }
    return result;
}

// The probe's 16-bit hardware version, nothing when it cannot be read. A
// board or scan-manager handle that cannot be had is told in the last error.
std::optional<uint16_t> ReadProbeHardwareVersion(const std::string& file)
{
    LoadedBoardData board(file);
    if (board.Status() != 0) {
        SetLastErrorKeepingPlace(board.Status(), "Failed to open debug probe handle.");
        return std::nullopt;
    }
    std::array<unsigned char, kSmgOpenRecordBytes> record = OpenRecord(kOptionsEnergyOnly, board.Index(), board.Data());
    void* scanHandle = nullptr;
    if (const int32_t status = SMG_open(&scanHandle, record.data())) {
        SetLastErrorKeepingPlace(status, "Failed to open debug probe handle.");
        return std::nullopt;
    }
    std::optional<uint16_t> version;
    // A missing probe handle or a failing PYL_Version gives an empty version without touching the
    // last error here, unlike the two failures above.
    if (void* probe = PYL_GetHandle(scanHandle)) {
        uint32_t firmware = 0;
        uint32_t hardware = 0;
        if (PYL_Version(probe, &firmware, &hardware) == 0) {
            // Keeps the low 16 bits: 0x00010021 becomes 0x0021, which is 33.
            version = static_cast<uint16_t>(hardware);
        }
    }
    // Reached with or without a version, and before the destructor of board unloads the data the
    // scan manager was opened with.
    SMG_close(&scanHandle);
    return version;
}

// Walks the scan families from 1 until the test takes one.
template <typename Takes>
int32_t FindFamily(const std::string& file, uint8_t* found, uint32_t* family, Takes takes)
{
    if (found == nullptr || family == nullptr) {
        return kBadParameter;
    }
    *found = 0;
    LoadedBoardData board(file);
    if (board.Status() != 0) {
        return board.Status();
    }
    // There is no upper bound. The walk ends at the first family the test takes or at the first
    // failing SMG_GetFamilyInfo, whose status is returned with *found still 0. A caller therefore
    // sees a search without a match as a non-zero status.
    for (uint32_t number = 1;; ++number) {
        uint32_t value = 0;
        uint32_t type = 0;
        uint32_t scratch = 0;
        char name[kFamilyNameBytes] = {};
        if (const int32_t status =
                SMG_GetFamilyInfo(board.Data(), number, &value, &type, &scratch, &scratch, name, kFamilyNameBytes)) {
            return status;
        }
        name[kFamilyNameBytes - 1] = '\0';
        LowerCase(name);
        if (takes(std::string(name), type)) {
            *family = number;
            *found = 1;
            return 0;
        }
    }
}

}  // namespace

void CheckProbeSupportsJoulemark(const std::string& file)
{
    const JMException refusal("Debug probe does not support Joulemark.");
    {
        // The inner block unloads this board data before ProbeHasJoulemarkHardware loads the same
        // file again.
        LoadedBoardData board(file);
        if (board.Status() != 0) {
            throw refusal;
        }
        ConfigValue driver = ReadConfigVariable(board, "BRDK.POD_DRVR", 255);
        if (driver.status != 0 || !driver.value) {
            throw refusal;
        }
        LowerCase(driver.value->data());
        // A substring search on the lower-cased value, so folder, letter case and extension do not
        // matter: "C:\probe\bin\PYLL_IO.DLL" passes. The dot keeps out longer names such as
        // "pyll_io2.dll".
        if (driver.value->find("pyll_io.") == std::string::npos) {
            throw refusal;
        }
    }
    if (!ProbeHasJoulemarkHardware(file)) {
        throw refusal;
    }
}

bool ProbeHasJoulemarkHardware(const std::string& file)
{
    const std::optional<uint16_t> version = ReadProbeHardwareVersion(file);
    return version && std::find(std::begin(kProbeVersions), std::end(kProbeVersions), *version) !=
                          std::end(kProbeVersions);
}

TargetSupport GetTargetJoulemarkSupport(const std::string& file)
{
    // A version that cannot be read counts as 0 and so gives kUnrestricted, the same answer as a
    // version not listed here.
    switch (ReadProbeHardwareVersion(file).value_or(0)) {
    case 33:
    case 35:
    case 40:
        return kAnalogAndDigital;
    case 43:
        return kDigitalOnly;
    case 45:
        return kAnalogOnly;
    default:
        return kUnrestricted;
    }
}

// Absent keys leave the defaults, 0 and 0xFFFFFFFF, and still return 0. Every failure becomes
// kBadParameter, whatever the library's status was, and *suppliesPower may already be set when the
// voltage is refused.
int32_t ReadProbePowerSettings(const std::string& file, uint8_t* suppliesPower, uint32_t* voltage)
{
    if (suppliesPower == nullptr || voltage == nullptr) {
        return kBadParameter;
    }
    *suppliesPower = 0;
    *voltage = 0xFFFFFFFF;
    LoadedBoardData board(file);
    if (board.Status() != 0) {
        return kBadParameter;
    }
    const ConfigValue supply = ReadConfigVariable(board, "BRDK.POD_SUPPLY", 255);
    if (supply.status != 0) {
        return kBadParameter;
    }
    if (supply.value) {
        *suppliesPower = std::strtol(supply.value->c_str(), nullptr, 10) != 0 ? 1 : 0;
    }
    const ConfigValue volts = ReadConfigVariable(board, "BRDK.POD_VOLTAGE", 255);
    if (volts.status != 0) {
        return kBadParameter;
    }
    if (volts.value) {
        // Truncated toward zero: 3.3 V is 3300 mV.
        const double millivolts = std::strtod(volts.value->c_str(), nullptr) * 1000.0;
        // Written as a negated range so that NaN is refused as well. The bound keeps the cast
        // below defined: 5000000 V would be 5000000000 mV, more than 32 bits hold.
        if (!(millivolts >= 0.0 && millivolts < 4294967296.0)) {
            return kBadParameter;
        }
        *voltage = static_cast<uint32_t>(millivolts);
    }
    return 0;
}

// Each result goes straight into the caller's pointers and nothing is undone on a throw, so
// whatever was obtained before the failing step remains with the caller to release.
void OpenProbe(const std::string& file, uint32_t mode, void** scanHandle, void** probeHandle,
               std::unique_ptr<IEmulatorComm>& comm, char** boardData, uint32_t* boardIndex)
{
    if (SMG_LoadBoardData(file.c_str(), 0, boardData, boardIndex) != 0) {
        throw JMException("Failed to open debug probe port.");
    }
    std::array<unsigned char, kSmgOpenRecordBytes> record =
        OpenRecord(mode == 0 ? kOptionsEnergyOnly : 0, *boardIndex, *boardData);
    if (SMG_open(scanHandle, record.data()) != 0) {
        throw JMException("Failed to open debug probe port.");
    }
    *probeHandle = PYL_GetHandle(*scanHandle);
    if (*probeHandle == nullptr) {
        throw JMException("Failed to obtain debug probe handle.");
    }
    // The nothrow form yields null when memory runs out, which lets that failure leave as a
    // JMException like the others.
    comm.reset(new (std::nothrow) EmulatorComm_PYLL(probeHandle));
    if (!comm) {
        throw JMException("Failed to allocate debug probe handle.");
    }
}

int32_t FindBypassFamily(const std::string& file, uint8_t* found, uint32_t* family)
{
    // Names arrive in lower case, so the comparison literal must be lower case too. The type has
    // to fit as well, whereas FindDapFamily goes by the name alone.
    return FindFamily(file, found, family,
                      [](const std::string& name, uint32_t type) { return name == "bypass" && type == kBypassFamilyType; });
}

int32_t FindDapFamily(const std::string& file, uint8_t* found, uint32_t* family)
{
    return FindFamily(file, found, family, [](const std::string& name, uint32_t) { return name == "cs_dap"; });
}

int32_t IsTwoPinCJtag(const std::string& file, uint8_t* twoPin)
{
    if (twoPin == nullptr) {
        return kBadParameter;
    }
    *twoPin = 0;
    LoadedBoardData board(file);
    if (board.Status() != 0) {
        return board.Status();
    }
    // An absent key leaves the value empty, which compares unequal to "only_two" and so reports 0.
    // The comparison is case-sensitive, since this value is not lower-cased.
    const ConfigValue width = ReadConfigVariable(board, "DOT7.TS_PIN_WIDTH", 256);
    if (width.status != 0) {
        return width.status;
    }
    *twoPin = width.value == "only_two" ? 1 : 0;
    return 0;
}

// On success the scan manager stays acquired for the caller; on failure after the acquire it is
// released here and the first failing status is returned.
int32_t ConnectThroughBypass(void* scanHandle, void* probeHandle, uint32_t bypassFamily)
{
    if (const int32_t status = SMG_acquire(scanHandle)) {
        return status;
    }
    int32_t status = SelectFamily(scanHandle, bypassFamily);
    if (status == 0) {
        uint32_t send = 6;
        uint32_t receive = 0;
        status = PYL_SendRecvScan(probeHandle, 4, 4, 1, 2, 1, 0, 6, 0, 1, 2, 2, &send, &receive, 2, 2);
    }
    if (status != 0) {
        SMG_release(scanHandle);
    }
    return status;
}

int32_t ConnectThroughDap(void* scanHandle, uint32_t dapFamily)
{
    if (const int32_t status = SMG_acquire(scanHandle)) {
        return status;
    }
    int32_t status = SelectFamily(scanHandle, dapFamily);
    if (status == 0) {
        // The steps are nested so that each is undone only if it succeeded: a failed connect
        // releases CMAPI first and the scan manager after it, while a failed CMAPI_Acquire
        // releases the scan manager alone. On success both stay held.
        status = CMAPI_Acquire(scanHandle);
        if (status == 0) {
            uint32_t connection = 0;
            status = CMAPI_Connect(scanHandle, &connection);
            if (status != 0) {
                CMAPI_Release(scanHandle);
            }
        }
    }
    if (status != 0) {
        SMG_release(scanHandle);
    }
    return status;
}

}  // namespace Joulemark
