// Stand-in for the low-cost probe's library: probes whose settings come from
// the "[sim]" section of their board file, or of the file PYLL_SIM_CONFIG
// names, and from PyllAccessSim_Set; their data ports (data_port.h); a call
// log, kept in memory and appended to the file PYLL_SIM_LOG names
// (README.md).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PylScanfastTesting.h"
#include "PyllAccessTesting.h"
#include "board_text.h"
#include "data_port.h"
#include "platform/environment.h"
#include "pyll_access.h"
#include "stand_in_support/call_log.h"
#include "stream_settings.h"
#include "uString.h"

namespace {

// Any malformed call, unknown handle or unreadable setting.
constexpr int32_t kBadCall = 16;
// The code of a "fail" entry that names none.
constexpr int32_t kDefaultFailCode = -1;
// Probe handles count up from here, apart from pyl_scanfast's scan-manager
// handles, so that one given for the other is refused.
constexpr uintptr_t kFirstProbe = 0x7A000000;

// How long a read of the data port waits when nothing is ready.
constexpr auto kDataPortWait = std::chrono::milliseconds(2);

struct Probe {
    void* scanHandle = nullptr;  // null for a probe PYL_Open gave
    PylBoard::Settings settings;
    // The board's BRDK.POD_VOLTAGE, when its file has one.
    std::optional<std::string> boardVoltage;
    uint32_t hdrReadings = 0;
    PyllSim::StreamSetup setup;
    PyllSim::DataPort port;
};

struct State {
    std::mutex lock;
    std::map<void*, Probe> probes;
    uintptr_t lastProbe = 0;
    PylBoard::Settings overrides;
    // PyllAccessSim_SetStream's bytes, over every probe's "stream".
    std::optional<std::string> stream;
    std::string callLog;
};

State& TheState()
{
    static State& state = *new State;
    return state;
}

using PyllSim::ListItems;
using PyllSim::Trimmed;

// "name:code" split at its colon; the code is nothing when absent.
std::pair<std::string, std::optional<std::string>> NameAndCode(const std::string& item)
{
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) {
        return {item, std::nullopt};
    }
    return {Trimmed(item.substr(0, colon)), Trimmed(item.substr(colon + 1))};
}

void Log(State& state, const std::string& line)
{
    state.callLog += line;
    state.callLog += '\n';
    if (const std::optional<std::string> path = Platform::GetEnvironmentVariable("PYLL_SIM_LOG")) {
        std::ofstream(*path, std::ios::app) << line << '\n';
    }
}

// Logs the call: its name and integer arguments.
template <typename... Numbers>
void Called(State& state, const char* name, Numbers... numbers)
{
    std::string line = name;
    ((line += ' ', line += std::to_string(numbers)), ...);
    Log(state, line);
}

std::optional<std::string> Setting(const State& state, const PylBoard::Settings& own, const char* key)
{
    return PyllSim::SettingsView(state.overrides, own).Text(key);
}

// A number setting, its default when unset; nothing when it is no number.
std::optional<uint32_t> NumberSetting(const State& state, const PylBoard::Settings& own, const char* key,
                                      uint32_t fallback)
{
    return PyllSim::SettingsView(state.overrides, own).Number(key, fallback);
}

int32_t CodeOf(const std::optional<std::string>& code)
{
    if (!code) {
        return kDefaultFailCode;
    }
    const std::optional<int64_t> number = QX_KEL::uString::ToWholeNumber<int64_t>(code->c_str(), 0);
    return number ? static_cast<int32_t>(*number) : kDefaultFailCode;
}

// The code of the "fail" entry that names the call, else nothing.
std::optional<int32_t> FailureOf(const State& state, const PylBoard::Settings& own, const char* call)
{
    const std::optional<std::string> list = Setting(state, own, "fail");
    if (!list) {
        return std::nullopt;
    }
    for (const std::string& item : ListItems(*list)) {
        const auto [name, code] = NameAndCode(item);
        if (name == call) {
            return CodeOf(code);
        }
    }
    return std::nullopt;
}

