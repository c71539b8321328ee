// Runs a program of the build (a tool a test drives) with a given standard
// input and collects what it writes and its exit status.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "qx_testing/temporary_folder.h"

namespace QxTesting {

struct ProgramRun {
    int exitStatus = -1;
    std::string output;
    std::string errors;
};

inline ProgramRun RunProgram(const std::string& commandLine, const std::string& input = "")
{
    QxTesting::TemporaryFolder folder;
    QxTesting::WriteFile(folder.Path() / "input", input);
    const std::string command = commandLine + " < '" + (folder / "input") + "' > '" +
                                (folder / "output") + "' 2> '" + (folder / "errors") + "'";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = QxTesting::ReadFile(folder.Path() / "output");
    run.errors = QxTesting::ReadFile(folder.Path() / "errors");
    return run;
}

}  // namespace QxTesting
