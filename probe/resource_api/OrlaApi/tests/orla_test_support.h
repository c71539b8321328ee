// The trees of the vision accelerator API's job model written as one line
// each, for its tests in-process (the processor they run on is
// vision_cpu_test.h's).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "orla_trees.h"
#include "vision_cpu_test.h"

namespace OrlaTesting {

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
