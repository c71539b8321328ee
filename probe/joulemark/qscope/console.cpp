#include "console.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "command_table.h"
#include "platform/console_control.h"

namespace qscope {

namespace {

constexpr const char* kBanner =
    "Welcome to qscope interactive tool (v1.0.0.1)\n"
    "\n"
    "Type 'help' to display top-level help and display a list of commands\n"
    "Type 'help <command>' for help with a specific command\n"
    "\n\n";
constexpr const char* kVersion = "qscope v1.0.0.1\n";
constexpr const char* kPrompt = "qscope> ";
constexpr std::size_t kLongestLine = 1023;
constexpr char kEndOfTransmission = 4;

enum class LineRead { kLine, kTooLong, kEndOfInput };

// One line without its line feed. A line cut short by the end of input is
// not a line: the end comes first. A line longer than the limit is read to
// its end and dropped whole, so its tail never runs as a line of its own.
LineRead ReadLine(std::FILE* input, std::string& line)
{
    line.clear();
    bool tooLong = false;
    for (;;) {
        const int character = std::fgetc(input);
        if (character == EOF) {
            return LineRead::kEndOfInput;
        }
        if (character == '\n') {
            return tooLong ? LineRead::kTooLong : LineRead::kLine;
        }
        if (line.size() == kLongestLine) {
            tooLong = true;
        } else if (!tooLong) {
            line.push_back(static_cast<char>(character));
        }
    }
}

// Whether the tokens ask for a command's help, which needs no connection.
bool AsksForHelp(const Tokens& tokens)
{
    for (const std::string& token : tokens) {
        if (token == "-h" || token == "--help") {
            return true;
        }
    }
    return false;
}

}  // namespace

ConsoleState& Console()
{
    static ConsoleState& state = *new ConsoleState;
    return state;
}

void WriteOut(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void WriteLine(const std::string& text)
{
    WriteOut(text + "\n");
}

void WriteError(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
}

Tokens SplitTokens(const std::string& text, char separator)
{
    Tokens pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        std::string piece;
        if (text[at] == '"') {
            end = text.find('"', at + 1);
            if (end == std::string::npos) {
                end = text.size();
            }
            piece = text.substr(at + 1, end - at - 1);
        } else {
            while (end < text.size() && text[end] != separator) {
                if (text[end] == '"') {
                    const std::size_t closing = text.find('"', end + 1);
                    end = closing == std::string::npos ? text.size() : closing + 1;
                } else {
                    ++end;
                }
            }
            piece = text.substr(at, end - at);
        }
        at = end + 1;
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
    }
    return pieces;
}

void ExecuteCommand(const std::string& commandText)
{
    Tokens tokens = SplitTokens(commandText, ' ');
    if (tokens.empty()) {
        return;
    }
    const CommandEntry* entry = FindCommand(tokens.front());
    if (entry == nullptr) {
        WriteError("Unknown command: " + commandText + "\n");
        return;
    }
    ConsoleState& console = Console();
    if (entry->needsConnection) {
        if (!AsksForHelp(tokens) && !console.connection.connected) {
            WriteError("Session must be connected before running use case\n");
            return;
        }
        tokens.insert(tokens.end(), {"--config", console.connection.configPath, "--device",
                                     console.connection.deviceName});
    }
    try {
        entry->command(tokens, console.queue);
    } catch (const std::runtime_error& failure) {
        WriteError(failure.what());
    }
}

void ProcessLine(const std::string& line)
{
    ConsoleState& console = Console();
    if (console.loggingOn) {
        std::clog << line << std::endl;
    }
    const Tokens commands = SplitTokens(line, ';');
    if (commands.empty()) {
        return;
    }
    for (const std::string& command : commands) {
        ExecuteCommand(command);
    }
    console.queue.StartAll();
    console.queue.WaitAll();
}

int PromptLoop(std::FILE* input)
{
    ConsoleState& console = Console();
    try {
        std::string line;
        for (;;) {
            WriteOut(kPrompt);
            const LineRead read = ReadLine(input, line);
            if (read == LineRead::kEndOfInput || (!line.empty() && line.front() == kEndOfTransmission)) {
                console.quitRequested = true;
                break;
            }
            if (read == LineRead::kTooLong) {
                WriteError("Line too long: at most 1023 characters\n");
                continue;
            }
            ProcessLine(line);
            if (console.quitRequested) {
                break;
            }
        }
    } catch (const std::exception& failure) {
        WriteError(std::string("Error: ") + failure.what() + "\n");
    }
    return 0;
}

int main(int argc, char* argv[])
{
    if (argc <= 1) {
        // Before any other thread: every use case's thread then leaves the
        // interrupt to the handler's.
        Platform::ConsoleControl::Install(CtrlHandler);
        WriteOut(kBanner);
        return PromptLoop(stdin);
    }
    try {
        bool help = false;
        for (int index = 1; index < argc; ++index) {
            const std::string option = argv[index];
            if (option == "--help" || option == "-h") {
                help = true;
            } else if (option == "--version" || option == "-v") {
                WriteOut(kVersion);
            } else {
                WriteError("Unknown option " + option + ".");
                help = true;
            }
        }
        if (help) {
            ProcessLine("help");
        }
    } catch (const std::exception& failure) {
        WriteError(std::string("Error: ") + failure.what() + "\n");
    }
    return 0;
}

void CtrlHandler()
{
    Console().queue.StopRunning();
}

void QuitCommand(Tokens&, command_queue&)
{
    Console().quitRequested = true;
}

void HelpCommand(Tokens& tokens, command_queue&)
{
    if (tokens.size() == 1) {
        for (const CommandEntry& entry : kCommandTable) {
            if (entry.listed) {
                char name[32];
                std::snprintf(name, sizeof(name), "  %-14s", entry.name);
                WriteOut(name);
                entry.help(false);
            }
        }
        WriteOut("\nFor detailed help on a specific command type: help <command>\n");
        return;
    }
    for (auto token = tokens.begin() + 1; token != tokens.end(); ++token) {
        if (const CommandEntry* entry = FindCommand(*token)) {
            entry->help(true);
        } else {
            WriteError("Unknown command: " + *token + "\n");
        }
    }
}

void QuitHelp(bool)
{
    WriteLine("Exit the interactive tool");
}

void HelpHelp(bool)
{
    WriteLine("List all supported commands or get help on an invidual command");
}

}  // namespace qscope
