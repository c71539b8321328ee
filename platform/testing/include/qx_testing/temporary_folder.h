// A fresh folder for one test, removed with everything in it afterwards by
// the process that made it: a forked child that ends through exit() (a
// scenario of InChildProcess) leaves its parent's folders, a trace-log
// capture's among them, in place.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace QxTesting {

class TemporaryFolder {
public:
    TemporaryFolder() : owner_(::getpid())
    {
        static std::atomic<int> sequence{0};
        path_ = std::filesystem::temp_directory_path() /
                ("qx_test_" + std::to_string(::getpid()) + "_" + std::to_string(sequence++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder()
    {
        if (::getpid() == owner_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    const pid_t owner_;
    std::filesystem::path path_;
};

// The whole content of a file ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The text's lines without their line feeds.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream content(text);
    for (std::string line; std::getline(content, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The file's lines without their line ends (none when it cannot be read).
inline std::vector<std::string> ReadLines(const std::filesystem::path& path)
{
    return SplitLines(ReadFile(path));
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

}  // namespace QxTesting
