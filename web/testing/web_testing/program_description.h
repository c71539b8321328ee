// The object description the object-file reader takes beside a program image
// (<image>.objinfo.json): one function over the program's words, one source
// line per word, its symbol and its section of the program's bytes. What the
// execution-profile tests record as the executable of a traced program.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "web_testing/json_text.h"

namespace WebTesting {

// The description of `words` at `address`, the function `name` in the source
// file "<name>.s" of sourceFolder, not Thumb code.
inline Json::Value ProgramDescription(std::uint64_t address, const std::vector<std::uint32_t>& words,
                                      const std::string& name, const std::string& sourceFolder)
{
    const Json::UInt64 start = address;
    const Json::UInt64 end = address + 4 * words.size();
    Json::Value source(Json::arrayValue);
    source.append(sourceFolder);
    source.append(name + ".s");

    Json::Value function(Json::objectValue);
    function["name"] = name;
    function["source"] = source;
    function["ranges"].append(Json::Value(Json::arrayValue));
    function["ranges"][0].append(start);
    function["ranges"][0].append(end);
    function["section"] = Json::UInt64(1);
    function["thumb"] = false;

    Json::Value file(Json::objectValue);
    file["texts"] = source;
    file["lines"] = Json::Value(Json::arrayValue);
    std::string bytes;
    static const char* const kDigits = "0123456789abcdef";
    for (std::size_t i = 0; i < words.size(); ++i) {
        Json::Value line(Json::arrayValue);
        line.append(Json::UInt64(i + 1));
        line.append(Json::UInt64(0));
        line.append(Json::UInt64(start + 4 * i));
        line.append(Json::UInt64(start + 4 * i + 4));
        file["lines"].append(line);
        for (int shift = 0; shift < 32; shift += 8) {
            const unsigned byte = words[i] >> shift & 0xFFu;
            bytes += kDigits[byte >> 4];
            bytes += kDigits[byte & 0xFu];
        }
    }

    Json::Value symbol(Json::objectValue);
    symbol["name"] = name;
    symbol["address"] = start;
    symbol["size"] = Json::UInt64(end - start);
    symbol["value"] = start;

    Json::Value section(Json::objectValue);
    section["address"] = start;
    section["bytes"] = bytes;

    Json::Value description(Json::objectValue);
    description["functions"].append(function);
    description["sourceFiles"].append(file);
    description["symbols"].append(symbol);
    description["sections"].append(section);
    return description;
}

// Writes the description beside the image: <image>.objinfo.json.
inline void WriteProgramDescription(const std::string& image, const Json::Value& description)
{
    std::ofstream(image + ".objinfo.json") << CompactJson(description);
}

}  // namespace WebTesting
