// Paths, folders and the working directory.
#pragma once

#include <optional>
#include <string>

namespace Platform {

// The native path separator, used wherever a Windows path would use "\".
constexpr char kPathSeparator = '/';

// The current working directory, of any length; nothing when it cannot be read.
std::optional<std::string> CurrentDirectory();

bool ChangeDirectory(const std::string& path);

// Creates one folder level; 0 when made, -1 when it exists or cannot be made.
int MakeDirectory(const std::string& path);

}  // namespace Platform
