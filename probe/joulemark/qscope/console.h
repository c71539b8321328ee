// The command processor of the console tool qscope: its process-wide state,
// how an input line becomes commands, and the program's start.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "command_queue.h"

namespace qscope {

using Tokens = std::vector<std::string>;

// Which board file and device the use cases run on; set by connect, cleared
// by disconnect.
struct ConnectionState {
    std::string configPath;
    std::string deviceName;
    bool connected = false;
};

struct ConsoleState {
    ConnectionState connection;
    bool quitRequested = false;
    // Set by the log command: every input line is echoed to the log stream.
    bool loggingOn = false;
    // The use cases of the line being processed.
    command_queue queue;
};

// The process's state, made on first use and never destroyed (Ctrl+C may
// reach the queue while the process exits).
ConsoleState& Console();

// Standard output, flushed at once so that it keeps its place among the
// energy library's lines; standard error.
void WriteOut(const std::string& text);
void WriteLine(const std::string& text);  // the text and a line end
void WriteError(const std::string& text);

// The pieces of the text between separators, empty ones dropped. A piece
// that begins with a double quote runs to the next one and loses both; a
// double-quoted stretch inside a piece keeps its separators and its quotes.
Tokens SplitTokens(const std::string& text, char separator);

// One command text: its row of the command table, the connection's tokens
// for a use case, the command. Errors go to standard error.
void ExecuteCommand(const std::string& commandText);

// One input line: echoed to the command log, split at ";", every command
// executed, then the queued use cases started, waited for and destroyed.
void ProcessLine(const std::string& line);

// The prompt loop over the input until end of input or quit: the exit code.
int PromptLoop(std::FILE* input);

// The program: the prompt loop without arguments, else the start options.
int main(int argc, char* argv[]);

// The console's Ctrl+C: stops every running use case.
void CtrlHandler();

}  // namespace qscope
