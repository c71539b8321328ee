// The commands of the console tool and their help. A command gets the tokens
// of its command text (the first its name; a use case's end with the
// connection's "--config" and "--device") and the queue; its failures leave
// it as std::runtime_error, whose text the processor shows.
#pragma once

#include <string>

#include "console.h"

namespace qscope {

void QuitCommand(Tokens& tokens, command_queue& queue);
void HelpCommand(Tokens& tokens, command_queue& queue);
void ConnectCommand(Tokens& tokens, command_queue& queue);
void DisconnectCommand(Tokens& tokens, command_queue& queue);
void LogCommand(Tokens& tokens, command_queue& queue);
void JoulemarkCommand(Tokens& tokens, command_queue& queue);
void ProdtestCommand(Tokens& tokens, command_queue& queue);

// Each writes its brief line, or the detailed text when asked and it has one.
void QuitHelp(bool detailed);
void HelpHelp(bool detailed);
void ConnectHelp(bool detailed);
void DisconnectHelp(bool detailed);
void LogHelp(bool detailed);
void JoulemarkHelp(bool detailed);
void ProdtestHelp(bool detailed);

// A connection file of another form becomes the board file "jm_board.dat" in
// the working directory, which configPath then names.
void ConvertConnectionFile(ConnectionState& connection);

// Routes the standard log stream into the file and sets loggingOn; a second
// log file while one is open is refused, the first staying in use.
void OpenCommandLog(const std::string& path);

}  // namespace qscope
