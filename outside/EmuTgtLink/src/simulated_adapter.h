// The adapters the library hands out: one of the processor's kind over each
// simulated processor, with the 64-bit face, the description and, where the
// processor has one, the Arm face. Every call is logged on the processor.
#pragma once

#include <memory>
#include <type_traits>

#include "EmuTgtLink.h"
#include "simulated_target.h"

namespace EmuTgtLinkSimulation {

// What the adapters of every kind do. Nothing throws but the throwing
// faults (EmuTgtLinkTesting.h), which every call below begins with.
class AdapterCalls {
public:
    explicit AdapterCalls(std::shared_ptr<SimulatedTarget> target);
    AdapterCalls(const AdapterCalls&) = delete;
    AdapterCalls& operator=(const AdapterCalls&) = delete;
    ~AdapterCalls();

    // A call that answers no result code; the answer's text for the log
    // (" result=null"), if any.
    void HostOperation(const char* operation, const char* answer = "");
    int HostOperationResult(const char* operation);
    int GetProcessorInfo(Qx::Kel::Lumen::ProcessorInfo** info);
    uint32_t GetProcessorNumber();
    // units: bytes, or words on a word-addressed processor.
    int WriteMemory(const uint32_t* data, uint32_t address, uint32_t units, uint16_t page);
    int ReadMemory(uint32_t* data, uint32_t address, uint32_t units, uint16_t page);
    int WriteRegister(uint32_t id, uint32_t value);
    int ReadRegister(uint32_t id, uint32_t* value);
    int GetRegisterId(const char* name, uint32_t* id);
    int ModifyMemoryMap(uint32_t start, uint32_t endOrSize);
    bool GetState();
    int Connect();
    int Disconnect();
    Qx::Kel::Lumen::TargetAdapter* GetDebugPortAdapter();
    // The adapter of the simulated processor of that global name; null for
    // none, a null name or a which-th-call fault.
    Qx::Kel::Lumen::TargetAdapter* AdapterOf(const char* globalName);
    // ownArmFace: the adapter itself as Arm face, null for an adapter of
    // another kind.
    void* GetInterface(int number, Qx::Kel::Lumen::ArmTargetAdapter* ownArmFace);
    bool CheckAddress(uint32_t address);

private:
    class Ext64Face;
    class DescriptionFace;
    class ArmFace;

    std::shared_ptr<SimulatedTarget> target_;
    std::unique_ptr<Ext64Face> ext64Face_;
    std::unique_ptr<DescriptionFace> descriptionFace_;
    std::unique_ptr<ArmFace> armFace_;
};

// The adapter of one kind: Interface is TargetAdapter, or ArmTgtAccess for
// an Arm processor.
template <typename Interface>
class SimulatedAdapter : public Interface {
public:
    explicit SimulatedAdapter(std::shared_ptr<SimulatedTarget> target) : calls_(std::move(target)) {}
    ~SimulatedAdapter() override = default;

    void HostOperation00(void*) override { calls_.HostOperation("HostOperation00"); }
    int GetProcessorInfo(Qx::Kel::Lumen::ProcessorInfo** info) override { return calls_.GetProcessorInfo(info); }
    uint32_t GetProcessorNumber() override { return calls_.GetProcessorNumber(); }
    void* HostOperation03() override
    {
        calls_.HostOperation("HostOperation03", " result=null");
        return nullptr;
    }
    int WriteMemory(const uint32_t* data, uint32_t address, uint32_t length, uint16_t page) override
    {
        return calls_.WriteMemory(data, address, length, page);
    }
    int ReadMemory(uint32_t* data, uint32_t address, uint32_t length, uint16_t page) override
    {
        return calls_.ReadMemory(data, address, length, page);
    }
    int WriteRegister(uint32_t id, uint32_t value) override { return calls_.WriteRegister(id, value); }
    int ReadRegister(uint32_t id, uint32_t* value) override { return calls_.ReadRegister(id, value); }
    int GetRegisterId(const char* name, uint32_t* id) override { return calls_.GetRegisterId(name, id); }
    int ModifyMemoryMap(uint32_t start, uint32_t endOrSize) override
    {
        return calls_.ModifyMemoryMap(start, endOrSize);
    }
    int HostOperation10(int32_t, int32_t, uint64_t) override { return calls_.HostOperationResult("HostOperation10"); }
    bool HostOperation11() override
    {
        calls_.HostOperation("HostOperation11", " result=0");
        return false;
    }
    int HostOperation12() override { return calls_.HostOperationResult("HostOperation12"); }
    int HostOperation13() override { return calls_.HostOperationResult("HostOperation13"); }
    int HostOperation14() override { return calls_.HostOperationResult("HostOperation14"); }
    int HostOperation15() override { return calls_.HostOperationResult("HostOperation15"); }
    bool GetState() override { return calls_.GetState(); }
    int Connect() override { return calls_.Connect(); }
    int HostOperation18(int32_t, uint64_t) override { return calls_.HostOperationResult("HostOperation18"); }
    void HostOperation19(void*) override { calls_.HostOperation("HostOperation19"); }
    Qx::Kel::Lumen::TargetAdapter* GetDebugPortAdapter() override { return calls_.GetDebugPortAdapter(); }
    int HostOperation21() override { return calls_.Disconnect(); }
    void* GetInterface(int number) override { return calls_.GetInterface(number, OwnArmFace()); }
    intptr_t HostOperation23(void* globalName) override
    {
        return reinterpret_cast<intptr_t>(calls_.AdapterOf(static_cast<const char*>(globalName)));
    }

protected:
    AdapterCalls calls_;

private:
    Qx::Kel::Lumen::ArmTargetAdapter* OwnArmFace()
    {
        if constexpr (std::is_base_of_v<Qx::Kel::Lumen::ArmTargetAdapter, Interface>) {
            return this;
        } else {
            return nullptr;
        }
    }
};

using SimulatedOtherAdapter = SimulatedAdapter<Qx::Kel::Lumen::TargetAdapter>;

// The Arm processor's adapter, which is its own Arm face.
class SimulatedArmAdapter final : public SimulatedAdapter<Qx::Kel::Lumen::ArmTgtAccess> {
public:
    using SimulatedAdapter::SimulatedAdapter;

    bool CheckAddress(uint32_t address) override { return calls_.CheckAddress(address); }
};

}  // namespace EmuTgtLinkSimulation
