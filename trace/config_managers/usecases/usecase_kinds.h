// What the record code shared by all kinds asks of each kind: reading its
// blocks from use-case text and printing an info as a block.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "usecase_records.h"

namespace UsecaseText {

// Appends the infos of the kind's blocks (see BlockReader::Read).
void ReadBlocks(std::istream& in, std::vector<UsecaseInfo>& infos);
void ReadBlocks(std::istream& in, std::vector<BWUsecaseInfo>& infos);
void ReadBlocks(std::istream& in, std::vector<PMIUsecaseInfo>& infos);

// Appends the info's block; 0, or -1 when a line was left out.
std::int32_t PrintBlock(const UsecaseInfo& info, std::string& text);
std::int32_t PrintBlock(const BWUsecaseInfo& info, std::string& text);
std::int32_t PrintBlock(const PMIUsecaseInfo& info, std::string& text);

// Applies the key of a field that the statistics and bus-watch kinds
// share: the id under idKey, "name", "probe", "sw" and "jobid". False for
// any other key.
bool ApplySharedKey(UsecaseInfoIFBase& info, const char* idKey, const std::string& key, const std::string& value);

// The text a setter stores: a null pointer stores "".
inline std::string TextOrEmpty(const char* text)
{
    return text ? text : "";
}

}  // namespace UsecaseText
