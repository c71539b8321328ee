#include "flash/flash_programmer_utility.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "gdb_adapter.h"

namespace PYL_GDB_AGENT {

namespace {

constexpr std::size_t kAnswerSize = 64;
// WriteReg's ids: r0 to r15, and the status register, the adapter's GDB
// register 25.
constexpr uint32_t kFirstCoreRegisterId = 512;
constexpr uint32_t kLastCoreRegisterId = 527;
constexpr uint32_t kStatusRegisterId = 528;
constexpr uint32_t kStatusRegisterNumber = 25;

struct FlashOptions {
    std::mutex lock;
    std::string text;
};

FlashOptions& TheFlashOptions()
{
    static FlashOptions& options = *new FlashOptions;
    return options;
}

bool Contains(const std::string& options, const char* token)
{
    return options.find(token) != std::string::npos;
}

// The answer to a flash property; null for a name not known.
const char* PropertyAnswer(const std::string& name, const std::string& options)
{
    if (name == "FlashVerboseMode") {
        return "0";
    }
    if (name == "FlashResetBeforeLoadSetting") {
        return Contains(options, "NORESETBEFORE") ? "0" : "1";
    }
    if (name == "FlashResetAfterLoadSetting") {
        return Contains(options, "NORESETAFTER") ? "0" : "1";
    }
    if (name == "FlashResetType") {
        return Contains(options, "RESETSOFT") && !Contains(options, "RESETHARD") ? "Soft reset" : "Hard reset";
    }
    if (name == "FlashEraseSelection") {
        static const std::pair<const char*, const char*> kSelections[] = {
            {"ERASEMAINANDINFO", "Erase main and information memory"},
            {"ERASEMAIN", "Erase main memory only"},
            {"FACTORYRESET", "Factory Reset"},
            {"ERASEBYSEGMENT", "Erase and download necessary segments only"},
            {"NOERASE", "Do not erase Flash memory"},
        };
        for (const auto& [token, answer] : kSelections) {
            if (Contains(options, token)) {
                return answer;
            }
        }
        return "Erase main memory only";
    }
    if (name == "FlashUnlockBSLMemory") {
        return Contains(options, "BSLERASE") && !Contains(options, "NOBSLERASE") ? "1" : "0";
    }
    return nullptr;
}

// Size 0 moves one byte, a size n above 0 moves 2 x n bytes.
uint32_t ValueBytes(uint32_t size)
{
    return size == 0 ? 1 : 2 * size;
}

bool NotImplemented(const char* operation)
{
    std::printf("ERROR: %s is not implemented.\n", operation);
    std::fflush(stdout);
    return false;
}

}  // namespace

void FlashProgrammerUtility::SetFlashOptions(const std::string& options)
{
    FlashOptions& held = TheFlashOptions();
    const std::lock_guard<std::mutex> hold(held.lock);
    held.text = options;
}

char* FlashProgrammerUtility::GetValueOfProperty(const char* name)
{
    const std::string property = name != nullptr ? name : "";
    std::string options;
    {
        FlashOptions& held = TheFlashOptions();
        const std::lock_guard<std::mutex> hold(held.lock);
        options = held.text;
    }
    const char* answer = PropertyAnswer(property, options);
    if (answer == nullptr) {
        std::printf("ERROR: GetValueOfProperty: unknown property: \"%s\"\n", property.c_str());
        std::fflush(stdout);
        answer = "0";
    }
    char* buffer = new char[kAnswerSize]();
    std::strncpy(buffer, answer, kAnswerSize - 1);
    return buffer;
}

void FlashProgrammerUtility::FreeMemory(char* buffer)
{
    delete[] buffer;
}

bool FlashProgrammerUtility::SetValueOfProperty(const char*, const char*)
{
    return NotImplemented("SetValueOfProperty");
}

bool FlashProgrammerUtility::WriteAlgorithmToMemory(const uint32_t*, uint32_t, int32_t)
{
    return NotImplemented("WriteAlgorithmToMemory");
}

bool FlashProgrammerUtility::WriteAlgorithmToMemory(const char*, uint32_t)
{
    return NotImplemented("WriteAlgorithmToMemory");
}

uint32_t FlashProgrammerUtility::GetAddressOfTargetVariable(const char*)
{
    NotImplemented("GetAddressOfTargetVariable");
    return 0;
}

bool FlashProgrammerUtility::Run()
{
    return adapter_->Continue() == kAdapterOk;
}

bool FlashProgrammerUtility::RunUntilHalt(uint32_t)
{
    return NotImplemented("RunUntilHalt");
}

bool FlashProgrammerUtility::Halt()
{
    return adapter_->Halt() == kAdapterOk;
}

bool FlashProgrammerUtility::Reset()
{
    return adapter_->Reset() == kAdapterOk;
}

bool FlashProgrammerUtility::SetBreakpoint(uint32_t)
{
    return NotImplemented("SetBreakpoint");
}

bool FlashProgrammerUtility::RemoveBreakpoint(uint32_t)
{
    return NotImplemented("RemoveBreakpoint");
}

bool FlashProgrammerUtility::SavePC()
{
    return NotImplemented("SavePC");
}

bool FlashProgrammerUtility::RestorePC()
{
    return NotImplemented("RestorePC");
}

bool FlashProgrammerUtility::ReadReg(uint32_t, uint32_t*)
{
    return NotImplemented("ReadReg");
}

bool FlashProgrammerUtility::WriteReg(uint32_t id, uint32_t value)
{
    uint32_t number = 0;
    if (id >= kFirstCoreRegisterId && id <= kLastCoreRegisterId) {
        number = id - kFirstCoreRegisterId;
    } else if (id == kStatusRegisterId) {
        number = kStatusRegisterNumber;
    } else {
        std::printf("ERROR: WriteReg: unknown register id: %d\n", static_cast<int>(id));
        std::fflush(stdout);
        return false;
    }
    // The value's four bytes in host byte order.
    return adapter_->WriteRegister(number, reinterpret_cast<const uint8_t*>(&value)) == kAdapterOk;
}

bool FlashProgrammerUtility::WriteDataToTarget(const uint32_t* data, uint32_t address, int32_t count)
{
    const uint32_t length = count > 0 ? static_cast<uint32_t>(count) : 0;
    if (data == nullptr && length > 0) {
        return false;
    }
    std::vector<uint8_t> bytes(length);
    for (uint32_t index = 0; index < length; ++index) {
        bytes[index] = static_cast<uint8_t>(data[index]);
    }
    return adapter_->WriteMemory(address, bytes.data(), length, 0) == kAdapterOk;
}

bool FlashProgrammerUtility::ReadDataFromTarget(uint32_t*, uint32_t, int32_t)
{
    return NotImplemented("ReadDataFromTarget");
}

bool FlashProgrammerUtility::Noop(uint32_t)
{
    return true;
}

bool FlashProgrammerUtility::SetBigEndian(bool)
{
    return NotImplemented("SetBigEndian");
}

bool FlashProgrammerUtility::ReadValue(uint32_t address, void* destination, uint32_t size)
{
    if (destination == nullptr) {
        return false;
    }
    return adapter_->ReadMemory(address, static_cast<uint8_t*>(destination), ValueBytes(size), 0) == kAdapterOk;
}

bool FlashProgrammerUtility::WriteValue(uint32_t address, uint32_t value, uint32_t size)
{
    // The value holds four bytes: a larger size cannot be taken from it.
    if (size > 2) {
        return false;
    }
    uint8_t bytes[4];
    for (uint32_t index = 0; index < 4; ++index) {
        bytes[index] = static_cast<uint8_t>(value >> (8 * index));
    }
    return adapter_->WriteMemory(address, bytes, ValueBytes(size), 0) == kAdapterOk;
}

bool FlashProgrammerUtility::SaveData(const char*, uint32_t, uint32_t)
{
    return NotImplemented("SaveData");
}

bool FlashProgrammerUtility::DisplayProgressMessage(const char*)
{
    return NotImplemented("DisplayProgressMessage");
}

bool FlashProgrammerUtility::UpdateProgressMessage(const char*, uint32_t)
{
    return NotImplemented("UpdateProgressMessage");
}

bool FlashProgrammerUtility::EndProgressMessage()
{
    return NotImplemented("EndProgressMessage");
}

bool FlashProgrammerUtility::DisplayError(const char* text)
{
    std::printf("ERROR: %s\n", text != nullptr ? text : "");
    std::fflush(stdout);
    return true;
}

bool FlashProgrammerUtility::DisplayInfo(const char* text)
{
    std::printf("info: %s\n", text != nullptr ? text : "");
    std::fflush(stdout);
    return true;
}

bool FlashProgrammerUtility::Wait(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return true;
}

const char* FlashProgrammerUtility::GetStatusText(int32_t)
{
    std::printf("ERROR is not implemented.\n");
    std::fflush(stdout);
    return "";
}

void FlashProgrammerUtility::ReportStatus(int32_t)
{
    std::printf("ERROR is not implemented.\n");
    std::fflush(stdout);
}

const char* FlashProgrammerUtility::ReadMemory(uint32_t, uint32_t)
{
    NotImplemented("ReadMemory");
    return "";
}

}  // namespace PYL_GDB_AGENT
