#include "web_db_testing/sqlite_program.h"

#include <stdexcept>

#include "qx_testing/run_program.h"

namespace ProfileDbTesting {

namespace {

// The shell's status for a command it cannot find.
constexpr int kCommandNotFound = 127;

std::string Run(const std::string& commandLine, const std::string& input)
{
    const QxTesting::ProgramRun run = QxTesting::RunProgram(commandLine, input);
    if (run.exitStatus == kCommandNotFound) {
        throw std::runtime_error("sqlite3 program not found (scripts/setup.sh installs it)");
    }
    if (run.exitStatus != 0 || !run.errors.empty()) {
        throw std::runtime_error("sqlite3 failed with " + std::to_string(run.exitStatus) + ": " + run.errors);
    }
    return run.output;
}

}  // namespace

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string RunSqlite3(const std::string& file, const std::string& script)
{
    return Run("sqlite3 -batch -bail " + ShellQuoted(file), script);
}

std::string RunSqlite3File(const std::string& file, const std::string& scriptFile)
{
    return RunSqlite3(file, ".read '" + scriptFile + "'\n");
}

}  // namespace ProfileDbTesting
