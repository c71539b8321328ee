#include "call_log.h"

#include <cinttypes>
#include <cstdio>

namespace EmuTgtLinkSimulation {

namespace {

void AppendHex(std::string& text, uint64_t value)
{
    char digits[24];
    const int length = std::snprintf(digits, sizeof(digits), "0x%" PRIx64, value);
    text.append(digits, static_cast<std::size_t>(length));
}

}  // namespace

void CallLog::Add(std::string line)
{
    Entry& entry = Next();
    entry.text = std::make_unique<std::string>(std::move(line));
    entry.rest.reset();
}

CallLog::Entry& CallLog::Next()
{
    ++added_;
    if (entries_.size() < kAccessLogLines) {
        // The whole bound at once, so that the log never moves to grow: its
        // pages are the process's only once entries are written in them.
        if (entries_.empty()) {
            entries_.reserve(kAccessLogLines);
        }
        return entries_.emplace_back();
    }
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    return entry;
}

void CallLog::Entry::AppendTo(std::string& line) const
{
    if (text != nullptr) {
        line += *text;
        return;
    }
    line += operation;
    line += " page=" + std::to_string(page) + " address=";
    AppendHex(line, address);
    line += " length=" + std::to_string(length);
    if (hasData) {
        line += " data=";
        for (std::size_t index = 0; index < shown; ++index) {
            if (index != 0) {
                line += ',';
            }
            AppendHex(line, index == 0 ? first : rest[index - 1]);
        }
        if (more) {
            line += ",...";
        }
    }
    line += " result=" + std::to_string(result);
}

std::string CallLog::Text() const
{
    std::string text;
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        entries_[(next_ + index) % entries_.size()].AppendTo(text);
        text += '\n';
    }
    return text;
}

}  // namespace EmuTgtLinkSimulation
