#include "simulated_target.h"

#include <algorithm>

namespace EmuTgtLinkSimulation {

namespace {

constexpr int kFailure = -1;
constexpr uint64_t kWordBytes = 4;
constexpr uint64_t kLowHalf = 0xFFFFFFFFull;

}  // namespace

SimulatedTarget::SimulatedTarget(std::string globalName, bool state) : globalName_(std::move(globalName)), state_(state)
{
    contents_.description.name = globalName_;
}

std::optional<int> SimulatedTarget::CountCall()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t call = ++contents_.callCount;
    if (removed_) {
        return -1;
    }
    const auto fault = contents_.callFaults.find(call);
    if (fault == contents_.callFaults.end()) {
        return std::nullopt;
    }
    const int result = fault->second;
    contents_.callFaults.erase(fault);
    return result;
}

bool SimulatedTarget::CountCallForThrow()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return contents_.throwingCalls.erase(++contents_.everyCallCount) != 0;
}

bool SimulatedTarget::RegisterThrows(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return contents_.throwingRegisters.count(name) != 0;
}

int SimulatedTarget::ReadWords(uint16_t page, uint64_t address, uint32_t* words, std::size_t count)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (const auto fault = AddressFault(address, count)) {
            return *fault;
        }
    }
    // Word by word, so that a hook sees what the hooks of earlier words did.
    for (std::size_t index = 0; index < count; ++index) {
        const uint64_t wordAddress = address + index * kWordBytes;
        EmuTgtLinkTest_MemoryHook_t hook = nullptr;
        void* context = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            words[index] = NextRead(page, wordAddress);
            if (const MemoryHook* found = MemoryHookAt(page, wordAddress)) {
                hook = found->read;
                context = found->context;
            }
        }
        if (hook != nullptr) {
            if (const int result = hook(context, page, wordAddress, &words[index])) {
                return result;
            }
        }
    }
    return 0;
}

int SimulatedTarget::WriteWords(uint16_t page, uint64_t address, const uint32_t* words, std::size_t count)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (const auto fault = AddressFault(address, count)) {
            return *fault;
        }
    }
    for (std::size_t index = 0; index < count; ++index) {
        const uint64_t wordAddress = address + index * kWordBytes;
        uint32_t value = words[index];
        EmuTgtLinkTest_MemoryHook_t hook = nullptr;
        void* context = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (const MemoryHook* found = MemoryHookAt(page, wordAddress)) {
                hook = found->write;
                context = found->context;
            }
        }
        if (hook != nullptr) {
            if (const int result = hook(context, page, wordAddress, &value)) {
                return result;
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        contents_.memory[{page, wordAddress}] = value;
    }
    return 0;
}

int SimulatedTarget::LookUpRegister(const char* name, uint64_t* id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto fault = contents_.lookupFaults.find(name);
    if (fault != contents_.lookupFaults.end()) {
        return fault->second;
    }
    if (contents_.closedRegisterSet && contents_.registers.count(name) == 0) {
        return kFailure;
    }
    *id = RegisterNamed(name).id;
    return 0;
}

int SimulatedTarget::ReadRegister(uint64_t id, uint64_t* value)
{
    RegisterAccess access;
    uint64_t read = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (const auto failure = BeginRegisterAccess(id, access)) {
            return *failure;
        }
        read = contents_.registers.at(access.name).value;
    }
    if (access.hook && access.hook->read != nullptr) {
        if (const int result = access.hook->read(access.hook->context, access.name.c_str(), &read)) {
            return result;
        }
    }
    *value = read;
    return 0;
}

int SimulatedTarget::WriteRegister(uint64_t id, uint64_t value, bool lowHalfOnly)
{
    RegisterAccess access;
    uint64_t written = value;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (const auto failure = BeginRegisterAccess(id, access)) {
            return *failure;
        }
        if (lowHalfOnly) {
            written = (contents_.registers.at(access.name).value & ~kLowHalf) | (value & kLowHalf);
        }
    }
    if (access.hook && access.hook->write != nullptr) {
        if (const int result = access.hook->write(access.hook->context, access.name.c_str(), &written)) {
            return result;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    contents_.registers.at(access.name).value = written;
    return 0;
}

std::string SimulatedTarget::RegisterName(uint64_t id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (id == kEmuTgtLinkTriggerControlId) {
        return kEmuTgtLinkTriggerControlRegister;
    }
    return id > contents_.registerNames.size() ? "?" : contents_.registerNames[id - 1];
}

void SimulatedTarget::Log(std::string line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    contents_.log.Add(std::move(line));
}

bool SimulatedTarget::GetState()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ && !removed_;
}

