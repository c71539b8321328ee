#include "board_data_file.h"

#include <fstream>
#include <stdexcept>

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
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file) {
        throw std::runtime_error("cannot write the board data file \"" + path + "\"");
    }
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
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write the board data file \"" + path + "\"");
    }
}

}  // namespace CfgTree
