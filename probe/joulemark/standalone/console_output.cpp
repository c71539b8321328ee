/*
 * Writes strings to standard output by their length, flushing after each, and joins a code, a text
 * and a message into the line for the last error.
 */
#include "console_output.h"

#include <cstdio>

#include "last_error.h"

namespace Joulemark {

void PrintLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PrintText(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string CodeThen(int32_t code, const char* text)
{
    return std::to_string(code) + text;
}

void PrintLastErrorAs(const char* text)
{
    const LastError error = LastErrorRecord();
    // Code 7, text " failed: " and message "no device" print as "7 failed: no device".
    PrintLine(CodeThen(error.code, text) + error.message);
}

}  // namespace Joulemark
