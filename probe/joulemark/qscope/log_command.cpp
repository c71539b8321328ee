// log: the command log, into which every later input line is echoed.
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "argtable_library.h"
#include "commands.h"

namespace qscope {

namespace {

constexpr const char* kLogUsage = "usage: log -cmd <logfile>";

}  // namespace

void LogCommand(Tokens& tokens, command_queue&)
{
    const ArgtableFunctions& argtable = ArgtableLibrary::Get();
    const char* const outOfMemory = "log: insufficient memory\n";
    OptionTable table;
    table.Add(argtable.litn("c", "cmd", 1, 1, "Command logging"));
    arg_str* file = table.Add(argtable.strn(nullptr, nullptr, "<file>", 1, 1, "Log file"));
    arg_lit* help = table.Close(argtable, outOfMemory);
    const int errors = table.Parse(argtable, tokens, outOfMemory);
    if (help->count == 1) {
        WriteLine("Enable logging.");
        WriteLine(std::string(kLogUsage) + "\n");
        return;
    }
    if (errors > 0) {
        table.PrintErrors(argtable, "log");
        WriteLine(std::string(kLogUsage) + "\n");
    }
    OpenCommandLog(file->sval[0]);
}

void OpenCommandLog(const std::string& path)
{
    // One file for the process, never closed: the log stream writes into it
    // until the process ends.
    static std::filebuf& logFile = *new std::filebuf;
    if (logFile.open(path, std::ios::out | std::ios::trunc) == nullptr) {
        WriteError("Could not open file " + path + "\n");
    }
    Console().loggingOn = true;
    std::clog.rdbuf(&logFile);
    std::clog.clear();
}

void LogHelp(bool)
{
    WriteLine("Enable logging");
}

}  // namespace qscope
