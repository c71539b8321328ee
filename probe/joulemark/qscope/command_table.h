// The console's commands, one row each, in the order help lists them.
#pragma once

#include "commands.h"

namespace qscope {

using CommandFunction = void (*)(Tokens& tokens, command_queue& queue);
using HelpFunction = void (*)(bool detailed);

struct CommandEntry {
    const char* name;
    CommandFunction command;
    HelpFunction help;
    bool needsConnection;
    bool listed;  // in the listing of help alone
};

inline constexpr CommandEntry kCommandTable[] = {
    {"quit",       QuitCommand,       QuitHelp,       false, true},
    {"help",       HelpCommand,       HelpHelp,       false, true},
    {"connect",    ConnectCommand,    ConnectHelp,    false, true},
    {"disconnect", DisconnectCommand, DisconnectHelp, false, true},
    {"log",        LogCommand,        LogHelp,        false, true},
    {"joulemark",  JoulemarkCommand,  JoulemarkHelp,  true,  true},
    {"prodtest",   ProdtestCommand,   ProdtestHelp,   true,  false},
};

// The row of exactly that name, null when there is none.
inline const CommandEntry* FindCommand(const std::string& name)
{
    for (const CommandEntry& entry : kCommandTable) {
        if (name == entry.name) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace qscope