void SimulatedTarget::SetState(bool state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
}

void SimulatedTarget::Remove()
{
    std::lock_guard<std::mutex> lock(mutex_);
    removed_ = true;
}

Description SimulatedTarget::GetDescription()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return contents_.description;
}

bool* SimulatedTarget::FeatureFlag(int feature)
{
    switch (feature) {
    case kEmuTgtLinkFeature64BitFace:
        return &contents_.has64BitFace;
    case kEmuTgtLinkFeatureDescription:
        return &contents_.hasDescription;
    case kEmuTgtLinkFeatureArmFace:
        return &contents_.hasArmFace;
    case kEmuTgtLinkFeatureClosedRegisterSet:
        return &contents_.closedRegisterSet;
    case kEmuTgtLinkFeatureWordAddressed:
        return &contents_.wordAddressed;
    case kEmuTgtLinkFeatureOnlyThroughAdapters:
        return &contents_.onlyThroughAdapters;
    default:
        return nullptr;
    }
}

bool SimulatedTarget::HasFeature(int feature)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const bool* flag = FeatureFlag(feature);
    return flag != nullptr && *flag;
}

bool SimulatedTarget::InThumbRange(uint32_t address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [first, last] : contents_.thumbRanges) {
        if (first <= address && address <= last) {
            return true;
        }
    }
    return false;
}

std::string SimulatedTarget::GetDebugPort()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return contents_.debugPort;
}

void SimulatedTarget::CountFree()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++contents_.freeCount;
}

int SimulatedTarget::FreeCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return contents_.freeCount;
}

void SimulatedTarget::SetDescription(uint32_t idWord, uint32_t number, const char* name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    contents_.description.idWord = idWord;
    contents_.description.number = number;
    if (name != nullptr) {
        contents_.description.name = name;
    }
}

bool SimulatedTarget::SetFeature(int feature, bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    bool* flag = FeatureFlag(feature);
    if (flag == nullptr) {
        return false;
    }
    *flag = on;
    return true;
}

void SimulatedTarget::SetDebugPort(const std::string& globalName)
{
    std::lock_guard<std::mutex> lock(mutex_);
    contents_.debugPort = globalName;
}

void SimulatedTarget::AddThumbRange(uint32_t first, uint32_t last)
{
    std::lock_guard<std::mutex> lock(mutex_);
    contents_.thumbRanges.emplace_back(first, last);
}

void SimulatedTarget::Poke(uint16_t page, uint64_t address, uint32_t value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    contents_.memory[{page, address}] = value;
}

uint32_t SimulatedTarget::Peek(uint16_t page, uint64_t address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto word = contents_.memory.find({page, address});
    return word != contents_.memory.end() ? word->second : 0;
}

void SimulatedTarget::SetRegister(const std::string& name, uint64_t value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    RegisterNamed(name).value = value;
}

uint64_t SimulatedTarget::GetRegister(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = contents_.registers.find(name);
    return found != contents_.registers.end() ? found->second.value : 0;
}

void SimulatedTarget::SetInstructionBudget(uint64_t budget)
{
    std::lock_guard<std::mutex> lock(mutex_);
    contents_.instructionBudget = budget;
}

uint64_t SimulatedTarget::InstructionBudget()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return contents_.instructionBudget;
}

bool SimulatedTarget::InjectFault(int kind, uint64_t which, const char* reg, int result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    switch (kind) {
    case kEmuTgtLinkFaultNthCall:
        if (which == 0) {
            return false;
        }
        contents_.callFaults.emplace(contents_.callCount + which, result);
        return true;
    case kEmuTgtLinkFaultAddress:
        contents_.addressFaults[which] = result;
        return true;
    case kEmuTgtLinkFaultRegister:
    case kEmuTgtLinkFaultRegisterLookup:
        if (reg == nullptr) {
            return false;
        }
        (kind == kEmuTgtLinkFaultRegister ? contents_.registerFaults : contents_.lookupFaults)[reg] = result;
        return true;
    case kEmuTgtLinkFaultThrowOnCall:
        if (which == 0) {
            return false;
        }
        contents_.throwingCalls.insert(contents_.everyCallCount + which);
        return true;
    case kEmuTgtLinkFaultThrowOnRegister:
        if (reg == nullptr) {
            return false;
        }
        contents_.throwingRegisters.insert(reg);
        return true;
    default:
        return false;
    }
}

