#include "board_data_file.h"

#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/filesystem.h"

namespace CfgTree {

namespace {

const char* const kSections[] = {"scanlib", "brdk", "dot7", "swd"};

// A name in a comment line must not start a line of its own.
std::string OneLine(std::string text)
{
    for (char& character : text) {
        if (character == '\n' || character == '\r') {
            character = ' ';
        }
    }
    return text;
}

}  // namespace

void WriteBoardDataFile(const Board& board, const std::string& path)
{
    std::ostringstream file;
    file << "# Board data file of board \"" << OneLine(board.name) << "\"\n"
         << "# Written by CFGTREE_LOADER from the target configuration; changes are lost.\n";
    for (const char* section : kSections) {
        file << "\n$" << section << "\n";
        for (const ProbeSetting& setting : board.probe) {
            if (setting.section == section) {
                file << setting.name << "=" << setting.value << "\n";
            }
        }
    }
    // A file generated before stays whole unless the new one is written whole.
    if (const std::optional<Platform::FileReplaceFailure> failure = Platform::ReplaceFileContent(path, file.str())) {
        throw std::runtime_error("cannot write the board data file \"" + path + "\": " + failure->reason);
    }
}

}  // namespace CfgTree
