/*
 * Answers the calls of a debug adapter from a SimulatedTarget and logs them. A typical call first
 * passes ThrowIfFaulted, then runs its body inside Counted, which may put a planned fault's result
 * in its place, and last logs one line with the result. The 32-bit calls and the 64-bit face both
 * turn memory into vectors of 32-bit words for the same target, so what one writes the other can
 * read. The face objects belong to AdapterCalls, and pointers to them handed out to callers are
 * good only while it lives.
 */
#include "simulated_adapter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulated_processors.h"

namespace EmuTgtLinkSimulation {

namespace {

using Qx::Kel::Lumen::AdapterExt64;
using Qx::Kel::Lumen::ArmTargetAdapter;
using Qx::Kel::Lumen::ProcessorInfo;

constexpr int kFailure = -1;

std::string Hex(uint64_t value)
{
    // The longest text is 0x, 16 digits and the terminator, 19 characters.
    char text[24];
    std::snprintf(text, sizeof(text), "0x%" PRIx64, value);
    return text;
}

std::string Result(int result)
{
    return " result=" + std::to_string(result);
}

std::string MemoryFields(const char* operation, uint16_t page, uint64_t address, uint32_t length)
{
    return std::string(operation) + " page=" + std::to_string(page) + " address=" + Hex(address) +
           " length=" + std::to_string(length);
}

std::string RegisterFields(const char* operation, const std::string& name, uint64_t id)
{
    return std::string(operation) + " name=" + name + " id=" + std::to_string(id);
}

std::string LookupFields(const char* operation, const char* name)
{
    // Adding a null char pointer to a string is undefined, and callers may pass null names, so
    // null gets a text of its own.
    return std::string(operation) + " name=" + (name != nullptr ? name : "(null)");
}

// Words of an access of length bytes; a length that is not a multiple of 4
// ends in a part of a word.
std::size_t WordCount(uint32_t length)
{
    // The sum is made at 64 bits because a length of 0xFFFFFFFF plus 3 would wrap to 2 and give no
    // words at all. A length of 5 gives 2 words.
    return static_cast<std::size_t>((uint64_t{length} + 3) / 4);
}

// The bytes of a length of the 32-bit face: the length itself, or 4 a unit on
// a word-addressed processor (cut at the largest whole number of words).
uint32_t ByteLength(SimulatedTarget& target, uint32_t units)
{
    if (!target.HasFeature(kEmuTgtLinkFeatureWordAddressed)) {
        return units;
    }
    // 3 units become 12 bytes. Without the limit, 0x40000000 units would make 0x100000000 bytes,
    // which narrows to 0, and a huge access would pass as an empty one.
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{units} * 4, 0xFFFFFFFCull));
}

// The last word of a write that ends in a part of it keeps the stored bytes
// that the write does not reach (the target is little-endian).
void KeepUnwrittenBytes(SimulatedTarget& target, uint16_t page, uint64_t address, uint32_t length,
                        std::vector<uint32_t>& words)
{
    const uint32_t writtenBytes = length % 4;
    // This return also covers length 0, where words is empty and has no last element to look at.
    if (writtenBytes == 0) {
        return;
    }
    const uint64_t lastAddress = address + (words.size() - 1) * 4;
    // For 6 bytes at an address, 2 bytes fall in the second word, so the mask is 0xFFFF: the low
    // half comes from the write and the high half from the target at address + 4. The shift is at
    // most 24, since writtenBytes is 1 to 3 here.
    const uint32_t writtenMask = (1u << (8 * writtenBytes)) - 1;
    words.back() = (words.back() & writtenMask) | (target.Peek(page, lastAddress) & ~writtenMask);
}

// Begins every adapter call: throws the simulated fault, the call's line
// (its fields, then "threw") logged, when a throw-on-call fault falls on it
// or, for a call that reaches a register, when that register throws.
template <typename Fields>
void ThrowIfFaulted(SimulatedTarget& target, Fields&& fields, const char* reg = nullptr)
{
    // The call is counted before the register is looked at and in a statement of its own, so a
    // register that throws does not make the count miss a call. The fields come as a callable, and
    // their text is built here only when the call throws.
    const bool throwsNow = target.CountCallForThrow();
    if (throwsNow || (reg != nullptr && target.RegisterThrows(reg))) {
        target.Log(fields() + " threw");
        throw std::runtime_error(kEmuTgtLinkSimulatedFault);
    }
}