void SimulatedTarget::QueueReads(uint16_t page, uint64_t address, const uint32_t* values, uint32_t count)
{
    if (count == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<uint32_t>& queue = contents_.queuedReads[{page, address}];
    queue.insert(queue.end(), values, values + count);
}

int SimulatedTarget::AddHook(uint16_t page, uint64_t first, uint64_t last, EmuTgtLinkTest_MemoryHook_t read,
                             EmuTgtLinkTest_MemoryHook_t write, void* context)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int id = nextHookId_++;
    contents_.memoryHooks.push_back({id, page, first, last, read, write, context});
    return id;
}

int SimulatedTarget::AddRegisterHook(const std::string& name, EmuTgtLinkTest_RegisterHook_t read,
                                     EmuTgtLinkTest_RegisterHook_t write, void* context)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int id = nextHookId_++;
    contents_.registerHooks.push_back({id, name, read, write, context});
    return id;
}

bool SimulatedTarget::RemoveHook(int hookId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto hasId = [hookId](const auto& hook) { return hook.id == hookId; };
    const std::size_t before = contents_.memoryHooks.size() + contents_.registerHooks.size();
    auto& memoryHooks = contents_.memoryHooks;
    memoryHooks.erase(std::remove_if(memoryHooks.begin(), memoryHooks.end(), hasId), memoryHooks.end());
    auto& registerHooks = contents_.registerHooks;
    registerHooks.erase(std::remove_if(registerHooks.begin(), registerHooks.end(), hasId), registerHooks.end());
    return contents_.memoryHooks.size() + contents_.registerHooks.size() < before;
}

const char* SimulatedTarget::AccessLog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    logText_ = contents_.log.Text();
    return logText_.c_str();
}

uint64_t SimulatedTarget::AccessLogCalls()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return contents_.log.Added();
}

void SimulatedTarget::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    contents_ = Contents();
    contents_.description.name = globalName_;
}

SimulatedTarget::Register& SimulatedTarget::RegisterNamed(const std::string& name)
{
    const auto found = contents_.registers.find(name);
    if (found != contents_.registers.end()) {
        return found->second;
    }
    contents_.registerNames.push_back(name);
    return contents_.registers[name] = Register{contents_.registerNames.size(), 0};
}

std::optional<int> SimulatedTarget::BeginRegisterAccess(uint64_t id, RegisterAccess& access) const
{
    if (id == kEmuTgtLinkTriggerControlId) {
        access.name = kEmuTgtLinkTriggerControlRegister;
    } else if (id > contents_.registerNames.size()) {
        return kFailure;
    } else {
        access.name = contents_.registerNames[id - 1];
    }
    const auto fault = contents_.registerFaults.find(access.name);
    if (fault != contents_.registerFaults.end()) {
        return fault->second;
    }
    if (const RegisterHook* hook = RegisterHookOf(access.name)) {
        access.hook = *hook;
    }
    return std::nullopt;
}

const SimulatedTarget::MemoryHook* SimulatedTarget::MemoryHookAt(uint16_t page, uint64_t address) const
{
    for (const MemoryHook& hook : contents_.memoryHooks) {
        if (hook.page == page && hook.first <= address && address <= hook.last) {
            return &hook;
        }
    }
    return nullptr;
}

const SimulatedTarget::RegisterHook* SimulatedTarget::RegisterHookOf(const std::string& name) const
{
    for (const RegisterHook& hook : contents_.registerHooks) {
        if (hook.name == name) {
            return &hook;
        }
    }
    return nullptr;
}

std::optional<int> SimulatedTarget::AddressFault(uint64_t address, std::size_t count) const
{
    for (const auto& [faulted, result] : contents_.addressFaults) {
        // The words are address + 4k; the difference wraps as the addresses do.
        const uint64_t offset = faulted - address;
        if (offset % kWordBytes == 0 && offset / kWordBytes < count) {
            return result;
        }
    }
    return std::nullopt;
}

uint32_t SimulatedTarget::NextRead(uint16_t page, uint64_t address)
{
    const auto queued = contents_.queuedReads.find({page, address});
    if (queued != contents_.queuedReads.end()) {
        const uint32_t value = queued->second.front();
        queued->second.pop_front();
        if (queued->second.empty()) {
            contents_.queuedReads.erase(queued);
        }
        return value;
    }
    const auto word = contents_.memory.find({page, address});
    return word != contents_.memory.end() ? word->second : 0;
}

}  // namespace EmuTgtLinkSimulation
