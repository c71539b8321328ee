// The target-access stand-in: a target adapter per device of a debug board,
// linked to the adapter of the device's parent. Each adapter is attached to
// the simulated core SimTarget_Get(<device reference "board/cpu">), the name
// the simulated debugger drivers use, so that memory and register calls
// reach the core its driver drives. Test controls: TgtAccessTesting.h.
#include <cstring>
#include <mutex>
#include <string>

#include "EmuTgtLink.h"
#include "KtfDriver.h"
#include "SimTarget.h"
#include "TgtAccessTesting.h"
#include "platform/export.h"
#include "stand_in_support/call_log.h"

namespace {

using Qx::Kel::Lumen::ProcessorInfo;
using Qx::Kel::Lumen::TargetAdapter;

constexpr int kFailed = -1;
constexpr uint32_t kFirstCoreRegister = 0x200;
constexpr uint32_t kLastCoreRegister = 0x210;

struct CpuPart {
    const char* part;
    uint32_t driverId;
};

// The CPU part of a driver file's name ("...pylh_driver<part>.dvr") and the
// id a driver of that part reports.
constexpr CpuPart kCpuParts[] = {
    {"cortexm", Ktf::DriverId(Ktf::kFamilyArm, 14, 0, 0)},
    {"cortexa", Ktf::DriverId(Ktf::kFamilyArm, 12, 0, 0)},
    {"cortexa9", Ktf::DriverId(Ktf::kFamilyArm, 9, 0, 0)},
    {"cortexa15", Ktf::DriverId(Ktf::kFamilyArm, 15, 0, 0)},
    {"cortexr", Ktf::DriverId(Ktf::kFamilyArm, 13, 0, 0)},
    {"cs_dap", Ktf::DriverId(Ktf::kFamilyDebugPort, 1, 0, 0)},
    {"tapsel_c", Ktf::DriverId(Ktf::kFamilyRouter, 2, 0, 0)},
    {"q4x", Ktf::DriverId(Ktf::kFamilyDsp, 10, 0, 0)},
    {"q3x_plus", Ktf::DriverId(Ktf::kFamilyDsp, 18, 0, 0)},
};

uint32_t DriverIdOfPath(const std::string& path)
{
    const std::size_t marker = path.rfind("_driver");
    const std::size_t dot = path.rfind(".dvr");
    if (marker == std::string::npos || dot == std::string::npos || dot < marker) {
        return 0;
    }
    const std::string part = path.substr(marker + 7, dot - marker - 7);
    for (const CpuPart& row : kCpuParts) {
        if (part == row.part) {
            return row.driverId;
        }
    }
    return 0;
}

struct State {
    std::mutex lock;
    std::string callLog;
    bool failCreate = false;
    int32_t connectResult = 0;
    uint32_t created = 0;
};

State& TheState()
{
    static State& state = *new State;
    return state;
}

class Info final : public ProcessorInfo {
public:
    Info(uint32_t idWord, std::string name) : idWord_(idWord), name_(std::move(name)) {}
    uint32_t GetIdWord() override { return idWord_; }
    uint32_t GetNumber() override { return 1; }
    void GetName(char* buffer, uint32_t size) override
    {
        if (buffer != nullptr && size > 0) {
            const std::size_t copied = name_.size() < size - 1 ? name_.size() : size - 1;
            std::memcpy(buffer, name_.data(), copied);
            buffer[copied] = '\0';
        }
    }

private:
    uint32_t idWord_;
    std::string name_;
};

class Adapter final : public TargetAdapter {
public:
    Adapter(uint32_t number, const std::string& driverPath, const std::string& reference, TargetAdapter* parent)
        : number_(number),
          info_(DriverIdOfPath(driverPath), reference),
          target_(SimTarget_Get(reference.c_str())),
          parent_(parent)
    {
    }
    ~Adapter() override = default;

    uint32_t number() const { return number_; }

