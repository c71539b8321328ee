// The sqlite3 program, the databases' peer in the tests: a script run on a
// database file, its output answered.
#pragma once

#include <string>

namespace ProfileDbTesting {

// Runs the script (SQL and dot commands, one a line) through the sqlite3
// program on the file and answers what it printed. Throws std::runtime_error
// when the program is missing ("sqlite3 program not found (scripts/setup.sh
// installs it)") or fails, with its error output.
std::string RunSqlite3(const std::string& file, const std::string& script);

// The same, the script read from a file (a fixture of tests/data; its path
// holds no single quote).
std::string RunSqlite3File(const std::string& file, const std::string& scriptFile);

// The text quoted for the shell, as one word.
std::string ShellQuoted(const std::string& text);

}  // namespace ProfileDbTesting