// The call's result: a which-th-call fault that falls on it, else what the
// call answers; -1 when the call runs out of memory.
template <typename Call>
int Counted(SimulatedTarget& target, Call&& call)
{
    // A planned fault returns before the call runs, so the target is neither read nor changed by
    // the body.
    if (const auto fault = target.CountCall()) {
        return *fault;
    }
    try {
        // Any standard exception from the body becomes -1. The simulated fault must therefore be
        // thrown outside, by ThrowIfFaulted; thrown in here it would reach the caller as a plain
        // failure.
        return call();
    } catch (const std::exception&) {
        return kFailure;
    }
}

}  // namespace

// The 64-bit face: one 32-bit word in the low half of each element.
class AdapterCalls::Ext64Face final : public AdapterExt64 {
public:
    explicit Ext64Face(SimulatedTarget& target) : target_(target) {}

    int WriteMemory64(const uint64_t* data, uint64_t address, uint32_t length, uint16_t page) override
    {
        ThrowIfFaulted(target_, [&] { return MemoryFields("WriteMemory64", page, address, length); });
        const std::size_t count = WordCount(length);
        const int result = Counted(target_, [&] {
            // Null data is accepted for a length of 0, where nothing is read through it.
            if (data == nullptr && count != 0) {
                return kFailure;
            }
            // The vector is allocated inside Counted, so a length too large for memory ends in -1
            // and not in an exception to the caller.
            std::vector<uint32_t> words(count);
            // The high half of each element is dropped: 0x1100000022 is written as 0x22.
            std::transform(data, data + count, words.begin(), [](uint64_t element) {
                return static_cast<uint32_t>(element);
            });
            KeepUnwrittenBytes(target_, page, address, length, words);
            return target_.WriteWords(page, address, words.data(), words.size());
        });
        target_.LogMemory("WriteMemory64", page, address, length, data, count, result);
        return result;
    }

    int ReadMemory64(uint64_t* data, uint64_t address, uint32_t length, uint16_t page) override
    {
        ThrowIfFaulted(target_, [&] { return MemoryFields("ReadMemory64", page, address, length); });
        const std::size_t count = WordCount(length);
        const int result = Counted(target_, [&] {
            if (data == nullptr && count != 0) {
                return kFailure;
            }
            std::vector<uint32_t> words(count);
            const int read = target_.ReadWords(page, address, words.data(), words.size());
            // The words go through a buffer, so a failed read leaves the caller's array as it was.
            // On success each element gets a zero high half, and a length of 6 fills two whole
            // elements, where ReadMemory stops at the sixth byte.
            if (read == 0) {
                std::copy(words.begin(), words.end(), data);
            }
            return read;
        });
        // After a failure no data is passed to the log, because the caller's array does not hold
        // anything that was read.
        target_.LogMemory("ReadMemory64", page, address, length, result == 0 ? data : nullptr, count, result);
        return result;
    }

    int WriteRegister64(uint64_t id, uint64_t value) override
    {
        // The name is needed before the fault check, because register faults are found by name
        // while the caller gives an id.
        const std::string name = target_.RegisterName(id);
        ThrowIfFaulted(target_, [&] { return RegisterFields("WriteRegister64", name, id); }, name.c_str());
        const int result = Counted(target_, [&] { return target_.WriteRegister(id, value, false); });
        target_.Log(RegisterFields("WriteRegister64", name, id) + " value=" + Hex(value) +
                    Result(result));
        return result;
    }

    int ReadRegister64(uint64_t id, uint64_t* value) override
    {
        const std::string name = target_.RegisterName(id);
        ThrowIfFaulted(target_, [&] { return RegisterFields("ReadRegister64", name, id); }, name.c_str());
        const int result = Counted(target_, [&] {
            return value != nullptr ? target_.ReadRegister(id, value) : kFailure;
        });
        target_.Log(RegisterFields("ReadRegister64", name, id) +
                    (result == 0 ? " value=" + Hex(*value) : "") + Result(result));
        return result;
    }

