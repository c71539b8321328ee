// The library's lines on standard output, each flushed as it ends so that a
// host's console shows it at once.
#pragma once

#include <cstdint>
#include <string>

namespace Joulemark {

void PrintLine(const std::string& line);
// Text without a line end, flushed (a progress line that the next one
// overwrites).
void PrintText(const std::string& text);
// The code's decimal digits followed at once by the text.
std::string CodeThen(int32_t code, const char* text);
// "Last error as the text": its code, the text, its message.
void PrintLastErrorAs(const char* text);

}  // namespace Joulemark