// What a probe takes from its file: the "[sim]" section and the board's
// supply voltage.
struct ProbeFile {
    PylBoard::Settings sim;
    std::optional<std::string> boardVoltage;
};

// Nothing when the file cannot be read or is malformed.
std::optional<ProbeFile> ReadProbeFile(const std::string& path)
{
    const std::optional<std::string> text = PylBoard::ReadBoardFile(path);
    if (!text) {
        return std::nullopt;
    }
    PylBoard::BoardText board = PylBoard::ParseBoardText(*text);
    if (!board.errors.empty()) {
        return std::nullopt;
    }
    return ProbeFile{std::move(board.sim), board.ContextValue("BRDK.POD_VOLTAGE")};
}

std::optional<ProbeFile> ScanHandleFile(void* scanHandle)
{
    const char* path = PylScanfastTest_BoardPath(scanHandle);
    if (path == nullptr) {
        return std::nullopt;
    }
    return ReadProbeFile(path);
}

// A live probe: one PYL_Open gave and did not close, or one of a scan-manager
// handle that is still open. Probes of closed handles are forgotten here.
Probe* FindProbe(State& state, void* handle)
{
    const auto found = state.probes.find(handle);
    if (found == state.probes.end()) {
        return nullptr;
    }
    if (found->second.scanHandle != nullptr && PylScanfastTest_BoardPath(found->second.scanHandle) == nullptr) {
        state.probes.erase(found);
        return nullptr;
    }
    return &found->second;
}

void ForgetProbesOfClosedHandles(State& state)
{
    for (auto probe = state.probes.begin(); probe != state.probes.end();) {
        if (probe->second.scanHandle != nullptr && PylScanfastTest_BoardPath(probe->second.scanHandle) == nullptr) {
            probe = state.probes.erase(probe);
        } else {
            ++probe;
        }
    }
}

void* NewProbe(State& state, ProbeFile file, void* scanHandle)
{
    Probe probe;
    probe.scanHandle = scanHandle;
    probe.settings = std::move(file.sim);
    probe.boardVoltage = std::move(file.boardVoltage);
    void* handle = reinterpret_cast<void*>(kFirstProbe + (++state.lastProbe << 4));
    state.probes.emplace(handle, std::move(probe));
    return handle;
}

// The frame of a call on a probe: the probe found, then its "fail" entry for
// the call; 0 lets the call's own work go on.
template <typename Work>
int32_t OnProbe(void* handle, const char* call, Work&& work)
{
    State& state = TheState();
    Probe* probe = FindProbe(state, handle);
    if (probe == nullptr) {
        return kBadCall;
    }
    if (const std::optional<int32_t> failure = FailureOf(state, probe->settings, call)) {
        return *failure;
    }
    return work(state, *probe);
}

// A call on a probe: logged with its integer arguments, then its work in
// OnProbe's frame, under the lock.
template <typename Work, typename... Numbers>
int32_t ProbeCall(void* probe, const char* call, Work&& work, Numbers... numbers)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Called(state, call, numbers...);
    return OnProbe(probe, call, std::forward<Work>(work));
}

// The energy-measurement calls that only record themselves.
template <typename... Numbers>
int32_t RecordedCall(void* probe, const char* call, Numbers... numbers)
{
    return ProbeCall(probe, call, [](State&, Probe&) { return 0; }, numbers...);
}

// The debug-access calls on a scan-manager handle.
int32_t ScanHandleCall(void* scanHandle, const char* call)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Called(state, call);
    const std::optional<ProbeFile> file = ScanHandleFile(scanHandle);
    if (!file) {
        return kBadCall;
    }
    return FailureOf(state, file->sim, call).value_or(0);
}

// The measured value of a product test, nothing for a test number there is
// none of or a setting that is no number.
std::optional<uint32_t> ProductTestReading(const State& state, Probe& probe, uint32_t test)
{
    switch (test) {
    case 0:
        return NumberSetting(state, probe.settings, "vbus_mv", 5000);
    case 1:
        return NumberSetting(state, probe.settings, "ldo_mv", 3300);
    case 2:
        return NumberSetting(state, probe.settings, "xtal_hz", 12000000);
    case 3: {
        const std::vector<std::string> words = ListItems(Setting(state, probe.settings, "hdr").value_or("0x1A5"));
        if (words.empty()) {
            return std::nullopt;
        }
        const std::size_t reading = std::min<std::size_t>(probe.hdrReadings++, words.size() - 1);
        return QX_KEL::uString::ToWholeNumber<uint32_t>(words[reading].c_str(), 0);
    }
    default:
        return std::nullopt;
    }
}