    int GetRegisterId64(const char* name, uint64_t* id) override
    {
        // The requested name also serves as the register to check, so a lookup can throw for a
        // register that is set to throw. A null name skips that check and fails in the body with
        // -1.
        ThrowIfFaulted(target_, [&] { return LookupFields("GetRegisterId64", name); }, name);
        const int result = Counted(target_, [&] {
            return name != nullptr && id != nullptr ? target_.LookUpRegister(name, id) : kFailure;
        });
        target_.Log(LookupFields("GetRegisterId64", name) +
                    (result == 0 ? " id=" + std::to_string(*id) : "") + Result(result));
        return result;
    }

private:
    SimulatedTarget& target_;
};

// Hands out the target's description. Its getters ask the target afresh at each call, and they are
// neither counted for faults nor logged.
class AdapterCalls::DescriptionFace final : public ProcessorInfo {
public:
    explicit DescriptionFace(SimulatedTarget& target) : target_(target) {}

    uint32_t GetIdWord() override { return target_.GetDescription().idWord; }
    uint32_t GetNumber() override { return target_.GetDescription().number; }
    void GetName(char* buffer, uint32_t size) override
    {
        // A size of 0 has to be caught here, since size - 1 would wrap to a huge number and leave
        // no room for the terminator.
        if (buffer == nullptr || size == 0) {
            return;
        }
        const std::string name = target_.GetDescription().name;
        // One byte is kept for the terminator, so a size of 4 cuts "ABCDE" to "ABC".
        const std::size_t copied = std::min<std::size_t>(name.size(), size - 1);
        std::memcpy(buffer, name.data(), copied);
        buffer[copied] = '\0';
    }

private:
    SimulatedTarget& target_;
};

// The Arm face of an adapter of another kind.
class AdapterCalls::ArmFace final : public ArmTargetAdapter {
public:
    explicit ArmFace(AdapterCalls& calls) : calls_(calls) {}

    // Going through AdapterCalls and not straight to the target gives this face the same fault
    // check and log line as a direct call.
    bool CheckAddress(uint32_t address) override { return calls_.CheckAddress(address); }

private:
    AdapterCalls& calls_;
};

// The faces are built from target_, because the parameter has already been moved from. The target
// must not be null, as it is dereferenced here. ArmFace keeps a reference to this object, which
// must therefore stay at its address.
AdapterCalls::AdapterCalls(std::shared_ptr<SimulatedTarget> target)
    : target_(std::move(target)),
      ext64Face_(std::make_unique<Ext64Face>(*target_)),
      descriptionFace_(std::make_unique<DescriptionFace>(*target_)),
      armFace_(std::make_unique<ArmFace>(*this))
{
}

// Defined here because the nested face classes are complete only in this file, and destroying a
// unique_ptr needs the complete type.
AdapterCalls::~AdapterCalls() = default;

// For operations without a result: a throw fault can fall on them, but they are not passed to
// Counted and so do not use up a turn of the which-th-call faults.
void AdapterCalls::HostOperation(const char* operation, const char* answer)
{
    ThrowIfFaulted(*target_, [&] { return std::string(operation); });
    target_->Log(std::string(operation) + answer);
}

// Succeeds with 0 unless a fault falls on it; the target is touched only for the faults and the
// log.
int AdapterCalls::HostOperationResult(const char* operation)
{
    ThrowIfFaulted(*target_, [&] { return std::string(operation); });
    const int result = Counted(*target_, [] { return 0; });
    target_->Log(operation + Result(result));
    return result;
}

int AdapterCalls::GetProcessorInfo(ProcessorInfo** info)
{
    ThrowIfFaulted(*target_, [] { return std::string("GetProcessorInfo"); });
    const int result = Counted(*target_, [&] {
        // Fails when the target is set up without a description, and leaves the caller's pointer
        // unwritten in that case.
        if (info == nullptr || !target_->HasFeature(kEmuTgtLinkFeatureDescription)) {
            return kFailure;
        }
        *info = descriptionFace_.get();
        return 0;
    });
    target_->Log("GetProcessorInfo" + Result(result));
    return result;
}

uint32_t AdapterCalls::GetProcessorNumber()
{
    // The answer is a plain number with no value set aside for failure, so Counted is not used.
    ThrowIfFaulted(*target_, [] { return std::string("GetProcessorNumber"); });
    const uint32_t number = target_->GetDescription().number;
    target_->Log("GetProcessorNumber result=" + std::to_string(number));
    return number;
}

