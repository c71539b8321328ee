// What the tests of the vision accelerator's API share: a processor of the
// test's own with the accelerator's debug logic placed on it, the register
// accesses its access log gained, and the trees of the API's job model
// written as one line each.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "EmuTgtLinkTesting.h"
#include "orla_trees.h"

namespace OrlaTesting {

// A processor simulated afresh for each test, with a closed register set
// that holds only the registers of its "vision-debug" logic (placed with
// the parameters); logic is the model's id.
class VisionCpuTest : public ::testing::Test {
protected:
    explicit VisionCpuTest(const char* name, const char* parameters = "breakpoints=4;watchpoints=4")
        : cpuName(name), parameters_(parameters)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(cpuName, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
        logic = EmuTgtLinkTesting::PlaceModel(cpuName, "vision-debug", 1, 0, parameters_);
        ASSERT_GT(logic, 0);
        cpu = EmuTgtLinkTesting::Adapter(cpuName);
        ASSERT_NE(cpu, nullptr);
    }

    uint64_t RegisterValue(const char* name) const
    {
        uint64_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::GetRegister(cpuName, name, &value)) << name;
        return value;
    }

    void InjectFault(int kind, const char* reg, int result = 5) const
    {
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(cpuName, kind, 0, reg, result));
    }

    EmuTgtLinkTesting::AccessLogTail Tail() const { return EmuTgtLinkTesting::AccessLogTail(cpuName); }

    const char* const cpuName;
    Qx::Kel::Lumen::TargetAdapter* cpu = nullptr;
    int logic = -1;

private:
    const char* const parameters_;
};

// The register reads and writes among the lines, in order, that succeeded:
// "read DBG_CNTL", "write DBG_OWN 0x1".
inline std::vector<std::string> RegisterAccesses(const EmuTgtLinkTesting::AccessLogTail& tail)
{
    std::vector<std::string> accesses;
    for (const std::string& line : tail.Lines()) {
        const bool read = line.rfind("ReadRegister name=", 0) == 0;
        const bool written = line.rfind("WriteRegister name=", 0) == 0;
        if ((!read && !written) || line.find(" result=0") == std::string::npos) {
            continue;
        }
        const std::size_t nameStart = line.find('=') + 1;
        const std::string name = line.substr(nameStart, line.find(' ', nameStart) - nameStart);
        std::string access = (read ? "read " : "write ") + name;
        if (written) {
            const std::size_t value = line.find(" value=") + 7;
            access += " " + line.substr(value, line.find(' ', value) - value);
        }
        accesses.push_back(access);
    }
    return accesses;
}

inline std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// A condition in one line: a leaf as "<inputKind>==<value>", with "&<mask>"
// when it has one and ":<accessSize>" when it is sized, "*" when matched;
// any other node as its operator's name over its children:
// "AND(1==0x10,8==0x20)". An object of another job than job says so.
inline std::string Describe(const Orla::node& condition, int job)
{
    static const char* const kOperators[] = {"?", "==", "<", ">", "<=", ">=", "RANGE", "AND", "OR", "NOT"};
    const char* name = condition.op >= 1 && condition.op <= 9 ? kOperators[condition.op] : "?";
    std::string text;
    const std::vector<Orla::Held<Orla::node>> children = Orla::CopiedChildren(condition);
    if (condition.op == 1 && children.empty()) {
        text = std::to_string(condition.inputKind) + "==" + Hex(condition.value);
        if (condition.mask != 0) {
            text += "&" + Hex(condition.mask);
        }
        if (condition.accessSize != 0) {
            text += ":" + std::to_string(condition.accessSize);
        }
    } else {
        text = std::string(name) + "(";
        for (std::size_t index = 0; index < children.size(); ++index) {
            text += (index > 0 ? "," : "") + Describe(*children[index], job);
        }
        text += ")";
    }
    if (condition.matched != 0) {
        text += "*";
    }
    if (condition.job != job) {
        text += "(job " + std::to_string(condition.job) + ")";
    }
    return text;
}

// A tree in one line: "[21,22] <condition>", "-" for none; an action of
// another job, or one consumed, says so.
inline std::string Describe(const Orla::tree& described)
{
    std::string text = "[";
    const std::vector<Orla::Held<Orla::action>> actions = Orla::CopiedActions(described);
    for (std::size_t index = 0; index < actions.size(); ++index) {
        text += (index > 0 ? "," : "") + std::to_string(actions[index]->type);
        if (actions[index]->consumed != 0) {
            text += "*";
        }
        if (actions[index]->job != described.job) {
            text += "(job " + std::to_string(actions[index]->job) + ")";
        }
    }
    text += "] ";
    const Orla::Held<Orla::node> condition(described.GetCondition());
    return text + (condition ? Describe(*condition, described.job) : "-");
}

inline std::vector<std::string> Describe(const Orla::TreeList& trees)
{
    std::vector<std::string> lines;
    for (const auto& described : trees) {
        lines.push_back(Describe(*described));
    }
    return lines;
}

}  // namespace OrlaTesting