// The code "product_test_fail" gives the test, else nothing.
std::optional<int32_t> ProductTestFailure(const State& state, const Probe& probe, uint32_t test)
{
    const std::optional<std::string> list = Setting(state, probe.settings, "product_test_fail");
    if (!list) {
        return std::nullopt;
    }
    for (const std::string& item : ListItems(*list)) {
        const auto [number, code] = NameAndCode(item);
        if (QX_KEL::uString::ToWholeNumber<uint32_t>(number.c_str(), 10) == test) {
            return CodeOf(code);
        }
    }
    return std::nullopt;
}

// The data port's settings of the probe (README.md, "Data port"); nothing
// when one is malformed or the stream file cannot be read.
std::optional<PyllSim::StreamSettings> StreamSettingsOf(const State& state, const Probe& probe)
{
    return PyllSim::ReadStreamSettings(PyllSim::SettingsView(state.overrides, probe.settings), probe.boardVoltage,
                                       state.stream);
}

}  // namespace

QX_EXPORT_C void* PYL_GetHandle(void* scanHandle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Called(state, "PYL_GetHandle");
    ForgetProbesOfClosedHandles(state);
    std::optional<ProbeFile> file = ScanHandleFile(scanHandle);
    if (!file || FailureOf(state, file->sim, "PYL_GetHandle")) {
        return nullptr;
    }
    for (auto& [handle, probe] : state.probes) {
        if (probe.scanHandle == scanHandle) {
            return handle;
        }
    }
    return NewProbe(state, std::move(*file), scanHandle);
}

QX_EXPORT_C int32_t PYL_Version(void* probe, uint32_t* firmwareVersion, uint32_t* hardwareVersion)
{
    return ProbeCall(probe, "PYL_Version", [&](State& state, Probe& found) {
        const std::optional<uint32_t> firmware = NumberSetting(state, found.settings, "firmware", 1);
        const std::optional<uint32_t> hardware = NumberSetting(state, found.settings, "hardware", 40);
        if (firmwareVersion == nullptr || hardwareVersion == nullptr || !firmware || !hardware) {
            return kBadCall;
        }
        *firmwareVersion = *firmware;
        *hardwareVersion = *hardware;
        return 0;
    });
}

QX_EXPORT_C int32_t PYL_Open(void** probe, uint32_t setting1, uint32_t setting2, uint32_t setting3)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Called(state, "PYL_Open", setting1, setting2, setting3);
    if (probe == nullptr || setting1 != 0 || setting2 != 0 || setting3 != 0) {
        return kBadCall;
    }
    ProbeFile file;
    if (const std::optional<std::string> path = Platform::GetEnvironmentVariable("PYLL_SIM_CONFIG")) {
        std::optional<ProbeFile> read = ReadProbeFile(*path);
        if (!read) {
            return kBadCall;
        }
        file = std::move(*read);
    }
    if (const std::optional<int32_t> failure = FailureOf(state, file.sim, "PYL_Open")) {
        return *failure;
    }
    *probe = NewProbe(state, std::move(file), nullptr);
    return 0;
}

QX_EXPORT_C int32_t PYL_Close(void** probe)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Called(state, "PYL_Close");
    if (probe == nullptr) {
        return kBadCall;
    }
    const Probe* found = FindProbe(state, *probe);
    if (found == nullptr || found->scanHandle != nullptr) {
        return kBadCall;
    }
    if (const std::optional<int32_t> failure = FailureOf(state, found->settings, "PYL_Close")) {
        return *failure;
    }
    state.probes.erase(*probe);
    *probe = nullptr;
    return 0;
}