int AdapterCalls::WriteMemory(const uint32_t* data, uint32_t address, uint32_t units, uint16_t page)
{
    ThrowIfFaulted(*target_, [&] { return MemoryFields("WriteMemory", page, address, units); });
    // Only the length is converted: on a word-addressed target 3 units become 12 bytes, while the
    // address goes to the target as given and the log shows the 3 units of the caller.
    const uint32_t length = ByteLength(*target_, units);
    const std::size_t count = WordCount(length);
    const int result = Counted(*target_, [&] {
        if (data == nullptr && count != 0) {
            return kFailure;
        }
        std::vector<uint32_t> words(count);
        // memcpy must not be given a null pointer even for 0 bytes, and null data is allowed for
        // an empty write.
        if (length != 0) {
            std::memcpy(words.data(), data, length);
        }
        // Has to follow the copy, which filled only part of the last word and left zeros in the
        // rest; without this step those zeros would overwrite stored bytes.
        KeepUnwrittenBytes(*target_, page, address, length, words);
        return target_->WriteWords(page, address, words.data(), words.size());
    });
    target_->LogMemory("WriteMemory", page, address, units, data, count, result);
    return result;
}

int AdapterCalls::ReadMemory(uint32_t* data, uint32_t address, uint32_t units, uint16_t page)
{
    ThrowIfFaulted(*target_, [&] { return MemoryFields("ReadMemory", page, address, units); });
    const uint32_t length = ByteLength(*target_, units);
    const std::size_t count = WordCount(length);
    const int result = Counted(*target_, [&] {
        if (data == nullptr && count != 0) {
            return kFailure;
        }
        std::vector<uint32_t> words(count);
        const int read = target_->ReadWords(page, address, words.data(), words.size());
        // Copies length bytes and not whole words: a read of 6 bytes leaves the last 2 bytes of
        // the caller's second word alone.
        if (read == 0 && length != 0) {
            std::memcpy(data, words.data(), length);
        }
        return read;
    });
    target_->LogMemory("ReadMemory", page, address, units, result == 0 ? data : nullptr, count, result);
    return result;
}

int AdapterCalls::WriteRegister(uint32_t id, uint32_t value)
{
    const std::string name = target_->RegisterName(id);
    ThrowIfFaulted(*target_, [&] { return RegisterFields("WriteRegister", name, id); }, name.c_str());
    // The last argument is true here and false in WriteRegister64, which is how the target can
    // tell a 32-bit write from a 64-bit one.
    const int result = Counted(*target_, [&] { return target_->WriteRegister(id, value, true); });
    target_->Log(RegisterFields("WriteRegister", name, id) + " value=" + Hex(value) +
                 Result(result));
    return result;
}

int AdapterCalls::ReadRegister(uint32_t id, uint32_t* value)
{
    const std::string name = target_->RegisterName(id);
    ThrowIfFaulted(*target_, [&] { return RegisterFields("ReadRegister", name, id); }, name.c_str());
    const int result = Counted(*target_, [&] {
        uint64_t read = 0;
        // The target answers with 64 bits, so the value is read into a local first. The caller
        // gets its low half, and only when the read succeeds.
        const int answer = value != nullptr ? target_->ReadRegister(id, &read) : kFailure;
        if (answer == 0) {
            *value = static_cast<uint32_t>(read);
        }
        return answer;
    });
    target_->Log(RegisterFields("ReadRegister", name, id) +
                 (result == 0 ? " value=" + Hex(*value) : "") + Result(result));
    return result;
}

int AdapterCalls::GetRegisterId(const char* name, uint32_t* id)
{
    ThrowIfFaulted(*target_, [&] { return LookupFields("GetRegisterId", name); }, name);
    const int result = Counted(*target_, [&] {
        uint64_t found = 0;
        const int answer = name != nullptr && id != nullptr ? target_->LookUpRegister(name, &found) : kFailure;
        if (answer == 0) {
            *id = static_cast<uint32_t>(found);
        }
        return answer;
    });
    target_->Log(LookupFields("GetRegisterId", name) +
                 (result == 0 ? " id=" + std::to_string(*id) : "") + Result(result));
    return result;
}

int AdapterCalls::ModifyMemoryMap(uint32_t start, uint32_t endOrSize)
{
    // One callable supplies the text for both the throwing and the normal log line, so the two
    // begin alike.
    const auto fields = [&] { return "ModifyMemoryMap start=" + Hex(start) + " endOrSize=" + Hex(endOrSize); };
    ThrowIfFaulted(*target_, fields);
    // The map change is only recorded in the log; the body does nothing and answers 0.
    const int result = Counted(*target_, [] { return 0; });
    target_->Log(fields() + Result(result));
    return result;
}

