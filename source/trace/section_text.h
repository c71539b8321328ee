// A section helper's text in a trace data file: one section written whole,
// or read back whole. Container failures become the error text.
#pragma once

#include <cstdint>
#include <string>

namespace EvxTrace {
namespace ConfigFile {

// Appends the section with the text as its data.
bool WriteSectionText(const std::string& path, const char* name, std::uint32_t version, const std::string& text,
                      std::string& errorText);

// Reads the first section of that name and version as text; the function
// names the caller in the log.
bool ReadSectionText(const std::string& path, const char* name, std::uint32_t version, std::string& text,
                     std::string& errorText, const char* function);

// Reads a whole plain file; false when it does not open or read.
bool ReadWholeFile(const std::string& path, std::string& text);

// Writes the text as the whole file, replacing it; false when it does not
// open or write.
bool WritePlainFile(const std::string& path, const std::string& text);

// The file of that name in the folder the variable names, or in the
// per-user folder the fallback gives when the variable is unset or empty.
std::string FileInFolder(const char* variable, std::string& (*fallback)(std::string&), const std::string& name);

}  // namespace ConfigFile
}  // namespace EvxTrace
