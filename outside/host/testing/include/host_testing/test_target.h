// A host target for the tests, as the debugger hands one to an operation
// server's export: a core with a processor descriptor of any name length (or
// no descriptor at all) and a power state (or none). It records the buffer
// sizes its name was read with, so a test sees the reader grow its buffer.
// A name that does not fit is refused, or copied as far as it fits, without
// a terminator.
//
// Its debug reads and registers (slots 4 to 7) answer from tables a test
// fills; its memory calls (slots 8 to 10) go to the simulated processor's
// adapter a test hands it (UseAdapter), and answer -1 without one. Each of
// those calls is logged in order ("ReadDebug(1542, 1, 2)", "ReadRegister(3)",
// "FindRegister(GLAC_VERSION)", "PrepareDebugPort(1536, 1558)",
// "WriteMemory(1157627912, 1, 1)", "ModifyMemoryMap(4096, 256)") and can be
// made to fail or to throw. Released is a host release
// callback that counts, on the target it is given, the cookies it was called
// with.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "HostTarget.h"

namespace HostTesting {

class TestTarget final : public TargetOperations::IHostTarget {
public:
    // How a call of slots 4 to 10 answers.
    enum class Outcome {
        kAnswer,  // from the tables, or the adapter's answer
        kFail,    // -1, nothing written
        kThrow,   // throws std::runtime_error
    };

    // A core of that name; without a name the target has no descriptor.
    explicit TestTarget(std::optional<std::string> coreName, std::uint32_t cpuId = 0);
    TestTarget(const TestTarget&) = delete;
    TestTarget& operator=(const TestTarget&) = delete;
    ~TestTarget() = default;

    // The power state GetPowerState(1) answers from now on; none answers
    // null.
    void SetPowerState(std::optional<int> state);

    // From now on a name that does not fit the buffer fills all of it, with
    // no terminator, and the read answers -1 all the same.
    void FillBufferWithLongName() { descriptor_.fillsBuffer = true; }

    // The buffer sizes of the name reads, in order.
    const std::vector<int>& NameReadSizes() const { return descriptor_.readSizes; }

    // The descriptor's identification word (0 until set).
    void SetIdWord(std::uint32_t word) { descriptor_.idWord = word; }
    // A register FindRegister finds by name and ReadRegister reads by id.
    void AddRegister(const std::string& name, std::uint32_t id, std::uint32_t value);
    // The word a debug read of the address gives (0 until set).
    void SetDebugWord(std::uint32_t address, std::uint32_t value) { debugWords_[address] = value; }
    // The adapter the memory calls go to from now on (the test's, which
    // outlives its use here); null for none.
    void UseAdapter(Qx::Kel::Lumen::TargetAdapter* adapter) { adapter_ = adapter; }
    // How the calls of that slot's name ("ReadDebug", "ReadRegister",
    // "FindRegister", "PrepareDebugPort", "WriteMemory", "ReadMemory",
    // "ModifyMemoryMap") answer from now on; "GetProcessorDescriptor" takes
    // kThrow alone, and is not logged.
    void SetOutcome(const std::string& call, Outcome outcome) { outcomes_[call] = outcome; }
    // The calls of slots 4 to 10 so far, in order.
    const std::vector<std::string>& Calls() const { return calls_; }

    // A host release callback: records the cookie on the target, which must
    // be a TestTarget.
    static void Released(std::uint32_t cookie, TargetOperations::IHostTarget* target);
    // The cookies Released was called with for this target, in order.
    const std::vector<std::uint32_t>& ReleasedCookies() const { return releasedCookies_; }

    void GetProcessorDescriptor(TargetOperations::IProcessorDescriptor** descriptor) override;
    std::uint32_t GetCpuId() override { return cpuId_; }
    std::int32_t GetValue() override { return 0; }
    int ReadDebug(std::uint32_t* buffer, std::uint32_t address, std::uint32_t count,
                  std::uint32_t accessSize) override;
    int ReadRegister(std::uint32_t id, std::uint32_t* value) override;
    int FindRegister(const char* name, std::uint32_t* id) override;
    int PrepareDebugPort(std::uint32_t first, std::uint32_t second) override;
    int WriteMemory(const std::uint32_t* data, std::uint32_t address, std::uint32_t length,
                    std::uint16_t page) override;
    int ReadMemory(std::uint32_t* data, std::uint32_t address, std::uint32_t length, std::uint16_t page) override;
    int ModifyMemoryMap(std::uint32_t address, std::uint32_t length) override;
    TargetOperations::IPowerState* GetPowerState(int kind) override;

private:
    class Descriptor final : public TargetOperations::IProcessorDescriptor {
    public:
        std::uint32_t GetIdWord() override { return idWord; }
        std::uint32_t GetProcessorId() override { return cpuId; }
        int GetName(char* buffer, int size) override;

        std::string name;
        std::uint32_t idWord = 0;
        std::uint32_t cpuId = 0;
        bool fillsBuffer = false;
        std::vector<int> readSizes;
    };

    class PowerState final : public TargetOperations::IPowerState {
    public:
        explicit PowerState(int value) : state(value) {}
        int GetState() override { return state; }

        int state;
    };

    // Logs the call; false when it is to fail, and throws when it is to throw.
    bool Answers(const std::string& call, const std::string& line);

    const bool hasDescriptor_;
    const std::uint32_t cpuId_;
    Descriptor descriptor_;
    std::optional<PowerState> powerState_;
    std::map<std::string, std::uint32_t> registerIds_;
    std::map<std::uint32_t, std::uint32_t> registerValues_;
    std::map<std::uint32_t, std::uint32_t> debugWords_;
    std::map<std::string, Outcome> outcomes_;
    std::vector<std::string> calls_;
    Qx::Kel::Lumen::TargetAdapter* adapter_ = nullptr;
    std::vector<std::uint32_t> releasedCookies_;
};

}  // namespace HostTesting