bool AdapterCalls::GetState()
{
    ThrowIfFaulted(*target_, [] { return std::string("GetState"); });
    // A bool has no room for a failure code, so the only fault that can fall on this call is a
    // throw.
    const bool state = target_->GetState();
    target_->Log("GetState" + Result(state ? 1 : 0));
    return state;
}

int AdapterCalls::Connect()
{
    ThrowIfFaulted(*target_, [] { return std::string("Connect"); });
    const int result = Counted(*target_, [&] {
        // The state changes inside Counted, so a connect that a planned fault makes fail leaves
        // the target's state as it was.
        target_->SetState(true);
        return 0;
    });
    target_->Log("Connect" + Result(result));
    return result;
}

int AdapterCalls::Disconnect()
{
    ThrowIfFaulted(*target_, [] { return std::string("Disconnect"); });
    const int result = Counted(*target_, [&] {
        // As in Connect, a planned fault leaves the state unchanged.
        target_->SetState(false);
        return 0;
    });
    target_->Log("Disconnect" + Result(result));
    return result;
}

Qx::Kel::Lumen::TargetAdapter* AdapterCalls::GetDebugPortAdapter()
{
    ThrowIfFaulted(*target_, [] { return std::string("GetDebugPortAdapter"); });
    // An empty name means that no debug port is set, and the answer is then null without a search
    // among the processors.
    const std::string debugPort = target_->GetDebugPort();
    Qx::Kel::Lumen::TargetAdapter* adapter =
        debugPort.empty() ? nullptr : SimulatedProcessors::Instance().Find(debugPort);
    target_->Log(std::string("GetDebugPortAdapter result=") + (adapter != nullptr ? "face" : "null"));
    return adapter;
}

Qx::Kel::Lumen::TargetAdapter* AdapterCalls::AdapterOf(const char* globalName)
{
    const auto fields = [&] { return LookupFields("AdapterOf", globalName); };
    ThrowIfFaulted(*target_, fields);
    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;
    // The returned code is dropped because the pointer is the answer: when a planned fault falls
    // on the call, or the search throws, adapter keeps its null.
    Counted(*target_, [&] {
        adapter = globalName != nullptr ? SimulatedProcessors::Instance().Find(globalName) : nullptr;
        return 0;
    });
    target_->Log(fields() + " result=" + (adapter != nullptr ? "face" : "null"));
    return adapter;
}

void* AdapterCalls::GetInterface(int number, ArmTargetAdapter* ownArmFace)
{
    ThrowIfFaulted(*target_, [&] { return "GetInterface number=" + std::to_string(number); });
    void* face = nullptr;
    if (number == Qx::Kel::Lumen::kAdapterExt64Interface && target_->HasFeature(kEmuTgtLinkFeature64BitFace)) {
        // The cast to the interface type has to come before the pointer becomes void*. The caller
        // can only cast back to that interface, and a void* made from the derived class need not
        // hold the same address.
        face = static_cast<AdapterExt64*>(ext64Face_.get());
    } else if (number == Qx::Kel::Lumen::kArmTargetAdapterInterface) {
        // An adapter that is itself an Arm adapter passes its own face, which wins whatever
        // features the target has. Others get armFace_, and only with the feature set; any other
        // case answers null.
        if (ownArmFace != nullptr) {
            face = ownArmFace;
        } else if (target_->HasFeature(kEmuTgtLinkFeatureArmFace)) {
            face = static_cast<ArmTargetAdapter*>(armFace_.get());
        }
    }
    target_->Log("GetInterface number=" + std::to_string(number) + " result=" + (face != nullptr ? "face" : "null"));
    return face;
}

bool AdapterCalls::CheckAddress(uint32_t address)
{
    ThrowIfFaulted(*target_, [&] { return "CheckAddress address=" + Hex(address); });
    // True means that the address lies in one of the target's Thumb ranges, and the log shows it
    // as result=1.
    const bool thumb = target_->InThumbRange(address);
    target_->Log("CheckAddress address=" + Hex(address) + Result(thumb ? 1 : 0));
    return thumb;
}

}  // namespace EmuTgtLinkSimulation
