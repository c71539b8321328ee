// What the tests of the trace macrocell's register file, events and counters
// share: a CPU of the tests' own with EmuTgtLink's etmv3 model of its ETM,
// reached through a debug access port of its own (the CPU's device record
// places the macrocell there) or by name on the CPU (the model attached to
// it, no record); or a PTM of plain named registers on the CPU. And the
// macrocell's register writes, named alike on both paths.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "HostProcessorNumbers.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "etm_counter.h"
#include "etm_event_kinds.h"
#include "etm_ptm_dap_regs.h"
#include "etm_register_file.h"
#include "resource_test_support.h"

namespace LumenArmTesting {

// Configuration codes (ETMCCR's layout).
constexpr uint32_t EtmConfiguration(uint32_t pairs, uint32_t dataComparators = 0, uint32_t counters = 0,
                                    bool sequencer = false, uint32_t externalOutputs = 0, bool fifoFull = false)
{
    return pairs | dataComparators << 4 | counters << 13 | (sequencer ? 1u << 16 : 0) | externalOutputs << 20 |
           (fifoFull ? 1u << 23 : 0);
}

// The ways to the macrocell.
enum class EtmPath {
    // The etmv3 model on the CPU's debug access port, where the CPU's device
    // record places it.
    kDebugPort,
    // The same model answering by name on the CPU; no record.
    kByName,
    // A PTM: the CPU of core kind 9, its "REG_PTM_*" registers plain ones.
    kPtmByName,
};

class EtmMacrocellTest : public ::testing::Test {
public:
    static std::string HexDigits(uint64_t value)
    {
        std::ostringstream text;
        text << std::hex << value;
        return text.str();
    }
    static std::string Hex(uint64_t value) { return "0x" + HexDigits(value); }

    static std::string EtmName(uint32_t offset)
    {
        for (const LumenArm::EtmPtmRegister& reg : LumenArm::EtmRegisterTable()) {
            if (reg.offset == offset && reg.accessible) {
                return reg.name;
            }
        }
        return "+" + Hex(offset);
    }

protected:
    static constexpr const char* kCpu = "EtmTest/Cpu";
    static constexpr const char* kDap = "EtmTest/Dap";
    static constexpr const char* kCpuName = "R5F_0";
    static constexpr uint32_t kBase = 0x9D41C000;

    explicit EtmMacrocellTest(EtmPath path = EtmPath::kDebugPort,
                              uint32_t configuration = EtmConfiguration(2, 0, 2, true))
        : path_(path), configuration_(configuration)
    {
    }

    void SetUp() override
    {
        for (const char* processor : {kCpu, kDap}) {
            ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(processor, processor == kCpu, true));
            ASSERT_TRUE(EmuTgtLinkTesting::Reset(processor));
        }
        const uint32_t coreKind = path_ == EtmPath::kPtmByName ? 9 : 13;
        ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(
            kCpu, 0, TargetOperations::ArmCoreProcessorNumber(coreKind, 0), kCpuName));
        ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kDap, TargetOperations::ProcessorNumberDescriptor(603), 0,
                                                        "DAP"));
        ASSERT_TRUE(EmuTgtLinkTesting::SetDebugPort(kCpu, kDap));
        cpu = EmuTgtLinkTesting::Adapter(kCpu);
        ASSERT_NE(cpu, nullptr);
        if (path_ == EtmPath::kPtmByName) {
            return;
        }
        etm = std::make_unique<EmuTgtLinkTesting::PlacedModel>(
            kDap, "etmv3", 1, kBase, EmuTgtLinkTesting::ModelParameterText({{"config", configuration_}}));
        ASSERT_TRUE(etm->Placed());
        if (path_ == EtmPath::kDebugPort) {
            devices.AddDevice(kCpuName).SetCharacteristic("DEV_CHAR_ETMPTM_BASEADDR", "9D41C000");
        } else {
            const std::string name = kCpu;
            ASSERT_TRUE(EmuTgtLinkTesting::WriteModelData(etm->Id(), "attachByName", {name.begin(), name.end()}));
        }
        Mark();
    }

    // A register file of the CPU, as the analysis system makes it.
    std::unique_ptr<LumenArm::CETMRegFile> RegisterFile()
    {
        return std::make_unique<LumenArm::CETMRegFile>(cpu, path_ == EtmPath::kDebugPort ? &devices : nullptr);
    }

    // One initialised with the test's configuration code.
    std::unique_ptr<LumenArm::CETMRegFile> InitialisedRegisterFile(uint32_t control = 0x400)
    {
        auto file = RegisterFile();
        EXPECT_TRUE(file->Init(configuration_, control));
        return file;
    }

    // A word of the macrocell, set past the model or written to it.
    void SetWord(uint32_t offset, uint32_t value) const
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kDap, 1, kBase + offset, value));
    }
    void WriteWord(uint32_t offset, uint32_t value) const
    {
        ASSERT_EQ(EmuTgtLinkTesting::Adapter(kDap)->WriteMemory(&value, kBase + offset, 4, 1), 0);
    }

    // Marks where the writes and reads to look at begin.
    void Mark()
    {
        dapTail = std::make_unique<LogTail>(kDap);
        cpuTail = std::make_unique<LogTail>(kCpu);
    }

    // The macrocell's register writes since the mark, each "<name> 0x<value>":
    // through the port the word's register in the ETM table, by name the
    // register's name.
    std::vector<std::string> Writes() const
    {
        std::vector<std::string> writes;
        if (path_ == EtmPath::kDebugPort) {
            for (const auto& [address, value] : EmuTgtLinkTesting::WrittenWords(dapTail->Lines())) {
                writes.push_back(EtmName(static_cast<uint32_t>(address - kBase)) + " " + Hex(value));
            }
        } else {
            for (const auto& [name, value] : cpuTail->RegisterWrites()) {
                writes.push_back(name + " " + Hex(value));
            }
        }
        return writes;
    }

    // How often the status register was read since the mark.
    int StatusReads() const
    {
        int reads = 0;
        const std::string byPort = "address=0x" + HexDigits(kBase + 0x010) + " ";
        for (const std::string& line : path_ == EtmPath::kDebugPort ? dapTail->Lines() : cpuTail->Lines()) {
            const bool read = line.rfind("ReadMemory ", 0) == 0 ? line.find(byPort) != std::string::npos
                                                                : line.rfind("ReadRegister name=ETM_STATUS ", 0) == 0 ||
                                                                      line.rfind("ReadRegister name=REG_PTM_STATUS ", 0) == 0;
            reads += read ? 1 : 0;
        }
        return reads;
    }

    const EtmPath path_;
    const uint32_t configuration_;
    Qx::Kel::Lumen::TargetAdapter* cpu = nullptr;
    ChipIdLookupTesting::ChipIdDatabase devices;
    std::unique_ptr<EmuTgtLinkTesting::PlacedModel> etm;
    std::unique_ptr<LogTail> dapTail;
    std::unique_ptr<LogTail> cpuTail;
};

// The same on the PTM's plain registers.
class PtmMacrocellTest : public EtmMacrocellTest {
protected:
    PtmMacrocellTest() : EtmMacrocellTest(EtmPath::kPtmByName) {}
};

// A register file initialised for each test, for the events and counters
// made over it, and the counters' list the events refer to.
class EtmResourceTest : public EtmMacrocellTest {
protected:
    void SetUp() override
    {
        EtmMacrocellTest::SetUp();
        file = InitialisedRegisterFile();
    }

    std::unique_ptr<LumenArm::CETMRegFile> file;
    LumenArm::EtmCounterList counters;
};

}  // namespace LumenArmTesting