QX_EXPORT_C int32_t PYL_SendRecvScan(void* probe, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                                     uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9, uint32_t a10, uint32_t a11,
                                     uint32_t* sendValue, uint32_t* receiveValue, uint32_t a12, uint32_t a13)
{
    const auto scan = [&](State&, Probe&) {
        // The one scan the energy library sends: anything else is refused.
        const std::vector<uint32_t> arguments{a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13};
        const std::vector<uint32_t> expected{4, 4, 1, 2, 1, 0, 6, 0, 1, 2, 2, 2, 2};
        if (arguments != expected || sendValue == nullptr || receiveValue == nullptr || *sendValue != 6 ||
            *receiveValue != 0) {
            return kBadCall;
        }
        return 0;
    };
    return ProbeCall(probe, "PYL_SendRecvScan", scan, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13);
}

QX_EXPORT_C int32_t CMAPI_Acquire(void* scanHandle)
{
    return ScanHandleCall(scanHandle, "CMAPI_Acquire");
}

QX_EXPORT_C int32_t CMAPI_Connect(void* scanHandle, uint32_t* value)
{
    return value == nullptr ? kBadCall : ScanHandleCall(scanHandle, "CMAPI_Connect");
}

QX_EXPORT_C int32_t CMAPI_Release(void* scanHandle)
{
    return ScanHandleCall(scanHandle, "CMAPI_Release");
}

QX_EXPORT_C int32_t JM_Start(void* probe)
{
    return ProbeCall(probe, "JM_Start", [](State& state, Probe& found) {
        const std::optional<PyllSim::StreamSettings> settings = StreamSettingsOf(state, found);
        if (!settings) {
            return kBadCall;
        }
        found.port.Start(*settings, found.setup, PyllSim::Clock::now());
        return 0;
    });
}

QX_EXPORT_C int32_t JM_Stop(void* probe)
{
    return ProbeCall(probe, "JM_Stop", [](State&, Probe& found) {
        found.port.Stop(PyllSim::Clock::now());
        return 0;
    });
}

QX_EXPORT_C int32_t JM_Calibrate(void* probe, int32_t loadIndex, uint32_t* sum, uint32_t* count)
{
    if (sum == nullptr || count == nullptr) {
        return kBadCall;
    }
    *sum = 0;
    *count = 0;
    const auto calibrate = [&](State& state, Probe& found) {
        const std::optional<PyllSim::EnergyModel> model =
            PyllSim::ReadEnergyModel(PyllSim::SettingsView(state.overrides, found.settings), found.boardVoltage);
        if (!model) {
            return kBadCall;
        }
        const std::optional<PyllSim::CalibrationReading> reading = PyllSim::Calibrate(
            *model, found.setup.deviceKind, found.setup.range, found.setup.frequency, loadIndex);
        if (!reading) {
            return kBadCall;
        }
        *sum = reading->sum;
        *count = reading->count;
        return 0;
    };
    return ProbeCall(probe, "JM_Calibrate", calibrate, loadIndex);
}

QX_EXPORT_C int32_t JM_Setup(void* probe, uint32_t deviceKind, uint32_t samplingFrequency, uint32_t mode,
                             uint8_t trigger)
{
    const auto setUp = [&](State&, Probe& found) {
        found.setup.deviceKind = deviceKind;
        found.setup.frequency = samplingFrequency;
        found.setup.mode = mode;
        return 0;
    };
    return ProbeCall(probe, "JM_Setup", setUp, deviceKind, samplingFrequency, mode, static_cast<uint32_t>(trigger));
}

QX_EXPORT_C int32_t JM_Setup_Range(void* probe, uint32_t range)
{
    const auto setUp = [&](State&, Probe& found) {
        found.setup.range = range;
        return 0;
    };
    return ProbeCall(probe, "JM_Setup_Range", setUp, range);
}

QX_EXPORT_C int32_t JM_Setup_Dig(void* probe, uint32_t digital)
{
    const auto setUp = [&](State&, Probe& found) {
        found.setup.digital = digital;
        return 0;
    };
    return ProbeCall(probe, "JM_Setup_Dig", setUp, digital);
}

