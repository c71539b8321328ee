#include "host_testing/test_target.h"

#include <cstring>
#include <stdexcept>

namespace HostTesting {

TestTarget::TestTarget(std::optional<std::string> coreName, std::uint32_t cpuId)
    : hasDescriptor_(coreName.has_value()), cpuId_(cpuId)
{
    descriptor_.name = coreName.value_or("");
    descriptor_.cpuId = cpuId;
}

void TestTarget::SetPowerState(std::optional<int> state)
{
    if (state) {
        powerState_.emplace(*state);
    } else {
        powerState_.reset();
    }
}

void TestTarget::GetProcessorDescriptor(TargetOperations::IProcessorDescriptor** descriptor)
{
    const auto outcome = outcomes_.find("GetProcessorDescriptor");
    if (outcome != outcomes_.end() && outcome->second == Outcome::kThrow) {
        throw std::runtime_error("TestTarget: GetProcessorDescriptor throws");
    }
    if (descriptor != nullptr) {
        *descriptor = hasDescriptor_ ? &descriptor_ : nullptr;
    }
}

void TestTarget::AddRegister(const std::string& name, std::uint32_t id, std::uint32_t value)
{
    registerIds_[name] = id;
    registerValues_[id] = value;
}

void TestTarget::Released(std::uint32_t cookie, TargetOperations::IHostTarget* target)
{
    static_cast<TestTarget*>(target)->releasedCookies_.push_back(cookie);
}

bool TestTarget::Answers(const std::string& call, const std::string& line)
{
    calls_.push_back(call + "(" + line + ")");
    const auto outcome = outcomes_.find(call);
    if (outcome == outcomes_.end() || outcome->second == Outcome::kAnswer) {
        return true;
    }
    if (outcome->second == Outcome::kThrow) {
        throw std::runtime_error("TestTarget: " + call + " throws");
    }
    return false;
}

int TestTarget::ReadDebug(std::uint32_t* buffer, std::uint32_t address, std::uint32_t count,
                          std::uint32_t accessSize)
{
    if (!Answers("ReadDebug", std::to_string(address) + ", " + std::to_string(count) + ", " +
                                  std::to_string(accessSize))) {
        return -1;
    }
    for (std::uint32_t item = 0; buffer != nullptr && item < count; ++item) {
        const auto word = debugWords_.find(address + item);
        buffer[item] = word != debugWords_.end() ? word->second : 0;
    }
    return 0;
}

int TestTarget::ReadRegister(std::uint32_t id, std::uint32_t* value)
{
    if (!Answers("ReadRegister", std::to_string(id))) {
        return -1;
    }
    const auto found = registerValues_.find(id);
    if (found == registerValues_.end() || value == nullptr) {
        return -1;
    }
    *value = found->second;
    return 0;
}

int TestTarget::FindRegister(const char* name, std::uint32_t* id)
{
    const std::string text = name != nullptr ? name : "";
    if (!Answers("FindRegister", text)) {
        return -1;
    }
    const auto found = registerIds_.find(text);
    if (found == registerIds_.end() || id == nullptr) {
        return -1;
    }
    *id = found->second;
    return 0;
}

int TestTarget::PrepareDebugPort(std::uint32_t first, std::uint32_t second)
{
    return Answers("PrepareDebugPort", std::to_string(first) + ", " + std::to_string(second)) ? 0 : -1;
}

namespace {

std::string MemoryLine(std::uint32_t address, std::uint32_t length, std::uint16_t page)
{
    return std::to_string(address) + ", " + std::to_string(length) + ", " + std::to_string(page);
}

}  // namespace

int TestTarget::WriteMemory(const std::uint32_t* data, std::uint32_t address, std::uint32_t length,
                            std::uint16_t page)
{
    if (!Answers("WriteMemory", MemoryLine(address, length, page)) || adapter_ == nullptr) {
        return -1;
    }
    return adapter_->WriteMemory(data, address, length, page);
}

int TestTarget::ReadMemory(std::uint32_t* data, std::uint32_t address, std::uint32_t length, std::uint16_t page)
{
    if (!Answers("ReadMemory", MemoryLine(address, length, page)) || adapter_ == nullptr) {
        return -1;
    }
    return adapter_->ReadMemory(data, address, length, page);
}

int TestTarget::ModifyMemoryMap(std::uint32_t address, std::uint32_t length)
{
    if (!Answers("ModifyMemoryMap", std::to_string(address) + ", " + std::to_string(length)) ||
        adapter_ == nullptr) {
        return -1;
    }
    return adapter_->ModifyMemoryMap(address, length);
}

TargetOperations::IPowerState* TestTarget::GetPowerState(int kind)
{
    return kind == 1 && powerState_ ? &*powerState_ : nullptr;
}

int TestTarget::Descriptor::GetName(char* buffer, int size)
{
    readSizes.push_back(size);
    if (buffer == nullptr || size < 0) {
        return -1;
    }
    if (name.size() >= static_cast<std::size_t>(size)) {
        if (fillsBuffer) {
            std::memcpy(buffer, name.data(), static_cast<std::size_t>(size));
        }
        return -1;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<int>(name.size());
}

}  // namespace HostTesting
