#include "usecase_text_printer.h"

#include "usecase_text_reader.h"

namespace UsecaseText {

void BlockPrinter::Line(const std::string& line)
{
    // The reader trims trailing blanks before it measures a line.
    const std::size_t readLength = line.find_last_not_of(kTrailingBlanks) + 1;
    if (readLength > kMaxLineLength || line.find('\n') != std::string::npos) {
        complete_ = false;
        return;
    }
    text_ += line;
    text_ += '\n';
}

void BlockPrinter::Field(const std::string& key, const std::string& value)
{
    Line(key + '=' + value);
}

void BlockPrinter::Field(const std::string& key, std::int32_t value)
{
    Field(key, std::to_string(value));
}

}  // namespace UsecaseText