    void HostOperation00(void*) override {}
    int GetProcessorInfo(ProcessorInfo** info) override
    {
        if (info == nullptr) {
            return kFailed;
        }
        *info = &info_;
        return 0;
    }
    uint32_t GetProcessorNumber() override { return 1; }
    void* HostOperation03() override { return nullptr; }
    // Whole aligned words over the core's bus; length counts bytes, 4 a word.
    int WriteMemory(const uint32_t* data, uint32_t address, uint32_t length, uint16_t) override
    {
        if (data == nullptr || address % 4 != 0 || length % 4 != 0) {
            return kFailed;
        }
        for (uint32_t word = 0; word < length / 4; ++word) {
            if (SimTarget_BusWrite(target_, address + 4 * word, 4, data[word]) != 0) {
                return kFailed;
            }
        }
        return 0;
    }
    int ReadMemory(uint32_t* data, uint32_t address, uint32_t length, uint16_t) override
    {
        if (data == nullptr || address % 4 != 0 || length % 4 != 0) {
            return kFailed;
        }
        for (uint32_t word = 0; word < length / 4; ++word) {
            if (SimTarget_BusRead(target_, address + 4 * word, 4, &data[word]) != 0) {
                return kFailed;
            }
        }
        return 0;
    }
    // The driver's register ids: 0x200 to 0x210 for the core's selectors 0 to 16.
    int WriteRegister(uint32_t id, uint32_t value) override
    {
        if (id < kFirstCoreRegister || id > kLastCoreRegister) {
            return kFailed;
        }
        return SimTarget_SetCoreRegister(target_, id - kFirstCoreRegister, value) == 0 ? 0 : kFailed;
    }
    int ReadRegister(uint32_t id, uint32_t* value) override
    {
        if (value == nullptr || id < kFirstCoreRegister || id > kLastCoreRegister) {
            return kFailed;
        }
        *value = SimTarget_GetCoreRegister(target_, id - kFirstCoreRegister);
        return 0;
    }
    int GetRegisterId(const char*, uint32_t*) override { return kFailed; }
    int ModifyMemoryMap(uint32_t, uint32_t) override { return kFailed; }
    int HostOperation10(int32_t, int32_t, uint64_t) override { return kFailed; }
    bool HostOperation11() override { return false; }
    int HostOperation12() override { return kFailed; }
    int HostOperation13() override { return kFailed; }
    int HostOperation14() override { return kFailed; }
    int HostOperation15() override { return kFailed; }
    bool GetState() override { return connected_; }
    int Connect() override
    {
        State& state = TheState();
        std::lock_guard<std::mutex> hold(state.lock);
        connected_ = state.connectResult == 0;
        return state.connectResult;
    }
    int HostOperation18(int32_t, uint64_t) override { return kFailed; }
    void HostOperation19(void*) override {}
    TargetAdapter* GetDebugPortAdapter() override { return parent_; }
    int HostOperation21() override
    {
        connected_ = false;
        return 0;
    }
    void* GetInterface(int) override { return nullptr; }
    intptr_t HostOperation23(void*) override { return 0; }

private:
    uint32_t number_;
    Info info_;
    SimTarget* target_;
    TargetAdapter* parent_;
    bool connected_ = false;
};

}  // namespace

#ifndef TGTACCESS_WITHOUT_CREATE
namespace {

const char* Text(const char* text)
{
    return text != nullptr ? text : "";
}

}  // namespace

QX_EXPORT_C TargetAdapter* CreateTargetAdapter(const char* driverPath, const char* deviceReference,
                                               const char* boardPath, uint32_t port, TargetAdapter* parent)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    const uint32_t parentNumber = parent != nullptr ? static_cast<Adapter*>(parent)->number() : 0;
    Adapter* adapter = nullptr;
    if (!state.failCreate && deviceReference != nullptr) {
        adapter = new Adapter(++state.created, Text(driverPath), deviceReference, parent);
    }
    state.callLog += "CreateTargetAdapter " + std::to_string(adapter != nullptr ? adapter->number() : 0) + " " +
                     Text(driverPath) + " " + Text(deviceReference) + " " + Text(boardPath) + " " +
                     std::to_string(port) + " " + std::to_string(parentNumber) + "\n";
    return adapter;
}
#endif

QX_EXPORT_C void DeleteTargetAdapter(TargetAdapter* adapter)
{
    if (adapter == nullptr) {
        return;
    }
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Adapter* own = static_cast<Adapter*>(adapter);
    state.callLog += "DeleteTargetAdapter " + std::to_string(own->number()) + "\n";
    delete own;
}

QX_EXPORT_C uint32_t TgtAccessTest_CallLog(char* buffer, uint32_t capacity)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return StandInSupport::CopyLog(state.callLog, buffer, capacity);
}

QX_EXPORT_C void TgtAccessTest_ClearCallLog()
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.callLog.clear();
}

QX_EXPORT_C int32_t TgtAccessTest_Fail(const char* call, int32_t value)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (call != nullptr && std::strcmp(call, "CreateTargetAdapter") == 0) {
        state.failCreate = value != 0;
        return 0;
    }
    if (call != nullptr && std::strcmp(call, "Connect") == 0) {
        state.connectResult = value;
        return 0;
    }
    return -1;
}

QX_EXPORT_C void TgtAccessTest_Reset()
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.callLog.clear();
    state.failCreate = false;
    state.connectResult = 0;
    state.created = 0;
}