QX_EXPORT_C int32_t JM_DCDC_GetMCUVersion(void* probe, uint32_t* version)
{
    if (version == nullptr) {
        return kBadCall;
    }
    *version = 0;
    const auto read = [&](State& state, Probe& found) {
        const std::optional<uint32_t> setting = NumberSetting(state, found.settings, "dcdc_version", 0x0102);
        if (!setting) {
            return kBadCall;
        }
        *version = *setting;
        return 0;
    };
    return ProbeCall(probe, "JM_DCDC_GetMCUVersion", read);
}

QX_EXPORT_C int32_t JM_DCDC_RestartMCU(void* probe)
{
    return RecordedCall(probe, "JM_DCDC_RestartMCU");
}

QX_EXPORT_C int32_t JM_DCDC_SetVcc(void* probe, uint32_t millivolts)
{
    return RecordedCall(probe, "JM_DCDC_SetVcc", millivolts);
}

QX_EXPORT_C int32_t JM_DCDC_PowerDownMCU(void* probe)
{
    return RecordedCall(probe, "JM_DCDC_PowerDownMCU");
}

QX_EXPORT_C int32_t JM_Cleanup(void* probe)
{
    return RecordedCall(probe, "JM_Cleanup");
}

QX_EXPORT_C int32_t PYL_ReadDataPort(void* probe, void* buffer, uint32_t bufferBytes, int32_t* bytesRead)
{
    State& state = TheState();
    const uint32_t capacity = std::min<uint32_t>(bufferBytes, INT32_MAX);
    PyllSim::Clock::duration wait{};
    const auto read = [&](State&, Probe& found) {
        if (bytesRead == nullptr || (buffer == nullptr && bufferBytes != 0)) {
            return kBadCall;
        }
        *bytesRead = static_cast<int32_t>(found.port.Read(static_cast<uint8_t*>(buffer), capacity,
                                                          PyllSim::Clock::now()));
        wait = *bytesRead == 0 ? found.port.WaitForMore(kDataPortWait) : PyllSim::Clock::duration::zero();
        return 0;
    };
    int32_t status = 0;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        status = OnProbe(probe, "PYL_ReadDataPort", read);
    }
    if (status != 0 || wait == PyllSim::Clock::duration::zero()) {
        return status;
    }
    // Nothing was ready: one more look after the wait, without the lock, so
    // that the probe's other calls go on meanwhile.
    std::this_thread::sleep_for(wait);
    std::lock_guard<std::mutex> hold(state.lock);
    return OnProbe(probe, "PYL_ReadDataPort", read);
}

QX_EXPORT_C int32_t PYL_ProductTest(void* probe, uint32_t test, uint32_t* result)
{
    const auto productTest = [&](State& state, Probe& found) {
        const std::optional<uint32_t> reading = ProductTestReading(state, found, test);
        if (result == nullptr || !reading) {
            return kBadCall;
        }
        *result = *reading;
        return ProductTestFailure(state, found, test).value_or(0);
    };
    return ProbeCall(probe, "PYL_ProductTest", productTest, test);
}

QX_EXPORT_C void PyllAccessSim_Set(const char* key, const char* value)
{
    if (key == nullptr) {
        return;
    }
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    PylBoard::Settings& overrides = state.overrides;
    for (auto setting = overrides.begin(); setting != overrides.end();) {
        setting = PylBoard::SameKey(setting->first, key) ? overrides.erase(setting) : setting + 1;
    }
    if (value != nullptr) {
        overrides.emplace_back(key, value);
    }
}

QX_EXPORT_C void PyllAccessSim_SetStream(const void* bytes, uint32_t length)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (bytes == nullptr) {
        state.stream.reset();
    } else {
        state.stream.emplace(static_cast<const char*>(bytes), length);
    }
}

QX_EXPORT_C uint32_t PyllAccessSim_CallLog(char* buffer, uint32_t capacity)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return StandInSupport::CopyLog(state.callLog, buffer, capacity);
}

QX_EXPORT_C void PyllAccessSim_Reset()
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.overrides.clear();
    state.stream.reset();
    state.callLog.clear();
    for (auto& [handle, probe] : state.probes) {
        probe.hdrReadings = 0;
    }
}
