// The journal of the kit's CPU database functions and the failures a test
// scripts for them (EvxPropertyKitTesting.h). Safe from any thread.
#pragma once

#include <string>

namespace EvxPropertyKitDetail {

// Writes the line into the journal; then, when a test asked the function's
// next call to throw, throws lumenToolsError with the text, or an int for a
// null text.
void Journal(const std::string& function, const std::string& line);
// Throws as Journal does for a function the journal does not list.
void ThrowIfAsked(const std::string& function);

// The journal's lines since the last clear, each ended by a line feed.
std::string JournalText();
void ClearJournal();
void ThrowNext(const std::string& function, const char* text);
void ClearThrows();

}  // namespace EvxPropertyKitDetail
